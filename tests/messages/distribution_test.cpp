// Tests of distribution lists: membership by sort kind against seeded users,
// the reserved criteria, the view-by-org switch, person entries deciding
// last, opting in and out, and the other operations of the module.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/system/syspa.h"
#include "messages/distribution_optin.h"
#include "tests/messages/lists_fixture.h"

namespace {

using listtest::header_seed;
using listtest::ListsTest;
using listtest::logged;
using listtest::user_seed;

class DistributionTest : public ListsTest {
  protected:
    void SetUp() override {
        ListsTest::SetUp();
        //        PIN     last     first   class  org     dept     group
        add_user({"A1", "ADAMS", "ANN", "CL1", "ACME", "SALES", "RED"});
        add_user({"A2", "BAKER", "BEN", "CL2", "ACME", "SALES", "BLUE"});
        add_user({"A3", "CLARK", "CAL", "CL1", "ACME", "SUPPORT", "RED"});
        add_user({"B1", "DAVIS", "DEE", "CL1", "BETA", "SALES", "RED"});
        add_user({"L1", "LIST", "LEE", "LST", "ACME", "SALES", "RED"});
        add_user({"N1", "NOORG", "NED", "CL1", "", "SALES", "RED"});
    }
    static std::string members(const char* list) {
        std::string out;
        for (const char* pin : {"A1", "A2", "A3", "B1", "L1", "N1", "GHOST"})
            if (DistributionIsMember(pin, list) == DIST_MEMBER) out += std::string(pin) + " ";
        return out;
    }
};

TEST_F(DistributionTest, LogicalMembershipBySortKind) {
    const struct {
        header_seed header;
        const char* members;
    } cases[] = {
        {{"K0", 0}, "A1 A2 A3 B1 L1 N1 "},
        {{"K1", 1, "ACME"}, "A1 A2 A3 B1 L1 N1 "},  // criteria do not matter
        {{"K2", 2, "ACME", "SALES"}, "A1 A2 L1 "},
        {{"K2 NO DEPT", 2, "ACME"}, ""},
        {{"K3", 3, "ACME"}, "A1 A2 A3 L1 "},
        {{"K4", 4, "ACME", "", "CL1"}, "A1 A3 "},
        {{"K4 NO CLASS", 4, "ACME"}, ""},
        {{"K5", 5, "ACME", "", "", "RED"}, "A1 A3 L1 "},
        {{"K5 NO GROUP", 5, "ACME"}, ""},
        {{"K6", 6, "BETA"}, "B1 "},
        {{"K7", 7, "ACME", "SALES", "CL2"}, "A2 "},
        {{"K8", 8, "ACME"}, ""},
        {{"K9", 9}, ""},
        {{"K3 SENDER ORG", 3, "#sender_org"}, "A1 A2 A3 B1 L1 "},  // every user with an org
        {{"K2 SENDER DEPT", 2, "ACME", "#sender_dept"}, "A1 A2 A3 L1 "},
        {{"K5 SENDER GROUP", 5, "BETA", "", "", "#sender_group"}, "B1 "},
        {{"K3 ACTIVE ORG", 3, "#active_org"}, ""},  // nothing set by the host
    };
    for (const auto& c : cases) add_header(c.header);
    for (const auto& c : cases) EXPECT_EQ(members(c.header.list), c.members) << c.header.list;

    string_copy_max(acting_user.active_org, "BETA", sizeof acting_user.active_org);
    EXPECT_EQ(members("K3 ACTIVE ORG"), "B1 ");
}

TEST_F(DistributionTest, SpecialMembersAndMissingLists) {
    EXPECT_EQ(DistributionIsMember("SYSADMIN", "NO SUCH LIST"), DIST_MEMBER);
    EXPECT_EQ(DistributionIsMember("A1", "   "), DIST_MEMBER);
    EXPECT_EQ(DistributionIsMember("A1", "NO SUCH LIST"), DIST_NOT_MEMBER);
    EXPECT_EQ(DistributionListHasMember("NO SUCH LIST", "SYSADMIN"), 0);
    add_header({"K0", 0});
    EXPECT_EQ(DistributionListHasMember("K0", "A1"), 1);
    EXPECT_EQ(DistributionIsMember("GHOST", "K0"), DIST_NOT_MEMBER);  // not a user
}

TEST_F(DistributionTest, PersonEntriesDecideLast) {
    add_header({"K2", 2, "ACME", "SALES"});
    add_person("K2", "A2", DIST_STATE_EXCLUDED);
    add_person("K2", "B1", DIST_STATE_INCLUDED);
    add_person("K2", "GHOST", DIST_STATE_INCLUDED);
    EXPECT_EQ(members("K2"), "A1 B1 L1 GHOST ");
    add_header({"K8", 8});
    add_person("K8", "A3", DIST_STATE_INCLUDED);
    add_person("K8", "B1", 0);  // an entry without a state counts for nothing
    EXPECT_EQ(members("K8"), "A3 ");
    EXPECT_EQ(DistributionPersonState("A2", "K2"), DIST_STATE_EXCLUDED);
    EXPECT_EQ(DistributionPersonState("A1", "K2"), 0);
    EXPECT_EQ(DistributionCountMembers("K2"), 2);
    char text[64] = "";
    char stored[31];
    string_copy_pad(stored, "K2", sizeof stored);
    EXPECT_EQ(DistributionExcludedPins(stored, text, sizeof text), 1);
    EXPECT_STREQ(text, "A2        ,");
}

// Wherever a call on the distribution table fails during a membership test,
// at each call in turn (a read, the choice of a key that the table layer
// repeats), a user outside the list is never answered a member: a list
// that everyone belongs to, first in the table, never stands in for the
// list asked about.
TEST_F(DistributionTest, AFailedCallNeverMakesAMember) {
    add_header({"AAA EVERYONE", 0});
    add_header({"K2", 2, "ACME", "SALES"});
    add_person("K2", "A2", DIST_STATE_EXCLUDED);
    for (const char* pin : {"A3", "B1", "A2", "GHOST"}) {
        SCOPED_TRACE(pin);
        int calls = 0;
        for (int skip = 0; skip < 200; ++skip, ++calls) {
            isam_sqlite_inject_error_on("DIST", ISAM_ERR_IO, 1, skip);
            const int answer = DistributionIsMember(pin, "K2");
            const bool consumed = isam_sqlite_injection_pending() == 0;
            isam_sqlite_inject_error_on("DIST", 0, 0);
            EXPECT_EQ(answer, DIST_NOT_MEMBER) << "at call " << skip;
            if (!consumed) break;
        }
        EXPECT_GT(calls, 2);
    }
}

TEST_F(DistributionTest, ViewByOrgWaivesTheClassForListUsers) {
    add_header({"K4", 4, "ACME", "", "CL1"});
    EXPECT_EQ(DistributionIsMember("L1", "K4"), DIST_NOT_MEMBER);
    EXPECT_EQ(DistributionSetViewByOrg("SOME LIST", 1), 1);
    EXPECT_EQ(DistributionIsMember("L1", "K4"), DIST_NOT_MEMBER);  // not a view-by-org list
    DistributionSetViewByOrg("VIEW BY ORG LISTS     ", 1);
    EXPECT_EQ(DistributionIsMember("L1", "K4"), DIST_MEMBER);
    EXPECT_EQ(DistributionIsMember("A2", "K4"), DIST_NOT_MEMBER);  // a CL2 user, not a list
    DistributionSetViewByOrg("VIEW BY ORG DEPT LISTS", 0);
    EXPECT_EQ(DistributionIsMember("L1", "K4"), DIST_NOT_MEMBER);
}

TEST_F(DistributionTest, MembershipPutsBackTheStaffRecordAndTheHeader) {
    add_header({"K0", 0, "", "", "", "", "SECOND"});
    const int header = db_dist_getcur();
    ASSERT_EQ(db_staff_find_pin("B1"), 1);
    const int b1 = db_staff_getcur();
    db_dist_setkey(9);
    db_staff_setkey(4);
    EXPECT_EQ(DistributionIsMember("A1", "K0"), DIST_MEMBER);
    EXPECT_EQ(db_staff_getcur(), b1);
    EXPECT_EQ(db_dist_getcur(), header);
    EXPECT_EQ(db_dist_getkey(), 9);
    EXPECT_EQ(db_staff_getkey(), 4);
    EXPECT_EQ(staff_batch_mode(), 0);
    EXPECT_EQ(staff_current_pin_index(), 0);
}

TEST_F(DistributionTest, OptingInAndOut) {
    add_header({"SYS OPT IN WEATHER", 8});
    DistributionPersonAdditionalPeopleUpdate("SYS OPT IN WEATHER", "A1", 1);
    DistributionPersonAdditionalPeopleUpdate("SYS OPT IN WEATHER", "A1", 1);
    EXPECT_EQ(DistributionCountMembers("SYS OPT IN WEATHER"), 1);
    EXPECT_TRUE(logged("User A1         Opt IN of SYS OPT IN WEATHER"));
    ASSERT_EQ(DistributionFindPerson("SYS OPT IN WEATHER", "A1        "), 1);
    const _dist& d = *db_dist_record();
    EXPECT_EQ(std::string(d.dds_last_name), "ADAMS" + std::string(13, ' '));
    EXPECT_EQ(std::string(d.dds_first_name), "ANN" + std::string(14, ' '));
    EXPECT_EQ(d.dds_state, DIST_STATE_INCLUDED);
    EXPECT_STREQ(d.dds_code_412, "00");
    EXPECT_STREQ(d.dds_code_408, " ");
    EXPECT_EQ(DistributionIsMember("A1", "SYS OPT IN WEATHER"), DIST_MEMBER);
    EXPECT_EQ(DistributionFindPerson("SYS OPT IN WEATHER", "A1"), 0);  // compared as passed

    DistributionPersonAdditionalPeopleUpdate("SYS OPT IN WEATHER", "GHOST", 1);  // no such user
    EXPECT_EQ(DistributionCountMembers("SYS OPT IN WEATHER"), 1);
    listtest::log_lines().clear();
    DistributionPersonAdditionalPeopleUpdate("SYS OPT IN WEATHER", "A2", 0);  // no entry
    EXPECT_TRUE(listtest::log_lines().empty());
    DistributionPersonAdditionalPeopleUpdate("SYS OPT IN WEATHER", "A1", 0);
    EXPECT_TRUE(logged("Opt OUT of SYS OPT IN WEATHER"));
    EXPECT_EQ(DistributionCountMembers("SYS OPT IN WEATHER"), 0);
    EXPECT_EQ(DistributionIsMember("A1", "SYS OPT IN WEATHER"), DIST_NOT_MEMBER);
}

// An opt-out leaves an excluding entry: the user is out of the list already,
// and deleting the entry would let the list's criteria (here A1's
// organisation) take the user in again, to be paged by it.
TEST_F(DistributionTest, AnOptOutKeepsTheEntryThatExcludesTheUser) {
    add_header({"SYS OPT IN ACME", 3, "ACME"});
    ASSERT_EQ(DistributionIsMember("A1", "SYS OPT IN ACME"), DIST_MEMBER);
    ASSERT_GT(add_person("SYS OPT IN ACME", "A1", DIST_STATE_EXCLUDED), 0);
    ASSERT_EQ(DistributionIsMember("A1", "SYS OPT IN ACME"), DIST_NOT_MEMBER);
    DistributionPersonAdditionalPeopleUpdate("SYS OPT IN ACME", "A1", 0);
    EXPECT_EQ(DistributionPersonState("A1", "SYS OPT IN ACME"), DIST_STATE_EXCLUDED);
    EXPECT_EQ(DistributionIsMember("A1", "SYS OPT IN ACME"), DIST_NOT_MEMBER);
}

// A read of the user's entry that fails changes nothing: taken for "no
// entry", an opt-in added a second including entry beside the first (every
// page of the list twice). Each round lets one more table call through.
TEST_F(DistributionTest, AnOptInWhoseReadFailedAddsNoSecondEntry) {
    add_header({"SYS OPT IN WEATHER", 8});
    DistributionPersonAdditionalPeopleUpdate("SYS OPT IN WEATHER", "A1", 1);
    ASSERT_EQ(DistributionCountMembers("SYS OPT IN WEATHER"), 1);
    bool failed = false;
    for (int skip = 0; skip < 20; ++skip) {
        isam_sqlite_inject_error_on("DIST", ISAM_ERR_IO, 1, skip);
        DistributionPersonAdditionalPeopleUpdate("SYS OPT IN WEATHER", "A1", 1);
        const bool pending = isam_sqlite_injection_pending();
        isam_sqlite_inject_error(0, 0);
        EXPECT_EQ(DistributionCountMembers("SYS OPT IN WEATHER"), 1) << skip;
        failed = failed || logged("DistributionPersonAdditionalPeopleUpdate() read error");
        if (pending) break;
    }
    EXPECT_TRUE(failed);
}

// A read of the list that fails never makes a user a member: the entry not
// read may be the one that excludes the user (A1 is of the list's
// organisation but excluded by an entry), and a restricting list not read
// admits nobody. Each round fails one more read of the table.
TEST_F(DistributionTest, AFailedReadMakesNobodyAMember) {
    add_header({"ACME ONLY", 3, "ACME"});
    ASSERT_GT(add_person("ACME ONLY", "A1", DIST_STATE_EXCLUDED), 0);
    ASSERT_EQ(DistributionIsMember("A1", "ACME ONLY"), DIST_NOT_MEMBER);
    ASSERT_EQ(DistributionRestrictionAdmits("A1", "ACME ONLY"), 0);
    ASSERT_EQ(DistributionRestrictionAdmits("A2", "ACME ONLY"), 1);
    ASSERT_EQ(DistributionRestrictionAdmits("B1", "NO SUCH LIST"), 1);
    for (const char* table : {"DIST", "STAF"}) {
        for (int skip = 0; skip < 20; ++skip) {
            SCOPED_TRACE(table);
            SCOPED_TRACE(skip);
            isam_sqlite_inject_error_on(table, ISAM_ERR_IO, 1, skip);
            const int member = DistributionIsMember("A1", "ACME ONLY");
            const bool pending = isam_sqlite_injection_pending();
            isam_sqlite_inject_error(0, 0);
            EXPECT_EQ(member, DIST_NOT_MEMBER);
            if (pending) break;
        }
        for (int skip = 0; skip < 20; ++skip) {
            SCOPED_TRACE(table);
            SCOPED_TRACE(skip);
            isam_sqlite_inject_error_on(table, ISAM_ERR_IO, 1, skip);
            const int excluded = DistributionRestrictionAdmits("A1", "ACME ONLY");
            const int outside = DistributionRestrictionAdmits("B1", "ACME ONLY");
            const bool pending = isam_sqlite_injection_pending();
            isam_sqlite_inject_error(0, 0);
            EXPECT_EQ(excluded, 0);
            EXPECT_EQ(outside, 0);
            if (pending) break;
        }
    }
}

TEST_F(DistributionTest, ClassListsEntriesAndTheSystemList) {
    add_header({"LST HOME", 0, "", "", "", "", "SECOND LIST"});
    char out[31];
    EXPECT_EQ(DistributionResolveClassList("LST", "LST HOME", out), 1);
    EXPECT_EQ(std::string(out), "SECOND LIST" + std::string(19, ' '));
    EXPECT_EQ(DistributionResolveClassList("QRV", "MISSING", out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(DistributionResolveClassList("GUC", "ANY LIST", out), 1);
    EXPECT_STREQ(out, "ANY LIST");
    EXPECT_EQ(DistributionResolveClassList("GUC", "", out), 0);

    EXPECT_EQ(DistributionFindEntry("DI", "LST HOME"), 1);
    EXPECT_EQ(DistributionFindEntry("PE", "LST HOME"), 0);
    add_person("CODES", "A1", 0, "RE");
    std::memcpy(db_dist_record()->dds_code_412, "7", 2);
    db_dist_write();
    EXPECT_EQ(DistributionFindCodeEntry("A1        ", "7"), 1);
    EXPECT_EQ(DistributionFindCodeEntry("A1        ", "8"), 0);

    add_header({"SYSTEM LIST", 8});
    add_person("SYSTEM LIST", "B1", 1);
    listtest::fill(db_syspa_record()->member_list, "SYSTEM LIST");
    EXPECT_EQ(DistributionInSystemList("B1"), 1);
    EXPECT_EQ(DistributionInSystemList("A1"), 0);
    EXPECT_STREQ(DistributionLetterDText("D"), "yes");
    EXPECT_STREQ(DistributionLetterDText("DD"), "no");
}

TEST_F(DistributionTest, DeletingAnOwnersRecords) {
    for (const char* name : {"X1", "X2", "X3"}) {
        add_person(name, "A1", 1, "PL");
        listtest::fill(db_dist_record()->dds_owner_pin, "OWNER");
        db_dist_write();
    }
    add_person("KEEP", "A2", 1);  // no owner
    add_person("OTHER", "A2", 1, "PL");
    listtest::fill(db_dist_record()->dds_owner_pin, "OWNER2");
    db_dist_write();
    EXPECT_EQ(DistributionDeleteOwnedRecords("   "), 0);  // a blank owner takes nothing
    EXPECT_EQ(DistributionDeleteOwnedRecords("OWNER"), 3);
    EXPECT_EQ(DistributionDeleteOwnedRecords("OWNER"), 0);
    EXPECT_EQ(DistributionCountMembers("KEEP"), 1);
}

TEST_F(DistributionTest, PersonEntriesFollowAChangedUser) {
    add_header({"K8", 8});
    add_header({"K8B", 8});
    add_person("K8", "A1", 1);
    add_person("K8B", "A1", 2);
    add_person("K8", "A2", 1);
    ASSERT_EQ(db_staff_find_pin("A1"), 1);
    listtest::fill(db_staff_record()->dsf_pin, "Z9");
    listtest::fill(db_staff_record()->dsf_last_name, "ADAMS-LEE");
    EXPECT_EQ(DistributionUpdatePersonEntries("A1", "Z9"), 0);
    EXPECT_EQ(DistributionPersonState("Z9", "K8"), 1);
    EXPECT_EQ(DistributionPersonState("Z9", "K8B"), 2);
    EXPECT_EQ(DistributionPersonState("A1", "K8"), 0);
    EXPECT_EQ(DistributionPersonState("A2", "K8"), 1);
    ASSERT_EQ(DistributionFindPerson("K8", "Z9        "), 1);
    EXPECT_EQ(std::string(db_dist_record()->dds_last_name, 9), "ADAMS-LEE");
    // The same PIN: names only.
    listtest::fill(db_staff_record()->dsf_last_name, "LEE");
    EXPECT_EQ(DistributionUpdatePersonEntries("Z9", "Z9"), 0);
    ASSERT_EQ(DistributionFindPerson("K8B", "Z9        "), 1);
    EXPECT_EQ(std::string(db_dist_record()->dds_last_name, 4), "LEE ");
}

TEST_F(DistributionTest, SortKindTableEndsWithItsMarker) {
    EXPECT_EQ(distribution_sort_kinds[DIST_SORT_KIND_COUNT].staff_key, -1);
    EXPECT_STREQ(distribution_sort_kinds[4].display_name, "Org, User Level, Last name, First");
    EXPECT_EQ(distribution_sort_kinds[8].staff_key, 0);
}

}  // namespace

namespace {

// A trigger on a second connection makes every delete of the distribution
// table fail while finds go on working.
void refuse_deletes(const std::string& db) {
    sqlite3* side = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &side), SQLITE_OK);
    sqlite3_busy_timeout(side, 5000);
    EXPECT_EQ(sqlite3_exec(side,
                           "CREATE TRIGGER no_delete BEFORE DELETE ON t_DISTISAM "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(side);
    sqlite3_close(side);
}

TEST_F(DistributionTest, WalksThatDeleteStopWhenADeleteFails) {
    add_person("X1", "A1", 1, "PL");
    listtest::fill(db_dist_record()->dds_owner_pin, "OWNER");
    db_dist_write();
    DistributionRememberPerson("OWNER2", "A1", 0);
    refuse_deletes(db_path_);
    EXPECT_EQ(DistributionDeleteOwnedRecords("OWNER"), 0);  // ends instead of finding it again
    EXPECT_EQ(DistributionFindEntry("PL", "X1"), 1);
    EXPECT_EQ(DistributionRememberPerson("OWNER2", "A2", 1), 1);  // counted, then stopped
    EXPECT_EQ(DistributionFindEntry("PL", "OWNER2"), 1);
}

}  // namespace
