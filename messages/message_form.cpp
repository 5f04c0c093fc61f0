// The message editing form (see message_form.h). The record offsets the
// form reads and writes by one rule are tables of rows, so that defaults,
// load and store walk the same lists. Times keep their seconds only for a
// user in the system's seconds list (DistributionInSystemList).
#include "messages/message_form.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "database/system_switches.h"
#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/syspa.h"
#include "devices/sign_markup.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/strings.h"
#include "messages/acting_user.h"
#include "messages/distribution.h"
#include "messages/message_launch.h"
#include "messages/notes_tracking.h"
#include "messages/option_letters.h"
#include "messages/text_cleaners.h"
#include "messages/variable_arrays.h"

namespace {

// Option bytes shown as one letter of BannerFlagLetter's family.
constexpr int kLetterOptions[] = {73,   74,   282,  284,  1158, 1159, 1162, 1168, 1348, 1355,
                                  1436, 1456, 1459, 1595, 1596, 1598, 1599, 1674, 1706, 2414,
                                  2469, 2471, 2519, 2532, 2533, 2534, 2535, 2583, 2595, 2598,
                                  2641, 2642, 2643, 2666, 2667, 2669, 2670, 2671};
constexpr int kLetterI = 2631;
constexpr int kLetterWithOther = 1448;
// Option bytes taken and stored as they are (the second list is shown as a
// one-character text, the byte and a NUL).
constexpr int kPlainBytes[] = {266,  281,  283,  287,  1154, 1155, 1156, 1157, 1169, 1170, 1171,
                               1174, 1350, 1351, 1353, 1354, 1439, 1449, 1450, 1451, 1457, 1458,
                               1511, 1594, 1597, 1600, 1603, 1604, 1730, 2410, 2411, 2412, 2413,
                               2467, 2483, 2515, 2542, 2596, 2597, 2599, 2611, 2628, 2629, 2630,
                               2640, 2646, 2656, 2657, 2658, 2659, 2660, 2661, 2662, 2663, 2665};
constexpr int kCharTexts[] = {267,  268,  2468, 2470, 2543, 2644, 2645, 2647,
                              2460, 2461, 2462, 2463, 2464, 2465, 2466};
// The defaults that differ from 'N' (letters) or 0 (bytes).
struct default_row {
    int offset;
    uint8_t value;
};
constexpr default_row kDefaults[] = {
    {282, 'Y'},  {1348, 'Y'}, {1436, 'Y'}, {2414, 'Y'}, {1171, 1}, {2413, 1},
    {2542, 1},   {2640, 1},   {2659, 1},   {2662, 1},   {2663, 1}, {267, '2'},
    {1154, '2'}, {2468, '2'}, {2543, '1'}, {268, '0'},
};

struct text_field {
    int offset;
    int width;
};
// Text fields the load copies whole (the options half takes the others).
constexpr text_field kPlainTexts[] = {
    {6, 3},   {118, 11},  {1719, 11}, {1283, 11}, {1298, 11}, {1707, 11},
    {276, 3}, {1799, 20}, {2552, 31}, {2584, 11}, {2516, 3},  {2540, 2},
};
// Text fields the store writes by a rule of its own; the load copies them.
constexpr text_field kRuleTexts[] = {
    {141, 31},  {9, 31},    {40, 31},   {1675, 31}, {1731, 31}, {2484, 31}, {2379, 31},
    {1578, 16}, {1605, 31}, {2600, 11}, {2612, 11}, {1516, 31}, {1547, 31}, {172, 31},
};
// The text block and its three attribute blocks: three lines, then two.
struct block {
    int first;
    int more;
};
constexpr block kBlocks[] = {{288, 1819}, {498, 1959}, {708, 2099}, {918, 2239}};
constexpr int kLine = 70;

// The five PIN fields with a variable name beside them, and where the
// options block keeps each name.
struct pin_row {
    int offset;
    char (message_option_block::*variable)[20];
};
constexpr pin_row kPins[] = {{118, &message_option_block::sendto_var},
                             {1719, &message_option_block::sendcc_var},
                             {1283, &message_option_block::send2cc_var},
                             {1298, &message_option_block::caller_var},
                             {1707, &message_option_block::callee_var}};

// The form, made on first use (a program that never edits a message does
// not pay for it at its start).
message_form& form_block() {
    static const auto form = std::make_unique<message_form>();
    return *form;
}

uint8_t* at(_bann& b, int offset) {
    return reinterpret_cast<uint8_t*>(&b) + offset;
}
char* text_at(_bann& b, int offset) {
    return reinterpret_cast<char*>(&b) + offset;
}
int32_t number_at(const _bann& b, int offset) {
    int32_t n;
    std::memcpy(&n, reinterpret_cast<const uint8_t*>(&b) + offset, sizeof n);
    return n;
}
void set_number(_bann& b, int offset, int32_t n) {
    std::memcpy(at(b, offset), &n, sizeof n);
}

bool with_seconds() {
    return DistributionInSystemList(acting_user.pin) != 0;
}

message_form_time split(long seconds, bool keep_seconds) {
    message_form_time t{};
    BannerSecondsToTime(seconds, &t.hours, &t.minutes, &t.seconds, keep_seconds);
    return t;
}
long joined(const message_form_time& t, bool keep_seconds) {
    return BannerTimeToSeconds(t.hours, t.minutes, t.seconds, keep_seconds);
}

void copy_text(_bann& to, const _bann& from, const text_field& f) {
    std::memcpy(at(to, f.offset), reinterpret_cast<const uint8_t*>(&from) + f.offset,
                size_t(f.width));
}

// The form's text stored padded to its width: as typed, or upper case.
void store_text(_bann& record, const text_field& f, bool upper) {
    char value[81];
    string_copy_max(value, text_at(form_block().image, f.offset), f.width < 81 ? f.width : 81);
    if (upper)
        string_copy_pad_upper(text_at(record, f.offset), value, f.width);
    else
        string_copy_pad(text_at(record, f.offset), value, f.width);
}
bool marked(const char* text, const char* marks) {
    return text[0] && std::strchr(marks, text[0]) != nullptr;
}
// Stored from its first non-blank character, upper case.
void store_from_first(_bann& record, const text_field& f) {
    const char* value = text_at(form_block().image, f.offset);
    int skip = 0;
    while (skip < f.width - 1 && value[skip] == ' ') ++skip;
    char cut[31];
    string_copy_max(cut, value + skip, f.width - skip < 31 ? f.width - skip : 31);
    string_copy_pad_upper(text_at(record, f.offset), cut, f.width);
}

void fill_lines(_bann& b, const block& k, char c, int count) {
    for (int line = 0; line < 5; ++line) {
        char* p = text_at(b, line < 3 ? k.first + line * kLine : k.more + (line - 3) * kLine);
        std::memset(p, c, size_t(count));
        p[count] = 0;
        std::memset(p + count + 1, 0, size_t(kLine - count - 1));
    }
}
void copy_block(_bann& to, const _bann& from, const block& k) {
    copy_text(to, from, {k.first, 3 * kLine});
    copy_text(to, from, {k.more, 2 * kLine});
}

}  // namespace

message_form& banner_message_form() {
    return form_block();
}

int BannerMessageFormMediaKind() {
    return form_block().option[2611];
}

void BannerSecondsToTime(long seconds, int* hours, int* minutes, int* secs, int with_seconds) {
    if (hours) *hours = static_cast<int>(seconds / 3600);
    if (minutes) *minutes = static_cast<int>((seconds / 60) % 60);
    if (secs) *secs = with_seconds ? static_cast<int>(seconds % 60) : 0;
}

long BannerTimeToSeconds(int hours, int minutes, int seconds, int with_seconds) {
    return hours * 3600L + minutes * 60L + (with_seconds ? seconds : 0);
}

const char* BannerDisplayModeCode(const char* code) {
    const int row = BannerDisplayModeIndex(code);
    return row < 0 ? sign_mode_table[0].abbreviation : sign_mode_table[row].abbreviation;
}

int BannerDisplayModeIndex(const char* code) {
    if (!code) return -1;
    for (int row = 0; row < SIGN_DISPLAY_MODE_COUNT; ++row)
        if (std::strncmp(sign_mode_table[row].abbreviation, code, 2) == 0) return row;
    return -1;
}

const char* BannerPositionName(char* buffer, int position) {
    const char* name = position == 1   ? "MIDDLE"
                       : position == 2 ? "BOTTOM"
                       : position == 3 ? "TOP   "
                                       : "FILL  ";
    if (buffer) string_copy_max(buffer, name, 7);
    return name;
}

int BannerNormalizePriorityTime() {
    _bann* b = db_bann_record();
    if (!b) return 0;
    if (b->dbn_limit_1196 == b->dbn_limit_1200) b->dbn_num_1204 = b->dbn_duration;
    if (b->dbn_duration != 0 && (b->dbn_num_1204 == 0 || b->dbn_num_1204 > b->dbn_duration))
        b->dbn_num_1204 = b->dbn_duration;
    return 0;
}

void BannerMessageFormDefaults() {
    message_form& f = form_block();
    std::memset(&f.image, 0, sizeof f.image);
    std::memset(f.option, 0, sizeof f.option);
    std::memset(f.pin_variables, 0, sizeof f.pin_variables);
    std::memset(&f.options, 0, sizeof f.options);
    f.priority = f.later_priority = 0;
    f.duration = f.second_display = f.response_display = f.further = f.later_priority_time = {};
    f.note[0] = 0;
    string_copy_max(text_at(f.image, 276), "RT", 3);
    string_copy_max(text_at(f.image, 6), "LF", 3);
    for (auto& name : f.font_names) string_copy_max(name, "FONT", sizeof name);
    f.speed = BannerValidSpeed(-1);
    f.colour = BannerValidColorCode(-1);
    string_copy_max(text_at(f.image, 1336), "NONE", 8);
    BannerPositionName(f.position, 0);
    for (int o : kLetterOptions) f.option[o] = 'N';
    f.option[kLetterI] = f.option[kLetterWithOther] = 'N';
    for (const default_row& d : kDefaults) f.option[d.offset] = d.value;
    char value[32];
    if (config_get_key(nullptr, "DEFAULT_PRIORITY", value, sizeof value) == 0)
        f.priority = f.later_priority = std::atoi(value);
    if (config_get_key(nullptr, "DEFAULT_DURATION", value, sizeof value) == 0) {
        f.duration = split(std::atol(value), with_seconds());
        f.later_priority_time = {f.duration.hours, f.duration.minutes, 0};
    }
    if (_bann* b = db_bann_record()) b->dbn_call_mode = 0;
    fill_lines(f.image, kBlocks[1], 'G', 69);
    fill_lines(f.image, kBlocks[2], 'N', 69);
    fill_lines(f.image, kBlocks[3], ' ', 69);
}

void BannerMessageFormLoadOptions() {
    message_form& f = form_block();
    const _bann* b = db_bann_record();
    f.options = message_options();
    std::memset(f.option, 0, sizeof f.option);
    if (!b) return;
    const bool seconds = with_seconds();
    const uint8_t* r = reinterpret_cast<const uint8_t*>(b);
    for (int o : kLetterOptions) f.option[o] = uint8_t(BannerFlagLetterText(r[o])[0]);
    f.option[kLetterI] = uint8_t(BannerFlagLetterTextI(r[kLetterI])[0]);
    f.option[kLetterWithOther] = uint8_t(BannerFlagLetterTextWithOther(r[kLetterWithOther])[0]);
    for (int o : kPlainBytes) f.option[o] = r[o];
    for (int o : kCharTexts) f.option[o] = r[o];
    f.speed = BannerValidSpeed(r[280]);
    f.colour = BannerValidColorCode(r[1440]);
    BannerPositionName(f.position, r[1437]);
    f.later_priority = b->dbn_limit_1200;
    f.further = split(b->dbn_num_1188, seconds);
    f.response_display = split(b->dbn_num_1192, seconds);
    f.later_priority_time = split(b->dbn_num_1204, seconds);
    for (const text_field& t :
         {text_field{172, 31}, {203, 31}, {1356, 80}, {1336, 8}, {2415, 20}, {2435, 20}, {1160, 2}})
        copy_text(f.image, *b, t);
    if (!string_has_text(text_at(f.image, 1336), 8))
        string_copy_max(text_at(f.image, 1336), "NONE", 8);
    // A variable name and its text count only for a '#' or '?' variable.
    if (marked(b->dbn_activation_control, "#?")) {
        copy_text(f.image, *b, {1132, 20});
        copy_text(f.image, *b, {1460, 51});
    } else {
        std::memset(at(f.image, 1132), 0, 20);
        std::memset(at(f.image, 1460), 0, 51);
    }
}

int BannerMessageFormLoad() {
    message_form& f = form_block();
    const _bann* b = db_bann_record();
    std::memset(&f.image, 0, sizeof f.image);
    BannerMessageFormLoadOptions();
    if (!b) return -1;
    const bool seconds = with_seconds();
    f.priority = b->dbn_limit_1196;
    f.duration = split(b->dbn_duration, seconds);
    f.second_display = split(b->dbn_num_2624, seconds);
    for (const text_field& t : kPlainTexts) copy_text(f.image, *b, t);
    for (const text_field& t : kRuleTexts) copy_text(f.image, *b, t);
    for (const block& k : kBlocks) copy_block(f.image, *b, k);
    f.option[1438] = uint8_t(BannerFlagLetterText(reinterpret_cast<const uint8_t*>(b)[1438])[0]);
    for (int o : {2536, 2632, 2636}) set_number(f.image, o, number_at(*b, o));
    set_number(f.image, 1164, number_at(*b, 1164) & 0xFF);
    for (auto& v : f.pin_variables) v[0] = 0;
    for (size_t i = 0; i < std::size(kPins); ++i)
        string_copy_max(f.pin_variables[i], f.options.*kPins[i].variable, 20);
    for (auto& name : f.font_names) string_copy_max(name, "FONT", sizeof name);
    f.note[0] = 0;
    return BannerCheckNotes(1, db_bann_getcur(), 15, f.note, sizeof f.note);
}

void BannerMessageFormStoreOptions() {
    message_form& f = form_block();
    _bann* b = db_bann_record();
    if (!b) return;
    message_options() = f.options;
    uint8_t* r = reinterpret_cast<uint8_t*>(b);
    for (int o : kLetterOptions) r[o] = uint8_t(BannerFlagLetter(f.option[o]));
    r[kLetterI] = uint8_t(BannerFlagLetterI(f.option[kLetterI]));
    r[kLetterWithOther] = uint8_t(BannerFlagLetterWithOther(f.option[kLetterWithOther]));
    for (int o : kPlainBytes) r[o] = f.option[o];
    for (int o : kCharTexts) r[o] = f.option[o];
    r[280] = uint8_t(BannerValidSpeed(f.speed));
    r[1440] = uint8_t(BannerValidColorCode(f.colour));
    r[1437] = uint8_t(BannerPositionNumber(f.position));
    // Hours and minutes only for these three times.
    b->dbn_num_1192 = int32_t(joined(f.response_display, false));
    b->dbn_num_1188 = int32_t(joined(f.further, false));
    message_form_time later = f.later_priority_time;
    if (f.priority == f.later_priority) later = {f.duration.hours, f.duration.minutes, 0};
    const long duration = joined(f.duration, with_seconds());
    long later_seconds = joined(later, false);
    if (duration != 0 && (later_seconds == 0 || later_seconds > duration)) later_seconds = duration;
    b->dbn_num_1204 = int32_t(later_seconds);
    b->dbn_limit_1200 = f.later_priority;
    string_copy_max(b->dbn_code_276, text_at(f.image, 276), sizeof b->dbn_code_276);
    char* archive = text_at(f.image, 172);
    if (!system_archives_enabled() && !string_has_text(archive, 31))
        string_copy_max(archive, "SYSTEM.DEFAULT.ARCHIVE", 31);
    store_text(*b, {172, 31}, !VariableNameHasMark(archive));
    for (const text_field& t : {text_field{203, 31},
                                {2415, 20},
                                {2435, 20},
                                {1160, 2},
                                {1132, 20},
                                {1336, 8},
                                {1356, 80}})
        copy_text(*b, f.image, t);
    char value[52];
    string_copy_max(value, text_at(f.image, 1460), sizeof value);
    string_trim_blanks(value);
    std::memset(at(*b, 1460), 0, 51);
    string_copy_max(text_at(*b, 1460), value, 51);
}

int BannerMessageFormStore(int reset, int stamp, int page) {
    message_form& f = form_block();
    _bann* b = db_bann_record();
    if (!b) return 0;
    char* owner = text_at(f.image, 118);
    if (std::strncmp(owner, "AUTOADDR  ", 10) == 0) string_copy_pad(owner, "AUTO ADDR ", 11);
    for (size_t i = 0; i < std::size(kPins); ++i) {
        char* variable = f.pin_variables[i];
        if (variable[0] != '#') continue;
        string_copy_pad(text_at(f.image, kPins[i].offset), ">", 11);
        string_copy_max(f.options.*kPins[i].variable, variable, 20);
    }
    tables::put_raw(b->res_id, db_system_code);
    BannerMessageFormStoreOptions();
    const char* sign_group = text_at(f.image, 40);
    store_text(*b, {40, 31}, sign_group[0] != '#');
    store_text(*b, {1675, 31}, !marked(text_at(f.image, 1675), "#?"));
    store_from_first(*b, {141, 31});
    store_from_first(*b, {9, 31});
    char name[31], digits[64] = "";
    string_copy_max(name, b->dbn_name, sizeof name);
    phone_letters_to_digits(name, digits);
    string_copy_pad(b->dbn_dial, digits, sizeof b->dbn_dial);
    store_text(*b, {1731, 31}, !marked(text_at(f.image, 1731), "#?"));
    for (const text_field& t :
         {text_field{2484, 31}, {2379, 31}, {1578, 16}, {1605, 31}, {1516, 31}, {1547, 31}})
        store_text(*b, t, true);
    const bool upper = system_use_upper_case() != 0;
    store_text(*b, {2600, 11}, upper);
    store_text(*b, {2612, 11}, upper);
    store_text(*b, {2552, 31}, false);
    store_text(*b, {2584, 11}, false);
    *at(*b, 1457) = f.option[1457];
    b->dbn_limit_1196 = f.priority;
    *at(*b, 1438) = uint8_t(BannerFlagLetter(f.option[1438]));
    for (int o : {2540, 2541}) *at(*b, o) = *at(f.image, o);
    for (int o : {2536, 2632, 2636}) set_number(*b, o, number_at(f.image, o));
    b->dbn_role = 'T';
    b->dbn_digit_option = '0';
    copy_text(*b, f.image, {118, 11});
    copy_text(*b, f.image, {1719, 11});
    if (page) {
        string_copy_max(text_at(f.image, 6), "PG", 3);
        tables::put(b->dbn_kind, "PG");
    } else {
        copy_text(*b, f.image, {6, 3});
        set_number(*b, 1164, number_at(f.image, 1164) & 0xFF);
    }
    const bool is_page = page || tables::same_as(b->dbn_kind, "PG");
    if (is_page) tables::put(b->dbn_sign_group, "NO SIGNS");
    copy_text(*b, f.image, {2516, 3});
    copy_text(*b, f.image, {1799, 20});
    copy_block(*b, f.image, kBlocks[0]);
    if (page) {
        fill_lines(*b, kBlocks[1], 'G', 69);
        fill_lines(*b, kBlocks[2], 'N', 69);
    } else {
        copy_block(*b, f.image, kBlocks[1]);
        copy_block(*b, f.image, kBlocks[2]);
    }
    copy_block(*b, f.image, kBlocks[3]);
    tables::put(b->dbn_status, "NOTACTIVE  ");
    tables::put(b->dbn_flag_letter, "N");
    copy_text(*b, f.image, {276, 3});
    char now[kDtsecSize];
    datetime_now_dtsec(now);
    tables::put_raw(b->dbn_created_dtsec, now);
    if (stamp) tables::put_raw(b->dbn_launch_dtsec, now);
    const bool schedule = tables::same_as(b->dbn_kind, "SC") || tables::same_as(b->dbn_kind, "sC");
    b->dbn_duration = schedule ? 0 : int32_t(joined(f.duration, with_seconds()));
    b->dbn_num_2624 = int32_t(joined(f.second_display, with_seconds()));
    if (reset) {
        BannerResetRecordOptions();
        b->dbn_loop_break = 0;
        b->dbn_source_record = 0;
        tables::put(b->dbn_state, "1");
        tables::put(b->dbn_launched_by, "");
        tables::put(b->dbn_number, "");
    }
    BannerNormalizePriorityTime();
    return 1;
}
