// Date and device-owner follow-ups of the server command loop (see
// record_followups.h).
#include "commands/executors/record_followups.h"

#include <cstring>
#include <string>

#include "database/records/small_records.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/schedules/date.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/wtc.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/hardware_list.h"
#include "engine/messaging/message_stop.h"
#include "engine/sign/message_slots.h"
#include "engine/timers/engine_timers.h"
#include "foundation/log.h"

namespace {

enum class DateChange { added, deleted, updated };

struct DateRow {
    const char* name;
    const char* setcur_error;
};
constexpr DateRow kDateRows[] = {
    {"execute_date_new", "execute_date_new() ---> ERROR %d in bann setcur."},
    {"execute_date_delete", "execute_date_delete() ---> ERROR %d in bann setcur"},
    {"execute_date_update", "execute_date_update() ---> ERROR %d in bann setcur"},
};

// The steps the three date executors share.
void date_change(DateChange change, int from_scheduler) {
    const DateRow& row = kDateRows[int(change)];
    const _wtc* w = db_wtc_record();
    const long date_record = w->dwc_record_num;
    const long message = w->dwc_parent_recno;
    log_printf(1, 1, row.name, "%ld", date_record);
    db_wtc_delete();
    char kind = 0;
    if (change != DateChange::deleted && db_date_setcur(int(date_record)) == date_record)
        kind = db_date_record()->ddt_kind[0];
    // A changed dial-schedule date makes the message processor look at the
    // waiting PBX calls again on its next pass.
    if (change == DateChange::updated && kind == 'd') banner_timer_reload = 1;
    if (from_scheduler) {
        banner_initialize_schedules(0);
        return;
    }
    if (change == DateChange::added && (kind == 'S' || kind == 'L')) return;
    if (db_bann_setcur(int(message)) <= 0) {
        log_printf(3, 1, "", row.setcur_error, db_engine_error);
        return;
    }
    if (change == DateChange::added) log_printf(3, 0, "", "execute_date_new() examine schedules.");
    int slot = -1, fifo = -1;
    if (_hardware* d = sched_find_record(message, 0, &slot, &fifo))
        stop_message(-1, d, slot, fifo, 0, 1, 0);
    else if (change == DateChange::deleted &&
             std::strncmp(db_bann_record()->dbn_kind, "SC", 2) == 0)
        stop_message(message, nullptr, -1, -1, 0, 1, 0);
    EventResetTimers(-1);
    EventDeleteByParentRecord(message, "B");
    banner_schedule_decode_dateisam_to_eventisam(0, 0);
    log_printf(4, 0, row.name, "%d", 0);
}

}  // namespace

void execute_date_new(int from_scheduler) {
    date_change(DateChange::added, from_scheduler);
}
void execute_date_delete(int from_scheduler) {
    date_change(DateChange::deleted, from_scheduler);
}
void execute_date_update(int from_scheduler) {
    date_change(DateChange::updated, from_scheduler);
}

void execute_hardware_device_owner() {
    const long record = db_wtc_record()->dwc_record_num;
    db_wtc_delete();
    _hardware* d = GetHardwareRecord(record);
    if (!d) return;
    const bool read = db_hard_setcur(int(record)) == record;
    std::string owner;
    if (read) {
        const _hard* h = db_hard_record();
        std::memcpy(d->owner, h->device_owner, sizeof d->owner);
        owner.assign(h->device_owner, strnlen(h->device_owner, sizeof h->device_owner));
    }
    log_printf(3, 3, "", "execute_hardware_device_owner() deviceid='%s' PIN='%s' found=%d",
               std::string(d->device_id, strnlen(d->device_id, sizeof d->device_id)).c_str(),
               owner.c_str(), read ? 1 : 0);
}

namespace record_followup_rows {
int date_new(int from_scheduler) {
    execute_date_new(from_scheduler);
    return 0;
}
int date_delete(int from_scheduler) {
    execute_date_delete(from_scheduler);
    return 0;
}
int date_update(int from_scheduler) {
    execute_date_update(from_scheduler);
    return 0;
}
int device_owner(int) {
    execute_hardware_device_owner();
    return 0;
}
}  // namespace record_followup_rows
