// A Stop of the desktop while the banner thread sits in one wait: the test's
// body runs on a banner thread started as the desktop starts it, into a wait
// that a fake never ends (a silent peer, a program that never ends, a device
// that never stops talking), and the Stop comes either at once (before the
// thread may even have reached the wait) or once the thread sleeps in it.
//
// What a row shows: the stop was acknowledged, the body never went on past
// its wait, and the engine's clock stood still meanwhile, so no time-out of
// the wait ended it: the stop did, at once. Real time is only bounded
// generously (the cut waits would last ten seconds and more).
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/node/banner_thread.h"
#include "foundation/banner_events.h"
#include "platform/clock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/eventually.h"

namespace stoptest {

enum class Moment { at_once, in_the_wait };

inline const char* moment_name(Moment m) {
    return m == Moment::at_once ? "stop at once" : "stop in the wait";
}

struct Outcome {
    int stopped = -1;     // RequestBannerThreadExit's answer
    int went_on = 0;      // the body ran past its wait: the stop was missed
    int64_t fake_ms = 0;  // how far the engine's clock moved from start to end
    int64_t real_ms = 0;  // from the Stop to its acknowledgement
};

inline void (*g_body)() = nullptr;
inline std::atomic<int> g_went_on{0};
inline std::atomic<pid_t> g_tid{0};

// Runs body on a banner thread and stops it at the moment.
inline Outcome run_and_stop(void (*body)(), Moment moment) {
    g_body = body;
    g_went_on = 0;
    g_tid = 0;
    banner_set_thread_main_for_tests([](int, const char* const*) {
        g_tid = pid_t(gettid());
        g_body();
        ++g_went_on;
        return 0;
    });
    Outcome o;
    const int64_t fake_start = platform::clock_monotonic_ms();
    const char* entries[] = {"-nodebug"};
    EXPECT_EQ(CreateBannerThread(1, entries), 1);
    EXPECT_EQ(ResumeBannerThread(), 1);
    if (moment == Moment::in_the_wait) {
        EXPECT_TRUE(testsupport::eventually([] { return g_tid != 0; }));
        EXPECT_TRUE(enginetest::asleep(g_tid));
    }
    const auto real_start = std::chrono::steady_clock::now();
    std::atomic<int> stopped{-1};
    std::thread stopper(
        [&] { stopped = RequestBannerThreadExit(GetBannerEvent(kBannerStopEvent), nullptr); });
    const bool ended = testsupport::eventually([&] { return stopped.load() != -1; });
    o.real_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - real_start)
                    .count();
    o.fake_ms = platform::clock_monotonic_ms() - fake_start;
    // A missed stop: move the clock on until every wait has timed out, so
    // the thread and the desktop's stop end and the next row starts clean.
    for (int i = 0; !ended && i < 100 && stopped.load() == -1; ++i) {
        platform::clock_advance_ms(60'000);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stopper.join();
    if (BannerThreadExists()) {
        platform::clock_advance_ms(600'000);
        RequestBannerThreadExit(GetBannerEvent(kBannerStopEvent), nullptr);
    }
    o.stopped = stopped;
    o.went_on = g_went_on;
    banner_set_thread_main_for_tests(nullptr);
    return o;
}

// The checks of a row.
inline void expect_stopped_inside(const Outcome& o) {
    EXPECT_EQ(o.stopped, 1);
    EXPECT_EQ(o.went_on, 0);
    EXPECT_EQ(o.fake_ms, 0);
    EXPECT_LT(o.real_ms, 5000);
}

}  // namespace stoptest
