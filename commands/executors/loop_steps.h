// Small steps of the server command loop and its executors: device re-display
// marks, the automatic stop of older messages on a sign, user-list owners'
// notices, the priorities print ("SB"), the door-controller (ADC) exports,
// the follow-ups of hardware changes (BACnet, Alcatraz, watched extensions,
// Sonitor), the escalation notes ("ef") and a few one-line helpers.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command; they work on the table modules' process-wide record buffers, which
// hold no lock.
#pragma once

#include <string>

struct _hardware;

// A message to "QRVCHAT" stamps the stop-change time and writes the
// device-state summary: 0; for any other recipient the (nonzero) comparison
// result.
int banner_is_chat_message();
// Devices of the Lumicaster kinds that show the record in a slot are shown again.
void BannerUpdateLumicasterShowing(long record);
// For a message with the user-list option: "br" to the banner program for the
// recipient's and the acting user's user lists.
void BannerNotifyUserListOwners();
// "SB": the record goes and the display priorities are printed.
void BannerPrintPriorities();
// One export per "ADC" record of its node's devices
// (public_html/adc.<node>.csv) while the ADC export setting is on; a node
// name that is not a plain file-name part is refused and logged. The exports
// run in the background, one call's after the other's.
void BannerExportAdcDevices();
// Waits until the exports started so far are done (tests, shut-down).
void loop_steps_wait_exports();
// The staff export for the door controllers while the setting is on.
void BannerExportAdcStaff();
// 1 when the text holds only blanks, '-', digits, '[' and ']' (or nothing).
int BannerTextIsDialString(const char* text);
int BannerUserDirectoryCallHook();
int BannerVideoCallHook();
// With TGBANNER_AUTO_STOP_MESSAGE on: stops what the new message's sign
// shows in its display slots.
void BannerAutoStopMessages();
void BannerBacnetNewServer();
void BannerWriteAlcatrazDevices();
void BannerMonitorExtensionsChanged(_hardware* device);
void BannerActivateSonitor();
// The three steps of "ef": the comment note, the send note and the
// launching user's phone, kept for message formatting.
void BannerLoadCommentNote();
void BannerLoadSendNote();
void BannerLoadSenderPhone();
struct EscalationTexts {
    std::string comment_note, send_note;
    char sender_phone[11] = "";
};
// Marks the current message active and rewrites it.
void BannerMarkAsActive();
// Now (the engine's dtsec clock) plus the seconds.
long BannerNowPlusSeconds(long seconds);

// Forget what was read once (tests).
void loop_steps_reset();
