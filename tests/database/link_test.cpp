// The link table: link PINs, the system-code switch, the access history,
// the creation and removal of link users with their customers, and the
// staff look-up of an underscore PIN among the link system's users.
#include "tests/database/directory_tables_fixture.h"

namespace {

using namespace directorytest;

class LinkTest : public DirectoryTablesTest {
  protected:
    static std::string next_pin() {
        char out[12];
        link_next_pin(out);
        return out;
    }
    // Sets the editing set of a link user.
    static void edit(const char* first, const char* last, const char* work, const char* cell,
                     const char* home, const char* other) {
        staff_editing& e = staff_edit_fields();
        e = staff_editing{};
        string_copy_max(e.first_name, first, sizeof e.first_name);
        string_copy_max(e.last_name, last, sizeof e.last_name);
        string_copy_max(e.work_phone, work, sizeof e.work_phone);
        string_copy_max(e.cell_phone, cell, sizeof e.cell_phone);
        string_copy_max(e.home_phone, home, sizeof e.home_phone);
        string_copy_max(e.other_phone, other, sizeof e.other_phone);
        string_copy_max(e.membership, "visitors", sizeof e.membership);
    }
    // The customers filed under a system code, by first number.
    static std::multiset<std::string> customers_of(const char* code) {
        std::multiset<std::string> numbers;
        for (int r = db_cust_start_raw_local(); r > 0; r = db_cust_next_raw_local())
            if (std::strncmp(db_cust_record()->res_id, code, 4) == 0)
                numbers.insert(string_skip_blanks(db_cust_record()->dcu_number1));
        return numbers;
    }
};

TEST(LinkPins, ALinkPinBeginsWithAnUnderscoreAndHasNoGPA) {
    const struct {
        const char* pin;
        int link;
    } cases[] = {{"_000000041", 1}, {"_GPA1", 0}, {"_12_GPA", 0}, {"1234", 0}, {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(link_is_link_pin(c.pin), c.link) << c.pin;
    EXPECT_EQ(link_is_link_pin(nullptr), 0);
}

TEST_F(LinkTest, NextPinIsOneAboveTheHighestLinkPin) {
    EXPECT_EQ(next_pin(), "_000000000");
    add_link("_000000007");
    add_link("_000000041");
    add_link("_000000012");
    EXPECT_EQ(next_pin(), "_000000042");
    // Records of systems that sort after the link system change nothing.
    _link* l = db_link_record();
    std::memset(l, 0, sizeof *l);
    std::memcpy(l->res_id, "~M~", 4);
    string_copy_pad(l->dlk_pin, "_000000099", 11);
    db_link_add_raw();
    EXPECT_EQ(next_pin(), "_000000042");
    EXPECT_EQ(code(), "ABC");
    EXPECT_EQ(link_system_code_active(), 0);
}

TEST_F(LinkTest, FindAndTouchKeepTheNewestStamps) {
    const int n = add_link("_000000041");
    EXPECT_EQ(link_find_pin("_000000041"), n);
    EXPECT_EQ(link_find_pin("_000000042"), 0);
    // A failed find leaves the searched PIN in the buffer: still not found.
    isam_sqlite_inject_error(ISAM_ERR_IO, 1);
    EXPECT_EQ(link_find_pin("_000000041"), 0);
    isam_sqlite_inject_error(0, 0);
    EXPECT_EQ(code(), "ABC");

    ASSERT_EQ(link_find_pin("_000000041"), n);
    for (int i = 0; i < LINK_HISTORY_SLOTS; ++i)
        std::snprintf(db_link_record()->dlk_history[i], 12, "%11d", 1000 - i);
    link_set_system_code();
    ASSERT_GE(db_link_write(), 0);
    link_restore_system_code();
    EXPECT_GE(link_touch("_000000041"), 0);
    ASSERT_EQ(link_find_pin("_000000041"), n);
    const _link& l = *db_link_record();
    EXPECT_EQ(std::atol(l.dlk_history[0]), voicetest::kNow);
    for (int i = 1; i < LINK_HISTORY_SLOTS; ++i)
        EXPECT_EQ(std::atol(l.dlk_history[i]), 1000 - (i - 1)) << i;
    EXPECT_EQ(link_touch("_000000077"), 0);
    EXPECT_EQ(code(), "ABC");
}

TEST_F(LinkTest, CreatingALinkUserAddsCustomersForUnknownNumbersOnly) {
    // Work and home phones are known customers of the link system already.
    link_set_system_code();
    add_customer("5550001", "", "", "VOICE MAIL  ");
    add_customer("5550003", "", "", "VOICE MAIL  ");
    link_restore_system_code();
    edit("jane", "doe", "5550001", "5550002", "5550003", "5550004");
    link_set_reference("REF7");
    EXPECT_EQ(link_create_user("1001", 0), 0);
    EXPECT_EQ(code(), "ABC");
    EXPECT_EQ(customers_of("~L~"),
              (std::multiset<std::string>{"5550001", "5550002", "5550003", "5550004"}));
    EXPECT_TRUE(customers_of("ABC").empty());

    // The user lives under "~L~" with the link defaults.
    EXPECT_EQ(db_staff_find_pin("_000000000"), 1);
    const _staff& s = *db_staff_record();
    EXPECT_EQ(std::string(s.res_id), "~L~");
    EXPECT_EQ(std::string(s.dsf_class), "NUN");
    EXPECT_EQ(text(s.dsf_sign_group), "NO SIGNS");
    EXPECT_EQ(text(s.dsf_last_name), "DOE");
    for (uint8_t option : {s.dsf_opt_886[2], s.dsf_opt_763, s.dsf_opt_896[3], s.dsf_opt_1099})
        EXPECT_EQ(option, 2);
    const int n = link_find_pin("_000000000");
    ASSERT_GT(n, 0);
    const _link& l = *db_link_record();
    EXPECT_EQ(text(l.dlk_owner_pin), "1001");
    EXPECT_EQ(text(l.dlk_first), "JANE");
    EXPECT_EQ(text(l.dlk_last), "DOE");
    EXPECT_EQ(text(l.dlk_membership), "visitors");
    EXPECT_EQ(std::string(l.dlk_reference), "REF7      ");
    // The descending key is that of the creation time just stamped.
    char key[12];
    std::memcpy(key, l.dlk_created, 12);
    db_descending_key(key);
    EXPECT_EQ(std::string(l.dlk_sort), std::string(key));
    EXPECT_EQ(std::atol(l.dlk_created), voicetest::kNow);
    EXPECT_EQ(std::string(l.dlk_stamp2), std::string(l.dlk_created));

    // The next user takes the next PIN.
    edit("joe", "roe", "", "", "", "");
    EXPECT_EQ(link_create_user("1001", 0), 0);
    EXPECT_GT(link_find_pin("_000000001"), 0);
    EXPECT_EQ(count_link(), 2);
    EXPECT_EQ(link_system_code_active(), 0);
}

TEST_F(LinkTest, AnExistingLinkUserIsRewrittenAndDeletedWithItsLinkRecord) {
    edit("jane", "doe", "", "", "", "");
    ASSERT_EQ(link_create_user("1001", 0), 0);
    ASSERT_EQ(db_staff_find_pin("_000000000"), 1);
    edit("janet", "doe", "", "", "", "");
    EXPECT_EQ(link_create_user("1001", 1), 0);
    EXPECT_EQ(count_link(), 1);
    ASSERT_EQ(db_staff_find_pin("_000000000"), 1);
    EXPECT_EQ(text(db_staff_record()->dsf_first_name), "JANET");
    EXPECT_EQ(link_delete_user(), 0);
    EXPECT_EQ(db_staff_find_pin("_000000000"), 0);
    EXPECT_EQ(count_link(), 0);
    EXPECT_EQ(code(), "ABC");
}

TEST_F(LinkTest, UnderscorePinsAreFoundAmongTheLinkUsersWhileTheTableIsOpen) {
    stafftest::user u;
    u.pin = "_000000005";
    u.code = "~L~";
    add_user(u);
    u.pin = "_GPA1";
    u.code = nullptr;
    add_user(u);
    EXPECT_EQ(db_staff_find_pin("_000000005"), 1);
    EXPECT_EQ(code(), "ABC");
    EXPECT_EQ(db_staff_find_pin("_GPA1"), 1);
    db_link_close();
    EXPECT_EQ(link_table_in_use(), 0);
    EXPECT_EQ(db_staff_find_pin("_000000005"), 0);
}

TEST_F(LinkTest, FindCustomerPositionsOnTheLinkSystemsCustomer) {
    link_set_system_code();
    const int n = add_customer("5550001", "", "12", "VOICE MAIL  ");
    link_restore_system_code();
    add_customer("5550001", "", "12", "VOICE MAIL  ");
    EXPECT_EQ(link_find_customer("5550001    12"), 0);
    EXPECT_EQ(db_cust_getcur(), n);
    EXPECT_EQ(code(), "ABC");
}

}  // namespace
