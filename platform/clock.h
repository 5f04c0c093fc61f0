// The one seam through which every time read of the system passes.
//
// By default the clock is the machine's. Tests switch it to a fake clock whose
// wall time and monotonic time move only when the test advances them; waits
// that honour time-outs register a wake descriptor so that an advance wakes
// them to re-check their deadline (see clock_watch).
//
// Threads: any. The switch between the machine's clock and the fake one is
// atomic and the fake clock's times and watchers are kept under its lock; tests
// switch and advance it from their own thread while the code under test reads
// it.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

// Wall-clock time since the Unix epoch.
timespec clock_realtime();
// Seconds since the Unix epoch, as time(nullptr) would give.
time_t clock_time();
// Milliseconds of a clock that never goes backwards; the origin is arbitrary.
int64_t clock_monotonic_ms();

// Test control. clock_set_fake freezes time at the given wall time; the
// monotonic time keeps its value across the switch so running deadlines stay sane.
void clock_set_fake(time_t wall_seconds);
void clock_advance_ms(int64_t ms);
void clock_use_real();
bool clock_is_fake();

// A waiter that sleeps with a deadline registers an eventfd (or any
// descriptor written with an 8-byte counter) here; every advance of a fake
// clock writes 1 to each registered descriptor. With the real clock nothing is
// written and poll time-outs apply as usual.
void clock_watch(int fd);
void clock_unwatch(int fd);
// How many waiters are registered now (tests: a thread has entered its timed wait).
int clock_watch_count();

// Milliseconds left until a monotonic deadline, never negative.
int64_t clock_remaining_ms(int64_t deadline_ms);

// Test seam: a fake clock that moves when the code under test waits on it.
// A wait with a deadline on the fake clock (platform::wait_any) that finds
// nothing ready calls the hook once, on the waiting thread, before it
// sleeps, with the descriptors the wait is on. The hook lets the test's
// fakes finish answering what the code sent them and answers how far the
// clock may move (0: not at all); the wait then looks at its items once
// more and, with still nothing ready, advances the clock by that much, or to
// its deadline when that is nearer. Without a hook, and always with the real
// clock, none of this runs. Setting a hook (null removes it) returns once no
// call of the previous one is running and no step it allowed is still to be
// made: a test that swaps a hook of big steps for one of small steps never
// sees the clock jump by a big step after the swap. A wait that began while
// no hook was set is woken and asks the new one.
using ClockWaitHook = int64_t (*)(void* context, const int* handles, int count);
void clock_set_wait_hook(ClockWaitHook hook, void* context);
// Whether a hook is set and the clock is fake.
bool clock_wait_hooked();
// Calls the hook and, when it allows a step and nothing_ready(arg) still
// holds, advances the clock by the step or to the deadline, whichever is
// nearer; all before the hook can be replaced. Nothing when none is set.
// Answers whether a hook was asked: false when none was set, also when the
// test took it away after the caller saw it, and the wait is then to ask the
// one set next (setting it wakes the wait).
bool clock_wait_hook_advance(const int* handles, int count, int64_t deadline_ms,
                             bool (*nothing_ready)(void*), void* arg);

}  // namespace platform
