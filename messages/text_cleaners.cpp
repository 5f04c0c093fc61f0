// Text cleaners, field builders and code tables (see text_cleaners.h). The
// tables are rows of code and text so that a new code is one more row.
#include "messages/text_cleaners.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/variable_arrays.h"
#include "messages/variable_references.h"

namespace {

constexpr const char kPinPlaceholder[] = ">         ";

// Removes the characters the test picks, logging the first removal with
// the rest of the text from that place; returns whether any went.
template <typename Test>
bool remove_where(char* text, Test remove, const char* log_format, const char* label) {
    bool logged = false;
    char* out = text;
    for (char* p = text; *p; ++p) {
        if (!remove(static_cast<unsigned char>(*p))) {
            *out++ = *p;
            continue;
        }
        if (!logged) log_printf(3, 1, "", log_format, label ? label : "", p);
        logged = true;
    }
    *out = 0;
    return logged;
}

struct number_name {
    int number;
    const char* name;
};

template <size_t N>
const char* name_of(const number_name (&rows)[N], int number, const char* otherwise) {
    for (const number_name& r : rows)
        if (r.number == number) return r.name;
    return otherwise;
}

constexpr number_name kPhoneKinds[] = {
    {1, "WORK"}, {2, "CELL"}, {3, "OTHER"}, {4, "HOME"}, {5, "CHOOSE"}};
constexpr const char* kPhoneKindOrder[] = {"ACTIVE", "WORK", "CELL", "OTHER", "HOME", "CHOOSE"};

constexpr number_name kLineStates[] = {{0, "UNKNOWN"},          {1, "NONE"},
                                       {2, "ONHOOK"},           {3, "OFFHOOK"},
                                       {4, "ANNOUNCE"},         {5, "ANNOUNCE_EXIT"},
                                       {6, "OPERATOR_LINE"},    {7, "DISPATCHING CALL"},
                                       {8, "GET DISPATCH PID"}, {10, "DECOMMISSIONED"},
                                       {11, "INITIALIZE"},      {12, "NEW PARAMETERS"},
                                       {13, "HARDWARE UPDATED"}};

constexpr const char* kTollFree[] = {"800", "822", "833", "844", "855", "866", "877", "888"};

constexpr const char* kFonts[] = {"N = default",
                                  "1 = Five High",
                                  "3 = Seven High Std",
                                  "5 = Seven High Fancy",
                                  "6 = Ten High Std",
                                  "8 = Sixteen High Fancy",
                                  "9 = Sixteen High Std",
                                  "F = Max High Fancy",
                                  "M = Max High Std",
                                  "D = Double stroke on",
                                  "E = Double stroke off",
                                  "W = Double wide on",
                                  "X = Double wide off",
                                  "S = Spacing constant",
                                  "P = Proportional Space",
                                  "O = 3 Dimensional Look",
                                  "Q = 3 Dimensional On Look"};

constexpr number_name kPositions[] = {{1, "MIDDLE"}, {3, "TOP   "}, {2, "BOTTOM"}};

struct code_file {
    char code;
    const char* file;
};
constexpr code_file kAppSounds[] = {{'1', "app_all_clear.wav"},
                                    {'2', "app_clear.wav"},
                                    {'3', "app_emergency.wav"},
                                    {'4', "app_lockdown.wav"},
                                    {'5', "app_severe_weather.wav"},
                                    {'6', "app_shelter_in_place.wav"},
                                    {'7', "app_shot_detected.wav"},
                                    {'8', "app_notification_alert.wav"},
                                    {'9', "app_nurse_call.wav"},
                                    {'A', "app_silence.wav"},
                                    {'B', "app_camera_activated.wav"},
                                    {'C', "app_aggression_detected.wav"},
                                    {'D', "app_glass_break_detected.wav"},
                                    {'E', "app_emergency_tone.wav"},
                                    {'F', "app_door_entry.wav"},
                                    {'G', "app_active_threat.wav"},
                                    {'H', "app_lockout.wav"},
                                    {'I', "app_situation_report.wav"},
                                    {'J', "app_hold_in_classroom.wav"},
                                    {'K', "app_door_held_open.wav"},
                                    {'M', "app_meeting.wav"}};

}  // namespace

int BannerRemoveBellCharacters(const char* label, char* text) {
    if (!text) return 0;
    bool logged = false;
    char* out = text;
    for (char* p = text; *p; ++p) {
        if (*p != 7 && *p != 27) {
            *out++ = *p;
            continue;
        }
        if (!logged)
            log_printf(3, 1, "",
                       "BannerRemoveBellCharacters() for %s removing invalid paging characters "
                       "from %s",
                       label ? label : "", p + 1);
        logged = true;
        // The letter behind a bell or escape would be read as a command.
        if (p[1] == 'E' || p[1] == 'F') p[1] = ' ';
    }
    *out = 0;
    return 0;
}

int BannerRemoveSubCharacters(const char* label, char* text) {
    if (!text) return 0;
    remove_where(
        text, [](unsigned char c) { return (c >= 1 && c <= 26) || c >= 128; },
        "BannerRemoveSubCharacters() for %s removing invalid paging characters from %s", label);
    return 0;
}

int BannerRemoveUnprintable(char* text, int keep_line_ends) {
    if (!text) return 0;
    char* out = text;
    for (char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool line_end = c == '\r' || c == '\n';
        if (!((c >= 1 && c <= 31) || c >= 128) || (line_end && keep_line_ends)) {
            *out++ = *p;
            continue;
        }
        // The whole text as it stands before this removal.
        const std::string whole = std::string(text, size_t(out - text)) + p;
        log_printf(3, 1, "", "BannerRemoveUnprintable() %s", whole.c_str());
    }
    *out = 0;
    return 0;
}

void BannerFillText(char* buffer, char character, int count, int first_only) {
    if (!buffer) return;
    for (int i = 0; i < count; ++i) buffer[i] = (first_only && i > 0) ? ' ' : character;
    buffer[count > 0 ? count : 0] = 0;
}

void BannerPadAddress16(int, char* text) {
    if (text) string_pad_blanks(text, 16);
}

void BannerPinOrVariable(const char* text, char* pin_field, char* variable_name) {
    if (!text || !pin_field) return;
    if (text[0] == '#') {
        if (variable_name) string_copy_max(variable_name, text, 20);
        string_copy_pad(pin_field, kPinPlaceholder, 11);
    } else {
        string_copy_pad(pin_field, text, 11);
    }
}

const char* BannerPinFromPlaceholder(const char* pin_field, const char* replacement) {
    return pin_field && std::strcmp(pin_field, kPinPlaceholder) == 0 ? replacement : pin_field;
}

void BannerSubstituteVariables(char* text, int size, const char* whole_message) {
    if (!text || size < 1) return;
    for (char* p = text; *p;) {
        if (*p != '#' || VariableParseReference(p, 0) != 0) {
            ++p;
            continue;
        }
        const std::string value =
            std::strcmp(current_variable.kind, "#wholemsg") == 0
                ? std::string(whole_message ? whole_message : "")
                : std::string(VariableArrayValue(launch_variables(), current_variable.name))
                      .substr(0, MESSAGE_TEXT_LENGTH);
        const size_t reference = std::strlen(current_variable.name);
        std::string rest(p + reference);
        const size_t before = size_t(p - text);
        const bool fits = before + value.size() + rest.size() < size_t(size);
        std::string joined = std::string(text, before) + (fits ? value : "") + rest;
        string_copy_max(text, joined.c_str(), size);
        p = text + before + (fits ? value.size() : 0);
    }
}

const char* BannerPhoneKindName(int kind) {
    return name_of(kPhoneKinds, kind, "ACTIVE");
}

int BannerPhoneKindIndex(char* text) {
    if (!text) return 0;
    string_trim_blanks(text);
    const int n = int(std::strlen(text));
    for (int i = 0; i < 6; ++i)
        if (string_compare_nocase(kPhoneKindOrder[i], text, n) == 0) return i;
    return 0;
}

const char* BannerDigitText(int value) {
    static constexpr const char* digits[] = {"0", "1", "2", "3", "4", "5"};
    return value >= 0 && value <= 5 ? digits[value] : "0";
}

const char* BannerPhoneLineStateName(int state) {
    return name_of(kLineStates, state, "UNKNOWN");
}

int BannerIsTollFree(const char* number) {
    if (!number || std::strlen(number) < 10) return 0;
    for (const char* prefix : kTollFree)
        if (std::strncmp(number, prefix, 3) == 0) return 1;
    return 0;
}

const char* BannerFontName(char code) {
    for (const char* row : kFonts)
        if (code && row[0] == code) return row + 4;
    return kFonts[0] + 4;
}

int BannerPositionNumber(const char* position) {
    if (!position) return 0;
    for (const number_name& r : kPositions)
        if (std::strcmp(position, r.name) == 0) return r.number;
    return 0;
}

void BannerAppSoundFile(char code, char* buffer, int size) {
    for (const code_file& r : kAppSounds)
        if (r.code == code) {
            string_copy_max(buffer, r.file, size);
            return;
        }
}

const char* BannerLookupTextPair(const char* key, const char* const* keys,
                                 const char* const* values) {
    const int n = key ? int(std::strlen(key)) : 0;
    for (int i = 0; keys && keys[i]; ++i)
        if (string_compare_nocase(keys[i], key ? key : "", n) == 0) return values[i];
    return values ? values[0] : nullptr;
}

int BannerLookupCharCode(char character, const int* numbers, const char* const* names) {
    char decimal[8], single[2] = {character, 0};
    std::snprintf(decimal, sizeof decimal, "%d", character);
    for (int i = 0; numbers && numbers[i] != 0; ++i)
        if (std::strcmp(names[i], decimal) == 0 || std::strcmp(names[i], single) == 0)
            return numbers[i];
    return numbers ? numbers[0] : 0;
}

int BannerIsKind8or87(int number) {
    return number == 8 || number == 87 ? 1 : 0;
}

int BannerValueOr12(int number) {
    return number == 0 ? 12 : number;
}
