// One wait over events and plain descriptors, like the Windows wait for
// multiple objects: it reports which item came first, or that the time ran out.
//
// Items are looked at in this order: first the stop and exit items, then the
// others, each group in the order given; the first one ready wins. So a stop
// request wins over every other item that is ready at the same moment.
//
// Time-outs follow platform/clock.h: with the real clock poll's own time-out
// applies; with the fake clock the wait sleeps until an item comes or the
// test advances the clock, and then re-checks its deadline. The waiting
// thread never spins.
#pragma once

#include <cstdint>

#include "platform/event.h"

namespace platform {

inline constexpr int64_t kWaitForever = -1;
// Results other than an item index.
inline constexpr int kWaitFailed = -1;   // bad item, bad handle or a system error
inline constexpr int kWaitTimeout = -2;  // the time-out passed with nothing ready
// At most this many items in one wait.
inline constexpr int kWaitMaxItems = 64;

enum class WaitOn : uint8_t {
    event,     // an event (also a thread's ended event) is set; an auto-reset one is taken
    readable,  // a descriptor has data, or its peer closed, or it has an error
    writable,  // a descriptor takes data, or has an error
    stop,      // an event that wins over the others; the wait reports its index
    exit,      // like stop, but when it comes the calling thread ends (thread_exit(0))
};

struct WaitItem {
    Handle handle;
    WaitOn on;
};

// Index of the item that came, kWaitTimeout or kWaitFailed. timeout_ms is
// kWaitForever or a number of milliseconds (0 looks once and returns).
int wait_any(const WaitItem* items, int count, int64_t timeout_ms);

// wait_any over events only.
int wait_events(const Handle* events, int count, int64_t timeout_ms);

// Whether one event came within the time-out.
bool wait_event(Handle event, int64_t timeout_ms);

// Sleeps the time-out on the seam's clock.
void sleep_ms(int64_t ms);

}  // namespace platform
