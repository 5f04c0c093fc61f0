// Value lists of message variables (see value_lists.h): list records of
// kind 22 by variable name and stored value on key 5.
#include "messages/value_lists.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/people/list.h"
#include "foundation/strings.h"
#include "messages/lists.h"
#include "messages/variable_definitions.h"
#include "messages/variable_references.h"

namespace {

constexpr int kKeyByName = 0;
constexpr int kKeyByValue = 5;
constexpr int kValueWidth = 80;  // 79 characters and the NUL

bool is_number_kind(const char* kind) {
    return kind && (std::strcmp(kind, "#value") == 0 || std::strcmp(kind, "?value") == 0);
}

// The value as the value field stores it.
void stored_value(char (&out)[kValueWidth], const char* kind, const char* value) {
    char text[kValueWidth];
    string_copy_max(text, value ? value : "", sizeof text);
    if (is_number_kind(kind)) {
        char number[kValueWidth];
        std::snprintf(number, sizeof number, "%19d", std::atoi(text));
        string_copy_pad(out, number, sizeof out);
    } else {
        string_copy_pad(out, text, sizeof out);
    }
}

// The buffer set for a key 5 or key 0 search of the variable's entries.
void search_for(const char* name, const char (&value)[kValueWidth]) {
    _list* l = db_list_record();
    std::memset(l, 0, sizeof *l);
    tables::put_raw(l->res_id, db_system_code);
    l->dls_kind = LIST_VALUE_ENTRY;
    tables::put(l->dls_name, name);
    std::memcpy(l->dls_description, value, sizeof l->dls_description);
}

// The record read is an entry of the variable (and of the value when given).
bool is_entry(int result, const char (&name)[31], const char* value) {
    const _list* l = db_list_record();
    if (result <= 0 || !l) return false;
    if (std::memcmp(l->res_id, db_system_code, 4) != 0 || l->dls_kind != LIST_VALUE_ENTRY ||
        !tables::same(l->dls_name, name))
        return false;
    return !value || string_compare_trimmed(
                         std::string(l->dls_description, strnlen(l->dls_description, 80)).c_str(),
                         value) == 0;
}

// Finds the entry by name and stored value; its record number or 0.
int find_stored(const char* name, const char (&value)[kValueWidth]) {
    if (!db_list_record()) return 0;
    char padded[31];
    tables::put(padded, name);
    db_list_setkey(kKeyByValue);
    search_for(name, value);
    const int r = db_list_find();
    return is_entry(r, padded, value) ? db_list_getcur() : 0;
}

// Restores the key (and the record) a look-up found selected.
struct keep_position {
    int key = db_list_getkey();
    int record = db_list_getcur();
    bool restore_record = false;
    ~keep_position() {
        db_list_setkey(key);
        if (restore_record && record > 0) db_list_setcur(record);
    }
};

}  // namespace

void ListSetValueText(const char* kind, const char* value) {
    _list* l = db_list_record();
    if (!l) return;
    char v[kValueWidth];
    stored_value(v, kind, value);
    std::memcpy(l->dls_description, v, sizeof l->dls_description);
}

int ListFindValueListEntry(const char* name, const char* value) {
    char v[kValueWidth];
    stored_value(v, nullptr, value);
    return find_stored(name, v);
}

int ListAddValueListEntry(const char* name, const char* kind, int option_byte, const char* value,
                          const char* restricting_list) {
    _list* l = db_list_record();
    if (!l) return -1;
    char v[kValueWidth];
    stored_value(v, kind, value);
    if (find_stored(name, v) > 0) return 0;
    search_for(name, v);
    char k[20];
    string_copy_max(k, kind ? kind : "", sizeof k);
    tables::put(l->dls_var_kind, k);
    tables::put(l->dls_restrict_list, restricting_list);
    l->dls_opt_527 = static_cast<uint8_t>(option_byte);
    return db_list_add();
}

int ListValueListEntryExists(const char* name, const char* value, const char* kind) {
    if (!db_list_record()) return 0;
    keep_position keep;
    keep.restore_record = true;
    char cut[51];
    string_copy_max(cut, value ? value : "", sizeof cut);
    char v[kValueWidth];
    stored_value(v, kind, cut);
    return find_stored(name, v) > 0 ? 1 : 0;
}

int ListVariableHasValueList(const char* name) {
    if (!db_list_record()) return 0;
    keep_position keep;
    char empty[kValueWidth] = {};
    char padded[31];
    tables::put(padded, name);
    db_list_setkey(kKeyByValue);
    search_for(name, empty);
    return is_entry(db_list_find(), padded, nullptr) ? 1 : 0;
}

int ListFindCurrentValueEntry() {
    if (!db_list_record()) return 0;
    keep_position keep;
    char v[kValueWidth];
    stored_value(v, current_variable.kind, variable_value_buffer);
    char padded[31];
    tables::put(padded, current_variable.name);
    db_list_setkey(kKeyByValue);
    search_for(current_variable.name, v);
    return is_entry(db_list_find(), padded, nullptr) ? 1 : 0;
}

int ListCountValueListEntries(const char* name) {
    if (!db_list_record() || ListFindVariable(name) <= 0) return 0;
    char empty[kValueWidth] = {};
    char padded[31];
    tables::put(padded, name);
    db_list_setkey(kKeyByName);
    search_for(name, empty);
    int count = 0;
    for (int r = db_list_find(); is_entry(r, padded, nullptr); r = db_list_next()) ++count;
    return count;
}

int ListDeleteValueList(const char* name) {
    if (!db_list_record()) return 0;
    char empty[kValueWidth] = {};
    char padded[31];
    tables::put(padded, name);
    db_list_setkey(kKeyByName);
    int deleted = 0;
    for (;;) {
        search_for(name, empty);
        if (!is_entry(db_list_find(), padded, nullptr) || db_list_delete() < 0) break;
        ++deleted;
    }
    return deleted;
}
