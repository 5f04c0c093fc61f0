// serve's start and its file, as the operator meets them: a Ctrl-C while
// another program holds the file's write lock ends serve at once, however
// long it has waited, and so does one in serve's first moment; a damaged
// file is refused before anything is written to it; a file copied over the
// database in place while serve runs ends serve, and the copied file stays
// as it was copied; a lock another program holds on the engine's lock file
// is named once while serve's engines meet it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/file_lock.h"
#include "tests/server/root_page.h"
#include "tests/server/server_harness.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_root.h"

namespace {

using servertest::root_page;
using servertest::run_tool;
using servertest::ServerProcess;
using Strings = std::vector<std::string>;

std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ServeStart : public ::testing::Test {
  protected:
    void SetUp() override {
        root_.write("home/tollgar/tollgar.cfg", "");
        setenv("TOLLGAR_ROOT", root_.path().c_str(), 1);
        db_ = root_.file("suite.db");
        make(db_, "DESK1");
    }
    void TearDown() override { unsetenv("TOLLGAR_ROOT"); }
    static void make(const std::string& db, const std::string& node) {
        for (const Strings& args : std::vector<Strings>{
                 {"init", "--db", db},
                 {"node", "add", "--db", db, node},
                 {"device", "add", "--db", db, "--node", node, "--kind", "VIRTL SIGN"},
             }) {
            const auto r = run_tool(args);
            ASSERT_EQ(r.status, 0) << r.err;
        }
    }
    testsupport::TempRoot root_;
    std::string db_;
};

// How many of serve's lines tell how long it has waited for the lock.
int wait_lines(const std::string& log) {
    int n = 0;
    for (size_t at = log.find("still waiting for the write lock"); at != std::string::npos;
         at = log.find("still waiting for the write lock", at + 1))
        ++n;
    return n;
}

// Another program holds the file's write lock for the whole test; serve,
// which must write at its start, waits for it (five seconds at most, in
// steps of a few milliseconds that can only stretch on a busy machine) and
// logs the wait at its start and every half second of it. A SIGINT at the
// wait's first line, and at its line of one second, ends serve cleanly
// (exit code 0) at once: it has ended within 2.5 s of the signal, which a
// serve that waits on after it (the rest of its five seconds, with or
// without lines) cannot; it never listens, and its lock is free, while the
// holder still holds the file.
TEST_F(ServeStart, SigintWhileAnotherProgramHoldsTheWriteLockEndsServeAtOnce) {
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(db_.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    struct Moment {
        const char* line;  // serve's line of the wait the signal follows
        int lines_before;  // its lines of half seconds waited by then (2: one second)
    };
    constexpr int kEndsWithinMs = 2500;
    int run = 0;
    for (const Moment& m : {Moment{"waiting for it (5 seconds at most", 0},
                            Moment{"for the write lock of", 2}}) {
        SCOPED_TRACE(m.lines_before);
        ServerProcess server;
        const std::string log = root_.file("serve" + std::to_string(++run) + ".log");
        ASSERT_TRUE(server.run({"serve", "--db", db_, "--port", "0", "--no-engine"}, log));
        // The moment of the wait serve has reached, as its log says it
        // (the bound is only against a serve that hangs).
        ASSERT_TRUE(testsupport::eventually(
            [&] {
                const std::string l = server.log();
                return l.find(m.line) != std::string::npos && wait_lines(l) >= m.lines_before;
            },
            std::chrono::seconds(60)))
            << server.log();
        ASSERT_EQ(kill(server.pid(), SIGINT), 0);
        int status = 0;
        const bool ended = server.wait_exit(&status, kEndsWithinMs);
        EXPECT_TRUE(ended) << "serve still ran " << kEndsWithinMs
                           << " ms after Ctrl-C: it kept waiting for the lock\n"
                           << server.log();
        if (!ended) {
            ASSERT_TRUE(server.wait_exit(&status, 60000)) << server.log();
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << server.log();
        EXPECT_EQ(server.log().find("is locked"), std::string::npos) << server.log();
        EXPECT_EQ(server.log().find("listening on"), std::string::npos) << server.log();
        EXPECT_FALSE(lock_file_held(db_ + ".serve.lock"));
        // The holder's write lock is still its own.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(db_.c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_BUSY);
        sqlite3_close(other);
    }
    EXPECT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
}

// The programs this test starts get a library loaded ahead of their own
// code that sends them the signal in their first moment (early_signal.cpp).
// A sanitizer runtime of its own library would insist on being loaded
// first; it is told not to.
class EarlySignal {
  public:
    explicit EarlySignal(const char* signal) {
        if (const char* options = std::getenv("ASAN_OPTIONS")) asan_options_ = options;
        const std::string own = "verify_asan_link_order=0";
        setenv("ASAN_OPTIONS", (asan_options_.empty() ? own : asan_options_ + ":" + own).c_str(),
               1);
        setenv("LD_PRELOAD", TG_EARLY_SIGNAL_PATH, 1);
        setenv("TG_EARLY_SIGNAL", signal, 1);
    }
    ~EarlySignal() {
        unsetenv("LD_PRELOAD");
        unsetenv("TG_EARLY_SIGNAL");
        if (asan_options_.empty())
            unsetenv("ASAN_OPTIONS");
        else
            setenv("ASAN_OPTIONS", asan_options_.c_str(), 1);
    }
    EarlySignal(const EarlySignal&) = delete;
    EarlySignal& operator=(const EarlySignal&) = delete;

  private:
    std::string asan_options_;
};

// A Ctrl-C or a SIGTERM that reaches serve while its libraries start, before
// its own code has run but for its first instruction, stops it as cleanly
// as at any later moment: exit code 0, it never listened (no port printed),
// and its lock is free. Any other command is ended by the same signal at
// once, by the default action: the signal does come that early.
TEST_F(ServeStart, AStopSignalInServesFirstMomentStopsItCleanly) {
    for (const char* signal : {"INT", "TERM"}) {
        SCOPED_TRACE(signal);
        const EarlySignal early(signal);
        const auto served = run_tool({"serve", "--db", db_, "--port", "0", "--no-engine"});
        EXPECT_EQ(served.status, 0) << served.err;  // -1: ended by the signal
        EXPECT_EQ(served.out, "");
        EXPECT_FALSE(lock_file_held(db_ + ".serve.lock"));
        const auto looked = run_tool({"nodes", "--db", db_});
        EXPECT_EQ(looked.status, -1) << looked.out << looked.err;
    }
    EXPECT_EQ(run_tool({"nodes", "--db", db_}).status, 0);
}

// Two pages of the file overwritten (the node list's and the hardware
// table's): serve refuses the file with its own line before it writes
// anything, and the file's bytes stay as they were.
TEST_F(ServeStart, ADamagedFileIsRefusedAndItsBytesStayAsTheyWere) {
    const long pages[] = {root_page(db_, "tg_nodes"), root_page(db_, "t_HARDISAM")};
    {
        std::fstream f(db_, std::ios::in | std::ios::out | std::ios::binary);
        for (const long page : pages) {
            ASSERT_GT(page, 1);
            f.seekp((page - 1) * 4096);
            f << std::string(4096, '\xAB');
        }
    }
    const std::string before = bytes_of(db_);
    const auto r = run_tool({"serve", "--db", db_, "--port", "0"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("serve: " + db_ + " is damaged (SQLite finds it malformed)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(bytes_of(db_) == before, true);
    EXPECT_FALSE(std::filesystem::exists(db_ + ".serve.lock"));
}

// Another database copied over the file in place (the same inode, as `cp`
// does) while serve runs with its engine: serve ends with its own line and
// exit code 1, and neither it nor its engine writes the old database's log
// into the new file, which then opens as the copy it is.
TEST_F(ServeStart, AFileCopiedOverTheDatabaseInPlaceEndsServeAndStaysAsCopied) {
    const std::string other = root_.file("other.db");
    make(other, "OTHER1");
    const std::string copied = bytes_of(other);
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, root_.file("serve.log")));
    ASSERT_TRUE(server.wait_log("engine: running on", 1, 60000)) << server.log();
    struct stat before {};
    ASSERT_EQ(stat(db_.c_str(), &before), 0);
    {
        std::ofstream over(db_, std::ios::binary | std::ios::trunc);
        over << copied;
    }
    struct stat after {};
    ASSERT_EQ(stat(db_.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);  // in place, not a new file
    int status = 0;
    ASSERT_TRUE(server.wait_exit(&status, 60000)) << server.log();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(server.log().find("the database " + db_ + " was overwritten in place"),
              std::string::npos)
        << server.log();
    EXPECT_FALSE(lock_file_held(db_ + ".engine.lock"));
    EXPECT_TRUE(bytes_of(db_) == copied);
    EXPECT_FALSE(std::filesystem::exists(db_ + "-wal"));
    const auto nodes = run_tool({"nodes", "--db", db_});
    EXPECT_EQ(nodes.status, 0) << nodes.err;
    EXPECT_NE(nodes.out.find("OTHER1"), std::string::npos) << nodes.out;
    EXPECT_EQ(nodes.out.find("DESK1"), std::string::npos) << nodes.out;
}

// The previous release's engine holds its lock file with flock: each
// engine serve starts meets it and ends, and is started again; serve's log
// names the holder (its pid) once, however many engines end so, and once
// the holder lets go an engine runs.
TEST_F(ServeStart, AnotherProgramsEngineLockIsNamedOnce) {
    const std::string lock_file = db_ + ".engine.lock";
    const int held = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, root_.file("serve.log")));
    const std::string named = "engine: pid " + std::to_string(getpid()) +
                              " (tg_test_server) holds the engine's lock on " + db_ + " (" +
                              lock_file + ")";
    ASSERT_TRUE(server.wait_log(named, 1, 60000)) << server.log();
    // Three more engines meet it.
    const std::string again = "; started again in ";
    const auto ends = [&] {
        const std::string log = server.log();
        int n = 0;
        for (size_t at = log.find(again); at != std::string::npos; at = log.find(again, at + 1))
            ++n;
        return n;
    };
    const int before = ends();
    ASSERT_TRUE(testsupport::eventually([&] { return ends() >= before + 3; }))
        << server.log();
    std::string log = server.log();
    EXPECT_EQ(log.find(named), log.rfind(named)) << log;
    EXPECT_EQ(log.find("holds the engine's lock"), log.rfind("holds the engine's lock")) << log;
    ::close(held);
    EXPECT_TRUE(server.wait_log("engine: running on", 1, 60000)) << server.log();
}

}  // namespace
