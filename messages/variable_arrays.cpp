// The launch, answer and chain arrays of message variables: add or replace,
// find (loading globals and expanding long values on the way), read, set
// and clear. Fixed memory, allocated once; linear scans of 50 entries.
#include "messages/variable_arrays.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "database/tables/people/list.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/variable_definitions.h"
#include "messages/variable_scope.h"

namespace {

constexpr int kNameSize = 20;
constexpr int kValueSize = 346;
constexpr int kPinSize = 11;

_msgvar g_launch[MSGVAR_COUNT];
_msgvar g_answer[MSGVAR_COUNT];
_msgvar g_chain[MSGVAR_COUNT];
char g_responder_pin[kPinSize];
char g_chain_answer_letter = 0;

void pad_name(char (&out)[kNameSize], const char* name) {
    string_copy_pad(out, name ? name : "", kNameSize);
}

int exact_index(const _msgvar* array, const char* padded) {
    for (int i = 0; i < MSGVAR_COUNT; ++i)
        if (std::strncmp(array[i].name, padded, kNameSize) == 0) return i;
    return -1;
}

void decode_set(_msgvar* array, const char* who, const char* name, const char* kind,
                const char* value, const char* pin) {
    char padded[kNameSize];
    pad_name(padded, name);
    int target = exact_index(array, padded);
    if (target < 0) target = VariableArrayFreeSlot(array, name);
    if (target < 0) {
        log_printf(3, 0, "", "%s() no locations available.", who);
        return;
    }
    _msgvar& e = array[target];
    std::memcpy(e.name, padded, kNameSize);
    string_copy_pad(e.kind, kind ? kind : "", kNameSize);
    string_copy_max(e.value, value ? value : "", kValueSize);
    string_copy_pad(e.pin, pin ? pin : "", kPinSize);
}

// A value that refers to a long-value record: byte 1 and the record number.
bool long_reference(const char* value, long* record) {
    if (static_cast<unsigned char>(value[0]) != 1) return false;
    *record = std::atol(value + 1);
    return *record > 0;
}

}  // namespace

_msgvar* launch_variables() {
    return g_launch;
}
_msgvar* answer_variables() {
    return g_answer;
}
_msgvar* chain_variables() {
    return g_chain;
}

void launch_decode_set(const char* name, const char* kind, const char* value, const char* pin) {
    decode_set(g_launch, "launch_decode_set", name, kind, value, pin);
}
void answer_decode_set(const char* name, const char* kind, const char* value, const char* pin) {
    decode_set(g_answer, "answer_decode_set", name, kind, value, pin);
}
void chain_decode_set(const char* name, const char* kind, const char* value, const char* pin) {
    decode_set(g_chain, "chain_decode_set", name, kind, value, pin);
}

int VariableArrayFreeSlot(const _msgvar* array, const char* name) {
    char padded[kNameSize];
    pad_name(padded, name);
    for (int i = 0; i < MSGVAR_COUNT; ++i)
        if (array[i].name[0] == 0 || std::strncmp(array[i].name, padded, kNameSize) == 0) return i;
    return -1;
}

int VariableArrayFind(_msgvar* array, const char* name) {
    if (!name) return -1;
    // The whole padded name is compared: a prefix match would let "#pin"
    // read the value of "#pinsilent".
    char padded[kNameSize];
    pad_name(padded, name);
    const int found = exact_index(array, padded);
    char scratch[kValueSize] = "";
    if (ListVariableDefinition(name, scratch) <= 0) return found;
    const _list* def = db_list_record();
    switch (def->dls_scope) {
        case 2: {
            if (found >= 0) return found;
            char value[52] = "";
            StreamReadGlobalVariable(name, nullptr, value, 51, nullptr);
            const int slot = VariableArrayFreeSlot(array, "");
            if (slot < 0) return -1;
            _msgvar& e = array[slot];
            string_copy_pad(e.name, def->dls_name, kNameSize);
            string_copy_pad(e.kind, def->dls_var_kind, kNameSize);
            string_copy_max(e.value, value, kValueSize);
            string_copy_pad(e.pin, "", kPinSize);
            return slot;
        }
        case 3:
        case 4:
            return found;
        default: {
            long record = 0;
            if (found >= 0 && long_reference(array[found].value, &record) &&
                db_bvar_setcur(static_cast<int>(record)) > 0) {
                string_copy_max(array[found].value, db_bvar_record()->dbv_value, kValueSize);
            }
            return found;
        }
    }
}

const char* VariableArrayValue(_msgvar* array, const char* name) {
    const int i = VariableArrayFind(array, name);
    return i < 0 ? "" : array[i].value;
}

const char* VariableArrayPin(_msgvar* array, const char* name) {
    const int i = VariableArrayFind(array, name);
    return i < 0 ? "" : array[i].pin;
}

void VariableArraySetValue(_msgvar* array, const char* name, const char* value) {
    if (!name || !name[0]) return;
    char padded[kNameSize];
    pad_name(padded, name);
    for (int i = 0; i < MSGVAR_COUNT; ++i) {
        _msgvar& e = array[i];
        if (!string_has_text(e.name, kNameSize)) continue;
        if (std::strncmp(e.name + 1, padded + 1, kNameSize - 1) == 0) {
            string_copy_max(e.value, value ? value : "", kValueSize);
            return;
        }
    }
}

void VariableArraysClear() {
    for (int i = 0; i < MSGVAR_COUNT; ++i) {
        g_launch[i].name[0] = 0;
        g_answer[i].name[0] = 0;
    }
}

void ChainVariablesClear() {
    std::memset(g_chain, 0, sizeof g_chain);
}

const char* LaunchVariablePin() {
    return VariableArrayValue(g_launch, "#pin");
}

void LaunchVariableSetPin(const char* pin) {
    const int i = VariableArrayFind(g_launch, "#pin");
    if (i >= 0)
        string_copy_max(g_launch[i].value, pin ? pin : "", kValueSize);
    else
        launch_decode_set("#pin", "#pin", pin, "");
}

void LaunchVariableSetDestin(const char* text) {
    const int i = VariableArrayFind(g_launch, "#destin");
    if (i >= 0)
        string_copy_max(g_launch[i].value, text ? text : "", 51);
    else
        launch_decode_set("#destin", "#destin", text, "");
}

void LaunchVariablesResetDestin() {
    VariableArraysClear();
    // The field's text, trailing blanks cut, as every other setter of
    // "#destin" from a message's sign group gives it.
    const _bann* b = db_bann_record();
    const std::string group = b ? field_text(b->dbn_sign_group) : std::string();
    launch_decode_set("#destin", "#destin", group.c_str(), "");
}

void LaunchVariableDelete(const char* name) {
    char padded[kNameSize];
    pad_name(padded, name);
    const int i = exact_index(g_launch, padded);
    if (i >= 0) g_launch[i].name[0] = 0;
}

void VariableSetResponderPin(const char* pin) {
    string_copy_pad(g_responder_pin, pin ? pin : "", kPinSize);
}

int VariableNameHasMark(const char* text) {
    return text && (text[0] == '#' || text[0] == '?') ? 1 : 0;
}

char ChainAnswerLetter() {
    return g_chain_answer_letter;
}
void ChainSetAnswerLetter(char letter) {
    g_chain_answer_letter = letter;
}
