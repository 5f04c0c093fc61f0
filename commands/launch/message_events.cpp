// Message events, general schedules and node control (see message_events.h).
//
// A schedule row is read by its time key: weekly rows carry the day number
// times 100000 plus the seconds since midnight, "EVD" rows 900000 plus the
// seconds, "M-F" rows 1000000 plus the seconds and one-time rows the dtsec
// of their minute. The commands a row names are the command-list steps of the
// person changes, run with the row's PIN as the person and its message name
// as the value; a launch goes through the command-list launch.
#include "commands/launch/message_events.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/command_lists/command_list_chaining.h"
#include "commands/command_lists/command_list_operations.h"
#include "commands/command_lists/person_changes.h"
#include "commands/launch/message_launch_road.h"
#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/schedules/date.h"
#include "database/tables/schedules/event.h"
#include "database/tables/schedules/gsch.h"
#include "database/tables/queue/wtc_request.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/messaging/directory_state.h"
#include "engine/sign/node_delivery.h"
#include "engine/text/text_macros.h"
#include "engine/timers/engine_timers.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/message_lookups.h"
#include "messages/streams.h"
#include "messages/variable_arrays.h"

namespace {

constexpr const char* kDayNames[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// The due time of an event: never for no added time, the start plus one for
// a negative one, else the start plus the time.
void event_due_time(char (&due)[12], long start, long added) {
    if (added == 0)
        std::memcpy(due, " 1999999999", 12);
    else
        tables::put_recno(due, added < 0 ? start + 1 : start + added);
}

// Cancels a message that ran out while the server was down.
int cancel_expired(const _bann& b) {
    log_printf(3, 2, "",
               "banner_event_add_normal_stop() Restart detected expired message pin='%s' '%s'",
               field_text(b.dbn_pin, sizeof b.dbn_pin).c_str(), field_text(b.dbn_text, 70).c_str());
    _wtc* w = db_wtc_record();
    if (w) w->dwc_record_num = db_bann_getcur();
    if (command_wtc(WtcAction::add, WtcCommand::LT, WtcProcess::BB, WtcProcess::BB,
                    SystemGetBannerPid(), 0) != 0)
        wtc_write_error_log("message_events", __LINE__);
    return 0;
}

// The weekday (0 Sunday) of today.
int today_weekday() {
    char date[16] = "";
    datetime_format_today(date, "YYYYMMDD");
    int y = std::atoi(std::string(date, 4).c_str());
    const int m = std::atoi(std::string(date + 4, 2).c_str());
    const int d = std::atoi(std::string(date + 6, 2).c_str());
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3) y -= 1;
    if (m < 1 || m > 12) return 0;
    return (y + y / 4 - y / 100 + y / 400 + offsets[m - 1] + d) % 7;
}

// The schedule row's kind of command and what it runs.
using ScheduleStep = void (*)(const std::string& pin, const std::string& value);
struct ScheduleCommand {
    const char* code;
    ScheduleStep step;
};
constexpr ScheduleCommand kScheduleCommands[] = {
    {"FORWRDL", [](const std::string& pin, const std::string& value) {
         execute_forward(0, pin.c_str(), pin.c_str(), value.c_str(), value.c_str());
     }},
    {"CHGLOCL", [](const std::string& pin, const std::string& value) {
         execute_change_location(pin.c_str(), value.c_str());
     }},
    {"CHGAUDL", [](const std::string& pin, const std::string& value) {
         execute_change_audio_group(pin.c_str(), value.c_str());
     }},
    {"CHGCATL", [](const std::string& pin, const std::string& value) {
         execute_change_call_at(pin.c_str(), pin.c_str(), value.c_str());
     }},
    {"CHGDELL", [](const std::string& pin, const std::string& value) {
         execute_change_delivery(pin.c_str(), pin.c_str(), value.c_str());
     }},
    {"SETVMGL", [](const std::string& pin, const std::string& value) {
         execute_set_voicemail_greeting(0, pin.c_str(), pin.c_str(), value.c_str());
     }},
    {"CHGCPGL", [](const std::string& pin, const std::string& value) {
         execute_change_text_device(pin.c_str(), value.c_str(), 11);
     }},
    {"CHGIPGL", [](const std::string& pin, const std::string& value) {
         execute_change_text_device(pin.c_str(), value.c_str(), 12);
     }},
    {"CHGMAPL", [](const std::string& pin, const std::string& value) {
         execute_change_text_device(pin.c_str(), value.c_str(), 13);
     }},
    {"CHGWHTL", [](const std::string& pin, const std::string& value) {
         execute_change_whiteboard_status(pin.c_str(), pin.c_str(), value.c_str());
     }},
};

void log_not_found(const std::string& pin, const std::string& directory,
                   const std::string& message, const std::string& command) {
    log_printf(3, 4, "", "GENERAL SCHEDULE not found: pin=%s dir=%s msg=%s command=%s",
               pin.c_str(), directory.c_str(), message.c_str(), command.c_str());
}

// The launch of a schedule row: only for a PIN with a staff record.
void schedule_launch(const std::string& pin, const std::string& directory,
                     const std::string& message) {
    if (db_staff_find_pin(pin.c_str()) <= 0) return;
    command_list_context& c = command_list_current();
    string_copy_pad(c.acting_pin, pin.c_str(), int(sizeof c.acting_pin));
    string_copy_pad(c.directory, directory.c_str(), int(sizeof c.directory));
    c.instance = 0;
    c.message[0] = 0;
    _bann* b = db_bann_record();
    if (BannerFindDefinitionRecord(directory.c_str(), message.c_str()) > 0 && b) {
        c.instance = db_bann_getcur();
        string_copy_max(c.message, field_text(b->dbn_name, sizeof b->dbn_name).c_str(),
                        int(sizeof c.message));
        const std::string kind = field_text(b->dbn_kind, sizeof b->dbn_kind);
        if (kind == "SC" || kind == "SL" || kind == "VL") {
            log_printf(3, 3, "", "GENERAL SCHEDULE cannot operate on: %s %s %s", c.message,
                       kind.c_str(), directory.c_str());
            return;
        }
    }
    // The launch's variables go to the message's stream after its request is
    // queued: a row of this minute that launched the same message has its
    // request carried out first.
    const long target = BannerFindMessage(directory.c_str(), "", message.c_str());
    if (target > 0) launch_carry_out_waiting_request(target);
    const long r = BannerLaunchOnLaunch(directory.c_str(), "", message.c_str(), 26, 0, 0, 0);
    launch_note_waiting_request(r);
    if (r < 1 || !b || db_bann_setcur(int(r)) != r) {
        log_not_found(pin, directory, message, "LAUNCHL");
        return;
    }
    c.instance = r;
    VariableArraysClear();
    string_copy_pad(c.acting_pin, pin.c_str(), int(sizeof c.acting_pin));
    const bool to_sender = tables::same_as(b->dbn_pin, "SENDER");
    const std::string recipient = to_sender ? pin : field_text(b->dbn_pin, sizeof b->dbn_pin);
    const bool definition = b->dbn_role == 'T';
    char launch_time[13];
    std::memcpy(launch_time, b->dbn_launch_dtsec, 12);
    launch_time[12] = 0;
    _staff* s = db_staff_record();
    if (s && db_staff_find_pin(recipient.c_str()) > 0)
        banner_decode_person_variables(
            field_text(s->dsf_first_name, sizeof s->dsf_first_name).c_str(),
            field_text(s->dsf_last_name, sizeof s->dsf_last_name).c_str(),
            field_text(s->dsf_short_name, sizeof s->dsf_short_name).c_str(), recipient.c_str(), 0);
    char tag[32];
    std::snprintf(tag, sizeof tag, "%11ld %s", r, field_text(launch_time, 12).c_str());
    string_copy_max(c.stream_tag, tag, int(sizeof c.stream_tag));
    StreamWriteLaunchVariables(c.stream_tag, r, 0);
    // The launch here queues the definition's launch and answers the
    // definition itself: its recipient and sender stay as stored, so that the
    // next launch of it is not bound to this schedule's PIN. A launched
    // instance takes them.
    if (definition || db_bann_setcur(int(r)) != r) return;
    if (to_sender) string_copy_pad(b->dbn_pin, pin.c_str(), 11);
    string_copy_pad(b->dbn_launched_by, pin.c_str(), 11);
    b->dbn_source_record = int32_t(r);
    db_bann_write();
}

// One schedule row: its command by code.
void run_schedule_row(const _gsch& row) {
    const std::string pin = field_text(row.dgs_name, sizeof row.dgs_name);
    const std::string message = field_text(row.dgs_target, sizeof row.dgs_target);
    const std::string directory = field_text(row.dgs_target2, sizeof row.dgs_target2);
    const std::string code = field_text(row.dgs_operation, sizeof row.dgs_operation);
    if (code == "LAUNCHL") {
        schedule_launch(pin, directory, message);
        return;
    }
    for (const ScheduleCommand& c : kScheduleCommands)
        if (code == c.code) {
            c.step(pin, message);
            return;
        }
    log_not_found(pin, directory, message, code);
}

// The node-control commands: the first device of the return node with
// process ids gets the command. "FU" stops at the node's first device when
// that one is offline.
void node_control(WtcCommand command, const char* name, bool stop_at_offline) {
    _wtc* w = db_wtc_record();
    if (!w) return;
    char node[16];
    string_copy_pad(node, field_text(w->dwc_return_node, sizeof w->dwc_return_node).c_str(), 16);
    db_wtc_delete();
    const std::string node_text = field_text(node, sizeof node);
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (std::strncmp(d->node_name, node, 15) != 0) continue;
        if (d->banner_pid > 0 || d->banner_wpid > 0) {
            log_printf(3, 1, "", "%s() for node '%s'.", name, node_text.c_str());
            string_copy_pad(wtc_pending_node, node_text.c_str(), 16);
            if (command_wtc(WtcAction::add, command, WtcProcess::BB, WtcProcess::BB, d->banner_pid,
                            d->banner_wpid) != 0)
                wtc_write_error_log("message_events", __LINE__);
            return;
        }
        if (stop_at_offline) {
            log_printf(3, 3, "", "%s() skipping offline '%s' pid=%d wpid=%d.", name,
                       node_text.c_str(), d->banner_pid, d->banner_wpid);
            break;
        }
        log_printf(3, 3, "", "%s() skipping '%s' pid=%d wpid=%d.", name, node_text.c_str(),
                   d->banner_pid, d->banner_wpid);
    }
    log_printf(3, 1, "", "%s() '%s' not found.", name, node_text.c_str());
}

}  // namespace

long general_schedule_weekly_key(int day, long seconds) {
    return day * 100000L + seconds;
}
long general_schedule_every_day_key(long seconds) {
    return 900000L + seconds;
}
long general_schedule_weekday_key(long seconds) {
    return 1000000L + seconds;
}

int banner_event_add_normal_stop(int eight_hours) {
    _bann* b = db_bann_record();
    _event* e = db_event_record();
    if (!b || !e) return 1;
    const long record = db_bann_getcur();
    if (b->dbn_num_1128 > 0 && b->dbn_num_1128 != record) return 1;
    const std::string kind = field_text(b->dbn_kind, sizeof b->dbn_kind);
    if (kind == "SC" || kind == "SL" || kind == "VL") return 1;
    EventResetTimers(4);
    EventDeleteByParentRecord(record, "B");
    std::memset(e, 0, sizeof *e);
    std::memcpy(e->res_id, db_system_code, sizeof e->res_id);
    tables::put_recno(e->dev_parent, record);
    std::memcpy(e->dev_owner_pin, b->dbn_launched_by, sizeof e->dev_owner_pin);
    std::memcpy(e->dev_pin2, b->dbn_pin, sizeof e->dev_pin2);
    const long now = banner_current_time();
    const long launch = tables::number(b->dbn_launch_dtsec);
    const bool redisplay = banner_restart_redisplay_active() != 0;
    long base = now, added = 0;
    e->dev_limit_1 = b->dbn_limit_1196;
    e->dev_limit_2 = b->dbn_limit_1200;
    e->dev_number = b->dbn_num_1204;
    e->dev_duration = b->dbn_duration;
    e->dev_further_time = b->dbn_num_1188;
    if (redisplay) {
        BannerMarkDirectoryState(field_text(b->dbn_directory, 31).c_str(),
                                 field_text(b->dbn_name, 31).c_str(), 1, 0);
        base = launch;
        if (b->dbn_duration > 0 && launch + b->dbn_duration < now) return cancel_expired(*b);
        if (launch + b->dbn_num_1204 > now) {
            added = b->dbn_num_1204;
        } else {
            e->dev_limit_1 = e->dev_limit_2 = 0;
            added = b->dbn_duration;
        }
    } else {
        added = b->dbn_num_1204 ? b->dbn_num_1204 : b->dbn_duration;
        if (eight_hours) {
            log_printf(3, 2, "",
                       "banner_event_add_normal_stop() changing duration for QRV list from 'No "
                       "Expire' to 8 hours dir=%s msg=%s",
                       field_text(b->dbn_directory, 31).c_str(),
                       field_text(b->dbn_name, 31).c_str());
            e->dev_number = e->dev_duration = 28800;
            e->dev_limit_1 = e->dev_limit_2 = b->dbn_limit_1196;
            e->dev_further_time = 0;
            added = 28800;
        }
    }
    tables::put_recno(e->dev_start, base);
    event_due_time(e->dev_due, base, added);
    e->dev_kind = 4;
    e->dev_type[0] = 'B';
    e->dev_selector = 2;
    tables::put_recno(e->dev_subject, b->dbn_source_record);
    e->dev_blank[0] = ' ';
    if (db_event_add() < 0)
        log_printf(3, 1, "", "---> ERROR %d ADD IN event_add", db_event_seterror());
    if (diagnostic_label_enabled("event_add_normal"))
        log_printf(3, 3, "", "banner_event_add_normal_stop() for pin='%s' dir='%s' msg='%s'",
                   field_text(b->dbn_pin, 11).c_str(), field_text(b->dbn_directory, 31).c_str(),
                   field_text(b->dbn_name, 31).c_str());
    return 1;
}

namespace {

// The last minute whose schedules ran; 0 before the engine's first look.
long g_last_schedule_minute = 0;
// The loop looks 60 s after its last look and a pass comes when it comes, so
// a look may step over a minute; a gap up to this long is caught up. A longer
// one is the engine stopped or the clock set: its minutes are not run late.
constexpr long kScheduleCatchUp = 10 * 60;

// The weekly, every-day and weekday schedules (key 2) and the one-time ones
// (key 1) of one minute.
void run_schedule_minute(long minute, int day, long seconds) {
    BannerRunGeneralSchedules(1, kDayNames[day], general_schedule_weekly_key(day, seconds));
    BannerRunGeneralSchedules(1, "EVD", general_schedule_every_day_key(seconds));
    if (day >= 1 && day <= 5)
        BannerRunGeneralSchedules(1, "M-F", general_schedule_weekday_key(seconds));
    BannerRunGeneralSchedules(0, kDayNames[day], minute);
}

}  // namespace

void check_general_schedule() {
    char today[kDtsecSize];
    datetime_today_dtsec(today);
    const long now = banner_current_time();
    const long minute = now - now % 60;
    const long midnight = std::atol(today);
    long seconds = now - midnight;
    seconds -= seconds % 60;
    const int day = today_weekday();
    const long weekly = general_schedule_weekly_key(day, seconds);
    if (diagnostic_label_enabled("general_schedules"))
        log_printf(3, 3, "", "check_general_schedule() dow=%s dtsec=%ld dtsecdaily=%ld.",
                   kDayNames[day], minute, weekly);
    if (minute == g_last_schedule_minute) return;  // a minute's rows run once
    // The minutes stepped over since the last look, before this one.
    if (g_last_schedule_minute > 0 && minute > g_last_schedule_minute &&
        minute - g_last_schedule_minute <= kScheduleCatchUp)
        for (long m = g_last_schedule_minute + 60; m < minute; m += 60) {
            long s = seconds - (minute - m);
            int d = day;
            if (s < 0) {  // yesterday's
                s += 86400;
                d = (day + 6) % 7;
            }
            run_schedule_minute(m, d, s);
        }
    g_last_schedule_minute = minute;
    run_schedule_minute(minute, day, seconds);
}

void general_schedule_reset() {
    g_last_schedule_minute = 0;
}

void BannerRunGeneralSchedules(int mode, const char* day, long time_key) {
    _gsch* g = db_gsch_record();
    if (!g) return;
    char key[12];
    tables::put_recno(key, time_key);
    char day_text[4];
    tables::put(day_text, day ? day : "");
    std::memset(g, 0, sizeof *g);
    std::memcpy(g->res_id, db_system_code, sizeof g->res_id);
    std::memcpy(g->dgs_time, key, sizeof key);
    if (mode == 1) std::memcpy(g->dgs_day, day_text, sizeof day_text);
    db_gsch_setkey(mode == 1 ? 2 : 1);
    for (int r = db_gsch_find(); r > 0; r = db_gsch_next()) {
        if (std::memcmp(g->res_id, db_system_code, sizeof g->res_id) != 0 ||
            std::memcmp(g->dgs_time, key, sizeof key) != 0 ||
            (mode == 1 && std::strncmp(g->dgs_day, day_text, 3) != 0))
            break;
        const _gsch row = *g;
        command_list_context_reset();
        if (mode == 1 && banner_shutoff_state().active && row.dgs_option != 'E') {
            log_printf(3, 0, "", "GENERAL SCHEDULE not executed due to DAILY_SHUTOFF.");
            continue;
        }
        run_schedule_row(row);
        // The steps use the table themselves: take the walk up at this row.
        db_gsch_setkey(mode == 1 ? 2 : 1);
        if (db_gsch_setcur(r) != r) break;
    }
    db_gsch_setkey(0);
}

void tgbanner_daily_shutoff_report(long date_record, const char* label) {
    const _date* d = db_date_record();
    if (!d || date_record <= 0 || db_date_setcur(int(date_record)) <= 0) return;
    char day[32] = "", start_date[32] = "", start_time[32] = "", end_date[32] = "",
         end_time[32] = "";
    const std::string start = field_text(d->ddt_start_dtsec, kCutNone);
    const std::string end = field_text(d->ddt_end_dtsec, kCutNone);
    datetime_from_dtsec("DD-SSS-YY", "HH:MM am", day, start_date, start_time, start.c_str());
    datetime_from_dtsec("DD-SSS-YY", "HH:MM am", day, end_date, end_time, end.c_str());
    log_printf(3, 5, "", "tgbanner_daily_shutoff_report() '%s' start='%s %s' end='%s %s'",
               label ? label : "", start_date, start_time, end_date, end_time);
}

void BannerCheckDeviceUpdateTimes() {
    const long now = banner_current_time();
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (d->next_update_time > 0 && d->next_update_time < now) {
            d->next_update_time = 0;
            BannerSetDeviceUpdate(d);
        }
}

void execute_force_stop_tgmon() {
    node_control(WtcCommand::sm, "execute_force_stop_tgmon", false);
}

void execute_force_update() {
    node_control(WtcCommand::FU, "execute_force_update", true);
}
