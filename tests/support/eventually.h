// Waiting in tests for another thread to reach a state.
//
// The time that passes here is the machine's, not the clock seam's: it only
// bounds how long a test waits for another thread to make progress, so a
// loaded machine (a sanitizer build, parallel tests, two cores) slows a test
// down instead of failing it. Nothing is asserted about how long it took.
#pragma once

#include <sched.h>

#include <chrono>
#include <thread>

namespace testsupport {

// How long a test waits at most for other threads and programs: a minute,
// and three in a sanitizer build, which runs several times slower (its
// tests have three times as long in the harness too).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::chrono::seconds kWaitLimit{180};
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr std::chrono::seconds kWaitLimit{180};
#else
inline constexpr std::chrono::seconds kWaitLimit{60};
#endif
#else
inline constexpr std::chrono::seconds kWaitLimit{60};
#endif

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = kWaitLimit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (int i = 0;; ++i) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > until) return condition();
        if (i < 1000)
            sched_yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace testsupport
