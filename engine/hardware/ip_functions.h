// Small functions of the engine: the intercom contact request, the device
// traffic logs, switches and flag files, and the names of nodes (the engine's
// clock is engine/state/engine_clock.h).
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server.
#pragma once

struct _hardware;

// The intercom contact request over HTTP: action below 0 reads, 0 breaks, above
// 0 makes contact 1. 1 when the device answered with an HTTP response other
// than "Bad Request", else -1. Without log-in texts of its own the device uses
// the settings AIPHONE_USER and AIPHONE_PASSWORD; the password is never logged.
int tgbanner_aiphone_http(_hardware* device, int action);

// Appends a line to the device's traffic log (XML or serial by kind).
void banner_device_traffic_log(int decommissioned, const char* device_id, const char* text,
                               int kind);
// 1 when "/etc/tollgar/tgbanner.<name>.skip_normal_logging.<device id>" holds
// something.
int banner_skip_normal_logging(const char* name, const char* device_id);
// USE_DVD_FOR_CONTENT, read once: the value for a negative mode, else 1 when
// it is not 0.
int banner_use_dvd_content(int mode);
// The number after "/dev/ttyS", or the text as a number.
int banner_port_number(const char* text);
// The system record's external tone 1 to 4 for the sound codes 4 to 7, else 0.
int system_external_tone(int sound_code);
// The current hardware record's default message name and directory into the
// device; both emptied without the flag or for a TNPP transmitter (kind 296).
void banner_device_default_message(_hardware* device, int flag);
// The name to show for a node: the system record's node name for the
// server's own node "server__bclient", else the name (output of 16 bytes).
char* banner_node_name_for(char* output, const char* node_name);
// Sets the engine's sync-mode flag (banner_sync_mode, engine/state/node_state.h).
void banner_set_sync_mode();
// Asks the node engine for a "TA" (work-queue request from "VA" to "BB" with
// this program's process id). The system-parameter and work-queue tables are
// opened for the request and closed again; one already open stays open.
// 0 when the request was added, -1 when a table could not be opened or the
// add failed.
int banner_send_ta_request();

// Sets the message-waiting lamp of the person's phone: when the person's work
// phone (cut to the digits their dialling connection keeps) is a known
// telephone extension, "/home/tollgar/bin/tgset_mwi.sh" runs with the PIN, the
// number, the state and 0 as separate arguments. The staff record current
// before stays current; the result is that of restoring it.
int BannerSetMessageWaitingIndicator(const char* pin, int state);
