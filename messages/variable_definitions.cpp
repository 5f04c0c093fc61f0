// Message-variable definitions (see variable_definitions.h).
//
// The kinds, person-name formats and conversion codes are tables searched in
// order; the first equal row decides, so the order of the rows is part of
// their meaning (the person-name table begins with the empty text).
#include "messages/variable_definitions.h"

#include <cstdio>
#include <cstring>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/stream.h"
#include "database/tables/people/list.h"
#include "foundation/strings.h"
#include "messages/lists.h"

const message_variable_kind message_variable_kinds[MESSAGE_VARIABLE_KIND_COUNT] = {
    {"#text20", 20, true},
    {"#text30", 30, true},
    {"#subject", 30, true},
    {"#value", 10, true},
    {"#digit", 1, true},
    {"#digits", 20, true},
    {"#audio", 6, true},
    {"#pin", 10, true},
    {"#pinsilent", 10, true},
    {"#msgcode", 20, true},
    {"#one_to_ten", 4, true},
    {"#phone", 12, true},
    {"#callphone", 12, true},
    {"#sender_phone", 12, false},
    {"#recipient_phone", 12, false},
    {"#recipient_callat", 12, false},
    {"#sender_callat", 12, false},
};

namespace {

constexpr int kNameWidth = 30;

struct name_format {
    const char* kind;
    int code;
};
constexpr name_format kNameFormats[] = {
    {"", 0},
    {"#firstlasti", 1},
    {"?firstlasti", 1},
    {"#lastfirsti", 2},
    {"?lastfirsti", 2},
    {"#lastfirst", 9},
    {"#firstname", 3},
    {"?firstname", 3},
    {"#shortname", 4},
    {"?shortname", 4},
    {"#initials", 5},
    {"?initials", 5},
    {"#fullname", 6},
    {"?fullname", 6},
    {"#fullnametitle", 11},
    {"?fullnametitle", 11},
    {"#deviceowner", 7},
    {"#lastname", 8},
    {"?lastname", 8},
    {"#lasttitle", 10},
    {"?lasttitle", 10},
    {"#dnis_firstname", 3},
    {"#dnis_lastname", 8},
};

struct conversion {
    const char* kind;
    int code;
};
constexpr conversion kConversions[] = {
    {"#date", 12},  {"?date", 12},  {"#time", 13},  {"?time", 13},
    {"#dtsec", 14}, {"?dtsec", 14}, {"#value", 15}, {"?value", 15},
};

// The names that count as defined without a record.
constexpr const char* kDefinedWithoutRecord[] = {
    system_message_variables::sent_to,
    system_message_variables::launch_pin,
    system_message_variables::multiple_choices,
    system_message_variables::multiple_answer,
};

constexpr const char* kDateKinds[] = {"#date", "?date", "#curdate", "?curdate"};
constexpr const char* kValueKinds[] = {"#value", "?value"};

template <size_t N>
bool kind_of_buffer_in(const char* const (&kinds)[N]) {
    const _list* l = db_list_record();
    if (!l) return false;
    for (const char* k : kinds)
        if (std::strncmp(l->dls_var_kind, k, sizeof l->dls_var_kind) == 0) return true;
    return false;
}

bool same_text(const char* a, const char* b) {
    return std::strcmp(a ? a : "", b) == 0;
}

}  // namespace

int message_variable_kind_length(const char* kind) {
    if (!kind) return -1;
    for (const message_variable_kind& k : message_variable_kinds) {
        if (std::strcmp(kind, k.kind) == 0) return k.longest;
        if (k.question_form && kind[0] == '?' && std::strcmp(kind + 1, k.kind + 1) == 0)
            return k.longest;
    }
    return -1;
}

int ListFindVariable(const char* name) {
    if (!name || !string_has_text(name, 20) || (name[0] != '#' && name[0] != '?')) return 0;
    return ListFindKindName(LIST_VARIABLE, name, kNameWidth, false);
}

int ListVariableDefinition(const char* name, char* value) {
    const int r = ListFindKindName(LIST_VARIABLE, name, kNameWidth, false);
    if (r > 0) {
        char kind[sizeof(_list::dls_var_kind) + 1] = {};
        std::memcpy(kind, db_list_record()->dls_var_kind, sizeof(_list::dls_var_kind));
        const int longest = message_variable_kind_length(kind);
        if (value && longest >= 0 && std::strlen(value) > size_t(longest)) value[longest] = 0;
        return r;
    }
    if (!name) return 0;
    for (const char* reserved : kDefinedWithoutRecord) {
        if (std::strncmp(name, reserved, std::strlen(reserved)) != 0) continue;
        // The caller reads the scope of the buffer: such a variable is local.
        if (_list* l = db_list_record()) l->dls_scope = 1;
        return 1;
    }
    return 0;
}

int ListVariableIsDate() {
    return kind_of_buffer_in(kDateKinds) ? 1 : 0;
}

int ListVariableIsValue() {
    return kind_of_buffer_in(kValueKinds) ? 1 : 0;
}

int ListPersonNameFormatCode(const char* kind) {
    for (const name_format& f : kNameFormats)
        if (same_text(kind, f.kind)) return f.code;
    return 0;
}

int ListVariableConversionCode(const char* kind) {
    if (const int code = ListPersonNameFormatCode(kind)) return code;
    for (const conversion& c : kConversions)
        if (same_text(kind, c.kind)) return c.code;
    return 0;
}

int ListKindIsNameOrPin(const char* kind) {
    return ListPersonNameFormatCode(kind) != 0 || same_text(kind, "#pin") ? 1 : 0;
}

int StreamVariableSettings(long stream, const char* name, int* second, int* third, int* fourth,
                           long* value) {
    int first = 0, s2 = 8, s3 = 0, s4 = 0;
    long v = 0;
    _forw* f = db_forw_record();
    if (f) {
        char number[12];
        std::snprintf(number, sizeof number, "%11ld", stream);
        char padded[20];
        string_copy_pad(padded, name ? name : "", sizeof padded);
        tables::put_raw(f->res_id, db_system_code);
        std::memcpy(f->dfw_stream, number, sizeof number);
        std::memcpy(f->dfw_name, padded, sizeof padded);
        tables::empty(f->dfw_add_key);
        if (db_forw_find() > 0 && std::strncmp(f->res_id, db_system_code, 4) == 0 &&
            tables::same(f->dfw_stream, number) && tables::same(f->dfw_name, padded)) {
            first = f->dfw_settings[0] < 9 ? f->dfw_settings[0] : 0;
            s2 = f->dfw_settings[1] < 7 ? 8 : f->dfw_settings[1];
            s3 = f->dfw_settings[2];
            s4 = f->dfw_settings[3];
            v = f->dfw_setting_value;
        }
    }
    if (second) *second = s2;
    if (third) *third = s3;
    if (fourth) *fourth = s4;
    if (value) *value = v;
    return first;
}
