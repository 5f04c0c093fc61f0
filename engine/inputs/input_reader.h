// The device input reader: on each pass the node loop asks for the next
// complete input of one device kind; the reader walks the device list, reads
// what the devices' ports offer, frames it by the family's rules and reports
// which device delivered. It also watches inputs for silence and reopens
// ports that stay quiet.
//
// The framing rules are plain functions over a byte buffer (no port, no
// device list), so that tests and fuzz targets can feed them any bytes.
//
// Threads: the banner thread only (the node's work in tgsign). The reader works
// on the device list and its ports without a lock.
#pragma once

#include "engine/state/device_drivers.h"

struct _hardware;

// ---- framing over a byte buffer ----
// What the bytes gathered so far amount to: InputFrame (device_drivers.h).
// EchoStream receivers: headers 3, 17, 19, 28, 31 and 114.
InputFrame echostream_frame(const unsigned char* data, int count);
// ACU controllers: "A" and "S" packets of 52 bytes; "7" and "\" are read a
// byte at a time (complete at once); any other first byte is dropped.
InputFrame acu_frame(const unsigned char* data, int count);
// The contact boards' blocks are their driver's (contact_board_input).
// The first input (1-8) whose bit differs between two bit sets; 0 none.
int contact_changed_input(int stored, int present);
// Text inputs: complete at the end character when it is above 0, else at CR
// or LF ("$" too for shooter detection); a character limit above 0 asks for
// that many CR, or that many LF, characters in the text.
bool text_input_complete(const char* text, int count, int end_character, int char_limit,
                         bool shooter);
// XML inputs: "</event>", a second "</info>" or "</heartbeat>" (any case).
bool xml_input_complete(const char* text);
// BS, ESC, CR and LF become blanks; leading and trailing blanks go.
void text_input_clean(char* text);
// A sound meter's reading of one to three digits, a point and one digit as
// four digits (hundreds, tens, ones, tenths): true when the form was right.
bool sound_meter_digits(const char* text, unsigned char digits[4]);

// ---- the reader ----
// 1 when an input is complete (or a contact changed), else 0. record_out
// gets the delivering device's record number, count_out 52 for a complete
// ACU packet, bytes_out the bytes read. The buffer and outputs are cleared
// first. record_filter is used only for kind 241.
int BannerCheckNewData(int kind, char* buffer, int size, long* record_out, int end_character,
                       int* count_out, int* flag_out, int* bytes_out, long record_filter);
// Every device of the same kind, port and address without message slots
// gets the time as its last-received time and its alert cleared.
void BannerContactInputSeen(_hardware* device, long time);
// Appends data to the device's sound-meter log.
void BannerSoundMeterLog(_hardware* device, const char* data, int length);
// Writes today's date and the time into the sound-meter log of every sound
// meter with that record number.
void BannerSoundMeterMark(long record_number);
