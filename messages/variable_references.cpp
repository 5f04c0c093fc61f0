// Variable references in message texts (see variable_references.h): the
// parse that recognises a reference and copies its definition into
// current_variable, the answer-reference cut, the substitution in four
// texts, the bounded append and the store of the four message texts into
// the record's line fields, the SETVARL launch variables and the kind tests.
#include "messages/variable_references.h"

#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/command_list.h"
#include "database/tables/messages/stream.h"
#include "database/tables/people/list.h"
#include "database/tables/voice/voice.h"
#include "foundation/strings.h"
#include "messages/text_operations.h"
#include "messages/value_lists.h"
#include "messages/variable_arrays.h"
#include "messages/variable_definitions.h"
#include "messages/variable_scope.h"

current_variable_info current_variable{};
char answer_rest_text[352] = "";
char variable_value_buffer[351] = "";
char message_text_parts[5][70] = {};

namespace {

constexpr int kNameLength = 20;  // a reference's name, mark included
constexpr int kVoiceOwnerVariable = 13;
constexpr int kVoiceRecordKind = 2;

// Looks up the voice recording of a variable definition (owner kind 13,
// record kind 2); the look-up's result, the recording current when found.
int find_definition_voice(long definition_record) {
    return db_voice_find_for_recno(kVoiceOwnerVariable, kVoiceRecordKind, definition_record);
}

// The characters that end a name ('#' and '?' end it only after the mark).
constexpr const char reference_stops[] = " !%'(),./:;<>[]|";

bool ends_name(char c, int index) {
    if (c == 0) return true;
    if (index > 0 && (c == '#' || c == '?')) return true;
    return std::strchr(reference_stops, c) != nullptr;
}

void clear_current() {
    current_variable.name[0] = 0;
    current_variable.kind[0] = 0;
    current_variable.prompt[0] = 0;
    current_variable.voice = 0;
    current_variable.scope = 0;
}

// The kind of the list buffer, trailing blanks removed.
std::string buffer_kind() {
    const _list* l = db_list_record();
    if (!l) return "";
    std::string k(l->dls_var_kind, strnlen(l->dls_var_kind, sizeof l->dls_var_kind));
    while (!k.empty() && k.back() == ' ') k.pop_back();
    return k;
}

// One 70-byte record line as text (at most 69 characters: a line written
// before the split wrote its NUL may run into the next byte).
std::string line_text(const char* line) {
    return std::string(line, strnlen(line, 69));
}

struct text_lines {
    char* lines[5];
};

// The five line fields of each of the record's four texts.
text_lines record_lines(_bann& b, int which) {
    char* first[4] = {b.dbn_text, b.dbn_text2, b.dbn_attr1, b.dbn_attr2};
    char* more[4] = {b.dbn_text_more, b.dbn_text2_more, b.dbn_attr1_more, b.dbn_attr2_more};
    return {{first[which], first[which] + 70, first[which] + 140, more[which], more[which] + 70}};
}

// The five lines of one record text joined (limit 370, 345 per step).
int join_lines(char* out, char* const lines[5]) {
    out[0] = 0;
    int cut = 0;
    for (int k = 0; k < 5; ++k)
        cut |= TextAppendBounded(out, MESSAGE_TEXT_WORK, line_text(lines[k]).c_str(),
                                 MESSAGE_TEXT_LENGTH);
    return cut;
}

void split_into(const char* text, char* const lines[5]) {
    BannerSplitMessageText(text, lines[0], lines[1], lines[2], lines[3], lines[4]);
}

}  // namespace

int VariableParseReference(const char* position, int answer_flag) {
    clear_current();
    if (!position || *position != (answer_flag ? '?' : '#')) return 1;
    char name[kNameLength + 1];
    int n = 0;
    while (n < kNameLength && !ends_name(position[n], n)) {
        name[n] = position[n];
        ++n;
    }
    name[n] = 0;
    const int record = ListFindVariable(name);
    if (record <= 0) return 1;
    const _list& l = *db_list_record();
    string_copy_max(current_variable.name, field_text(l.dls_name, 20).c_str(),
                    sizeof current_variable.name);
    string_copy_max(current_variable.prompt,
                    field_text(l.dls_text_482, sizeof l.dls_text_482).c_str(),
                    sizeof current_variable.prompt);
    string_copy_max(current_variable.kind,
                    field_text(l.dls_var_kind, sizeof l.dls_var_kind).c_str(),
                    sizeof current_variable.kind);
    current_variable.prompt_code = l.dls_opt_189[0];
    current_variable.scope = l.dls_scope;
    string_copy_max(current_variable.default_text,
                    std::string(l.dls_description2, strnlen(l.dls_description2, 80)).c_str(),
                    sizeof current_variable.default_text);
    // Scope 4: the kind names another variable, whose kind is the one meant.
    if (current_variable.scope == 4 && ListFindVariable(current_variable.kind) > 0)
        string_copy_max(current_variable.kind,
                        field_text(db_list_record()->dls_var_kind, sizeof l.dls_var_kind).c_str(),
                        sizeof current_variable.kind);
    db_list_setcur(record);
    current_variable.voice = find_definition_voice(record) > 0 ? 1 : 0;
    return 0;
}

int VariableCutAtAnswerReference(char* text) {
    if (!text) return 0;
    for (int i = 0; i < MESSAGE_TEXT_LENGTH && text[i]; ++i) {
        if (text[i] == '|') {
            // A barred stretch is not searched, closing bar included.
            const char* close = std::strchr(text + i + 1, '|');
            if (!close) return 0;
            i = int(close - text);
            continue;
        }
        if (VariableParseReference(text + i, 1) == 0) {
            string_copy_max(answer_rest_text, text + i, sizeof answer_rest_text);
            text[i] = 0;
            return 1;
        }
    }
    return 0;
}

int BannerTextHasAnswerReference() {
    _bann* b = db_bann_record();
    if (!b) return 0;
    char joined[MESSAGE_TEXT_WORK + 1];
    join_lines(joined, record_lines(*b, 0).lines);
    for (int i = 0; i < 350 && joined[i]; ++i)
        if (VariableParseReference(joined + i, 1) == 0) return 1;
    return 0;
}

void VariableSubstituteInTexts(int position, char* text1, char* text2, char* text3, char* text4,
                               const char* value1, const char* value2, const char* value3,
                               const char* value4) {
    char* texts[4] = {text1, text2, text3, text4};
    const char* values[4] = {value1, value2, value3, value4};
    const int reference = int(std::strlen(current_variable.name));
    const int n = value1 ? int(std::strlen(value1)) : 0;
    for (int i = 0; i < 4; ++i) {
        char* t = texts[i];
        if (!t) continue;
        char work[MESSAGE_TEXT_WORK + 1] = "";
        const int length = int(std::strlen(t));
        TextAppendBounded(work, MESSAGE_TEXT_WORK, t, position);
        TextAppendBounded(work, MESSAGE_TEXT_WORK, values[i] ? values[i] : "", n);
        if (position + reference < length)
            TextAppendBounded(work, MESSAGE_TEXT_WORK, t + position + reference,
                              MESSAGE_TEXT_LENGTH);
        string_copy_max(t, work, MESSAGE_TEXT_LENGTH + 1);
    }
}

int TextAppendBounded(char* buffer, int limit, const char* source, int count) {
    if (!buffer || !source) return 0;
    size_t length = std::strlen(buffer);
    if (length >= size_t(limit)) return *source ? 1 : 0;
    bool text_left = false;
    int taken = 0;
    while (length < size_t(limit) && taken < count && source[taken]) {
        text_left = string_has_text(source + taken, int(std::strlen(source + taken))) != 0;
        buffer[length++] = source[taken++];
    }
    buffer[length] = 0;
    const bool limit_ended = length >= size_t(limit) && taken < count && source[taken];
    return limit_ended && text_left ? 1 : 0;
}

int BannerStoreMessageText(const char* message, const char* second, const char* attribute1,
                           const char* attribute2) {
    _bann* b = db_bann_record();
    if (!b) return 0;
    int cut = 0;
    char m[MESSAGE_TEXT_WORK + 1] = "";
    char s[MESSAGE_TEXT_WORK + 1] = "", a1[MESSAGE_TEXT_WORK + 1] = "",
                               a2[MESSAGE_TEXT_WORK + 1] = "";
    const char* given[3] = {second, attribute1, attribute2};
    char* copies[3] = {s, a1, a2};
    if (message) {
        std::memset(message_text_parts, 0, sizeof message_text_parts);
        string_copy_max(m, message, sizeof m);
        for (int i = 0; i < 3; ++i)
            if (given[i]) string_copy_max(copies[i], given[i], MESSAGE_TEXT_WORK + 1);
    } else {
        for (int k = 0; k < 5; ++k)
            cut |= TextAppendBounded(m, MESSAGE_TEXT_WORK, line_text(message_text_parts[k]).c_str(),
                                     MESSAGE_TEXT_LENGTH);
        cut |= TextAppendBounded(m, MESSAGE_TEXT_WORK, answer_rest_text, MESSAGE_TEXT_LENGTH);
        for (int i = 0; i < 3; ++i) {
            join_lines(copies[i], record_lines(*b, i + 1).lines);
            given[i] = copies[i];
        }
    }
    for (int i = 0; i < 3; ++i)
        if (given[i]) VariableFillToWidth(copies[i], MESSAGE_TEXT_LENGTH);
    char* parts[5] = {message_text_parts[0], message_text_parts[1], message_text_parts[2],
                      message_text_parts[3], message_text_parts[4]};
    split_into(m, parts);
    split_into(m, record_lines(*b, 0).lines);
    for (int i = 0; i < 3; ++i)
        if (given[i]) split_into(copies[i], record_lines(*b, i + 1).lines);
    return message ? 0 : cut;
}

void BannerApplySetVarCommands() {
    const _bann* b = db_bann_record();
    _stst* l = db_start_record();
    if (!b || !l) return;
    _stst want;
    std::memset(&want, 0, sizeof want);
    tables::put_raw(want.res_id, db_system_code);
    std::memcpy(want.dst_directory, b->dbn_directory, sizeof want.dst_directory);
    std::memcpy(want.dst_message, b->dbn_name, sizeof want.dst_message);
    tables::put(want.dst_operation, "SETVARL");
    *l = want;
    // Key 1 keeps the SETVARL entries of one message together.
    db_start_setkey(1);
    for (int r = db_start_find(); r > 0; r = db_start_next()) {
        if (std::memcmp(l->res_id, want.res_id, 4) != 0 ||
            !tables::same(l->dst_directory, want.dst_directory) ||
            !tables::same(l->dst_message, want.dst_message) ||
            !tables::same(l->dst_operation, want.dst_operation))
            break;
        const int remembered = db_forw_getcur();
        char text[sizeof l->dst_column_b + 1] = "";
        string_copy_max(text, field_text(l->dst_column_b, sizeof l->dst_column_b).c_str(),
                        sizeof text);
        char value[351] = "";
        if (StreamReadGlobalVariable(text, nullptr, value, sizeof value, nullptr) != 1)
            string_copy_max(value, text, sizeof value);
        string_trim_blanks(value);
        char variable[sizeof l->dst_column_a + 1] = "";
        string_copy_max(variable, field_text(l->dst_column_a, sizeof l->dst_column_a).c_str(),
                        sizeof variable);
        const int command = db_start_getcur();
        if (ListFindVariable(variable) > 0) {
            const _list& d = *db_list_record();
            char name[21], kind[21];
            string_copy_max(name, field_text(d.dls_name, 20).c_str(), sizeof name);
            string_copy_max(kind, field_text(d.dls_var_kind, sizeof d.dls_var_kind).c_str(),
                            sizeof kind);
            launch_decode_set(name, kind, value, "");
        }
        if (remembered > 0) db_forw_setcur(remembered);
        // The look-ups above may have moved the command-list table.
        db_start_setcur(command);
    }
}

void VariableResolveSender(char* recipient) {
    const _bann* b = db_bann_record();
    if (!recipient || !b || std::strcmp(recipient, "SENDER    ") != 0) return;
    string_copy_max(recipient, b->dbn_launched_by, 11);
}

int VariableIsPersonNameKind(const char* kind, int selector) {
    static constexpr const char* words[] = {
        "firstname",     "dnis_firstname", "firstlasti", "lastfirsti",    "lastfirst", "fullname",
        "fullnametitle", "deviceowner",    "lastname",   "dnis_lastname", "lasttitle", "shortname"};
    if (!kind || !*kind) return 0;
    if (selector == 0 && kind[0] != '#') return 0;
    if (selector == 1 && kind[0] != '?') return 0;
    for (const char* w : words)
        if (std::strcmp(kind + 1, w) == 0) return 1;
    return 0;
}

int VariableKindIsDtsec() {
    return buffer_kind() == "#dtsec" ? 1 : 0;
}

int VariableKindIsDuration() {
    const std::string k = buffer_kind();
    return k == "#duration" || k == "#duration_mins" ? 1 : 0;
}

int VariableKindIsDateDayMonth() {
    return buffer_kind() == "#datedaymonth" ? 1 : 0;
}

int VariableValueListOption(int default_byte) {
    if (ListFindCurrentValueEntry() != 1) return default_byte;
    return db_list_record()->dls_opt_527;
}

int VariableVoiceLookup(long definition_record) {
    find_definition_voice(definition_record);
    return 0;
}
