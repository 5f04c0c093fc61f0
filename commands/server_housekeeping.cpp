// The server loop's housekeeping (see server_housekeeping.h). The tasks run in
// a fixed order; those banner_init arms (the 03:00 jobs, the 11:59 pm jobs,
// the hourly and the 30-second one) take their first times from it, every
// other starts at 0 and so runs on the first pass. Programs are started in the
// background and never waited for.
#include "commands/server_housekeeping.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "commands/message_processor.h"
#include "commands/pending_h45.h"
#include "commands/server_cleanups.h"
#include "commands/server_countdown.h"
#include "commands/server_command_loop.h"
#include "database/tables/staff_removal.h"
#include "database/tables/syspa.h"
#include "database/tables/syspa_record.h"
#include "engine/banner_init.h"
#include "engine/device_fifo.h"
#include "engine/device_list_build.h"
#include "engine/device_ports.h"
#include "engine/engine_timers.h"
#include "engine/ip_functions.h"
#include "engine/banner_config.h"
#include "engine/server_monitors.h"
#include "engine/start_services.h"
#include "engine/virtual_delivery.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "messages/side_files.h"
#include "messages/web_state.h"
#include "platform/paths.h"

namespace {

HousekeepingState g_state;

// System-parameter switches read by byte offset (a byte or a 32-bit value).
int syspa_byte(size_t offset) {
    const _syspa* s = db_syspa_record();
    return s ? reinterpret_cast<const unsigned char*>(s)[offset] : 0;
}
int syspa_int(size_t offset) {
    const _syspa* s = db_syspa_record();
    if (!s) return 0;
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(s) + offset, sizeof v);
    return v;
}
constexpr size_t kPushRefresh = 1168, kAutoDisable = 1327, kHallbeck = 1335,
                 kAutoDetect = 1364;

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
    if (syspa_byte(kAutoDisable))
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
    if (!syspa_byte(kHallbeck)) return;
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

void daily_report(long now) {
    if (!due(g_state.daily_report, now)) return;
    g_state.daily_report = now + 86400;
    run_command(with_company("/home/tollgar/bin/tgreport.sh %s &").c_str(), 0);
}

void auto_detect(long now) {
    const int interval = syspa_int(kAutoDetect);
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
        BannerSyncSoundMeters(0);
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

void countdown(long now) {
    if (due(g_state.countdown, now)) {
        g_state.countdown = now + 60;
        BannerCountdownVariables();
    }
    // The second minute step has nothing to do in this system.
    if (due(g_state.countdown_second, now)) g_state.countdown_second = now + 60;
}

void push_refresh(long now) {
    if (syspa_int(kPushRefresh) <= 0 || !due(g_state.push_refresh, now)) return;
    g_state.push_refresh = now + 1800;
    launch_process_hidden("/home/tollgar/bin/tgmobilepush.sh -apns_refresh &", 0);
    launch_process_hidden("/home/tollgar/bin/tgmobilepush.sh -fcm_refresh &", 0);
}

void adc_staff(long now) {
    if (!due(g_state.adc_staff, now)) return;
    g_state.adc_staff = now + 3600;
    BannerExportAdcStaff();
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
}

int banner_loop_housekeeping() {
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
    hallbeck(now);
    daily_report(now);
    auto_detect(now);
    extension_to_address(now);
    if (due(g_state.desktop_clients, now)) banner_cleanup_desktop_clients(g_state.desktop_clients);
    if (due(g_state.sonitor, now)) banner_cleanup_sonitor(g_state.sonitor);
    if (due(g_state.mobile_apps, now)) banner_cleanup_mobile_apps(g_state.mobile_apps);
    dial_token(now);
    sound_meters(now);
    voice_dispatcher(now);
    device_states(now);
    shutoff_watchdog(now);
    countdown(now);
    push_refresh(now);
    adc_staff(now);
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
