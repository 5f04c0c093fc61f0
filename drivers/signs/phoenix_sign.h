// The Phoenix and Phoenix 5010 sign families: the writer of their frames on
// the sign's port (a direct text, a run sequence with the slot letters, or a
// slot's text kept for the next sequence), and how the display hands them a
// message (each its own frames).
#pragma once

#include "engine/state/device_drivers.h"

struct _hardware;

// Flags: kDeliverDirect writes the text after the 15 lead bytes;
// kDeliverPhoenixSlots writes the sequence and then the kept text of every
// slot it names; otherwise the text is kept as the slot's line. Another
// node's sign gets the text through that node's work queue.
void send_to_phoenix_device(_hardware* device, const char* text, int slot, int flags);

// The Phoenix pair of a character: the attribute of its colour letter and
// background letter (0 for none), then the character's code in its font.
char phoenix_colour_code(int letter, int background);
int phoenix_char_code(int c, int font);
// Appends each character of the text as a Phoenix pair to a sign text
// buffer (SIGN_TEXT_SIZE bytes; `size` is that). The attribute 0 (black on
// no background) cannot stand in the NUL-terminated buffer, where it would
// end the text: a letter in it is written as a blank of the plain attribute,
// which is what the sign would show of it.
void phoenix_pairs_append(char* buffer, int size, const char* text, const char* colors,
                          const char* fonts, int background);
void phoenix_pair_append(char* buffer, int c, int colour, int font, int background);
// The attribute of the sign's own colour (amber on no background).
inline constexpr int kPhoenixPlainAttribute = 0x03;
// The attribute byte as it stands in a sign text: phoenix_colour_code, with
// kPhoenixPlainAttribute for the 0 it cannot hold.
char phoenix_text_attribute(int colour, int background);

// The slot letter a sign with slots but no shown message runs: its file B
// (file A is the sign's own).
inline constexpr char kPhoenixIdleLetter = 'B';

// The display's rows of the two families.
void phoenix_sign_show(_hardware* device, int slot, int flags, int sound_code);
void phoenix5010_sign_show(_hardware* device, int slot, int flags, int sound_code);
// The node's display of a "VB" record of either family: the record's text,
// then the run sequence frame of the slots it names.
void phoenix_sign_record(_hardware* device, const SignRecordText& record);
// The clear steps of the two families; the reset empties the model's text.
inline constexpr unsigned kPhoenixClearSteps = kClearMemory | kClearDefaultMessage | kClearReset;
void phoenix_sign_clear(_hardware* device, const SignClear& clear);
void phoenix5010_sign_clear(_hardware* device, const SignClear& clear);

// The encoders of the two rows: the neutral sign text into each one's
// buffer, with its own line width.
void phoenix_sign_encode(const SignTextItems& items);
void phoenix5010_sign_encode(const SignTextItems& items);
// Each model's text of the last formatting, as the display sends it.
const char* phoenix_sign_text();
const char* phoenix5010_sign_text();

// The node's own work on both models (see SignFamily): the clock, the run
// sequence and the lost-connection text of each model with the run of its
// file.
void phoenix_sign_set_clock(_hardware* device, const SignClockTime& time);
void phoenix_sign_run_sequence(_hardware* device, const char* sequence);
// The run-sequence text of both models: 0xAF "A", then 0xA2 and the slot's
// letter (from "B") per slot; the labels are the letters. No extra file.
std::string phoenix_sign_sequence_text(const _hardware* device, std::span<const int> slots,
                                       bool with_extra, std::string* labels);
void phoenix_sign_lost_connection(_hardware* device, const char* text);
void phoenix5010_sign_lost_connection(_hardware* device, const char* text);

// The rows of the two models.
extern const SignFamily phoenix_sign_family;
extern const SignFamily phoenix5010_sign_family;
