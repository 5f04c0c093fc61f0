// The Sunrise EXL-3000 sign driver (kind 32). The sign takes a whole program
// of pages at once, so slot texts (flag 0x04) are only kept in the device's
// slot lines, and the run sequence (flag 0x08) sends the complete program:
// the header 0x10 0x08 0x09 0x0B, the address byte, CR "RECEIVE" CR 0x01
// "^L65534", one "^n^i" and translated text per page, and "^E^B" 0x1A. A
// clear (0x02) sends one page; anything else goes as raw data after
// "\rSETCLOCK " (the clock setting among them). A page's attributes follow
// its text: its font code, speed code and effect text. Two Rotate pages in a
// row run as one stream: the first loses its trailing attributes for a few
// blanks and the second follows without its "^n^i". The sign takes a frame
// of at most 6000 bytes: a program holds the pages of the sequence that fit
// whole, the newest first, and the others are left out with a log line. A
// verifying sign answers "EXL>>>" within 5 s.
#pragma once

#include <string>

#include "drivers/signs/sign_writers.h"
#include "engine/state/device_drivers.h"

struct _hardware;

// One delivery: a slot text is kept for the run sequence, which writes the
// pages `run` names in their order.
void send_to_sunrise_device(_hardware* device, const char* text, int slot, int flags,
                            const SignRun& run);
// Appends the translation (the output bounded by size - 20): 1, or 0 when
// the text holds ESC c.
int SunriseConvertText(_hardware* device, const char* text, std::string& out, int size);
// The header, a blank in the address position and the command text.
std::string SunriseStartFrame(const char* command);
void SunriseSetAddressByte(_hardware* device, std::string& frame);
// Whether the slot's stored line runs in Rotate mode (its first ESC M code
// selects Rotate).
bool SunriseSlotIsRotate(_hardware* device, int slot);
// The frame of one delivery as it goes on the wire (address in place);
// empty when nothing is to be sent.
std::string sunrise_frame(_hardware* device, const char* text, int flags, const SignRun& run);

// The node's display of a "VB" record: an EXL-3000 sign takes the record's text through its
// writer.
void sunrise_sign_record(_hardware* device, const SignRecordText& record);
// The lost-server notice (see SignFamily): a program of the one page, on an
// open port.
void sunrise_sign_lost_connection(_hardware* device, const char* text);

// The Sunrise (EXL 3000) family's row: a text sign whose module writes the
// node's records.
extern const SignFamily sunrise_sign_family;
