// The process-wide time-out of device exchanges and the five timer slots (see
// timeouts.h), counted in whole seconds on dtsec texts of the clock seam.
#include "foundation/timeouts.h"

#include <cstdlib>

#include "foundation/log.h"
#include "foundation/datetime.h"
#include "foundation/log.h"

namespace {

constexpr int kSlots = 5;

struct Timer {
    int seconds = -1;  // -1: free
    char start[12] = "";
};

int g_duration = 0;
char g_start[12] = "";
int g_check_count = 0;
Timer g_slots[kSlots];

long now_dtsec() {
    char now[12];
    datetime_now_dtsec(now);
    return std::atol(now);
}

// Start plus duration lies before now, in whole dtsec seconds.
int expired(const char* start, int seconds) {
    return std::atol(start) + seconds < now_dtsec() ? 1 : 0;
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
    datetime_now_dtsec(g_start);
    return g_duration;
}

int TimeoutHasExpired() {
    return expired(g_start, g_duration);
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
    datetime_now_dtsec(g_slots[slot].start);
    return seconds;
}

int TimeoutRestartTimer(int slot) {
    if (valid_slot(slot)) datetime_now_dtsec(g_slots[slot].start);
    return 0;
}

int TimeoutTimerExpired(int slot) {
    if (!valid_slot(slot)) return 0;
    return expired(g_slots[slot].start, g_slots[slot].seconds);
}

int TimeoutFreeTimer(int slot) {
    if (valid_slot(slot)) g_slots[slot].seconds = -1;
    return 0;
}
