// Engine timers, events and schedules (see engine_timers.h).
//
// Event records are written field by field, in the fields the message
// processing reads them from; the message record's own values are copied by
// their names. Schedules are rebuilt whole: the events of the schedule
// kinds are deleted and made again from every scheduled message's date
// records and from the shut-off records. Date and message walks end quietly
// at the first record that no longer matches what they positioned at.
#include "engine/timers/engine_timers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/schedules/date.h"
#include "database/tables/schedules/event.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/state/server_message_fields.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/dial_schedule.h"

timer_kind timer_kind_table[TIMER_KIND_COUNT + 1] = {
    {"NORMAL STOP", 4, 2, 0},          {"DAILY START", 1, 1, 0},
    {"DAILY STOP", 1, 2, 0},           {"EXEMPT START", 2, 1, 0},
    {"EXEMPT STOP", 2, 2, 0},          {"STANDARD START", 3, 1, 0},
    {"STANDARD STOP", 3, 2, 0},        {"PBX INTERCOM CALLS", 8, 1, 0},
    {"PBX CALLS", 7, 1, 0},            {"AUDIO INTERVAL", 10, 1, 0},
    {"SHUTOFF START", 5, 1, 0},        {"SHUTOFF STOP", 5, 2, 0},
    {"BUTTON CHECKIN", 6, 2, 0},       {"CAM RECORD", 11, 2, 0},
    {"PLAYTIME OVER", 12, 2, 0},       {"VISIBLE START", 13, 1, 0},
    {"VISIBLE STOP", 14, 2, 0},        {"OLD MESSAGE", 15, 2, 0},
    {"LOCATOR", 17, 2, 0},             {"FLASHER DURATION", 16, 2, 0},
    {"STREAM RESTART", 18, 1, 0},      {"SYNC VIDEO START", 19, 1, 0},
    {"SOUND METER", 20, 2, 0},         {"AVPA CONTACT", 21, 2, 0},
    {"SIGNAL LIGHT", 22, 2, 0},        {"CAMERA MOTION STOP", 23, 2, 0},
    {"HOTKEY STOP", 24, 2, 0},         {"CARD ACCESS STOP", 25, 2, 0},
    {"LIVE VIDEO START", 26, 1, 0},    {"BUTTON DOOR DELAY", 27, 2, 0},
    {"BUTTON EN4080 DELAY", 28, 2, 0}, {"BUTTON SONITOR DEBOUNCE", 29, 2, 0},
    {"RESEND USER DEVICES", 30, 2, 0}, {nullptr, 0, 0, 0},
};
int banner_timer_reload = 0;

namespace {

BannerShutoffState shutoff_state;

// The range marker of the period that bounds a weekday schedule.
constexpr std::uint8_t kWindowMarker = 'D';
constexpr char kNoEnd[] = " 1999999999";

long text_number(const char* text) {
    return text ? std::atol(text) : 0;
}
bool own_date(const _date& d) {
    return std::strncmp(d.res_id, db_system_code, sizeof d.res_id) == 0;
}
bool weekday_flag_on(char c) {
    return c != 0 && c != ' ' && c != 'N' && c != 'n';
}
// A one-letter code field: the first letter of the text and a NUL.
void put_letter(char (&field)[2], const char* text) {
    field[0] = text && *text ? text[0] : 0;
    field[1] = 0;
}

// Fills the event record of one phase and adds it.
int add_event(int kind, const char* code, const char* type, int phase, const char* due,
              long start_number, long stop_number, const std::string& parent,
              const std::string& key, long value, long value2) {
    _event* e = db_event_record();
    const _date* d = db_date_record();
    if (!e) return -1;
    std::memcpy(e->res_id, db_system_code, sizeof e->res_id);
    tables::put(e->dev_due, due);
    tables::put(e->dev_parent, parent.c_str());
    tables::put(e->dev_owner_pin, key.c_str());
    tables::put(e->dev_pin2, bann_field_text(&_bann::dbn_pin).c_str());
    char now[kDtsecSize];
    datetime_now_dtsec(now);
    tables::put(e->dev_start, now);
    e->dev_kind = std::uint8_t(kind);
    put_letter(e->dev_type, type);
    e->dev_selector = std::uint8_t(phase);
    tables::put_recno(e->dev_subject, long(bann_field(&_bann::dbn_source_record)));
    e->dev_limit_1 = bann_field(&_bann::dbn_priority);
    e->dev_limit_2 = bann_field(&_bann::dbn_later_priority);
    e->dev_number = bann_field(&_bann::dbn_priority_hold);
    e->dev_duration = bann_field(&_bann::dbn_duration);
    e->dev_date_record = d ? db_date_getcur() : 0;
    e->dev_start_number = std::int32_t(start_number);
    e->dev_stop_number = std::int32_t(stop_number);
    std::int32_t mask = 0;
    if (d) {
        for (int i = 0; i < 7; ++i) {
            const std::uint8_t flag = d->ddt_weekdays[i];
            if (flag == '1' || flag == 'Y' || flag == 'y') mask |= 1 << i;
        }
        static_assert(sizeof e->dev_weekdays == sizeof d->ddt_weekdays);
        std::memcpy(e->dev_weekdays, d->ddt_weekdays, sizeof e->dev_weekdays);
    }
    e->dev_weekday_mask = mask;
    e->dev_value = std::int32_t(value);
    tables::put(e->dev_code, "");
    put_letter(e->dev_blank, code);
    e->dev_value2 = std::int32_t(value2);
    const int result = db_event_add();
    if (result < 0) log_printf(3, 0, "", "---> ERROR %d ADD IN event_add", db_event_seterror());
    return result;
}

}  // namespace

BannerShutoffState& banner_shutoff_state() {
    return shutoff_state;
}

void engine_timers_reset() {
    for (timer_kind* t = timer_kind_table; t->kind; ++t) t->due = 0;
    banner_timer_reload = 0;
}

void EventResetTimers(int kind) {
    for (timer_kind* t = timer_kind_table; t->kind; ++t)
        if ((kind < 0 || t->kind == kind) && t->due > 0) t->due = 0;
    if (kind == 7 || kind == 8) banner_timer_reload = 1;
}

int banner_event_add(int kind, const char* code, const char* type, const char* start,
                     const char* stop, int restart_check, long value, const char* key,
                     _hardware* device, long value2) {
    std::string parent, event_key = key ? key : "";
    char number[12];
    switch (kind) {
    case 6: case 20: case 25: case 27: case 28: case 29:
        std::snprintf(number, sizeof number, "%11ld", long(db_hard_getcur()));
        parent = number;
        break;
    case 12:
        std::snprintf(number, sizeof number, "%11ld", long(device ? device->record_number : 0));
        parent = number;
        break;
    case 30:
        std::snprintf(number, sizeof number, "%11ld", long(db_bann_getcur()));
        parent = number;
        break;
    case 23: case 24:
        event_key.clear();
        break;
    default:
        std::snprintf(number, sizeof number, "%11ld", long(db_bann_getcur()));
        parent = number;
        event_key = bann_field_text(&_bann::dbn_launched_by);
        break;
    }
    const long start_number = start && *start ? text_number(start) : 0;
    const long stop_number = stop && *stop ? text_number(stop) : 0;
    bool write_start = start && *start;
    if (write_start && restart_check && bann_field(&_bann::dbn_start_time) >= start_number) {
        log_printf(3, 0, "", "RESTART detected message had already started %s %s %s",
                   bann_field_text(&_bann::dbn_kind).c_str(),
                   bann_field_text(&_bann::dbn_directory).c_str(),
                   bann_field_text(&_bann::dbn_name).c_str());
        write_start = false;
    }
    int result = 0;
    if (write_start)
        result = add_event(kind, code, type, 1, start, start_number, stop_number, parent,
                           event_key, value, value2);
    if (stop && *stop)
        result = add_event(kind, code, type, 2, stop, start_number, stop_number, parent,
                           event_key, value, value2);
    return result;
}

long banner_process_next_due(int kind, int phase) {
    _event* e = db_event_record();
    if (e) {
        db_event_setkey(0);
        std::memset(e, 0, sizeof *e);
        std::memcpy(e->res_id, db_system_code, sizeof e->res_id);
        e->dev_kind = std::uint8_t(kind);
        e->dev_selector = std::uint8_t(phase);
        const db_read_watch read;
        if (db_event_find() > 0 && std::strncmp(e->res_id, db_system_code, 4) == 0 &&
            e->dev_kind == kind && e->dev_selector == phase)
            return tables::number(e->dev_due);
        // A read that failed found nothing out: an alert's start or stop
        // may be due in seconds, so the kind is looked at again at once
        // rather than five minutes on.
        if (read.failed()) {
            log_printf(3, 0, "", "Due time of timer kind %d phase %d not read: looked for again",
                       kind, phase);
            return banner_current_time();
        }
    }
    return banner_current_time() + 300;
}

int banner_process_hook(int, int) {
    return 0;
}

long GetCurrentDtsec(long seconds) {
    char today[kDtsecSize], now[kDtsecSize];
    datetime_today_dtsec(today);
    datetime_now_dtsec(now);
    const long midnight = std::atol(today), at = std::atol(now);
    return at - (at - midnight) % 60 + seconds;
}

void banner_initialize_schedules(int restarting) {
    log_printf(3, 0, "", "banner_initialize_schedules() restarting=%d", restarting);
    EventResetTimers(-1);
    shutoff_state = BannerShutoffState{};
    for (int kind : {1, 3, 2, 5, 6}) EventDeleteAllOfKind(kind);
    db_bann_setkey(6);
    for (int index : {10, 28, 29, 30}) banner_load_sched(index, restarting);
    _date* d = db_date_record();
    if (!d) return;
    const bool trace = diagnostic_label_enabled("tgbanner");
    if (trace) log_printf(3, 0, "", "LOAD SHUTOFF");
    db_date_setkey(0);
    std::memset(d, 0, sizeof *d);
    std::memcpy(d->res_id, db_system_code, sizeof d->res_id);
    tables::put(d->ddt_kind, "D");
    tables::put(d->ddt_code, "P");
    for (int r = db_date_find(); r > 0; r = db_date_next()) {
        if (!own_date(*d) || d->ddt_kind[0] != 'D' || !tables::is_blank(d->ddt_record)) break;
        if (trace) log_printf(3, 0, "", "SHUTOFF FOUND");
        char key[12] = {};
        std::memcpy(key, d->ddt_name, 11);
        sched_to_events(1, restarting, key);
        db_date_setcur(r);
    }
}

void banner_load_sched(int kind_index, int restarting) {
    const char* code = message_kind_table[kind_index].code;
    _bann* b = db_bann_record();
    if (!code || !b) return;
    if (diagnostic_label_enabled("tgbanner")) log_printf(3, 0, "", "banner_load_sched (%s)", code);
    db_bann_setkey(6);
    std::memset(b, 0, sizeof *b);
    std::memcpy(b->res_id, db_system_code, sizeof b->res_id);
    tables::put(b->dbn_kind, code);
    for (int r = db_bann_find(); r > 0; r = db_bann_next()) {
        if (std::strncmp(b->res_id, db_system_code, 4) != 0 || std::strncmp(b->dbn_kind, code, 2) != 0)
            break;
        if (diagnostic_label_enabled("tgbanner"))
            log_printf(3, 0, "", "%s SCHED: %s %s", code,
                       bann_field_text(&_bann::dbn_directory).c_str(),
                       bann_field_text(&_bann::dbn_name).c_str());
        banner_schedule_decode_dateisam_to_eventisam(0, restarting);
        db_bann_setkey(6);
        db_bann_setcur(r);
    }
}

void banner_schedule_decode_dateisam_to_eventisam(int shutoff, int restarting) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 0, "banner_schedule_decode_dateisam_to_eventisam", "%d", shutoff);
    _date* d = db_date_record();
    if (!d) return;
    char key[12];
    if (shutoff) std::memset(key, 0, sizeof key);
    else std::snprintf(key, sizeof key, "%11ld", long(db_bann_getcur()));
    const char* cls = shutoff ? "D" : "B";
    const auto position = [&](const char* type) {
        db_date_setkey(0);
        std::memset(d, 0, sizeof *d);
        std::memcpy(d->res_id, db_system_code, sizeof d->res_id);
        tables::put(d->ddt_kind, cls);
        std::memcpy(d->ddt_record, key, sizeof key);
        tables::put(d->ddt_code, type);
    };
    const auto matches = [&](const char* type) {
        return own_date(*d) && d->ddt_kind[0] == cls[0] && d->ddt_code[0] == type[0] &&
               std::memcmp(d->ddt_record, key, sizeof key) == 0;
    };
    position("P");
    std::string previous_start;
    for (int r = db_date_find(); r > 0; r = db_date_next()) {
        if (!matches("P")) break;
        const std::string start(d->ddt_start_dtsec, strnlen(d->ddt_start_dtsec, 12));
        if (d->ddt_duplicate == 1 && start == previous_start) {
            if (!shutoff)
                log_printf(3, 0, "",
                           "Banner schedule duplicate date and time so skipping dir=%s msg=%s",
                           bann_field_text(&_bann::dbn_directory).c_str(),
                           bann_field_text(&_bann::dbn_name).c_str());
        } else {
            char event_key[12] = {};
            std::memcpy(event_key, d->ddt_name, 11);
            sched_to_events(shutoff, restarting, event_key);
        }
        previous_start = start;
        db_date_setkey(0);
        db_date_setcur(r);
    }
    if (!shutoff) {
        position("D");
        for (int r = db_date_find(); r > 0; r = db_date_next()) {
            if (!matches("D")) break;
            char event_key[12] = {};
            std::memcpy(event_key, d->ddt_name, 11);
            sched_to_events(0, restarting, event_key);
            db_date_setkey(0);
            db_date_setcur(r);
        }
    }
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "banner_schedule_decode_dateisam_to_eventisam", "%d", 0);
}

void sched_to_events(int shutoff, int restarting, const char* event_key) {
    if (_event* e = db_event_record()) std::memset(e, 0, sizeof *e);
    _date* d = db_date_record();
    if (!d) return;
    const long clock = banner_current_time();
    char start[13] = {}, stop[13] = {};
    std::memcpy(start, d->ddt_start_dtsec, 12);
    std::memcpy(stop, d->ddt_end_dtsec, 12);
    if (shutoff) {
        if (text_number(stop) > clock)
            banner_event_add(5, "S", "B", start, stop, restarting, 0, event_key, nullptr, 0);
        return;
    }
    if (d->ddt_code[0] == 'P') {
        if (d->ddt_range_marker == kWindowMarker || text_number(stop) <= clock) return;
        const bool launch_only =
            std::strncmp(bann_field_text(&_bann::dbn_kind).c_str(), "SL", 2) == 0;
        banner_event_add(3, "S", "B", start, launch_only ? "" : stop, restarting, 0, event_key,
                         nullptr, 0);
        return;
    }
    if (d->ddt_code[0] != 'D') return;
    // The weekday schedule's own day start and stop, and its flags, before
    // the window look-up moves the date buffer.
    const _date schedule = *d;
    const int record = db_date_getcur();
    char period_start[13] = {}, period_stop[13] = {};
    const int window = banner_check_date_window(schedule.ddt_record, period_start, period_stop);
    if (window == 0) return;
    const std::uint8_t* flags = schedule.ddt_weekdays;
    for (int day = 0; day < 7; ++day) {
        if (!weekday_flag_on(char(flags[day]))) continue;
        char from[kDtsecSize] = {}, to[kDtsecSize] = {};
        const long base = window == 2 ? text_number(period_start) : clock;
        if (BannerScheduleWeekdayWindow(base, from, to, schedule.ddt_start_dtsec,
                                        schedule.ddt_end_dtsec, day) != 0)
            continue;
        int kind = 1;
        if (window == 2) {
            if (text_number(period_start) >= text_number(period_stop)) continue;
        } else {
            if (text_number(from) >= text_number(period_stop)) continue;
            if (flags[day] == 'E') kind = 2;
        }
        *d = schedule;
        db_date_setcur(record);
        banner_event_add(kind, "S", "B", from, to, restarting, 0, event_key, nullptr, 0);
    }
}

int banner_check_date_window(const char* message_key, char* start_out, char* stop_out) {
    _date* d = db_date_record();
    if (!d) return 0;
    const _date kept = *d;
    const int kept_record = db_date_getcur();
    char key[12];
    std::memcpy(key, message_key, sizeof key);
    db_date_setkey(0);
    std::memset(d, 0, sizeof *d);
    std::memcpy(d->res_id, db_system_code, sizeof d->res_id);
    tables::put(d->ddt_kind, "B");
    std::memcpy(d->ddt_record, key, sizeof key);
    tables::put(d->ddt_code, "P");
    int result = -1;
    for (int r = db_date_find(); r > 0; r = db_date_next()) {
        if (!own_date(*d) || d->ddt_kind[0] != 'B' || d->ddt_code[0] != 'P' ||
            std::memcmp(d->ddt_record, key, sizeof key) != 0)
            break;
        if (d->ddt_range_marker != kWindowMarker) continue;
        const long clock = banner_current_time();
        const long from = tables::number(d->ddt_start_dtsec), to = tables::number(d->ddt_end_dtsec);
        std::memcpy(start_out, d->ddt_start_dtsec, 12);
        std::memcpy(stop_out, d->ddt_end_dtsec, 12);
        if (from < clock && clock < to) result = 1;
        else if (from > clock && to > clock) result = 2;
        else result = 0;
        break;
    }
    if (result < 0) {
        std::memcpy(start_out, kNoEnd, 12);
        std::memcpy(stop_out, kNoEnd, 12);
        result = 1;
    }
    *d = kept;
    if (kept_record > 0) db_date_setcur(kept_record);
    return result;
}

BannerEventSchedule banner_current_event_schedule() {
    BannerEventSchedule s;
    const _event* e = db_event_record();
    if (!e || db_event_getcur() <= 0) return s;
    s.record = e->dev_date_record;
    s.value = e->dev_value;
    s.byte = std::uint8_t(e->dev_blank[0]);
    return s;
}
