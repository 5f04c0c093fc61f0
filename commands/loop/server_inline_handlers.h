// The commands the server command loop handles with code of its own rather
// than with an executor: the calls, intercom and alert commands ("mC", "RR",
// "id", "DC", "sA", "SS", "rc") and the client, camera and settings commands
// ("Sc", "Ec", "rC", "SC", "pc", "vc", "ls", "mD", "ac", "2f", "Ca", "SP").
//
// Each is a row handler of the dispatch table working on the record in the
// work-queue buffer. The handler removes the record itself and answers the
// loop's outcome as a DispatchOutcome number: next as a rule, stay_queued
// for a monitor answer of one device ("mC") and a busy intercom call that
// did not come from the user directory ("DC"), stay_leave for a stale
// contact response of another process ("RR"). Requests for a desktop
// client are forwarded only while that client is active; an "Ec" a node
// sends is refused by tgserver before it reaches this loop.
//
// Threads: the handlers run on the thread of tgserver-engine, from its loop's
// dispatch table; the alert names are constant data that the main thread of
// tgserver init reads as well.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace server_inline_rows {
// Calls, intercom and alerts.
int monitor_group_done(int);  // "mC"
int stale_contact(int);       // "RR"
int intercom_done(int);       // "id"
int call_dispatch(int);       // "DC"
int system_alert(int);        // "sA"
int call_update(int);         // "SS"
int intercom_meet_me(int);    // "rc"
// Clients, cameras and settings.
int screen_shot(int);         // "Sc"
int client_command(int);      // "Ec"
int console_update(int);      // "rC"
int camera_restart(int);      // "SC"
int camera_view(int);         // "pc"
int video_call(int);          // "vc"
int single_user_login(int);   // "ls"
int mobile_delete(int);       // "mD"
int message_changed(int);     // "ac"
int regenerate_dnis(int);     // "2f"
int remove_input(int);        // "Ca"
int parameters_changed(int);  // "SP"
}  // namespace server_inline_rows

// The alerts of the server itself (an "sA" that names no device): each is
// launched from the system message of its name in "SYSTEM.DEFAULT". The
// disk-space alert of the loop's disk check is one of them: it is raised
// with a device record that stands for no device.
std::span<const std::string_view> server_alert_names();

// What the handlers keep between records: the camera grace time (dtsec,
// set when the desktop process restarts; 0 at start), the video-call
// counter (1 to 25) and, per device record, what the in-memory device does
// not carry: the last camera view, the backup-sent mark, the two video-call
// flags and the video-allowed setting (1 unless set).
struct InlineDeviceState {
    long camera_view = 0;
    bool backup_sent = false;
    bool video_on = false, video_in_use = false;
    int video_allowed = 1;
};
struct InlineHandlerState {
    long camera_grace = 0;
    int video_counter = 1;
};
InlineHandlerState& inline_handler_state();
InlineDeviceState& inline_device_state(long device_record);
void inline_handlers_reset();

// The intercom busy check of "DC" (IntercomCheckBusy unless a test puts its
// own; null restores it).
void inline_handlers_set_busy_check(int (*check)(long group, long message, int priority, int));

// The wait of "SC" before the restart message (process_sleep_ms unless a
// test puts its own; null restores it).
void inline_handlers_set_sleep(void (*sleep_ms)(long milliseconds));

// The folder an "Ca" may delete from: "/home/tollgar/api_input" under the
// path root. Only a regular file inside it is deleted.
std::string inline_api_input_folder();
