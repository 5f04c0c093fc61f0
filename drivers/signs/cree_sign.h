// The RCD sign driver (kinds 29-31: RC880, RC8196, RC8200) and the
// Daktronics Galaxy (kind 33).
//
// An RCD sign takes binary frames and answers nothing: 0xB1, the address
// byte, 0x80, a count, a command (0x0B a page's text, 0x0C a run sequence,
// 0x0F the clock), for a text the page letter and 0x09, then the translated
// text, and a checksum (the low byte of the sum from the command on). A frame
// holds at most 241 bytes before its checksum, so a page holds 234 bytes of
// text. A slot's first page is lettered chr(0x48 + slot) ("H" for slot 0), as
// the run sequence's digits are (chr(digit + 24)).
//
// A text longer than one page goes on as many pages as it needs, up to
// kCreePagesPerSlot: its further pages are lettered after the sign's slots
// (slot s's page p at chr(0x48 + slots + s * (kCreePagesPerSlot - 1) + p - 1)),
// each carrying on in the mode and colour the text had there, and a page
// ends at a blank where one lies near its end. The driver keeps how many
// pages it wrote for each slot of each sign, and every run sequence it sends
// names each slot's pages in order. A text that fits one page goes as one
// frame with its run sequence behind it, as it always did; a longer one as
// its pages, then a frame of the run sequence. No frame is ever cut: a text
// longer than a slot's pages shows what they hold (logged), its run
// sequence whole.
//
// The Daktronics driver sends nothing: it logs the delivery and raises the
// sign's system alert, so that a sign which cannot show alerts is seen.
//
// Threads: the banner thread (the node's work in tgsign); the pages kept per
// sign are plain globals without a lock.
#pragma once

#include <string>
#include <vector>

#include "drivers/signs/sign_writers.h"
#include "engine/state/device_drivers.h"

struct _hardware;

// The bytes of a frame before its checksum.
inline constexpr int kCreeFrameLimit = 241;
// The bytes of text one page holds: the frame less its head (0xB1, address,
// 0x80, count, command, letter, 0x09).
inline constexpr int kCreePageText = kCreeFrameLimit - 7;
// The pages a slot's text may take: room for the text file the kind table
// gives every RCD kind (501 bytes), whatever its translation adds.
inline constexpr int kCreePagesPerSlot = 3;
// The most bytes of translated text a slot shows.
inline constexpr int kCreeTextLimit = kCreePagesPerSlot * kCreePageText;

// One delivery of a display record: its text, slot and message type
// (kDeliverTextAlone: the pages without their run), and what it runs.
void send_to_cree_device(_hardware* device, const char* text, int slot, int flags,
                         const SignRun& run);
// Builds the frame (without count, checksum and address) into `frame`:
// 1, or 0 when the text holds ESC c. `type` is the display record's
// message type (0x02 clear, 0x04 slot text). A text goes whole on one frame
// here, however long; its run sequence (that of `run`) names the slots' pages.
int CreeBuildFrame(_hardware* device, const char* text, std::string& frame, int size, int slot,
                   int type, const SignRun& run);
// Appends the sequence letters of `run`: each slot's pages.
void CreeAppendSequence(_hardware* device, std::string& frame, int type, const SignRun& run);
// Puts the address byte in place for kinds 29-31.
void CreeSetAddressByte(_hardware* device, std::string& frame);
// The frame as it goes on the wire: count, checksum and address in place.
// Empty when there is nothing to send or it is longer than a frame may be
// (logged): a frame is never cut.
std::string cree_finish_frame(_hardware* device, std::string frame);
// The frames of one delivery as they go on the wire, in order: a text's
// pages and its run sequence (see above), a run sequence, or the clock.
// Empty when nothing is to be sent (ESC c). Records the pages written.
std::vector<std::string> cree_delivery_frames(_hardware* device, const char* text, int slot,
                                              int type, const SignRun& run);
// The page letters of the slot, its further pages as the driver last wrote
// them.
std::string cree_slot_pages(const _hardware* device, int slot);
// Forgets the pages written to every sign (tests).
void cree_sign_reset();

void send_to_daktronics_device(_hardware* device, const char* text, int slot, int flags);

// The node's display of a "VB" record: the RCD and Daktronics signs take the record's text through
// their writers.
void rcd_sign_record(_hardware* device, const SignRecordText& record);
void daktronics_sign_record(_hardware* device, const SignRecordText& record);

// The lost-server notice of an RCD sign (see SignFamily): the pages of slot 0
// run alone, on an open port.
void rcd_sign_lost_connection(_hardware* device, const char* text);

// The rows of the RCD signs and the Daktronics signs: text signs whose
// module writes the node's records (an RCD sign is no text sign to the
// clock and the reset, and shows a lost-connection sign of its own).
extern const SignFamily rcd_sign_family;
extern const SignFamily daktronics_sign_family;
