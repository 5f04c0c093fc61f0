// ADDLIS and REMLIS on a seeded distribution table: person entries are
// added, flipped or deleted as the list's sort kind and the user's own
// fields decide.
#include <cstring>
#include <string>

#include "commands/command_lists/list_membership.h"
#include "database/records/small_records.h"
#include "database/tables/people/staff.h"
#include "database/tables/system/small_tables.h"
#include "foundation/strings.h"
#include "messages/distribution.h"
#include "messages/variable_arrays.h"
#include "tests/commands/commands_fixture.h"

namespace commandstest {
namespace {

class ListMembership : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        VariableArraysClear();
        header("BY ORG", 3, "ACME");
        header("PICKED", 0, "");
        seed_user("1001", "CLARK", "ACME");
        seed_user("1002", "BAKER", "OTHERCO");
    }
    static void header(const char* name, int sort_kind, const char* org) {
        _dist* d = db_dist_record();
        std::memset(d, 0, sizeof *d);
        std::memcpy(d->res_id, db_system_code, 4);
        std::memcpy(d->dds_kind, "DI", 3);
        string_copy_pad(d->dds_list, name, 31);
        string_copy_pad(d->dds_text_376, org, 31);
        d->dds_sort_kind = uint8_t(sort_kind);
        ASSERT_GT(db_distr_add(), 0);
    }
    static void seed_user(const char* pin, const char* last, const char* org) {
        _staff* r = db_staff_record();
        std::memset(r, 0, sizeof *r);
        std::memcpy(r->res_id, db_system_code, 4);
        string_copy_pad(r->dsf_pin, pin, sizeof r->dsf_pin);
        string_copy_pad(r->dsf_last_name, last, sizeof r->dsf_last_name);
        string_copy_pad(r->dsf_membership, org, sizeof r->dsf_membership);
        ASSERT_GT(db_staff_add(), 0);
    }
    // The state of the user's entry in the list, 0 without one.
    static int state(const char* list, const char* pin) {
        return DistributionPersonState(pin, list);
    }
};

TEST_F(ListMembership, IncludeAndExcludeFollowTheSortKind) {
    // 1001 belongs to ACME: logically in "BY ORG" already, no entry added.
    execute_include_in_list("BY ORG", "", "1001");
    EXPECT_EQ(state("BY ORG", "1001"), 0);
    EXPECT_TRUE(enginetest::logged("logicially already in list for LIST=BY ORG PIN=1001"));
    // Excluded, then included again: the excluding entry goes.
    execute_exclude_from_list("BY ORG", "", "1001");
    EXPECT_EQ(state("BY ORG", "1001"), 2);
    EXPECT_TRUE(enginetest::logged("execute_exclude_from_list() EXCLUDE added for LIST=BY ORG PIN=1001"));
    execute_include_in_list("BY ORG", "", "1001");
    EXPECT_EQ(state("BY ORG", "1001"), 0);
    EXPECT_TRUE(enginetest::logged("EXCLUDE found and logicically in list so delete"));
    // 1002 is of another organisation: an including entry.
    execute_include_in_list("BY ORG", "", "1002");
    EXPECT_EQ(state("BY ORG", "1002"), 1);
    // A second exclusion rewrites; an inclusion after it flips back.
    execute_exclude_from_list("BY ORG", "", "1002");
    execute_exclude_from_list("BY ORG", "", "1002");
    EXPECT_EQ(state("BY ORG", "1002"), 2);
    EXPECT_EQ(enginetest::count_logged("EXCLUDED updated for LIST=BY ORG PIN=1002"), 2);
    execute_include_in_list("BY ORG", "", "1002");
    EXPECT_EQ(state("BY ORG", "1002"), 1);
    EXPECT_TRUE(enginetest::logged("INCLUDE updated for list LIST=BY ORG PIN=1002"));
    // Sort kind 0: only entries count, even for a user of the right organisation.
    execute_include_in_list("PICKED", "", "1001");
    EXPECT_EQ(state("PICKED", "1001"), 1);
}

TEST_F(ListMembership, RefusalsAndLaunchVariablePins) {
    execute_include_in_list("NO LIST", "", "1001");
    EXPECT_TRUE(enginetest::logged("execute_include_in_list() list does not exist LIST=NO LIST PIN=1001"));
    execute_exclude_from_list("PICKED", "", "9999");
    EXPECT_TRUE(enginetest::logged("execute_exclude_from_list() LIST=PICKED unknown PIN=9999"));
    EXPECT_EQ(state("PICKED", "9999"), 0);
    // Column B names a launch variable whose PIN is the person; "SENDER"
    // there means the launching PIN.
    launch_decode_set("#who", "PIN", "", "  1002");
    execute_include_in_list("PICKED", "#who", "");
    EXPECT_EQ(state("PICKED", "1002"), 1);
    launch_decode_set("#who", "PIN", "", "SENDER");
    launch_decode_set("#Launch Pin", "TEXT", "1001", "");
    execute_exclude_from_list("PICKED", "#who", "");
    EXPECT_EQ(state("PICKED", "1001"), 2);
}

}  // namespace
}  // namespace commandstest
