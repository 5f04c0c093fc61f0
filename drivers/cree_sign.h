// The RCD sign driver (kinds 29-31: RC880, RC8196, RC8200) and the
// Daktronics Galaxy (kind 33).
//
// An RCD sign takes one binary frame per delivery and answers nothing: 0xB1,
// the address byte, 0x80, a count, a command (0x0B text, 0x0C run sequence,
// 0x0F clock), the slot letter chr(0x48 + slot), 0x09, the translated text,
// and a checksum (the low byte of the sum from the command on). At most 241
// frame bytes and the checksum are sent; the translation stops once the frame
// is past that limit, so a long text costs no more than the bytes that go.
// The Daktronics driver sends nothing: it logs the delivery and raises the
// sign's system alert, so that a sign which cannot show alerts is seen.
#pragma once

#include <string>

#include "engine/state/device_drivers.h"

struct _hardware;

inline constexpr int kCreeFrameLimit = 241;

void send_to_cree_device(_hardware* device, const char* text, int slot, int flags);
// Builds the frame (without count, checksum and address) into `frame`:
// 1, or 0 when the text holds ESC c. `type` is the work-queue record's
// message type (0x02 clear, 0x04 slot text).
int CreeBuildFrame(_hardware* device, const char* text, std::string& frame, int size, int slot,
                   int type);
// Appends the sequence letters of the work-queue record.
void CreeAppendSequence(_hardware* device, std::string& frame, int type);
// Puts the address byte in place for kinds 29-31.
void CreeSetAddressByte(_hardware* device, std::string& frame);
// The frame as it goes on the wire: cut to the limit, count, checksum and
// address in place. Empty when there is nothing to send (logged).
std::string cree_finish_frame(_hardware* device, std::string frame);

void send_to_daktronics_device(_hardware* device, const char* text, int slot, int flags);

// The node's display of a "VB" record: the RCD and Daktronics signs take the record's text through
// their writers.
void rcd_sign_record(_hardware* device, const SignRecordText& record);
void daktronics_sign_record(_hardware* device, const SignRecordText& record);

// The lost-connection text of an RCD sign (see SignFamily).
void rcd_sign_lost_connection(_hardware* device);

// The rows of the RCD signs and the Daktronics signs: text signs whose
// module writes the node's records (an RCD sign is no text sign to the
// clock and the reset, and shows a lost-connection sign of its own).
extern const SignFamily rcd_sign_family;
extern const SignFamily daktronics_sign_family;
