// The recording spawner stands in for every program start of the system.
#include "tests/support/recording_spawner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

#include "foundation/process.h"

namespace {

TEST(RecordingSpawner, RecordsStartsInsteadOfRunningThem) {
    {
        testsupport::RecordingSpawner spawner;
        const int pid = run_command("/home/tollgar/bin/notify.sh \"SYS ADMIN\" hello", 0);
        ASSERT_GT(pid, 0);
        // No real process has that id: signalling it reaches nobody.
        EXPECT_EQ(kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        spawner.set_exit_code(3);
        const char* argv[] = {"/bin/false-program", "--flag", nullptr};
        EXPECT_EQ(run_program_wait(argv, nullptr), 3);
        spawner.set_failing(true);
        EXPECT_EQ(run_command("/bin/echo x", 0), 0);
        const auto lines = spawner.command_lines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "/home/tollgar/bin/notify.sh SYS ADMIN hello");
        EXPECT_EQ(spawner.starts()[0].argv.at(1), "SYS ADMIN");
        EXPECT_TRUE(spawner.starts()[0].options.hidden);
        EXPECT_FALSE(spawner.starts()[0].options.wait);
        EXPECT_TRUE(spawner.starts()[1].options.wait);
    }
    // Gone with the spawner: programs start again.
    EXPECT_EQ(run_command_wait("/bin/true"), 0);
}

}  // namespace
