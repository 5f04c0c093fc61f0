// The message table and its archive: stamping, remove_old, archive mode, the
// cursor filter, local delete, the archive continuation and the failed link.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/messages/archive.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/syspa.h"
#include "engine/state/server_message_fields.h"
#include "platform/paths.h"
#include "tests/database/modules_fixture.h"

namespace {

using dbtest::fill;

// dtsec of the fake clock's now (1700000000, TZ=UTC).
constexpr long kNow = 1700000000L - 315532800L;

class BannTest : public dbtest::ModulesTest {
  protected:
    void SetUp() override {
        ModulesTest::SetUp();
        ASSERT_EQ(db_bann_init(), 0);
    }
    void TearDown() override {
        db_bann_set_archive_mode(0);
        db_bann_archive_close();
        db_bann_archive_use_table(nullptr);
        if (archive_) isam_close(archive_);
        db_archive_close();
        db_bann_close();
        ModulesTest::TearDown();
    }
    // Opens the message table a second time and hands it to the archive, so
    // that archive-mode work has a table to act on.
    void attach_archive() {
        archive_ =
            isam_open(platform::rooted("/home/tollgar/database/bannisam").c_str(), ISAM_MODE_OPEN);
        ASSERT_NE(archive_, nullptr);
        db_bann_archive_use_table(archive_);
    }
    // Adds a message without stamping; returns its record number.
    static int add(const char* kind, const char* name, long launch, const char* code = "ABC",
                   const char* pin = "P1") {
        _bann* b = db_bann_record();
        std::memset(b, 0, sizeof *b);
        std::memcpy(b->res_id, code, 4);
        fill(b->dbn_kind, kind);
        fill(b->dbn_name, name);
        fill(b->dbn_pin, pin);
        std::snprintf(b->dbn_launch_dtsec, 12, "%11ld", launch);
        b->dbn_visible = 1;
        int r = db_bann_add_raw();
        return r > 0 ? db_bann_getcur() : r;
    }
    // Names of the records under key 0, through the filtered find and next.
    static std::vector<std::string> walk() {
        std::vector<std::string> names;
        _bann* b = db_bann_record();
        db_bann_setkey(0);
        std::memset(b, 0, sizeof *b);
        std::memcpy(b->res_id, "ABC", 4);
        for (int r = db_bann_find(); r > 0; r = db_bann_next()) {
            std::string n(b->dbn_name, 30);
            names.push_back(n.substr(0, n.find(' ')));
            if (names.size() > 20) break;
        }
        return names;
    }
    isam_table* archive_ = nullptr;
};

TEST(BannRecord, LayoutAndKinds) {
    EXPECT_EQ(sizeof(_bann), 2688u);
    EXPECT_EQ(offsetof(_bann, dbn_launch_dtsec), 87u);
    EXPECT_EQ(offsetof(_bann, dbn_visible), 1171u);
    EXPECT_EQ(offsetof(_bann, dbn_expiry_dtsec), 1763u);
    EXPECT_EQ(offsetof(_bann, dbn_archived_from), 2680u);
    EXPECT_STREQ(message_kind_code(0), "GM");
    EXPECT_STREQ(message_kind_code(27), "ZX");
    EXPECT_STREQ(message_kind_code(30), "ZL");
    EXPECT_STREQ(message_kind_code(38), "  ");
    EXPECT_STREQ(message_kind_code(34), "");
    EXPECT_STREQ(message_kind_code(40), "");
    EXPECT_EQ(message_kind_table[10].flags, 4);
}

// The line tables the readers walk today (text, colours, fonts, modes; five
// lines each) are the lines bann_text_line gives.
TEST(BannRecord, TextLinesAreTheLinesTheReadersWalk) {
    constexpr int kOffsets[4][5] = {{288, 358, 428, 1819, 1889},
                                    {498, 568, 638, 1959, 2029},
                                    {708, 778, 848, 2099, 2169},
                                    {918, 988, 1058, 2239, 2309}};
    _bann b{};
    const char* base = reinterpret_cast<const char*>(&b);
    const BannText texts[] = {BannText::message, BannText::colours, BannText::fonts,
                              BannText::modes};
    for (int t = 0; t < 4; ++t)
        for (int line = 0; line < BANN_TEXT_LINES; ++line) {
            EXPECT_EQ(bann_text_line(&b, texts[t], line) - base, kOffsets[t][line]) << t << line;
            EXPECT_EQ(bann_text_line(static_cast<const _bann*>(&b), texts[t], line) - base,
                      kOffsets[t][line]);
        }
    EXPECT_EQ(bann_text_line(&b, BannText::message, -1), nullptr);
    EXPECT_EQ(bann_text_line(&b, BannText::modes, 5), nullptr);
    EXPECT_EQ(bann_text_line(&b, static_cast<BannText>(4), 0), nullptr);
    EXPECT_EQ(bann_text_line(static_cast<_bann*>(nullptr), BannText::message, 0), nullptr);
}

// Each place the engine once read by offset has a name over the same bytes:
// in a record full of distinct bytes, the name reads the byte, the 32-bit
// number or the text at that offset.
TEST_F(BannTest, NamesReadWhatTheOffsetReadersRead) {
    _bann* b = db_bann_record();
    auto* bytes = reinterpret_cast<unsigned char*>(b);
    for (size_t i = 0; i < sizeof *b; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    const struct {
        int offset;
        const uint8_t* name;
    } byte_fields[] = {
        {265, &b->dbn_loop_break},
        {268, &b->dbn_audio_source},
        {283, &b->dbn_media_byte},
        {1156, &b->dbn_request_zone},
        {1171, &b->dbn_visible},
        {1348, &b->dbn_supervisor},
        {1350, &b->dbn_test_override},
        {1352, &b->dbn_call_mode},
        {1353, &b->dbn_personal_option},
        {1436, &b->dbn_delivery_option},
        {1439, &b->dbn_page_priority},
        {1440, &b->dbn_background},
        {1459, &b->dbn_flash},
        {1594, &b->dbn_player_byte},
        {1602, &b->dbn_display_flag},
        {2412, &b->dbn_priority_letter},
        {2468, &b->dbn_retry_option},
        {2483, &b->dbn_camera_option},
        {2516, &b->dbn_note_state},
        {2532, &b->dbn_button_number},
        {2599, &b->dbn_second_video},
        {2640, &b->dbn_updateable},
        {2656, &b->dbn_ticker_option},
        {2659, &b->dbn_track},
        {2661, &b->dbn_user_list_option},
        {2669, &b->dbn_stop_currency},
    };
    for (const auto& f : byte_fields) EXPECT_EQ(bytes[f.offset], *f.name) << f.offset;
    EXPECT_EQ(bytes[498], static_cast<unsigned char>(*bann_text_line(b, BannText::colours, 0)));

    const struct {
        int offset;
        const int32_t* name;
    } number_fields[] = {
        {272, &b->dbn_duration},        {1196, &b->dbn_priority},
        {1200, &b->dbn_later_priority}, {1204, &b->dbn_priority_hold},
        {1320, &b->dbn_stop_time},      {1332, &b->dbn_source_record},
        {1452, &b->dbn_start_time},     {2456, &b->dbn_acu_reference},
        {2684, &b->dbn_target_device},
    };
    for (const auto& f : number_fields) {
        int32_t at_offset = 0;
        std::memcpy(&at_offset, bytes + f.offset, sizeof at_offset);
        EXPECT_EQ(at_offset, *f.name) << f.offset;
    }

    const struct {
        int offset;
        const char* name;
        size_t width;
    } text_fields[] = {
        {6, b->dbn_kind, sizeof b->dbn_kind},
        {9, b->dbn_name, sizeof b->dbn_name},
        {40, b->dbn_sign_group, sizeof b->dbn_sign_group},
        {87, b->dbn_launch_dtsec, sizeof b->dbn_launch_dtsec},
        {118, b->dbn_pin, sizeof b->dbn_pin},
        {141, b->dbn_directory, sizeof b->dbn_directory},
        {1268, b->dbn_launched_by, sizeof b->dbn_launched_by},
        {1731, b->dbn_subject, sizeof b->dbn_subject},
        {1799, b->dbn_duration_variable, sizeof b->dbn_duration_variable},
        {2484, b->dbn_related_name, sizeof b->dbn_related_name},
    };
    for (const auto& f : text_fields)
        EXPECT_EQ(std::memcmp(bytes + f.offset, f.name, f.width), 0) << f.offset;
    // The readers' widths are the fields' own.
    EXPECT_EQ(sizeof b->dbn_subject, 31u);
    EXPECT_EQ(sizeof b->dbn_duration_variable, 20u);
}

// The reads by name take the current record's field: a text up to its NUL
// without its trailing blanks. A closed table gives 0 and "", and a write to
// it does nothing.
TEST_F(BannTest, FieldReadsByNameTakeTheCurrentRecord) {
    _bann* b = db_bann_record();
    std::memset(b, 0, sizeof *b);
    b->dbn_call_mode = 0x21;
    b->dbn_priority = 42;
    std::memcpy(b->dbn_pin, "L2   \0XYZ", 10);
    std::memset(b->dbn_subject, 'S', sizeof b->dbn_subject);  // no NUL: the whole width
    EXPECT_EQ(bann_field(&_bann::dbn_call_mode), 0x21);
    EXPECT_EQ(bann_field(&_bann::dbn_priority), 42);
    EXPECT_EQ(bann_field_text(&_bann::dbn_pin), "L2");
    EXPECT_EQ(bann_field_text(&_bann::dbn_subject), std::string(sizeof b->dbn_subject, 'S'));
    bann_set_field(&_bann::dbn_stop_time, 1234);
    EXPECT_EQ(b->dbn_stop_time, 1234);

    db_bann_close();
    ASSERT_EQ(db_bann_record(), nullptr);
    EXPECT_EQ(bann_field(&_bann::dbn_priority), 0);
    EXPECT_EQ(bann_field_text(&_bann::dbn_pin), "");
    bann_set_field(&_bann::dbn_stop_time, 99);
}

TEST_F(BannTest, AddStampsAddKeyAndExpiry) {
    _bann* b = db_bann_record();
    std::memset(b, 0, sizeof *b);
    std::memcpy(b->res_id, "ABC", 4);
    b->dbn_duration = 300;
    int r = db_bann_add();
    EXPECT_GT(r, 0);
    char want[12];
    std::snprintf(want, sizeof want, "%11ld", 1999999999L - kNow);
    EXPECT_STREQ(b->dbn_add_key, want);
    std::snprintf(want, sizeof want, "%11ld", kNow + 300);
    EXPECT_STREQ(b->dbn_expiry_dtsec, want);
    EXPECT_EQ(db_bann_setcur(r), r);
    EXPECT_STREQ(b->dbn_expiry_dtsec, want);
}

TEST_F(BannTest, AddStampsAlsoWhenTheLinkRequestFails) {
    talvik_link_mode = 2;
    _bann* b = db_bann_record();
    b->dbn_duration = 180;
    EXPECT_EQ(db_bann_add(), -1);
    char want[12];
    std::snprintf(want, sizeof want, "%11ld", kNow + 180);
    EXPECT_STREQ(b->dbn_expiry_dtsec, want);
}

TEST_F(BannTest, ArchiveModeStaysOffWhileConnected) {
    talvik_link_mode = 2;
    EXPECT_EQ(db_bann_set_archive_mode(1), 0);
    EXPECT_EQ(db_bann_get_archive_mode(), 0);
    talvik_link_mode = 0;
    EXPECT_EQ(db_bann_set_archive_mode(1), 0);
    EXPECT_EQ(db_bann_set_archive_mode(0), 1);
}

TEST_F(BannTest, ArchiveOpensOnlyOverTheLinkInTheClient) {
    EXPECT_EQ(db_bann_archive_init(), 1);  // no engine handle: DB_FILE_HANDLE
    talvik_link_mode = 2;
    EXPECT_EQ(db_bann_archive_init(), 0);
    EXPECT_EQ(db_bann_archive_find(), -1);  // the failed request
}

TEST_F(BannTest, RemoveOldWithoutAnArchiveTableDeletesNothing) {
    int r = add("GM", "OLD", kNow - 1000);
    EXPECT_EQ(db_bann_remove_old(0, 500, 1), 0);
    EXPECT_EQ(db_bann_setcur(r), r);
    EXPECT_EQ(db_bann_get_archive_mode(), 0);
}

TEST_F(BannTest, RemoveOldModeZeroDeletesOneModeOneUntilYoungOrOtherKind) {
    const int old1 = add("GM", "OLD1", kNow - 1000);
    const int old2 = add("GM", "OLD2", kNow - 900);
    const int young = add("GM", "YOUNG", kNow - 10);
    const int other = add("SP", "OTHER", kNow - 5000);
    attach_archive();
    db_bann_setkey(0);
    EXPECT_EQ(db_bann_remove_old(0, 500, 0), 1);
    EXPECT_EQ(db_bann_get_archive_mode(), 0);
    EXPECT_EQ(db_bann_setcur(old1), 0);
    EXPECT_EQ(db_bann_setcur(old2), old2);
    EXPECT_EQ(db_bann_remove_old(0, 500, 1), 1);
    EXPECT_EQ(db_bann_setcur(old2), 0);
    EXPECT_EQ(db_bann_setcur(young), young);
    EXPECT_EQ(db_bann_setcur(other), other);
    EXPECT_EQ(db_bann_remove_old(5, 500, 1), 0);  // no "LF" records: the next kind stops it
    EXPECT_EQ(db_bann_setcur(other), other);
    // The key number is restored: a key-0 find by name still works.
    _bann* b = db_bann_record();
    std::memcpy(b->res_id, "ABC", 4);
    fill(b->dbn_name, "YOUNG");
    std::memset(b->dbn_kind, 0, sizeof b->dbn_kind);
    EXPECT_EQ(db_bann_find(), young);
}

// A removal the table refuses at any of its calls counts only the records
// it removed, and ends.
TEST_F(BannTest, RemoveOldCountsOnlyWhatTheTableRemoved) {
    attach_archive();
    bool whole = false;
    for (int skip = 0; !whole && skip < 30; ++skip) {
        SCOPED_TRACE("calls before the failure: " + std::to_string(skip));
        const std::vector<int> old = {add("GM", "OLD1", kNow - 1000),
                                      add("GM", "OLD2", kNow - 900)};
        isam_sqlite_inject_error_on("BANN", ISAM_ERR_IO, 1, skip);
        const int removed = db_bann_remove_old(0, 500, 1);
        whole = isam_sqlite_injection_pending() != 0;
        isam_sqlite_inject_error_on("BANN", 0, 0);
        int gone = 0;
        for (int r : old) gone += db_bann_setcur(r) == r ? 0 : 1;
        EXPECT_EQ(removed, gone);
        for (int r : old)
            if (db_bann_setcur(r) == r) db_bann_delete();
    }
    EXPECT_TRUE(whole) << "the sweep did not reach the removal's end";
}

TEST_F(BannTest, RemoveOldStopsAtARecordOfAnotherSystem) {
    const int foreign = add("ZZ", "X", kNow - 9000, "ABD");
    attach_archive();
    EXPECT_EQ(db_bann_remove_old(37, 10, 1), 0);
    EXPECT_EQ(db_bann_setcur(foreign), -1);  // still there, of another system
}

TEST_F(BannTest, RemoveOldOverTheTextLinkDeletesNothing) {
    talvik_link_mode = 2;
    EXPECT_EQ(db_bann_remove_old(0, 0, 1), 0);
    EXPECT_EQ(db_bann_archive_remove_old(0, 0, 1), 0);
}

TEST_F(BannTest, ArchiveRemoveOldWorksOnTheArchiveTable) {
    add("GM", "A", kNow - 1000);
    add("GM", "B", kNow - 1000);
    attach_archive();
    EXPECT_EQ(db_bann_archive_remove_old(0, 10, 1), 2);
    EXPECT_EQ(db_bann_get_archive_mode(), 0);
}

TEST_F(BannTest, IsRepliedLeavesTheBufferAsItWas) {
    const int r = add("GM", "M", kNow);
    _bann* b = db_bann_record();
    std::snprintf(b->dbn_reply_dtsec, 12, "%11ld", kNow);
    ASSERT_GE(db_bann_write(), 0);
    ASSERT_EQ(db_bann_setcur(r), r);
    fill(b->dbn_name, "CHANGED");  // the caller's edit, not yet written
    _bann before = *b;
    EXPECT_EQ(db_bann_is_replied(), 1);
    EXPECT_EQ(std::memcmp(&before, b, sizeof before), 0);
    const int open = add("GM", "N", kNow);
    ASSERT_EQ(db_bann_setcur(open), open);
    EXPECT_EQ(db_bann_is_replied(), 0);
    talvik_link_mode = 2;
    EXPECT_EQ(db_bann_is_replied(), 0);
}

std::vector<int> g_stream_updates;
int record_update(int record, int) {
    g_stream_updates.push_back(record);
    return 0;
}
std::vector<int> g_stream_deletes;
int record_delete(int stream) {
    g_stream_deletes.push_back(stream);
    return 0;
}

TEST_F(BannTest, GotoRecordFallsBackAndUpdatesStreamListsOnlyForATarget) {
    table_services s{};
    s.stream_update_list_records = record_update;
    db_register_table_services(&s);
    g_stream_updates.clear();
    const int a = add("GM", "A", kNow);
    const int c = add("GM", "C", kNow);
    EXPECT_EQ(db_bann_goto_record(0, 0, c), 0);
    EXPECT_EQ(db_bann_getcur(), c);
    EXPECT_TRUE(g_stream_updates.empty());
    EXPECT_EQ(db_bann_goto_record(a, 0, c), 0);
    EXPECT_EQ(db_bann_getcur(), a);
    EXPECT_EQ(db_bann_goto_record(0, 999, c), 0);  // b does not exist: c
    EXPECT_EQ(db_bann_getcur(), c);
    EXPECT_EQ(g_stream_updates, (std::vector<int>{a, 999}));
}

// A delete the table refuses leaves the message whole: its voice file and
// its stream records stay with the record that is still there.
TEST_F(BannTest, LocalDeleteRemovesStreamRecordsAndTheVoiceFile) {
    table_services s{};
    s.stream_delete_records = record_delete;
    db_register_table_services(&s);
    g_stream_deletes.clear();
    const int with_voice = add("GM", "V", kNow);
    db_bann_record()->dbn_voice_flag = 1;
    ASSERT_GE(db_bann_write(), 0);
    const int without = add("GM", "W", kNow);
    const auto file = [](int n) {
        return "home/tollgar/record/bann.name." + std::to_string(n) + ".zad";
    };
    dbtest::root().write(file(with_voice), "voice");
    dbtest::root().write(file(without), "voice");
    ASSERT_EQ(db_bann_setcur(with_voice), with_voice);
    isam_sqlite_inject_error_on("BANN", ISAM_ERR_IO, 1);
    EXPECT_LT(db_bann_delete(), 0);
    isam_sqlite_inject_error_on("BANN", 0, 0);
    ASSERT_EQ(db_bann_setcur(with_voice), with_voice);
    EXPECT_TRUE(std::ifstream(dbtest::root().file(file(with_voice))).good());
    EXPECT_EQ(g_stream_deletes, std::vector<int>{});
    EXPECT_GE(db_bann_delete(), 0);
    ASSERT_EQ(db_bann_setcur(without), without);
    EXPECT_GE(db_bann_delete(), 0);
    EXPECT_FALSE(std::ifstream(dbtest::root().file(file(with_voice))).good());
    EXPECT_TRUE(std::ifstream(dbtest::root().file(file(without))).good());
    EXPECT_EQ(g_stream_deletes, (std::vector<int>{with_voice, without}));
    EXPECT_EQ(db_bann_setcur(with_voice), 0);
}

int refuse_secret(int, const char* name, const char*) {
    return std::strncmp(name, "SECRET", 6) != 0;
}

TEST_F(BannTest, CursorFilterHidesByKindVisibilityAndRights) {
    add("GM", "A", kNow);
    add("ZL", "B", kNow);
    add("ZX", "C", kNow);
    add("GM", "D", kNow);
    db_bann_record()->dbn_visible = 0;
    db_bann_write();
    add("GM", "E", kNow);
    fill(db_bann_record()->dbn_restrict_list, "SECRET");
    db_bann_write();
    add("GM", "F", kNow);

    EXPECT_EQ(walk(), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
    BannerFilterSkipDelayedLaunch(1);
    BannerFilterSkipOldMessages(1);
    EXPECT_EQ(BannerFilterCheckVisible(1), 0);
    EXPECT_EQ(walk(), (std::vector<std::string>{"A", "E", "F"}));
    table_services s{};
    s.list_user_may_use = refuse_secret;
    db_register_table_services(&s);
    EXPECT_EQ(walk(), (std::vector<std::string>{"A", "F"}));

    // Backwards from F the hidden records are stepped over with prev.
    _bann* b = db_bann_record();
    std::memcpy(b->res_id, "ABC", 4);
    fill(b->dbn_name, "F");
    ASSERT_GT(db_bann_find(), 0);
    ASSERT_GT(db_bann_prev(), 0);
    EXPECT_EQ(std::string(b->dbn_name, 1), "A");
    EXPECT_EQ(db_bann_prev(), 0);

    EXPECT_EQ(db_bann_skip_hidden(KCMD_FIND, 0), 0);
    EXPECT_EQ(BannerFilterOff(), 0);
    EXPECT_EQ(walk().size(), 6u);
}

TEST_F(BannTest, ArchiveContinuationStepsThroughTheArchivesAndEnds) {
    ASSERT_EQ(db_archive_init(), 0);
    _archive* a = db_archive_record();
    for (int n = 1; n <= 3; ++n) {
        std::memset(a, 0, sizeof *a);
        std::memcpy(a->res_id, "ABC", 4);
        std::snprintf(a->dar_time1, 12, "%11d", n);
        a->dar_number = n;
        ASSERT_GT(db_archive_add(), 0);
    }
    add("GM", "M", kNow, "ABC", "P1");
    attach_archive();
    db_bann_set_archive_mode(1);
    _bann* b = db_bann_record();

    // Key 7 finds the owner in the open archive: no step.
    db_bann_setkey(7);
    std::memset(b, 0, sizeof *b);
    std::memcpy(b->res_id, "ABC", 4);
    fill(b->dbn_pin, "P1");
    ASSERT_EQ(db_archive_end(), 4);
    EXPECT_GT(db_bann_find(), 0);
    EXPECT_EQ(db_archive_getcur(), 4);

    // An owner no archive holds: each archive is tried once, then 0.
    std::memset(b, 0, sizeof *b);
    std::memcpy(b->res_id, "ABC", 4);
    fill(b->dbn_pin, "P9");
    EXPECT_EQ(db_bann_find(), 0);
    EXPECT_NE(db_archive_getcur(), 4);

    // Key 5 never continues.
    db_bann_setkey(5);
    ASSERT_EQ(db_archive_end(), 4);
    std::memset(b, 0, sizeof *b);
    std::memcpy(b->res_id, "ABC", 4);
    fill(b->dbn_kind, "ZZ");
    db_bann_find();
    EXPECT_EQ(db_archive_getcur(), 4);
}

TEST_F(BannTest, ArchiveMembersTakeTheMessageKeyAndBuffer) {
    talvik_link_mode = 2;
    ASSERT_EQ(db_bann_archive_init(), 0);
    db_bann_set_archive_mode(1);
    EXPECT_EQ(db_bann_get_archive_mode(), 0);
    EXPECT_EQ(db_bann_archive_setkey(7), 0);
    EXPECT_EQ(db_bann_archive_delete(), -1);
    EXPECT_EQ(db_bann_archive_write(), -1);
    EXPECT_STREQ(db_bann_page_margin(), "");
    EXPECT_EQ(db_bann_archive_set_label("LABEL"), 0);
}

TEST_F(BannTest, SelfTestReportsAMissingTestTable) {
    char code[4];
    std::memcpy(code, db_system_code, 4);
    EXPECT_EQ(db_bann_selftest(2), 1);
    std::memcpy(db_system_code, code, 4);
}

}  // namespace
