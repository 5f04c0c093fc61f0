// The Alpha and BetaBrite sign families (the Adaptive protocol): the writer
// of their frames on the sign's port, and how the display hands them a
// message (the Adaptive frames to an Alpha sign, the BetaBrite frames to a
// BetaBrite sign, with the message's sound).
#pragma once

#include <string>

#include "engine/state/device_drivers.h"

struct _hardware;

// Writes one frame on the sign's port (route 0: the five sync bytes or, for
// kind 24, five NULs first, a picture frame's head apart; route 1: the frame
// with its control bytes escaped). Another node's sign gets the frame,
// addressed and with its type code, through that node's work queue.
void send_to_banb_device(_hardware* device, const char* text, int slot, int flags);

// The display's rows of the two families.
void alpha_sign_show(_hardware* device, int slot, int flags, int sound_code);
void betabrite_sign_show(_hardware* device, int slot, int flags, int sound_code);
// The node's display of a "VB" record of either family: the record's text,
// then the run sequence, the sound and the blanking of the files the
// sequence leaves out, each a frame of its own.
void adaptive_sign_record(_hardware* device, const SignRecordText& record);
// The clear steps of the two families: each builds its frames of what the
// step means.
inline constexpr unsigned kAdaptiveClearSteps = kClearMemory | kClearDefaultMessage |
                                                kClearNewMessagePicture | kClearLostConnection |
                                                kClearReset;
void alpha_sign_clear(_hardware* device, const SignClear& clear);
void betabrite_sign_clear(_hardware* device, const SignClear& clear);

// The encoder of both families' rows: the neutral sign text into the
// Adaptive and the BetaBrite buffers, side by side (a BetaBrite mode takes
// its hold mark from the Adaptive text). A text longer than its buffer stops
// at its last whole letter or code, its frame's end kept (logged).
void alpha_sign_encode(const SignTextItems& items);
// The Adaptive and the BetaBrite frames of the last formatting, as the
// display sends them.
const char* adaptive_sign_text();
const char* betabrite_sign_text();
// The same texts to write into (the tests that prepare one).
char* adaptive_sign_buffer();
char* betabrite_sign_buffer();

// The node's own work on the two families (see SignFamily): the clock (an
// A-Series sign with seconds; route 5 takes none), the run sequence, the
// lost-connection text of each family, a frame as it is, the memory reset,
// the sign check's status question and the test message.
void adaptive_sign_set_clock(_hardware* device, const SignClockTime& time);
void adaptive_sign_run_sequence(_hardware* device, const char* sequence);
// Their run-sequence text: the six SOH, type code and address, STX "E.SL",
// a file letter per slot (from "A") and EOT; the extra file's label (the
// letter after the slots) runs first when asked for. The labels are the
// letters.
std::string adaptive_sign_sequence_text(const _hardware* device, std::span<const int> slots,
                                        bool with_extra, std::string* labels);
void alpha_sign_lost_connection(_hardware* device, const char* text);
void betabrite_sign_lost_connection(_hardware* device, const char* text);
void adaptive_sign_write_frame(_hardware* device, const char* frame, int slot);
void adaptive_sign_soft_reset(_hardware* device);
int adaptive_sign_check_ask(_hardware* device);
int adaptive_sign_test_message(_hardware* device);
// One read of the answer to the check, the sign's status frame (STX ... EOT;
// alpha_sign_check.cpp): 1 answered, -1 none within the check's time-out
// (the banner process told once per outage), 0 not yet (with single, the
// read waits), 2 a sign not on a direct line.
int adaptive_sign_check_answer(_hardware* device, int log, int single);
// The Alpha row's change to a text queued for the node that owns the sign:
// the A-Series red sign's colours all become red (adaptive_force_red).
void alpha_sign_queued_text(const _hardware* device, std::string& text, int flags);
// The Alpha clock display (kind 24): the time of day only. Its display row
// is the fallback's.
int is_alpha_clock(int kind);
void alpha_clock_set_clock(_hardware* device, const SignClockTime& time);

// The display row of the kinds that read the Adaptive frames through the
// node that owns them, whatever their family: the Adaptive text with the
// message's sound, queued for that node; one the node never got is owed to
// its slot (forward_to_owner).
void adaptive_through_node(_hardware* device, int slot, int flags, int sound_code);

// The rows: the Alpha and the BetaBrite families, the Alpha clock display,
// and the fallback that takes any kind no row before it takes (the
// Adaptive frames through the node).
extern const SignFamily alpha_sign_family;
extern const SignFamily betabrite_sign_family;
extern const SignFamily alpha_clock_family;
extern const SignFamily adaptive_fallback_family;
