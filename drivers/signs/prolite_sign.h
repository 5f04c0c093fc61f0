// The Prolite sign driver (kinds 131-135: TruColor II, XP2020, XP3014,
// Sunbuster, React): turns a sign-markup text into the sign's angle-bracket
// command lines ("<ID05><PA>HELLO<FZ>A" and CR LF), writes them and reads
// the sign's replies.
//
// Two ways of keeping pages: ordinary mode, where the slot lines of the
// device are the only copy of each page's text and every change rewrites the
// chain of pages the run sequence names (each page linked to the next by
// "<FZ>"), and run-group mode (PROLITE_RUN_GROUP_MODE), where a page is
// written once and "<RG>" selects the pages to run. A verifying sign with an
// address answers "<IDnn>S" (taken), "<IDnn>F" (memory full: it is reset and
// the server asked for its messages again) or "<IDnn>E" (refused); each may
// also come as "<IDnn><S>" and its kin. React signs take no frames: their
// delivery is a script command line, logged (with the password masked) and
// not run, so a message or clear for one raises its system alert and
// answers not sent. PROLITE_TIMEOUT (default 5 s of silence) and
// PROLITE_EXTENDED_TIMESET are read once.
#pragma once

#include <span>
#include <string>

#include "drivers/signs/sign_writers.h"
#include "engine/state/device_drivers.h"

struct _hardware;

// One delivery: 0, or -1 (closed port, ESC c, or the last write failed). A
// slot text and a run sequence run the sequence of `run`, with its sound.
int send_to_prolite_device(_hardware* device, const char* text, int slot, int flags,
                           int report_mode, const SignRun& run);
// Writes one frame and, for a verifying addressed sign, reads its reply: 0,
// 1 (reply failed) or -1 (write failed).
int prolite_write_frame(_hardware* device, int descriptor, int port, const char* frame,
                        int length, int flags, int report_mode);
// Reads the sign's reply: 0 accepted, 1 failed, -1 a reset write failed.
int send_data_to_prolite(_hardware* device, const char* frame, int error_ok, int report_mode);
// Appends the translation of a markup text to `frame` (bounded by size - 20):
// 1, or 0 when the text holds ESC c.
int ProliteConvertText(_hardware* device, const char* text, std::string& frame, int size);
// Puts the device's address in the "<ID00>" that opens a frame.
void ProliteSetFrameAddress(_hardware* device, std::string& frame);
// The React script line of a delivery (empty for flags it ignores); the
// password appears as given, or masked for the log.
std::string prolite_react_command(_hardware* device, const char* text, int flags, bool masked);
// Logs the line of a message or clear, raises the sign's system alert (the
// sign is sent nothing) and answers -1; 0 for flags it ignores.
int send_to_prolite_device_react(_hardware* device, const char* text, int slot, int flags,
                                 int report_mode);

void ProliteSetRunGroupMode(int mode);
int ProliteGetRunGroupMode();
// The family's own configuration keys (SignFamily::load_settings):
// PROLITE_DEBUG, and PROLITE_RUN_GROUP_MODE, which sets the run-group mode
// only when present.
void prolite_sign_load_settings();
// The text queued for the owning node (SignFamily::queued_text): its frame
// boundaries marked, unless it is flashers alone.
void prolite_sign_queued_text(const _hardware* device, std::string& text, int flags);

// Tests: the once-read keys are read again and run-group mode is off.
void prolite_sign_reset();

// The node's display of a "VB" record: a Prolite sign takes the record's text as a message of its
// own (report mode 2).
void prolite_sign_record(_hardware* device, const SignRecordText& record);
// The clear of a Prolite sign: the text signs' steps, and on the first clear
// its own frame after the default message and its new-message picture.
inline constexpr unsigned kProliteClearSteps =
    kClearMemory | kClearDefaultMessage | kClearReset | kClearFirstFrame | kClearNewMessagePicture;
void prolite_sign_clear(_hardware* device, const SignClear& clear);

// The node's own work on the sign (see SignFamily): the lost-connection
// text, the sign check's status question and its answer, the test message
// in sign markup (sequence "0").
void prolite_sign_lost_connection(_hardware* device, const char* text);
int prolite_sign_check_ask(_hardware* device);
int prolite_sign_check_answer(_hardware* device, int log, int single);
int prolite_sign_test_message(_hardware* device);
// The run-sequence text of the text signs, the extra file's page being "I".
std::string prolite_sign_sequence_text(const _hardware* device, std::span<const int> slots,
                                       bool with_extra, std::string* labels);

// The Prolite family's row: a text sign with its own records, clear,
// run-sequence text, lost-connection sign, check and test message.
extern const SignFamily prolite_sign_family;
