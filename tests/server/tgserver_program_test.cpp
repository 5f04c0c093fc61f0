// The tgserver program as a file and a process: the shared libraries it
// loads (an operator's command must start in a few milliseconds, so it loads
// none that only the engine uses); serve's start, which SIGINT ends at any
// moment; a Ctrl-C that reaches serve and its engine together, which stops
// both without a restart; and an engine that does not end when serve stops
// (SIGSTOP), which serve kills after its bound.
#include <elf.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "server/file_lock.h"
#include "tests/server/server_harness.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_root.h"

namespace {

// The libraries a 64-bit ELF program names as needed (its DT_NEEDED
// entries), read from the file's dynamic section and its string table. The
// file (tens of megabytes in a debug build) is read in one call.
std::vector<std::string> needed_libraries(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    if (!in || size <= 0) return out;
    std::vector<char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.data(), size)) return out;
    if (bytes.size() < sizeof(Elf64_Ehdr)) return out;
    const auto* head = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    if (head->e_ident[EI_CLASS] != ELFCLASS64 ||
        head->e_shoff + size_t(head->e_shnum) * sizeof(Elf64_Shdr) > bytes.size())
        return out;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + head->e_shoff);
    for (int i = 0; i < head->e_shnum; ++i) {
        const Elf64_Shdr& dynamic = sections[i];
        if (dynamic.sh_type != SHT_DYNAMIC || dynamic.sh_link >= head->e_shnum) continue;
        const Elf64_Shdr& strings = sections[dynamic.sh_link];
        if (dynamic.sh_offset + dynamic.sh_size > bytes.size() ||
            strings.sh_offset + strings.sh_size > bytes.size())
            return out;
        const auto* entries = reinterpret_cast<const Elf64_Dyn*>(bytes.data() + dynamic.sh_offset);
        for (size_t e = 0; e < dynamic.sh_size / sizeof(Elf64_Dyn); ++e)
            if (entries[e].d_tag == DT_NEEDED && entries[e].d_un.d_val < strings.sh_size)
                out.emplace_back(bytes.data() + strings.sh_offset + entries[e].d_un.d_val);
    }
    return out;
}

TEST(TgserverProgram, LoadsOnlyTheLibrariesItsOwnCodeCalls) {
    const std::vector<std::string> needed = needed_libraries(TGSERVER_PATH);
    ASSERT_FALSE(needed.empty()) << "no dynamic section read from " << TGSERVER_PATH;
    // SQLite for its tables, the C and C++ runtimes (the C++ one linked in,
    // or shared in a sanitizer build, which adds its own runtime too), and
    // the loader, which every program has. Nothing of the engine's (libcurl
    // and what it pulls in).
    const std::set<std::string> allowed = {"libsqlite3.so.0", "libstdc++.so.6",
                                           "libgcc_s.so.1",   "libc.so.6",
                                           "libm.so.6",       "ld-linux-x86-64.so.2"};
    for (const std::string& library : needed) {
        const bool sanitizer = library.find("san") != std::string::npos ||
                               library.find("clang_rt") != std::string::npos;
        EXPECT_TRUE(allowed.count(library) || sanitizer) << "tgserver needs " << library;
    }
}

using servertest::run_tool;
using servertest::ServerProcess;

// A database with a node whose virtual sign is in ALL SIGNS, and a message
// for it: a launch is answered only by a running engine.
class Serve : public ::testing::Test {
  protected:
    void SetUp() override {
        root_.write("home/tollgar/tollgar.cfg", "");
        // The programs this test starts keep their files below its root too.
        setenv("TOLLGAR_ROOT", root_.path().c_str(), 1);
        db_ = root_.file("suite.db");
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"init", "--db", db_},
                 {"node", "add", "--db", db_, "DESK1"},
                 {"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN"},
                 {"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text",
                  "Fire in hall B"},
             }) {
            const auto r = run_tool(args);
            ASSERT_EQ(r.status, 0) << r.err;
        }
    }
    // Starts serve with its engine and waits until the engine runs; the
    // engine's process id (0 when either did not come up).
    pid_t start_with_engine(ServerProcess& server) {
        if (!server.start(db_, root_.file("serve.log")) ||
            !server.wait_log("engine: running on", 1, 60000))
            return 0;
        return server.engine_pid();
    }
    // Signals serve and waits for its end: whether it ended with exit code 0.
    static bool ends_cleanly(ServerProcess& server, int signal) {
        kill(server.pid(), signal);
        int status = 0;
        return server.wait_exit(&status, 60000) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    void TearDown() override { unsetenv("TOLLGAR_ROOT"); }
    testsupport::TempRoot root_;
    std::string db_;
};

// SIGINT at each moment of serve's start: before it has looked at its file,
// while its engine starts, once it listens, once its engine runs. serve
// ends each time and leaves no engine behind.
TEST_F(Serve, SigintAtAnyMomentOfItsStartEndsIt) {
    const char* moments[] = {nullptr, "engine: started", "listening on", "engine: running on"};
    int run = 0;
    for (const char* moment : moments) {
        SCOPED_TRACE(moment ? moment : "at once");
        ServerProcess server;
        const std::string log = root_.file("serve" + std::to_string(++run) + ".log");
        ASSERT_TRUE(server.run({"serve", "--db", db_, "--port", "0"}, log));
        if (moment) {
            ASSERT_TRUE(server.wait_log(moment, 1, 60000)) << server.log();
        }
        kill(server.pid(), SIGINT);
        int status = 0;
        ASSERT_TRUE(server.wait_exit(&status, 60000)) << server.log();
        EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                    (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT))
            << status;
        EXPECT_FALSE(lock_file_held(db_ + ".engine.lock")) << server.log();
        EXPECT_EQ(server.log().find("started again"), std::string::npos) << server.log();
    }
}

// A Ctrl-C at serve's terminal reaches serve and its engine. The engine
// leaves it to serve (a launch is still answered by the same engine), and
// serve stops the engine itself: no "ended ... started again" line.
TEST_F(Serve, ACtrlCStopsServeAndItsEngineWithoutARestart) {
    ServerProcess server;
    const pid_t engine = start_with_engine(server);
    ASSERT_GT(engine, 0) << server.log();
    ASSERT_EQ(kill(engine, SIGINT), 0);
    // Answered by the engine: its device waits for DESK1, which is not
    // connected (so no device is known to show it yet: exit code 1).
    const auto launch = run_tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    EXPECT_EQ(launch.status, 1) << launch.err << server.log();
    EXPECT_NE(launch.out.find("queued: node DESK1 not connected"), std::string::npos)
        << launch.out << launch.err << server.log();
    EXPECT_TRUE(ends_cleanly(server, SIGINT)) << server.log();
    const std::string log = server.log();
    EXPECT_EQ(log.find("started again"), std::string::npos) << log;
    EXPECT_NE(log.find("engine (pid " + std::to_string(engine) + ") stopped"), std::string::npos)
        << log;
}

// An engine that does not end on SIGTERM (stopped with SIGSTOP) is killed
// once serve's bound has passed: serve ends, the engine is gone and its
// lock free, so the next serve runs an engine again. The engine is stopped
// between two of its passes, holding no transaction that serve's own end
// would wait behind.
TEST_F(Serve, AnEngineThatDoesNotEndIsKilledAndServeEnds) {
    ServerProcess server;
    const pid_t engine = start_with_engine(server);
    ASSERT_GT(engine, 0) << server.log();
    ASSERT_TRUE(servertest::stop_engine_between_passes(engine)) << server.log();
    EXPECT_TRUE(ends_cleanly(server, SIGTERM)) << server.log();
    EXPECT_NE(server.log().find("engine (pid " + std::to_string(engine) +
                                ") did not end within 5 s of SIGTERM: killed (SIGKILL)"),
              std::string::npos)
        << server.log();
    EXPECT_FALSE(lock_file_held(db_ + ".engine.lock"));

    ServerProcess next;
    ASSERT_TRUE(next.start(db_, root_.file("next.log")));
    EXPECT_TRUE(next.wait_log("engine: running on", 1, 60000)) << next.log();
}

// The operator's commands print what they did and nothing of the library's
// own trace (--verbose shows it), and a healthy serve, started and stopped
// with Ctrl-C, logs no line that looks like a fault: no failed write of a
// device state, the disk check names the folder it checked, no warning of
// a descriptor limit the operator did not ask about, no engine restart.
TEST_F(Serve, AHealthyStartAndStopLogNothingThatLooksLikeAFault) {
    const auto verbose = run_tool({"init", "--db", root_.file("other.db"), "--verbose"});
    EXPECT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_NE(verbose.err.find("CreateListType 'ALL SIGNS"), std::string::npos) << verbose.err;
    EXPECT_EQ(run_tool({"init", "--db", root_.file("third.db")}).err, "");

    ServerProcess server;
    ASSERT_GT(start_with_engine(server), 0) << server.log();
    ASSERT_TRUE(server.wait_log("Checking disk space on", 1, 60000)) << server.log();
    // DESK1 is not connected: the launch says so in its one line of its
    // own, and nothing of the library's trace.
    const auto launch = run_tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    EXPECT_EQ(launch.status, 1) << launch.err;
    EXPECT_EQ(launch.err.rfind("tgserver: launch: no device is known to show ALERTS/FIRE", 0), 0u)
        << launch.err;
    EXPECT_EQ(std::count(launch.err.begin(), launch.err.end(), '\n'), 1) << launch.err;
    EXPECT_TRUE(ends_cleanly(server, SIGINT)) << server.log();
    const std::string log = server.log();
    for (const char* alarming : {"Error", "error", "cannot", "fewer than", "started again",
                                 "ended with", "not kept", "Checking disk space on  "})
        EXPECT_EQ(log.find(alarming), std::string::npos) << alarming << " in:\n" << log;
    EXPECT_NE(log.find("Checking disk space on " + root_.path() + "/home/tollgar available="),
              std::string::npos)
        << log;
}

}  // namespace
