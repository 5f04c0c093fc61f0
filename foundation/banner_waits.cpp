// The waits that take the calling thread's stop (see banner_waits.h).
//
// Divisions, in order: the thread's stop and acting on it; the waits over
// items, one descriptor and a pause. The libcurl transfer that takes the stop
// is in banner_curl.cpp.
//
// Rule: the stop item goes last in the list but platform::wait_any looks at
// stop items first, so a stop wins over a device that keeps talking.
#include "foundation/banner_waits.h"

#include <array>
#include <cstddef>

#include "foundation/banner_events.h"

namespace {

thread_local platform::Handle t_own_stop = platform::kNoHandle;

}  // namespace

void banner_wait_set_thread_stop(platform::Handle event) {
    t_own_stop = event;
}

platform::Handle banner_wait_stop_event() {
    if (t_own_stop != platform::kNoHandle) return t_own_stop;
    return GetBannerWaitEvent(kBannerStopEvent);
}

bool banner_stop_requested() {
    const platform::Handle stop = banner_wait_stop_event();
    return stop != platform::kNoHandle && platform::event_is_set(stop);
}

void banner_stop_came() {
    if (t_own_stop == platform::kNoHandle) ExitBannerThread();
}

int banner_wait_any(const platform::WaitItem* items, int count, int64_t timeout_ms) {
    const platform::Handle stop = banner_wait_stop_event();
    if (stop == platform::kNoHandle) return platform::wait_any(items, count, timeout_ms);
    if (count < 0 || count >= platform::kWaitMaxItems || (count > 0 && !items))
        return platform::kWaitFailed;
    std::array<platform::WaitItem, platform::kWaitMaxItems> all{};
    for (int i = 0; i < count; ++i) all[size_t(i)] = items[i];
    all[size_t(count)] = {stop, platform::WaitOn::stop};
    const int r = platform::wait_any(all.data(), count + 1, timeout_ms);
    if (r != count) return r;
    banner_stop_came();
    return kWaitStopped;
}

int banner_wait_ready(int handle, platform::WaitOn on, int64_t timeout_ms) {
    const platform::WaitItem item{handle, on};
    const int r = banner_wait_any(&item, 1, timeout_ms);
    if (r == 0) return 1;
    if (r == platform::kWaitTimeout) return 0;
    return r == kWaitStopped ? kWaitStopped : -1;
}

bool banner_sleep_ms(int64_t ms) {
    if (ms <= 0) return true;
    return banner_wait_any(nullptr, 0, ms) != kWaitStopped;
}
