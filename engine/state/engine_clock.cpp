// The engine's clock (see engine_clock.h).
#include "engine/state/engine_clock.h"

#include <cstdlib>

#include "foundation/datetime.h"
#include "platform/clock.h"

namespace {

char g_time_text[kDtsecSize] = "";
long g_time = 0;

}  // namespace

long banner_update_current_time() {
    datetime_now_dtsec(g_time_text);
    g_time = std::atol(g_time_text);
    return g_time;
}

const char* banner_current_dtsec_text() {
    return g_time_text;
}

long banner_current_time() {
    return g_time;
}

long banner_now_dtsec(long* seconds, long* microseconds) {
    char text[kDtsecSize];
    datetime_now_dtsec(text);
    if (seconds) *seconds = std::atol(text);
    const long usec = long(platform::clock_realtime().tv_nsec / 1000000) * 1000;
    if (microseconds) *microseconds = usec;
    return usec;
}

long banner_monotonic_seconds() {
    return long(platform::clock_monotonic_ms() / 1000);
}
