// The sort, customer and link tables over the server link: the members send
// tables 30, 19 and 31 with their command and the selected key; the text
// link carries none of these records, so look-ups (and with them the log-in
// test) answer not found without a request, a blank number sends nothing,
// and a link user whose staff add fails gets no link record.
#include <cstring>
#include <string>

#include "database/tables/people/cust.h"
#include "database/tables/people/link.h"
#include "database/tables/people/sort.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_edit.h"
#include "database/tables/people/staff_lookups.h"
#include "foundation/strings.h"
#include "tests/link/table_link_fixture.h"

namespace {

using namespace linktest;

class DirectoryTablesOverLink : public TableLinkTest {
  protected:
    void TearDown() override {
        db_link_close();
        db_sort_close();
        db_cust_close();
        db_staff_close();
        TableLinkTest::TearDown();
    }
    void open_tables() {
        ASSERT_EQ(db_staff_init(), 0);  // no request: the buffers are allocated
        ASSERT_EQ(db_cust_init(), 0);
        ASSERT_EQ(db_sort_init(), 0);
        ASSERT_EQ(db_link_init(), 0);
    }
};

using linktest::Sent;
using linktest::expect_sent;

TEST_F(DirectoryTablesOverLink, MembersSendTheirTableNumbers) {
    ScriptedPeer peer;
    peer.handshake();
    for (int i = 0; i < 4; ++i) peer.answer({.result = 1 + i, .currency = 40 + i});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    open_tables();
    ASSERT_EQ(db_sort_setkey(7), 0);
    EXPECT_EQ(db_sort_find(), 1);  // the server has filtered: its answer stands
    EXPECT_EQ(db_sort_getcur(), 40);
    ASSERT_EQ(db_cust_setkey(4), 0);
    EXPECT_EQ(db_cust_next(), 2);
    ASSERT_EQ(db_link_setkey(3), 0);
    EXPECT_EQ(db_link_delete(), 3);
    EXPECT_EQ(db_link_add(), 4);
    expect_sent(table_requests(peer),
                {{30, KCMD_FIND, 7}, {19, KCMD_NEXT, 4}, {31, KCMD_DELT, 3}, {31, KCMD_ADD, 3}});
}

TEST_F(DirectoryTablesOverLink, LookUpsAndBlankNumbersSendNothing) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = 1, .currency = 5});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    open_tables();
    EXPECT_EQ(db_cust_find_number(""), 0);
    EXPECT_EQ(db_cust_find_number("5550001"), 0);
    EXPECT_EQ(db_cust_pair_exists("5550001", "5550002"), 0);
    EXPECT_EQ(db_cust_number_exists("5550001"), 0);
    EXPECT_EQ(CustomerEmergencyNumber("5550001", ""), -1);
    EXPECT_EQ(db_cust_phone_group_exists(0), 0);
    EXPECT_EQ(db_cust_rename_message("A", "B", "A", "B"), 0);
    EXPECT_EQ(db_cust_rename_message("A", "B", "C", "D"), 0);
    EXPECT_EQ(db_sort_find_pin("1001"), 0);
    EXPECT_EQ(db_sort_find_staff(3), 0);
    EXPECT_EQ(db_sort_delete_system(), 0);
    EXPECT_EQ(StaffSetWhiteboardStatus("1001", "IN"), 0);
    EXPECT_EQ(StaffSetCallAt("1001", "C"), 0);
    EXPECT_EQ(link_find_pin("_000000001"), 0);
    EXPECT_EQ(link_touch("_000000001"), 0);
    char pin[12];
    link_next_pin(pin);
    EXPECT_STREQ(pin, "_000000000");
    EXPECT_EQ(StaffCheckLogin("1001      ", "SECRET    "), 0);
    EXPECT_EQ(StaffPasswordExpired("1001"), 0);
    EXPECT_EQ(link_system_code_active(), 0);
    // The caller's key goes out with its next request.
    EXPECT_EQ(db_sort_next(), 1);
    expect_sent(table_requests(peer), {{30, KCMD_NEXT, 0}});
}

TEST_F(DirectoryTablesOverLink, AFailedStaffAddFilesNoLinkRecord) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = -1, .currency = 0});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    open_tables();
    char before[4];
    std::memcpy(before, db_system_code, 4);
    staff_edit_fields() = staff_editing{};
    string_copy_max(staff_edit_fields().last_name, "doe", 19);
    EXPECT_EQ(link_create_user("1001", 0), -1);
    EXPECT_EQ(std::string(db_system_code), std::string(before));
    expect_sent(table_requests(peer), {{7, KCMD_ADD, 0}});
}

// A user the server did not file is not reported as created, and gets no
// mirror.
TEST_F(DirectoryTablesOverLink, AFailedAddCreatesNoUser) {
    ScriptedPeer peer;
    peer.handshake();
    peer.answer({.result = -1, .currency = 0});
    ASSERT_NO_FATAL_FAILURE(open(peer));
    open_tables();
    EXPECT_EQ(StaffCreateUser("3001", "pw", "Ann", "Lee", "GUC", 1, "", "", nullptr, ""), 0);
    expect_sent(table_requests(peer), {{7, KCMD_ADD, 0}});
}

}  // namespace
