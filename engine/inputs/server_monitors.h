// Watches that run only in the server's own loop: the supervision of the
// wireless transmitters (each must check in within its supervision time)
// and the Sonitor location script.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The next-run times, the Sonitor
// latches and the monitor round are process-wide plain globals without a lock.
#pragma once

#include <string>
#include <vector>

struct _hardware;

// Marks the transmitters that missed their check-in (alarm status 2) and
// clears those that checked in again; at most once a minute.
void InovonicsCheckMissedCheckin();
// The seconds of a supervision code (1-9); 0: no supervision.
int inovonics_checkin_seconds(int code);
// Runs the Sonitor script when asked (request) and not running; clear ends
// the running latch.
void BannerRunSonitor(int request, int clear);
// At the stop of the message "SONITOR BUTTON TEST": the tested button's
// device and its location leave their alarm (state files written, records
// rewritten), the button's old alarm inputs (kind "60") are deleted, and the
// device-state notices are written. The current hardware record is kept.
void banner_stop_sonitor_test();
// A suite script's argument vector: its path under the system's bin folder
// and the company option's words.
std::vector<std::string> script_words(const char* script);
// Sends monitor requests ("mC") for the monitored devices of this server's
// nodes: all due ones (node_filter empty: once the interval passed), the
// ones of one node, or one device (device_filter above 0). A round ends
// with an "mC" of record 0 to this server's own banner process; until
// banner_monitor_round_done() is called no new round starts.
void banner_monitor_devices(int reload, const char* node_filter, long device_filter);
// Whether the server watches the connections of devices of this one's kind.
bool banner_monitor_watches_kind(const _hardware* device);
void banner_monitor_round_done();
// Tests: forget the run times and the latch.
void server_monitors_reset();
