// The desktop hot-key alarm (see hot_key_alarm.h).
//
// The alarm's end is an event of timer kind 24 (type "K"), due when the
// alarm message's duration has run out; a whole day when the message has no
// duration of its own.
#include "engine/timers/hot_key_alarm.h"

#include <cstring>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/messages/bann.h"
#include "database/tables/schedules/event.h"
#include "engine/state/device_drivers.h"
#include "engine/timers/engine_timers.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/web_state.h"

namespace {

constexpr int kHotKeyTimerKind = 24;
constexpr long kDefaultAlarmSeconds = 86400;

// Writes the alarm state of the current hardware record and its summary.
void write_alarm(int state) {
    _hard* h = db_hard_record();
    device_drivers().write_device_state(state);
    h->device_alarm_status = static_cast<signed char>(state);
    db_hard_write();
    BannerWriteDeviceStateChange();
}

int start_alarm(const char* device_id) {
    if (!device_id || db_hard_find_deviceid(device_id, 0) <= 0) return -1;
    const std::string node = field_text(db_hard_record()->node_name, 16);
    const int record = db_hard_getcur();
    if (db_hard_find_node_port(node.c_str(), kinds::virtual_sign, nullptr) <= 0) return -1;
    if (db_hard_setcur(record) <= 0) return -1;
    const _bann* message = db_bann_record();
    long seconds = message ? message->dbn_duration : 0;
    if (seconds <= 0) seconds = kDefaultAlarmSeconds;
    write_alarm(1);
    char stop[kDtsecSize];
    datetime_now_plus_dtsec(stop, seconds);
    banner_event_add(kHotKeyTimerKind, " ", "K", nullptr, stop, 0, record, "SYSADMIN  ", nullptr,
                     0);
    EventResetTimers(kHotKeyTimerKind);
    return 1;
}

void stop_alarm(long record) {
    if (record <= 0) return;
    if (db_hard_setcur(int(record)) <= 0) {
        log_printf(3, 0, "", "BannerHotKeyAlarm() HotKey stop not found.");
        return;
    }
    write_alarm(0);
    log_printf(3, 1, "", "HotKey Stop deviceid='%s'",
               field_text(db_hard_record()->deviceid, 31).c_str());
}

}  // namespace

int BannerHotKeyAlarm(int mode, const char* device_id, long record) {
    switch (mode) {
        case 0: return start_alarm(device_id);
        case 3: EventDeleteByParentRecord(record, "K"); break;
        case 8: stop_alarm(record); break;
        default: break;
    }
    return -1;
}
