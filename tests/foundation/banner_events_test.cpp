// The banner events, wait sets and mutex, the stop that ends the thread inside
// its wait, and the port services' defaults before anything is registered.
#include "foundation/banner_events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/port_services.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/mutex.h"
#include "platform/thread.h"
#include "platform/wait.h"
#include "tests/support/temp_root.h"

namespace {

std::vector<std::string> g_lines;

class BannerEvents : public ::testing::Test {
  protected:
    void SetUp() override {
        g_lines.clear();
        log_set_sign_log_sink([](const char* line) { g_lines.emplace_back(line); });
        CreateBannerEvents();
        ResetBannerEvents();
        BuildBannerWaitSets();
        BannerClearTerminating();
        BannerSetExitCleanup(nullptr);
    }
    void TearDown() override {
        log_set_sign_log_sink(nullptr);
        BannerSetExitCleanup(nullptr);
        platform::clock_use_real();
    }
    static bool logged(const std::string& text) {
        for (const auto& l : g_lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    testsupport::TempRoot root;
};

TEST_F(BannerEvents, EventsWaitSetsAndMutexAnswerTheirRanges) {
    for (int i = 0; i < 9; ++i) {
        EXPECT_NE(GetBannerEvent(i), platform::kNoHandle) << i;
        EXPECT_EQ(GetBannerWaitEvent(i), GetBannerEvent(i)) << i;
    }
    EXPECT_EQ(GetBannerEvent(9), platform::kNoHandle);
    EXPECT_EQ(GetBannerWaitEvent(9), platform::kNoHandle);
    const platform::Handle e8 = GetBannerEvent(8);
    const std::vector<std::vector<int>> sets = {{0, 8}, {1, 8},    {2, 8},
                                                {3, 8}, {4, 5, 8}, {6, 7, 8}};
    for (unsigned k = 0; k < 6; ++k) {
        const platform::Handle* set = GetBannerWaitSet(k);
        ASSERT_NE(set, nullptr);
        for (size_t j = 0; j < sets[k].size(); ++j) EXPECT_EQ(set[j], GetBannerEvent(sets[k][j]));
        EXPECT_EQ(set[sets[k].size() - 1], e8);
    }
    EXPECT_EQ(GetBannerWaitSet(6), nullptr);
    // Created once: a second call keeps the same events.
    CreateBannerEvents();
    EXPECT_EQ(GetBannerEvent(8), e8);
    ClearBannerWaitSets();
    EXPECT_EQ(GetBannerWaitEvent(8), platform::kNoHandle);
    EXPECT_EQ(GetBannerWaitSet(4)[2], platform::kNoHandle);

    CreateBannerMutex();
    ASSERT_NE(GetBannerMutex(0), nullptr);
    EXPECT_EQ(GetBannerMutex(1), nullptr);
    GetBannerMutex(0)->lock();
    GetBannerMutex(0)->unlock();
}

// Closing the events leaves no handle behind, not even in the wait sets
// (a closed descriptor's number may come back as another file's); the next
// CreateBannerEvents makes a fresh set.
TEST_F(BannerEvents, CloseLeavesNoHandleBehindAndCreateStartsAfresh) {
    platform::Handle old[kBannerEventCount];
    for (int i = 0; i < kBannerEventCount; ++i) old[i] = GetBannerEvent(i);
    platform::event_set(old[2]);
    CloseBannerEvents();
    for (int i = 0; i < kBannerEventCount; ++i) {
        EXPECT_EQ(GetBannerEvent(i), platform::kNoHandle) << i;
        EXPECT_EQ(GetBannerWaitEvent(i), platform::kNoHandle) << i;
        EXPECT_EQ(platform::event_kind(old[i]), platform::EventKind::none) << i;
    }
    for (unsigned k = 0; k < 6; ++k)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(GetBannerWaitSet(k)[j], platform::kNoHandle) << k;
    EXPECT_EQ(WaitForBannerEvent(2, 0), 0);  // nothing to wait on: the wait does not come
    CloseBannerEvents();                     // a second close has nothing to close

    CreateBannerEvents();
    for (int i = 0; i < kBannerEventCount; ++i) {
        EXPECT_EQ(platform::event_kind(GetBannerEvent(i)), platform::EventKind::manual_reset) << i;
        EXPECT_FALSE(platform::event_is_set(GetBannerEvent(i))) << i;
    }
    BuildBannerWaitSets();
    EXPECT_EQ(GetBannerWaitSet(1)[1], GetBannerEvent(8));
}

TEST_F(BannerEvents, WaitReportsItsOwnEventAndResetsIt) {
    platform::clock_set_fake(1'700'000'000);
    platform::event_set(GetBannerEvent(2));
    EXPECT_EQ(WaitForBannerEvent(2, 1000), 1);
    EXPECT_FALSE(platform::event_is_set(GetBannerEvent(2)));
    // Nothing comes: a zero time-out looks once.
    EXPECT_EQ(WaitForBannerEvent(1, 0), 0);
    EXPECT_EQ(WaitForBannerEvent(7, 0), 0);  // not a socket kind
}

struct Waiter {
    std::atomic<int> result{99};
    std::atomic<int> after{0};
    static int run(void* p) {
        auto* w = static_cast<Waiter*>(p);
        w->result = WaitForBannerEvent(2, 240'000);
        w->after = 1;  // never reached when the stop ends the thread
        return 7;
    }
};

TEST_F(BannerEvents, StopEndsTheThreadInsideTheWaitAndRunsTheCleanUpOnce) {
    platform::clock_set_fake(1'700'000'000);
    static std::atomic<int> cleanups{0};
    cleanups = 0;
    // The clean-up itself reaching ExitBannerThread again must return, not recurse.
    BannerSetExitCleanup([] {
        ++cleanups;
        ExitBannerThread();
    });
    Waiter w;
    auto t = platform::Thread::create(&Waiter::run, &w, false);
    ASSERT_NE(t, nullptr);
    platform::event_set(GetBannerEvent(8));
    ASSERT_TRUE(t->join());
    int code = -1;
    ASSERT_TRUE(t->exit_code(&code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(w.after, 0);
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(BannerTerminating(), 1);
    EXPECT_TRUE(logged("Banner thread already being terminated."));
    EXPECT_TRUE(logged("Banner thread peacefully terminated."));
    EXPECT_FALSE(platform::event_is_set(GetBannerEvent(8)));
    EXPECT_EQ(GetBannerWaitEvent(8), platform::kNoHandle);
}

TEST_F(BannerEvents, ExitOutsideAPlatformThreadIsRefused) {
    ExitBannerThread();  // the test's own thread: logged, nothing ends
    EXPECT_TRUE(logged("ExitBannerThread() called outside the banner thread."));
    EXPECT_EQ(BannerTerminating(), 0);
}

TEST(PortServices, DefaultsWithoutRegisteredServices) {
    port_services_reset();
    EXPECT_EQ(port_link_failed(), 0);
    errno = 0;
    EXPECT_EQ(port_link_send(3, "x", 1), -1);
    EXPECT_EQ(errno, ENOTCONN);
    EXPECT_EQ(port_link_bytes_ready(nullptr, 3), 0);
    EXPECT_EQ(port_link_socket_debug(), 0);
    const char* pid = nullptr;
    EXPECT_EQ(port_link_pid_texts(&pid, &pid), 0);
    EXPECT_STREQ(port_device_ip_address(nullptr), "");
    EXPECT_EQ(port_device_handle(nullptr), -1);
    EXPECT_STREQ(port_device_report(nullptr), "HardwareReportPort(NULL)");
    EXPECT_EQ(port_report_warning(0, 1), 0);
    port_report_error(0, 0);  // nothing shown, nothing fails

    PortServices s{};
    s.tio_link_failed = [] { return 1; };
    port_services_register(s);
    EXPECT_EQ(port_link_failed(), 1);
    PortServices none{};
    port_services_register(none);  // null entries keep what is registered
    EXPECT_EQ(port_link_failed(), 1);
    port_services_reset();
    EXPECT_EQ(port_link_failed(), 0);
}

}  // namespace
