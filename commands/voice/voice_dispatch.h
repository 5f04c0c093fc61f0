// Messages to telephones: the dial requests ("DS") the server queues for the
// voice dispatcher ("VA"), the check whether dialling is allowed now, the SIP
// dial list of a message, the answer of a modem (voice) response ("MR"), the
// removal of a queued call when its message is cancelled and the short wait
// for a second inbox close of the same requester.
//
// Every routine works on the current records of the tables it names (the
// message, the work-queue request, the user), as the command loop leaves
// them; the voice dispatcher itself is reached through
// BannerVoiceDispatchQuery (engine/messaging/voice_to_phone.h).
#pragma once

struct _hardware;

// The dispatcher process id for a call, -1 when none may be used (mode 2, or
// every line busy). The port and trunk buffers are emptied first and receive
// the dispatcher's choice; `hardware_record` (may be null) its line's record.
// A device is passed on only when it is a sound card. `option` is not read.
int BannerGetDispatchPID(_hardware* device, char* port, int port_size, char* trunk,
                         int trunk_size, int quiet, long* hardware_record, int option, int mode);

// Dial requests for the current message: ask the launching person to record
// the voice message before the launch (operation 4), or call the launching
// person (operation 17).
void BannerRecordAtLaunch();
void BannerDispatchCallToLauncher();
// The dispatcher refused the hand-over: the request just queued (the current
// work-queue record) is marked with dwc_flag -1. The rewrite's result.
int BannerTgvoiceDeliveryError();
// The log line of a dial request in the work-queue buffer (device and number
// may be null).
void BannerLogPhoneCall(const _hardware* device, const char* number);
// "001" (line 1) into the record's dwc_dial_token (into_record non-zero) or
// into the pending dial token that command_wtc copies into the next request.
void BannerSetDialToken(int into_record);

// 1 when the current work-queue request may dial now, 0 when the system's
// "Allow PBX Dial" is off or the message's dial schedule forbids it.
int BannerCheckMessageDialSchedule();

// Deletes the first queued "DS" request of the message (it was cancelled).
void BannerCheckRemoveCall(long message_record);
// 1 when another "BU" of the requester is queued (it is left current); tries
// ten times, 200 ms apart, then 0. The caller's work-queue key is kept.
int BannerWaitForAnotherClose(long return_pid, long return_windows_pid);

// Appends one person's line to the SIP dial list of the current message
// ("/home/tollgar/record/tgsipdial.<launch stamp>.list"), writing the header
// first when the list does not exist yet. 0 written; -1 when the stamp is no
// plain file name or the file cannot be written.
int BannerAddSipDialLine(const char* pin, const char* work_phone, const char* voicemail);
// The file of the current message's SIP dial list; empty when the launch
// stamp is not a plain file name.
const char* BannerSipDialListPath();
// Lines written to dial lists since the start (or the last reset).
int banner_sip_dial_lines();

// 1 when an event of the type letter exists for the PIN and message record.
// Leaves key 3 of the event table selected.
int EventExistsForCall(const char* type, const char* pin, long message_record);

// "MR": a voice response to the person's earliest active voice message.
void execute_modem_respond();

// Tests: module state back to its start.
void voice_dispatch_reset();
