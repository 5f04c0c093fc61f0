// The HX sign driver (device kind 130, " HX"): turns one sign-markup text into
// the HX frames (page text, run sequence, reset, raw command and clock),
// writes them behind a five-NUL preamble and reads the sign's acknowledgement.
//
// A frame is SOH, "FF" and the address in two hex digits, STX, the body, ETX,
// a four-digit checksum and EOT. The sign answers EOT when it took a frame
// and "JJJJ" when it refused one. Message type flags: 0x04 slot text, 0x08
// run sequence only, 0x02 clear, 0x10 reset; anything else is a raw command.
// HX_TIMEOUT (seconds of silence before a reply is given up, default 5) is
// read on the first reply and kept.
#pragma once

#include <string>

#include "drivers/signs/sign_writers.h"
#include "engine/state/device_drivers.h"

struct _hardware;

// One delivery: 0, or -1 when nothing could be sent (closed port, ESC c) or
// the last write failed. Report mode 2 closes the port and raises the
// system alert on a failure, a page text, a run sequence or a clear's frame
// the sign did not take (no EOT, or "JJJJ") included, and such a run or
// clear fails the delivery; other modes only log. A slot text and a run
// sequence run the sequence of `run`.
int send_to_hx_device(_hardware* device, const char* text, int slot, int flags, int report_mode,
                      const SignRun& run);
// Writes the preamble and the frame: 0, or -1 when a write failed.
int hx_write_frame(_hardware* device, int descriptor, int port, const char* frame, int length,
                   int flags, int report_mode);
// Reads the sign's reply to `frame` (for the log): 0 accepted, 1 failed. A
// "JJJJ" reply counts as accepted when `error_ok` is set.
int send_data_to_hx(_hardware* device, const char* frame, int error_ok, int report_mode);
// Appends the translation of a markup text to `frame`, which never grows past
// size - 20 bytes of translated text: 1, or 0 when the text holds ESC c.
int HXConvertText(_hardware* device, const char* text, std::string& frame, int size);
// The argument of the first ESC `letter` code of the text (0 when none);
// every such code is taken out of the text.
char HXTakeEscapeArgument(char letter, std::string& text);
// "FF" and the address as two hex digits; an empty address (-1) is stored
// back as 0; an address above 255 gives nothing.
std::string HXFrameAddress(_hardware* device);
// The four hex digits of a body (from STX to the byte before ETX, each byte
// taken as signed, plus 3 for the ETX), kept to its low 16 bits; "0003" for
// a frame without STX.
std::string HXChecksum(const std::string& stx_and_body);
// A whole frame around a body. The lone blank that a reset code leaves of a
// frame is sent without the head: the blank, ETX, "0003" and EOT.
std::string hx_frame(_hardware* device, const std::string& body);
// The page-text body of a slot for a markup text; false on ESC c.
bool hx_page_body(_hardware* device, int slot, const char* text, std::string& body);

// Tests: HX_TIMEOUT is read again on the next reply.
void hx_sign_reset();

// The node's display of a "VB" record: an HX sign takes the record's text as a message of its own
// (report mode 2).
void hx_sign_record(_hardware* device, const SignRecordText& record);

// The node's own work on the sign (see SignFamily): the lost-connection
// text, the sign check's status question (direct lines only) and its answer,
// the test message in sign markup (sequence "0").
void hx_sign_lost_connection(_hardware* device, const char* text);
int hx_sign_check_ask(_hardware* device);
int hx_sign_check_answer(_hardware* device, int log, int single);
int hx_sign_test_message(_hardware* device);

// The HX family's row: a text sign with its own records, lost-connection
// sign, check and test message.
extern const SignFamily hx_sign_family;
