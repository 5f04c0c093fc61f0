// ADDLIS and REMLIS on a seeded distribution table: person entries are
// added, flipped or deleted as the list's sort kind and the user's own
// fields decide.
#include <cstring>
#include <string>

#include "commands/command_lists/list_membership.h"
#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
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
        list_header("BY ORG", 3, "ACME");
        list_header("PICKED", 0);
        seed_user("1001", "CLARK", "ACME");
        seed_user("1002", "BAKER", "OTHERCO");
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

// A change of a person entry that the table refuses leaves the entry as it
// was, and the log says it failed, never that it was made: an exclusion
// that did not reach the table keeps the person in the list. Each round
// starts from the same entries and lets one more table call through, so one
// round fails the change itself.
TEST_F(ListMembership, ARefusedChangeIsLoggedAsFailed) {
    struct change {
        void (*action)(const char*, const char*, const char*);
        const char* pin;
        int initial;  // the entry's state before (0: none)
        const char* failed;
        const char* made;
    } changes[] = {
        {execute_exclude_from_list, "1002", DIST_STATE_INCLUDED,
         "EXCLUDE update failed for LIST=PICKED PIN=1002",
         "EXCLUDED updated for LIST=PICKED PIN=1002"},
        {execute_include_in_list, "1002", DIST_STATE_EXCLUDED,
         "INCLUDE update failed for LIST=PICKED PIN=1002",
         "INCLUDE updated for list LIST=PICKED PIN=1002"},
        {execute_exclude_from_list, "1001", 0, "EXCLUDE add failed for LIST=PICKED PIN=1001",
         "EXCLUDE added for LIST=PICKED PIN=1001"},
        {execute_include_in_list, "1001", 0, "INCLUDE add failed for LIST=PICKED PIN=1001",
         "INCLUDE added for LIST=PICKED PIN=1001"},
    };
    for (const change& c : changes) {
        SCOPED_TRACE(c.failed);
        char list[31], pin[11];
        string_copy_pad(list, "PICKED", sizeof list);
        string_copy_pad(pin, c.pin, sizeof pin);
        bool reached = false;
        for (int skip = 0; skip < 40 && !reached; ++skip) {
            while (DistributionFindPerson(list, pin) == 1) ASSERT_GE(db_dist_delete(), 0);
            if (c.initial) {
                ASSERT_EQ(db_staff_find_pin(pin), 1);
                DistributionFillPersonEntry(*db_dist_record(), list, pin, *db_staff_record(),
                                            c.initial);
                ASSERT_GT(db_distr_add(), 0);
            }
            const int failed = enginetest::count_logged(c.failed);
            const int made = enginetest::count_logged(c.made);
            isam_sqlite_inject_error_on("DIST", ISAM_ERR_IO, 1, skip);
            c.action("PICKED", "", c.pin);
            const bool pending = isam_sqlite_injection_pending();
            isam_sqlite_inject_error(0, 0);
            if (pending) break;  // every call went through
            reached = enginetest::count_logged(c.failed) > failed;
            if (reached) {
                EXPECT_EQ(state("PICKED", c.pin), c.initial) << skip;
                EXPECT_EQ(enginetest::count_logged(c.made), made) << skip;
            }
        }
        EXPECT_TRUE(reached);
    }
}

// A read of the user's entry that fails tells nothing about the entry: an
// ADDLIS or REMLIS then changes nothing and says it failed. Taken for "no
// entry", it added a second entry beside the one there (a member twice, who
// gets every page twice; or an excluding entry beside an including one).
// Each round lets one more table call through, so one round fails the read.
TEST_F(ListMembership, AFailedReadOfTheEntryAddsNoSecondEntry) {
    struct change {
        void (*action)(const char*, const char*, const char*);
        int initial;
        const char* failed;
    } changes[] = {
        {execute_include_in_list, DIST_STATE_INCLUDED,
         "execute_include_in_list() entry read failed for LIST=PICKED PIN=1002"},
        {execute_include_in_list, DIST_STATE_EXCLUDED,
         "execute_include_in_list() entry read failed for LIST=PICKED PIN=1002"},
        {execute_exclude_from_list, DIST_STATE_INCLUDED,
         "execute_exclude_from_list() entry read failed for LIST=PICKED PIN=1002"},
    };
    char list[31], pin[11];
    string_copy_pad(list, "PICKED", sizeof list);
    string_copy_pad(pin, "1002", sizeof pin);
    for (const change& c : changes) {
        SCOPED_TRACE(c.failed);
        SCOPED_TRACE(c.initial);
        bool reached = false;
        for (int skip = 0; skip < 40; ++skip) {
            while (DistributionFindPerson(list, pin) == 1) ASSERT_GE(db_dist_delete(), 0);
            ASSERT_EQ(db_staff_find_pin(pin), 1);
            DistributionFillPersonEntry(*db_dist_record(), list, pin, *db_staff_record(),
                                        c.initial);
            ASSERT_GT(db_distr_add(), 0);
            const int failed = enginetest::count_logged(c.failed);
            isam_sqlite_inject_error_on("DIST", ISAM_ERR_IO, 1, skip);
            c.action("PICKED", "", "1002");
            const bool pending = isam_sqlite_injection_pending();
            isam_sqlite_inject_error(0, 0);
            // However the call ended, the user has one entry in the list.
            char excluded[200] = "";
            EXPECT_EQ(DistributionCountMembers("PICKED") +
                          DistributionExcludedPins("PICKED", excluded, sizeof excluded),
                      1)
                << skip;
            if (enginetest::count_logged(c.failed) > failed) {
                reached = true;
                EXPECT_EQ(state("PICKED", "1002"), c.initial) << skip;
            }
            if (pending) break;  // every call went through
        }
        EXPECT_TRUE(reached);
    }
}

TEST_F(ListMembership, RefusalsAndLaunchVariablePins) {
    execute_include_in_list("NO LIST", "", "1001");
    EXPECT_TRUE(
        enginetest::logged("execute_include_in_list() list does not exist LIST=NO LIST PIN=1001"));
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
