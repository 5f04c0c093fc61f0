// Starting outside programs: command lines logged as they stand, shell syntax
// refused, exit codes and output of the waiting forms, and the session
// utilities.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/recording_spawner.h"
#include "tests/support/temp_root.h"

namespace {

std::vector<std::string> g_lines;
void record(const char* line) {
    g_lines.emplace_back(line);
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

using testsupport::eventually;

bool gone(pid_t pid) {
    return access(("/proc/" + std::to_string(pid)).c_str(), F_OK) != 0;
}

class Process : public ::testing::Test {
  protected:
    void SetUp() override {
        config_reset_home();
        log_set_name_raw("");
        g_lines.clear();
        log_set_sign_log_sink(record);
    }
    void TearDown() override {
        log_set_sign_log_sink(nullptr);
        config_reset_home();
        WindowsSetUserName("");
    }
    testsupport::TempRoot root;
};

TEST_F(Process, RunCommandLogsTheLineAsItStands) {
    const std::string marker = root.file("started");
    const std::string line = "/usr/bin/touch " + marker + " 100%d%s &";
    EXPECT_EQ(run_command(line.c_str(), 1), 0);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], line);
    const int pid = run_command(("/usr/bin/touch " + marker).c_str(), 0);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(eventually([&] { return access(marker.c_str(), F_OK) == 0 && gone(pid); }));
    EXPECT_GT(launch_process_shown("/bin/true", 0), 0);
    EXPECT_EQ(launch_process_hidden("/bin/true", 1), 0);
    EXPECT_EQ(launch_process_hidden(root.file("no-such-program").c_str(), 0), 0);
}

// The two command-line launchers differ only in the session the program gets:
// both log the line as it stands, a skip starts nothing, and a quoted
// argument stays one argument.
TEST_F(Process, RunCommandAndRunCommandShownDifferOnlyInTheSession) {
    const struct {
        const char* name;
        int (*run)(const char*, int);
        bool hidden;
    } launchers[] = {{"run_command", run_command, true},
                     {"run_command_shown", run_command_shown, false}};
    const std::string line =
        "/home/tollgar/bin/electron-kiosk \"https://alerts.example/caméra 2\" 100%d%s &";
    // The log shows each byte above 127 escaped.
    const std::string logged =
        "/home/tollgar/bin/electron-kiosk \"https://alerts.example/cam[\\xc3][\\xa9]ra 2\" 100%d%s &";
    for (const auto& l : launchers) {
        SCOPED_TRACE(l.name);
        testsupport::RecordingSpawner spawner;
        g_lines.clear();
        EXPECT_EQ(l.run(line.c_str(), 1), 0);
        EXPECT_TRUE(spawner.starts().empty());
        EXPECT_GT(l.run(line.c_str(), 0), 0);
        EXPECT_EQ(g_lines, (std::vector<std::string>{logged, logged}));
        const auto starts = spawner.starts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].argv,
                  (std::vector<std::string>{"/home/tollgar/bin/electron-kiosk",
                                            "https://alerts.example/caméra 2", "100%d%s"}));
        EXPECT_EQ(starts[0].options.hidden, l.hidden);
        EXPECT_FALSE(starts[0].options.wait);
    }
}

TEST_F(Process, ShellSyntaxIsRefusedNotRun) {
    const std::string marker = root.file("marker");
    const std::string line = "/usr/bin/printf x; /usr/bin/touch " + marker;
    EXPECT_EQ(run_command(line.c_str(), 0), 0);
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0], line);
    EXPECT_EQ(g_lines[1], "launch_process() command not started: shell syntax ';'");
    EXPECT_EQ(run_command_wait(line.c_str()), -1);
    EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

TEST_F(Process, WaitingFormsGiveExitCodesAndOutput) {
    EXPECT_EQ(run_command_wait("/bin/false"), 1);
    EXPECT_EQ(run_command_wait(root.file("missing").c_str()), -1);
    const std::string out = root.file("out.txt");
    const std::string line =
        "/usr/bin/printf \"<%s>\" \"two words\" 'semi;colon' \"q\\\"uote\" > " + out;
    EXPECT_EQ(run_command_wait(line.c_str()), 0);
    EXPECT_EQ(slurp(out), "<two words><semi;colon><q\"uote>");

    const std::string outside = "a b\"c;d$(id)`e`'f";  // text from outside goes as one argument
    const char* argv[] = {"/usr/bin/printf", "<%s>", outside.c_str(), "", nullptr};
    EXPECT_EQ(run_program_wait(argv, out.c_str()), 0);
    EXPECT_EQ(slurp(out), "<" + outside + "><>");
    const char* none[] = {nullptr};
    EXPECT_EQ(run_program_wait(none, nullptr), -1);
    // A waited program that outlives its limit is killed, not waited for.
    const char* slow[] = {"/bin/sleep", "30", nullptr};
    EXPECT_EQ(run_program_wait_limit(slow, nullptr, 50), 128 + SIGKILL);
    const char* quick[] = {"/bin/true", nullptr};
    EXPECT_EQ(run_program_wait_limit(quick, nullptr, 10000), 0);

    g_lines.clear();
    const std::string marker = root.file("m2");
    const char* touch[] = {"/usr/bin/touch", marker.c_str(), nullptr};
    const int pid = run_program(touch, 0);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "/usr/bin/touch " + marker);
    EXPECT_TRUE(eventually([&] { return access(marker.c_str(), F_OK) == 0 && gone(pid); }));
    const char* shown[] = {"/usr/bin/printf", "two words", nullptr};
    run_program(shown, 1);
    EXPECT_EQ(g_lines.back(), "/usr/bin/printf \"two words\"");
}

TEST_F(Process, AdminNoticeStartsTheScriptWithTwoArguments) {
    const std::string script = "home/tollgar/bin/notify.sh";
    root.write(script,
               "#!/bin/sh\nprintf '<%s>' \"$@\" > \"$(dirname \"$0\")/notice.txt\"\necho noise\n");
    chmod(root.file(script).c_str(), 0755);
    const int pid = admin_notice("disk \"full\"; rm -rf /");
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(eventually([&] { return gone(pid); }));
    EXPECT_EQ(slurp(root.file("home/tollgar/bin/notice.txt")),
              "<SYS ADMIN><disk \"full\"; rm -rf />");
}

TEST_F(Process, UserName) {
    char name[100];
    WindowsGetUserName(name, sizeof name);
    const std::string logon = platform::user_name();
    EXPECT_EQ(name, logon);
    WindowsSetUserName(" ");
    WindowsGetUserName(name, sizeof name);
    EXPECT_EQ(name, logon);
    WindowsSetUserName("operator one");
    WindowsGetUserName(name, sizeof name);
    EXPECT_STREQ(name, "operator one");
    WindowsGetUserName(name, 5);
    EXPECT_STREQ(name, "oper");
}

// The pause is a wait on the clock seam: a fake clock moved by the wait
// itself shows its length, 1100 ms.
TEST_F(Process, PauseFollowsTheClock) {
    platform::clock_set_fake(1'800'000'000);
    {
        testsupport::ClockDriver clock;
        const int64_t start = platform::clock_monotonic_ms();
        pause_briefly();
        EXPECT_EQ(platform::clock_monotonic_ms() - start, 1100);
    }
    platform::clock_use_real();
}

TEST_F(Process, SendCloseEndsTheProgram) {
    platform::SpawnOptions o;
    const pid_t pid = platform::spawn_process({"/bin/sleep", "60"}, o);
    ASSERT_GT(pid, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(WindowsSendCloseWindows(pid, 0, 1), 0);
    const std::string tab = testing::internal::GetCapturedStdout();
    EXPECT_NE(tab.find("WindowsSendCloseWindows() VK_CONTROL  " + std::to_string(pid)),
              std::string::npos)
        << tab;
    EXPECT_NE(tab.find("PostMessage() error \n"), std::string::npos);
    EXPECT_TRUE(platform::process_alive(pid));
    testing::internal::CaptureStdout();
    EXPECT_EQ(WindowsSendCloseWindows(pid, 1, 1), 0);
    const std::string program = testing::internal::GetCapturedStdout();
    EXPECT_EQ(program, "WindowsSendCloseWindows() close_tab_or_program=1 " + std::to_string(pid) +
                           "\nWindowsSendCloseWindows() VK_MENU  " + std::to_string(pid) +
                           "\nWindowsSendCloseWindows() closing " + std::to_string(pid) + "\n");
    EXPECT_TRUE(eventually([&] { return gone(pid); }));
    EXPECT_EQ(WindowsSendCloseWindows(pid, 1, 0), 0);  // no such process any more
}

}  // namespace
