// Recipient distribution and paging texts: the recipient table and its
// expansion from a distribution list, the launch-list and badge-id files with
// their name checks, and the encoder's status reply.
#include "engine/messaging/recipients.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/messages/command_list.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/wtc.h"
#include "database/tables/voice/voice.h"
#include "engine/state/server_message_fields.h"
#include "messages/notes_tracking.h"
#include "tests/engine/server_engine_fixture.h"

namespace {

using devicetest::put;

class RecipientsTest : public servertest::ServerEngineTest {
  protected:
    void SetUp() override {
        ServerEngineTest::SetUp();
        banner_send_to_all_recipients(0, "", "", 0, 0, 0, -1);
        std::filesystem::create_directories(root.file("home/tollgar/record/user_lists"));
    }
    // A person: PIN, user type, organisation, distribution name.
    static int person(const char* pin, const char* type = "USR", const char* org = "ACME",
                      const char* distribution = "") {
        _staff* s = db_staff_record();
        std::memset(s, 0, sizeof *s);
        std::memcpy(s->res_id, "ABC", 4);
        auto* b = reinterpret_cast<char*>(s);
        put(b + 42, 11, pin);
        put(b + 132, 4, type);
        put(b + 956, 31, org);
        put(b + 765, 31, distribution);
        put(b + 53, 19, pin);
        put(b + 72, 18, "X");
        const int r = db_staff_add();
        EXPECT_GT(r, 0);
        return r;
    }
    // The list definition: its sort kind and organisation, and its three
    // yes/no options at their places in the stored record (check duplicate
    // users at 415, clear label at 410, desktop delivery at 411).
    static void definition(const char* list, int sort, const char* org,
                           const char* options = "\0\0\0") {
        _dist* d = db_dist_record();
        std::memset(d, 0, sizeof *d);
        std::memcpy(d->res_id, "ABC", 4);
        put(d->dds_kind, 3, "DI");
        put(d->dds_list, 31, list);
        d->dds_sort_kind = std::uint8_t(sort);
        auto* bytes = reinterpret_cast<char*>(d);
        put(bytes + 376, 31, org);
        bytes[415] = options[0];
        bytes[410] = options[1];
        bytes[411] = options[2];
        ASSERT_GT(db_distr_add(), 0);
    }
    // A person entry of the list: 1 includes, 2 excludes the person.
    static void entry(const char* list, const char* pin, int state = 1) {
        _dist* d = db_dist_record();
        std::memset(d, 0, sizeof *d);
        std::memcpy(d->res_id, "ABC", 4);
        put(d->dds_kind, 3, "PE");
        put(d->dds_list, 31, list);
        put(d->dds_person_pin, 11, pin);
        d->dds_state = std::uint8_t(state);
        ASSERT_GT(db_distr_add(), 0);
    }
};

TEST_F(RecipientsTest, CsvNextField) {
    char out[8];
    const char* text = "ab,cd";
    const char* next = csv_next_field(text, out, 1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(next, text + 3);
    next = csv_next_field(next, out, sizeof out);
    EXPECT_STREQ(out, "cd");
    EXPECT_EQ(*next, 0);
    EXPECT_EQ(pocsag_status_queue(nullptr, "OK1.2,7,1,3"), 7);
    EXPECT_EQ(pocsag_status_mode(nullptr, "OK1.2,7,1,3"), 3);
}

TEST_F(RecipientsTest, TableTakesFiftyAndLogsTheRestOnce) {
    definition("BIG", 3, "ACME");
    person("L1", "LST", "ACME", "BIG");
    for (int i = 0; i < 52; ++i) person(("P" + std::to_string(100 + i)).c_str());
    file_message("ALL", [](_bann& b) { put(b.dbn_pin, 11, "L1"); });
    banner_send_to_all_recipients(1, "", "L1", 0, 0, 0, -1);
    EXPECT_EQ(recipient_state().count, 52);  // the list user itself is skipped
    EXPECT_NE(recipient_state().table[RECIPIENT_TABLE_SIZE - 1], 0);
    EXPECT_EQ(enginetest::count_logged("recipients were not recorded"), 1);
    EXPECT_TRUE(enginetest::logged("SKIP LST as same pin as original PIN=L1"));
    // The message now names its launch as the list's record (an "LST" user).
    EXPECT_EQ(db_bann_record()->dbn_list_record, db_bann_getcur());
}

TEST_F(RecipientsTest, TheListOptionsComeFromItsDefinition) {
    for (const char* options : {"YNY", "NYN"}) {
        SCOPED_TRACE(options);
        const std::string list = std::string("OPTS ") + options, pin = std::string("L") + options;
        definition(list.c_str(), 3, "ACME", options);
        person(pin.c_str(), "LST", "ACME", list.c_str());
        file_message(list.c_str(), [&](_bann& b) { put(b.dbn_pin, 11, pin.c_str()); });
        banner_send_to_all_recipients(1, "", pin.c_str(), 0, 0, 0, -1);
        const RecipientState& state = recipient_state();
        EXPECT_EQ(state.check_duplicates, options[0]);
        EXPECT_EQ(state.clear_label, options[1]);
        EXPECT_EQ(state.desktop_delivery, options[2]);
    }
}

TEST_F(RecipientsTest, ListUserInItsOwnListAndExplicitPeople) {
    definition("TEAM", 8, "");
    person("L2", "LST", "ACME", "TEAM");
    const int a = person("A1");
    person("D9");
    db_staff_record()->dsf_opt_1063 = 1;  // deactivated
    ASSERT_GE(db_staff_write(), 0);
    entry("TEAM", "L2");
    entry("TEAM", "A1");
    entry("TEAM", "D9");
    file_message("TEAM MSG");
    banner_send_to_all_recipients(1, "", "L2", 0, 0, 0, -1);
    EXPECT_EQ(recipient_state().count, 1);
    EXPECT_EQ(recipient_record_seen(a, 8), 1);
    EXPECT_TRUE(enginetest::logged("SKIP LST as same pin as original PIN=L2"));
    EXPECT_TRUE(enginetest::logged("SKIP LST deactivated user in a LST PIN=D9"));
}

// An excluding entry keeps a logical member of the list from receiving the
// message, whatever the length of the PIN and however many people the list
// excludes: a short PIN, one of a full ten characters, and a list that
// excludes more people than a line of excluded PINs holds.
TEST_F(RecipientsTest, ExcludedPeopleOfALogicalListAreLeftOut) {
    struct row {
        const char* name;
        int people;    // logical members besides the list user
        int excluded;  // the first ones of them excluded
        int width;     // PIN width
    };
    for (const row& c : {row{"SHORT", 3, 1, 4}, row{"TEN", 3, 2, 10}, row{"MANY", 70, 64, 6}}) {
        SCOPED_TRACE(c.name);
        banner_send_to_all_recipients(0, "", "", 0, 0, 0, -1);
        const std::string org = std::string("ORG ") + c.name, list = std::string("L ") + c.name;
        const std::string list_pin = std::string("L") + c.name;
        definition(list.c_str(), 3, org.c_str());
        person(list_pin.c_str(), "LST", org.c_str(), list.c_str());
        std::vector<int> records;
        for (int i = 0; i < c.people; ++i) {
            std::string pin = std::string(1, c.name[0]) + std::to_string(i);
            pin.insert(1, size_t(c.width) - pin.size(), '0');
            records.push_back(person(pin.c_str(), "USR", org.c_str()));
            if (i < c.excluded) entry(list.c_str(), pin.c_str(), 2);
        }
        file_message(list.c_str(), [&](_bann& b) { put(b.dbn_pin, 11, list_pin.c_str()); });
        banner_send_to_all_recipients(1, "", list_pin.c_str(), 0, 0, 0, -1);
        EXPECT_EQ(recipient_state().count, c.people - c.excluded);
        for (int i = 0; i < c.people; ++i)
            EXPECT_EQ(recipient_record_seen(records[size_t(i)], 8), i < c.excluded ? 0 : 1) << i;
    }
}

// With tracking on, each skipped person of the list's own entries gets a
// line in the message's tracking file, naming that person; the message keeps
// its own PINs.
TEST_F(RecipientsTest, SkippedPeopleAreWrittenToTheTrackingFile) {
    configure("VOICISAM /home/tollgar/database/voicisam\n");
    ASSERT_EQ(db_voice_init(), 0);
    std::filesystem::create_directories(root.file("home/tollgar/record"));
    definition("TEAM", 8, "");
    person("L2", "LST", "ACME", "TEAM");
    person("A1");
    person("D9");
    db_staff_record()->dsf_opt_1063 = 1;  // deactivated
    ASSERT_GE(db_staff_write(), 0);
    entry("TEAM", "L2");
    entry("TEAM", "A1");
    entry("TEAM", "D9");
    file_message("TRACKED", [](_bann& b) {
        put(b.dbn_pin, 11, "L2");
        put(b.dbn_forward_pin, 11, "ACT1");
        put(b.dbn_launch_dtsec, 12, "  500");
    });
    BannerQRVStartTracking(0);
    ASSERT_GT(db_bann_record()->dbn_tracking_record, 0);
    banner_send_to_all_recipients(1, "", "L2", 0, 1, 0, -1);
    BannerQRVStopTracking();
    EXPECT_EQ(recipient_state().count, 1);
    EXPECT_EQ(bann_field_text(&_bann::dbn_pin), "L2");
    EXPECT_EQ(std::string(db_bann_record()->dbn_forward_pin, 4), "ACT1");
    char record[12];
    std::snprintf(record, sizeof record, "%-11ld", long(db_bann_getcur()));
    const std::string file = root.read("home/tollgar/record/qrv." + std::to_string(db_bann_getcur()) + ".500");
    const std::string head = std::string("4,6,0,0,           ,  500      ,") + record + ",";
    // The entries in key order: D9 (deactivated), then L2 (the list user).
    EXPECT_EQ(file, head + "D9        ,D9        \n" + head + "L2        ,L2        \n");
    db_voice_close();
}

TEST_F(RecipientsTest, SenderInModeThreeIsCheckedAsTheLauncher) {
    person("900");
    db_staff_record()->dsf_device_mask = 0x08;  // a telephone delivery
    db_staff_write();
    // The voice goes to the phone and follows the delivery selection: the
    // check of the phone logs that the person's own delivery calls already.
    file_message("CALL", [](_bann& b) {
        put(b.dbn_launched_by, 11, "900");
        put(b.dbn_pin, 11, "900");
        b.dbn_opt_1152[5] = 'Y';
        b.dbn_opt_1436[0] = 'Y';
    });
    const int record = db_bann_getcur();
    const std::string checked = "BannerCheckVoiceMessageToPhone() skipped as already dispatched";
    banner_send_to_all_recipients(3, "", "SENDER", 0, 0, 5, -1);
    EXPECT_EQ(enginetest::count_logged(checked), 1);
    EXPECT_EQ(db_bann_getcur(), record);
    banner_send_to_all_recipients(3, "", "NOBODY", 0, 0, 5, -1);
    EXPECT_EQ(enginetest::count_logged(checked), 1);
}

TEST_F(RecipientsTest, LaunchListFilesAndRefusedNames) {
    root.write("home/tollgar/record/user_lists/launch_list_7.100.txt", "A1\nB2\n");
    user_list_files(1, 7, "  100", "", "");
    EXPECT_STREQ(recipient_selection(), "A1\nB2\n");
    person("B2");
    EXPECT_EQ(user_list_files(8, 0, "", "", ""), 0);
    person("C3");
    EXPECT_EQ(user_list_files(8, 0, "", "", ""), 1);
    // A launch time text with a separator names no file: refused and logged.
    user_list_files(1, 7, "../../etc/x", "", "");
    EXPECT_STREQ(recipient_selection(), "");
    EXPECT_TRUE(enginetest::logged("user_list_files() refused the file name part '../../etc/x'"));
    // Operation 3 moves the list to the sender's name and indexes it.
    file_message("M", [](_bann& b) { put(b.dbn_launched_by, 11, "900"); });
    user_list_files(3, 7, "100", "TEAM", "");
    EXPECT_EQ(root.read("home/tollgar/record/user_lists/900.TEAM.100.txt"), "A1\nB2\n");
    EXPECT_EQ(root.read("home/tollgar/record/user_lists/select_list.900.TEAM.txt"),
              "/home/tollgar/record/user_lists/900.TEAM.100.txt\n");
}

TEST_F(RecipientsTest, BadgeMessageIds) {
    char id[16] = {}, recno[16] = {};
    vocera_message_ids(6, id, sizeof id, "77", 0, nullptr, 0);
    EXPECT_STREQ(id, "50000");
    vocera_message_ids(6, id, sizeof id, "78", 0, nullptr, 0);
    EXPECT_STREQ(id, "50001");
    EXPECT_EQ(vocera_message_ids(11, nullptr, 0, "77", 0, recno, sizeof recno), 1);
    EXPECT_STREQ(recno, "50000");
    EXPECT_EQ(vocera_message_ids(8, nullptr, 0, "", 50001, nullptr, 0), 78);
}

}  // namespace

namespace {

class PageTextTest : public servertest::ServerEngineTest {};

TEST_F(PageTextTest, PageTextsByPagerType) {
    configure("WTCISAM /home/tollgar/database/wtcisam\n");
    const auto message = [] {
        file_message("PAGE", [](_bann& b) {
            put(b.dbn_pin, 11, "4321");
            std::memcpy(b.dbn_text, "FIRST", 6);
            std::memcpy(b.dbn_text + 70, "SECOND", 7);
        });
    };
    char out[200];
    message();
    EXPECT_EQ(format_page_message(0, "", "Y", "PAGER", out, sizeof out), 0);  // lines emptied
    EXPECT_STREQ(db_wtc_record()->dwc_guon_table, "4321       ");
    message();
    EXPECT_EQ(format_page_message(0, "", "Y", "DPAGER", out, sizeof out), 1);
    EXPECT_STREQ(out, "#msgcode");
    message();
    EXPECT_EQ(format_page_message(0, "", "N", "DPAGER", out, sizeof out), 0);  // no command list row
    message();
    EXPECT_EQ(format_page_message(0, "", "Y", "ACU", out, sizeof out), 0);
    EXPECT_TRUE(enginetest::logged("format_page_message pager type ACU not supported"));
}

// A page by a command-list letter (C, D or N) goes on only when the current
// command-list row names a message that exists: its directory, kind and name.
TEST_F(PageTextTest, ACommandListLetterPagesOnlyForTheMessageItsRowNames) {
    configure("WTCISAM /home/tollgar/database/wtcisam\n"
              "STSTISAM /home/tollgar/database/ststisam\n");
    ASSERT_EQ(db_start_init(), 0);
    struct Closed {
        ~Closed() { db_start_close(); }
    } closed;
    const auto message = [] {
        file_message("EVACUATION NOTICE \xC9" "COLE", [](_bann& b) {
            put(b.dbn_pin, 11, "4321");
            std::memcpy(b.dbn_text, "LEAVE NOW", 10);
        });
    };
    struct Row {
        const char *directory, *kind, *name;
        int paged;
    };
    const Row rows[] = {{"ALERTS", "ZX", "EVACUATION NOTICE \xC9" "COLE", 1},
                        {"ALERTS", "ZX", "EVACUATION NOTICE", 0},
                        {"ALERTS", "LF", "EVACUATION NOTICE \xC9" "COLE", 0},
                        {"DRILLS", "ZX", "EVACUATION NOTICE \xC9" "COLE", 0}};
    for (const Row& r : rows) {
        for (const char* letter : {"C", "D", "N"}) {
            SCOPED_TRACE(std::string(r.directory) + "/" + r.kind + "/" + r.name + " " + letter);
            message();
            _start* row = db_start_record();
            ASSERT_NE(row, nullptr);
            std::memset(row, 0, sizeof *row);
            put(row->dst_column_a, int(sizeof row->dst_column_a), r.directory);
            put(row->dst_message_kind, int(sizeof row->dst_message_kind), r.kind);
            put(row->dst_column_b, int(sizeof row->dst_column_b), r.name);
            char out[200] = "";
            EXPECT_EQ(format_page_message(0, "", letter, "DPAGER", out, sizeof out), r.paged);
            EXPECT_STREQ(out, r.paged ? "LEAVE NOW" : "");
        }
    }
}

// A page becomes a new instance of its message: added as a launch of the
// definition (number field 1 where a launch has 2); a failed add names the
// engine's error, not a success.
TEST_F(PageTextTest, APageIsAddedAsANewInstanceOfItsMessage) {
    const long definition = file_message("FIRE DRILL \xC9" "COLE NORD", [](_bann& b) {
        std::memcpy(b.dbn_kind, "LF", 3);
        std::memcpy(b.dbn_text, "LEAVE BY THE NORTH STAIRS", 26);
    });
    ASSERT_EQ(page_spawn_new_message("FIRE DRILL"), 1);
    const long instance = db_bann_getcur();
    EXPECT_GT(instance, definition);
    ASSERT_EQ(db_bann_setcur(int(instance)), instance);
    const _bann* b = db_bann_record();
    EXPECT_EQ(b->dbn_num_1344, 1);
    EXPECT_EQ(b->dbn_source_record, definition);
    EXPECT_EQ(std::string(b->dbn_kind, 2), "ZX");
    EXPECT_EQ(std::string(b->dbn_status, 11), "NOTACTIVE  ");
    EXPECT_EQ(std::string(b->dbn_launched_by, 10), "SYSADMIN  ");
    EXPECT_EQ(std::string(b->dbn_text, 25), "LEAVE BY THE NORTH STAIRS");
    // The definition itself is untouched.
    ASSERT_EQ(db_bann_setcur(int(definition)), definition);
    EXPECT_EQ(std::string(db_bann_record()->dbn_kind, 2), "LF");

    isam_sqlite_inject_error_on("BANN", ISAM_ERR_IO, 1000);
    EXPECT_EQ(page_spawn_new_message("FIRE DRILL"), 0);
    isam_sqlite_inject_error_on("BANN", 0, 0);
    EXPECT_TRUE(enginetest::logged("---> ERROR page_spawn_new_message() " +
                                   std::to_string(ISAM_ERR_IO) + " IN BANN_ADD FOR FIRE DRILL."));
    long records = 0;
    for (int r = db_bann_start_raw(); r > 0; r = db_bann_next_raw()) ++records;
    EXPECT_EQ(records, 2);
}

}  // namespace
