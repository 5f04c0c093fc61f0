// Tests of the distribution member files: the lines of both passes byte for
// byte and in order, excluded and deactivated people, a list without header,
// an empty list, the sender's criteria, the query form, a company's file and
// a list name that cannot name a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/syspa.h"
#include "foundation/company.h"
#include "messages/distribution_file.h"
#include "tests/messages/lists_fixture.h"

namespace {

using listtest::ListsTest;
using listtest::logged;
using listtest::user_seed;

class MemberFileTest : public ListsTest {
  protected:
    void SetUp() override {
        ListsTest::SetUp();
        listtest::make_dir("home/tollgar/record/Users/ACME");
        //        PIN     last      first   class  org     dept      group
        add_user({"P4", "YOUNG", "YAN", "CL1", "ACME", "SALES", "RED"});
        add_user({"P2", "ADAMS", "ANN", "CL2", "ACME", "SALES", "RED"});
        add_user({"P3", "MILLER", "MAX", "CL1", "ACME", "SUPPORT", "RED"});
        add_user({"P1", "BAKER", "BEN", "CL1", "ACME", "SALES", "BLUE"});
        add_user({"P5", "ZANE", "ZED", "CL1", "BETA", "SALES", "RED"});
        add_user({"P6", "CROSS", "CY", "CL1", "ACME", "SALES", "RED", "", 1});  // deactivated
    }
    void TearDown() override {
        for (const auto& e : std::filesystem::recursive_directory_iterator(
                 dbtest::root().file("home/tollgar/record/Users")))
            if (e.is_regular_file()) std::filesystem::remove(e.path());
        ListsTest::TearDown();
    }
    // Rebuilds the member file of the list and answers its content ("-" for
    // no file).
    static std::string build(const char* list) {
        listtest::fill(db_dist_record()->dds_list, list);
        EXPECT_EQ(distribution_build_file_list(nullptr, 0), 0);
        return content(list);
    }
    static std::string path_of(const char* list) {
        char padded[31];
        string_copy_pad(padded, list, sizeof padded);
        return "home/tollgar/record/Users/distr" + std::string(TimeShareGetDotName()) + "." +
               padded + ".txt";
    }
    // The files of the folder that holds the file.
    static int files_beside(const std::string& relative) {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(
                 std::filesystem::path(dbtest::root().file(relative)).parent_path()))
            n += e.is_regular_file() ? 1 : 0;
        return n;
    }
    static std::string content(const char* list) {
        if (!std::filesystem::exists(dbtest::root().file(path_of(list)))) return "-";
        return dbtest::root().read(path_of(list));
    }
};

std::string lines(std::initializer_list<const char*> pins) {
    std::string out;
    for (const char* p : pins) {
        char padded[11];
        string_copy_pad(padded, p, sizeof padded);
        out += std::string(padded) + "\n";
    }
    return out;
}

TEST_F(MemberFileTest, AdditionalPeopleOnly) {
    add_header({"EIGHT", 8, "ACME", "SALES"});
    add_person("EIGHT", "P5", DIST_STATE_INCLUDED);
    add_person("EIGHT", "P3", DIST_STATE_INCLUDED);
    add_person("EIGHT", "P1", DIST_STATE_EXCLUDED);
    EXPECT_EQ(build("EIGHT"), lines({"P3", "P5"}));
}

TEST_F(MemberFileTest, LogicalMembersInKeyOrderThenIncludedPeople) {
    add_header({"SALES TEAM", 2, "ACME", "SALES"});
    add_person("SALES TEAM", "P5", DIST_STATE_INCLUDED);  // from another organisation
    add_person("SALES TEAM", "P4", DIST_STATE_INCLUDED);  // also a logical member
    add_person("SALES TEAM", "P1", DIST_STATE_EXCLUDED);  // a logical member left out
    // Logical: ADAMS (P2), BAKER (P1, excluded), CROSS (P6, deactivated),
    // YOUNG (P4, written by the explicit pass); then P4 and P5 in PIN order.
    EXPECT_EQ(build("SALES TEAM"), lines({"P2", "P4", "P5"}));
    EXPECT_TRUE(logged("SKIP LST logical as in additional to LST PIN=P4"));
    EXPECT_TRUE(logged("SKIP LST deactivated user in a LST PIN=P6"));
    EXPECT_EQ(files_beside(path_of("SALES TEAM")), 1);  // no temporary file left
}

// Each build writes a temporary file of its own: a name that another
// builder holds ("<file>.tmp", here a folder in its place) is no obstacle,
// and the list is whole and readable as before.
TEST_F(MemberFileTest, ABuilderWritesItsOwnTemporaryFile) {
    add_header({"SALES TEAM", 2, "ACME", "SALES"});
    const std::string in_the_way = dbtest::root().file(path_of("SALES TEAM") + ".tmp");
    std::filesystem::create_directory(in_the_way);
    EXPECT_EQ(build("SALES TEAM"), lines({"P2", "P1", "P4"}));
    EXPECT_FALSE(logged("cannot write"));
    const auto mode =
        std::filesystem::status(dbtest::root().file(path_of("SALES TEAM"))).permissions();
    EXPECT_EQ(mode, std::filesystem::perms(0644));
    std::filesystem::remove(in_the_way);
    EXPECT_EQ(files_beside(path_of("SALES TEAM")), 1);
}

// A list whose file cannot be written is not reported rebuilt: with a file
// in the place of the members' folder no name in it can be made, and the
// rebuild answers -1 for a list that has members.
TEST_F(MemberFileTest, AFileThatCannotBeWrittenIsNoRebuiltList) {
    add_header({"SALES TEAM", 2, "ACME", "SALES"});
    const std::string folder = dbtest::root().file("home/tollgar/record/Users");
    std::filesystem::rename(folder, folder + ".away");
    dbtest::root().write("home/tollgar/record/Users", "");
    listtest::fill(db_dist_record()->dds_list, "SALES TEAM");
    const long answer = distribution_build_file_list(nullptr, 0);
    std::filesystem::remove(folder);
    std::filesystem::rename(folder + ".away", folder);
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(build("SALES TEAM"), lines({"P2", "P1", "P4"}));  // written again once it can be
}

// A read of the list that fails (its header, a user's entry, the walk of its
// users or of its entries) leaves no list behind and answers -1: taken for
// "no entry" it put an excluded person on the list, and taken for the end
// of the walk it left the users after it out. Each round fails one more
// read of the table; whatever failed, a list that is there is the whole
// list.
TEST_F(MemberFileTest, AListARefusedReadCutShortIsNoRebuiltList) {
    add_header({"SALES TEAM", 2, "ACME", "SALES"});
    add_person("SALES TEAM", "P5", DIST_STATE_INCLUDED);
    add_person("SALES TEAM", "P1", DIST_STATE_EXCLUDED);
    const std::string whole = lines({"P2", "P4", "P5"});
    ASSERT_EQ(build("SALES TEAM"), whole);
    for (const char* table : {"DIST", "STAF"}) {
        bool failed = false;
        for (int skip = 0; skip < 60; ++skip) {
            SCOPED_TRACE(table);
            SCOPED_TRACE(skip);
            ASSERT_EQ(build("SALES TEAM"), whole);
            listtest::fill(db_dist_record()->dds_list, "SALES TEAM");
            isam_sqlite_inject_error_on(table, ISAM_ERR_IO, 1, skip);
            const long answer = distribution_build_file_list(nullptr, 0);
            const bool pending = isam_sqlite_injection_pending();
            isam_sqlite_inject_error(0, 0);
            if (pending) break;
            if (answer == 0) {
                EXPECT_EQ(content("SALES TEAM"), whole);
            } else {
                failed = true;
                EXPECT_EQ(content("SALES TEAM"), "-");
            }
        }
        EXPECT_TRUE(failed) << table;
    }
}

TEST_F(MemberFileTest, SortKindsPickTheirRun) {
    const struct {
        listtest::header_seed header;
        std::string want;
    } cases[] = {
        {{"ALL BY LAST", 0}, lines({"P2", "P1", "P3", "P4", "P5"})},
        {{"ALL BY FIRST", 1}, lines({"P2", "P1", "P3", "P4", "P5"})},  // ANN BEN MAX YAN ZED
        {{"ORG", 3, "ACME"}, lines({"P2", "P1", "P3", "P4"})},
        {{"ORG LEVEL", 4, "ACME", "", "CL2"}, lines({"P2"})},
        {{"ORG GROUP", 5, "ACME", "", "", "RED"}, lines({"P2", "P3", "P4"})},
        {{"ORG FIRST", 6, "ACME"}, lines({"P2", "P1", "P3", "P4"})},
        {{"ORG DEPT LEVEL", 7, "ACME", "SALES", "CL1"}, lines({"P1", "P4"})},
        {{"NO GROUP", 5, "ACME"}, "-"},
    };
    for (const auto& c : cases) {
        add_header(c.header);
        EXPECT_EQ(build(c.header.list), c.want) << c.header.list;
    }
}

TEST_F(MemberFileTest, DeactivatedUsersStayWhenTheSystemKeepsThem) {
    add_header({"SALES", 2, "ACME", "SALES"});
    add_person("SALES", "P6", DIST_STATE_INCLUDED);
    EXPECT_EQ(build("SALES"), lines({"P2", "P1", "P4"}));
    EXPECT_TRUE(logged("SKIP LST deactivated user in a LST PIN=P6"));
    db_syspa_record()->deactivated_stay_in_lists = 'Y';
    EXPECT_EQ(build("SALES"), lines({"P2", "P1", "P4", "P6"}));
}

TEST_F(MemberFileTest, ListWithoutHeaderAndEmptyList) {
    add_person("HEADLESS", "P3", DIST_STATE_INCLUDED);
    add_person("HEADLESS", "GHOST", DIST_STATE_INCLUDED);
    add_person("HEADLESS", "P2", 0);
    EXPECT_EQ(build("HEADLESS"), lines({"P2", "P3"}));
    EXPECT_TRUE(logged("distribution_build_file_list() pin GHOST      not found."));

    add_header({"EMPTY", 8});
    dbtest::root().write(path_of("EMPTY"), "OLD       \n");
    EXPECT_EQ(build("EMPTY"), "-");  // the old file is gone
    EXPECT_TRUE(logged("distribution_build_file_list() list empty for EMPTY"));
}

TEST_F(MemberFileTest, SenderCriteriaComeFromTheLaunchingUser) {
    add_header({"MY ORG", 3, "#sender_org"});
    add_message({"DIR", "ZX", "MSG"});
    listtest::fill(db_bann_record()->dbn_launched_by, "P5");
    EXPECT_EQ(build("MY ORG"), lines({"P5"}));
    listtest::fill(db_bann_record()->dbn_launched_by, "P3");
    EXPECT_EQ(build("MY ORG"), lines({"P2", "P1", "P3", "P4"}));
    listtest::fill(db_bann_record()->dbn_launched_by, "NOBODY");
    EXPECT_EQ(build("MY ORG"), "-");
}

TEST_F(MemberFileTest, QueryFormAndCompanyFile) {
    add_header({"EIGHT", 8});
    add_person("EIGHT", "P1", DIST_STATE_INCLUDED);
    listtest::fill(db_dist_record()->dds_list, "EIGHT");
    char path[200];
    EXPECT_EQ(distribution_build_file_list(path, sizeof path), -1);  // never built
    EXPECT_EQ(std::string(path), "/" + path_of("EIGHT"));
    EXPECT_EQ(build("EIGHT"), lines({"P1"}));
    listtest::fill(db_dist_record()->dds_list, "EIGHT");
    EXPECT_EQ(distribution_build_file_list(path, sizeof path), 11);
    char small[10];
    distribution_build_file_list(small, sizeof small);
    EXPECT_STREQ(small, "/home/tol");

    TimeShareSetName("ACME");
    EXPECT_EQ(build("EIGHT"), lines({"P1"}));
    EXPECT_NE(path_of("EIGHT").find("distr.ACME.EIGHT"), std::string::npos);
}

TEST_F(MemberFileTest, ANameThatCannotNameAFileWritesNothing) {
    add_header({"../../../etc/passwd", 0});
    listtest::fill(db_dist_record()->dds_list, "../../../etc/passwd");
    EXPECT_EQ(distribution_build_file_list(nullptr, 0), -1);
    EXPECT_TRUE(logged("no member file for list"));
    char path[200];
    EXPECT_EQ(distribution_build_file_list(path, sizeof path), -1);
}

}  // namespace
