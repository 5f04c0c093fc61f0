// The sign markup: the one device-neutral form of every text the engine sends
// to an LED sign, and the tables and small routines that its writers (the
// engine's formatting, clearing, clock and information screens) and its
// readers (the serial sign translators) share.
//
// Markup is plain text with embedded codes: ESC (0x1B), a code letter and its
// argument (ESC M and one engine code selects a display mode, ESC C and one
// colour letter the text colour, ESC T and 22 characters sets the clock, ESC
// G runs to a CR ...). The display-mode table is indexed by row by every
// translator, so its 42 rows keep their order; rows 2 and 26 repeat the
// engine codes of rows 1 and 25 and are never found by a look-up. Rows 38-41
// are positions (fill, middle, bottom, top) rather than transitions.
//
// This floor sits below the engine: routines that need a device take its
// kind index (-1 for none) instead of the engine's device record.
//
// Threads: any; constant tables and routines over the texts they are given.
#pragma once

inline constexpr char SIGN_ESC = 0x1B;

// The control bytes that mean nothing in markup: every byte below 0x20 but
// CR and ESC. The translators drop them, so that none reaches a frame (where
// an SOH, STX or EOT would cut the frame or start another).
inline bool SignMarkupIgnored(unsigned char c) {
    return c < 0x20 && c != '\r' && c != static_cast<unsigned char>(SIGN_ESC);
}

// One row of sign_mode_table (a sign_mode_entry). An empty text (or 0 byte) means the translator
// appends nothing for that column.
struct sign_mode_entry {
    const char* abbreviation;  // two letters ("RT")
    char key;                  // the operator's menu letter of the mode
    const char* alpha;         // Alpha-protocol mode or position code
    const char* two_byte;      // two-byte mode code of the Phoenix signs
    unsigned char cree;        // Cree mode byte
    char engine;               // the character that follows ESC M
    const char* sunrise;       // Sunrise effect text
    char hx;                   // HX mode letter
    const char* prolite;       // Prolite mode code
    const char* name;          // display name ("Rotate")
    const char* menu;          // operator's menu entry ("N = ROTATE"); not read by the node
    const char* prompt;        // operator's prompt; not read by the node
};

inline constexpr int SIGN_MODE_COUNT = 42;
extern const sign_mode_entry sign_mode_table[SIGN_MODE_COUNT];

// Named rows the engine refers to.
inline constexpr int SIGN_MODE_ROTATE = 0;
inline constexpr int SIGN_MODE_HOLD = 1;
inline constexpr int SIGN_MODE_FLASH = 4;
inline constexpr int SIGN_MODE_COMPRESSED_ROTATE = 17;
inline constexpr int SIGN_MODE_NEW_LINE = 25;
inline constexpr int SIGN_MODE_PAUSE = 37;
inline constexpr int SIGN_MODE_FIRST_POSITION = 38;  // fill; 39 middle, 40 bottom, 41 top
inline constexpr int SIGN_MODE_LAST_POSITION = 41;

// One row per byte 0x80-0xFF: the Prolite code, the Alpha code (0x08 and one
// character) and the HX code (always empty: HX signs drop these bytes).
struct sign_extended_char_row {
    const char* prolite;
    const char* alpha;
    const char* hx;
};
extern const sign_extended_char_row sign_extended_char_table[128];
// The row of a byte 0x80-0xFF; null for any other byte.
const sign_extended_char_row* sign_extended_char(unsigned char byte);

// The sign colour letters, "K = BLACK" first (the default) ... "I = GRAY".
inline constexpr int SIGN_COLOR_COUNT = 20;
extern const char* const sign_color_table[SIGN_COLOR_COUNT];

// The first row whose engine code is the character, 0 (Rotate) when none.
// For a Prolite kind (131-135) a position row (38-41) leaves the running
// mode in force: the current row is returned instead (0 when negative).
int SignModeIndex(int kind, int mode_character, int current_row);
// The first row whose abbreviation is the two letters; 0 when none.
int SignModeRowByAbbreviation(const char* abbreviation);

// The 22-character argument of ESC T: "HH:MM am", a separator, "HHMM", a
// separator, "YYYYMMDD". Each output is NUL-terminated (time12 9 bytes,
// time24 5, date 9, date6 7) and empty where the argument is short; returns
// the characters consumed (22, or fewer when the text ends first).
int SignSplitClockArgument(const char* argument, char* time12, char* time24, char* date,
                           char* date6);
// Copies up to a CR, the end of the text or size-1 characters; the copy is
// always NUL-terminated (empty for a size below 2). Returns the position in
// the source where the copy stopped (the CR stays unconsumed).
int SignCopyToReturn(const char* source, char* destination, int size);
// The first n characters read as decimal digits (reading stops at a
// non-digit or the end of the text).
int SignParseDigits(const char* text, int n);
// Marks frame boundaries in a long text shown in a non-rotating mode: the
// last blank before the kind's display width becomes ESC M and the running
// mode's code (on Prolite signs in Hold: a Pause frame, then Hold again).
// Rewrites the text in place and never lets it grow past size - 1
// characters: a boundary that would not fit is left out. Returns 0.
int SignTextInsertLineBreaks(int kind, char* text, int size);
