// Events, the one wait over events and descriptors on both clocks, threads
// that start suspended and end from inside a wait, and the recursive mutex.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/mutex.h"
#include "platform/thread.h"
#include "platform/wait.h"
#include "tests/support/eventually.h"
#include "tests/support/thread_state.h"

using namespace platform;

namespace {

struct Events {
    Handle h[3];
    explicit Events(bool manual) {
        for (auto& e : h) e = event_create(manual, false);
    }
    ~Events() {
        for (auto e : h) event_close(e);
    }
};

struct FakeClock {
    FakeClock() { clock_set_fake(1'700'000'000); }
    ~FakeClock() { clock_use_real(); }
};

TEST(Event, ManualStaysSetAutoIsTakenOnce) {
    Handle manual = event_create(true, false);
    Handle autoe = event_create(false, true);
    ASSERT_NE(manual, kNoHandle);
    ASSERT_NE(autoe, kNoHandle);
    EXPECT_EQ(event_kind(manual), EventKind::manual_reset);
    EXPECT_EQ(event_kind(autoe), EventKind::auto_reset);

    EXPECT_FALSE(wait_event(manual, 0));
    ASSERT_TRUE(event_set(manual));
    ASSERT_TRUE(event_set(manual));
    EXPECT_TRUE(wait_event(manual, 0));
    EXPECT_TRUE(wait_event(manual, 0));
    EXPECT_TRUE(event_reset(manual));
    EXPECT_FALSE(event_is_set(manual));
    EXPECT_FALSE(wait_event(manual, 0));

    EXPECT_TRUE(event_is_set(autoe));  // looking does not take it
    EXPECT_TRUE(wait_event(autoe, 0));
    EXPECT_FALSE(wait_event(autoe, 0));

    EXPECT_TRUE(event_close(manual));
    EXPECT_TRUE(event_close(autoe));
    EXPECT_FALSE(event_set(manual));
    EXPECT_EQ(event_kind(manual), EventKind::none);
}

TEST(Wait, ReportsTheFirstReadyItemAndStopWinsOverAll) {
    Events ev(true);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);

    const WaitItem items[] = {{ev.h[0], WaitOn::event},
                              {sv[0], WaitOn::readable},
                              {ev.h[1], WaitOn::event},
                              {ev.h[2], WaitOn::stop}};
    EXPECT_EQ(wait_any(items, 4, 0), kWaitTimeout);

    ASSERT_EQ(write(sv[1], "x", 1), 1);
    EXPECT_EQ(wait_any(items, 4, 0), 1);
    event_set(ev.h[1]);
    EXPECT_EQ(wait_any(items, 4, 0), 1);  // lowest index of those ready
    event_set(ev.h[0]);
    EXPECT_EQ(wait_any(items, 4, 0), 0);
    event_set(ev.h[2]);
    EXPECT_EQ(wait_any(items, 4, kWaitForever), 3);  // the stop, though listed last

    const WaitItem writable[] = {{sv[0], WaitOn::writable}};
    EXPECT_EQ(wait_any(writable, 1, 0), 0);

    // A peer that closed makes the descriptor readable (the read then sees the end).
    char c;
    ASSERT_EQ(read(sv[0], &c, 1), 1);
    const WaitItem readable[] = {{sv[0], WaitOn::readable}};
    EXPECT_EQ(wait_any(readable, 1, 0), kWaitTimeout);
    close(sv[1]);
    EXPECT_EQ(wait_any(readable, 1, 0), 0);
    close(sv[0]);
}

TEST(Wait, BadItemsFail) {
    Handle e = event_create(true, false);
    const WaitItem not_event[] = {{0, WaitOn::event}};  // a descriptor that is not an event
    EXPECT_EQ(wait_any(not_event, 1, 0), kWaitFailed);
    const WaitItem negative[] = {{-1, WaitOn::readable}};
    EXPECT_EQ(wait_any(negative, 1, 0), kWaitFailed);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    close(p[0]);
    close(p[1]);
    const WaitItem closed[] = {{e, WaitOn::event}, {p[0], WaitOn::readable}};
    EXPECT_EQ(wait_any(closed, 2, 0), kWaitFailed);
    EXPECT_EQ(wait_any(nullptr, 1, 0), kWaitFailed);
    EXPECT_EQ(wait_any(closed, kWaitMaxItems + 1, 0), kWaitFailed);
    event_close(e);
}

// A waiter on a platform thread; records what the wait gave and when.
struct Waiter {
    Handle event = kNoHandle;
    int64_t timeout = 0;
    std::atomic<int> result{99};
    std::atomic<int64_t> started_ms{0};
    std::atomic<int64_t> ended_ms{0};
    std::atomic<pid_t> tid{0};
    std::atomic<int64_t> cpu_ns{-1};

    static int run(void* p) {
        auto* w = static_cast<Waiter*>(p);
        w->tid = gettid();
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        w->started_ms = clock_monotonic_ms();
        const WaitItem items[] = {{w->event, WaitOn::event}};
        w->result = wait_any(items, 1, w->timeout);
        w->ended_ms = clock_monotonic_ms();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        w->cpu_ns = (b.tv_sec - a.tv_sec) * 1'000'000'000LL + (b.tv_nsec - a.tv_nsec);
        return 0;
    }

    // A waiter on an event of its own, its thread started and its start
    // time read (null when the thread could not be made).
    static auto start(Waiter& w, bool manual_reset, int64_t timeout) {
        w.event = event_create(manual_reset, false);
        w.timeout = timeout;
        auto t = Thread::create(&Waiter::run, &w, false);
        while (t && (w.tid == 0 || w.started_ms == 0)) sched_yield();
        return t;
    }
};

// Waits (yielding, bounded) until the thread sleeps in the kernel.
bool seen_asleep(pid_t tid) {
    return testsupport::eventually([tid] { return testsupport::thread_state(tid) == 'S'; });
}

TEST(Wait, FakeClockTimeOutEndsExactlyAtTheDeadlineAndTheWaiterSleeps) {
    FakeClock fake;
    Waiter w;
    auto t = Waiter::start(w, true, 60'000);
    ASSERT_TRUE(t);
    for (int i = 0; i < 59; ++i) {
        ASSERT_TRUE(seen_asleep(w.tid)) << "the waiter never slept";
        EXPECT_FALSE(t->has_ended());
        clock_advance_ms(1000);
    }
    ASSERT_TRUE(seen_asleep(w.tid));
    clock_advance_ms(1000);
    ASSERT_TRUE(t->join());
    EXPECT_EQ(w.result, kWaitTimeout);
    EXPECT_GE(w.ended_ms - w.started_ms, 60'000);
    // Sixty wake-ups and re-checks, no spinning: a few milliseconds of CPU at most.
    EXPECT_GE(w.cpu_ns, 0);
    EXPECT_LT(w.cpu_ns, 200'000'000);
    event_close(w.event);
}

TEST(Wait, EventEndsAFakeClockWaitBeforeItsTimeOut) {
    FakeClock fake;
    Waiter w;
    auto t = Waiter::start(w, false, 5000);
    ASSERT_TRUE(t);
    ASSERT_TRUE(seen_asleep(w.tid));
    event_set(w.event);
    ASSERT_TRUE(t->join());
    EXPECT_EQ(w.result, 0);
    EXPECT_FALSE(event_is_set(w.event));  // the auto-reset event was taken
    event_close(w.event);
}

TEST(Wait, AnAutoResetEventReleasesOneWaiterPerSet) {
    Waiter a, b;
    a.event = b.event = event_create(false, false);
    a.timeout = b.timeout = kWaitForever;
    auto ta = Thread::create(&Waiter::run, &a, false);
    auto tb = Thread::create(&Waiter::run, &b, false);
    while (a.tid == 0 || b.tid == 0) sched_yield();
    ASSERT_TRUE(seen_asleep(a.tid));
    ASSERT_TRUE(seen_asleep(b.tid));
    event_set(a.event);
    const Handle ends[] = {ta->ended_event(), tb->ended_event()};
    const int first = wait_events(ends, 2, kWaitForever);
    ASSERT_TRUE(first == 0 || first == 1);
    Thread& other = first == 0 ? *tb : *ta;
    Waiter& other_waiter = first == 0 ? b : a;
    ASSERT_TRUE(seen_asleep(other_waiter.tid));
    EXPECT_FALSE(other.has_ended());  // the one set was taken by one waiter only
    event_set(a.event);
    ASSERT_TRUE(ta->join());
    ASSERT_TRUE(tb->join());
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(b.result, 0);
    event_close(a.event);
}

TEST(Wait, RealClockTimeOutAndSleep) {
    Handle e = event_create(true, false);
    const int64_t t0 = clock_monotonic_ms();
    EXPECT_FALSE(wait_event(e, 20));
    EXPECT_GE(clock_monotonic_ms() - t0, 20);
    event_close(e);

    FakeClock fake;
    const int64_t f0 = clock_monotonic_ms();
    sleep_ms(0);
    EXPECT_EQ(clock_monotonic_ms(), f0);
}

// The tests' wait hook: a fake clock moved by the waits themselves. The
// hook runs once per wait that found nothing ready; what a fake answers
// meanwhile wins over the time-out, and the clock moves by the hook's step
// or to the deadline, whichever is nearer.
struct HookState {
    int calls = 0;
    int64_t step = INT64_MAX;
    Handle answer = kNoHandle;  // set from inside the hook, as a fake answering
};

int64_t count_and_answer(void* p, const int*, int) {
    auto* h = static_cast<HookState*>(p);
    ++h->calls;
    if (h->answer != kNoHandle) event_set(h->answer);
    return h->step;
}

struct WaitHook {
    explicit WaitHook(HookState& h) { clock_set_wait_hook(&count_and_answer, &h); }
    ~WaitHook() { clock_set_wait_hook(nullptr, nullptr); }
};

TEST(Wait, AHookedFakeClockMovesToTheDeadlineOnlyWhenNothingIsReady) {
    struct Case {
        const char* what;
        bool set_before, answer_in_hook;
        bool came;
        int calls;
        int64_t moved;
    };
    const Case cases[] = {
        {"nothing comes: the clock runs to the deadline", false, false, false, 1, 5000},
        {"already set: no hook, no time", true, false, true, 0, 0},
        {"the fake answers in the hook: no time", false, true, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock fake;
        HookState h;
        WaitHook hook(h);
        Handle e = event_create(true, c.set_before);
        if (c.answer_in_hook) h.answer = e;
        const int64_t t0 = clock_monotonic_ms();
        EXPECT_EQ(wait_event(e, 5000), c.came);
        EXPECT_EQ(h.calls, c.calls);
        EXPECT_EQ(clock_monotonic_ms() - t0, c.moved);
        event_close(e);
    }
    // The real clock never asks the hook.
    HookState h;
    WaitHook hook(h);
    Handle e = event_create(true, false);
    EXPECT_FALSE(wait_event(e, 1));
    EXPECT_EQ(h.calls, 0);
    event_close(e);
}

TEST(Wait, AHookStepShorterThanTheTimeOutLeavesTheRestToOtherAdvances) {
    FakeClock fake;
    HookState h;
    h.step = 2000;
    WaitHook hook(h);
    Waiter w;
    auto t = Waiter::start(w, true, 5000);
    ASSERT_TRUE(t);
    ASSERT_TRUE(
        testsupport::eventually([&] { return clock_monotonic_ms() == w.started_ms + 2000; }));
    ASSERT_TRUE(seen_asleep(w.tid));
    EXPECT_FALSE(t->has_ended());
    clock_advance_ms(3000);
    ASSERT_TRUE(t->join());
    EXPECT_EQ(w.result, kWaitTimeout);
    EXPECT_EQ(w.ended_ms - w.started_ms, 5000);
    EXPECT_EQ(h.calls, 1);
    event_close(w.event);
}

// A test that swaps its hook (one driver for another) leaves a moment
// without one; a wait that began in it asks the hook set after, and does not
// sleep on the fake clock, which nothing else moves, for good.
TEST(Wait, AWaitThatBeganWithoutAHookAsksTheOneSetAfter) {
    FakeClock fake;
    HookState h;
    Waiter w;
    auto t = Waiter::start(w, true, 5000);
    ASSERT_TRUE(t);
    ASSERT_TRUE(seen_asleep(w.tid));
    EXPECT_EQ(clock_monotonic_ms(), w.started_ms);
    {
        WaitHook hook(h);
        const bool ended = testsupport::eventually([&] { return t->has_ended(); });
        if (!ended) clock_advance_ms(w.timeout);  // frees the waiter to end the test
        EXPECT_TRUE(ended) << "the wait never asked the hook set after it began";
    }
    ASSERT_TRUE(t->join());
    EXPECT_EQ(w.result, kWaitTimeout);
    EXPECT_EQ(w.ended_ms - w.started_ms, 5000);
    EXPECT_EQ(h.calls, 1);
    event_close(w.event);
}

// A test that swaps a hook of big steps for one of small ones (a road test
// that lets half a minute pass, then counts the seconds a sign takes) must
// never see a big step land after the swap: the swap returns only once the
// step the old hook allowed is made. Here the wait's last look at its items
// stands still while the swap is asked for.
int64_t big_step(void*, const int*, int) {
    return 10'000;
}
int64_t small_step(void*, const int*, int) {
    return 500;
}

TEST(Wait, AStepTheReplacedHookAllowedIsMadeBeforeTheSwapReturns) {
    FakeClock fake;
    clock_set_wait_hook(&big_step, nullptr);
    const int64_t t0 = clock_monotonic_ms();
    struct Look {
        std::atomic<bool> entered{false}, released{false};
    } look;
    std::thread waiter([&] {
        const int none[] = {-1};
        clock_wait_hook_advance(
            none, 0, t0 + 60'000,
            [](void* p) {
                auto* l = static_cast<Look*>(p);
                l->entered = true;
                while (!l->released) sched_yield();
                return true;
            },
            &look);
    });
    ASSERT_TRUE(testsupport::eventually([&] { return look.entered.load(); }));
    std::atomic<pid_t> tid{0};
    std::atomic<bool> swapped{false};
    std::atomic<int64_t> clock_at_swap{-1};
    std::thread swapper([&] {
        tid = gettid();
        clock_set_wait_hook(&small_step, nullptr);
        clock_at_swap = clock_monotonic_ms();
        swapped = true;
    });
    // The swap has returned, or waits for the hook's lock.
    EXPECT_TRUE(testsupport::eventually(
        [&] { return swapped.load() || (tid != 0 && testsupport::thread_state(tid) == 'S'); }));
    look.released = true;
    waiter.join();
    swapper.join();
    EXPECT_EQ(clock_at_swap.load() - t0, 10'000) << "the old hook's step came after the swap";
    clock_set_wait_hook(nullptr, nullptr);
}

// A test swaps its hook (a road test changes the step while the node is in
// a wait): a wait that looked for a hook just as the old one was taken away
// asked none, and must ask the new one when it is set, or it sleeps on a
// clock nothing moves any more. Here the hook comes and goes without pause
// while a thread sleeps a hundred times; each sleep must end.
int64_t any_step(void*, const int*, int) {
    return 1'000;
}

TEST(Wait, AWaitThatFoundItsHookTakenAwayAsksTheNextOne) {
    constexpr int kSleeps = 20'000;
    FakeClock fake;
    std::atomic<int> slept{0};
    std::thread sleeper([&] {
        for (int i = 0; i < kSleeps; ++i) {
            sleep_ms(100);
            ++slept;
        }
    });
    int swaps = 0;
    const bool all_ended = testsupport::eventually([&] {
        clock_set_wait_hook(nullptr, nullptr);
        clock_set_wait_hook(&any_step, nullptr);
        ++swaps;
        return slept.load() == kSleeps;
    });
    // A sleeper left asleep still gets its step, so that it can be joined.
    if (!all_ended) clock_advance_ms(100'000'000);
    sleeper.join();
    clock_set_wait_hook(nullptr, nullptr);
    EXPECT_TRUE(all_ended) << "a sleep never ended: " << slept.load() << " of " << kSleeps
                           << " after " << swaps << " swaps";
}

// ---- threads ----

std::atomic<int> g_ran{0};
std::atomic<int> g_unwound{0};

struct CountsUnwinding {
    ~CountsUnwinding() { ++g_unwound; }
};

int returns_seven(void*) {
    ++g_ran;
    return 7;
}

void deep_exit(int depth, int code) {
    if (depth < 0) return;
    CountsUnwinding guard;
    if (depth == 0) thread_exit(code);
    deep_exit(depth - 1, code);
}

int exits_from_depth(void*) {
    try {
        deep_exit(5, 42);
    } catch (const std::exception&) {
        return 1;  // a typed catch must not see the thread's end
    }
    return 2;
}

int exits_from_a_wait(void* p) {
    CountsUnwinding guard;
    Handle stop = *static_cast<Handle*>(p);
    Handle never = event_create(true, false);
    const WaitItem items[] = {{never, WaitOn::event}, {stop, WaitOn::exit}};
    wait_any(items, 2, kWaitForever);
    event_close(never);
    return 3;  // not reached: the stop ended the thread
}

TEST(Thread, CreatedSuspendedRunsOnlyAfterResume) {
    g_ran = 0;
    auto t = Thread::create(&returns_seven, nullptr, true, 8192);
    ASSERT_TRUE(t);
    int code = -1;
    EXPECT_FALSE(t->exit_code(&code));
    EXPECT_FALSE(t->join(0));
    EXPECT_EQ(g_ran, 0);
    EXPECT_EQ(t->resume(), 1);
    EXPECT_LE(t->resume(), 0);
    ASSERT_TRUE(t->join());
    EXPECT_EQ(g_ran, 1);
    EXPECT_TRUE(t->exit_code(&code));
    EXPECT_EQ(code, 7);
    EXPECT_TRUE(event_is_set(t->ended_event()));
}

TEST(Thread, NeverResumedThreadIsEndedWithoutRunning) {
    g_ran = 0;
    {
        auto t = Thread::create(&returns_seven, nullptr, true);
        ASSERT_TRUE(t);
    }
    EXPECT_EQ(g_ran, 0);
}

TEST(Thread, ExitUnwindsFromAnyDepthPastTypedCatches) {
    g_unwound = 0;
    auto t = Thread::create(&exits_from_depth, nullptr, false);
    ASSERT_TRUE(t->join());
    int code = 0;
    ASSERT_TRUE(t->exit_code(&code));
    EXPECT_EQ(code, 42);
    EXPECT_EQ(g_unwound, 6);
}

TEST(Thread, ExitItemEndsTheWaitingThreadAndItsEndCanBeWaitedOn) {
    g_unwound = 0;
    Handle stop = event_create(true, false);
    auto t = Thread::create(&exits_from_a_wait, &stop, false);
    Handle other = event_create(true, false);
    const WaitItem items[] = {{other, WaitOn::event}, {t->ended_event(), WaitOn::event}};
    EXPECT_EQ(wait_any(items, 2, 0), kWaitTimeout);
    event_set(stop);
    EXPECT_EQ(wait_any(items, 2, kWaitForever), 1);
    ASSERT_TRUE(t->join());
    int code = -1;
    t->exit_code(&code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(g_unwound, 1);
    EXPECT_FALSE(on_platform_thread());
    event_close(stop);
    event_close(other);
}

TEST(Thread, IdsDiffer) {
    auto a = Thread::create(&returns_seven, nullptr, true);
    auto b = Thread::create(&returns_seven, nullptr, true);
    EXPECT_NE(a->id(), b->id());
}

TEST(MutexTest, OwnerMayTakeItAgain) {
    Mutex m;
    m.lock();
    EXPECT_TRUE(m.try_lock());
    m.unlock();
    m.unlock();
    EXPECT_TRUE(m.try_lock());
    m.unlock();
}

}  // namespace
