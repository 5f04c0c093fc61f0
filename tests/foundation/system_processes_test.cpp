// Process look-ups of the server programs against stand-in processes: a
// program found by its name and woken, a process found by the tag of its
// command line (record, kind, company), nothing found or signalled while the
// look-ups are off (the desktop client's answers), and a waited program
// killed and reaped when the banner thread's stop comes.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "foundation/banner_events.h"
#include "foundation/process.h"
#include "foundation/system.h"
#include "platform/event.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "tests/support/eventually.h"
#include "tests/support/stand_in_process.h"
#include "tests/support/temp_root.h"

namespace {

using testsupport::StandInProcess;

class SystemProcesses : public ::testing::Test {
  protected:
    void SetUp() override { SystemProcessLookupsEnable(1); }
    void TearDown() override { SystemProcessLookupsEnable(0); }
    // A name no other test process on the machine uses at the same time.
    static std::string unique(const char* stem) {
        return std::string(stem) + "." + std::to_string(::getpid());
    }
    testsupport::TempRoot root;
};

TEST_F(SystemProcesses, FindsAProgramByNameAndWakesIt) {
    const std::string name = unique("tgwatch");
    StandInProcess watcher(root.path(), name);
    ASSERT_TRUE(watcher.said("ready"));
    EXPECT_EQ(SystemFindProgramPid(name.c_str()), long(watcher.pid()));
    EXPECT_EQ(SystemFindProgramPid((name + "x").c_str()), 0);
    EXPECT_EQ(SystemFindProgramPid(""), 0);
    EXPECT_EQ(SystemSignalProgram(watcher.pid(), SIGINT), 0);
    EXPECT_TRUE(watcher.said("woke"));
    // Once it has ended nothing is found or signalled under its number.
    ASSERT_TRUE(testsupport::eventually([&] { return !platform::process_alive(watcher.pid()); }));
    EXPECT_EQ(SystemFindProgramPid(name.c_str()), 0);
    EXPECT_LT(SystemSignalProgram(watcher.pid(), SIGINT), 0);
    EXPECT_LT(SystemSignalProgram(0, SIGINT), 0);
}

TEST_F(SystemProcesses, FindsAProcessByTheTagOfItsCommandLine) {
    const std::string name = unique("tghlssink");
    StandInProcess camera(root.path(), name,
                          {"-record", "12", "-camera_type", "H264", "-view_camera_duration", "30"});
    StandInProcess other(root.path(), name + "b",
                         {"-record", "13", "-company", "ACME", "-camera_type", "H264", "LOBBY"});
    ASSERT_TRUE(camera.said("ready"));
    ASSERT_TRUE(other.said("ready"));
    struct Case {
        long record;
        const char* kind;
        const char* company;
        const char* directory;
        long want;
    } cases[] = {
        {12, "camera", "", nullptr, camera.pid()},
        {12, "camera", "-company ACME ", nullptr, -1},  // not started for that company
        {13, "camera", "", nullptr, -1},                // started for a company
        {13, "camera", "-company ACME ", nullptr, other.pid()},
        {13, "camera", "ACME/", "LOBBY", other.pid()},
        {13, "camera", "ACME/", "ANNEX", -1},
        {12, "record", "", nullptr, -1},  // "-record" alone is no kind
        {1, "camera", "", nullptr, -1},
        {0, "camera", "", nullptr, -1},
        {12, "", "", nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.record) + " " + c.kind + " " + c.company);
        EXPECT_EQ(SystemFindTaggedProcess(0, c.record, c.kind, c.company, c.directory, nullptr),
                  c.want);
    }
}

TEST_F(SystemProcesses, TheDesktopClientFindsAndSignalsNothing) {
    const std::string name = unique("tgbanner");
    StandInProcess banner(root.path(), name, {"-record", "5", "-camera_type", "x"});
    ASSERT_TRUE(banner.said("ready"));
    SystemProcessLookupsEnable(0);
    EXPECT_EQ(SystemFindProgramPid(name.c_str()), 0);
    EXPECT_EQ(SystemFindTaggedProcess(0, 5, "camera", "", nullptr, nullptr), -1);
    EXPECT_EQ(SystemSignalProgram(banner.pid(), SIGINT), 0);
    SystemProcessLookupsEnable(1);
    // Nothing was delivered: the stand-in still runs and answers the real one.
    EXPECT_EQ(SystemSignalProgram(banner.pid(), SIGINT), 0);
    EXPECT_TRUE(banner.said("woke"));
}

// A program waited for on the banner thread is killed and reaped when the
// stop comes, and the thread ends inside the wait.
struct WaitingThread {
    std::string seconds = "600." + std::to_string(::getpid());  // this test's own sleep
    std::atomic<int> after{0};
    static int run(void* p) {
        auto* w = static_cast<WaitingThread*>(p);
        const char* argv[] = {"/bin/sleep", w->seconds.c_str(), nullptr};
        run_program_wait_limit(argv, nullptr, 600'000);
        w->after = 1;  // never reached
        return 0;
    }
};

TEST(ProgramWait, TheBannerStopEndsTheWaitedProgramAndTheThread) {
    CreateBannerEvents();
    ResetBannerEvents();
    BuildBannerWaitSets();
    BannerClearTerminating();
    WaitingThread w;
    auto t = platform::Thread::create(&WaitingThread::run, &w, false);
    ASSERT_NE(t, nullptr);
    platform::event_set(GetBannerEvent(kBannerStopEvent));
    ASSERT_TRUE(t->join());
    EXPECT_EQ(w.after, 0);
    // The child was killed and reaped before the thread ended.
    for (const platform::ProcessInfo& p : platform::process_list())
        EXPECT_FALSE(p.args.size() == 2 && p.args[1] == w.seconds) << "still there: " << p.pid;
    BannerClearTerminating();
    ResetBannerEvents();
}

}  // namespace
