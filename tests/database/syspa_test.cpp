// The system-parameter record, its default, the getters and the small
// routines of the protocol module.
#include <sys/statvfs.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/system_switches.h"
#include "database/tables/system/sign_settings.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "foundation/company.h"
#include "foundation/strings.h"
#include "tests/database/db_fixture.h"

namespace {

using dbtest::TablesTest;

class SyspaTest : public TablesTest {
  protected:
    // Whether this is the database node is answered once and kept, from the
    // work queue's node name: start each test with neither known.
    void SetUp() override {
        TablesTest::SetUp();
        system_forget_database_node();
        std::memset(wtc_node_name, 0, sizeof wtc_node_name);
    }
    void TearDown() override {
        db_syspa_close();
        system_register_sign_settings_store(nullptr);
        TablesTest::TearDown();
    }
};

struct Stored {
    std::string font;
    int bold = -1, bg = -1, fg = -1, size = -1, scroll = -1, speed = -1, lockout = -1, calls = 0;
};
Stored g_stored;
int record_store(const char* font, int bold, int bg, int fg, int size, int scroll, int speed,
                 int lockout) {
    g_stored = {font, bold, bg, fg, size, scroll, speed, lockout, g_stored.calls + 1};
    return 7;
}

TEST(SyspaRecord, Size) {
    EXPECT_EQ(sizeof(_syspa), 2392u);
    EXPECT_EQ(offsetof(_syspa, vantrel_font), 692u);
    EXPECT_EQ(offsetof(_syspa, piper_rates_french), 1428u);
}

TEST(SyspaClosed, GettersGiveTheirDefaultsWithoutARecord) {
    system_forget_database_node();  // not yet answered, as in a fresh process
    EXPECT_EQ(db_syspa_record(), nullptr);
    EXPECT_EQ(system_get_value_a(), 10);
    EXPECT_EQ(system_get_value_b(), 20);
    EXPECT_EQ(system_get_value_c(), 10);
    EXPECT_EQ(system_get_value_d(), 10);
    EXPECT_EQ(system_get_value_e(), 20);
    EXPECT_EQ(system_get_value_f(), 20);
    EXPECT_EQ(system_get_value_g(), 15);
    EXPECT_EQ(system_get_value_h(), 5);
    EXPECT_EQ(system_get_value_i(), 600);
    EXPECT_EQ(system_redispatch_seconds(), 60);
    EXPECT_EQ(system_rotation_limit(), 1);
    EXPECT_EQ(system_sign_calibrate_hours(), 24);
    EXPECT_EQ(system_enq_timeout_minutes(), 2);
    EXPECT_STREQ(system_logo_file(), "QuorvaneLogo.jpg");
    EXPECT_STREQ(system_login_label(), "User ID");
    EXPECT_STREQ(system_password_label(), "Password");
    EXPECT_EQ(system_is_database_node(), 1);
}

TEST_F(SyspaTest, TheDefaultStopPasswordIsASetting) {
    dbtest::root().write("home/tollgar/tollgar.cfg",
                         "SYSPISAM /home/tollgar/database/syspisam\nTGMON_STOP_PASSWORD K7QX\n");
    program_type = 32;
    ASSERT_EQ(db_syspa_init(), 0);
    ASSERT_NE(db_syspa_record(), nullptr);
    EXPECT_STREQ(db_syspa_record()->tgmon_stop_password, "K7QX");
}

TEST_F(SyspaTest, ALocalInstallationGetsTheDefaultRecord) {
    program_type = 32;
    g_stored = {};  // other tests store settings too: count only this test's
    system_register_sign_settings_store(record_store);
    ASSERT_EQ(db_syspa_init(), 0);
    _syspa* r = db_syspa_record();
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(db_system_code, "000");
    EXPECT_STREQ(r->logo_file, "QuorvaneLogo.jpg");
    EXPECT_EQ(std::string(r->default_message_name), "DEFAULT MESSAGE FOR SIGNS     ");
    EXPECT_EQ(r->background_color, 142);
    EXPECT_EQ(r->speech_rates_spanish[1], 140);
    EXPECT_EQ(r->piper_rates_french[2], 50);
    EXPECT_EQ(r->sys_value_b, 500);
    EXPECT_STREQ(r->tgmon_stop_password, "VEZK");
    // Central control is on by default: the desktop got the settings.
    EXPECT_EQ(g_stored.calls, 1);
    EXPECT_EQ(g_stored.font, "Arial");
    EXPECT_EQ(g_stored.size, 72);
    EXPECT_EQ(g_stored.fg, 255);
    EXPECT_EQ(g_stored.scroll, 1);
    // It was stored: a second opening finds it instead of making another.
    db_syspa_close();
    program_type = 1024;
    ASSERT_EQ(db_syspa_init(), 0);
    EXPECT_EQ(db_syspa_getcur(), 1);
    EXPECT_EQ(db_syspa_next(), 0);
    // This node is the work queue's node (here named after the host, as the
    // record is): the answer waits until the work queue has taken its name.
    EXPECT_EQ(system_is_database_node(), 0);
    ASSERT_EQ(db_wtc_init(), 0);
    EXPECT_EQ(system_is_database_node(), 1);
    db_wtc_close();
    system_clear_database_node();
    EXPECT_EQ(system_is_database_node(), 0);
}

// Each place the code once read by offset has a name over the same bytes:
// in a record full of distinct bytes, the name reads the byte or the 32-bit
// number at that offset.
TEST_F(SyspaTest, NamesReadWhatTheOffsetReadersRead) {
    program_type = 32;
    ASSERT_EQ(db_syspa_init(), 0);
    _syspa* r = db_syspa_record();
    ASSERT_NE(r, nullptr);
    auto* bytes = reinterpret_cast<unsigned char*>(r);
    for (size_t i = 0; i < sizeof *r; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    const struct {
        size_t offset;
        const uint8_t* name;
    } byte_fields[] = {
        {96, &r->external_tone1},          {99, &r->external_tone4},     {119, &r->desktop_cleanup},
        {786, &r->ignore_system_alerts},   {1072, &r->camera_test_mode}, {1273, &r->sonitor_switch},
        {1327, &r->auto_disable_accounts}, {1335, &r->hallbeck_switch},
    };
    for (const auto& f : byte_fields) EXPECT_EQ(bytes[f.offset], *f.name) << f.offset;
    const struct {
        size_t offset;
        const int32_t* name;
    } number_fields[] = {
        {156, &r->wireless_supervision},
        {216, &r->record_at_launch},
        {824, &r->speech_rates_english[0]},
        {856, &r->speech_rates_french[2]},
        {1004, &r->contact_closure_count},
        {1168, &r->push_refresh},
        {1336, &r->secondary_check},
        {1364, &r->auto_detect_interval},
        {1372, &r->door_check},
        {1392, &r->bacnet},
        {1404, &r->piper_rates_english[0]},
        {1436, &r->piper_rates_french[2]},
    };
    for (const auto& f : number_fields) {
        int32_t at_offset = 0;
        std::memcpy(&at_offset, bytes + f.offset, sizeof at_offset);
        EXPECT_EQ(at_offset, *f.name) << f.offset;
    }
    // The multicast base: the four bytes at 1072, whose first is the camera test mode.
    EXPECT_EQ(std::memcmp(bytes + 1072, r->multicast_base, 4), 0);
    EXPECT_EQ(&r->multicast_base[0], &r->camera_test_mode);
    // The reads by name take the buffer's field, and 0 once the table is closed.
    EXPECT_EQ(syspa_field(&_syspa::door_check), r->door_check);
    EXPECT_EQ(syspa_field(&_syspa::hallbeck_switch), r->hallbeck_switch);
    db_syspa_close();
    EXPECT_EQ(syspa_field(&_syspa::door_check), 0);
}

TEST_F(SyspaTest, NoDefaultRecordOutsideTheDumpToolOrOnALink) {
    program_type = 1024;
    ASSERT_EQ(db_syspa_init(), 0);
    EXPECT_EQ(db_syspa_start(), 0);
}

TEST_F(SyspaTest, GettersClampTheStoredValues) {
    program_type = 32;
    ASSERT_EQ(db_syspa_init(), 0);
    _syspa* r = db_syspa_record();
    r->sys_value_i = 5;
    EXPECT_EQ(system_get_value_i(), 600);
    r->sys_value_i = 6;
    EXPECT_EQ(system_get_value_i(), 6);
    r->sys_value_d = 9;
    EXPECT_EQ(system_get_value_d(), 10);
    r->sys_value_d = 501;
    EXPECT_EQ(system_get_value_d(), 500);
    r->sys_value_e = 4;
    EXPECT_EQ(system_get_value_e(), 20);
    r->sys_value_e = 5;
    EXPECT_EQ(system_get_value_e(), 5);
    r->wireless_time_adjust = -1;
    EXPECT_EQ(system_wireless_time_adjust(), 0);
    r->wireless_time_adjust = 59;
    EXPECT_EQ(system_wireless_time_adjust(), 59);
    r->dial_prefix_code[0] = 'A';
    EXPECT_STREQ(system_dial_prefix(), "*9");
    r->dial_prefix_code[0] = 'F';
    EXPECT_STREQ(system_dial_prefix(), "");
    r->dial_prefix_code2[0] = '7';
    EXPECT_STREQ(system_dial_prefix2(), "7");
    std::strcpy(r->login_label, "Badge");
    EXPECT_STREQ(system_login_label(), "Badge");
    // Written back and read again.
    EXPECT_EQ(db_syspa_write(), 1);
    r->sys_value_i = 0;
    EXPECT_EQ(db_syspa_start(), 1);
    EXPECT_EQ(r->sys_value_i, 6);
}

TEST(SyspaRoutines, SmallFunctions) {
    EXPECT_EQ(system_baud_code(38400), 1);
    EXPECT_EQ(system_baud_code(300), 7);
    EXPECT_EQ(system_baud_code(1200), 6);
    char key[12] = "         10";
    db_descending_key(key);
    EXPECT_STREQ(key, " 1999999989");
    EXPECT_STREQ(system_background_color_by_index(0), "white");
    EXPECT_STREQ(system_background_color_by_index(143), "white");
    EXPECT_STREQ(system_background_color_by_index(141), "#CCCCCC");
    EXPECT_STREQ(system_background_color_by_index(142), "#ZZZZZZ");
    EXPECT_STREQ(system_background_color_by_index(8), "black");
    EXPECT_STREQ(system_foreground_color_by_index(0), "black");
    EXPECT_STREQ(system_color_name(0), "black");
    EXPECT_STREQ(system_color_name(10), "blue");
    EXPECT_STREQ(system_color_name(47), "ghostwhite");
    EXPECT_STREQ(system_color_name(48), "gainsboro");
    EXPECT_STREQ(system_color_name(114), "red");
    EXPECT_STREQ(system_color_name(137), "white");
    EXPECT_STREQ(system_color_name(139), "yellow");
    EXPECT_STREQ(system_color_name(140), "yellowgreen");
    EXPECT_STREQ(system_color_name(142), "faintgradient");
    char field[12] = "SYS ADMIN ";
    system_normalise_sysadmin(field, sizeof field);
    EXPECT_STREQ(field, "SYSADMIN   ");
    char nine[12] = "SYS ADMIN";
    system_normalise_sysadmin(nine, sizeof nine);
    EXPECT_STREQ(nine, "SYS ADMIN");
    char digits[16];
    phone_letters_to_digits("CALL-911", digits, sizeof digits);
    EXPECT_STREQ(digits, "2255 911");
    phone_letters_to_digits("wxyz pqrs", digits, sizeof digits);
    EXPECT_STREQ(digits, "9999 7777");
    // A text longer than the field (a 31-byte record field) stops at its
    // end with the NUL: the bytes after the field stay as they were.
    struct {
        char field[31];
        char after[9];
    } record;
    std::memset(record.after, 'x', sizeof record.after - 1);
    record.after[sizeof record.after - 1] = 0;
    const std::string longest(45, 'W');
    phone_letters_to_digits(longest.c_str(), record.field, sizeof record.field);
    EXPECT_EQ(std::string(record.field), std::string(30, '9'));
    EXPECT_STREQ(record.after, "xxxxxxxx");
    // The same into a buffer of the field's size alone (the address
    // sanitizer's build sees a byte written past it).
    const std::unique_ptr<char[]> alone(new char[31]);
    phone_letters_to_digits(longest.c_str(), alone.get(), 31);
    EXPECT_EQ(std::string(alone.get()), std::string(30, '9'));
    char one[1] = {'?'};
    phone_letters_to_digits("ABC", one, sizeof one);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(text_has_reserved_chars("plain text"), 0);
    EXPECT_EQ(text_has_reserved_chars("a~b"), 1);
    EXPECT_EQ(system_archives_enabled(), 1);
    // The port layer's read-alarm seconds are kept as set.
    port_set_alarm(20);
    EXPECT_EQ(port_alarm_seconds(), 20);
    port_set_alarm(0);
    EXPECT_EQ(port_alarm_seconds(), 0);
}

// The free space of a disk: what statvfs gives a user, as a number capped
// at the largest int and as the full number in text; nothing for a path
// that is not there.
TEST(SystemDiskFree, MeasuresTheDiskOfThePath) {
    struct statvfs disk {};
    ASSERT_EQ(statvfs("/", &disk), 0);
    char text[40] = "x";
    const int free = system_disk_free("/", text, sizeof text);
    const unsigned long long bytes = std::strtoull(text, nullptr, 10);
    // Measured twice, a moment apart: the disk may change in between.
    const unsigned long long expected =
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize;
    EXPECT_NEAR(double(bytes), double(expected), 64.0 * 1024 * 1024);
    EXPECT_EQ(free, bytes > INT_MAX ? INT_MAX : int(bytes));
    EXPECT_GT(free, 0);
    char none[40] = "x";
    EXPECT_EQ(system_disk_free("/no/such/folder/here", none, sizeof none), 0);
    EXPECT_STREQ(none, "");
}

TEST_F(SyspaTest, ForcedStaticAndSwitchesReadOnce) {
    dbtest::root().write("home/tollgar/tollgar.cfg",
                         "SYSPISAM syspisam\nVANTREL_FORCE_STATIC 0\nFORK_DEVICES 1\n");
    system_register_sign_settings_store(record_store);
    program_type = 32;
    ASSERT_EQ(db_syspa_init(), 0);
    EXPECT_EQ(g_stored.scroll, 0);  // forced static whatever the key's value
    EXPECT_EQ(system_apply_vantrel_display(), 7);
    EXPECT_EQ(system_fork_devices(), 1);
    dbtest::root().write("home/tollgar/tollgar.cfg", "FORK_DEVICES 0\n");
    EXPECT_EQ(system_fork_devices(), 1);
    EXPECT_EQ(system_fork_all_signs(), 1);
}

TEST_F(SyspaTest, OnlyOneMeansScrolling) {
    dbtest::root().write("home/tollgar/tollgar.cfg", "SYSPISAM syspisam\n");
    system_register_sign_settings_store(record_store);
    program_type = 32;
    ASSERT_EQ(db_syspa_init(), 0);
    const struct {
        unsigned char stored;
        int scroll;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {'N', 0}, {'Y', 0}, {255, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.stored));
        db_syspa_record()->vantrel_scroll_or_static = c.stored;
        system_apply_vantrel_display();
        EXPECT_EQ(g_stored.scroll, c.scroll);
    }
}

TEST_F(SyspaTest, OnTheLinkAFailedRequestGivesMinusOne) {
    talvik_link_mode = 2;
    ASSERT_EQ(db_syspa_init(), 0);  // remote: buffer only, the find fails on the link
    EXPECT_EQ(db_syspa_start(), -1);
    EXPECT_EQ(db_syspa_next(), 0);  // never asked of the server
    EXPECT_EQ(db_syspa_write(), -1);
}

}  // namespace

namespace {

// The names and switches read from the record: the colour names of its
// indexes, the yes test of flag j, and the system code copied zero-filled.
TEST_F(SyspaTest, ColourNamesFlagAndCodeFromTheRecord) {
    program_type = 32;
    ASSERT_EQ(db_syspa_init(), 0);
    _syspa* r = db_syspa_record();
    EXPECT_STREQ(system_background_color_name(), "#ZZZZZZ");  // default 142
    EXPECT_STREQ(system_foreground_color_name(), "black");    // default 8
    r->background_color = 10;
    r->foreground_color = 0;
    EXPECT_STREQ(system_background_color_name(), "blue");
    EXPECT_STREQ(system_foreground_color_name(), "black");
    r->foreground_color = 139;
    EXPECT_STREQ(system_foreground_color_name(), "yellow");
    const std::pair<unsigned char, int> flags[] = {{0, 0}, {1, 1}, {'1', 1}, {'Y', 1},
                                                   {'y', 1}, {'N', 0}, {'0', 0}};
    for (auto [stored, yes] : flags) {
        r->sys_flag_j = stored;
        EXPECT_EQ(system_get_flag_j(), yes) << int(stored);
    }
    string_copy_code("ABC");
    char code[6] = "zzzzz";
    system_copy_code(code, sizeof code);
    EXPECT_EQ(std::string(code, sizeof code), std::string("ABC\0\0\0", 6));
    char two[2] = {'z', 'z'};
    system_copy_code(two, sizeof two);
    EXPECT_EQ(std::string(two, 2), std::string("A\0", 2));
    system_copy_code(nullptr, 4);
}

// One key read at every call, the other once for the process.
TEST_F(SyspaTest, MobileAppKeyReadEachTimeInactivityKeyOnce) {
    dbtest::root().write("home/tollgar/tollgar.cfg",
                         "ORBITON_MOBILE_APP_SHOW 1\nTGBANNER_QVU_INACTIVITY_TIMEOUT 900\n");
    EXPECT_EQ(system_orbiton_mobile_app_show(), 1);
    EXPECT_EQ(system_qvu_inactivity_timeout(), 900);
    dbtest::root().write("home/tollgar/tollgar.cfg", "TGBANNER_QVU_INACTIVITY_TIMEOUT 60\n");
    EXPECT_EQ(system_orbiton_mobile_app_show(), 0);
    EXPECT_EQ(system_qvu_inactivity_timeout(), 900);
}

// The support telephone comes from the first line of the ".phone" file of
// the HOME folder when it begins with "("; the answer says whether the
// record holds a telephone number of its own.
TEST_F(SyspaTest, SupportTelephoneFromThePhoneFile) {
    auto& root = dbtest::root();
    root.write("home/tollgar/tollgar.cfg", "SYSPISAM /home/tollgar/database/syspisam\n");
    EXPECT_EQ(system_has_telephone(), -1);  // no HOME
    root.write("home/tollgar/tollgar.cfg",
               "SYSPISAM /home/tollgar/database/syspisam\nHOME /home/tollgar\n");
    std::filesystem::remove(root.file("home/tollgar/.phone"));
    EXPECT_EQ(system_has_telephone(), 0);
    root.write("home/tollgar/.phone", "555-123-4567\n");
    EXPECT_EQ(system_has_telephone(), 0);
    EXPECT_STRNE(system_support_telephone(), "555-123-4567");
    root.write("home/tollgar/.phone", "(555) 1\r\nsecond line\n");
    EXPECT_EQ(system_has_telephone(), 0);  // the table is closed: no record to look at
    EXPECT_STREQ(system_support_telephone(), "(555) 1");
    root.write("home/tollgar/.phone", "(555) 123-4567 ext 9\n");
    program_type = 32;
    ASSERT_EQ(db_syspa_init(), 0);
    EXPECT_EQ(system_has_telephone(), 0);  // the default record has no number
    EXPECT_STREQ(system_support_telephone(), "(555) 123-4567");
    string_copy_max(db_syspa_record()->telephone, "(617) 555-0100", 15);
    ASSERT_EQ(db_syspa_write(), 1);
    EXPECT_EQ(system_has_telephone(), 1);
}

// The version option answers at once; the company option takes the next
// argument whatever it looks like; one without its value leaves the company.
TEST(SyspaRoutines, VersionAndCompanyOptions) {
    struct Case {
        std::vector<const char*> args;
        int result;
        const char* company;
        const char* printed;
    } const cases[] = {
        {{"tgbanner", "-company", "acme", "-x"}, 0, "acme", ""},
        {{"tgbanner", "-v", "-company", "beta"}, 1, "acme", "Version 05.00.32\n"},
        {{"tgbanner", "-company", "-v"}, 0, "-v", ""},
        {{"tgbanner", "-company", "-blank"}, 0, "", ""},
        {{"tgbanner", "-company", "acme"}, 0, "acme", ""},
        {{"tgbanner", "-company"}, -1, "acme", "Invalid arguments for -company.\n"},
    };
    TimeShareSetName("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<char*> argv;
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        testing::internal::CaptureStdout();
        EXPECT_EQ(system_version_and_company_options(int(argv.size()), argv.data(), "05.00.32"),
                  c.result);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_STREQ(TimeShareGetName(), c.company);
    }
    TimeShareSetName("");
}

// Reopen opens the table, takes and lets go of its lock and closes it: the
// record made on the way stays, and nothing is left locked.
TEST_F(SyspaTest, ReopenLeavesTheTableClosedAndUnlocked) {
    program_type = 32;
    EXPECT_EQ(db_syspa_reopen(), 0);
    EXPECT_EQ(db_syspa_record(), nullptr);
    db_syspa_stub();
    program_type = 1024;
    ASSERT_EQ(db_syspa_init(), 0);
    EXPECT_STREQ(db_syspa_record()->res_id, "000");
    EXPECT_EQ(db_syspa_write(), 1);  // the table lock is free
}

// The backup copies the table's files and removes them only once every copy
// is made; the first record is read into the caller's buffer either way.
TEST_F(SyspaTest, BackupCopiesThenRemovesAndKeepsTheFilesWhenACopyFails) {
    auto& root = dbtest::root();
    program_type = 32;
    ASSERT_EQ(db_syspa_init(), 0);  // the default record
    db_syspa_close();
    std::filesystem::remove_all(root.file("home/tollgar/database/backup"));
    root.write("home/tollgar/database/syspisam.dat", "DATA");
    root.write("home/tollgar/database/syspisam.idx", "INDEX");
    // A copy that cannot be made: a folder stands where the index's copy goes.
    std::filesystem::create_directories(root.file("home/tollgar/database/backup/syspisam.idx"));
    auto record = std::make_unique<_syspa>();
    EXPECT_EQ(db_syspa_backup_and_remove(record.get()), -1);
    EXPECT_STREQ(record->res_id, "000");
    EXPECT_EQ(root.read("home/tollgar/database/syspisam.dat"), "DATA");
    EXPECT_EQ(root.read("home/tollgar/database/syspisam.idx"), "INDEX");

    std::filesystem::remove_all(root.file("home/tollgar/database/backup"));
    record = std::make_unique<_syspa>();
    EXPECT_EQ(db_syspa_backup_and_remove(record.get()), 0);
    EXPECT_STREQ(record->res_id, "000");
    EXPECT_EQ(root.read("home/tollgar/database/backup/syspisam.dat"), "DATA");
    EXPECT_EQ(root.read("home/tollgar/database/backup/syspisam.idx"), "INDEX");
    EXPECT_FALSE(std::filesystem::exists(root.file("home/tollgar/database/syspisam.dat")));
    EXPECT_FALSE(std::filesystem::exists(root.file("home/tollgar/database/syspisam.idx")));

    // Without the table's key the table cannot be named: the error report.
    root.write("home/tollgar/tollgar.cfg", "WTCISAM /home/tollgar/database/wtcisam\n");
    EXPECT_EQ(db_syspa_backup_and_remove(nullptr), 1);
}

}  // namespace
