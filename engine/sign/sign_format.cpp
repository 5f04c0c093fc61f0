// Message formatting for signs (see sign_format.h): the buffer heads, the
// mode prologue, the walk over the text with its font, colour, mode and
// variable codes, and the Phoenix pairs.
#include "engine/sign/sign_format.h"

#include "engine/paging/page_texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/messages/bann.h"
#include "database/tables/system/small_tables.h"
#include "devices/sign_markup.h"
#include "engine/hardware/hardware_list.h"
#include "engine/sign/message_slots.h"
#include "engine/state/banner_config.h"
#include "engine/text/sign_buffers.h"
#include "engine/text/sign_codes.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/option_letters.h"
#include "messages/text_operations.h"

namespace {

constexpr char SOH = 0x01, STX = 0x02, EOT = 0x04, TAB = 0x09, CR = 0x0D, SO = 0x0E;
constexpr char COLOUR = 0x1C;        // Adaptive: colour code follows
constexpr int kLine = 346;           // characters of each prepared line
constexpr int kPhoenixColumns = 14;  // Phoenix: 15 columns a line
constexpr int kPhoenix5010Columns = 20;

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

// Color Cell colour codes (after 0x15); any other letter gives "C".
constexpr struct {
    char letter, code;
} kColorCellCodes[] = {{'B', 'F'}, {'R', 'A'}, {'G', 'E'}, {'O', 'B'}, {'L', 'D'}};

// Speed 1-8: Color Cell digit after 0x02, Adaptive and BetaBrite speed byte.
constexpr struct {
    char color_cell, adaptive;
} kSpeeds[8] = {{'0', 0x19}, {'0', 0x19}, {'1', 0x18}, {'1', 0x18},
                {'2', 0x17}, {'3', 0x16}, {'4', 0x15}, {'5', 0x15}};

// Positions: mode key, Alpha position code, engine code of the markup.
constexpr struct {
    char key, alpha, engine;
} kPositions[4] = {{'[', '0', 'F'}, {']', ' ', 'C'}, {'>', '&', 'E'}, {'<', '"', 'D'}};

int g_terminated = 0;  // EOT already appended since the last init_text_buffers

SignFormatHooks g_hooks;

void default_person_name(char* name, int size) {
    // Without the person-name formatting of the message support, the
    // launching PIN stands for the person.
    const _bann* b = db_bann_record();
    name[0] = '\0';
    if (b) {
        char pin[sizeof b->dbn_launched_by + 1] = {};
        std::memcpy(pin, b->dbn_launched_by, sizeof b->dbn_launched_by);
        string_trim_blanks(pin);
        string_copy_max(name, pin, size);
    }
}

int message_font() {
    const _bann* b = db_bann_record();
    return b ? b->dbn_num_1164 & 0xFF : 0;
}

bool font_is_double(int font) {
    return font == 'B' || font == 'L';
}

void append(char* buffer, const std::string& text) {
    for (char c : text) sign_text_append_char(buffer, c);
}

void append_both(const std::string& text) {
    append(sign_text_buffers().adaptive, text);
    append(sign_text_buffers().betabrite, text);
}

void append_phoenix_both(const std::string& text) {
    append(sign_text_buffers().phoenix, text);
    append(sign_text_buffers().phoenix5010, text);
}

std::string esc(char code, char argument = 0) {
    std::string s{SIGN_ESC, code};
    if (argument) s += argument;
    return s;
}

// One Phoenix pair into one buffer. An attribute of 0 (black on no
// background) ends the NUL-terminated buffer there, as the sign would show
// nothing of it anyway.
void phoenix_pair(char* buffer, int c, int colour, int font, int background) {
    sign_text_append_char(buffer, phoenix_colour_code(colour, background));
    sign_text_append_char(buffer, phoenix_char_code(c, font));
}

void phoenix_pair_both(int c, int colour, int font) {
    phoenix_pair(sign_text_buffers().phoenix, c, colour, font, 0);
    phoenix_pair(sign_text_buffers().phoenix5010, c, colour, font, 0);
}

void phoenix_two_byte(char* buffer, int row) {
    sign_text_append(buffer, sign_mode_table[row].two_byte);
}

std::string today(const char* date_template) {
    char text[16] = "";
    datetime_format_today(text, date_template);
    return text;
}

std::string now_text(const char* time_template) {
    char text[16] = "";
    datetime_format_now(text, time_template);
    return text;
}

// The prepared lines of one formatting run.
struct Lines {
    char text[kLine + 1];
    char fonts[kLine + 1];
    char colors[kLine + 1];
    char modes[kLine + 1];
};

void prepare_line(char* out, const char* in, int fill) {
    string_copy_max(out, in, kLine + 1);
    size_t n = std::strlen(out);
    while (n > 0 &&
           (out[n - 1] == ' ' || out[n - 1] == '\t' || out[n - 1] == '\r' || out[n - 1] == '\n'))
        out[--n] = '\0';
    if (fill) VariableFillToWidth(out, kLine - 1);
}

void prepare_lines(Lines& l) {
    const SignFormatInput& in = sign_format_input();
    prepare_line(l.text, in.text, 0);
    if (std::strcmp(l.text, "#curdate") == 0) string_append_max(l.text, " ", sizeof l.text);
    prepare_line(l.fonts, in.fonts, 1);
    prepare_line(l.colors, in.colors, 1);
    std::memset(l.modes, ' ', kLine);
    l.modes[kLine] = '\0';
    const size_t n = strnlen(in.modes, kLine);
    std::memcpy(l.modes, in.modes, n);
    for (char& c : l.modes)
        if (c == '~') c = ' ';
}

// The walk's state for one run.
struct Walk {
    bool hidden = false;
    bool double_width = false;
    int font = 0;
    int colour = 0;
    int p15 = 0, p21 = 0;
    int next_pair = 0;
    bool stopped = false;
};

void double_width_off(Walk& w) {
    if (!w.double_width) return;
    append_both(
        "\x1d"
        "10");
    w.double_width = false;
}

void font_change(Walk& w, int font) {
    SignTextBuffers& b = sign_text_buffers();
    w.font = font;
    if (font && std::strchr("135689FMDEPSWX", font)) {
        sign_font_codes_append(font);
        return;
    }
    if (font == 'B') {
        double_width_off(w);
        sign_text_append_char(b.color_cell, 0x12);
        append_both("\x12");
    } else if (font == 'L') {
        sign_text_append_char(b.color_cell, 0x10);
        append_both(
            "\x1d"
            "11");
        w.double_width = true;
    } else if (font == 'I') {
        double_width_off(w);
        sign_text_append_char(b.color_cell, 0x13);
        append_both("\x11");
    } else {
        double_width_off(w);
        sign_text_append_char(b.color_cell, 0x11);
        append_both("\x11");
    }
    append(b.markup, esc('F', char(font)));
}

void colour_change(Walk& w, int colour) {
    SignTextBuffers& b = sign_text_buffers();
    w.colour = colour;
    char code = 'C';
    for (const auto& c : kColorCellCodes)
        if (c.letter == colour) code = c.code;
    sign_text_append_char(b.color_cell, 0x15);
    sign_text_append_char(b.color_cell, code);
    append(b.adaptive, std::string(1, COLOUR) + adaptive_colour_code(colour, 0));
    append(b.betabrite, std::string(1, COLOUR) + adaptive_colour_code(colour, 1));
    append(b.markup, esc('C', char(colour)));
}

void mode_key(Walk& w, int key) {
    SignTextBuffers& b = sign_text_buffers();
    if (key == ' ' || key == 0) return;
    if (key == 'Z') {
        for (char* buffer : {b.adaptive, b.betabrite, b.markup, b.phoenix, b.phoenix5010})
            sign_text_append_char(buffer, CR);
        return;
    }
    if (std::strchr(b.adaptive, TAB) || banner_config.hold_no_wait_mode) append_both("\t");
    const char position = sign_position_code(key);
    append_both(std::string{SIGN_ESC, position});
    const int row = sign_mode_row(key);
    sign_format_mode_row = row;
    append_both(sign_mode_table[row].alpha);
    phoenix_two_byte(b.phoenix, row);
    phoenix_two_byte(b.phoenix5010, row);
    append(b.markup, esc('M', sign_mode_table[row].engine));
    append(b.markup, esc('M', kPositions[sign_format_position].engine));
    w.p15 = w.p21 = 0;
}

// The Phoenix line wrapping before the character at i.
void phoenix_wrap(Walk& w, int word, int font) {
    SignTextBuffers& b = sign_text_buffers();
    const int width = font_is_double(font) ? 2 : 1;
    if (word > kPhoenix5010Columns) {
        phoenix_two_byte(b.phoenix, SIGN_MODE_ROTATE);
        phoenix_two_byte(b.phoenix5010, SIGN_MODE_ROTATE);
        w.p15 = w.p21 = 0;
        return;
    }
    if (word > kPhoenixColumns) {
        phoenix_two_byte(b.phoenix, SIGN_MODE_ROTATE);
        w.p15 = 0;
    } else if (w.p15 + word > kPhoenixColumns) {
        phoenix_two_byte(b.phoenix, sign_format_mode_row);
        w.p15 = 0;
    } else {
        w.p15 += width;
    }
    if (w.p21 + word > kPhoenix5010Columns) {
        phoenix_two_byte(b.phoenix5010, sign_format_mode_row);
        w.p21 = 0;
    } else {
        w.p21 += width;
    }
}

// The same text to every buffer but the Phoenix ones.
struct Outputs {
    std::string adaptive, betabrite, color_cell, markup, ticker, plain;
    std::string phoenix;      // characters written as pairs
    std::string phoenix_raw;  // bytes written as they are
};

// The bytes of a message text that are dropped: every control byte but CR,
// the line break the signs know.
bool text_control_byte(unsigned char c) {
    return c < 0x20 && c != '\r';
}

void write_outputs(const Outputs& o, const Walk& w) {
    SignTextBuffers& b = sign_text_buffers();
    append(b.adaptive, o.adaptive);
    append(b.betabrite, o.betabrite);
    append(b.color_cell, o.color_cell);
    append(b.markup, o.markup);
    append(b.ticker, o.ticker);
    append(b.plain, o.plain);
    for (char c : o.phoenix) phoenix_pair_both(static_cast<unsigned char>(c), w.colour, w.font);
    append_phoenix_both(o.phoenix_raw);
}

// The outputs of the sign variables, one routine per kind; each gives
// false only when the formatting must end (no message number).
using VariableOutput = bool (*)(Walk& w, const std::string& kind, const std::string& name,
                                Outputs& o);

bool msgnum_output(Walk& w, const std::string&, const std::string&, Outputs& o) {
    const _bann* m = db_bann_record();
    if (m && std::strncmp(m->dbn_kind, "SC", 2) == 0) return true;  // nothing for "SC"
    char number[16] = "";
    if (assign_message_number(number) != 0) return false;
    string_trim_blanks(number);
    o.adaptive = o.betabrite = o.color_cell = o.markup = o.ticker = o.plain = o.phoenix = number;
    const int grow = int(std::strlen(number)) - 1;
    w.p15 += grow;
    w.p21 += grow;
    return true;
}

bool count_output(Walk&, const std::string& kind, const std::string& name, Outputs& o) {
    o.adaptive = o.betabrite = o.color_cell = o.ticker = o.phoenix = "#";
    o.markup = name;
    if (kind.compare(0, 10, "#CountDown") == 0) o.plain = name;
    return true;
}

// The launcher's name behind a red bar, a green X and a red bar; the
// current colour follows again.
bool signature_output(Walk& w, const std::string&, const std::string&, Outputs& o) {
    char person[101] = "";
    g_hooks.person_name(person, int(sizeof person));
    string_trim_blanks(person);
    const std::string c(1, COLOUR);
    for (int betabrite = 0; betabrite < 2; ++betabrite)
        (betabrite ? o.betabrite : o.adaptive) =
            c + adaptive_colour_code('R', betabrite) + "|" + c +
            adaptive_colour_code('G', betabrite) + "X" + c + adaptive_colour_code('R', betabrite) +
            "|" + c + adaptive_colour_code(w.colour, betabrite) + person;
    o.color_cell = o.phoenix = "#";
    o.markup = esc('C', 'R') + "|" + esc('C', 'G') + "X" + esc('C', 'R') + "|" +
               esc('C', char(w.colour)) + person;
    o.ticker = o.plain = std::string("X: ") + person;
    return true;
}

bool language_output(Walk&, const std::string&, const std::string&, Outputs& o) {
    o.adaptive = o.betabrite = o.color_cell = o.markup = o.ticker = o.plain = o.phoenix = " ";
    return true;
}

bool humidity_output(Walk&, const std::string&, const std::string&, Outputs&) {
    return true;  // nothing in any buffer
}

bool temperature_output(Walk&, const std::string&, const std::string&, Outputs& o) {
    o.adaptive = "\x08\x1d";
    o.color_cell = " ";
    return true;
}

bool curtime_output(Walk& w, const std::string&, const std::string&, Outputs& o) {
    o.adaptive = o.betabrite = "\x13";
    o.color_cell = " ";
    o.phoenix_raw = std::string{char(0x8F), phoenix_colour_code(w.colour, 0)};
    o.markup = esc('t');
    o.ticker = "TIME";
    o.plain = now_text("HH:MM am");
    w.p15 += 7;
    w.p21 += 7;
    return true;
}

bool curdate_output(Walk& w, const std::string&, const std::string&, Outputs& o) {
    o.adaptive = o.betabrite = std::string("\x0b") + "0";
    o.color_cell = " ";
    o.phoenix_raw = std::string{char(0x8F), phoenix_colour_code(w.colour, 0)};
    o.markup = esc('d');
    o.ticker = "DATE";
    o.plain = today("DD-SSS-YY");
    w.p15 += 8;
    w.p21 += 8;
    return true;
}

// Today's date in the ticker and plain texts only.
bool today_output(Walk&, const std::string& kind, const std::string&, Outputs& o) {
    const std::string d = today("YYYYMMDD");
    const std::string mm_dd = d.substr(4, 2) + "-" + d.substr(6, 2);
    o.ticker = kind == "#cur_mm_dd"      ? mm_dd
               : kind == "#cur_yy_mm_dd" ? d.substr(2, 2) + "-" + mm_dd
                                         : d;
    o.plain = o.ticker;
    return true;
}

constexpr struct {
    const char* kind;
    VariableOutput output;
} kVariableOutputs[] = {
    {"#msgnum", msgnum_output},           {"#CountUpMin", count_output},
    {"#CountUpSec", count_output},        {"#CountDownMin", count_output},
    {"#CountDownSec", count_output},      {"#signature", signature_output},
    {"#language", language_output},       {"#humidity", humidity_output},
    {"#temperature", temperature_output}, {"#curtime", curtime_output},
    {"#cur_mm_dd", today_output},         {"#cur_yy_mm_dd", today_output},
    {"#cur_yyyy_mm_dd", today_output},    {"#curdate", curdate_output},
};

// Without another recogniser the sign variables are known by their names;
// the longest name that starts at the position wins.
int default_variable_at(const char* text, int at, char* kind, int kind_size) {
    int best = 0;
    for (const auto& row : kVariableOutputs) {
        const int n = int(std::strlen(row.kind));
        if (n > best && std::strncmp(text + at, row.kind, size_t(n)) == 0) {
            best = n;
            string_copy_max(kind, row.kind, kind_size);
        }
    }
    return best;
}

bool variable_outputs(Walk& w, const std::string& kind, const std::string& name, Outputs& o) {
    for (const auto& row : kVariableOutputs)
        if (kind == row.kind) return row.output(w, kind, name, o);
    // A reference the formatting has no codes for: written as text.
    o.adaptive = o.betabrite = o.color_cell = o.markup = o.ticker = o.plain = o.phoenix = name;
    return true;
}

// A graphic substitution pair whose variable name starts at text[at].
bool graphic_outputs(Walk& w, const char* text, int at, Outputs& o, int* length) {
    if (w.next_pair > 1) return false;
    const char* pair_text = nullptr;
    const char* graphic = nullptr;
    graph_pair_get(w.next_pair, &pair_text, &graphic);
    const size_t n = std::strlen(pair_text);
    if (n == 0 || std::strncmp(text + at, pair_text, n) != 0) return false;
    std::string shown = pair_text;
    if (db_graph_find_name(graphic)) {
        char record_text[21] = {};
        std::memcpy(record_text, reinterpret_cast<const char*>(db_graph_record()) + 50, 20);
        string_trim_blanks(record_text);
        shown = record_text;
    }
    o.adaptive = std::string{0x14, sign_file_label_second_after_slots(nullptr)};
    o.betabrite = o.color_cell = o.ticker = o.plain = shown;
    o.phoenix = "#";
    o.markup = esc('G', char(w.next_pair + 1)) + shown + CR;
    ++w.next_pair;
    *length = int(n);
    return true;
}

}  // namespace

int sign_format_mode_row = 0;
int sign_format_position = 1;

SignFormatInput& sign_format_input() {
    static SignFormatInput input{};
    return input;
}

void sign_format_input_from_record() {
    SignFormatInput& in = sign_format_input();
    in = SignFormatInput{};
    const _bann* b = db_bann_record();
    if (!b) return;
    const char* base = reinterpret_cast<const char*>(b);
    // Line offsets of the four texts: text, colours, fonts, modes.
    static constexpr int kOffsets[4][5] = {{288, 358, 428, 1819, 1889},
                                           {498, 568, 638, 1959, 2029},
                                           {708, 778, 848, 2099, 2169},
                                           {918, 988, 1058, 2239, 2309}};
    char* outs[4] = {in.text, in.colors, in.fonts, in.modes};
    for (int t = 0; t < 4; ++t) {
        std::string joined;
        for (int line : kOffsets[t]) joined.append(base + line, strnlen(base + line, 69));
        string_copy_max(outs[t], joined.c_str(), SIGN_FORMAT_TEXT_SIZE);
    }
}

void sign_format_hooks_register(const SignFormatHooks& hooks) {
    g_hooks.page_texts = hooks.page_texts ? hooks.page_texts : banner_page_texts;
    g_hooks.variable_at = hooks.variable_at ? hooks.variable_at : default_variable_at;
    g_hooks.person_name = hooks.person_name ? hooks.person_name : default_person_name;
}

const char* adaptive_colour_code(int letter, int betabrite) {
    for (const ColourCodes& c : kColourCodes)
        if (letter && std::strchr(c.letters, letter)) return betabrite ? c.betabrite : c.adaptive;
    return "3";
}

char phoenix_colour_code(int letter, int background) {
    int code = 0x03;
    if (letter == 'G' || letter == 'L' || letter == 'O')
        code = 0x02;
    else if (letter == 'K')
        code = 0x00;
    else if (letter == 'M' || letter == 'S' || letter == 'W')
        code = 0x20;
    else if (letter == 'P' || letter == 'R')
        code = 0x01;
    if (background == 'A' || background == 'Y')
        code += 0x0C;
    else if (background == 'G' || background == 'L')
        code += 0x08;
    else if (background == 'P' || background == 'R')
        code += 0x04;
    return char(code);
}

int phoenix_char_code(int c, int font) {
    c &= 0xFF;
    if (font_is_double(font)) c = (c + 0x80) & 0xFF;
    switch (c) {
        case ' ':
            return 0x3A;
        case ':':
            return 0x20;
        case '[':
            return 0x0E;
        case ']':
            return 0x1E;
        case '_':
            return 0x12;
        default:
            return c;
    }
}

char sign_position_code(int key) {
    for (int p = 0; p < 4; ++p)
        if (kPositions[p].key == key) sign_format_position = p;
    return kPositions[sign_format_position].alpha;
}

int sign_mode_row(int key) {
    int row = 0;
    for (int r = 0; r < SIGN_MODE_COUNT; ++r)
        if (sign_mode_table[r].key == key) {
            row = r;
            break;
        }
    if (row >= SIGN_MODE_FIRST_POSITION && row <= SIGN_MODE_LAST_POSITION &&
        sign_format_mode_row <= SIGN_MODE_LAST_POSITION)
        return sign_format_mode_row;
    return row;
}

char sign_background_letter(int letter) {
    return letter && std::strchr("BCDEFGHILNOPRUY", letter) ? char(letter) : 'K';
}

void sign_mode_prologue() {
    SignTextBuffers& b = sign_text_buffers();
    const _bann* m = db_bann_record();
    const int row = m ? SignModeRowByAbbreviation(m->dbn_code_276) : 0;
    const int position = m ? m->dbn_opt_1436[1] : 1;
    sign_format_position = position >= 0 && position <= 3 ? position : 1;
    const char code = kPositions[sign_format_position].alpha;
    const int font = message_font();
    const bool beta_blank = font == '6' || font == '8' || font == '9';
    const bool alpha_blank = font == '2' || font == '4' || font == '7' || font < '1' || font > '9';
    append(b.betabrite,
           std::string{SIGN_ESC, beta_blank ? ' ' : code} + sign_mode_table[row].alpha);
    append(b.adaptive,
           std::string{SIGN_ESC, alpha_blank ? ' ' : code} + sign_mode_table[row].alpha);
    phoenix_two_byte(b.phoenix, row);
    phoenix_two_byte(b.phoenix5010, row);
    append(b.markup, esc('M', sign_mode_table[row].engine));
    append(b.markup, esc('M', kPositions[sign_format_position].engine));
    sign_format_mode_row = row;
}

int sign_word_width(const char* text, const char* fonts, int at) {
    int width = 0;
    for (int j = at; text[j] && text[j] != ' '; ++j)
        if (!text_control_byte(static_cast<unsigned char>(text[j])))
            width += fonts && j < kLine && font_is_double(fonts[j]) ? 2 : 1;
    return width;
}

void init_text_buffers(const _hardware* device) {
    SignTextBuffers& b = sign_text_buffers();
    if (!g_hooks.variable_at) sign_format_hooks_register(SignFormatHooks{});
    b.color_cell[0] = b.plain[0] = b.markup[0] = '\0';
    g_terminated = 0;
    if (!sign_text_prepared) {
        for (char* buffer : {b.adaptive, b.betabrite}) {
            buffer[0] = '\0';
            const char soh[2] = {SOH, 0};
            sign_text_append(buffer, soh);
            sign_frame_append_type_code(buffer, SIGN_TEXT_SIZE, device);
            sign_text_append(buffer, "00");
            const char rest[4] = {STX, 'A', ' ', 0};
            sign_text_append(buffer, rest);
        }
        for (char* buffer : {b.phoenix, b.phoenix5010}) {
            const char head[3] = {char(0xAF), ' ', 0};
            sign_text_set(buffer, head);
        }
        sign_text_set(b.ticker, " ");
    }
    const char color_cell[4] = {TAB, ' ', SO, 0};
    sign_text_set(b.color_cell, color_cell);
    sign_mode_prologue();
    sign_font_codes_append(message_font());
    b.plain[0] = '\0';
}

void init_text_slot_codes(const _hardware*, char* digit_text, int slot) {
    SignTextBuffers& b = sign_text_buffers();
    char digits[12];
    std::snprintf(digits, sizeof digits, "%d", slot);
    if (digit_text) string_copy_max(digit_text, digits, 12);
    for (char* buffer : {b.adaptive, b.betabrite})
        if (strnlen(buffer, 7) >= 7) buffer[6] = char('A' + slot);
    for (char* buffer : {b.phoenix, b.phoenix5010})
        if (strnlen(buffer, 2) >= 2) buffer[1] = char('B' + slot);
    if (strnlen(b.color_cell, 2) >= 2) b.color_cell[1] = digits[0];
    if (b.ticker[0]) b.ticker[0] = char('0' + slot);
}

void format_message() {
    if (diagnostic_label_enabled("function_start")) log_printf(1, 1, "format_message", "%s", "");
    if (!g_hooks.variable_at) sign_format_hooks_register(SignFormatHooks{});
    SignTextBuffers& b = sign_text_buffers();
    b.plain[0] = '\0';
    if (g_hooks.page_texts) g_hooks.page_texts(0);
    const _bann* m = db_bann_record();

    const int speed = BannerValidSpeed(m ? m->dbn_opt_280[0] : 1);
    const auto& s = kSpeeds[speed - 1];
    append(b.color_cell, std::string{0x02, s.color_cell});
    append_both(std::string(1, s.adaptive));
    append_phoenix_both(std::string{char(0xA0), char('0' + speed)});
    append(b.markup, esc('s', char('0' + speed)));

    append(b.markup, esc('B', sign_background_letter(m ? m->dbn_opt_1436[4] : 0)));
    append(b.markup, esc('J') + std::to_string(m ? m->dbn_opt_1436[5] : 0));

    static Lines l;
    prepare_lines(l);
    Walk w;
    w.font = message_font() ? message_font() : '3';
    const bool walls = !banner_config.disable_privacy_walls;
    for (int i = 0; l.text[i]; ++i) {
        const char c = l.text[i];
        // A control byte of the text itself means nothing on a sign; in a
        // frame it would end it or start another (SOH, STX, EOT) or read as
        // a code (ESC): it is passed over as if it were not there.
        if (text_control_byte(static_cast<unsigned char>(c))) continue;
        const int font = i < kLine - 1 ? l.fonts[i] : w.font;
        const int colour = i < kLine - 1 ? l.colors[i] : w.colour;
        const int word = sign_word_width(l.text, l.fonts, i);
        if (c == '^') break;
        if (c == '<' && std::strncmp(l.text + i, "<break time=", 12) == 0) {
            if (const char* end = std::strchr(l.text + i, '>')) {
                i = int(end - l.text);
                continue;
            }
        }
        phoenix_wrap(w, word, font);
        if (walls && c == '|') {
            w.hidden = !w.hidden;
            continue;
        }
        if (walls && w.hidden) continue;
        if (font != w.font) font_change(w, font);
        if (colour != w.colour) colour_change(w, colour);
        mode_key(w, l.modes[i]);

        Outputs o;
        char kind[24] = "";
        int length = 0;
        if (graphic_outputs(w, l.text, i, o, &length)) {
            i += length - 1;
        } else if ((length = g_hooks.variable_at(l.text, i, kind, int(sizeof kind))) > 0) {
            if (!variable_outputs(w, kind, std::string(l.text + i, size_t(length)), o)) {
                // No message number: the text ends here, and its frames are
                // still ended so that no frame without EOT reaches a sign.
                terminate_text_buffers();
                return;
            }
            i += length - 1;
        } else {
            const unsigned char byte = static_cast<unsigned char>(c);
            const sign_extended_char_row* extended = sign_extended_char(byte);
            o.adaptive = o.betabrite = extended ? extended->alpha : std::string(1, c);
            o.color_cell = o.markup = o.ticker = o.plain = std::string(1, c);
            o.phoenix = std::string(1, c);
        }
        write_outputs(o, w);
    }
    if ((sign_format_mode_row == SIGN_MODE_ROTATE ||
         sign_format_mode_row == SIGN_MODE_COMPRESSED_ROTATE) &&
        !sign_text_prepared) {
        phoenix_pairs_append(b.phoenix, SIGN_TEXT_SIZE, "    ", "YYYY", "NNNN", 0);
        phoenix_pairs_append(b.phoenix5010, SIGN_TEXT_SIZE, "    ", "YYYY", "NNNN", 0);
    }
    if (g_hooks.page_texts) g_hooks.page_texts(1);
    if (diagnostic_label_enabled("function_return")) log_printf(4, 1, "format_message", "%s", "");
}

void terminate_text_buffers() {
    if (g_terminated) return;
    g_terminated = 1;
    const char eot[2] = {EOT, 0};
    sign_text_append_adaptive(eot);
}

long get_time_of_day(_hardware* device) {
    char hhmmss[16] = "";
    datetime_format_now(hhmmss, "HHMMSS");
    const long seconds = SignParseDigits(hhmmss, 2) * 3600L + SignParseDigits(hhmmss + 2, 2) * 60L +
                         SignParseDigits(hhmmss + 4, 2);
    if (device) {
        datetime_format_today(device->date_yymmdd, "YYMMDD");
        datetime_format_today(device->date_yyyymmdd, "YYYYMMDD");
    }
    return seconds;
}

void phoenix_pairs_append(char* buffer, int size, const char* text, const char* colors,
                          const char* fonts, int background) {
    if (!buffer || !text) return;
    (void)size;  // every sign buffer is SIGN_TEXT_SIZE bytes; the append is bounded by it
    for (int i = 0; text[i]; ++i) {
        const int colour = colors && colors[i] ? colors[i] : 0;
        const int font = fonts && fonts[i] ? fonts[i] : 0;
        phoenix_pair(buffer, static_cast<unsigned char>(text[i]), colour, font, background);
    }
}
