// The server loop's housekeeping (see server_housekeeping.h). The tasks run in
// a fixed order; those banner_init arms (the 03:00 jobs, the 11:59 pm jobs,
// the hourly and the 30-second one) take their first times from it, every
// other starts at 0 and so runs on the first pass. Programs are started in the
// background and never waited for.
#include "commands/loop/server_housekeeping.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/clients/client_routing.h"
#include "commands/executors/hardware_executors.h"
#include "commands/executors/loop_steps.h"
#include "commands/launch/message_events.h"
#include "commands/launch/message_launch_road.h"
#include "commands/loop/message_processor.h"
#include "commands/loop/server_cleanups.h"
#include "commands/loop/server_command_loop.h"
#include "commands/loop/server_countdown.h"
#include "commands/voice/intercom_zones.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/staff_removal.h"
#include "database/tables/schedules/date.h"
#include "database/records/small_records.h"
#include "database/tables/system/syspa.h"
#include "database/records/syspa_record.h"
#include "database/tables/queue/wtc_request.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/inputs/server_monitors.h"
#include "engine/node/banner_init.h"
#include "engine/ports/device_ports.h"
#include "engine/ports/start_services.h"
#include "engine/messaging/voice_to_phone.h"
#include "engine/sign/device_fifo.h"
#include "engine/sign/engine_services.h"
#include "engine/sign/sign_clock.h"
#include "engine/sign/sign_format.h"
#include "engine/state/banner_config.h"
#include "engine/state/node_state.h"
#include "engine/timers/engine_timers.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/side_files.h"
#include "messages/web_state.h"
#include "platform/paths.h"

namespace {

HousekeepingState g_state;

// A script line with the company option in place of "%s".
std::string with_company(const char* format) {
    char line[512];
    std::snprintf(line, sizeof line, format, TimeShareGetCompanyOption());
    return line;
}

// Starts a line with the log line when the label is on, else quietly.
void start_under_label(const std::string& line, const char* label) {
    if (diagnostic_label_enabled(label))
        run_command(line.c_str(), 0);
    else
        launch_process_hidden(line.c_str(), 0);
}

// A flag file that is present and holds something.
bool flag_file_set(const char* path) {
    FILE* f = std::fopen(platform::rooted(path).c_str(), "rb");
    if (!f) return false;
    const int c = std::fgetc(f);
    std::fclose(f);
    return c != EOF;
}

bool due(long when, long now) {
    return when <= now;
}

// Takes the first times banner_init set whenever it has run again.
void arm_from_init() {
    const unsigned inits = unsigned(banner_start_hooks().banner_inits.load());
    if (inits == g_state.seen_inits) return;
    g_state.seen_inits = inits;
    BannerDailyJobs jobs = banner_daily_jobs();
    if (jobs.soon == 0) {
        // The loop ran before any engine start: arm as the start would have.
        const long now = banner_current_time();
        for (long& t : jobs.early_morning) t = GetDtsecForTime("0300am");
        for (long& t : jobs.late_evening) t = GetDtsecForTime("1159pm");
        jobs.hourly = now + 3600;
        jobs.soon = now + 30;
    }
    g_state.message_numbers = jobs.early_morning[0];
    g_state.voice_mail = jobs.early_morning[1];
    server_loop_state().next_old_message_removal = jobs.early_morning[2];
    g_state.customers = jobs.early_morning[3];
    g_state.desktop_clients = jobs.early_morning[4];
    g_state.sonitor = jobs.early_morning[5];
    g_state.mobile_apps = jobs.early_morning[6];
    g_state.daily_report = jobs.late_evening[0];
    g_state.hallbeck_daily = jobs.late_evening[1];
    g_state.extension_to_address = jobs.hourly;
    g_state.voice_dispatcher = jobs.soon;
}

void general_schedules(long now) {
    if (!due(g_state.general_schedules, now)) return;
    g_state.general_schedules = now + 60;
    check_general_schedule();
    if (diagnostic_label_enabled("general_schedules"))
        log_printf(3, 1, "", "next general schedules check is at %ld", g_state.general_schedules);
}

void fifo_swap(long now) {
    if (!banner_config.use_fifo) return;
    const long interval = g_state.fifo_swap_interval;
    if (server_loop_state().message_added && now * 10 > (g_state.fifo_last_swap * 10 + interval * 6)) {
        swap_fifo_stack(1);
        g_state.fifo_last_swap = now;
    }
    if (now > g_state.fifo_last_swap + interval) {
        swap_fifo_stack(0);
        g_state.fifo_last_swap = now;
    }
}

void message_numbers(long now) {
    if (!due(g_state.message_numbers, now)) return;
    log_printf(3, 0, "", "Resetting unused message numbers");
    g_state.message_numbers = GetDtsecForTime("0300am");
    for (long& slot : dial_token_state().slots)
        if (slot) slot = 1;
    if (syspa_field(&_syspa::auto_disable_accounts))
        run_command(with_company("/home/tollgar/bin/dbsift %s -AutoDisableAccounts &").c_str(), 0);
}

// One Hallbeck sync: skipped (state back to 0) when its skip flag is set.
bool hallbeck_sync(int& state, const char* skip_file, const char* skip_text, const char* line) {
    if (flag_file_set(skip_file)) {
        log_printf(3, 0, "", "%s", skip_text);
        state = 0;
        return false;
    }
    run_command(with_company(line).c_str(), 0);
    state = 2;
    return true;
}

void hallbeck(long now) {
    if (!syspa_field(&_syspa::hallbeck_switch)) return;
    HousekeepingState& s = g_state;
    if (due(s.hallbeck_hourly, now) && s.reader_list_sync != 2 && s.assets_sync != 2 &&
        s.receiver_sync != 2) {
        s.hallbeck_hourly = now + 3600;
        if (s.reader_list_sync == 1) {
            hallbeck_sync(s.reader_list_sync, "/etc/tollgar/skip_hallbeck_reader_sync",
                          "Skipping Hallbeck GetReaderList Sync",
                          "/home/tollgar/bin/tghallbeck.sh %s -GetReaderList &");
        } else if (s.assets_sync == 1) {
            hallbeck_sync(s.assets_sync, "/etc/tollgar/skip_hallbeck_assets_sync",
                          "Skipping Hallbeck GetAssets Sync",
                          "/home/tollgar/bin/tghallbeck.sh %s -GetAssets &");
        } else if (s.receiver_sync != 1) {
            if (flag_file_set("/etc/tollgar/skip_hallbeck_receiver_sync")) {
                log_printf(3, 0, "", "Skipping Hallbeck Receiver Sync");
                s.receiver_sync = 0;
            } else {
                start_under_label(with_company("/home/tollgar/bin/tghallbeck.sh %s &"), "hallbeck");
                s.receiver_sync = 2;
            }
        }
    }
    if (due(s.hallbeck_daily, now)) {
        s.hallbeck_daily = now + 86400;
        s.assets_sync = 1;
        s.hallbeck_hourly = 0;
    }
    if (s.alarm_fetch == 1) {
        s.alarm_fetch = 0;
        char line[512];
        std::snprintf(line, sizeof line,
                      "/home/tollgar/bin/tghallbeck.sh %s -GetAlarm -tgbannerPID %d &",
                      TimeShareGetCompanyOption(), int(getpid()));
        start_under_label(line, "hallbeck");
    }
}

// An RSS feed device the server polls: active and in service.
bool polled_feed(_hardware* d) {
    return d->kind == kinds::rss_feed_in && !d->decommissioned && banner_check_client_active(d);
}

void rss_feeds(long now) {
    HousekeepingState& s = g_state;
    if (!due(s.rss, now)) return;
    if (s.rss_interval < 0) {
        long largest = 0;
        for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
            if (polled_feed(d) && d->rss_interval > 5 && d->rss_interval > largest)
                largest = d->rss_interval;
        s.rss_interval = largest ? largest : config_get_int(nullptr, "TGBANNER_RSS_INTERVAL", 10);
        log_printf(3, 2, "", "RSS input checking %d seconds or %d minutes.", int(s.rss_interval),
                   int(s.rss_interval / 60));
    }
    s.rss = now + s.rss_interval;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (!polled_feed(d)) continue;
        if (diagnostic_label_enabled("rss"))
            log_printf(3, 1, "", "RSS input device '%s'.", d->device_id);
        std::memcpy(wtc_pending_node, d->node_name, sizeof wtc_pending_node);
        wtc_pending_text[0] = 0;
        if (command_wtc(WtcAction::add, WtcCommand::Rs, WtcProcess::BB, WtcProcess::BB,
                        d->client_pid, 0) != 0)
            wtc_write_error_log("server_housekeeping", __LINE__);
    }
}

void daily_report(long now) {
    if (!due(g_state.daily_report, now)) return;
    g_state.daily_report = now + 86400;
    run_command(with_company("/home/tollgar/bin/tgreport.sh %s &").c_str(), 0);
}

void auto_detect(long now) {
    const int interval = syspa_field(&_syspa::auto_detect_interval);
    if (interval <= 0) return;
    if (!g_state.auto_detect_armed || g_state.auto_detect == 0) {
        g_state.auto_detect_armed = true;
        g_state.auto_detect = now + interval;
        return;
    }
    if (!due(g_state.auto_detect, now)) return;
    run_command(with_company("/home/tollgar/bin/tgautodetect.sh %s &").c_str(), 0);
    g_state.auto_detect = now + interval;
}

void extension_to_address(long now) {
    if (!due(g_state.extension_to_address, now)) return;
    g_state.extension_to_address = now + 3600;
    start_under_label(with_company("/home/tollgar/bin/tg_extension_to_address.sh %s &"),
                      "extension_to_address");
}

void dial_token(long now) {
    DialTokenState& d = dial_token_state();
    if (!due(d.next_counter_time, now)) return;
    d.next_counter_time = now + 60;
    if (++d.counter >= 50) d.counter = 1;
}

void sound_meters(long now) {
    if (g_state.sound_meters == 0) {
        g_state.sound_meters = now + 60;
    } else if (due(g_state.sound_meters, now)) {
        g_state.sound_meters = now + 3600;
        BannerSyncSoundMeters(nullptr);
    }
}

// A wireless sign's clock goes out through its node's time transmitter
// (kind 25); every wireless sign of the node is then done. False when the
// sign has no pager id or its node no transmitter.
bool set_wireless_clock(_hardware* d, long adjust) {
    const _hard* h = db_hard_record();
    if (!h || d->record_number <= 0 || db_hard_setcur(d->record_number) != d->record_number ||
        !string_has_text(h->pager_id, int(sizeof h->pager_id)))
        return false;
    char node[17];
    std::memcpy(node, d->node_name, 16);
    node[16] = 0;
    const int transmitter = db_hard_find_node_port(node, 25, nullptr);
    if (transmitter <= 0) return false;
    if (_bann* b = db_bann_record()) b->dbn_limit_1196 = 999;
    const int32_t own = d->record_number;
    d->record_number = transmitter;
    engine_services().set_board_time(d, get_time_of_day(d) + adjust);
    d->record_number = own;
    for (_hardware* o = banner_get_hardware_list(); o; o = o->next)
        if (o->clock_mode == 2 && std::memcmp(o->node_name, d->node_name, 16) == 0)
            o->clock_set_done = 1;
    return true;
}

void clock_set(long now) {
    long& clock = banner_board_time_due[0];
    long& wireless = banner_board_time_due[1];
    if (clock > now && wireless > now) return;
    const BannerIntervals& iv = banner_intervals();
    bool wireless_due = false, clock_due = false;
    if (wireless == now) {
        wireless_due = true;
        wireless = now + iv.sign_calibrate_seconds + 60 - iv.wireless_time_adjust;
    } else if (wireless < now) {
        wireless = now + 120 - iv.wireless_time_adjust;
    }
    if (clock == 0) {
        clock = now + 120;
    } else if (clock <= now) {
        clock_due = true;
        clock = now + iv.sign_calibrate_seconds;
    }
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) d->clock_set_done = 0;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (TypeIsClockSetSkipped(int(d->kind))) continue;
        if (!d->display_slots && d->kind != kinds::alpha_clock) continue;
        if (!banner_check_client_active(d)) continue;
        int mode = d->clock_mode;
        if (mode == 2) {
            if (!wireless_due || d->clock_set_done) continue;
            if (set_wireless_clock(d, iv.wireless_time_adjust)) continue;
            mode = 0;
        }
        switch (mode) {
        case 0: case 1: case 3: case 4:
            if (clock_due) engine_services().set_board_time(d, get_time_of_day(d));
            break;
        case 5:
            log_printf(3, 1, "", "check_banner_commands() wireless time deviceid='%s' unsupported",
                       d->device_id);
            break;
        default:
            break;
        }
    }
}

void voice_dispatcher(long now) {
    if (g_state.voice_dispatcher <= 0 || g_state.voice_dispatcher > now) return;
    g_state.voice_dispatcher = BannerVoiceDispatchQuery() ? now + 30 : 0;
    EventResetTimers(7);
    EventResetTimers(8);
}

void device_states(long now) {
    if (!due(g_state.device_states, now)) return;
    if (banner_device_state_changed() > 0 && !g_state.device_states_first)
        BannerWriteDeviceStateChange();
    g_state.device_states_first = false;
    banner_device_state_changed_clear();
    g_state.device_states = now + 60;
}

void shutoff_watchdog(long now) {
    BannerShutoffState& s = banner_shutoff_state();
    if (s.end_time <= 0 || s.end_time + 10 >= now) return;
    log_printf(3, 0, "",
               "Daily watchdog check 'Daily shutoff cancelled' found event still active and "
               "past end time...");
    s.end_time = 0;
    s.active = 0;
    banner_initialize_schedules(0);
}

// The Sonitor connection alert, every 600 s while armed.
void sonitor_watchdog(long now) {
    long& t = g_state.sonitor_watchdog;
    if (t <= 0 || t > now) return;
    t = now + 600;
    if (syspa_field(&_syspa::ignore_system_alerts)) {
        log_printf(3, 0, "",
                   "System Alert ignore messages set - (see Ignore System Alerts on System "
                   "Parameters) Sonitor Lost connection.");
        return;
    }
    BannerLaunchMessage("SYSTEM.DEFAULT", "SYSTEM ALERT SONITOR          ", 1, nullptr, nullptr,
                        nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
}

// The extension monitor's check while armed: held off while a table backup
// runs, otherwise an alert and a restart of the monitor.
void extension_watchdog(long now) {
    long& t = g_state.extension_watchdog;
    if (t <= 0 || t > now) return;
    t = now + 240L * config_get_int(nullptr, "TGWATCH_CHECK_TGBANNER", 30);
    if (access(platform::rooted("/tmp/dbbackup_active").c_str(), F_OK) == 0) return;
    log_printf(3, 0, "", "tgwatch not communicating, restarting.");
    _hardware carrier{};
    string_copy_max(carrier.device_id, "TGWATCH", sizeof carrier.device_id);
    HardwareSystemAlert(&carrier, "SYSTEM ALERT TGWATCH          ", 0);
    const char* company = TimeShareGetName();
    if (company && company[0]) {
        const char* argv[] = {"/home/tollgar/bin/strttgwatch.sh", "-company", company, nullptr};
        run_program(argv, 0);
    } else {
        run_command("/home/tollgar/bin/strttgwatch.sh &", 0);
    }
}

void countdown(long now) {
    if (due(g_state.countdown, now)) {
        g_state.countdown = now + 60;
        BannerCountdownVariables();
    }
    // The second minute step has nothing to do in this system.
    if (due(g_state.countdown_second, now)) g_state.countdown_second = now + 60;
}

void push_refresh(long now) {
    if (syspa_field(&_syspa::push_refresh) <= 0 || !due(g_state.push_refresh, now)) return;
    g_state.push_refresh = now + 1800;
    launch_process_hidden("/home/tollgar/bin/tgmobilepush.sh -apns_refresh &", 0);
    launch_process_hidden("/home/tollgar/bin/tgmobilepush.sh -fcm_refresh &", 0);
}

void adc_staff(long now) {
    if (!due(g_state.adc_staff, now)) return;
    g_state.adc_staff = now + 3600;
    BannerExportAdcStaff();
}

// A watched service's check: unless its skip flag is set, the time of its
// last check (a "DD-SSS-YY HH:MM:SS am" line) more than 30 s ago starts the
// status request on the local web server.
void service_check(long& next_run, long now, int switch_value, const std::string& skip_file,
                   const std::string& last_file, const std::string& path) {
    if (switch_value <= 0 || !due(next_run, now)) return;
    next_run = now + 60;
    if (flag_file_set(skip_file.c_str())) return;
    FILE* f = std::fopen(platform::rooted(last_file).c_str(), "rb");
    if (!f) return;
    char text[51] = "";
    const size_t n = std::fread(text, 1, 50, f);
    std::fclose(f);
    text[n] = 0;
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    string_trim_blanks(text);
    const char* start = text + std::strspn(text, " ");
    if (!start[0]) return;
    char date[21] = "", time[21] = "";
    const char* blank = std::strchr(start, ' ');
    const size_t date_len = blank ? size_t(blank - start) : std::strlen(start);
    std::snprintf(date, sizeof date, "%.*s", int(std::min<size_t>(date_len, 20)), start);
    if (blank) std::snprintf(time, sizeof time, "%.20s", blank + 1);
    // The date gives midnight; the "HH:MM:SS am" time is added to it.
    char dtsec[16];
    if (!datetime_to_dtsec("DD-SSS-YY", nullptr, date, nullptr, dtsec)) return;
    int h = 0, m = 0, sec = 0;
    char half[3] = "";
    if (std::sscanf(time, "%d:%d:%d %2s", &h, &m, &sec, half) < 3 || h < 0 || h > 12 ||
        m < 0 || m > 59 || sec < 0 || sec > 59)
        return;
    if (h == 12) h = 0;
    if (half[0] == 'p' || half[0] == 'P') h += 12;
    const long last = std::atol(dtsec) + h * 3600L + m * 60L + sec;
    if (last + 30 >= now) return;
    const std::string line = "curl 'http://localhost" + path + "' &";
    run_command(line.c_str(), 0);
}

// A field of blanks or NULs only.
bool blank_field(const char* field, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (field[i] != ' ' && field[i] != 0) return false;
    return true;
}

// The #ActiveSchedule date record of this system: kind "S", no message
// record and code "P".
bool active_schedule_record(const _date& d) {
    return std::memcmp(d.res_id, db_system_code, sizeof d.res_id) == 0 && d.ddt_kind[0] == 'S' &&
           blank_field(d.ddt_record, sizeof d.ddt_record) && d.ddt_code[0] == 'P';
}

// Looks the record up once (state 1: none, else its due time); once the due
// time comes the record is read again and the state cleared, so that it is
// looked up again at the next pass.
void active_schedule(long now) {
    HousekeepingState& s = g_state;
    _date* d = db_date_record();
    if (!d) return;
    if (s.active_schedule == 0) {
        std::memset(d, 0, sizeof *d);
        std::memcpy(d->res_id, db_system_code, sizeof d->res_id);
        d->ddt_kind[0] = 'S';
        std::memset(d->ddt_record, ' ', sizeof d->ddt_record);
        d->ddt_code[0] = 'P';
        db_date_setkey(0);
        const int r = db_date_find();
        if (r > 0 && active_schedule_record(*d)) {
            s.active_schedule =
                std::atol(std::string(d->ddt_start_dtsec, strnlen(d->ddt_start_dtsec, 12)).c_str());
            if (s.active_schedule == 0 || s.active_schedule == 1) s.active_schedule = 1;
            s.active_schedule_record = r;
        } else {
            s.active_schedule = 1;
        }
        return;
    }
    if (s.active_schedule == 1 || s.active_schedule > now) return;
    if (db_date_setcur(int(s.active_schedule_record)) != s.active_schedule_record ||
        !active_schedule_record(*d))
        log_printf(3, 0, "", "tgbanner invalid #ActiveSchedule information. Resetting timer.");
    s.active_schedule = 0;
    s.active_schedule_record = 0;
}

void mobile_location() {
    if (BannerNewMobileLocationFlag(1) <= 0) return;
    if (diagnostic_label_enabled("mobile_orbiton")) log_printf(3, 0, "", "Mobile Orbiton update.");
    BannerRunSonitor(1, 0);
}

}  // namespace

HousekeepingState& housekeeping_state() {
    return g_state;
}
void housekeeping_reset() {
    g_state = HousekeepingState{};
    general_schedule_reset();
}

int banner_loop_housekeeping() {
    if (hardware_sound_meter_changed()) g_state.sound_meters = 0;
    arm_from_init();
    const long now = banner_current_time();
    int result = 0;
    general_schedules(now);
    if (due(g_state.pretranslated, now)) banner_cleanup_pretranslated_messages(g_state.pretranslated);
    if (due(g_state.voice_mail, now)) banner_cleanup_voice_mail(g_state.voice_mail);
    fifo_swap(now);
    message_numbers(now);
    long& removal = server_loop_state().next_old_message_removal;
    if (due(removal, now) && banner_remove_old_messages(removal) < 0) result = -1;
    if (due(g_state.customers, now)) banner_cleanup_customers(g_state.customers);
    rss_feeds(now);
    hallbeck(now);
    daily_report(now);
    auto_detect(now);
    extension_to_address(now);
    if (due(g_state.desktop_clients, now)) banner_cleanup_desktop_clients(g_state.desktop_clients);
    if (due(g_state.sonitor, now)) banner_cleanup_sonitor(g_state.sonitor);
    if (due(g_state.mobile_apps, now)) banner_cleanup_mobile_apps(g_state.mobile_apps);
    dial_token(now);
    sound_meters(now);
    clock_set(now);
    voice_dispatcher(now);
    device_states(now);
    active_schedule(now);
    shutoff_watchdog(now);
    sonitor_watchdog(now);
    extension_watchdog(now);
    countdown(now);
    push_refresh(now);
    adc_staff(now);
    service_check(g_state.door_controller_check, now, syspa_field(&_syspa::door_check),
                  "/home/tollgar/public_html/adc_skip_last_check.txt",
                  "/home/tollgar/public_html/adc_last_check.txt",
                  "/~tollgar/bin/adc.cgi?qrvcommand=CHECKSTATUS");
    const std::string dot = TimeShareGetDotName();
    service_check(g_state.secondary_check, now, syspa_field(&_syspa::secondary_check),
                  "/home/tollgar/public_html/secondary_skip_last_check" + dot + ".txt",
                  "/home/tollgar/public_html/secondary_last_check" + dot + ".txt",
                  "/~tollgar/bin/tgsecondary" + dot + ".cgi?qrvcommand=CHECKSTATUS");
    mobile_location();
    BannerRunSonitor(0, 0);
    BannerCheckDeviceUpdateTimes();
    banner_monitor_devices(0, nullptr, 0);
    InovonicsCheckMissedCheckin();
    IntercomUpdateExpiredZones();
    StaffCheckRun_newaliases(now);
    update_seq_numbers(nullptr);
    return result;
}
