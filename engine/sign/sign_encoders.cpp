// The sign families' encoders of the neutral sign text (see sign_encoders.h).
#include "engine/sign/sign_encoders.h"

#include <cstring>
#include <string>

#include "devices/sign_markup.h"
#include "engine/text/sign_buffers.h"
#include "engine/text/sign_codes.h"

namespace {

constexpr char SOH = 0x01, STX = 0x02, EOT = 0x04, TAB = 0x09, CR = 0x0D, SO = 0x0E;

void append(char* buffer, const std::string& text) {
    for (char c : text) sign_text_append_char(buffer, c);
}

// --- Adaptive and BetaBrite -------------------------------------------------

constexpr char COLOUR = 0x1C;  // a colour code follows

// Adaptive and BetaBrite colour codes of the colour letters; any other
// letter gives "3" in both.
struct ColourCodes {
    const char* letters;
    const char* adaptive;
    const char* betabrite;
};
constexpr ColourCodes kColourCodes[] = {
    {"R", "1", "1"},
    {"G", "2", "2"},
    {"P", "1", "4"},
    {"L", "2", "5"},
    {"B", "3", "6"},
    {"O", "3", "7"},
    {"M", "9", "9"},
    {"W", "A", "A"},
    {"S", "B", "B"},
    {"CDFNUY", "3", "8"},
    {"E", "Z0000FF", "Z0000FF"},
    {"H", "ZFFFFFF", "ZFFFFFF"},
    {"I", "ZD3D3D3", "ZD3D3D3"},
};

const char* alpha_colour_code(int letter, bool betabrite) {
    for (const ColourCodes& c : kColourCodes)
        if (letter && std::strchr(c.letters, letter)) return betabrite ? c.betabrite : c.adaptive;
    return "3";
}

// The speed byte of speeds 1 to 8.
constexpr char kAlphaSpeeds[8] = {0x19, 0x19, 0x18, 0x18, 0x17, 0x16, 0x15, 0x15};
// The position codes of fill, middle, bottom and top.
constexpr char kAlphaPositions[4] = {'0', ' ', '&', '"'};

struct AlphaState {
    bool double_width = false;
    int colour = 0;
};
AlphaState g_alpha;

// The text of one item in one of the two buffers; the BetaBrite text differs
// from the Adaptive one in its colour codes, its blank positions, and where
// a code has no BetaBrite form.
void alpha_item(const SignTextItem& it, char* buffer, bool betabrite, const _hardware* device) {
    switch (it.kind) {
        case SignItem::Begin:
            if (it.flag) return;  // the heads are kept
            buffer[0] = '\0';
            sign_text_append_char(buffer, SOH);
            sign_frame_append_type_code(buffer, SIGN_TEXT_SIZE, device);
            sign_text_append(buffer, "00");
            sign_text_append_char(buffer, STX);
            sign_text_append(buffer, "A ");
            return;
        case SignItem::Prologue: {
            // Fonts without a position of their own show the mode without one.
            const int font = it.font;
            const bool blank = betabrite ? font == '6' || font == '8' || font == '9'
                                         : font == '2' || font == '4' || font == '7' ||
                                               font < '1' || font > '9';
            append(buffer, std::string{SIGN_ESC, blank ? ' ' : kAlphaPositions[it.position]} +
                               sign_mode_table[it.row].alpha);
            return;
        }
        case SignItem::Font:
            if (it.flag) {
                sign_text_append(buffer, sign_font_alpha_codes(it.value, betabrite));
            } else if (it.value == 'L') {
                append(buffer,
                       "\x1d"
                       "11");
            } else {
                // Every other font ends double width first.
                if (g_alpha.double_width)
                    append(buffer,
                           "\x1d"
                           "10");
                append(buffer, it.value == 'B' ? "\x12" : "\x11");
            }
            return;
        case SignItem::Speed:
            sign_text_append_char(buffer, kAlphaSpeeds[it.value - 1]);
            return;
        case SignItem::Colour:
            append(buffer, std::string(1, COLOUR) + alpha_colour_code(it.value, betabrite));
            return;
        case SignItem::LineBreak:
            sign_text_append_char(buffer, CR);
            return;
        case SignItem::Mode:
            // Hold marks: once the Adaptive text holds one, every mode has one.
            if (std::strchr(sign_text_buffers().adaptive, TAB) || it.flag) append(buffer, "\t");
            append(buffer, std::string{SIGN_ESC, kAlphaPositions[it.position]});
            append(buffer, sign_mode_table[it.row].alpha);
            return;
        case SignItem::Char: {
            const sign_extended_char_row* extended =
                sign_extended_char(static_cast<unsigned char>(it.value));
            if (extended)
                append(buffer, extended->alpha);
            else
                sign_text_append_char(buffer, it.value);
            return;
        }
        case SignItem::Variable:
            switch (it.variable) {
                case SignVariable::Number:
                case SignVariable::Unknown:
                    append(buffer, it.text);
                    return;
                case SignVariable::Count:
                case SignVariable::CountDown:
                    append(buffer, "#");
                    return;
                case SignVariable::Signature: {
                    // The launcher's name behind a red bar, a green X and a
                    // red bar; the current colour follows again.
                    const std::string c(1, COLOUR);
                    append(buffer, c + alpha_colour_code('R', betabrite) + "|" + c +
                                       alpha_colour_code('G', betabrite) + "X" + c +
                                       alpha_colour_code('R', betabrite) + "|" + c +
                                       alpha_colour_code(g_alpha.colour, betabrite) + it.text);
                    return;
                }
                case SignVariable::Language:
                    append(buffer, " ");
                    return;
                case SignVariable::Temperature:
                    if (!betabrite) append(buffer, "\x08\x1d");
                    return;
                case SignVariable::Time:
                    append(buffer, "\x13");
                    return;
                case SignVariable::Date:
                    append(buffer, std::string("\x0b") + "0");
                    return;
                case SignVariable::Graphic:
                    // The Adaptive sign shows the graphic's file; BetaBrite its name.
                    if (betabrite)
                        append(buffer, it.text);
                    else
                        append(buffer, std::string{0x14, sign_file_label_second_after_slots(nullptr)});
                    return;
                case SignVariable::Today:
                case SignVariable::None:
                    return;
            }
            return;
        case SignItem::Slot:
            if (strnlen(buffer, 7) >= 7) buffer[6] = char('A' + it.value);
            return;
        case SignItem::Close:
            sign_text_append_char(buffer, EOT);
            return;
        case SignItem::Background:
        case SignItem::Justify:
        case SignItem::Walk:
        case SignItem::Wrap:
        case SignItem::TextEnd:
            return;
    }
}

// --- Phoenix ----------------------------------------------------------------

constexpr int kPhoenixColumns = 14;  // Phoenix: 15 columns a line
constexpr int kPhoenix5010Columns = 20;

struct PhoenixState {
    int columns = 0;  // of the current line
    int colour = 0;
    int font = 0;
};
PhoenixState g_phoenix, g_phoenix5010;

void phoenix_two_byte(char* buffer, int row) {
    sign_text_append(buffer, sign_mode_table[row].two_byte);
}

void phoenix_pairs(char* buffer, const std::string& text, const PhoenixState& s) {
    for (char c : text) phoenix_pair_append(buffer, static_cast<unsigned char>(c), s.colour, s.font, 0);
}

void phoenix_encode(const SignTextItems& items, char* buffer, int width, PhoenixState& s) {
    for (const SignTextItem& it : items) switch (it.kind) {
            case SignItem::Begin:
                if (!it.flag) sign_text_set(buffer, "\xaf ");
                break;
            case SignItem::Prologue:
                phoenix_two_byte(buffer, it.row);
                break;
            case SignItem::Font:
                s.font = it.value;
                break;
            case SignItem::Speed:
                append(buffer, std::string{char(0xA0), char('0' + it.value)});
                break;
            case SignItem::Walk:
                s = PhoenixState{0, 0, it.font};
                break;
            case SignItem::Wrap: {
                // A word wider than a line rotates; one that does not fit the
                // rest of the line starts the next in the current mode.
                const int step = it.font == 'B' || it.font == 'L' ? 2 : 1;
                if (it.value > width) {
                    phoenix_two_byte(buffer, SIGN_MODE_ROTATE);
                    s.columns = 0;
                } else if (s.columns + it.value > width) {
                    phoenix_two_byte(buffer, it.row);
                    s.columns = 0;
                } else {
                    s.columns += step;
                }
                break;
            }
            case SignItem::Colour:
                s.colour = it.value;
                break;
            case SignItem::LineBreak:
                sign_text_append_char(buffer, CR);
                break;
            case SignItem::Mode:
                phoenix_two_byte(buffer, it.row);
                s.columns = 0;
                break;
            case SignItem::Char:
                phoenix_pair_append(buffer, it.value, s.colour, s.font, 0);
                break;
            case SignItem::Variable:
                switch (it.variable) {
                    case SignVariable::Number:
                        phoenix_pairs(buffer, it.text, s);
                        s.columns += int(it.text.size()) - 1;
                        break;
                    case SignVariable::Unknown:
                        phoenix_pairs(buffer, it.text, s);
                        break;
                    case SignVariable::Count:
                    case SignVariable::CountDown:
                    case SignVariable::Signature:
                    case SignVariable::Graphic:
                        phoenix_pairs(buffer, "#", s);
                        break;
                    case SignVariable::Language:
                        phoenix_pairs(buffer, " ", s);
                        break;
                    case SignVariable::Time:
                    case SignVariable::Date:
                        // The sign's own clock field, in the current colour.
                        append(buffer, std::string{char(0x8F), phoenix_colour_code(s.colour, 0)});
                        s.columns += it.variable == SignVariable::Time ? 7 : 8;
                        break;
                    case SignVariable::Temperature:
                    case SignVariable::Today:
                    case SignVariable::None:
                        break;
                }
                break;
            case SignItem::TextEnd:
                // A rotating text ends in four blanks before it comes round.
                if ((it.row == SIGN_MODE_ROTATE || it.row == SIGN_MODE_COMPRESSED_ROTATE) &&
                    !it.flag)
                    phoenix_pairs_append(buffer, SIGN_TEXT_SIZE, "    ", "YYYY", "NNNN", 0);
                break;
            case SignItem::Slot:
                if (strnlen(buffer, 2) >= 2) buffer[1] = char('B' + it.value);
                break;
            case SignItem::Background:
            case SignItem::Justify:
            case SignItem::Close:
                break;
        }
}

// --- Color Cell -------------------------------------------------------------

// Color Cell colour codes (after 0x15); any other letter gives "C".
constexpr struct {
    char letter, code;
} kColorCellCodes[] = {{'B', 'F'}, {'R', 'A'}, {'G', 'E'}, {'O', 'B'}, {'L', 'D'}};

// The speed digit (after 0x02) of speeds 1 to 8.
constexpr char kColorCellSpeeds[8] = {'0', '0', '1', '1', '2', '3', '4', '5'};

void color_cell_item(const SignTextItem& it, char* buffer) {
    switch (it.kind) {
        case SignItem::Begin: {
            const char head[4] = {TAB, ' ', SO, 0};
            sign_text_set(buffer, head);
            return;
        }
        case SignItem::Font:
            if (it.flag) return;  // the code fonts have no Color Cell form
            sign_text_append_char(buffer, it.value == 'B'   ? 0x12
                                          : it.value == 'L' ? 0x10
                                          : it.value == 'I' ? 0x13
                                                            : 0x11);
            return;
        case SignItem::Speed:
            append(buffer, std::string{0x02, kColorCellSpeeds[it.value - 1]});
            return;
        case SignItem::Colour: {
            char code = 'C';
            for (const auto& c : kColorCellCodes)
                if (c.letter == it.value) code = c.code;
            sign_text_append_char(buffer, 0x15);
            sign_text_append_char(buffer, code);
            return;
        }
        case SignItem::Char:
            sign_text_append_char(buffer, it.value);
            return;
        case SignItem::Variable:
            switch (it.variable) {
                case SignVariable::Number:
                case SignVariable::Unknown:
                case SignVariable::Graphic:
                    append(buffer, it.text);
                    return;
                case SignVariable::Count:
                case SignVariable::CountDown:
                case SignVariable::Signature:
                    append(buffer, "#");
                    return;
                case SignVariable::Language:
                case SignVariable::Temperature:
                case SignVariable::Time:
                case SignVariable::Date:
                    append(buffer, " ");
                    return;
                case SignVariable::Today:
                case SignVariable::None:
                    return;
            }
            return;
        case SignItem::Slot:
            if (strnlen(buffer, 2) >= 2) buffer[1] = it.text.empty() ? '\0' : it.text[0];
            return;
        default:
            return;
    }
}

// --- Ticker -----------------------------------------------------------------

void ticker_item(const SignTextItem& it, char* buffer) {
    switch (it.kind) {
        case SignItem::Begin:
            if (!it.flag) sign_text_set(buffer, " ");
            return;
        case SignItem::Char:
            sign_text_append_char(buffer, it.value);
            return;
        case SignItem::Variable:
            switch (it.variable) {
                case SignVariable::Number:
                case SignVariable::Unknown:
                case SignVariable::Today:
                case SignVariable::Graphic:
                    append(buffer, it.text);
                    return;
                case SignVariable::Count:
                case SignVariable::CountDown:
                    append(buffer, "#");
                    return;
                case SignVariable::Signature:
                    append(buffer, "X: " + it.text);
                    return;
                case SignVariable::Language:
                    append(buffer, " ");
                    return;
                case SignVariable::Time:
                    append(buffer, "TIME");
                    return;
                case SignVariable::Date:
                    append(buffer, "DATE");
                    return;
                case SignVariable::Temperature:
                case SignVariable::None:
                    return;
            }
            return;
        case SignItem::Slot:
            if (buffer[0]) buffer[0] = char('0' + it.value);
            return;
        default:
            return;
    }
}

}  // namespace

void alpha_text_encode(const SignTextItems& items, const _hardware* device) {
    SignTextBuffers& b = sign_text_buffers();
    for (const SignTextItem& it : items) {
        // Both texts are written item by item: a BetaBrite mode follows the
        // hold marks of the Adaptive text so far.
        alpha_item(it, b.adaptive, false, device);
        alpha_item(it, b.betabrite, true, device);
        if (it.kind == SignItem::Walk) g_alpha = AlphaState{};
        if (it.kind == SignItem::Colour) g_alpha.colour = it.value;
        if (it.kind == SignItem::Font && !it.flag) g_alpha.double_width = it.value == 'L';
    }
}

void phoenix_text_encode(const SignTextItems& items, const _hardware*) {
    phoenix_encode(items, sign_text_buffers().phoenix, kPhoenixColumns, g_phoenix);
}

void phoenix5010_text_encode(const SignTextItems& items, const _hardware*) {
    phoenix_encode(items, sign_text_buffers().phoenix5010, kPhoenix5010Columns, g_phoenix5010);
}

void color_cell_text_encode(const SignTextItems& items, const _hardware*) {
    for (const SignTextItem& it : items) color_cell_item(it, sign_text_buffers().color_cell);
}

void ticker_text_encode(const SignTextItems& items, const _hardware*) {
    for (const SignTextItem& it : items) ticker_item(it, sign_text_buffers().ticker);
}
