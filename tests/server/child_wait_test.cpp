// The bounded waits for the programs the server's tests start: a program
// that never ends or never closes its output fails its test at the limit,
// is killed and reaped (no process outlives its test), and the wait says on
// standard error what it waited for, instead of hanging the suite.
#include "tests/support/child_wait.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using namespace std::chrono_literals;

// A child that ends with `code`, or (code < 0) waits for a signal forever;
// it first writes "ready" on the pipe and keeps the pipe open while it waits.
pid_t start_child(int code, int* out) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        (void)!::write(fds[1], "ready", 5);
        if (code >= 0) std::_Exit(code);
        for (;;) ::pause();
    }
    ::close(fds[1]);
    *out = fds[0];
    return pid;
}

TEST(ChildWait, AChildThatEndsIsReapedWithItsExitCode) {
    int out = -1;
    const pid_t pid = start_child(3, &out);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(testsupport::read_all(out, 60s), "ready");
    ::close(out);
    int status = 0;
    ASSERT_TRUE(testsupport::reap_child(pid, &status, "a child that ends"));
    EXPECT_EQ(testsupport::exit_code(status), 3);
}

TEST(ChildWait, AChildThatNeverEndsIsKilledAndReapedAtTheLimitAndNamed) {
    int out = -1;
    const pid_t pid = start_child(-1, &out);
    ASSERT_GT(pid, 0);
    testing::internal::CaptureStderr();
    // The child keeps its end open: the read stops at its limit with what came.
    const std::string read = testsupport::read_all(out, 200ms);
    int status = 0;
    const bool ended = testsupport::reap_child(pid, &status, "the waiting child", 200ms);
    const std::string said = testing::internal::GetCapturedStderr();
    ::close(out);
    EXPECT_EQ(read, "ready");
    EXPECT_FALSE(ended);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // Reaped: the pid is no longer a child of this process.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_NE(said.find("the waiting child"), std::string::npos) << said;
    EXPECT_NE(said.find("killed"), std::string::npos) << said;
    EXPECT_NE(said.find("kept descriptor"), std::string::npos) << said;
}

}  // namespace
