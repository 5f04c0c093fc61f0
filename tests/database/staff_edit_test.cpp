// The staff editing field set, user creation and the password log-in: the
// store and load of every field with its change, the defaults of a new user
// and the SYSADMIN copy, creation of new and existing PINs, the failed
// log-in count and its lock, and password expiry.
#include "tests/database/directory_tables_fixture.h"

namespace {

using namespace directorytest;

class StaffEditTest : public DirectoryTablesTest {
  protected:
    static staff_editing& e() { return staff_edit_fields(); }
    template <size_t N>
    static void set(char (&field)[N], const char* value) {
        string_copy_max(field, value, int(N));
    }
    static std::string padded(const char* text, int width) {
        std::string s(text);
        s.resize(size_t(width - 1), ' ');
        return s;
    }
};

TEST_F(StaffEditTest, StoreAndLoadCarryEveryFieldWithItsChange) {
    stafftest::user u;
    u.pin = "1001";
    add_user(u);
    set(e().last_name, "smith");
    set(e().first_name, "ann");
    set(e().short_name, "annie");
    set(e().name_addition, "j");
    set(e().pin, "ab12");
    set(e().password, "pw9");
    set(e().device1, "pgr1");
    set(e().text_442, "f442");
    set(e().text_136, "Mixed Case");
    set(e().home_phone, "1555123456");
    set(e().work_phone, "1555");  // too short to lose its "1"
    set(e().work_addition, "x12");
    set(e().text_388, "f388");
    set(e().alt_id, "Alt.Id");
    set(e().cell_phone, "1555987654");
    set(e().email, "O'Neil\"@Ex`ample.COM");
    set(e().class_code, "guc");
    set(e().membership, "nurses");
    set(e().class_list, "ward a");
    set(e().sign_group, "lobby");
    set(e().group2, "second");
    set(e().title, "Mrs.");
    set(e().call_at, "C");
    set(e().other_phone, "5550004");
    *staff_edit_option(898) = 1;
    *staff_edit_option(1099) = 9;
    e().flags[0] = 1;
    e().flags[2] = 1;
    e().user_limit = 7;
    e().max_voice_seconds = 60;
    StaffStoreEditFields(2, 0, "boss", 0, 1);
    const _staff& s = *db_staff_record();
    const struct {
        std::string got, want;
    } fields[] = {
        {s.dsf_last_name_typed, padded("Smith", 19)},
        {s.dsf_last_name, padded("SMITH", 19)},
        {s.dsf_last_name_keys, padded("76484", 19)},
        {s.dsf_first_name_typed, padded("Ann", 18)},
        {s.dsf_first_name_keys, padded("266", 18)},
        {s.dsf_short_name_typed, padded("annie", 11)},
        {s.dsf_short_name, padded("ANNIE", 11)},
        {s.dsf_name_addition, "J"},
        {s.dsf_pin, padded("ab12", 11)},  // not in upper-case mode
        {s.dsf_pin_keys, padded("2212", 11)},
        {s.dsf_password, padded("pw9", 11)},
        {s.dsf_password_keys, padded("799", 11)},
        {s.dsf_device1, padded("PGR1", 11)},
        {s.dsf_text_442, padded("F442", 31)},
        {s.dsf_text_136, padded("Mixed Case", 31)},
        {s.dsf_home_phone, padded("555123456", 11)},
        {s.dsf_work_phone, padded("1555", 16)},
        {s.dsf_work_addition, padded("X12", 16)},
        {s.dsf_text_388, padded("f388", 11)},
        {s.dsf_alt_id, padded("Alt.Id", 21)},
        {s.dsf_cell_phone, padded("555987654", 11)},
        {s.dsf_email, padded("oneil@example.com", 60)},
        {s.dsf_class, "GUC"},
        {s.dsf_membership, padded("NURSES", 31)},
        {s.dsf_class_list, padded("WARD A", 31)},
        {s.dsf_sign_group, padded("LOBBY", 31)},
        {s.dsf_group2, padded("second", 31)},
        {s.dsf_reports_to, padded("boss", 11)},
        {s.dsf_title, "Mrs."},
        {s.dsf_gender, "F"},  // from the title
        {s.dsf_call_at, "C"},
        {s.dsf_other_phone, "5550004"},
    };
    for (const auto& f : fields) EXPECT_EQ(f.got, f.want);
    EXPECT_EQ(s.dsf_opt_896[2], 1);
    EXPECT_EQ(s.dsf_opt_1099, 9);
    EXPECT_EQ(s.dsf_device_mask, 1 | 4);
    EXPECT_EQ(s.dsf_user_limit, 7);
    EXPECT_EQ(s.dsf_max_voice_seconds, 60);
    EXPECT_EQ(std::atol(s.dsf_date_stamp), voicetest::kNow);
    EXPECT_EQ(std::string(s.res_id), "ABC");

    // Loaded back, the set holds the stored texts.
    ASSERT_GE(db_staff_write(), 0);
    const int n = db_staff_getcur();
    e() = staff_editing{};
    char boss[11];
    EXPECT_EQ(StaffLoadEditFields(1, boss), n);
    EXPECT_EQ(std::string(boss), padded("boss", 11));
    EXPECT_EQ(text(e().last_name), "Smith");
    EXPECT_EQ(text(e().email), "oneil@example.com");
    EXPECT_EQ(text(e().home_phone), "555123456");
    EXPECT_EQ(text(e().sign_group), "LOBBY");
    EXPECT_EQ(text(e().password), "pw9");
    EXPECT_EQ(*staff_edit_option(1099), 9);
    EXPECT_EQ(e().flags[0], 1);
    EXPECT_EQ(e().flags[1], 0);
    EXPECT_EQ(e().max_voice_seconds, 0);  // kept: not loaded with keep_voice 1
    StaffLoadEditFields(0, nullptr);
    EXPECT_EQ(e().max_voice_seconds, 60);

    // In upper-case mode PIN, password and field 388 are upper-cased.
    make_file("/etc/tollgar/use_upper_case", "1");
    StaffStoreEditFields(2, 0, "", 0, 1);
    EXPECT_EQ(std::string(s.dsf_pin), padded("AB12", 11));
    EXPECT_EQ(std::string(s.dsf_password), padded("PW9", 11));
    EXPECT_EQ(std::string(s.dsf_text_388), padded("F388", 11));
}

TEST_F(StaffEditTest, ANewUserGetsItsDefaultsAndTheSysadminValueByCopyMode) {
    stafftest::user admin;
    admin.pin = "SYSADMIN";
    admin.sysadmin_value = 77;
    add_user(admin);
    db_staff_close();
    ASSERT_EQ(db_staff_init(), 0);  // the SYSADMIN value is read on opening
    const struct {
        int mode;
        int32_t value;
    } cases[] = {{0, STAFF_SYSADMIN_DEFAULT}, {1, 77}, {2, 77}, {3, STAFF_SYSADMIN_DEFAULT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        syspa().staff_copy_mode = uint8_t(c.mode);
        _staff& s = *db_staff_record();
        std::memset(&s, 0xEE, sizeof s);
        e() = staff_editing{};
        set(e().pin, "2001");
        set(e().password, "pw");
        StaffStoreEditFields(0, 1, "boss", 0, 1);
        EXPECT_EQ(s.dsf_sysadmin_value, c.value);
        EXPECT_EQ(s.dsf_status, 0);
        EXPECT_EQ(s.dsf_opt_889, 3);
        EXPECT_EQ(s.dsf_opt_860, 3);
        EXPECT_EQ(s.dsf_int_848, 0);
        EXPECT_EQ(s.dsf_int_996, 0);
        EXPECT_EQ(s.dsf_access_dtsec[0], 0);
        EXPECT_EQ(std::string(s.dsf_reports_to), padded("", 11));  // emptied, then padded
        EXPECT_EQ(s.dsf_password_time, voicetest::kNow);
        EXPECT_EQ(s.dsf_opt_861, 0);
        EXPECT_EQ(s.dsf_opt_863, 0);
        EXPECT_EQ(s.dsf_failed_logins, 0);
        EXPECT_EQ(std::string(s.dsf_text_473), padded("", 12));
    }
    // The quick store of a new user makes a customer-class user with the
    // configured voice limits.
    config(std::string(voicetest::kConfig) + "DEFAULT_MAX_VOICE_MESSAGE_LENGTH 45\n");
    e() = staff_editing{};
    set(e().class_code, "GUC");
    set(e().email, "a@b.c");
    StaffStoreEditFields(0, 1, "", 1, 1);
    const _staff& s = *db_staff_record();
    EXPECT_EQ(std::string(s.dsf_class), "CST");
    EXPECT_EQ(std::string(s.dsf_email), padded("", 60));
    EXPECT_EQ(s.dsf_max_voice_seconds, 45);
    EXPECT_EQ(s.dsf_max_voice_messages, 10);
}

TEST_F(StaffEditTest, APasswordChangeRenewsItsTimeOnlyWhenItChanged) {
    stafftest::user u;
    u.pin = "1001";
    add_user(u);  // password "SECRET"
    _staff& s = *db_staff_record();
    s.dsf_password_time = 5;
    set(e().password, "SECRET");
    StaffStoreEditFields(2, 0, "", 0, 1);
    EXPECT_EQ(s.dsf_password_time, 5);
    set(e().password, "OTHER");
    StaffStoreEditFields(2, 0, "", 0, 1);
    EXPECT_EQ(s.dsf_password_time, voicetest::kNow);
}

TEST_F(StaffEditTest, CreateUserFilesANewPinOnce) {
    EXPECT_EQ(StaffCreateUser("3001", "pw", "Alexandria", "jones", "GUC", 1, "WARD A", "X1",
                              nullptr, "A@B.C"),
              1);
    EXPECT_EQ(owner_group_lookups(), 1);
    EXPECT_EQ(owner_groups_created(), 1);
    ASSERT_EQ(db_staff_find_pin("3001"), 1);
    const _staff& s = *db_staff_record();
    EXPECT_EQ(std::string(s.dsf_short_name), padded("ALEXANDRIA", 11));
    EXPECT_EQ(std::string(s.dsf_last_name_typed), padded("Jones", 19));
    EXPECT_EQ(std::string(s.dsf_sign_group), padded("NO SIGNS", 31));
    EXPECT_EQ(std::string(s.dsf_message_group), padded("SAMPLE MESSAGES", 31));
    EXPECT_EQ(std::string(s.dsf_email), padded("a@b.c", 60));
    EXPECT_EQ(std::string(s.dsf_class_list), padded("WARD A", 31));
    EXPECT_EQ(s.dsf_device_mask, 0);
    EXPECT_EQ(s.dsf_opt_896[2], 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.dsf_opt_920[i], 1);
    const int n = db_staff_getcur();
    EXPECT_GT(db_sort_find_staff(n), 0);  // mirrored, as option 898 asks

    // An existing PIN: 0, and nothing but the owner-group step happens.
    const int users = count(db_staff_start, db_staff_next);
    EXPECT_EQ(StaffCreateUser("3001", "x", "b", "c", "GUC", 1, "", "", "", ""), 0);
    EXPECT_EQ(owner_group_lookups(), 2);
    EXPECT_EQ(count(db_staff_start, db_staff_next), users);
    EXPECT_EQ(count_sort(), 1);
}

TEST_F(StaffEditTest, LogInCountsFailuresAndLocksAtTheLimit) {
    stafftest::user u;
    u.pin = "1001";
    add_user(u);  // password "SECRET"
    const char* pin = "1001      ";
    const char* right = "SECRET    ";
    const char* wrong = "GUESS     ";
    const struct {
        int limit;
        int failures;  // wrong passwords before the right one
        int last;      // the answer to the right one
    } cases[] = {
        {3, 3, -1},
        {3, 2, 1},
        {0, 20, 1},
        // A limit above what the one-byte count holds locks at its top.
        {300, 255, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        syspa().failed_login_limit = c.limit;
        ASSERT_EQ(db_staff_find_pin(pin), 1);
        db_staff_record()->dsf_failed_logins = 0;
        db_staff_write();
        for (int i = 0; i < c.failures; ++i) ASSERT_EQ(StaffCheckLogin(pin, wrong), 0) << i;
        EXPECT_EQ(StaffCheckLogin(pin, right), c.last);
        ASSERT_EQ(db_staff_find_pin(pin), 1);
        EXPECT_EQ(db_staff_record()->dsf_failed_logins,
                  c.last == 1 ? 0 : std::min(c.failures, 255));
    }
    // Unpadded texts and unknown users are refused; no password is logged.
    syspa().failed_login_limit = 0;
    EXPECT_EQ(StaffCheckLogin(pin, "SECRET"), 0);
    EXPECT_EQ(StaffCheckLogin("9999      ", right), 0);
    EXPECT_FALSE(logged("SECRET"));
    EXPECT_FALSE(logged("GUESS"));
}

TEST_F(StaffEditTest, ABlankPasswordNeverLogsIn) {
    stafftest::user u;
    u.pin = "1001";
    add_user(u);
    staff_set_password_field("");
    db_staff_write();
    syspa().failed_login_limit = 3;
    EXPECT_EQ(StaffCheckLogin("1001      ", "          "), 0);
    ASSERT_EQ(db_staff_find_pin("1001"), 1);
    EXPECT_EQ(db_staff_record()->dsf_failed_logins, 1);
}

TEST_F(StaffEditTest, PasswordExpiry) {
    stafftest::user u;
    u.pin = "1001";
    add_user(u);
    const long now = voicetest::kNow;
    const struct {
        int lifetime;
        int32_t password_time;
        int expired;
    } cases[] = {
        {0, int32_t(now - 1000 * 86400L), 0},
        {0, 2, 1},  // the mark of a password to change
        {1, int32_t(now - 2 * 86400L), 1},
        {1, int32_t(now), 0},
        // Lifetimes whose seconds pass 32 bits do not wrap round.
        {30000, int32_t(now - 2 * 86400L), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lifetime);
        syspa().password_lifetime_days = c.lifetime;
        ASSERT_EQ(db_staff_find_pin("1001"), 1);
        db_staff_record()->dsf_password_time = c.password_time;
        db_staff_write();
        EXPECT_EQ(StaffPasswordExpired("1001"), c.expired);
    }
    EXPECT_EQ(StaffPasswordExpired("9999"), 0);
}

TEST_F(StaffEditTest, SmallMembers) {
    stafftest::user u;
    u.pin = "1001";
    u.klass = "ROM";
    add_user(u);
    EXPECT_EQ(staff_edit_room_defaults(), 0);
    for (int byte : {763, 888, 899, 1099}) EXPECT_EQ(*staff_edit_option(byte), 2) << byte;
    string_copy_max(db_staff_record()->dsf_class, "GUC", 4);
    EXPECT_NE(staff_edit_room_defaults(), 0);
    EXPECT_EQ(*staff_edit_option(763), 2);
    EXPECT_EQ(*staff_edit_option(888), 0);
    EXPECT_EQ(staff_edit_option(1), nullptr);

    StaffSetPassword("NEWPW", 1);
    ASSERT_EQ(db_staff_find_pin("1001"), 1);
    EXPECT_EQ(std::string(staff_password_field()), padded("NEWPW", 11));
    EXPECT_EQ(std::string(db_staff_record()->dsf_password_keys), padded("63979", 11));
    EXPECT_EQ(db_staff_record()->dsf_password_time, voicetest::kNow);
    EXPECT_EQ(std::string(staff_trimmed_password()), "NEWPW");
    EXPECT_GE(StaffStampAccess("1001"), 0);
    EXPECT_EQ(std::atol(db_staff_record()->dsf_access_dtsec), voicetest::kNow);
    EXPECT_EQ(StaffStampAccess("9999"), 0);
    EXPECT_GE(db_staff_write_dated(4), 0);
    EXPECT_EQ(db_staff_record()->dsf_status, 4);
    EXPECT_EQ(staff_set_marker(6), db_staff_record());
    EXPECT_EQ(db_staff_record()->dsf_marker, 6);
    EXPECT_EQ(db_staff_record()->dsf_marker_set, 1);
    EXPECT_STREQ(staff_edit_device_id(), "");
    config(std::string(voicetest::kConfig) + "DEFAULT_MAX_VOICE_MESSAGE_NUMBER 3\n");
    staff_default_voice_limits();
    EXPECT_EQ(e().max_voice_seconds, 120);
    EXPECT_EQ(e().max_voice_messages, 3);
    EXPECT_EQ(db_staff_record()->dsf_max_voice_messages, 3);

    set(e().email, "X@Y.Z");
    set(e().sign_group, "lobby");
    e().user_limit = 9;
    EXPECT_EQ(StaffStoreContactFields("boss"), 9);
    EXPECT_EQ(std::string(db_staff_record()->dsf_email), padded("x@y.z", 60));
    EXPECT_EQ(std::string(db_staff_record()->dsf_sign_group), padded("LOBBY", 31));
    EXPECT_EQ(std::string(db_staff_record()->dsf_reports_to), padded("boss", 11));
}

}  // namespace
