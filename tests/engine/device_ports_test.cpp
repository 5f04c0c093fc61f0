// Pacing of slow devices on the fake clock.
#include "engine/ports/device_ports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/hardware/hardware_list.h"
#include "engine/node/banner_thread.h"
#include "foundation/banner_events.h"
#include "foundation/log.h"
#include "platform/clock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/eventually.h"

namespace {

class DevicePacing : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::clock_set_fake(1700000000);
        device_ = hardware_test_device_new(0);
    }
    void TearDown() override {
        hardware_test_device_free(device_);
        platform::clock_use_real();
    }
    _hardware* device_ = nullptr;
};

TEST_F(DevicePacing, BusyTimeFollowsTheRateTable) {
    struct Case {
        int speed, count, extra_ms;
        int64_t busy_us;  // past now
    } cases[] = {
        {9600, 96, -1, 96 * 80 + 100000},  // a baud rate counts as 960 bytes a second
        {9600, 960, -1, 1076800},          // 960 bytes: 1.0768 s
        {1, 384, -1, 384 * 80 + 10000},    // 38400 bytes a second
        {7, 3, -1, 3 * 80 + 100000},       // 30 bytes a second
        {9600, 0, 250, 250000},           {9600, 0, 2500, 2000000},  // whole seconds only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        device_->speed = c.speed;
        const int64_t now_us = platform::clock_monotonic_ms() * 1000;
        device_set_wait(device_, c.count, c.extra_ms);
        const int64_t busy = int64_t(device_->busy_sec) * 1000000 + device_->busy_usec - now_us;
        EXPECT_NEAR(double(busy), double(c.busy_us), 2.0);
    }
}

TEST_F(DevicePacing, WaitSleepsTheTimeLeftOnTheClock) {
    device_->speed = 9600;
    device_set_wait(device_, 96, -1);  // about 107.7 ms
    EXPECT_EQ(device_wait(device_, 1), 1);
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = device_wait(device_, 0); });
    ASSERT_TRUE(testsupport::eventually([] { return platform::clock_watch_count() > 0; }));
    platform::clock_advance_ms(50);
    EXPECT_EQ(result, -1);  // still sleeping
    platform::clock_advance_ms(60);
    waiter.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(device_wait(device_, 1), 0);  // no longer busy
}

// The pacing wait is a duration: a change of the wall clock (summer time
// ending, an operator setting the time) neither ends it early, which would let
// the next bytes overrun a slow sign, nor holds the device busy by the change.
TEST_F(DevicePacing, AWallClockChangeNeitherEndsNorStretchesTheWait) {
    device_->speed = 9600;
    device_set_wait(device_, 96, -1);  // about 107.7 ms
    platform::clock_set_fake(1700000000 + 3600);
    EXPECT_EQ(device_wait(device_, 1), 1);
    platform::clock_set_fake(1700000000 - 3600);
    EXPECT_EQ(device_wait(device_, 1), 1);
    platform::clock_advance_ms(110);
    EXPECT_EQ(device_wait(device_, 1), 0);
}

TEST_F(DevicePacing, WaitIsCutAtTwentySeconds) {
    static std::vector<std::string> lines;
    lines.clear();
    log_set_sign_log_sink([](const char* line) { lines.emplace_back(line); });
    device_->speed = 9600;
    device_set_wait(device_, 0, 25000);  // 25 s ahead
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = device_wait(device_, 0); });
    ASSERT_TRUE(testsupport::eventually([] { return platform::clock_watch_count() > 0; }));
    platform::clock_advance_ms(19999);
    EXPECT_EQ(result, -1);
    platform::clock_advance_ms(1);
    waiter.join();
    log_set_sign_log_sink(nullptr);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("BUSY ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("HPTR ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("device_wait ", 0), 0u);
}

TEST_F(DevicePacing, PauseBytesSendNothing) {
    std::atomic<int> a{0}, b{0};
    std::thread sender([&] {
        a = send_com(device_, 0xFD);
        b = send_com(device_, 0xFE);
    });
    ASSERT_TRUE(testsupport::eventually([] { return platform::clock_watch_count() > 0; }));
    platform::clock_advance_ms(140);
    ASSERT_TRUE(
        testsupport::eventually([&] { return a == -3 && platform::clock_watch_count() > 0; }));
    EXPECT_EQ(b, 0);
    platform::clock_advance_ms(400);
    sender.join();
    EXPECT_EQ(b, -2);
}

// ---- pauses on the banner thread ----

class DevicePause : public enginetest::EngineTest {
  protected:
    void TearDown() override {
        if (BannerThreadExists()) {
            // Free a thread that ignored the stop, then stop it again.
            platform::clock_advance_ms(30'000);
            RequestBannerThreadExit(GetBannerEvent(kBannerStopEvent), nullptr);
        }
        hardware_test_device_free(g_device);
        g_device = nullptr;
        EngineTest::TearDown();
    }
    static _hardware* g_device;
    static std::atomic<int> g_pauses_done;
};
_hardware* DevicePause::g_device = nullptr;
std::atomic<int> DevicePause::g_pauses_done{0};

// A Stop in the middle of a device's 20-second wait, or of a pause byte,
// ends the banner thread at once: the desktop gives it ten seconds.
TEST_F(DevicePause, AStopEndsTheBannerThreadInsideADevicePause) {
    using Body = void (*)();
    const Body bodies[] = {
        [] {
            g_device->speed = 9600;
            device_set_wait(g_device, 0, 25'000);
            device_wait(g_device, 0);
        },
        [] { send_com(g_device, 0xFD); },
        [] { send_com(g_device, 0xFE); },
    };
    for (Body body : bodies) {
        g_device = hardware_test_device_new(0);
        static Body g_body;
        g_body = body;
        g_pauses_done = 0;
        banner_set_thread_main_for_tests([](int, const char* const*) {
            g_body();
            ++g_pauses_done;  // a pause that returned: the stop was missed
            return 0;
        });
        const char* entries[] = {"-nodebug"};
        ASSERT_EQ(CreateBannerThread(1, entries), 1);
        ASSERT_EQ(ResumeBannerThread(), 1);
        ASSERT_TRUE(enginetest::in_timed_wait());
        // The stop runs on its own thread: a pause that ignored it would hold
        // it until the clock moved on.
        std::atomic<int> stopped{-1};
        std::thread stopper(
            [&] { stopped = RequestBannerThreadExit(GetBannerEvent(kBannerStopEvent), nullptr); });
        const bool ended = testsupport::eventually([&] { return stopped.load() != -1; });
        if (!ended) platform::clock_advance_ms(30'000);
        stopper.join();
        EXPECT_TRUE(ended);
        EXPECT_EQ(stopped, 1);
        EXPECT_EQ(g_pauses_done, 0);
        EXPECT_EQ(BannerThreadExists(), 0);
        hardware_test_device_free(g_device);
        g_device = nullptr;
    }
}

}  // namespace
