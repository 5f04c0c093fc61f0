// The operator's commands and serve's start on a full disk and on a
// read-only file, run in this process over the fault layer under SQLite
// (tests/support/disk_faults.h): every command that writes says so in the
// fault's one wording, naming the file, exits non-zero and reports nothing
// as done; nothing it meant to write is there once the disk has room; a
// look at the queue needs no write and works on a read-only file; serve
// ends at once with the reason. A display whose read of the system
// parameters fails writes nothing; a stop says what it queued.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/isam/sqlite_text_key.h"
#include "database/records/bann_record.h"
#include "database/records/syspa_record.h"
#include "database/records/wtc_record.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "server/cli.h"
#include "server/file_lock.h"
#include "server/store.h"
#include "tests/server/installed_database.h"
#include "tests/server/root_page.h"
#include "tests/server/server_harness.h"
#include "tests/support/clock_driver.h"
#include "tests/support/disk_faults.h"
#include "tests/support/temp_root.h"

namespace {

using servertest::rows_holding;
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
    // The database as it is now, which each run_filling_disk starts from:
    // copied whole (its log read too) into a file that no connection keeps
    // open, with no log beside it.
    void keep_database() {
        ASSERT_TRUE(servertest::backup_database(db_, kept_));
        ASSERT_FALSE(std::filesystem::exists(kept_ + "-wal"));
    }
    // The database file put back as keep_database kept it, with no log or
    // index beside it. The kept file is whole and closed, so its bytes are
    // the database, copied as they are: SQLite's backup of it (each page
    // through two page caches and the log, then copied into the file and
    // synced) was two thirds of a walk's time, and a walk over hundreds of
    // counts outlasted the test's limit on a loaded machine.
    void restore_kept() {
        for (const char* suffix : {"-wal", "-shm"}) std::remove((db_ + suffix).c_str());
        std::error_code error;
        std::filesystem::copy_file(kept_, db_, std::filesystem::copy_options::overwrite_existing,
                                   error);
        EXPECT_FALSE(error) << error.message();
    }
    // Two instances of ALERTS/FIRE run, labelled DRILL, launched by a
    // server with its engine, which has stopped since; the database is
    // kept so (keep_database).
    void launch_two_drills() {
        {
            servertest::ServerProcess server;
            ASSERT_TRUE(server.start(db_, root_.file("server.log")));
            ASSERT_TRUE(server.wait_log("engine: running on", 1, 20000)) << server.log();
            for (int i = 0; i < 2; ++i) {
                const auto r = run_tool({"launch", "--db", db_, "--dir", "ALERTS", "--name",
                                         "FIRE", "--label", "DRILL"});
                ASSERT_NE(r.out.rfind("launched ALERTS/FIRE: instance ", 0), std::string::npos)
                    << r.out << r.err << server.log();
            }
            server.kill_with(SIGTERM);
        }
        keep_database();
    }
    // The stops of those instances: by the message's name, and by label.
    std::vector<Strings> drill_stops() const {
        return {{"stop", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"},
                {"stop", "--db", db_, "--label", "DRILL"}};
    }
    // Runs the command in this process, from the database keep_database
    // kept, with the disk filling once that many writes have passed;
    // *whole: no write was refused (the count let the whole command through).
    Run run_filling_disk(long writes, const Strings& args, bool* whole) {
        restore_kept();
        const long refused = testsupport::DiskFaults::refused_writes();
        testsupport::DiskFaults::set_full_after(writes);
        const Run r = tgserver(args);
        testsupport::DiskFaults::set_full(false);
        *whole = testsupport::DiskFaults::refused_writes() == refused;
        return r;
    }
    // Runs the command in this process, from the database keep_database
    // kept, with `fault` set just before it and cleared after it.
    Run run_from_kept(const Strings& args, const std::function<void()>& fault,
                      const std::function<void()>& clear) {
        restore_kept();
        fault();
        const Run r = tgserver(args);
        clear();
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
    std::string kept_ = root_.file("kept.db");
};

// The disk is full when each command starts: SQLite's first look at the
// file already fails, making its shared-memory file (an I/O error whose
// cause is the full disk), and the command says the disk is full.
TEST_F(DiskFaultCommands, OnAFullDiskEveryCommandThatWritesSaysSoAndWritesNothing) {
    const std::string before = run_tool({"nodes", "--db", db_}).out;
    testsupport::DiskFaults::set_full(true);
    for (const Strings& command : writing_commands()) {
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

// The looks only read: on a full disk they list what is there, whether the
// disk filled while no program had the file open (no shared-memory file
// beside it, which SQLite cannot make now: the file is read as it stands)
// or while one had (serve's connections keep its log and index, and every
// write through them then meets the full disk): the queued alert and page,
// the node and its devices. Each write said so meanwhile names the full
// disk and exits 1.
TEST_F(DiskFaultCommands, OnAFullDiskTheLooksListWhatIsQueued) {
    for (const Strings& queued :
         {Strings{"alert", "--db", db_, "--node", "DESK1", "--text", "\xc3\x89vacuez le hall B"},
          Strings{"page", "--db", db_, "--node", "DESK1", "--text", "Appelez l'accueil"}}) {
        const auto r = run_tool(queued);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const std::string queue_before = run_tool({"queue", "--db", db_}).out;
    const std::string nodes_before = run_tool({"nodes", "--db", db_}).out;
    const std::string devices_before = run_tool({"devices", "--db", db_, "--node", "DESK1"}).out;
    ASSERT_NE(queue_before.find("2 record(s) queued"), std::string::npos) << queue_before;
    for (const bool held_open : {false, true}) {
        SCOPED_TRACE(held_open ? "filled while a program has the file open"
                               : "filled while no program has it open");
        for (const char* suffix : {"-wal", "-shm"}) std::remove((db_ + suffix).c_str());
        // serve's connections, as they hold the file while it runs.
        sqlite3* serving = nullptr;
        if (held_open) {
            ASSERT_EQ(sqlite3_open(db_.c_str(), &serving), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(serving, "SELECT count(*) FROM tg_nodes", nullptr, nullptr,
                                   nullptr),
                      SQLITE_OK);
        }
        testsupport::DiskFaults::set_full(true);
        const Run queue = tgserver({"queue", "--db", db_});
        const Run nodes = tgserver({"nodes", "--db", db_});
        const Run devices = tgserver({"devices", "--db", db_, "--node", "DESK1"});
        const std::vector<Strings> writing = held_open ? writing_commands() : std::vector<Strings>{};
        std::vector<Run> writes;
        for (const Strings& command : writing) writes.push_back(tgserver(command));
        testsupport::DiskFaults::set_full(false);
        sqlite3_close(serving);
        EXPECT_EQ(queue.status, 0) << queue.err;
        EXPECT_EQ(queue.out, queue_before) << queue.err;
        EXPECT_EQ(nodes.status, 0) << nodes.err;
        EXPECT_EQ(nodes.out, nodes_before) << nodes.err;
        EXPECT_EQ(devices.status, 0) << devices.err;
        EXPECT_EQ(devices.out, devices_before) << devices.err;
        for (size_t i = 0; i < writes.size(); ++i) {
            SCOPED_TRACE(writing[i][0]);
            EXPECT_EQ(writes[i].status, 1) << writes[i].err;
            EXPECT_NE(writes[i].err.find("cannot write " + db_ + ": the disk is full"),
                      std::string::npos)
                << writes[i].err;
            EXPECT_EQ(writes[i].out, "");
        }
    }
    EXPECT_EQ(run_tool({"queue", "--db", db_}).out, queue_before);
}

// A shooter detector is added with its default message and input rule (the
// rule that launches the alert when the detector reports a shot): wherever
// the disk fills during `device add`, at each of its writes in turn, the
// command says the rules were made only when the detector's rule is there,
// and a device added without them is said so, exit code 1.
TEST_F(DiskFaultCommands, ADeviceAddNeverSaysItMadeDefaultRulesAFullDiskKeptOut) {
    keep_database();
    bool whole = false;
    int said_missing = 0;
    for (long writes = 0; writes < 3000 && !whole; ++writes) {
        SCOPED_TRACE("disk full after " + std::to_string(writes) + " writes");
        const Run r = run_filling_disk(
            writes, {"device", "add", "--db", db_, "--node", "DESK1", "--kind", "SHOOTER DT"},
            &whole);
        const size_t open = r.out.find("device "), close = r.out.find(") added to node DESK1\n");
        if (close == std::string::npos) {
            EXPECT_NE(r.status, 0) << r.out;
            continue;
        }
        const std::string id =
            r.out.substr(r.out.find('(', open) + 1, close - r.out.find('(', open) - 1);
        const bool rules_there = rows_holding(db_, "INPTISAM", id + " ") == 1 &&
                                 rows_holding(db_, "BANNISAM", "SHOOTER DETECTED") >= 1;
        if (r.out.find("default messages and input rules of device") != std::string::npos) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(rules_there) << id << ": said made, but the rule is not there\n" << r.out;
        } else {
            ++said_missing;
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_NE(r.err.find("the disk is full"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("(" + id +
                                 ") was added without all its default messages and input rules"),
                      std::string::npos)
                << r.err;
        }
    }
    EXPECT_TRUE(whole) << "the disk still filled during the last device add";
    EXPECT_GT(said_missing, 0);
}

// A node with two devices and an alert queued for it is removed whole or
// says what stays: wherever the disk fills during `node remove`, at each of
// its writes in turn, the command says the node was removed (exit code 0)
// only when its devices and its queued alert are gone with it; and what a
// removal cut short left goes when the node is added again and removed, as
// its message says.
TEST_F(DiskFaultCommands, ANodeRemoveNeverSaysItRemovedWhatAFullDiskKeptBack) {
    ASSERT_EQ(tgserver({"alert", "--db", db_, "--node", "DESK1", "--text", "Lockdown"}).status, 0);
    keep_database();
    // What is left of DESK1: its node row, devices and queued records.
    const auto left = [&] {
        ServerStore store;
        std::string error;
        EXPECT_TRUE(store.open(db_, &error)) << error;
        size_t queued = 0;
        for (const ServerQueued& q : store.queue_list())
            queued += server_trim(q.rec.dwc_node_name, 16) == "DESK1";
        return std::to_string(store.node_known("DESK1")) + " node, " +
               std::to_string(store.devices_of("DESK1").size()) + " devices, " +
               std::to_string(queued) + " queued";
    };
    ASSERT_EQ(left(), "1 node, 2 devices, 1 queued");
    bool whole = false;
    int cut_short = 0;
    for (long writes = 0; writes < 3000 && !whole; ++writes) {
        SCOPED_TRACE("disk full after " + std::to_string(writes) + " writes");
        const Run r = run_filling_disk(writes, {"node", "remove", "--db", db_, "DESK1"}, &whole);
        if (r.status == 0) {
            EXPECT_NE(r.out.find("node DESK1 removed (1 queued record(s) with it)"),
                      std::string::npos)
                << r.out;
            EXPECT_EQ(left(), "0 node, 0 devices, 0 queued") << r.out;
            continue;
        }
        ++cut_short;
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out.find("node DESK1 removed"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find("the disk is full"), std::string::npos) << r.err;
        // Added again and removed with room on the disk: nothing stays.
        if (left().rfind("0 node", 0) == 0) {
            EXPECT_NE(r.err.find("add it again and remove it"), std::string::npos) << r.err;
            EXPECT_EQ(tgserver({"node", "add", "--db", db_, "DESK1"}).status, 0);
        }
        const Run again = tgserver({"node", "remove", "--db", db_, "DESK1"});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(left(), "0 node, 0 devices, 0 queued") << r.err << again.out;
    }
    EXPECT_TRUE(whole) << "the disk still filled during the last node remove";
    EXPECT_GT(cut_short, 0);
}

// Wherever a read of the file fails during `node remove`, at each read in
// turn, a command that says the node was removed left nothing of it (no
// device of it kept by a read of its devices that failed), and one that
// failed says so; a second run, without the fault, removes what is left.
TEST_F(DiskFaultCommands, ANodeRemoveNeverSaysItRemovedDevicesItCouldNotRead) {
    keep_database();
    const auto left = [&] {
        ServerStore store;
        std::string error;
        EXPECT_TRUE(store.open(db_, &error)) << error;
        return std::to_string(store.node_known("DESK1")) + " node, " +
               std::to_string(store.devices_of("DESK1").size()) + " devices";
    };
    ASSERT_EQ(left(), "1 node, 2 devices");
    bool whole = false;
    int refused = 0;
    for (long n = 0; n < 3000 && !whole; ++n) {
        SCOPED_TRACE("a read fails after " + std::to_string(n) + " that went through");
        const long failed = testsupport::DiskFaults::failed_reads();
        const Run r = run_from_kept(
            {"node", "remove", "--db", db_, "DESK1"},
            [&] { testsupport::DiskFaults::set_read_fails_after(n); },
            [&] {
                whole = testsupport::DiskFaults::failed_reads() == failed;
                testsupport::DiskFaults::set_read_fails_after(-1);
            });
        if (r.status == 0) {
            EXPECT_EQ(left(), "0 node, 0 devices") << r.out;
            continue;
        }
        ++refused;
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out.find("node DESK1 removed"), std::string::npos) << r.out;
        if (left().rfind("0 node", 0) == 0) {
            EXPECT_EQ(tgserver({"node", "add", "--db", db_, "DESK1"}).status, 0);
        }
        const Run again = tgserver({"node", "remove", "--db", db_, "DESK1"});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(left(), "0 node, 0 devices") << r.err << again.out;
    }
    EXPECT_TRUE(whole) << "a read still failed during the last node remove";
    EXPECT_GT(refused, 0);
}

// A message with a stop line (an all-clear that ends the fire alarm) is
// defined whole or not at all: wherever the disk fills during `message add`,
// at each of its writes in turn, a command that failed leaves no message
// behind that a second run would call defined already, and the second run,
// with room on the disk, defines it with its one line (none doubled).
TEST_F(DiskFaultCommands, AMessageAddAFullDiskCutShortLeavesNoMessageWithoutItsLines) {
    ASSERT_EQ(tgserver({"list", "add", "--db", db_, "--kind", "2", "--name", "ALERTS"}).status, 0);
    const Strings add = {"message", "add",       "--db",   db_,
                         "--dir",   "ALERTS",    "--name", "ALL CLEAR",
                         "--text",  "All clear", "--line", "TERMINB,ALERTS,FIRE"};
    keep_database();
    bool whole = false;
    int cut_short = 0;
    for (long writes = 0; writes < 3000 && !whole; ++writes) {
        SCOPED_TRACE("disk full after " + std::to_string(writes) + " writes");
        const Run r = run_filling_disk(writes, add, &whole);
        if (r.status != 0) {
            ++cut_short;
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("the disk is full"), std::string::npos) << r.err;
            const Run again = tgserver(add);
            EXPECT_EQ(again.status, 0) << again.err;
        }
        EXPECT_EQ(rows_holding(db_, "BANNISAM", "ALL CLEAR"), 1);
        EXPECT_EQ(rows_holding(db_, "STSTISAM", "ALL CLEAR"), 1);
    }
    EXPECT_TRUE(whole) << "the disk still filled during the last message add";
    EXPECT_GT(cut_short, 0);
}

// The operator's `message add` checks each line against the lists as the
// acting user may use them (the command acts for no user, so for the least
// privileged: a directory of the managers' class is refused to it).
// Wherever a read of the file fails during the command, at each read in
// turn, the message is defined once with its line, or the command names the
// fault (exit code 1) and defines nothing: a read that failed is never taken
// for a message not yet defined (a second definition), for a missing sign
// group or directory, or for a line the lists allow; the managers' line is
// never stored.
TEST_F(DiskFaultCommands, AMessageAddWhoseReadsFailNeverTakesThemForAnAnswer) {
    ASSERT_EQ(tgserver({"list", "add", "--db", db_, "--kind", "2", "--name", "ALERTS"}).status, 0);
    ASSERT_EQ(tgserver({"list", "add", "--db", db_, "--kind", "2", "--name", "VAULT", "--class",
                        "MGR"})
                  .status,
              0);
    keep_database();
    const struct {
        const char* name;
        const char* line;
        bool allowed;
    } cases[] = {
        {"ALL CLEAR", "TERMINB,ALERTS,FIRE", true},
        {"OPEN VAULT", "LAUNCHL,VAULT,FIRE", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Strings add = {"message", "add",  "--db",   db_,    "--dir", "ALERTS",
                             "--name",  c.name, "--text", "Text", "--line", c.line};
        bool whole = false;
        int faults = 0;
        for (long n = 0; n < 3000 && !whole; ++n) {
            SCOPED_TRACE("a read fails after " + std::to_string(n) + " that went through");
            const long failed = testsupport::DiskFaults::failed_reads();
            bool met = false;
            const Run r = run_from_kept(
                add, [&] { testsupport::DiskFaults::set_read_fails_after(n); },
                [&] {
                    met = testsupport::DiskFaults::failed_reads() != failed;
                    whole = !met;
                    testsupport::DiskFaults::set_read_fails_after(-1);
                });
            const int defined = rows_holding(db_, "BANNISAM", c.name);
            if (r.status == 0) {
                EXPECT_TRUE(c.allowed) << r.out;
                EXPECT_EQ(defined, 1);
                EXPECT_EQ(rows_holding(db_, "STSTISAM", c.name), 1);
                continue;
            }
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(defined, 0) << r.err;
            // (A read SQLite made again, or one of its own files, may fail
            // without changing the answer: the managers' line is refused.)
            if (r.err.find("the disk failed (I/O error)") != std::string::npos) {
                EXPECT_TRUE(met);
                ++faults;
                continue;
            }
            EXPECT_FALSE(c.allowed) << r.err;
            EXPECT_NE(r.err.find("': refused (1)"), std::string::npos) << r.err;
        }
        EXPECT_TRUE(whole) << "a read still failed during the last message add";
        EXPECT_GT(faults, 0);
    }
}

// A message variable's definition is added with its kind, or the command
// says what is there: the disk filling at each write of `list add` in turn,
// "nothing was added" holds while no such list is there, and the first
// count of writes that lets the list in but not its kind (its second write)
// has the list named as added without it. (The walk ends there: a write
// the disk refused leaves the list table's own state in this process as
// no new process would find it.)
TEST_F(DiskFaultCommands, AListAddNeverSaysNothingWasAddedOfAListItLeft) {
    const Strings add = {"list", "add",    "--db",   db_,          "--kind",
                         "6",    "--name", "#FLOOR", "--var-kind", "#text20"};
    keep_database();
    int lists = 0;
    bool whole = false;
    for (long writes = 0; writes < 3000 && lists == 0 && !whole; ++writes) {
        SCOPED_TRACE("disk full after " + std::to_string(writes) + " writes");
        const Run r = run_filling_disk(writes, add, &whole);
        lists = rows_holding(db_, "LISTISAM", "#FLOOR");
        if (lists == 0) {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("the disk is full; nothing was added"), std::string::npos)
                << r.err;
            continue;
        }
        EXPECT_EQ(lists, 1);
        ASSERT_EQ(rows_holding(db_, "LISTISAM", "#text20"), 0) << "the kind went in at once";
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("the disk is full; list 3 '#FLOOR' was added without its variable "
                             "kind #text20"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_EQ(lists, 1);
}

// The records of a table of the file (t_TABLE), in record-number order:
// each record's bytes, the zero bytes that end a stored record put back.
std::vector<std::string> records_of(const std::string& db, const std::string& table,
                                    size_t size) {
    std::vector<std::string> out;
    sqlite3* conn = nullptr;
    EXPECT_EQ(sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT rec FROM t_" + table + " ORDER BY recno";
    EXPECT_EQ(sqlite3_prepare_v2(conn, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::string rec(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                        size_t(sqlite3_column_bytes(st, 0)));
        rec.resize(size, '\0');
        out.push_back(rec);
    }
    sqlite3_finalize(st);
    sqlite3_close(conn);
    return out;
}

// The system parameters as the file holds them.
std::vector<std::string> system_parameters(const std::string& db) {
    return records_of(db, "SYSPISAM", sizeof(_syspa));
}

// `display` sets two settings of the system parameters and keeps the rest
// (the server's node name among them, by which the clients know the
// server): wherever a read fails during the command, at each read of the
// file in turn, and at each call of the table engine on the record in turn
// (a read the file answered once and not the next time), it sets them on
// the record as it was (exit code 0), or says so and leaves the record as
// it was (exit code 1); never the zeros of a read that failed, and never a
// second record beside the one a read did not find.
TEST_F(DiskFaultCommands, ADisplayNeverWritesTheSystemParametersOfAReadThatFailed) {
    keep_database();
    const std::vector<std::string> before = system_parameters(db_);
    ASSERT_EQ(before.size(), 1u);
    std::string wanted = before[0];
    wanted[offsetof(_syspa, vantrel_central_control)] = 'Y';
    wanted[offsetof(_syspa, vantrel_scroll_or_static)] = 1;
    ASSERT_EQ(field_text(before[0].data() + offsetof(_syspa, node_name), 16), "TGSERVER");
    const Strings display = {"display", "--db", db_, "--sign", "scrolling"};
    for (const bool of_the_file : {true, false}) {
        SCOPED_TRACE(of_the_file ? "a read of the file fails" : "a call on the record fails");
        bool whole = false;
        int refused = 0;
        for (long n = 0; n < 3000 && !whole; ++n) {
            SCOPED_TRACE("after " + std::to_string(n) + " that went through");
            const long failed = testsupport::DiskFaults::failed_reads();
            const Run r = run_from_kept(
                display,
                [&] {
                    if (of_the_file)
                        testsupport::DiskFaults::set_read_fails_after(n);
                    else
                        isam_sqlite_inject_error_on("SYSP", ISAM_ERR_IO, 1, int(n));
                },
                [&] {
                    whole = of_the_file ? testsupport::DiskFaults::failed_reads() == failed
                                        : isam_sqlite_injection_pending() != 0;
                    testsupport::DiskFaults::set_read_fails_after(-1);
                    isam_sqlite_inject_error_on("SYSP", 0, 0);
                });
            const std::vector<std::string> after = system_parameters(db_);
            ASSERT_EQ(after.size(), 1u) << "a second record of system parameters";
            if (r.status == 0) {
                EXPECT_EQ(r.out, "desktop clients show the scrolling sign\n");
                EXPECT_TRUE(after[0] == wanted)
                    << "node name now '"
                    << field_text(after[0].data() + offsetof(_syspa, node_name), 16) << "'";
                continue;
            }
            ++refused;
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(r.out, "");
            // (Met at the open, the fault is told without the command's name.)
            EXPECT_TRUE(r.err.find("the disk failed (I/O error)") != std::string::npos ||
                        r.err.find("; the display is as it was") != std::string::npos)
                << r.err;
            EXPECT_TRUE(after[0] == before[0]);
        }
        EXPECT_TRUE(whole) << "a read still failed during the last display";
        EXPECT_GT(refused, 0);
    }
}

// The stop requests of the work queue (code "TT" or "BU") and the
// instance each names, in queue order.
std::vector<std::pair<std::string, long>> stop_requests(const std::string& db) {
    std::vector<std::pair<std::string, long>> out;
    for (const std::string& rec : records_of(db, "WTCISAM", sizeof(_wtc))) {
        _wtc w{};
        std::memcpy(&w, rec.data(), sizeof w);
        const std::string code(w.dwc_rec_type, 2);
        if (code == "TT" || code == "BU") out.emplace_back(code, long(w.dwc_record_num));
    }
    return out;
}

// Two instances of ALERTS/FIRE run, labelled DRILL (launched by a server
// with its engine, which has stopped since: no engine carries a stop out).
// Wherever the disk fills during `stop`, at each of its writes in turn, by
// the message's name and by the label alike, what the command says was
// queued is what the work queue holds: "the stop stays queued" only with a
// stop request queued for each instance, "nothing was queued" with none,
// and a stop queued for one instance of two is said so.
TEST_F(DiskFaultCommands, AStopSaysWhatItQueuedWhenTheDiskFills) {
    ASSERT_NO_FATAL_FAILURE(launch_two_drills());
    ASSERT_TRUE(stop_requests(db_).empty());
    platform::clock_set_fake(1800000000);
    {
        // The stop's wait for the engine (15 s) moves the fake clock.
        testsupport::ClockDriver clock(nullptr, INT64_MAX, testsupport::ClockDriver::Pauses::whole);
        for (const Strings& stop : drill_stops()) {
            SCOPED_TRACE(stop[3]);
            bool whole = false;
            int none = 0, all = 0, one = 0;
            for (long writes = 0; writes < 3000 && !whole; ++writes) {
                SCOPED_TRACE("disk full after " + std::to_string(writes) + " writes");
                const Run r = run_filling_disk(writes, stop, &whole);
                EXPECT_EQ(r.status, 1) << r.out << r.err;
                EXPECT_EQ(r.out, "");
                const size_t queued = stop_requests(db_).size();
                if (queued == 0) {
                    ++none;
                    EXPECT_EQ(r.err.find("stays queued"), std::string::npos) << r.err;
                    EXPECT_NE(r.err.find("the disk is full"), std::string::npos) << r.err;
                } else if (queued == 2) {
                    ++all;
                    EXPECT_EQ(r.err.find("nothing was queued"), std::string::npos) << r.err;
                    if (whole) {
                        EXPECT_NE(r.err.find("the stop stays queued for it"), std::string::npos)
                            << r.err;
                    }
                } else {
                    ++one;
                    EXPECT_EQ(queued, 1u);
                    EXPECT_NE(r.err.find("the stop of 1 of 2 instance(s) of "), std::string::npos)
                        << r.err;
                }
            }
            EXPECT_TRUE(whole) << "the disk still filled during the last stop";
            EXPECT_GT(none, 0);
            EXPECT_GT(one, 0);
            EXPECT_GT(all, 0);
        }
    }
    platform::clock_use_real();
}

// An engine of the test's own, in this process, that takes every stop
// request at once (a write of the command's table engine ends, and the
// request is off the queue) and ends the instances it took only when the
// command next waits: the moment between, when a stop the engine took is
// neither queued nor ended, is the one a stop reads back in. Its
// connection goes past the disk's faults: the engine's disk is not the
// command's to fill.
class TakingEngine {
  public:
    explicit TakingEngine(std::string db) : db_(std::move(db)) {
        isam_sqlite_on_write_end(&TakingEngine::take, this);
    }
    ~TakingEngine() { isam_sqlite_on_write_end(nullptr, nullptr); }
    TakingEngine(const TakingEngine&) = delete;
    TakingEngine& operator=(const TakingEngine&) = delete;
    // The instances whose stop it took.
    const std::set<long>& taken() const { return taken_; }
    void forget() {
        taken_.clear();
        codes_.clear();
        ended_.clear();
    }
    // Ends the instances taken (ClockDriver's answered: the command waits),
    // and notes, as the engine does, that their stops queued nothing for a
    // node (the command reads the note before its report).
    bool end_taken() {
        for (long instance : taken_) {
            if (ended_.count(instance)) continue;
            sqlite3* conn = open();
            note_nothing_queued(conn, instance, codes_[instance]);
            sqlite3_stmt* st = nullptr;
            std::string rec;
            if (sqlite3_prepare_v2(conn, "SELECT rec FROM t_BANNISAM WHERE recno=?1", -1, &st,
                                   nullptr) == SQLITE_OK) {
                sqlite3_bind_int64(st, 1, instance);
                if (sqlite3_step(st) == SQLITE_ROW)
                    rec.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                               size_t(sqlite3_column_bytes(st, 0)));
            }
            sqlite3_finalize(st);
            _bann b{};
            std::memcpy(&b, rec.data(), std::min(rec.size(), sizeof b));
            std::memcpy(b.dbn_status, "NOTACTIVE  ", 11);
            st = nullptr;
            if (sqlite3_prepare_v2(conn, "UPDATE t_BANNISAM SET rec=?1 WHERE recno=?2", -1, &st,
                                   nullptr) == SQLITE_OK) {
                sqlite3_bind_blob(st, 1, &b, int(sizeof b), SQLITE_TRANSIENT);
                sqlite3_bind_int64(st, 2, instance);
                if (sqlite3_step(st) != SQLITE_DONE)
                    faults_ += std::string("end: ") + sqlite3_errmsg(conn) + "\n";
            }
            sqlite3_finalize(st);
            sqlite3_close(conn);
            ended_.insert(instance);
        }
        return true;
    }

  private:
    sqlite3* open() {
        sqlite3* conn = nullptr;
        if (sqlite3_open_v2(db_.c_str(), &conn, SQLITE_OPEN_READWRITE, "unix") != SQLITE_OK)
            faults_ += "open\n";
        // The indexes are of the table engine's key function.
        tg_sqlite_register_text_key(conn);
        sqlite3_busy_timeout(conn, 5000);
        return conn;
    }
    static void take(void* self) {
        auto* engine = static_cast<TakingEngine*>(self);
        sqlite3* conn = engine->open();
        struct Found {
            long record, instance;
            std::string code;
        };
        std::vector<Found> found;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(conn, "SELECT recno, rec FROM t_WTCISAM", -1, &st, nullptr) ==
            SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                _wtc w{};
                std::memcpy(&w, sqlite3_column_blob(st, 1),
                            std::min(size_t(sqlite3_column_bytes(st, 1)), sizeof w));
                const std::string code(w.dwc_rec_type, 2);
                if ((code == "TT" || code == "BU") && std::strncmp(w.dwc_msg_destin, "BB", 2) == 0)
                    found.push_back(
                        {long(sqlite3_column_int64(st, 0)), long(w.dwc_record_num), code});
            }
        sqlite3_finalize(st);
        for (const auto& [record, instance, code] : found) {
            const std::string sql = "DELETE FROM t_WTCISAM WHERE recno=" + std::to_string(record);
            if (sqlite3_exec(conn, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                engine->faults_ += std::string("take: ") + sqlite3_errmsg(conn) + "\n";
                continue;
            }
            engine->codes_[instance] = code;
            engine->taken_.insert(instance);
        }
        sqlite3_close(conn);
    }
    // The engine's note of what a request queued for the nodes: its row of
    // record 0 alone says the request is done and queued nothing.
    void note_nothing_queued(sqlite3* conn, long instance, const std::string& code) {
        const std::string sql =
            "CREATE TABLE IF NOT EXISTS tg_deliveries(instance INTEGER NOT NULL, code TEXT NOT "
            "NULL, record INTEGER NOT NULL, node TEXT NOT NULL, device INTEGER NOT NULL); "
            "INSERT INTO tg_deliveries VALUES(" +
            std::to_string(instance) + ", '" + code + "', 0, '', 0)";
        if (sqlite3_exec(conn, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            faults_ += std::string("note: ") + sqlite3_errmsg(conn) + "\n";
    }

    std::string db_;
    std::map<long, std::string> codes_;  // the code of the stop taken, by instance
    std::set<long> taken_, ended_;

  public:
    // What went wrong in its own work (told after the command, whose
    // output is captured meanwhile).
    std::string faults_;
};

// A running engine takes a stop request at once, and ends its instance a
// moment later. Wherever the disk fills during `stop` (at each of its
// writes in turn, by name and by label), a stop the engine took counts as
// queued: the command says what was queued or taken, never "nothing was
// queued" of a stop the engine is carrying out, nor one of two.
TEST_F(DiskFaultCommands, AStopCountsARequestTheEngineTookAtOnce) {
    ASSERT_NO_FATAL_FAILURE(launch_two_drills());
    // The engine's lock is held: the command knows an engine runs.
    DatabaseLock engine_lock;
    std::string error;
    ASSERT_TRUE(engine_lock.take(db_, DatabaseRole::engine, &error)) << error;
    platform::clock_set_fake(1800000000);
    {
        TakingEngine engine(db_);
        testsupport::ClockDriver clock([&] { return engine.end_taken(); }, INT64_MAX,
                                       testsupport::ClockDriver::Pauses::whole);
        for (const Strings& stop : drill_stops()) {
            SCOPED_TRACE(stop[3]);
            bool whole = false;
            int one_taken = 0;
            for (long writes = 0; writes < 3000 && !whole; ++writes) {
                SCOPED_TRACE("disk full after " + std::to_string(writes) + " writes");
                engine.forget();
                const Run r = run_filling_disk(writes, stop, &whole);
                EXPECT_EQ(engine.faults_, "");
                engine.faults_.clear();
                std::set<long> stopped = engine.taken();
                for (const auto& [code, instance] : stop_requests(db_)) stopped.insert(instance);
                if (stopped.size() == 1 && engine.taken().size() == 1) ++one_taken;
                // Carried out whole: no node is connected here, so no
                // device is known to have taken it off (exit 1 for that).
                if (r.err.find("stop: no device is known to have taken ") != std::string::npos) {
                    EXPECT_EQ(r.status, 1);
                    EXPECT_NE(r.out.find("2 instance(s) of "), std::string::npos) << r.out;
                    EXPECT_NE(r.out.find(" queued: node DESK1 not connected\n"), std::string::npos)
                        << r.out;
                    EXPECT_EQ(stopped.size(), 2u) << r.out;
                    continue;
                }
                EXPECT_EQ(r.status, 1) << r.out << r.err;
                if (stopped.empty())
                    EXPECT_NE(r.err.find("nothing was queued"), std::string::npos) << r.err;
                else
                    EXPECT_EQ(r.err.find("nothing was queued"), std::string::npos) << r.err;
                if (stopped.size() == 1) {
                    EXPECT_NE(r.err.find("the stop of 1 of 2 instance(s) of "), std::string::npos)
                        << r.err;
                }
                if (stopped.size() == 2) {
                    EXPECT_EQ(r.err.find("of 2 instance(s)"), std::string::npos) << r.err;
                }
            }
            EXPECT_TRUE(whole) << "the disk still filled during the last stop";
            EXPECT_GT(one_taken, 0);
        }
    }
    platform::clock_use_real();
}

// A look whose read meets another program's lock, held past the wait the
// look gives it, shows no list: the queue, a node's devices or the node
// list cut short where the wait ended would pass for the whole. The look
// names the lock and exits 1. Once for real (the queue's read waits its
// five seconds at the third record while the table engine answers
// "locked"), then at each call of each look in turn, the waits ended at
// once (as serve's stop ends them), so the walk takes no five seconds a
// step: every run shows the whole list or says it cannot.
TEST_F(DiskFaultCommands, ALookALockOutlastedNeverShowsACutListAsWhole) {
    for (const char* text : {"Fire in hall B", "Evacuate the gym", "All clear"}) {
        const Run alert = tgserver({"alert", "--db", db_, "--node", "DESK1", "--text", text});
        ASSERT_EQ(alert.status, 0) << alert.err;
    }
    ASSERT_EQ(tgserver({"node", "add", "--db", db_, "DESK2"}).status, 0);
    ASSERT_EQ(tgserver({"device", "add", "--db", db_, "--node", "DESK2", "--kind", "VIRTL SIGN"})
                  .status,
              0);
    const std::string locked = db_ + " is locked: another program kept writing to it for seconds";
    {
        const Run whole = tgserver({"queue", "--db", db_});
        ASSERT_NE(whole.out.find("3 record(s) queued"), std::string::npos) << whole.out;
        // Each wait is a call and 5000 more, a millisecond apart.
        isam_sqlite_inject_error_on("_WTC", ISAM_ERR_LOCKED, 5001, 3);
        const Run r = tgserver({"queue", "--db", db_});
        isam_sqlite_inject_error_on("_WTC", 0, 0);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("queue: " + locked + "; the queue cannot be listed"),
                  std::string::npos)
            << r.err;
    }
    struct Look {
        Strings command;
        const char* table;  // the table whose reads meet the lock
        const char* name;   // how the look names itself
        const char* what;   // what it says it cannot list
    };
    const Look looks[] = {
        {{"queue", "--db", db_}, "_WTC", "queue", "the queue"},
        {{"devices", "--db", db_, "--node", "DESK1"}, "HARD", "devices", "the devices"},
        {{"nodes", "--db", db_}, "HARD", "nodes", "the nodes"},
        {{"nodes", "--db", db_}, "SIGN", "nodes", "the nodes"},
    };
    const int given_up = eventfd(1, EFD_CLOEXEC);
    ASSERT_GE(given_up, 0);
    for (const Look& look : looks) {
        SCOPED_TRACE(std::string(look.name) + " on " + look.table);
        const Run whole = tgserver(look.command);
        ASSERT_EQ(whole.status, 0) << whole.err;
        bool passed_through = false;
        int refused = 0;
        for (int skip = 0; skip < 60 && !passed_through; ++skip) {
            SCOPED_TRACE("locked after " + std::to_string(skip) + " call(s)");
            ServerStore::give_up_waits_on(given_up);
            isam_sqlite_inject_error_on(look.table, ISAM_ERR_LOCKED, 1, skip);
            const Run r = tgserver(look.command);
            passed_through = isam_sqlite_injection_pending() != 0;
            isam_sqlite_inject_error_on(look.table, 0, 0);
            ServerStore::give_up_waits_on(-1);
            if (r.status == 0) {
                EXPECT_EQ(r.out, whole.out) << r.err;
                continue;
            }
            ++refused;
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find(std::string(look.name) + ": " + locked + "; " + look.what +
                                 " cannot be listed"),
                      std::string::npos)
                << r.err;
        }
        EXPECT_GT(refused, 0);
    }
    close(given_up);
}

// A file SQLite can open for reading only (as it opens one its user may
// not write): the looks list what it holds, each command that writes says
// so and exits 1, and none leaves a log or an index beside it (made with the
// file's own mode, they would be read-only and refuse every write once the
// file may be written again); then writable, it takes an alert.
TEST_F(DiskFaultCommands, OnAReadOnlyFileALookWorksAndEveryCommandThatWritesSaysSo) {
    const auto beside = [&] {
        std::string there;
        for (const char* suffix : {"-wal", "-shm"})
            if (access((db_ + suffix).c_str(), F_OK) == 0) there += std::string(" ") + suffix;
        return there;
    };
    ASSERT_EQ(beside(), "");  // no program has the file open
    testsupport::DiskFaults::set_read_only(true);
    const Run queue = tgserver({"queue", "--db", db_});
    EXPECT_EQ(queue.status, 0) << queue.err;
    EXPECT_NE(queue.out.find("0 record(s) queued"), std::string::npos) << queue.out;
    const Run nodes = tgserver({"nodes", "--db", db_});
    EXPECT_EQ(nodes.status, 0) << nodes.err;
    EXPECT_NE(nodes.out.find("DESK1"), std::string::npos) << nodes.out;
    EXPECT_EQ(beside(), "");
    for (const Strings& command : writing_commands()) {
        SCOPED_TRACE(command[0]);
        const Run r = tgserver(command);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("cannot write " + db_ + ": the file or its folder is read-only"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(beside(), "");
    }
    testsupport::DiskFaults::set_read_only(false);
    const Run alert =
        tgserver({"alert", "--db", db_, "--node", "DESK1", "--text", "Confinement: restez en classe"});
    EXPECT_EQ(alert.status, 0) << alert.err;
    EXPECT_EQ(alert.out, "alert 1 queued for node DESK1\n");
    EXPECT_NE(run_tool({"queue", "--db", db_}).out.find("1 record(s) queued"), std::string::npos);
}

}  // namespace
