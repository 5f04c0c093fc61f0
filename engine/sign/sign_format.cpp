// Message formatting for signs (see sign_format.h): the neutral pass over a
// message's text that makes the items of sign_text_items.h, the engine's own
// markup and plain texts written from them, and each sequence kept for the
// families' encoders (sign_text_run.h).
//
// Divisions:
//   helpers           the message's font, the person's name, dates and times
//   the engine's own texts: markup and plain, and encode() that hands each
//                     sequence of items to them and keeps it for the rows
//   the neutral pass  the prepared lines, the walk's state, mode keys, the
//                     sign variables and graphic pairs, the mode prologue
//   entry points      the input, the hooks, the mode rows and word widths,
//                     init_text_buffers, init_text_slot_codes, format_message,
//                     terminate_text_buffers, get_time_of_day
#include "engine/sign/sign_format.h"

#include "engine/paging/page_texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database/records/small_records.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/bann_text.h"
#include "database/tables/system/small_tables.h"
#include "devices/sign_markup.h"
#include "engine/hardware/hardware_list.h"
#include "engine/sign/message_slots.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/sign_text_items.h"
#include "engine/state/sign_text_run.h"
#include "engine/text/sign_buffers.h"
#include "engine/text/sign_codes.h"
#include "engine/text/sign_variables.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/option_letters.h"
#include "messages/text_operations.h"

namespace {

constexpr char CR = 0x0D;
constexpr int kLine = 346;  // characters of each prepared line

// Positions: mode key and engine code of the markup.
constexpr struct {
    char key, engine;
} kPositions[4] = {{'[', 'F'}, {']', 'C'}, {'>', 'E'}, {'<', 'D'}};

// The fonts whose change is a font code rather than a style.
constexpr const char* kCodeFonts = "135689FMDEPSWX";

int g_terminated = 0;  // the frames already closed since the last init_text_buffers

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

std::string esc(char code, char argument = 0) {
    std::string s{SIGN_ESC, code};
    if (argument) s += argument;
    return s;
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

// --- The engine's own texts: markup and plain --------------------------------

int g_markup_colour = 0;  // the walk's colour, for the signature's return to it

// The variables in the engine's markup (its time and date codes) and in its
// plain text; the signature and a graphic's code are written apart.
constexpr char kMarkupTime[] = {SIGN_ESC, 't', 0}, kMarkupDate[] = {SIGN_ESC, 'd', 0};
constexpr SignVariableTexts kMarkupVariables = sign_variable_texts({
    {SignVariable::Number, kVariableOwnText},
    {SignVariable::Unknown, kVariableOwnText},
    {SignVariable::Count, kVariableOwnText},
    {SignVariable::CountDown, kVariableOwnText},
    {SignVariable::Language, " "},
    {SignVariable::Time, kMarkupTime},
    {SignVariable::Date, kMarkupDate},
});
constexpr SignVariableTexts kPlainVariables = sign_variable_texts({
    {SignVariable::Number, kVariableOwnText},
    {SignVariable::Unknown, kVariableOwnText},
    {SignVariable::CountDown, kVariableOwnText},
    {SignVariable::Time, kVariableOwnText},
    {SignVariable::Date, kVariableOwnText},
    {SignVariable::Today, kVariableOwnText},
    {SignVariable::Graphic, kVariableOwnText},
    {SignVariable::Language, " "},
});

void markup_item(const SignTextItem& it, char* buffer) {
    switch (it.kind) {
        case SignItem::Begin:
            buffer[0] = '\0';
            return;
        case SignItem::Prologue:
        case SignItem::Mode:
            sign_text_append(buffer, esc('M', sign_mode_table[it.row].engine));
            sign_text_append(buffer, esc('M', kPositions[it.position].engine));
            return;
        case SignItem::Font:
            if (it.flag) {
                const char markup[4] = {SIGN_ESC, 'F', sign_font_markup_letter(it.value), 0};
                sign_text_append(buffer, markup);
            } else {
                sign_text_append(buffer, esc('F', char(it.value)));
            }
            return;
        case SignItem::Speed:
            sign_text_append(buffer, esc('s', char('0' + it.value)));
            return;
        case SignItem::Background:
            sign_text_append(buffer, esc('B', char(it.value)));
            return;
        case SignItem::Justify:
            sign_text_append(buffer, esc('J') + std::to_string(it.value));
            return;
        case SignItem::Walk:
            g_markup_colour = 0;
            return;
        case SignItem::Colour:
            g_markup_colour = it.value;
            sign_text_append(buffer, esc('C', char(it.value)));
            return;
        case SignItem::LineBreak:
            sign_text_append_char(buffer, CR);
            return;
        case SignItem::Char:
            sign_text_append_char(buffer, it.value);
            return;
        case SignItem::Variable:
            if (it.variable == SignVariable::Signature)
                sign_text_append(buffer, esc('C', 'R') + "|" + esc('C', 'G') + "X" + esc('C', 'R') +
                                             "|" + esc('C', char(g_markup_colour)) + it.text);
            else if (it.variable == SignVariable::Graphic)
                sign_text_append(buffer, esc('G', char(it.value + 1)) + it.text + CR);
            else
                sign_variable_append(buffer, it, kMarkupVariables);
            return;
        case SignItem::Screen:
            // The message's font, then red.
            sign_text_append(buffer, std::string{SIGN_ESC, 'F', sign_font_markup_letter(it.font)});
            sign_text_append(buffer, esc('C', 'R'));
            return;
        case SignItem::ScreenText:
            if (it.flag) sign_text_append(buffer, esc('C', 'A'));
            sign_text_append(buffer, it.text);
            return;
        case SignItem::Wrap:
        case SignItem::TextEnd:
        case SignItem::Slot:
        case SignItem::Close:
        case SignItem::ScreenEnd:
            return;
    }
}

void plain_item(const SignTextItem& it, char* buffer) {
    switch (it.kind) {
        case SignItem::Begin:
            buffer[0] = '\0';
            return;
        case SignItem::Char:
            sign_text_append_char(buffer, it.value);
            return;
        case SignItem::Variable:
            if (it.variable == SignVariable::Signature)
                sign_text_append(buffer, "X: " + it.text);
            else
                sign_variable_append(buffer, it, kPlainVariables);
            return;
        case SignItem::ScreenText:
            sign_text_append(buffer, it.text);
            return;
        default:
            return;
    }
}

}  // namespace

// The items to the engine's texts at once; the families' encoders have them
// when a device of theirs is handed the text.
void sign_text_encode(const SignTextItems& items) {
    SignTextBuffers& b = sign_text_buffers();
    for (const SignTextItem& it : items) {
        markup_item(it, b.markup);
        plain_item(it, b.plain);
    }
    sign_text_run_add(items);
}

namespace {

void encode(const SignTextItems& items) {
    sign_text_encode(items);
}

SignTextItem item(SignItem kind, int value = 0) {
    SignTextItem it{kind};
    it.value = value;
    return it;
}

// --- The neutral pass ---------------------------------------------------------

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
    int font = 0;
    int colour = 0;
    int next_pair = 0;
};

// The position of a mode key ("[" "]" ">" "<"; other keys keep the last).
void mode_key_position(int key) {
    for (int p = 0; p < 4; ++p)
        if (kPositions[p].key == key) sign_format_position = p;
}

void mode_key(SignTextItems& items, int key) {
    if (key == ' ' || key == 0) return;
    if (key == 'Z') {
        items.push_back(item(SignItem::LineBreak));
        return;
    }
    mode_key_position(key);
    const int row = sign_mode_row(key);
    sign_format_mode_row = row;
    SignTextItem it = item(SignItem::Mode);
    it.row = row;
    it.position = sign_format_position;
    it.flag = banner_config.hold_no_wait_mode != 0;
    items.push_back(it);
}

// The bytes of a message text that are dropped: every control byte but CR,
// the line break the signs know.
bool text_control_byte(unsigned char c) {
    return c < 0x20 && c != '\r';
}

SignTextItem variable(SignVariable v, std::string text = {}) {
    SignTextItem it{SignItem::Variable};
    it.variable = v;
    it.text = std::move(text);
    return it;
}

// The item of a sign variable, one routine per kind; each gives false only
// when the formatting must end (no message number).
using VariableItem = bool (*)(const std::string& kind, const std::string& name,
                              SignTextItems& items);

bool msgnum_item(const std::string&, const std::string&, SignTextItems& items) {
    const _bann* m = db_bann_record();
    if (m && std::strncmp(m->dbn_kind, "SC", 2) == 0) return true;  // nothing for "SC"
    char number[16] = "";
    if (assign_message_number(number) != 0) return false;
    string_trim_blanks(number);
    items.push_back(variable(SignVariable::Number, number));
    return true;
}

bool count_item(const std::string& kind, const std::string& name, SignTextItems& items) {
    const bool down = kind.compare(0, 10, "#CountDown") == 0;
    items.push_back(variable(down ? SignVariable::CountDown : SignVariable::Count, name));
    return true;
}

bool signature_item(const std::string&, const std::string&, SignTextItems& items) {
    char person[101] = "";
    g_hooks.person_name(person, int(sizeof person));
    string_trim_blanks(person);
    items.push_back(variable(SignVariable::Signature, person));
    return true;
}

bool language_item(const std::string&, const std::string&, SignTextItems& items) {
    items.push_back(variable(SignVariable::Language));
    return true;
}

bool humidity_item(const std::string&, const std::string&, SignTextItems&) {
    return true;  // nothing on any sign
}

bool temperature_item(const std::string&, const std::string&, SignTextItems& items) {
    items.push_back(variable(SignVariable::Temperature));
    return true;
}

bool curtime_item(const std::string&, const std::string&, SignTextItems& items) {
    items.push_back(variable(SignVariable::Time, now_text("HH:MM am")));
    return true;
}

bool curdate_item(const std::string&, const std::string&, SignTextItems& items) {
    items.push_back(variable(SignVariable::Date, today("DD-SSS-YY")));
    return true;
}

// Today's date, shown only as text.
bool today_item(const std::string& kind, const std::string&, SignTextItems& items) {
    const std::string d = today("YYYYMMDD");
    const std::string mm_dd = d.substr(4, 2) + "-" + d.substr(6, 2);
    items.push_back(variable(SignVariable::Today, kind == "#cur_mm_dd"      ? mm_dd
                                                  : kind == "#cur_yy_mm_dd" ? d.substr(2, 2) + "-" + mm_dd
                                                                            : d));
    return true;
}

constexpr struct {
    const char* kind;
    VariableItem item;
} kVariableItems[] = {
    {"#msgnum", msgnum_item},           {"#CountUpMin", count_item},
    {"#CountUpSec", count_item},        {"#CountDownMin", count_item},
    {"#CountDownSec", count_item},      {"#signature", signature_item},
    {"#language", language_item},       {"#humidity", humidity_item},
    {"#temperature", temperature_item}, {"#curtime", curtime_item},
    {"#cur_mm_dd", today_item},         {"#cur_yy_mm_dd", today_item},
    {"#cur_yyyy_mm_dd", today_item},    {"#curdate", curdate_item},
};

// Without another recogniser the sign variables are known by their names;
// the longest name that starts at the position wins.
int default_variable_at(const char* text, int at, char* kind, int kind_size) {
    int best = 0;
    for (const auto& row : kVariableItems) {
        const int n = int(std::strlen(row.kind));
        if (n > best && std::strncmp(text + at, row.kind, size_t(n)) == 0) {
            best = n;
            string_copy_max(kind, row.kind, kind_size);
        }
    }
    return best;
}

bool variable_items(const std::string& kind, const std::string& name, SignTextItems& items) {
    for (const auto& row : kVariableItems)
        if (kind == row.kind) return row.item(kind, name, items);
    // A reference the formatting has no codes for: written as text.
    items.push_back(variable(SignVariable::Unknown, name));
    return true;
}

// A graphic substitution pair whose variable name starts at text[at].
bool graphic_item(Walk& w, const char* text, int at, SignTextItems& items, int* length) {
    if (w.next_pair > 1) return false;
    const char* pair_text = nullptr;
    const char* graphic = nullptr;
    graph_pair_get(w.next_pair, &pair_text, &graphic);
    const size_t n = std::strlen(pair_text);
    if (n == 0 || std::strncmp(text + at, pair_text, n) != 0) return false;
    std::string shown = pair_text;
    if (db_graph_find_name(graphic)) {
        char record_text[sizeof(_graph::dgr_text) + 1] = {};
        std::memcpy(record_text, db_graph_record()->dgr_text, sizeof(_graph::dgr_text));
        string_trim_blanks(record_text);
        shown = record_text;
    }
    SignTextItem it = variable(SignVariable::Graphic, shown);
    it.value = w.next_pair;
    items.push_back(it);
    ++w.next_pair;
    *length = int(n);
    return true;
}

// The message's own mode, position and font, at the head of a run.
void mode_prologue(SignTextItems& items) {
    const _bann* m = db_bann_record();
    const int row = m ? SignModeRowByAbbreviation(m->dbn_code_276) : 0;
    const int position = m ? m->dbn_opt_1436[1] : 1;
    sign_format_position = position >= 0 && position <= 3 ? position : 1;
    SignTextItem it = item(SignItem::Prologue);
    it.row = row;
    it.position = sign_format_position;
    it.font = message_font();
    items.push_back(it);
    sign_format_mode_row = row;
}

}  // namespace

// --- Entry points ----------------------------------------------------------------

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
    // The five lines of each of the four texts, in the order of BannText.
    char* outs[4] = {in.text, in.colors, in.fonts, in.modes};
    for (int t = 0; t < 4; ++t)
        string_copy_max(outs[t], bann_text_joined(b, static_cast<BannText>(t)).c_str(),
                        SIGN_FORMAT_TEXT_SIZE);
}

void sign_format_hooks_register(const SignFormatHooks& hooks) {
    g_hooks.page_texts = hooks.page_texts ? hooks.page_texts : banner_page_texts;
    g_hooks.variable_at = hooks.variable_at ? hooks.variable_at : default_variable_at;
    g_hooks.person_name = hooks.person_name ? hooks.person_name : default_person_name;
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

int sign_word_width(const char* text, const char* fonts, int at) {
    int width = 0;
    for (int j = at; text[j] && text[j] != ' '; ++j)
        if (!text_control_byte(static_cast<unsigned char>(text[j])))
            width += fonts && j < kLine && font_is_double(fonts[j]) ? 2 : 1;
    return width;
}

void init_text_buffers(const _hardware* device) {
    if (!g_hooks.variable_at) sign_format_hooks_register(SignFormatHooks{});
    g_terminated = 0;
    SignTextItems items;
    SignTextItem begin = item(SignItem::Begin, BannerWirelessQuickConfig(device));
    begin.flag = sign_text_prepared != 0;
    items.push_back(begin);
    mode_prologue(items);
    SignTextItem font = item(SignItem::Font, message_font());
    font.flag = true;
    items.push_back(font);
    encode(items);
}

void init_text_slot_codes(const _hardware*, char* digit_text, int slot) {
    char digits[12];
    std::snprintf(digits, sizeof digits, "%d", slot);
    if (digit_text) string_copy_max(digit_text, digits, 12);
    SignTextItem it = item(SignItem::Slot, slot);
    it.text = digits;
    encode({it});
}

void format_message() {
    if (diagnostic_label_enabled("function_start")) log_printf(1, 1, "format_message", "%s", "");
    if (!g_hooks.variable_at) sign_format_hooks_register(SignFormatHooks{});
    SignTextBuffers& b = sign_text_buffers();
    b.plain[0] = '\0';
    if (g_hooks.page_texts) g_hooks.page_texts(0);
    const _bann* m = db_bann_record();

    SignTextItems items;
    items.push_back(item(SignItem::Speed, BannerValidSpeed(m ? m->dbn_opt_280[0] : 1)));
    items.push_back(item(SignItem::Background, sign_background_letter(m ? m->dbn_opt_1436[4] : 0)));
    items.push_back(item(SignItem::Justify, m ? m->dbn_opt_1436[5] : 0));

    static Lines l;
    prepare_lines(l);
    Walk w;
    w.font = message_font() ? message_font() : '3';
    SignTextItem walk = item(SignItem::Walk);
    walk.font = w.font;
    items.push_back(walk);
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
        // Every character, hidden ones too, counts towards the line it is on.
        SignTextItem wrap = item(SignItem::Wrap, word);
        wrap.font = font;
        wrap.row = sign_format_mode_row;
        items.push_back(wrap);
        if (walls && c == '|') {
            w.hidden = !w.hidden;
            continue;
        }
        if (walls && w.hidden) continue;
        if (font != w.font) {
            w.font = font;
            SignTextItem change = item(SignItem::Font, font);
            change.flag = font && std::strchr(kCodeFonts, font);
            items.push_back(change);
        }
        if (colour != w.colour) {
            w.colour = colour;
            items.push_back(item(SignItem::Colour, colour));
        }
        mode_key(items, l.modes[i]);

        char kind[24] = "";
        int length = 0;
        if (graphic_item(w, l.text, i, items, &length)) {
            i += length - 1;
        } else if ((length = g_hooks.variable_at(l.text, i, kind, int(sizeof kind))) > 0) {
            if (!variable_items(kind, std::string(l.text + i, size_t(length)), items)) {
                // No message number: the text ends here, and its frames are
                // still ended so that no frame without EOT reaches a sign.
                encode(items);
                terminate_text_buffers();
                return;
            }
            i += length - 1;
        } else {
            items.push_back(item(SignItem::Char, static_cast<unsigned char>(c)));
        }
    }
    SignTextItem end = item(SignItem::TextEnd);
    end.row = sign_format_mode_row;
    end.flag = sign_text_prepared != 0;
    items.push_back(end);
    encode(items);
    if (g_hooks.page_texts) g_hooks.page_texts(1);
    if (diagnostic_label_enabled("function_return")) log_printf(4, 1, "format_message", "%s", "");
}

void terminate_text_buffers() {
    if (g_terminated) return;
    g_terminated = 1;
    encode({item(SignItem::Close)});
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
