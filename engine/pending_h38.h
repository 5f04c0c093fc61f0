// Temporary stand-ins for routines of the server's engine that other modules
// provide and that have not landed yet (device look-ups and message-display
// checks, message-processing state, streams and launch variables, the server
// command engine's side systems), with a small control so that tests can steer
// their answers and see them called. Each is replaced when its module lands.
#pragma once

#include <string>
#include <vector>

struct _hardware;

// ---- device look-ups and message-display checks ----
// Notes the PIN as last used on the device (device state files).
void BannerNotePinLastUsed(const char* pin, const char* device_id);
// 1 while the database node re-launches its active messages after a restart.
int banner_restart_redisplay_active();

// ---- message-processing state ----
// The up to 200 zone numbers of the current message (0 ends them).
int* message_zone_numbers();

// ---- message variables, text storage and macros ----

// ---- server command engine ----
void BannerRemoteApplianceSend(const char* path);
void BannerStopRecording(long message_record);
void BannerHotKeyAlarm(int mode, const char* text, long value);
void banner_add_message_event(int mode, long value);
void IntercomStopMessage(long record);
void IntercomMarkAvailable(long record);
void BannerSetMessageWaitingIndicator(const char* pin, int on);
void banner_stop_media_players(int mode);
void BannerCheckVoiceMessageToPhone(int delivery_flag);
// The input device of an input record number back to state 0 (its device
// state file), when the record names an existing device; 1 when written.
int BannerInputDeviceStateReset(long input_number);
// Launch of a chained message.

// ---- test control of the stand-ins ----
struct PendingH38 {
    int restart_redisplay = 0;
    std::vector<std::string> calls;  // "<name> <argument>" per call
    std::vector<std::string> variables;  // "name=value" launch and answer variables
};
PendingH38& pending_h38();
void pending_h38_reset();
