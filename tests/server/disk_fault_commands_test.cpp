// The operator's commands and serve's start on a full disk and on a
// read-only file, run in this process over the fault layer under SQLite
// (tests/support/disk_faults.h): every command that writes says so in the
// fault's one wording, naming the file, exits non-zero and reports nothing
// as done; nothing it meant to write is there once the disk has room; a
// look at the queue needs no write and works on a read-only file; serve
// ends at once with the reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "server/cli.h"
#include "tests/server/installed_database.h"
#include "tests/server/server_harness.h"
#include "tests/support/disk_faults.h"
#include "tests/support/temp_root.h"

namespace {

using servertest::run_tool;
using Strings = std::vector<std::string>;

class DiskFaultCommands : public servertest::InstalledDatabase {
  protected:
    std::vector<Strings> more_commands() const override {
        return {{"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text",
                 "Fire in hall B"}};
    }
    void SetUp() override {
        InstalledDatabase::SetUp();
        testsupport::DiskFaults::install();
    }
    void TearDown() override {
        InstalledDatabase::TearDown();
        testsupport::DiskFaults::set_full(false);
        testsupport::DiskFaults::set_read_only(false);
    }
    // Runs the command in this process; its exit code, output and errors.
    struct Run {
        int status = -1;
        std::string out, err;
    };
    Run tgserver(const Strings& args) {
        std::vector<std::string> words = {"tgserver"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        Run r;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        r.status = tgserver_main(int(words.size()), argv.data());
        r.out = testing::internal::GetCapturedStdout();
        r.err = testing::internal::GetCapturedStderr();
        return r;
    }
    // The commands that write, each as the operator gives it.
    std::vector<Strings> writing_commands() const {
        return {
            {"alert", "--db", db_, "--node", "DESK1", "--text", "Lockdown"},
            {"page", "--db", db_, "--node", "DESK1", "--text", "Call the office"},
            {"send", "--db", db_, "--node", "DESK1", "--code", "VB", "--text", "1Hello"},
            {"display", "--db", db_, "--sign", "scrolling"},
            {"node", "add", "--db", db_, "DESK2"},
            {"device", "add", "--db", db_, "--node", "DESK1", "--kind", "BETA-BRITE"},
            {"list", "add", "--db", db_, "--kind", "1", "--name", "LOBBY"},
            {"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FLOOD", "--text", "x"},
            {"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"},
            {"serve", "--db", db_, "--port", "0", "--no-engine"},
        };
    }
    // How the command names itself in its messages ("node add", "alert").
    static std::string name_of(const Strings& command) {
        return command.size() > 1 && command[1] == "add" ? command[0] + " add" : command[0];
    }
};

// The disk is full when each command starts: SQLite's first look at the
// file already fails, making its shared-memory file (an I/O error whose
// cause is the full disk), and the command says the disk is full; so does
// a look at the queue, which cannot be read without that file.
TEST_F(DiskFaultCommands, OnAFullDiskEveryCommandThatWritesSaysSoAndWritesNothing) {
    const std::string before = run_tool({"nodes", "--db", db_}).out;
    testsupport::DiskFaults::set_full(true);
    std::vector<Strings> commands = writing_commands();
    commands.push_back({"queue", "--db", db_});
    for (const Strings& command : commands) {
        SCOPED_TRACE(command[0]);
        const Run r = tgserver(command);
        EXPECT_NE(r.status, 0);
        // (Met at the open, the fault is told without the command's name.)
        EXPECT_NE(r.err.find("cannot write " + db_ + ": the disk is full"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 1) << r.err;
    }
    EXPECT_GT(testsupport::DiskFaults::refused_writes(), 0);
    testsupport::DiskFaults::set_full(false);
    const auto queue = run_tool({"queue", "--db", db_});
    EXPECT_NE(queue.out.find("0 record(s) queued"), std::string::npos) << queue.out;
    EXPECT_EQ(run_tool({"nodes", "--db", db_}).out, before);
    const auto launch = run_tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name",
                                  "FLOOD", "--text", "x"});
    EXPECT_EQ(launch.status, 0) << launch.err;  // the first one wrote nothing
}

TEST_F(DiskFaultCommands, OnAReadOnlyFileALookWorksAndEveryCommandThatWritesSaysSo) {
    testsupport::DiskFaults::set_read_only(true);
    const Run queue = tgserver({"queue", "--db", db_});
    EXPECT_EQ(queue.status, 0) << queue.err;
    EXPECT_NE(queue.out.find("0 record(s) queued"), std::string::npos) << queue.out;
    const Run nodes = tgserver({"nodes", "--db", db_});
    EXPECT_EQ(nodes.status, 0) << nodes.err;
    EXPECT_NE(nodes.out.find("DESK1"), std::string::npos) << nodes.out;
    for (const Strings& command : writing_commands()) {
        SCOPED_TRACE(command[0]);
        const Run r = tgserver(command);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("tgserver: " + name_of(command) + ": cannot write " + db_ +
                             ": the file or its folder is read-only"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
