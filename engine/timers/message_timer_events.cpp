// The message and card-access timer events (see message_timer_events.h). The
// device-state writes go through the driver table, as every engine write of a
// state file does; the summary of the states is written after each change.
#include "engine/timers/message_timer_events.h"

#include <cstdio>

#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "engine/state/engine_clock.h"
#include "engine/state/device_drivers.h"
#include "engine/timers/engine_timers.h"
#include "foundation/config.h"
#include "messages/web_state.h"

namespace {

int g_card_access_seconds = -1;  // -1 until read

// A timer of the kind due after the seconds, owned by "SYSADMIN".
void add_timer(int kind, const char* type, long seconds) {
    char due[12];
    std::snprintf(due, sizeof due, "%11ld", banner_current_time() + seconds);
    banner_event_add(kind, " ", type, due, nullptr, 0, 0, "SYSADMIN  ", nullptr, 0);
}

void write_state(int state) {
    device_drivers().write_device_state(state);
    BannerWriteDeviceStateChange();
}

}  // namespace

void banner_add_message_event(int mode, long hardware_record) {
    if (mode == 0) {
        write_state(1);
        const _bann* b = db_bann_record();
        const long duration = b && b->dbn_duration > 0 ? b->dbn_duration : 86400;
        add_timer(23, "M", duration);
        EventResetTimers(23);
    } else if (mode == 3 && hardware_record > 0) {
        if (db_hard_setcur(int(hardware_record)) == hardware_record) write_state(3);
    }
}

int banner_add_card_access_event() {
    if (g_card_access_seconds < 0)
        g_card_access_seconds = config_get_int(nullptr, "TGBANNER_CARD_ACCESS_DURATION", 10);
    add_timer(25, "N", g_card_access_seconds);
    EventResetTimers(25);
    return 0;
}

void message_timer_events_reset() {
    g_card_access_seconds = -1;
}
