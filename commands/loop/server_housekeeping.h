// The housekeeping at the end of each pass of the server command loop: a
// fixed sequence of periodic tasks (schedules, clean-ups, feeds and outside
// integrations, the daily message-number reset, the dial-token counter,
// watchdogs and the per-pass device checks), each with its own next-run
// time so that most passes only compare times.
#pragma once

// Runs the due tasks of this pass in their order; -1 when the old-message
// removal deleted records in this pass (more may remain), else 0.
int banner_loop_housekeeping();

// The next-run times (dtsec) and the state the tasks keep between passes.
struct HousekeepingState {
    unsigned seen_inits = ~0u;  // banner_init count the times were armed from
    long general_schedules = 0, pretranslated = 0, voice_mail = 0, message_numbers = 0,
         customers = 0, rss = 0, hallbeck_hourly = 0, hallbeck_daily = 0, daily_report = 0,
         auto_detect = 0, extension_to_address = 0, desktop_clients = 0, sonitor = 0,
         mobile_apps = 0, sound_meters = 0, voice_dispatcher = 0, device_states = 0,
         countdown = 0, countdown_second = 0, push_refresh = 0, adc_staff = 0,
         door_controller_check = 0, secondary_check = 0;
    bool auto_detect_armed = false;
    bool device_states_first = true;
    long fifo_swap_interval = 300;  // seconds
    long fifo_last_swap = 0;
    // Hallbeck sync states: 0 idle, 1 requested, 2 running.
    int reader_list_sync = 0, assets_sync = 0, receiver_sync = 0;
    int alarm_fetch = 1;  // the alarm fetch still to run once after start
    // #ActiveSchedule: 0 not looked up, 1 none, else its due dtsec; its record.
    long active_schedule = 0;
    long active_schedule_record = 0;
    long rss_interval = -1;  // seconds; -1 until computed
    // Two watchdogs that nothing in this system arms (0: disarmed): the
    // Sonitor connection alert and the extension monitor's check.
    long sonitor_watchdog = 0, extension_watchdog = 0;
};
HousekeepingState& housekeeping_state();
void housekeeping_reset();
