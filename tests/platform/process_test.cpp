// Command-line parsing, spawning without a shell, exit statuses and
// redirects, hidden children, the reaper, and the process list.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/event.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_root.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

using testsupport::eventually;

TEST(CommandLine, Parsing) {
    struct Case {
        const char* line;
        std::vector<std::string> argv;
        std::string out, err, in;
        bool background = false;
    } cases[] = {
        {"prog a  b\tc", {"prog", "a", "b", "c"}, "", "", ""},
        {"/home/tollgar/bin/tgset_mwi.sh \"12 34\" 5 1 0 &",
         {"/home/tollgar/bin/tgset_mwi.sh", "12 34", "5", "1", "0"},
         "",
         "",
         "",
         true},
        {"x -address '1.2.3.4' -id 'it''s'",
         {"x", "-address", "1.2.3.4", "-id", "its"},
         "",
         "",
         ""},
        {"x \"say \\\"hi\\\" \\\\ \\n\" ''", {"x", "say \"hi\" \\ \\n", ""}, "", "", ""},
        {"C:\\WINDOWS\\taskkill.exe /F /PID 12 /T",
         {"C:\\WINDOWS\\taskkill.exe", "/F", "/PID", "12", "/T"},
         "",
         "",
         ""},
        {"n a > /dev/null 2> /tmp/e &", {"n", "a"}, "/dev/null", "/tmp/e", "", true},
        {"n a>out.txt 2>&1 <in", {"n", "a"}, "out.txt", "", "in"},
        {"n \"a>b\" x2>y", {"n", "a>b", "x2"}, "y", "", ""},
    };
    for (const auto& c : cases) {
        platform::CommandLine cmd;
        std::string error;
        ASSERT_TRUE(platform::parse_command_line(c.line, cmd, error)) << c.line << ": " << error;
        EXPECT_EQ(cmd.argv, c.argv) << c.line;
        EXPECT_EQ(cmd.redirects.stdout_path, c.out) << c.line;
        EXPECT_EQ(cmd.redirects.stderr_path, c.err) << c.line;
        EXPECT_EQ(cmd.redirects.stdin_path, c.in) << c.line;
        EXPECT_EQ(cmd.background, c.background) << c.line;
    }
    platform::CommandLine cmd;
    std::string error;
    ASSERT_TRUE(platform::parse_command_line("n 2>&1", cmd, error));
    EXPECT_TRUE(cmd.redirects.stderr_to_stdout);
    for (const char* bad :
         {"/usr/bin/kill 12; /usr/bin/echo stop", "a | b", "a && b", "a & b", "echo `id`",
          "echo $(id)", "echo $HOME", "say \"open", "x >", "x > &", "", "   &", "(a)"}) {
        EXPECT_FALSE(platform::parse_command_line(bad, cmd, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(Spawn, ArgumentsArriveAsGivenWithoutAShell) {
    testsupport::TempRoot root;
    const std::string out = root.file("out.txt");
    const std::string marker = root.file("marker");
    const std::vector<std::string> args = {"/usr/bin/printf",
                                           "<%s>",
                                           "two words",
                                           "quote\"d",
                                           "semi;colon",
                                           "$(touch " + marker + ")",
                                           "`touch " + marker + "`",
                                           "; touch " + marker,
                                           "back\\slash",
                                           "",
                                           "*"};
    platform::SpawnOptions o;
    o.wait = true;
    o.stdout_path = out;
    int status = -1;
    ASSERT_GT(platform::spawn_process(args, o, &status), 0);
    EXPECT_EQ(status, 0);
    std::string want;
    for (size_t i = 2; i < args.size(); ++i) want += "<" + args[i] + ">";
    EXPECT_EQ(slurp(out), want);
    EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

TEST(Spawn, ExitStatusRedirectsAndFailures) {
    testsupport::TempRoot root;
    platform::SpawnOptions o;
    o.wait = true;
    int status = -1;
    ASSERT_GT(platform::spawn_process({"false"}, o, &status), 0);  // found in PATH
    EXPECT_EQ(status, 1);
    ASSERT_GT(platform::spawn_process({"/bin/sh", "-c", "kill -TERM $$"}, o, &status), 0);
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_EQ(platform::spawn_process({root.file("missing-program")}, o, &status), 0);
    EXPECT_EQ(platform::spawn_process({}, o, &status), 0);

    o.stdout_path = root.file("o.txt");
    o.stdout_append = true;
    o.stderr_to_stdout = true;
    platform::spawn_process({"/bin/sh", "-c", "echo out; echo err >&2"}, o, &status);
    platform::spawn_process({"/bin/sh", "-c", "echo more"}, o, &status);
    EXPECT_EQ(slurp(root.file("o.txt")), "out\nerr\nmore\n");
}

TEST(Spawn, PipeEndsBecomeStandardInputAndOutput) {
    int in[2], out[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::write(in[1], "abc\n", 4), 4);
    ::close(in[1]);
    platform::SpawnOptions o;
    o.wait = true;
    o.stdin_fd = in[0];
    o.stdout_fd = out[1];
    int status = -1;
    ASSERT_GT(platform::spawn_process({"/bin/sh", "-c", "read x; echo \"<$x>\""}, o, &status), 0);
    EXPECT_EQ(status, 0);
    ::close(in[0]);
    ::close(out[1]);
    char got[32] = {};
    EXPECT_EQ(::read(out[0], got, sizeof got - 1), 6);
    EXPECT_STREQ(got, "<abc>\n");
    ::close(out[0]);
}

TEST(Spawn, HiddenChildrenGetNoDescriptorsAndNoTerminal) {
    testsupport::TempRoot root;
    const int leaked = open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
    ASSERT_GE(leaked, 3);
    platform::SpawnOptions o;
    o.wait = true;
    o.stdout_path = root.file("fd.txt");
    int status = -1;
    platform::spawn_process({"/bin/sh", "-c",
                             "ls /proc/self/fd/" + std::to_string(leaked) +
                                 " 2>/dev/null; "
                                 "readlink /proc/self/fd/0; ps -o sid= -p $$ | tr -d ' '"},
                            o, &status);
    close(leaked);
    const std::string text = slurp(root.file("fd.txt"));
    EXPECT_EQ(text.find("/proc/self/fd/" + std::to_string(leaked)), std::string::npos) << text;
    EXPECT_NE(text.find("/dev/null"), std::string::npos) << text;
    // The last line is the child's session id: a session of its own is one that
    // differs from ours. Compare whole numbers; ours may be 0 in a container.
    const std::size_t cut = text.find_last_of('\n', text.size() >= 2 ? text.size() - 2 : 0);
    const std::string sid_line = text.substr(cut == std::string::npos ? 0 : cut + 1);
    ASSERT_FALSE(sid_line.empty()) << text;
    EXPECT_NE(std::stol(sid_line), static_cast<long>(getsid(0))) << text;
}

TEST(Spawn, ChildrenNotWaitedForAreReaped) {
    std::vector<pid_t> pids;
    platform::SpawnOptions o;
    for (int i = 0; i < 20; ++i) {
        const pid_t pid = platform::spawn_process({"/bin/true"}, o);
        ASSERT_GT(pid, 0);
        pids.push_back(pid);
    }
    EXPECT_TRUE(eventually([] { return platform::reaper_pending() == 0; }));
    for (pid_t pid : pids)
        EXPECT_NE(access(("/proc/" + std::to_string(pid)).c_str(), F_OK), 0) << pid;

    const pid_t sleeper = platform::spawn_process({"/bin/sleep", "60"}, o);
    ASSERT_GT(sleeper, 0);
    EXPECT_TRUE(platform::process_alive(sleeper));
    EXPECT_TRUE(platform::process_running("sleep.exe"));
    kill(sleeper, SIGKILL);
    EXPECT_TRUE(eventually(
        [&] { return access(("/proc/" + std::to_string(sleeper)).c_str(), F_OK) != 0; }));
    EXPECT_FALSE(platform::process_alive(sleeper));
}

// When the reaper's thread cannot be made, the spawn still hands back its
// child, and the next spawn starts the thread, which collects both.
TEST(Spawn, AReaperThatCouldNotStartIsStartedByTheNextSpawn) {
    platform::reaper_fail_next_start();
    platform::SpawnOptions o;
    pid_t first = -1;
    EXPECT_NO_THROW(first = platform::spawn_process({"/bin/true"}, o));
    ASSERT_GT(first, 0);
    const pid_t second = platform::spawn_process({"/bin/true"}, o);
    ASSERT_GT(second, 0);
    EXPECT_TRUE(eventually([] { return platform::reaper_pending() == 0; }));
    for (pid_t pid : {first, second})
        EXPECT_NE(access(("/proc/" + std::to_string(pid)).c_str(), F_OK), 0) << pid;
}

// A waited-for child ends with the limit or with the stop event, killed and
// reaped either way; one that ends first is not killed.
TEST(Spawn, AWaitEndsAtItsLimitOrItsStopEvent) {
    platform::SpawnOptions o;
    o.wait = true;
    int status = -1;
    o.wait_limit_ms = 50;
    ASSERT_GT(platform::spawn_process({"/bin/sleep", "60"}, o, &status), 0);
    EXPECT_EQ(status, 128 + SIGKILL);
    o.wait_limit_ms = 0;
    o.stop_event = platform::event_create(true, true);
    ASSERT_GT(platform::spawn_process({"/bin/sleep", "60"}, o, &status), 0);
    EXPECT_EQ(status, 128 + SIGKILL);
    platform::event_reset(o.stop_event);
    ASSERT_GT(platform::spawn_process({"/bin/sh", "-c", "exit 3"}, o, &status), 0);
    EXPECT_EQ(status, 3);
    platform::event_close(o.stop_event);
}

TEST(Processes, ListAndUser) {
    bool self = false;
    for (const auto& p : platform::process_list())
        if (p.pid == getpid()) {
            self = true;
            EXPECT_EQ(p.name, "tg_test_platform");
            EXPECT_EQ(p.uid, getuid());
        }
    EXPECT_TRUE(self);
    EXPECT_TRUE(platform::process_running("tg_test_platform"));
    EXPECT_FALSE(platform::process_running("no-such-program-here"));
    // By owner: ours runs for us, not for another user.
    EXPECT_TRUE(platform::process_running("tg_test_platform", getuid()));
    EXPECT_FALSE(platform::process_running("tg_test_platform", getuid() + 1));
    EXPECT_FALSE(platform::process_alive(0));
    EXPECT_FALSE(platform::user_name().empty());
}

TEST(Paths, RootingIsIdempotent) {
    testsupport::TempRoot root;
    const std::string once = platform::rooted("/home/tollgar/x");
    EXPECT_EQ(once, root.path() + "/home/tollgar/x");
    EXPECT_EQ(platform::rooted(once), once);
    EXPECT_EQ(platform::rooted(root.path()), root.path());
}

}  // namespace
