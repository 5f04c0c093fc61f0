// The Color Cell sign: its writer, which sends the prepared Color Cell text
// byte by byte on the sign's port, and how the display hands it a message.
#pragma once

#include "engine/state/device_drivers.h"

struct _hardware;

// Sends color_cell_sign_text() on the sign's own port (the node that owns
// it), one byte every 200 ms as the sign takes them; the first byte after
// the port opened, and after every text that ended in a CR, is the SOH that
// starts a text: each sign's own, kept apart from the other signs' lines. A
// byte the line does not take ends the text there and closes the port (a
// later reopen), and the sign's next text starts with its SOH again.
void send_to_banc_device(_hardware* device);

// The family's steps: the display's row, the clear (the memory
// configuration and the default message, each a Color Cell text of its own)
// and the run sequence hand the Color Cell text to the node that owns the
// sign, through its work queue; that node's display of the "VB" record
// (its text becomes the Color Cell text) writes it.
void color_cell_sign_show(_hardware* device, int slot, int flags, int sound_code);
void color_cell_sign_record(_hardware* device, const SignRecordText& record);
inline constexpr unsigned kColorCellClearSteps = kClearMemory | kClearDefaultMessage;
void color_cell_sign_clear(_hardware* device, const SignClear& clear);
// The run sequence (see SignFamily): its sequence text (EOT, the numbers,
// CR) handed to the node that owns the sign, after each text queued for it
// (its row's queued_update).
void color_cell_sign_run_sequence(_hardware* device, const char* sequence);
// Its run-sequence text: EOT, the slot numbers in decimal, CR; the labels
// are the numbers. No extra file.
std::string color_cell_sign_sequence_text(const _hardware* device, std::span<const int> slots,
                                          bool with_extra, std::string* labels);

// The encoder of the row: the neutral sign text into the Color Cell text.
void color_cell_sign_encode(const SignTextItems& items);
// The prepared Color Cell text (SIGN_TEXT_SIZE bytes and a NUL), as the
// writer sends it.
char* color_cell_sign_text();

// The Color Cell family's row.
extern const SignFamily color_cell_sign_family;
