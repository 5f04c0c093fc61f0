// The banner thread's nine events, its wait sets and the link mutex (see
// banner_events.h).
//
// The event handles are atomics because the GUI thread creates and signals
// them while the banner thread waits; the wait sets are built by the banner
// thread for itself. ExitBannerThread runs the registered clean-up and ends
// the thread by unwinding from inside the wait that saw the stop.
#include "foundation/banner_events.h"

#include <array>
#include <atomic>
#include <mutex>

#include "foundation/log.h"
#include "platform/clock.h"
#include "platform/mutex.h"
#include "platform/thread.h"
#include "platform/wait.h"

namespace {

using platform::Handle;
using platform::kNoHandle;

std::array<std::atomic<Handle>, kBannerEventCount> g_events = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
// Atomic: every thread's waits look up the stop here (foundation/banner_waits.h).
std::array<std::atomic<Handle>, kBannerEventCount> g_wait_table = {-1, -1, -1, -1, -1,
                                                                   -1, -1, -1, -1};
std::array<std::array<Handle, 3>, 6> g_wait_sets = {
    {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}};
std::mutex g_create_lock;
std::atomic<platform::Mutex*> g_link_mutex{nullptr};
std::atomic<int> g_terminating{0};
std::atomic<void (*)()> g_exit_cleanup{nullptr};

void fill_wait_sets() {
    const auto& w = g_wait_table;
    for (int k = 0; k < 4; ++k) g_wait_sets[k] = {w[k], w[8], kNoHandle};
    g_wait_sets[4] = {w[4], w[5], w[8]};
    g_wait_sets[5] = {w[6], w[7], w[8]};
}

}  // namespace

void CreateBannerEvents() {
    std::lock_guard lock(g_create_lock);
    for (auto& e : g_events)
        if (e == kNoHandle) e = platform::event_create(true, false);
}

Handle GetBannerEvent(int index) {
    return index >= 0 && index < kBannerEventCount ? g_events[index].load() : kNoHandle;
}

Handle GetBannerWaitEvent(int index) {
    return index >= 0 && index < kBannerEventCount ? g_wait_table[index].load() : kNoHandle;
}

Handle* GetBannerWaitSet(unsigned kind) {
    return kind < g_wait_sets.size() ? g_wait_sets[kind].data() : nullptr;
}

void BuildBannerWaitSets() {
    for (int i = 0; i < kBannerEventCount; ++i) g_wait_table[i] = GetBannerEvent(i);
    fill_wait_sets();
}

void ClearBannerWaitSets() {
    for (auto& e : g_wait_table) e = kNoHandle;
    fill_wait_sets();
}

void ResetBannerEvents() {
    for (auto& e : g_events)
        if (e != kNoHandle) platform::event_reset(e);
}

void CloseBannerEvents() {
    std::lock_guard lock(g_create_lock);
    ClearBannerWaitSets();
    for (auto& e : g_events) {
        if (e != kNoHandle) platform::event_close(e);
        e = kNoHandle;
    }
}

int WaitForBannerEvent(int kind, int timeout_ms) {
    if (kind < 0 || kind > 3) return 0;
    const Handle* set = GetBannerWaitSet(unsigned(kind));
    const Handle own = set[0];
    const Handle stop = set[1];
    const int64_t deadline = platform::clock_monotonic_ms() + (timeout_ms > 0 ? timeout_ms : 0);
    for (;;) {
        const platform::WaitItem items[2] = {{own, platform::WaitOn::event},
                                             {stop, platform::WaitOn::stop}};
        const int r = platform::wait_any(items, stop != kNoHandle ? 2 : 1,
                                         platform::clock_remaining_ms(deadline));
        if (r == 1) {
            platform::event_reset(stop);
            ExitBannerThread();
            continue;  // an end is already under way: wait on
        }
        if (own != kNoHandle) platform::event_reset(own);
        return r == 0 ? 1 : 0;
    }
}

void CreateBannerMutex() {
    std::lock_guard lock(g_create_lock);
    if (!g_link_mutex) g_link_mutex = new platform::Mutex;  // lives for the whole process
}

platform::Mutex* GetBannerMutex(int index) {
    return index == 0 ? g_link_mutex.load() : nullptr;
}

void BannerSetExitCleanup(void (*cleanup)()) {
    g_exit_cleanup = cleanup;
}

void BannerClearTerminating() {
    g_terminating = 0;
}

int BannerTerminating() {
    return g_terminating;
}

void ExitBannerThread() {
    if (!platform::on_platform_thread()) {
        log_printf(3, 0, "", "ExitBannerThread() called outside the banner thread.");
        return;
    }
    if (g_terminating.exchange(1)) {
        log_printf(3, 0, "", "Banner thread already being terminated.");
        return;
    }
    if (auto cleanup = g_exit_cleanup.load()) cleanup();
    ResetBannerEvents();
    ClearBannerWaitSets();
    log_printf(3, 0, "", "Banner thread peacefully terminated.");
    platform::thread_exit(0);
}
