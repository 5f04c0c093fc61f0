// The sign markup's tables (display modes, extended characters, colour
// letters) and the small routines its writers and translators share (see
// sign_markup.h). Tables are constant data indexed by row, so their rows are
// never moved.
#include "devices/sign_markup.h"

#include <cstring>

#include "database/tables/devices/device_kinds.h"
#include "devices/type_predicates.h"
#include "foundation/strings.h"

// abbreviation, key, Alpha, two-byte, Cree, engine, Sunrise, HX, Prolite, name, menu, prompt
const sign_mode_entry sign_mode_table[SIGN_MODE_COUNT] = {
    {"RT", 'N', "a", "\x80\x03", 0xBC, ' ', "^*STREAM^", 'I', "<FS>", "Rotate", "N = ROTATE",
     "Press ENTER to select the ROTATE mode."},
    {"HO", 'A', "b", "\xA1\x31", 0xB2, '!', "^*IN^W100^*OUT^", 'C', "<FQ>", "Hold", "A = HOLD",
     "Press ENTER to select the HOLD mode."},
    {"HN", 'A', "b\t", "\xA1\x31", 0xB2, '!', "^*IN^W100^*OUT^", 'C', "<FQ>", "Hold No Wait",
     "A = HOLD NO WAIT", "Press ENTER to select the HOLD NO WAIT mode."},
    {"AM", 'K', "o", "\xA3\x03", 0xB5, '+', "^*STREAM^", 'A', "<FA>", "Automode", "K = AUTOMODE",
     "Press ENTER to select the AUTOMODE mode."},
    {"FL", 'B', "c", "\x8A\x03", 0xCB, '"', "^*STREAMSTROBE^", 'B', "", "Flash", "B = FLASH",
     "Press ENTER to select the FLASH mode."},
    {"RU", 'C', "e", "\x82\x03", 0xB8, '#', "^*INUP^W100^*OUTUP^", 'F', "<FI>", "Roll up",
     "C = ROLL UP", "Press ENTER to select the ROLL UP mode."},
    {"RD", 'D', "f", "\x83\x03", 0xB9, '$', "^*INDOWN^W100^*OUTDOWN^", 'E', "<FJ>", "Roll down",
     "D = ROLL DOWN", "Press ENTER to select the ROLL DOWN mode."},
    {"RL", 'F', "g", "\x80\x03", 0xBF, '%', "^*STREAM^", 'I', "<FG>", "Roll left", "F = ROLL LEFT",
     "Press ENTER to select the ROLL LEFT mode."},
    {"RR", 'E', "h", "\x81\x03", 0xBB, '&', "^*STREAMBACK^", 'J', "<FF>", "Roll right",
     "E = ROLL RIGHT", "Press ENTER to select the ROLL RIGHT mode."},
    {"WU", 'G', "i", "\x82\x03", 0xB8, '\'', "^*INUP^W100^*OUTUP^", 'T', "<FI>", "Wipe up",
     "G = WIPE UP", "Press ENTER to select the WIPE UP mode."},
    {"WD", 'H', "j", "\x83\x03", 0xB9, '(', "^*INDOWN^W100^*OUTDOWN^", 'S', "<FJ>", "Wipe down",
     "H = WIPE DOWN", "Press ENTER to select the WIPE DOWN mode."},
    {"WL", 'I', "k", "\x80\x03", 0xBF, ')', "^*STREAM^", 'W', "<FG>", "Wipe left", "I = WIPE LEFT",
     "Press ENTER to select the WIPE LEFT mode."},
    {"WR", 'J', "l", "\x81\x03", 0xBB, '*', "^*STREAMBACK^", 'X', "<FF>", "Wipe right",
     "J = WIPE RIGHT", "Press ENTER to select the WIPE RIGHT mode."},
    {"RI", 'L', "p", "\x89\x03", 0, ',', "^*STREAM^", 'G', "<FH>", "Roll in", "L = ROLL IN",
     "Press ENTER to select the ROLL IN mode."},
    {"RO", 'M', "q", "\x88\x03", 0, '-', "^*STREAM^", 'H', "<FB>", "Roll out", "M = ROLL OUT",
     "Press ENTER to select the ROLL OUT mode."},
    {"WI", 'O', "r", "\x85\x03", 0, '.', "^*STREAM^", 'U', "<FH>", "Wipe in", "O = WIPE IN",
     "Press ENTER to select the WIPE IN mode."},
    {"WO", 'P', "s", "\x84\x03", 0, '/', "^*STREAM^", 'V', "<FC>", "Wipe out", "P = WIPE OUT",
     "Press ENTER to select the WIPE OUT mode."},
    {"CR", 'R', "t", "\x80\x03", 0xC9, '0', "^*STREAM^", 'I', "<FS><SJ>", "Compress rotate",
     "R = COMPRESS ROTATE", "Press ENTER to select the COMPRESS ROTATE mode."},
    {"TW", 'T', "n0", "", 0, '2', "^*STREAM^", 'R', "", "Twinkle", "T = TWINKLE",
     "Press ENTER to select the TWINKLE mode."},
    {"SK", 'X', "n1", "", 0, '3', "^*STREAM^", 'N', "<FE>", "Sparkle", "X = SPARKLE",
     "Press ENTER to select the SPARKLE mode."},
    {"SN", 'S', "n2", "\x90\x03", 0, '4', "^*INDISSOLVE^W100^*OUTDISSOLVE^", 'M', "<FL>", "Snow",
     "S = SNOW", "Press ENTER to select the SNOW mode."},
    {"IL", 'Q', "n3", "", 0, '5', "^*INDISSOLVE^W100^*OUTDISSOLVE^", 'D', "<FK>", "Interlock",
     "Q = INTERLOCK", "Press ENTER to select the INTERLOCK mode."},
    {"SW", 'W', "n4", "\x8D\x03", 0, '6', "^*STREAMFREV^", 'Q', "", "Switch", "W = SWITCH",
     "Press ENTER to select the SWITCH mode."},
    {"SL", 'U', "n5", "\x8C\x03", 0, '7', "^*STREAMFSLO^", 'L', "", "Slide", "U = SLIDE",
     "Press ENTER to select the SLIDE mode."},
    {"SP", 'Y', "n6", "", 0, '8', "^*STREAMFREG^", 'O', "", "Spray", "Y = SPRAY",
     "Press ENTER to select the SPRAY mode."},
    {"NL", 'Z', "\r", "\r", 0x0D, '1', "^*STREAM^", 0, "", "New Line", "Z = NEW LINE",
     "Press ENTER to select the NEW LINE mode."},
    {"BL", '~', "\r", "\r", 0x0D, '1', "^*STREAM^", 0, "", "Browser New Line",
     "~ = BROWSER NEW LINE", "Press ENTER to select the BROWSER NEW LINE mode."},
    {"SB", '0', "n7", "", 0, '9', "^*STREAMSPARK^", 'P', "", "Starburst", "0 = STARBURST",
     "Press ENTER to select the STARBURST mode."},
    {"WE", '1', "n8", "", 0, ':', "^*STREAMFFST^", 0, "<FW>", "Welcome", "1 = WELCOME",
     "Press ENTER to select the WELCOME mode."},
    {"SM", '2', "n9", "", 0, ';', "^*STREAMPIN3^", 0, "", "SlotMachine", "2 = SLOTMACHINE",
     "Press ENTER to select the SLOTMACHINE mode."},
    {"TY", '3', "nS", "", 0, '<', "^*STREAMPIN2^", 0, "<FV>", "Thank you", "3 = THANK YOU",
     "Press ENTER to select the THANK YOU mode."},
    {"NS", '4', "nU", "", 0, '=', "^*STREAMCROSS^", 0, "", "No smoking", "4 = NO SMOKING",
     "Press ENTER to select the NO SMOKING mode."},
    {"DD", '5', "nV", "", 0, '>', "^*STREAMDOTW^", 0, "", "Drink drive", "5 = DRINK DRIVE",
     "Press ENTER to select the DRINK DRIVE mode."},
    {"RH", '6', "nW", "", 0, '?', "^*STREAMDOTS^", 0, "", "Run horse", "6 = RUN HORSE",
     "Press ENTER to select the RUN HORSE mode."},
    {"FW", '7', "nX", "", 0, '@', "^*STREAMBARW^", 0, "", "Fire works", "7 = FIRE WORKS",
     "Press ENTER to select the FIRE WORKS mode."},
    {"TC", '8', "nY", "", 0, 'A', "^*STREAMBARS^", 0, "<BI>", "Turbo car", "8 = TURBO CAR",
     "Press ENTER to select the TURBO CAR mode."},
    {"CB", '9', "nZ", "", 0, 'B', "^*STREAMDUAL^", 0, "", "Cherry bomb", "9 = CHERRY BOMB",
     "Press ENTER to select the CHERRY BOMB mode."},
    {"PA", 'V', "", "", 0, 'G', "", 0, "<FP>", "Pause", "V = PAUSE",
     "Press ENTER to select the PAUSE mode."},
    {"FI", '[', "0", "", 0, 'F', "^*STREAM^", 0, "", "Fill", "[ = FILL",
     "Press ENTER to select the FILL position."},
    {"MI", ']', " ", "", 0, 'C', "^*STREAM^", 0, "", "Middle", "] = MIDDLE",
     "Press ENTER to select the MIDDLE position."},
    {"BO", '>', "&", "", 0, 'E', "^*STREAM^", 0, "", "Bottom", "> = BOTTOM",
     "Press ENTER to select the BOTTOM position."},
    {"TO", '<', "\"", "", 0, 'D', "^*STREAM^", 0, "", "Top", "< = TOP",
     "Press ENTER to select the TOP position."},
};

// Prolite, Alpha (0x08 and the protocol's character), HX; bytes 0x80-0xFF.
const sign_extended_char_row sign_extended_char_table[128] = {
    {"", "", ""},  // 0x80
    {"", "", ""},  // 0x81
    {"", "", ""},  // 0x82
    {"", "", ""},  // 0x83
    {"", "", ""},  // 0x84
    {"", "", ""},  // 0x85
    {"", "", ""},  // 0x86
    {"", "", ""},  // 0x87
    {"", "", ""},  // 0x88
    {"", "", ""},  // 0x89
    {"", "", ""},  // 0x8A
    {"", "", ""},  // 0x8B
    {"", "", ""},  // 0x8C
    {"", "", ""},  // 0x8D
    {"", "", ""},  // 0x8E
    {"", "", ""},  // 0x8F
    {"", "", ""},  // 0x90
    {"", "", ""},  // 0x91
    {"", "", ""},  // 0x92
    {"", "", ""},  // 0x93
    {"", "", ""},  // 0x94
    {"", "", ""},  // 0x95
    {"", "", ""},  // 0x96
    {"", "", ""},  // 0x97
    {"", "", ""},  // 0x98
    {"", "", ""},  // 0x99
    {"", "", ""},  // 0x9A
    {"", "", ""},  // 0x9B
    {"", "", ""},  // 0x9C
    {"", "", ""},  // 0x9D
    {"", "", ""},  // 0x9E
    {"<Ej>",
     "\x08"
     "8",
     ""},          // 0x9F
    {"", "", ""},  // 0xA0
    {"", "", ""},  // 0xA1
    {"", "", ""},  // 0xA2
    {"<Ep>",
     "\x08"
     "<",
     ""},          // 0xA3
    {"", "", ""},  // 0xA4
    {"<Eq>",
     "\x08"
     "=",
     ""},          // 0xA5
    {"", "", ""},  // 0xA6
    {"", "", ""},  // 0xA7
    {"", "", ""},  // 0xA8
    {"", "", ""},  // 0xA9
    {"", "", ""},  // 0xAA
    {"", "", ""},  // 0xAB
    {"", "", ""},  // 0xAC
    {"", "", ""},  // 0xAD
    {"", "", ""},  // 0xAE
    {"", "", ""},  // 0xAF
    {"", "", ""},  // 0xB0
    {"", "", ""},  // 0xB1
    {"", "", ""},  // 0xB2
    {"", "", ""},  // 0xB3
    {"", "", ""},  // 0xB4
    {"", "", ""},  // 0xB5
    {"", "", ""},  // 0xB6
    {"", "", ""},  // 0xB7
    {"", "", ""},  // 0xB8
    {"", "", ""},  // 0xB9
    {"", "", ""},  // 0xBA
    {"", "", ""},  // 0xBB
    {"", "", ""},  // 0xBC
    {"", "", ""},  // 0xBD
    {"", "", ""},  // 0xBE
    {"", "", ""},  // 0xBF
    {"<E3>",
     "\x08"
     "[",
     ""},  // 0xC0
    {"<E2>",
     "\x08"
     "Z",
     ""},  // 0xC1
    {"<E1>",
     "\x08"
     "#",
     ""},              // 0xC2
    {"<E0>", "", ""},  // 0xC3
    {"<E4>",
     "\x08"
     ".",
     ""},  // 0xC4
    {"<E5>",
     "\x08"
     "/",
     ""},  // 0xC5
    {"<E6>",
     "\x08"
     "2",
     ""},          // 0xC6
    {"", "", ""},  // 0xC7
    {"<ED>",
     "\x08"
     "^",
     ""},  // 0xC8
    {"<EB>",
     "\x08"
     "0",
     ""},  // 0xC9
    {"<EC>",
     "\x08"
     "(",
     ""},  // 0xCA
    {"<EE>",
     "\x08"
     ")",
     ""},              // 0xCB
    {"<EK>", "", ""},  // 0xCC
    {"<EJ>",
     "\x08"
     "_",
     ""},              // 0xCD
    {"<EL>", "", ""},  // 0xCE
    {"<EM>", "", ""},  // 0xCF
    {"<EA>",
     "\x08"
     "S",
     ""},  // 0xD0
    {"<ER>",
     "\x08"
     "E",
     ""},              // 0xD1
    {"<EV>", "", ""},  // 0xD2
    {"<ET>", "", ""},  // 0xD3
    {"<EU>", "", ""},  // 0xD4
    {"<EX>",
     "\x08"
     "`",
     ""},  // 0xD5
    {"<EW>",
     "\x08"
     "9",
     ""},              // 0xD6
    {"", "", ""},      // 0xD7
    {"<EY>", "", ""},  // 0xD8
    {"<Ec>", "", ""},  // 0xD9
    {"<Eb>", "", ""},  // 0xDA
    {"<Ed>", "", ""},  // 0xDB
    {"<Ee>",
     "\x08"
     ":",
     ""},              // 0xDC
    {"<Ek>", "", ""},  // 0xDD
    {"<E`>", "", ""},  // 0xDE
    {"<E>>",
     "\x08"
     "Y",
     ""},  // 0xDF
    {"<E:>",
     "\x08"
     "%",
     ""},  // 0xE0
    {"<E9>",
     "\x08"
     "@",
     ""},  // 0xE1
    {"<E8>",
     "\x08"
     "#",
     ""},              // 0xE2
    {"<E7>", "", ""},  // 0xE3
    {"<E;>",
     "\x08"
     "$",
     ""},  // 0xE4
    {"<E<>",
     "\x08"
     "&",
     ""},          // 0xE5
    {"", "", ""},  // 0xE6
    {"", "", ""},  // 0xE7
    {"<EH>",
     "\x08"
     "*",
     ""},  // 0xE8
    {"<EF>",
     "\x08"
     "\"",
     ""},  // 0xE9
    {"<EG>",
     "\x08"
     "(",
     ""},  // 0xEA
    {"<EI>",
     "\x08"
     ")",
     ""},  // 0xEB
    {"<EO>",
     "\x08"
     "-",
     ""},  // 0xEC
    {"<EN>",
     "\x08"
     "A",
     ""},  // 0xED
    {"<EP>",
     "\x08"
     ",",
     ""},  // 0xEE
    {"<EQ>",
     "\x08"
     "+",
     ""},          // 0xEF
    {"", "", ""},  // 0xF0
    {"<ES>",
     "\x08"
     "D",
     ""},  // 0xF1
    {"<E\\>",
     "\x08"
     "5",
     ""},  // 0xF2
    {"<EZ>",
     "\x08"
     "B",
     ""},  // 0xF3
    {"<E[>",
     "\x08"
     "3",
     ""},  // 0xF4
    {"<E^>",
     "\x08"
     "a",
     ""},  // 0xF5
    {"<E]>",
     "\x08"
     "4",
     ""},              // 0xF6
    {"", "", ""},      // 0xF7
    {"<E_>", "", ""},  // 0xF8
    {"<Eg>",
     "\x08"
     "7",
     ""},  // 0xF9
    {"<Ef>",
     "\x08"
     "C",
     ""},  // 0xFA
    {"<Eh>",
     "\x08"
     "6",
     ""},  // 0xFB
    {"<Ei>",
     "\x08"
     "!",
     ""},              // 0xFC
    {"<Em>", "", ""},  // 0xFD
    {"<Ea>", "", ""},  // 0xFE
    {"", "", ""},      // 0xFF
};

const char* const sign_color_table[SIGN_COLOR_COUNT] = {
    "K = BLACK",     "R = RED",    "Y = YELLOW", "G = GREEN",   "A = AMBER",
    "L = LIME",      "O = ORANGE", "B = BROWN",  "P = PINK",    "M = MULTI",
    "W = WEIRD",     "S = SWITCH", "U = PURPLE", "D = MAGENTA", "E = BLUE",
    "F = LIGHTBLUE", "N = CYAN",   "C = CREAM",  "H = WHITE",   "I = GRAY",
};

namespace {

bool is_position_row(int row) {
    return row >= SIGN_MODE_FIRST_POSITION && row <= SIGN_MODE_LAST_POSITION;
}

// Copies count characters from `at` (fewer when the text ends) and ends the copy.
void copy_part(const char* text, int length, int at, int count, char* out) {
    if (!out) return;
    int n = 0;
    for (; n < count && at + n < length; ++n) out[n] = text[at + n];
    out[n] = '\0';
}

// Width units per character of a Prolite font code.
int prolite_font_units(char code, int units) {
    if (std::strchr("BDLW", code) && code) return 11;
    if (code == '1') return 5;
    if (code && std::strchr("IOPS", code)) return units;
    return 6;
}

// Inserts `insert` in place of the byte at `at`; false (nothing changed)
// when the text would no longer fit in size - 1 characters.
bool replace_byte(char* text, int size, int at, const char* insert) {
    const size_t length = std::strlen(text);
    const size_t n = std::strlen(insert);
    if (length - 1 + n > size_t(size) - 1) return false;
    std::memmove(text + at + n, text + at + 1, length - size_t(at));  // with the NUL
    std::memcpy(text + at, insert, n);
    return true;
}

}  // namespace

const sign_extended_char_row* sign_extended_char(unsigned char byte) {
    return byte >= 0x80 ? &sign_extended_char_table[byte - 0x80] : nullptr;
}

int SignModeIndex(int kind, int mode_character, int current_row) {
    int row = 0;
    for (int r = 0; r < SIGN_MODE_COUNT; ++r) {
        if (static_cast<unsigned char>(sign_mode_table[r].engine) == (mode_character & 0xFF)) {
            row = r;
            break;
        }
    }
    if (kind >= 0 && TypeIsProlite(kind) && is_position_row(row))
        return current_row < 0 ? 0 : current_row;
    return row;
}

int SignModeRowByAbbreviation(const char* abbreviation) {
    if (!abbreviation) return 0;
    for (int r = 0; r < SIGN_MODE_COUNT; ++r)
        if (std::strncmp(sign_mode_table[r].abbreviation, abbreviation, 2) == 0) return r;
    return 0;
}

int SignSplitClockArgument(const char* argument, char* time12, char* time24, char* date,
                           char* date6) {
    const char* text = argument ? argument : "";
    int length = 0;
    while (length < 22 && text[length]) ++length;
    copy_part(text, length, 0, 8, time12);
    copy_part(text, length, 9, 4, time24);
    copy_part(text, length, 14, 8, date);
    copy_part(text, length, 16, 6, date6);
    return length;
}

int SignCopyToReturn(const char* source, char* destination, int size) {
    if (!destination || size < 1) return 0;
    destination[0] = '\0';
    if (!source || size < 2) return 0;
    int i = 0;
    while (source[i] && source[i] != '\r' && i < size - 1) {
        destination[i] = source[i];
        ++i;
    }
    destination[i] = '\0';
    return i;
}

int SignParseDigits(const char* text, int n) {
    int value = 0;
    for (int i = 0; text && i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

int SignTextInsertLineBreaks(int kind, char* text, int size) {
    if (!text || size < 1) return 0;
    const bool prolite = TypeIsProlite(kind) != 0;
    const device_kind_row* row = device_kind_row_of(kind);
    const int width = row ? row->width_dots : 0;
    if (width <= 0) return 0;  // a kind without a display width is never broken
    int units = 6, p = 0, blank = -1, mode = 0;
    bool allowed = false, stop = false;
    int i = 0;
    while (text[i] && !stop) {
        if (text[i] != SIGN_ESC) {
            p += units;
            if (text[i] == ' ' && allowed) blank = i;
            ++i;
        } else {
            const char code = text[i + 1];
            const char argument = code ? text[i + 2] : 0;
            switch (code) {
                case 'M':
                    mode = SignModeIndex(kind, static_cast<unsigned char>(argument), -1);
                    if (mode != 0) {
                        allowed = true;
                        p = 0;
                        blank = -1;
                    } else {
                        allowed = false;
                    }
                    i += argument ? 3 : 2;
                    break;
                case 'd':
                    if (prolite) p += 10 * units;
                    i += 2;
                    break;
                case 't':
                    if (prolite) p += (blank >= 0 ? 8 : 9) * units;
                    i += 2;
                    break;
                case 'F':
                    if (prolite) units = prolite_font_units(argument, units);
                    i += argument ? 3 : 2;
                    break;
                case 'R':
                case 'r':
                case 'T':
                    stop = true;
                    i += 2;
                    break;
                case 0:
                    i += 1;  // a lone ESC at the end
                    break;
                default:
                    i += std::strchr("BCGJQSXcsx", code) && argument ? 3 : 2;
                    break;
            }
        }
        if (p >= width) {
            if (blank >= 0) {
                char insert[8] = {SIGN_ESC, 'M', sign_mode_table[mode].engine, 0};
                if (prolite && mode == SIGN_MODE_HOLD) {
                    const char pause[] = {SIGN_ESC, 'M', sign_mode_table[SIGN_MODE_PAUSE].engine,
                                          SIGN_ESC, 'M', sign_mode_table[SIGN_MODE_HOLD].engine,
                                          0};
                    std::memcpy(insert, pause, sizeof pause);
                }
                if (replace_byte(text, size, blank, insert)) i = blank;
            }
            p = 0;
            blank = -1;
        }
    }
    if (prolite && mode == SIGN_MODE_HOLD) {
        const size_t length = std::strlen(string_trim_blanks(text));
        const char pause[] = {SIGN_ESC, 'M', sign_mode_table[SIGN_MODE_PAUSE].engine, 0};
        if (length + 3 <= size_t(size) - 1) std::memcpy(text + length, pause, sizeof pause);
    }
    return 0;
}
