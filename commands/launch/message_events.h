// The timing of active messages and the general schedules: the normal-stop
// event of a launched message, the minute check of the schedule table that
// runs its due commands (launches and person changes), the check of device
// update times, and the two node-control commands "sm" (stop a node's
// monitor) and "FU" (force a node's software update).
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command; they work on the table modules' process-wide record buffers, which
// hold no lock.
#pragma once

// The "B" normal-stop event of the current message; 1, or 0 when a message
// shown again after a restart had already run out (it is cancelled with "LT").
// eight_hours: a QRV list message of no expiry ends after 8 hours.
int banner_event_add_normal_stop(int eight_hours);
// Once a minute: the weekly, every-day and weekday schedules of this minute
// (key 2) and the one-time ones (key 1), first those of the minutes the last
// look stepped over (a gap of up to ten minutes; a longer one is not run
// late). A minute already looked at is not run again.
void check_general_schedule();
// The engine's start: no minute's schedules have run yet.
void general_schedule_reset();
// Runs the schedules of the time key (mode 1 also of the day text).
void BannerRunGeneralSchedules(int mode, const char* day, long time_key);
// Logs the start and end of the shut-off date record ("DD-SSS-YY" and
// "HH:MM am") with the label; nothing when the record does not exist.
void tgbanner_daily_shutoff_report(long date_record, const char* label);
// Devices whose next-update time has passed are shown again.
void BannerCheckDeviceUpdateTimes();
// Handlers of the work-queue commands "sm" and "FU" (the record is current).
void execute_force_stop_tgmon();
void execute_force_update();

// The time keys of a schedule: the weekly key of a day (0 Sunday) and the
// every-day and weekday keys, from the seconds since midnight.
long general_schedule_weekly_key(int day, long seconds);
long general_schedule_every_day_key(long seconds);
long general_schedule_weekday_key(long seconds);
