// Small code tables of the sign delivery road: the sound command a device
// gets for a message's sound code, the palette of colour values, the font
// codes a font letter adds to the sign buffers, and the picture files
// (graphics) of the Adaptive signs.
//
// A device's pending sound code is set when a message with a sound option is
// queued and is cleared by the next sign_sound_code_format whatever it
// writes. The picture routines work on the graphic substitution pairs; a
// text with no pair gets no picture.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The picture names are a process-wide
// plain table without a lock.
#pragma once

struct _hardware;

// Writes the device's sound command for its pending code into `text` (size
// bytes) and clears the pending code. Results by code and kind: ticker
// displays 'K'/'L'/'M' (75, 76, 77, or the hook's letter); Lumicaster 'K'
// with 75-77; Adaptive signs the frame "E(0" or "E(1" (1, 2) and 15 for
// code 15 on routes 2-4; text signs ESC S 1 or 2 (1, 2); codes 8-14 (the
// IP speaker sign's flashers) leave the text as it was; everything else
// empties it and gives 0.
int sign_sound_code_format(char* text, int size, _hardware* device);
// The ticker's own sound letter; 0 here: the letters above apply.
int ticker_sound_letter_hook();
// Stores the code: an AND IP speaker sign takes only 8-14, other devices
// any code above 0 when their sound option is set.
void BannerSetPendingSound(_hardware* device, int code);

// Mode 1: the value when it is one of the 17 palette values, else the
// default. Other modes: the palette value of a colour letter, else the
// default.
long BannerColorValue(int mode, long value, long default_value);

// The font-change codes of a font letter (0 counts as "3"): the Adaptive
// (betabrite 0) or BetaBrite codes ("" for a letter without codes), and its
// markup letter (the letter itself when it has no row).
const char* sign_font_alpha_codes(int font, int betabrite);
char sign_font_markup_letter(int font);

// The Phoenix pair of a character: the attribute of its colour letter and
// background letter (0 for none), then the character's code in its font.
char phoenix_colour_code(int letter, int background);
int phoenix_char_code(int c, int font);
// Appends each character of the text as a Phoenix pair. An attribute of 0
// (black on no background) ends the NUL-terminated buffer there, as the sign
// would show nothing of it anyway.
void phoenix_pairs_append(char* buffer, int size, const char* text, const char* colors,
                          const char* fonts, int background);
void phoenix_pair_append(char* buffer, int c, int colour, int font, int background);

// Builds the picture frames of the used substitution pairs; 1 when at least
// one was built.
int format_new_graphics();
// Numbers the picture calls (DC4) of the text from the slot's first picture
// label and sends the prepared pictures of the pairs to the device.
void sign_graphics_send(_hardware* device, char* text, int slot);
// The position of the first 'a' in a bitmap row (at most 120 characters);
// -1 without one.
int graphic_row_width(const char* row);
// Appends `rows` rows of the bitmap (120 characters each) as `width` pixel
// digits and a CR each.
void graphic_rows_append(char* buffer, const char* bitmap, int rows, int width);
