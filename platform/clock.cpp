// The clock seam (see clock.h): the machine's clocks, and the fake clock that
// tests set and advance.
//
// Divisions, in order: the fake clock's state and the wake of its watchers;
// the two reads; the test controls (set, advance, back to the real clock);
// the watch list that waits register on; the tests' wait hook.
//
// Rule: every time read of the system comes through here. The fake state is
// one object under one mutex, and only an advance writes to the watchers.
#include "platform/clock.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace platform {
namespace {

struct FakeState {
    std::mutex lock;
    int64_t wall_ns = 0;
    int64_t mono_ms = 0;
    std::vector<int> watchers;
};

std::atomic<bool> g_fake{false};

// The tests' wait hook: calls share the lock, setting a new hook takes it
// alone, so a hook never runs after it has been replaced.
struct WaitHookState {
    std::shared_mutex lock;
    ClockWaitHook hook = nullptr;
    void* context = nullptr;
};
std::atomic<bool> g_hooked{false};

WaitHookState& wait_hook() {
    static WaitHookState s;
    return s;
}

FakeState& fake() {
    static FakeState s;
    return s;
}

int64_t real_mono_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Called with the lock held, so that a watcher that unregisters and closes its
// descriptor can never be written to after it has gone.
void wake_watchers(FakeState& f) {
    const uint64_t one = 1;
    for (int fd : f.watchers) {
        [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
    }
}

}  // namespace

timespec clock_realtime() {
    if (g_fake.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> g(fake().lock);
        timespec ts{};
        ts.tv_sec = time_t(fake().wall_ns / 1000000000);
        ts.tv_nsec = long(fake().wall_ns % 1000000000);
        return ts;
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}

time_t clock_time() {
    return clock_realtime().tv_sec;
}

int64_t clock_monotonic_ms() {
    if (g_fake.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> g(fake().lock);
        return fake().mono_ms;
    }
    return real_mono_ms();
}

void clock_set_fake(time_t wall_seconds) {
    FakeState& f = fake();
    {
        std::lock_guard<std::mutex> g(f.lock);
        if (!g_fake.load()) f.mono_ms = real_mono_ms();
        f.wall_ns = int64_t(wall_seconds) * 1000000000;
        g_fake.store(true, std::memory_order_release);
    }
    clock_advance_ms(0);
}

void clock_advance_ms(int64_t ms) {
    FakeState& f = fake();
    std::lock_guard<std::mutex> g(f.lock);
    if (!g_fake.load()) return;
    f.wall_ns += ms * 1000000;
    f.mono_ms += ms;
    wake_watchers(f);
}

void clock_use_real() {
    FakeState& f = fake();
    std::lock_guard<std::mutex> g(f.lock);
    g_fake.store(false, std::memory_order_release);
    wake_watchers(f);
}

bool clock_is_fake() {
    return g_fake.load(std::memory_order_acquire);
}

void clock_watch(int fd) {
    std::lock_guard<std::mutex> g(fake().lock);
    fake().watchers.push_back(fd);
}

void clock_unwatch(int fd) {
    std::lock_guard<std::mutex> g(fake().lock);
    auto& w = fake().watchers;
    w.erase(std::remove(w.begin(), w.end(), fd), w.end());
}

int clock_watch_count() {
    std::lock_guard<std::mutex> g(fake().lock);
    return int(fake().watchers.size());
}

int64_t clock_remaining_ms(int64_t deadline_ms) {
    return std::max<int64_t>(0, deadline_ms - clock_monotonic_ms());
}

void clock_set_wait_hook(ClockWaitHook hook, void* context) {
    WaitHookState& h = wait_hook();
    std::unique_lock<std::shared_mutex> g(h.lock);
    h.hook = hook;
    h.context = context;
    g_hooked.store(hook != nullptr, std::memory_order_release);
    g.unlock();
    // A wait that began without a hook asks this one (platform/wait.cpp).
    if (hook) {
        FakeState& f = fake();
        std::lock_guard<std::mutex> w(f.lock);
        wake_watchers(f);
    }
}

bool clock_wait_hooked() {
    return g_hooked.load(std::memory_order_acquire) && g_fake.load(std::memory_order_acquire);
}

bool clock_wait_hook_advance(const int* handles, int count, int64_t deadline_ms,
                             bool (*nothing_ready)(void*), void* arg) {
    if (!clock_wait_hooked()) return false;
    WaitHookState& h = wait_hook();
    std::shared_lock<std::shared_mutex> g(h.lock);
    // Taken away since the caller looked: it asked none, and asks the next.
    if (!h.hook) return false;
    const int64_t step = h.hook(h.context, handles, count);
    if (step > 0 && nothing_ready(arg))
        clock_advance_ms(std::min(step, clock_remaining_ms(deadline_ms)));
    return true;
}

}  // namespace platform
