// The message editing form (see message_form.h). The record fields the
// form reads and writes by one rule are tables of rows (each row names its
// field; the form keeps it at the same offset), so that defaults, load and
// store walk the same lists. Times keep their seconds only for a
// user in the system's seconds list (DistributionInSystemList).
#include "messages/message_form.h"

#include <cctype>
#include <cstddef>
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

// The form keeps each field at the field's own offset in the record, so one
// table row serves the record and the form's copy alike; rows name the field.
#define TG_BANN(field) int(offsetof(_bann, field))

// Option bytes shown as one letter of BannerFlagLetter's family.
constexpr int kLetterOptions[] = {
    TG_BANN(dbn_opt_73[0]), TG_BANN(dbn_opt_73[1]), TG_BANN(dbn_opt_282), TG_BANN(dbn_opt_284),
    TG_BANN(dbn_launch_yes), TG_BANN(dbn_opt_1159), TG_BANN(dbn_opt_1162), TG_BANN(dbn_opt_1168[0]),
    TG_BANN(dbn_supervisor), TG_BANN(dbn_opt_1355), TG_BANN(dbn_delivery_option),
    TG_BANN(dbn_opt_1456[0]), TG_BANN(dbn_flash), TG_BANN(dbn_opt_1595[0]),
    TG_BANN(dbn_opt_1595[1]), TG_BANN(dbn_opt_1595[3]), TG_BANN(dbn_opt_1595[4]),
    TG_BANN(dbn_opt_1674), TG_BANN(dbn_opt_1706), TG_BANN(dbn_opt_2413[1]), TG_BANN(dbn_opt_2469),
    TG_BANN(dbn_opt_2471), TG_BANN(dbn_opt_2519), TG_BANN(dbn_button_number),
    TG_BANN(dbn_opt_2533[0]), TG_BANN(dbn_opt_2533[1]), TG_BANN(dbn_opt_2533[2]),
    TG_BANN(dbn_opt_2583), TG_BANN(dbn_opt_2595[0]), TG_BANN(dbn_opt_2595[3]),
    TG_BANN(dbn_opt_2641[0]), TG_BANN(dbn_opt_2641[1]), TG_BANN(dbn_opt_2641[2]),
    TG_BANN(dbn_opt_2665[1]), TG_BANN(dbn_opt_2665[2]), TG_BANN(dbn_stop_currency),
    TG_BANN(dbn_opt_2670[0]), TG_BANN(dbn_opt_2670[1]),
};
constexpr int kLetterI = TG_BANN(dbn_opt_2628[3]);
constexpr int kLetterWithOther = TG_BANN(dbn_opt_1448[0]);
// Option bytes taken and stored as they are (the second list is shown as a
// one-character text, the byte and a NUL).
constexpr int kPlainBytes[] = {
    TG_BANN(dbn_opt_266), TG_BANN(dbn_opt_281), TG_BANN(dbn_media_byte), TG_BANN(dbn_room_option),
    TG_BANN(dbn_font_size), TG_BANN(dbn_opt_1155), TG_BANN(dbn_request_zone),
    TG_BANN(dbn_voice_to_phone), TG_BANN(dbn_opt_1168[1]), TG_BANN(dbn_opt_1168[2]),
    TG_BANN(dbn_visible), TG_BANN(dbn_opt_1174), TG_BANN(dbn_test_override),
    TG_BANN(dbn_email_option), TG_BANN(dbn_personal_option), TG_BANN(dbn_opt_1354),
    TG_BANN(dbn_page_priority), TG_BANN(dbn_opt_1448[1]), TG_BANN(dbn_opt_1448[2]),
    TG_BANN(dbn_opt_1448[3]), TG_BANN(dbn_opt_1456[1]), TG_BANN(dbn_opt_1456[2]),
    TG_BANN(dbn_opt_1511), TG_BANN(dbn_player_byte), TG_BANN(dbn_opt_1595[2]),
    TG_BANN(dbn_opt_1595[5]), TG_BANN(dbn_opt_1603[0]), TG_BANN(dbn_opt_1603[1]),
    TG_BANN(dbn_opt_1730), TG_BANN(dbn_opt_2410[0]), TG_BANN(dbn_opt_2410[1]),
    TG_BANN(dbn_priority_letter), TG_BANN(dbn_opt_2413[0]), TG_BANN(dbn_opt_2467),
    TG_BANN(dbn_camera_option), TG_BANN(dbn_opt_2515), TG_BANN(dbn_audio_opt[2]),
    TG_BANN(dbn_opt_2595[1]), TG_BANN(dbn_opt_2595[2]), TG_BANN(dbn_second_video),
    TG_BANN(dbn_display_code), TG_BANN(dbn_opt_2628[0]), TG_BANN(dbn_opt_2628[1]),
    TG_BANN(dbn_opt_2628[2]), TG_BANN(dbn_updateable), TG_BANN(dbn_opt_2641[5]),
    TG_BANN(dbn_ticker_option), TG_BANN(dbn_opt_2657), TG_BANN(dbn_all_devices), TG_BANN(dbn_track),
    TG_BANN(dbn_opt_2660), TG_BANN(dbn_user_list_option), TG_BANN(dbn_response_instructions),
    TG_BANN(dbn_opt_2663), TG_BANN(dbn_opt_2665[0]),
};
constexpr int kCharTexts[] = {
    TG_BANN(dbn_opt_267), TG_BANN(dbn_audio_source), TG_BANN(dbn_retry_option),
    TG_BANN(dbn_opt_2470), TG_BANN(dbn_attempts), TG_BANN(dbn_opt_2641[3]),
    TG_BANN(dbn_opt_2641[4]), TG_BANN(dbn_opt_2641[6]), TG_BANN(dbn_cap_options[0]),
    TG_BANN(dbn_cap_options[1]), TG_BANN(dbn_cap_options[2]), TG_BANN(dbn_cap_options[3]),
    TG_BANN(dbn_cap_options[4]), TG_BANN(dbn_cap_options[5]), TG_BANN(dbn_cap_options[6]),
};
// The defaults that differ from 'N' (letters) or 0 (bytes).
struct default_row {
    int offset;
    uint8_t value;
};
constexpr default_row kDefaults[] = {
    {TG_BANN(dbn_opt_282), 'Y'}, {TG_BANN(dbn_supervisor), 'Y'},
    {TG_BANN(dbn_delivery_option), 'Y'}, {TG_BANN(dbn_opt_2413[1]), 'Y'}, {TG_BANN(dbn_visible), 1},
    {TG_BANN(dbn_opt_2413[0]), 1}, {TG_BANN(dbn_audio_opt[2]), 1}, {TG_BANN(dbn_updateable), 1},
    {TG_BANN(dbn_track), 1}, {TG_BANN(dbn_response_instructions), 1}, {TG_BANN(dbn_opt_2663), 1},
    {TG_BANN(dbn_opt_267), '2'}, {TG_BANN(dbn_font_size), '2'}, {TG_BANN(dbn_retry_option), '2'},
    {TG_BANN(dbn_attempts), '1'}, {TG_BANN(dbn_audio_source), '0'},
};

struct text_field {
    int offset;
    int width;
};
// Text fields the load copies whole (the options half takes the others).
constexpr text_field kPlainTexts[] = {
    {TG_BANN(dbn_kind), 3}, {TG_BANN(dbn_pin), 11}, {TG_BANN(dbn_pin_1719), 11},
    {TG_BANN(dbn_pin_1283), 11}, {TG_BANN(dbn_pin_1298), 11}, {TG_BANN(dbn_pin_1707), 11},
    {TG_BANN(dbn_code_276), 3}, {TG_BANN(dbn_duration_variable), 20}, {TG_BANN(dbn_device_id), 31},
    {TG_BANN(dbn_customer), 11}, {TG_BANN(dbn_note_state), 3}, {TG_BANN(dbn_audio_opt[0]), 2},
};
// Text fields the store writes by a rule of its own; the load copies them.
constexpr text_field kRuleTexts[] = {
    {TG_BANN(dbn_directory), 31}, {TG_BANN(dbn_name), 31}, {TG_BANN(dbn_sign_group), 31},
    {TG_BANN(dbn_audio_group), 31}, {TG_BANN(dbn_subject), 31}, {TG_BANN(dbn_related_name), 31},
    {TG_BANN(dbn_list_2379), 31}, {TG_BANN(dbn_name_1578), 16}, {TG_BANN(dbn_list_1605), 31},
    {TG_BANN(dbn_number_2600), 11}, {TG_BANN(dbn_number_2612), 11},
    {TG_BANN(dbn_restrict_list), 31}, {TG_BANN(dbn_list_1547), 31}, {TG_BANN(dbn_label), 31},
};
// The text block and its three attribute blocks: three lines, then two.
struct block {
    int first;
    int more;
};
constexpr block kBlocks[] = {
    {TG_BANN(dbn_text), TG_BANN(dbn_text_more)}, {TG_BANN(dbn_text2), TG_BANN(dbn_text2_more)},
    {TG_BANN(dbn_attr1), TG_BANN(dbn_attr1_more)}, {TG_BANN(dbn_attr2), TG_BANN(dbn_attr2_more)},
};
constexpr int kLine = 70;

// The five PIN fields with a variable name beside them, and where the
// options block keeps each name.
struct pin_row {
    int offset;
    char (message_option_block::*variable)[20];
};
constexpr pin_row kPins[] = {{TG_BANN(dbn_pin), &message_option_block::sendto_var},
                             {TG_BANN(dbn_pin_1719), &message_option_block::sendcc_var},
                             {TG_BANN(dbn_pin_1283), &message_option_block::send2cc_var},
                             {TG_BANN(dbn_pin_1298), &message_option_block::caller_var},
                             {TG_BANN(dbn_pin_1707), &message_option_block::callee_var}};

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
    return form_block().option[TG_BANN(dbn_display_code)];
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
    string_copy_max(f.image.dbn_code_276, "RT", 3);
    string_copy_max(f.image.dbn_kind, "LF", 3);
    for (auto& name : f.font_names) string_copy_max(name, "FONT", sizeof name);
    f.speed = BannerValidSpeed(-1);
    f.colour = BannerValidColorCode(-1);
    string_copy_max(f.image.dbn_sound_options, "NONE", 8);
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
    f.speed = BannerValidSpeed(b->dbn_speed);
    f.colour = BannerValidColorCode(b->dbn_background);
    BannerPositionName(f.position, b->dbn_position);
    f.later_priority = b->dbn_limit_1200;
    f.further = split(b->dbn_num_1188, seconds);
    f.response_display = split(b->dbn_num_1192, seconds);
    f.later_priority_time = split(b->dbn_num_1204, seconds);
    for (const text_field& t :
         {text_field{TG_BANN(dbn_label), 31}, {TG_BANN(dbn_label2), 31},
          {TG_BANN(dbn_text_1356), 80}, {TG_BANN(dbn_sound_options), 8},
          {TG_BANN(dbn_text_2415), 20}, {TG_BANN(dbn_text_2435), 20},
          {TG_BANN(dbn_code_1160), 2}})
        copy_text(f.image, *b, t);
    if (!string_has_text(f.image.dbn_sound_options, 8))
        string_copy_max(f.image.dbn_sound_options, "NONE", 8);
    // A variable name and its text count only for a '#' or '?' variable.
    if (marked(b->dbn_activation_control, "#?")) {
        copy_text(f.image, *b, {TG_BANN(dbn_activation_control), 20});
        copy_text(f.image, *b, {TG_BANN(dbn_activation_value), 51});
    } else {
        std::memset(f.image.dbn_activation_control, 0, 20);
        std::memset(f.image.dbn_activation_value, 0, 51);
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
    f.option[TG_BANN(dbn_opt_1438)] = uint8_t(BannerFlagLetterText(b->dbn_opt_1438)[0]);
    f.image.dbn_num_2536 = b->dbn_num_2536;
    f.image.dbn_num_2632 = b->dbn_num_2632;
    f.image.dbn_num_2636 = b->dbn_num_2636;
    f.image.dbn_num_1164 = b->dbn_num_1164 & 0xFF;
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
    b->dbn_speed = uint8_t(BannerValidSpeed(f.speed));
    b->dbn_background = uint8_t(BannerValidColorCode(f.colour));
    b->dbn_position = uint8_t(BannerPositionNumber(f.position));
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
    string_copy_max(b->dbn_code_276, f.image.dbn_code_276, sizeof b->dbn_code_276);
    char* archive = f.image.dbn_label;
    if (!system_archives_enabled() && !string_has_text(archive, 31))
        string_copy_max(archive, "SYSTEM.DEFAULT.ARCHIVE", 31);
    store_text(*b, {TG_BANN(dbn_label), 31}, !VariableNameHasMark(archive));
    for (const text_field& t : {text_field{TG_BANN(dbn_label2), 31},
                                {TG_BANN(dbn_text_2415), 20},
                                {TG_BANN(dbn_text_2435), 20},
                                {TG_BANN(dbn_code_1160), 2},
                                {TG_BANN(dbn_activation_control), 20},
                                {TG_BANN(dbn_sound_options), 8},
                                {TG_BANN(dbn_text_1356), 80}})
        copy_text(*b, f.image, t);
    char value[52];
    string_copy_max(value, f.image.dbn_activation_value, sizeof value);
    string_trim_blanks(value);
    std::memset(b->dbn_activation_value, 0, 51);
    string_copy_max(b->dbn_activation_value, value, 51);
}

int BannerMessageFormStore(int reset, int stamp, int page) {
    message_form& f = form_block();
    _bann* b = db_bann_record();
    if (!b) return 0;
    char* owner = f.image.dbn_pin;
    if (std::strncmp(owner, "AUTOADDR  ", 10) == 0) string_copy_pad(owner, "AUTO ADDR ", 11);
    for (size_t i = 0; i < std::size(kPins); ++i) {
        char* variable = f.pin_variables[i];
        if (variable[0] != '#') continue;
        string_copy_pad(text_at(f.image, kPins[i].offset), ">", 11);
        string_copy_max(f.options.*kPins[i].variable, variable, 20);
    }
    tables::put_raw(b->res_id, db_system_code);
    BannerMessageFormStoreOptions();
    const char* sign_group = f.image.dbn_sign_group;
    store_text(*b, {TG_BANN(dbn_sign_group), 31}, sign_group[0] != '#');
    store_text(*b, {TG_BANN(dbn_audio_group), 31}, !marked(f.image.dbn_audio_group, "#?"));
    store_from_first(*b, {TG_BANN(dbn_directory), 31});
    store_from_first(*b, {TG_BANN(dbn_name), 31});
    char name[31], digits[64] = "";
    string_copy_max(name, b->dbn_name, sizeof name);
    phone_letters_to_digits(name, digits, sizeof digits);
    string_copy_pad(b->dbn_dial, digits, sizeof b->dbn_dial);
    store_text(*b, {TG_BANN(dbn_subject), 31}, !marked(f.image.dbn_subject, "#?"));
    for (const text_field& t :
         {text_field{TG_BANN(dbn_related_name), 31}, {TG_BANN(dbn_list_2379), 31},
          {TG_BANN(dbn_name_1578), 16}, {TG_BANN(dbn_list_1605), 31},
          {TG_BANN(dbn_restrict_list), 31}, {TG_BANN(dbn_list_1547), 31}})
        store_text(*b, t, true);
    const bool upper = system_use_upper_case() != 0;
    store_text(*b, {TG_BANN(dbn_number_2600), 11}, upper);
    store_text(*b, {TG_BANN(dbn_number_2612), 11}, upper);
    store_text(*b, {TG_BANN(dbn_device_id), 31}, false);
    store_text(*b, {TG_BANN(dbn_customer), 11}, false);
    b->dbn_opt_1456[1] = f.option[TG_BANN(dbn_opt_1456[1])];
    b->dbn_limit_1196 = f.priority;
    b->dbn_opt_1438 = uint8_t(BannerFlagLetter(f.option[TG_BANN(dbn_opt_1438)]));
    b->dbn_audio_opt[0] = f.image.dbn_audio_opt[0];
    b->dbn_audio_opt[1] = f.image.dbn_audio_opt[1];
    b->dbn_num_2536 = f.image.dbn_num_2536;
    b->dbn_num_2632 = f.image.dbn_num_2632;
    b->dbn_num_2636 = f.image.dbn_num_2636;
    b->dbn_role = 'T';
    b->dbn_digit_option = '0';
    copy_text(*b, f.image, {TG_BANN(dbn_pin), 11});
    copy_text(*b, f.image, {TG_BANN(dbn_pin_1719), 11});
    if (page) {
        string_copy_max(f.image.dbn_kind, "PG", 3);
        tables::put(b->dbn_kind, "PG");
    } else {
        copy_text(*b, f.image, {TG_BANN(dbn_kind), 3});
        b->dbn_num_1164 = f.image.dbn_num_1164 & 0xFF;
    }
    const bool is_page = page || tables::same_as(b->dbn_kind, "PG");
    if (is_page) tables::put(b->dbn_sign_group, "NO SIGNS");
    copy_text(*b, f.image, {TG_BANN(dbn_note_state), 3});
    copy_text(*b, f.image, {TG_BANN(dbn_duration_variable), 20});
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
    copy_text(*b, f.image, {TG_BANN(dbn_code_276), 3});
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

#undef TG_BANN
