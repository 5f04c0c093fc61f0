// The operator's list command: lists made by the message support's own
// creation, found again by its look-ups, and bad input refused with a
// message, a non-zero exit and nothing written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "database/isam/sqlite_engine.h"
#include "database/tables/core/table_support.h"
#include "database/tables/people/list.h"
#include "foundation/config.h"
#include "messages/lists.h"
#include "messages/variable_definitions.h"
#include "platform/paths.h"
#include "server/store.h"
#include "tests/server/server_harness.h"
#include "tests/support/temp_root.h"

namespace {

using servertest::run_tool;

class ListCommands : public ::testing::Test {
  protected:
    // A database made by the store itself: the list table starts empty.
    void SetUp() override {
        db_ = root_.file("suite.db");
        ServerStore store;
        std::string error;
        ASSERT_TRUE(store.open(db_, &error)) << error;
    }
    void TearDown() override {
        db_list_close();
        config_set_file("");
    }
    std::string ok(const std::vector<std::string>& args) {
        const auto r = run_tool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    void refused(const std::vector<std::string>& args, const std::string& message) {
        const auto r = run_tool(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    // Opens the list table of the file in this process, as the command does.
    void open_lists() {
        isam_sqlite_set_path(db_.c_str());
        root_.write("lists.cfg", "LISTISAM LISTISAM\n");
        config_set_file(root_.file("lists.cfg").c_str());
        for (int i = 0; i < 4; ++i) db_system_code[i] = 0;
        ASSERT_EQ(db_list_init(), 0);
    }
    // The files beside the database: nothing but SQLite's own may stay.
    std::vector<std::string> stray_files() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(root_.path())) {
            const std::string n = e.path().filename().string();
            if (n.rfind("suite.db", 0) != 0 || n.find("list-cfg") != std::string::npos)
                out.push_back(n);
        }
        return out;
    }
    testsupport::TempRoot root_;
    std::string db_;
};

TEST_F(ListCommands, AddsListsThatTheLookUpsFind) {
    EXPECT_EQ(
        ok({"list", "add", "--db", db_, "--kind", "2", "--name", "fire drill", "--class", "CL1"}),
        "list 1 added: kind 2 (message directory) 'FIRE DRILL'\n");
    ok({"list", "add", "--db", db_, "--kind", "1", "--name", "Lobby", "--owner", "ACME"});
    ok({"list", "add", "--db", db_, "--kind", "6", "--name", "#reason", "--var-kind", "#text20"});
    ok({"list", "add", "--db", db_, "--kind", "11", "--name", "101", "--owner", "ACME"});
    ok({"list", "add", "--db", db_, "--kind", "11", "--name", "101", "--owner", "BETA"});
    EXPECT_TRUE(stray_files().empty());

    open_lists();
    ASSERT_EQ(ListFindDirectory("Fire Drill"), 1);
    EXPECT_STREQ(db_list_record()->dls_class, "CL1");
    EXPECT_STREQ(db_list_record()->dls_address, "450");
    ASSERT_GT(ListFindSignGroup("Lobby"), 0);
    EXPECT_EQ(std::string(db_list_record()->dls_owner, 4), "ACME");
    EXPECT_STREQ(db_list_record()->dls_class, "DIR");
    char value[64] = "a reason that is longer than twenty";
    EXPECT_GT(ListVariableDefinition("#reason", value), 1);
    EXPECT_STREQ(value, "a reason that is lon");
    EXPECT_GT(ListFindRoom("101", "BETA"), 0);
}

TEST_F(ListCommands, RefusesBadInputAndDoubles) {
    ok({"list", "add", "--db", db_, "--kind", "14", "--name", "NURSES"});
    const std::string db = db_;
    refused({"list", "add", "--db", db, "--kind", "14", "--name", "NURSES"}, "exists already");
    refused({"list", "add", "--db", db, "--kind", "7", "--name", "X"}, "unknown list kind");
    refused({"list", "add", "--db", db, "--kind", "two", "--name", "X"}, "unknown list kind");
    refused({"list", "add", "--db", db, "--kind", "14", "--name", "   "}, "1 to 30 printable");
    refused(
        {"list", "add", "--db", db, "--kind", "14", "--name", "A NAME OF THIRTY-ONE CHARACTERS"},
        "1 to 30 printable");
    refused({"list", "add", "--db", db, "--kind", "12", "--name", "A SITE OF SIXTEEN"},
            "at most 15 characters");
    refused({"list", "add", "--db", db, "--kind", "6", "--name", "reason"}, "'#' or '?'");
    refused({"list", "add", "--db", db, "--kind", "14", "--name", "G", "--var-kind", "#date"},
            "kinds 6 and 22");
    refused({"list", "add", "--db", db, "--kind", "6", "--name", "#v", "--var-kind", "date"},
            "variable kind");
    refused({"list", "add", "--db", db, "--kind", "14", "--name", "G", "--class", "BOSS"},
            "unknown user class");
    refused({"list", "add", "--db", db, "--kind", "14", "--name", "G\tH"}, "printable");
    refused({"list", "add", "--kind", "14", "--name", "G"}, "--db FILE is required");
    refused({"list", "add", "--db", db, "--kind", "14"}, "--kind and --name are required");
    refused({"list", "remove", "--db", db, "--kind", "14", "--name", "G"}, "expected 'list add");
    refused({"list", "add", "--db", db, "--bogus", "1"}, "unknown option --bogus");

    open_lists();
    EXPECT_EQ(db_list_start_raw(), 1);
    EXPECT_EQ(db_list_next_raw(), 0);  // only NURSES was written
}

TEST_F(ListCommands, ADatabaseOutsideTheRootUnderAFixedFolder) {
    // The database lies under "/tmp" while the installation root is elsewhere
    // (the tool runs in the root this process has).
    platform::set_root_dir(root_.file("install"));
    const auto r = run_tool({"list", "add", "--db", db_, "--kind", "1", "--name", "LOBBY"});
    platform::set_root_dir(root_.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(stray_files().empty());
}

TEST_F(ListCommands, HelpNamesTheKinds) {
    const std::string out = ok({"list", "--help"});
    EXPECT_NE(out.find("usage: tgserver list add --db FILE --kind N --name NAME"),
              std::string::npos);
    EXPECT_NE(out.find("18 audio group"), std::string::npos);
    EXPECT_NE(ok({"--help"}).find("list add --db FILE"), std::string::npos);
}

}  // namespace
