// CONFER lines on seeded staff, sort and distribution tables: the "DC"
// requests queued (person A first, then column C or the members of its
// list), the users skipped (do not disturb, person A, list classes, an
// excluded entry), the dialling rules and the conference preconditions.
#include <cstring>
#include <string>
#include <vector>

#include "commands/command_lists/conference_calls.h"
#include "database/records/small_records.h"
#include "database/tables/people/sort.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/small_tables.h"
#include "foundation/strings.h"
#include "messages/distribution.h"
#include "tests/commands/commands_fixture.h"

namespace commandstest {
namespace {

std::string field(const char* f, size_t n) {
    std::string s(f, strnlen(f, n));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

struct user {
    const char* pin;
    const char* call_at = "W";
    const char* phone = "4001";
    const char* klass = "MGR";
    const char* org = "ACME";
    const char* list = "";
};

class ConferenceCalls : public CommandsTest {
  protected:
    std::string extra_config() override { return "SORTISAM /home/tollgar/database/sortisam\n"; }
    void SetUp() override {
        CommandsTest::SetUp();
        ASSERT_EQ(db_sort_init(), 0);
        root.write("home/tollgar/.agi", "conference\n");
        db_syspa_record()->record_at_launch = 1;
        seed({"CONF1", "W", "5000", "CNF", "BRIDGE"});
        seed({"1001", "W", "4001"});
    }
    void TearDown() override {
        db_syspa_record()->record_at_launch = 0;
        db_sort_close();
        CommandsTest::TearDown();
    }
    static void seed(const user& u) {
        _staff* r = db_staff_record();
        std::memset(r, 0, sizeof *r);
        std::memcpy(r->res_id, db_system_code, 4);
        string_copy_pad(r->dsf_pin, u.pin, sizeof r->dsf_pin);
        string_copy_pad(r->dsf_last_name, u.pin, sizeof r->dsf_last_name);
        string_copy_pad(r->dsf_first_name_typed, "Pat", sizeof r->dsf_first_name_typed);
        string_copy_pad(r->dsf_last_name_typed, u.pin, sizeof r->dsf_last_name_typed);
        string_copy_max(r->dsf_class, u.klass, sizeof r->dsf_class);
        string_copy_max(r->dsf_call_at, u.call_at, sizeof r->dsf_call_at);
        string_copy_pad(r->dsf_work_phone, u.phone, sizeof r->dsf_work_phone);
        string_copy_pad(r->dsf_membership, u.org, sizeof r->dsf_membership);
        string_copy_pad(r->dsf_class_list, u.list, sizeof r->dsf_class_list);
        ASSERT_GT(db_staff_add(), 0);
        sort_fill_from_staff(r);
        ASSERT_GT(db_sort_add(), 0);
    }
    static void entry(const char* list, const char* pin, int state) {
        ASSERT_EQ(db_staff_find_pin(pin), 1);
        _dist* d = db_dist_record();
        std::memset(d, 0, sizeof *d);
        char name[31], person[11];
        string_copy_pad(name, list, sizeof name);
        string_copy_pad(person, pin, sizeof person);
        DistributionFillPersonEntry(*d, name, person, *db_staff_record(), state);
        ASSERT_GT(db_distr_add(), 0);
    }
    // The PINs whose telephones the queued "DC" requests ring, in order.
    std::vector<std::string> called() {
        std::vector<std::string> out;
        for (const _wtc& w : answers("DC", "BB")) {
            EXPECT_EQ(field(w.dwc_guon_table, 12), "CONF1");
            EXPECT_EQ(w.dwc_operation, 18);
            out.push_back(field(w.dwc_from_pin, 11));
        }
        return out;
    }
    static void confer(const char* a, const char* c) {
        execute_conference(0, "", a, "", "CONF1", "", c);
    }
};

using pins = std::vector<std::string>;

TEST_F(ConferenceCalls, PersonAThenColumnC) {
    seed({"1002", "W", "4002"});
    confer("1001", "1002");
    EXPECT_EQ(called(), (pins{"1001", "1002"}));
    const auto sent = answers("DC", "BB");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(field(sent[0].dwc_data, 31), "4001");
    EXPECT_EQ(sent[0].dwc_comm_port, 0);
    EXPECT_EQ(sent[1].dwc_comm_port, 3);
    EXPECT_EQ(sent[1].dwc_zone, 'W');
    EXPECT_EQ(field(sent[1].dwc_sequence, 31), "1001");
    EXPECT_EQ(field(sent[1].dwc_msg_source, 3), "BM");
    EXPECT_TRUE(enginetest::logged("execute_conference() calling 1001 into conference CONF1"));
    EXPECT_TRUE(
        enginetest::logged("execute_conference() Adding pin=1002 Pat 1002 to conference 1002"));
    EXPECT_TRUE(enginetest::logged("execute_conference complete "));
    // Person A's mirror keeps the conference it was called into.
    ASSERT_EQ(db_sort_find_pin("1001"), 1);
    EXPECT_EQ(field(db_sort_record()->dst_conference, 11), "CONF1");
}

TEST_F(ConferenceCalls, ColumnCWithoutUserPlacesNoFurtherCall) {
    confer("1001", "");
    EXPECT_EQ(called(), (pins{"1001"}));
    confer("1001", "7777");
    EXPECT_EQ(called(), (pins{"1001", "1001"}));
    EXPECT_EQ(enginetest::count_logged("is no user, no call placed."), 2);
}

TEST_F(ConferenceCalls, ListMembersSkipDoNotDisturbPersonAAndExcluded) {
    list_header("TEAM", 3, "ACME");
    seed({"LIST1", "W", "", "LST", "ACME", "TEAM"});
    seed({"1002", "W", "4002"});
    seed({"1003", "X", "4003"});                    // work, do not disturb
    seed({"1004", "W", "4004"});                    // excluded by an entry
    seed({"1005", "W", "4005", "MGR", "OTHERCO"});  // included by an entry
    seed({"1006", "W", "4006", "MGR", "OTHERCO"});  // not in the list at all
    entry("TEAM", "1004", DIST_STATE_EXCLUDED);
    entry("TEAM", "1001", DIST_STATE_INCLUDED);
    entry("TEAM", "1005", DIST_STATE_INCLUDED);
    confer("1001", "LIST1");
    // Logical members in key order (person A skipped, 1001 again as an
    // entry skipped), then the including entries.
    EXPECT_EQ(called(), (pins{"1001", "1002", "1005"}));
    EXPECT_TRUE(enginetest::logged("execute_conference() user 1001 skipping conferencing"));
    EXPECT_TRUE(
        enginetest::logged("User skipping conferencing 1001 as they are included from field A."));
    EXPECT_TRUE(
        enginetest::logged("execute_dispatch_call() pin=1003 Pat 1003 requests do not disturb."));
}

// A person entry whose user is gone from the staff table (removed without
// its entries) is passed over with a log line: the entries after it are
// still called.
TEST_F(ConferenceCalls, AnEntryOfAMissingUserDoesNotEndTheList) {
    list_header("CREW", 8, "ACME");
    seed({"LIST3", "W", "", "LST", "ACME", "CREW"});
    seed({"1002", "W", "4002"});
    seed({"1009", "W", "4009"});
    entry("CREW", "1002", DIST_STATE_INCLUDED);
    seed({"1003", "W", "4003"});
    entry("CREW", "1003", DIST_STATE_INCLUDED);
    entry("CREW", "1009", DIST_STATE_INCLUDED);
    ASSERT_EQ(db_staff_find_pin("1003"), 1);
    ASSERT_GE(db_staff_delete(), 0);
    confer("1001", "LIST3");
    EXPECT_EQ(called(), (pins{"1001", "1002", "1009"}));
}

TEST_F(ConferenceCalls, MissingListEndsTheStep) {
    seed({"LIST2", "W", "", "QRV", "ACME", "NO SUCH LIST"});
    confer("1001", "LIST2");
    EXPECT_EQ(called(), (pins{"1001"}));
    EXPECT_TRUE(enginetest::logged("execute_conference() ColumnC is not a conference  pin=CONF1"));
}

TEST_F(ConferenceCalls, DiallingRulesAndUnknownUsersRefuseSingleCalls) {
    // A long number without a rule may not be dialled.
    seed({"1002", "W", "2125550000"});
    confer("1002", "");
    EXPECT_TRUE(called().empty());
    EXPECT_TRUE(
        enginetest::logged("execute_dispatch_call() permission is denied to call 2125550000"));
    execute_dispatch_call("CONF1", "8888", "", 0, 1);
    EXPECT_TRUE(enginetest::logged("execute_dispatch_call() from not found 8888"));
    execute_dispatch_call("9999", "1001", "", 0, 0);
    EXPECT_TRUE(enginetest::logged("execute_dispatch_call() to not found 9999"));
    EXPECT_TRUE(called().empty());
    // An ordinary dispatch call is operation 10.
    execute_dispatch_call("CONF1", "1001", "", 0, 0);
    const auto sent = answers("DC", "BB");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].dwc_operation, 10);
}

TEST_F(ConferenceCalls, ConferencesNeedTheSystemValueAndTheAgiFile) {
    db_syspa_record()->record_at_launch = 0;
    confer("1001", "");
    EXPECT_TRUE(enginetest::logged("execute_conference() is not possible."));
    db_syspa_record()->record_at_launch = 1;
    root.write("home/tollgar/.agi", "");
    confer("1001", "");
    EXPECT_EQ(enginetest::count_logged("execute_conference() is not possible."), 2);
    EXPECT_TRUE(answers("DC", "BB").empty());
}

}  // namespace
}  // namespace commandstest
