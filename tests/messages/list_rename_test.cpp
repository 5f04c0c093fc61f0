// Tests of list renaming across seeded tables (lists, classes, inputs,
// devices, signs, messages with their options files, users, sort and
// distribution records) and of the device-id selector, over the real
// SQLite engine.
#include <gtest/gtest.h>

#include <string>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/messages/command_list.h"
#include "messages/list_rename.h"
#include "messages/message_options.h"
#include "tests/messages/side_tables_fixture.h"

namespace {

using dbtest::fill;
using flowtest::text;

class ListRenameTest : public sidetest::SideTablesTest {
  protected:
    static std::string list_owner(int record) {
        db_list_setcur(record);
        return text(db_list_record()->dls_owner);
    }
    static std::string list_second(int record) {
        db_list_setcur(record);
        return text(db_list_record()->dls_list2);
    }
    static int message(const char* sign_group, const char* organisation) {
        const int r = add_record({});
        fill(db_bann_record()->dbn_sign_group, sign_group);
        fill(db_bann_record()->dbn_list_2379, organisation);
        db_bann_write();
        return r;
    }
    static std::string message_field(int record, int offset, int width) {
        db_bann_setcur(record);
        std::string s(reinterpret_cast<const char*>(db_bann_record()) + offset, size_t(width - 1));
        while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
        return s;
    }
    // The sign groups of the message's options file, joined by commas.
    static std::string option_sign_groups(int record) {
        BannerOptions(record, 1);
        std::string out;
        for (const auto& name : message_options().sign_names)
            if (name[0]) out += (out.empty() ? "" : ",") + text(name);
        return out;
    }
};

TEST_F(ListRenameTest, AnOrganisationFollowsInEveryTable) {
    add_list({LIST_ORGANISATION, "ACME"});
    const int owned = add_list({LIST_SIGN_GROUP, "LOBBY", "DIR", "", "ACME"});
    const int second = add_list({LIST_SIGN_GROUP, "HALL", "DIR", "", "", "ACME"});
    const int value = add_list({22, "CHOICE"});
    fill(db_list_record()->dls_description, "ACME");
    db_list_write();
    const int device = add_device("CISCO IP", "PHONE-1");
    fill(db_hard_record()->transmitter, "ACME");
    db_hard_write();
    const int msg = message("LOBBY", "ACME");
    const int user = add_user({"1234", "SMITH", "ANN", "GUC", "ACME"});
    _sort* s = db_sort_record();
    std::memset(s, 0, sizeof *s);
    std::memcpy(s->res_id, "ABC", 4);
    fill(s->dst_list1, "ACME");
    ASSERT_GT(db_sort_add(), 0);
    const int sort = db_sort_getcur();
    const int header = add_header({"NIGHT SHIFT", 1, "ACME"});
    _class* c = db_class_record();
    std::memset(c, 0, sizeof *c);
    std::memcpy(c->res_id, "ABC", 4);
    fill(c->dcl_membership, "ACME");
    ASSERT_GT(db_class_add(), 0);
    const int klass = db_class_getcur();

    char from[31], to[31];
    fill(from, "ACME");
    fill(to, "GLOBEX");
    EXPECT_EQ(ListRenameReferences(LIST_ORGANISATION, from, to, nullptr), 0);
    EXPECT_EQ(list_owner(owned), "GLOBEX");
    EXPECT_EQ(list_second(second), "ACME");  // a sign group's second list stays
    db_list_setcur(value);
    EXPECT_EQ(text(db_list_record()->dls_description), "GLOBEX");
    db_hard_setcur(device);
    EXPECT_EQ(text(db_hard_record()->transmitter), "GLOBEX");
    EXPECT_EQ(message_field(msg, 2379, 31), "GLOBEX");
    db_staff_setcur(user);
    EXPECT_EQ(text(db_staff_record()->dsf_membership), "GLOBEX");
    db_sort_setcur(sort);
    EXPECT_EQ(text(db_sort_record()->dst_list1), "GLOBEX");
    db_dist_setcur(header);
    EXPECT_EQ(text(db_dist_record()->dds_text_376), "GLOBEX");
    db_class_setcur(klass);
    EXPECT_EQ(text(db_class_record()->dcl_membership), "GLOBEX");

    // Equal names change nothing.
    EXPECT_EQ(ListRenameReferences(LIST_ORGANISATION, to, to, nullptr), 0);
    EXPECT_EQ(list_owner(owned), "GLOBEX");
}

TEST_F(ListRenameTest, ASignGroupWithAndWithoutTheNewGroup) {
    const int lobby = add_list({LIST_SIGN_GROUP, "LOBBY"});
    const int msg = message("LOBBY", "");
    std::memset(&message_options(), 0, sizeof(message_option_block));
    BannerAppendRecordNumber(message_options().sign_numbers, 2400, lobby);
    string_copy_pad(message_options().screen_template_destin[2], "LOBBY", 31);
    BannerOptions(msg, 0);
    // The hardware table is empty: the sign records follow all the same.
    const int sign = add_sign("PANEL-1", "LOBBY", "");
    char from[31], to[31];
    fill(from, "LOBBY");
    fill(to, "ATRIUM");
    ListRenameReferences(LIST_SIGN_GROUP, from, to, nullptr);
    EXPECT_EQ(message_field(msg, 40, 31), "ATRIUM");
    EXPECT_EQ(option_sign_groups(msg), "LOBBY");  // no ATRIUM group: the options stay
    EXPECT_EQ(text(message_options().screen_template_destin[2]), "ATRIUM");
    db_signs_setcur(sign);
    EXPECT_EQ(text(db_signs_record()->dsg_group), "ATRIUM");

    const int atrium = add_list({LIST_SIGN_GROUP, "ATRIUM"});
    fill(from, "ATRIUM");
    fill(to, "ATRIUM");
    ListRenameReferences(LIST_SIGN_GROUP, from, to, nullptr);  // equal: nothing
    fill(from, "LOBBY");
    ListRenameReferences(LIST_SIGN_GROUP, from, to, nullptr);
    EXPECT_EQ(option_sign_groups(msg), "LOBBY,ATRIUM");  // the caller renames LOBBY itself
    EXPECT_NE(std::string(message_options().sign_numbers).find(" " + std::to_string(atrium) + ","),
              std::string::npos);
}

TEST_F(ListRenameTest, ADirectorySkipsInputKindsOneToThree) {
    int inputs[2];
    const char* kinds[2] = {"01", "04"};
    for (int i = 0; i < 2; ++i) {
        _input* in = db_input_record();
        std::memset(in, 0, sizeof *in);
        std::memcpy(in->res_id, "ABC", 4);
        std::memcpy(in->din_kind, kinds[i], 3);
        fill(in->din_label, "FIRE");
        ASSERT_GT(db_input_add(), 0);
        inputs[i] = db_input_getcur();
    }
    const int msg = add_record({});
    const int user = add_user({"1234"});
    fill(db_staff_record()->dsf_message_group, "FIRE");
    db_staff_write();
    char from[31], to[31];
    fill(from, "FIRE");
    fill(to, "BLAZE");
    ListRenameReferences(LIST_DIRECTORY, from, to, nullptr);
    db_input_setcur(inputs[0]);
    EXPECT_EQ(text(db_input_record()->din_label), "FIRE");
    db_input_setcur(inputs[1]);
    EXPECT_EQ(text(db_input_record()->din_label), "BLAZE");
    EXPECT_EQ(message_field(msg, 141, 31), "BLAZE");
    db_staff_setcur(user);
    EXPECT_EQ(text(db_staff_record()->dsf_message_group), "BLAZE");
}

TEST_F(ListRenameTest, ADeviceIdReachesCommandListsGroupsAlarmPointsAndOptions) {
    _start* line = db_start_record();
    std::memset(line, 0, sizeof *line);
    std::memcpy(line->res_id, "ABC", 4);
    fill(line->dst_column_a, "`CAM-1`");
    ASSERT_GT(db_start_add(), 0);
    const int command_line = db_start_getcur();
    add_list({LIST_AUDIO_GROUP, "CAM-1"});
    char code[11];
    HardwareKindCode(code, 163);
    const int alarm = add_device(code, "DOOR-7");
    fill(db_hard_record()->camera_control, "CAM-1");
    db_hard_write();
    const int msg = add_record({});
    std::memset(&message_options(), 0, sizeof(message_option_block));
    string_copy_max(message_options().audio_stream_deviceid, "CAM-1", 31);
    BannerOptions(msg, 0);

    EXPECT_EQ(ListRenameReferences(LIST_RENAME_DEVICE_ID, "CAM-1   ", "CAM-2", "Front door"), 0);
    db_start_setcur(command_line);
    EXPECT_EQ(text(db_start_record()->dst_column_a), "`CAM-2`");
    EXPECT_GT(ListFindAudioGroup("CAM-2"), 0);
    EXPECT_EQ(text(db_list_record()->dls_description), "Front door");
    db_hard_setcur(alarm);
    EXPECT_EQ(text(db_hard_record()->camera_control), "CAM-2");
    BannerOptions(msg, 1);
    EXPECT_STREQ(message_options().audio_stream_deviceid, "CAM-2");
}

}  // namespace

TEST_F(ListRenameTest, GroupTextsOfMarkedMultiAudioListsAndFloorPlans) {
    // The address continuation as the list code stores it, the group text
    // blank-padded as the server writes every name.
    auto group = [](int kind, const char* name, uint8_t marker, const char* code = "ABC") {
        const int r = add_list({kind, name, "DIR", "", "", "", code});
        _list* l = db_list_record();
        string_copy_max(l->dls_description2, "239.1.1.5:5004", sizeof l->dls_description2);
        fill(l->dls_group_text, "NORTH WING");
        l->dls_opt_571 = marker;
        db_list_write();
        return r;
    };
    auto texts = [](int record) {
        db_list_setcur(record);
        const _list* l = db_list_record();
        return text(l->dls_description2) + "|" + text(l->dls_group_text);
    };
    const int audio = group(LIST_MULTI_AUDIO_SIGN, "PAGING A", 15);
    const int plan = group(LIST_FLOOR_PLAN_GROUP, "MAP ONE", 15);
    const int unmarked = group(LIST_MULTI_AUDIO_SIGN, "PAGING B", 0);
    const int other_kind = group(LIST_SIGN_GROUP, "LOBBY", 15);
    const int other_system = group(LIST_FLOOR_PLAN_GROUP, "MAP TWO", 15, "XYZ");
    const std::string before = "239.1.1.5:5004|NORTH WING";

    db_list_setkey(3);
    // Old texts equal to the new ones change nothing.
    EXPECT_EQ(ListReplaceGroupTexts("239.1.1.5:5004", "NORTH WING", "239.1.1.5:5004 ",
                                    "NORTH WING"),
              0);
    EXPECT_EQ(texts(audio), before);

    ListReplaceGroupTexts("239.1.1.5:5004", "NORTH WING", "239.1.1.9:6000", "EAST WING");
    EXPECT_EQ(texts(audio), "239.1.1.9:6000|EAST WING");
    EXPECT_EQ(texts(plan), "239.1.1.9:6000|EAST WING");
    EXPECT_EQ(std::string(db_list_record()->dls_group_text), "EAST WING" + std::string(21, ' '));
    for (int untouched : {unmarked, other_kind, other_system}) EXPECT_EQ(texts(untouched), before);
    EXPECT_EQ(db_list_getkey(), 3);

    // Each text follows on its own: the group text only.
    ListReplaceGroupTexts("239.1.1.9:6000", "EAST WING", "239.1.1.9:6000", "WEST WING");
    EXPECT_EQ(texts(audio), "239.1.1.9:6000|WEST WING");
}
