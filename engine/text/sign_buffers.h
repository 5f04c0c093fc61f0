// The engine's sign text buffers and the pieces of the Alpha-protocol frame
// that the sign routines write into them.
//
// Each buffer is 6000 bytes, NUL-terminated: the engine's own sign markup and
// plain text, which the formatting writes from its neutral items
// (sign_format.h). Every family keeps its own protocol's text in its module.
// Every append is bounded: text beyond the buffer is dropped, never written
// past it. The prepared flag is set only while a display step runs on buffers
// whose heads are already written, so that the formatting keeps them.
//
// An Adaptive frame is SOH, the type code ("Z"; "!" with the option
// "-visual"; "z" on the wireless quick-configuration route), the sign address
// as two upper-case hex digits ("00" outside 0-255), STX, the command and
// EOT. The address of a frame built once is set for each device when it is
// sent (check_frame_address).
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The buffers, the quick-config switch
// and the prepared flag are process-wide plain globals without a lock.
#pragma once

#include <cstddef>
#include <string>

struct _hardware;

inline constexpr int SIGN_TEXT_SIZE = 6000;

struct SignTextBuffers {
    char markup[SIGN_TEXT_SIZE];
    char plain[SIGN_TEXT_SIZE];
};
SignTextBuffers& sign_text_buffers();
// 1 while a display step runs on buffers already filled (see above).
extern int sign_text_prepared;

// Bounded writes into one of the buffers (SIGN_TEXT_SIZE bytes with the NUL).
void sign_text_append(char* buffer, const char* text);
void sign_text_append_char(char* buffer, int c);
// A text that may hold control bytes, byte by byte.
void sign_text_append(char* buffer, const std::string& text);
void sign_text_set(char* buffer, const char* text);

// The wireless quick-configuration route: 1 when WIRELESS_QUICK_CONFIG (read
// once) is non-zero and the device's route is 1 to 5; 0 for a null device
// and for kind 153.
int BannerWirelessQuickConfig(const _hardware* device);
// Forgets the value read once (tests).
void sign_buffers_reset_config();

// Appends the type code (see above); a null device gives "Z"/"!".
char* sign_frame_append_type_code(char* buffer, int size, const _hardware* device);
// Overwrites the byte after the last SOH of a frame with the device's type
// code; a frame without SOH is left alone.
void sign_frame_set_type_code(char* frame, const _hardware* device);
// Appends the device's address as two upper-case hex digits ("00" outside
// 0-255 or without a device).
char* sign_frame_append_address(char* buffer, int size, const _hardware* device);
// SOH, type code, address and STX; appended to a sign text buffer
// (SIGN_TEXT_SIZE bytes) or as a text of its own.
void sign_frame_append_head(char* buffer, const _hardware* device);
std::string sign_frame_head(const _hardware* device);
// "0" to "9", "A" to "F" for 0 to 15.
char BannerHexDigit(int value);

// File labels: 'A' plus the slot count, and 'B' plus the slot count ('A'
// without a device); slot n itself uses 'A' + n.
char sign_file_label_after_slots(const _hardware* device);
char sign_file_label_second_after_slots(const _hardware* device);

// For a device of kind 2 to 23 or 338 whose frame has STX at byte 4: writes
// the device's address into bytes 2 and 3. Other frames keep their bytes.
void check_frame_address(const _hardware* device, char* frame);
// After a frame was sent: a frame holding "E," or a speaker command
// (STX "E(0" or STX "E(1") keeps the device busy for 3 seconds from now.
void BannerSignSoundBusy(const char* frame, _hardware* device);
