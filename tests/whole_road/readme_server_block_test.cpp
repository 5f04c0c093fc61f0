// The README's server block ("To run it and a client by hand"), run by bash
// as written, the way a new user pastes it: from a folder of the test's own
// (with build/default pointing at this build), its home there, on a free
// port and on a port another program holds. Either way it ends within its
// own limits, says what went wrong when something did, and its last lines
// leave no process of it behind: none in its process group, and none that
// carries its environment (tgserver's engine runs in a session of its own).
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/child_wait.h"
#include "tests/support/eventually.h"
#include "tests/support/http_server.h"
#include "tests/support/loopback_listen.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_root.h"

namespace {

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shell block of the README that starts the server by hand.
std::string server_block() {
    const std::string readme = read_file(std::string(TG_SOURCE_DIR) + "/README.md");
    const size_t start = readme.find("```sh\nS=build/default/server/tgserver\n");
    if (start == std::string::npos) return {};
    const size_t body = readme.find('\n', start) + 1;
    const size_t end = readme.find("```\n", body);
    return end == std::string::npos ? std::string() : readme.substr(body, end - body);
}

// The processes whose environment holds the entry (the block's own mark).
std::vector<pid_t> processes_with(const std::string& entry) {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (const dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        const std::string environment = read_file(std::string("/proc/") + e->d_name + "/environ");
        std::string state;
        {
            std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
            std::getline(stat, state);
        }
        const size_t name_end = state.rfind(") ");
        const bool ended = name_end != std::string::npos && name_end + 2 < state.size() &&
                           (state[name_end + 2] == 'Z' || state[name_end + 2] == 'X');
        if (ended) continue;
        for (size_t at = 0; at < environment.size();) {
            const size_t next = environment.find('\0', at);
            if (environment.compare(at, next - at, entry) == 0) {
                found.push_back(pid_t(std::atol(e->d_name)));
                break;
            }
            if (next == std::string::npos) break;
            at = next + 1;
        }
    }
    ::closedir(proc);
    return found;
}

// The block's own limits (30 s for serve to listen, 60 s for the alert, the
// commands' own waits) with room for a loaded machine; three times that in
// a sanitizer build (eventually.h). A run past it is killed and fails.
constexpr std::chrono::seconds kRunLimit = testsupport::kWaitLimit * 3 / 2;

struct BlockRun {
    int status = -1;  // bash's exit status (128 + signal when killed)
    pid_t group = 0;
    std::string out;  // what the block printed, both streams
};

class ReadmeServerBlock : public ::testing::Test {
  protected:
    void SetUp() override {
        block_ = server_block();
        ASSERT_FALSE(block_.empty()) << "no server block in README.md";
        // build/default of the folder the block runs in is this build.
        std::filesystem::create_directories(root_.file("build"));
        std::filesystem::create_directory_symlink(TG_BUILD_DIR, root_.file("build/default"));
        root_.write("block.sh", block_);
        ::mkdir(root_.file("run").c_str(), 0700);
        mark_ = "TG_README_BLOCK=" + std::to_string(::getpid()) + "-" + root_.path();
    }
    void TearDown() override {
        // Whatever a failed run left is ended here, so no test outlives it.
        for (pid_t p : processes_with(mark_)) ::kill(p, SIGKILL);
    }

    // Runs the block with bash in the test's folder on the port; a run that
    // outlasts the limit is killed.
    BlockRun run(int port, std::chrono::seconds limit) {
        const testsupport::ScopedEnv home("HOME", root_.path());
        const testsupport::ScopedEnv port_env("PORT", std::to_string(port));
        const testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", root_.file("run"));
        const testsupport::ScopedEnv off_screen("QT_QPA_PLATFORM", "offscreen");
        const testsupport::ScopedEnv display("DISPLAY", "");
        const testsupport::ScopedEnv wayland("WAYLAND_DISPLAY", "");
        const testsupport::ScopedEnv mark(mark_.substr(0, mark_.find('=')).c_str(),
                                          mark_.substr(mark_.find('=') + 1));
        platform::SpawnOptions options;
        options.wait = true;
        options.wait_limit_ms = int(std::chrono::milliseconds(limit).count());
        options.stdout_path = root_.file("block.out");
        options.stderr_to_stdout = true;
        BlockRun r;
        // Its own session (hidden): the block's process group is bash's id.
        r.group = platform::spawn_process(
            {"/bin/bash", "-c", "cd \"$1\" && exec bash block.sh", "bash", root_.path()}, options,
            &r.status);
        r.out = root_.read("block.out");
        return r;
    }
    // No process of the run is left: none in its group, none with its mark.
    void expect_nothing_left(const BlockRun& r) {
        EXPECT_TRUE(testsupport::await_group_end(r.group, "the README block's processes",
                                                 std::chrono::seconds(10)));
        EXPECT_TRUE(testsupport::eventually([&] { return processes_with(mark_).empty(); },
                                            std::chrono::seconds(10)))
            << processes_with(mark_).size() << " process(es) of the block still run";
    }

    testsupport::TempRoot root_;
    std::string block_;
    std::string mark_;
};

// A free port: the server listens, the client shows the launched message,
// and the block ends with both stopped and nothing said about a failure.
TEST_F(ReadmeServerBlock, OnAFreePortItShowsTheAlertAndStopsWhatItStarted) {
    const int port = testsupport::HttpServer::unused_port();
    ASSERT_GT(port, 0);
    const BlockRun r = run(port, kRunLimit);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string serve_log = root_.read("serve.log");
    EXPECT_EQ(count_of(serve_log, "listening on 127.0.0.1:" + std::to_string(port)), 1)
        << serve_log;
    EXPECT_NE(root_.read("tgsign.log").find("FIRE IN HALL B"), std::string::npos);
    EXPECT_EQ(count_of(r.out, "tgserver serve is not running"), 0) << r.out;
    EXPECT_EQ(count_of(r.out, "The client has not shown"), 0) << r.out;
    expect_nothing_left(r);
}

// A port another program holds (a second paste, another service): serve
// cannot listen, and the block says so, queues nothing (a run again would
// show it twice) and does not wait for the alert, and still stops the
// client it started.
TEST_F(ReadmeServerBlock, OnAPortInUseItSaysWhyAndStopsWhatItStarted) {
    int port = 0;
    const int held = testsupport::loopback_listen(&port);
    ASSERT_GE(held, 0);
    const BlockRun r = run(port, kRunLimit);
    ::close(held);
    EXPECT_NE(r.status, 128 + SIGKILL) << "the block outlasted its limits\n" << r.out;
    EXPECT_EQ(count_of(r.out, "tgserver serve is not running: serve.log says why"), 1) << r.out;
    EXPECT_EQ(count_of(r.out, "The client has not shown FIRE IN HALL B"), 0) << r.out;
    EXPECT_EQ(count_of(r.out, " queued for node DESK1"), 0) << r.out;
    const std::string serve_log = root_.read("serve.log");
    EXPECT_NE(serve_log.find("cannot listen on 127.0.0.1:" + std::to_string(port)),
              std::string::npos)
        << serve_log;
    expect_nothing_left(r);
}

// The block run again in the same folder, as its advice says, after a run
// whose port another program held: the database made then is served as it
// is, so the desk has one sign and one pager (no device added twice), each
// alert reaches it once, and the block's last commands (the pager removed)
// work.
TEST_F(ReadmeServerBlock, RunAgainInTheSameFolderItAddsNothingTwice) {
    int held_port = 0;
    const int held = testsupport::loopback_listen(&held_port);
    ASSERT_GE(held, 0);
    const BlockRun first = run(held_port, kRunLimit);
    ::close(held);
    ASSERT_EQ(count_of(first.out, "tgserver serve is not running"), 1) << first.out;
    expect_nothing_left(first);
    const int port = testsupport::HttpServer::unused_port();
    ASSERT_GT(port, 0);
    const BlockRun r = run(port, kRunLimit);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(count_of(r.out, "tgserver serve is not running"), 0) << r.out;
    EXPECT_EQ(count_of(r.out, " added to node DESK1"), 0) << r.out;
    // The block queues once the desk has connected: one sign, the desk's,
    // takes the launch and shows it; the devices line, before the pager
    // goes, lists one pager; this run queued its alert and page once each
    // (the desk takes them as they come: the block's look at the queue may
    // find them gone already).
    EXPECT_EQ(count_of(r.out, ", shown on 1 device of sign group ALL SIGNS:"), 1) << r.out;
    EXPECT_EQ(count_of(r.out, "VIRTL PAGE DESK1_VIRTL_PAGE_2 "), 1) << r.out;
    EXPECT_EQ(count_of(r.out, "device 2 (DESK1_VIRTL_PAGE_2) removed from node DESK1"), 1)
        << r.out;
    EXPECT_EQ(count_of(r.out, " queued for node DESK1"), 2) << r.out;
    // The desk shows the alert once.
    const std::string shown = root_.read("tgsign.log");
    EXPECT_EQ(count_of(shown, "LOCKDOWN: stay in your room"), 1) << shown;
    expect_nothing_left(r);
}

}  // namespace
