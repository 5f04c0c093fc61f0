// The process-wide time-out of device exchanges and the five timer slots (see
// timeouts.h), counted on the monotonic clock of the clock seam: a time-out
// is a duration, which a change of the wall clock (summer time, an operator
// setting the time) must neither end at once nor stretch by the change.
#include "foundation/timeouts.h"

#include <cstdint>

#include "foundation/log.h"
#include "platform/clock.h"

namespace {

constexpr int kSlots = 5;

struct Timer {
    int seconds = -1;  // -1: free
    int64_t start_ms = 0;
};

int g_duration = 0;
int64_t g_start_ms = 0;
int g_check_count = 0;
Timer g_slots[kSlots];

// The duration and one whole second more have passed since the start, as
// when both were counted in whole seconds from the start of a second.
int expired(int64_t start_ms, int seconds) {
    return platform::clock_monotonic_ms() - start_ms >= (int64_t(seconds) + 1) * 1000 ? 1 : 0;
}

bool valid_slot(int slot) {
    return slot >= 0 && slot < kSlots;
}

}  // namespace

int TimeoutSetTimeout(int seconds) {
    g_duration = seconds;
    return TimeoutRestartTimeout();
}

int TimeoutRestartTimeout() {
    g_check_count = 0;
    g_start_ms = platform::clock_monotonic_ms();
    return g_duration;
}

int TimeoutHasExpired() {
    return expired(g_start_ms, g_duration);
}

int TimeoutCheckTimeout(int descriptor) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "TimeoutCheckTimeout", "fd=%d timeout=%d", descriptor, g_duration);
    if (++g_check_count > 100 && diagnostic_label_enabled("timeout"))
        log_printf(3, 0, "", "TimeoutCheckTimeout() setting fd=-1");
    int result = TimeoutHasExpired() ? 2 : 0;
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "TimeoutCheckTimeout", "%d", result);
    return result;
}

int TimeoutAllocateTimer() {
    for (int i = 0; i < kSlots; ++i)
        if (g_slots[i].seconds == -1) {
            g_slots[i].seconds = 0;
            return i;
        }
    return -1;
}

int TimeoutStartTimer(int slot, int seconds) {
    if (!valid_slot(slot)) return seconds;
    g_slots[slot].seconds = seconds;
    g_slots[slot].start_ms = platform::clock_monotonic_ms();
    return seconds;
}

int TimeoutRestartTimer(int slot) {
    if (valid_slot(slot)) g_slots[slot].start_ms = platform::clock_monotonic_ms();
    return 0;
}

int TimeoutTimerExpired(int slot) {
    if (!valid_slot(slot)) return 0;
    return expired(g_slots[slot].start_ms, g_slots[slot].seconds);
}

int TimeoutFreeTimer(int slot) {
    if (valid_slot(slot)) g_slots[slot].seconds = -1;
    return 0;
}
