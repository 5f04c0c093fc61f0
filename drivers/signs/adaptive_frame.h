// The Adaptive protocol that the Alpha and BetaBrite families speak, in one
// place: the frame head and its pieces, the file labels, the addressing and
// type code of a frame built before, the sound a sent frame makes, the font
// and colour codes, the speaker frames (the families' sound step), the
// A-Series red sign's one colour and the page a sign reached through a
// paging line gets.
//
// An Adaptive frame is SOH, the type code ("Z"; "!" with the option
// "-visual"; "z" on the wireless quick-configuration route), the sign address
// as two upper-case hex digits ("00" outside 0-255), STX, the command and
// EOT. A frame built once is addressed to each device, with its type code,
// when it is sent (check_frame_address, sign_frame_set_type_code).
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. Nothing here keeps state.
#pragma once

#include <string>

struct _hardware;

inline constexpr char kAdaptiveSOH = 0x01, kAdaptiveSTX = 0x02, kAdaptiveEOT = 0x04;
// The slot letter a sign with slots but no shown message runs: its file A.
inline constexpr char kAdaptiveIdleLetter = 'A';

// The type code (see above) of a sign that does or does not take the
// wireless quick set-up (BannerWirelessQuickConfig).
char sign_frame_type_code(bool quick_config);
// Appends the type code (see above) to a NUL-terminated buffer of `size`
// bytes; a null device gives "Z"/"!".
char* sign_frame_append_type_code(char* buffer, int size, const _hardware* device);
// Overwrites the byte after the last SOH of a frame with the device's type
// code; a frame without SOH, or one that ends at it, is left alone.
void sign_frame_set_type_code(char* frame, const _hardware* device);
// Appends the device's address as two upper-case hex digits ("00" outside
// 0-255 or without a device).
char* sign_frame_append_address(char* buffer, int size, const _hardware* device);
// SOH, type code and address: the lead of a frame whose STX and command
// follow (a frame of several files repeats them).
std::string sign_frame_lead(const _hardware* device);
// The lead and STX.
std::string sign_frame_head(const _hardware* device);
// A whole frame: the head, the command and EOT.
std::string adaptive_frame(const _hardware* device, const std::string& command);

// File labels: 'A' plus the slot count, and 'B' plus the slot count ('A'
// without a device); slot n itself uses 'A' + n.
char sign_file_label_after_slots(const _hardware* device);
char sign_file_label_second_after_slots(const _hardware* device);

// For a device of kind 2 to 23 or 338 whose frame has STX at byte 4: writes
// the device's address into bytes 2 and 3. Other frames keep their bytes.
void check_frame_address(const _hardware* device, char* frame);
// After a frame was sent: a frame holding the reset (STX "E,") or a speaker
// command (STX "E(0" or STX "E(1") keeps the device busy for 3 seconds from
// now; an "E," of a text is no command.
void BannerSignSoundBusy(const char* frame, _hardware* device);

// The font-change codes of a font letter (0 counts as "3") in the Adaptive
// (betabrite 0) or the BetaBrite text; "" for a letter without codes.
const char* sign_font_alpha_codes(int font, int betabrite);
// The colour code (after FS) of a colour letter in the Adaptive or the
// BetaBrite text; "3" for a letter without one.
const char* alpha_colour_code(int letter, bool betabrite);
// The A-Series red sign shows one colour: every colour code after FS becomes
// "1", and a "Z" code with its six characters shrinks to that one character.
void adaptive_force_red(std::string& text);

// The speaker frame of a sound code: "E(0" for 1, "E(1" for 2; "" for any
// other code.
std::string adaptive_speaker_frame(const _hardware* device, int code);
// The families' sound step (SignFamily::sound): the speaker frame of codes 1
// and 2 with the code as result; any other code empties the text, and 15 on
// routes 2 to 4 gives 15 (the page of a paged sign then says it sounds).
int adaptive_sign_sound(char* text, int size, _hardware* device, int code);
// The page of a sign reached through a paging line (routes 2 to 4): the page
// head "7000", five sync bytes, the text and the device's speaker frame (its
// pending sound code, taken here through sign_sound_code_format); a sound
// result of 15 turns the head into "7712".
std::string adaptive_page(_hardware* device, const char* text);
