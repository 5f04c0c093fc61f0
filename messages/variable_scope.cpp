// Storing and reading message variables by scope: the stream write with its
// long values and its propagation by stream tag, the global records and
// their web files, the personal records, the activation-control test with
// the local override file, and the SETVARL value of a command list.
//
// Every routine works on the shared record buffers of the stream,
// long-value, personal and command-list tables and belongs to the thread
// that runs the message logic.
#include "messages/variable_scope.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/command_list.h"
#include "database/tables/messages/stream.h"
#include "database/tables/people/list.h"
#include "database/tables/people/session_tables.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/stream_fields.h"
#include "messages/variable_definitions.h"

using namespace stream_fields;

namespace {

constexpr int kShortValue = 51;   // a stream value kept inline
constexpr int kGlobalValue = 50;  // global and personal values
constexpr int kWebValue = 49;
constexpr int kKeyPersonal = 1;  // personal table: PIN, name and key value
constexpr int kKeyStream = 0;
constexpr int kKeyStreamTag = 3;
constexpr const char* kOverrideFile = "/etc/tollgar/use_override_run_local";

// The parts of a variable definition that the stores and reads use, copied
// out of the list buffer before the next look-up replaces it.
struct definition {
    bool found = false;
    int scope = 1;
    char name[kNameSize] = "";
    char kind[kNameSize] = "";
    char pin_variable[kNameSize] = "";
    char key_variable[kNameSize] = "";
};

definition look_up(const char* name) {
    definition d;
    char scratch[kLongValue + 1] = "";
    if (!name || ListVariableDefinition(name, scratch) <= 0) return d;
    const _list* l = db_list_record();
    d.found = true;
    d.scope = l->dls_scope;
    string_copy_max(d.name, l->dls_name, kNameSize);
    string_copy_max(d.kind, l->dls_var_kind, kNameSize);
    string_copy_max(d.pin_variable, l->dls_pin, kNameSize);
    string_copy_max(d.key_variable, l->dls_text_636, kNameSize);
    return d;
}

// The person PIN and key value of a personal variable in a stream; false
// when the PIN variable cannot be read.
int g_read_depth = 0;

bool key_is_value_kind(const char* key_variable) {
    const definition k = look_up(key_variable);
    return k.found && field_text(k.kind, kNameSize) == "#value";
}

void format_key(char (&key)[51], const char* text, bool zeros) {
    if (zeros)
        string_right_justify_zeros(key, text, sizeof key);
    else
        string_copy_pad(key, text, sizeof key);
}

bool personal_read(long stream, const definition& d, char* value, int size, char* pin) {
    // A PIN variable that is personal itself would read through this same
    // path; the depth bound keeps a definition that names itself from
    // recursing for ever.
    if (g_read_depth > 4) return false;
    if (field_text(d.pin_variable, kLongValue) == field_text(d.name, kLongValue)) return false;
    ++g_read_depth;
    char scratch[kShortValue + 1] = "";
    char person[11] = "";
    bool ok = StreamReadVariable(stream, d.pin_variable, scratch, sizeof scratch, person) == 1;
    char key_text[kShortValue + 1] = "";
    if (ok) StreamReadVariable(stream, d.key_variable, key_text, sizeof key_text, nullptr);
    --g_read_depth;
    if (!ok) return false;
    char key[51];
    format_key(key, key_text, key_is_value_kind(d.key_variable));
    if (!PersonalVariableFind(person, d.name, key)) return false;
    const _pvar* p = db_pvar_record();
    copy_out(value, size, std::string(p->dpv_text_91, strnlen(p->dpv_text_91, 51)).c_str());
    if (pin) copy_out(pin, 11, std::string(p->dpv_text_142, strnlen(p->dpv_text_142, 11)).c_str());
    return true;
}

// Gives every record of (tag, name) except `skip` the stored value.
void propagate(const char* tag, const char* name, const char (&value)[52], int skip) {
    char padded_tag[24];
    char padded_name[kNameSize];
    string_copy_pad(padded_tag, tag, sizeof padded_tag);
    string_copy_pad(padded_name, name, kNameSize);
    _forw* f = db_forw_record();
    std::memset(f, 0, sizeof *f);
    tables::put_raw(f->res_id, db_system_code);
    std::memcpy(f->dfw_label, padded_tag, sizeof padded_tag);
    std::memcpy(f->dfw_name, padded_name, kNameSize);
    for (int r = db_forw_find(); r > 0; r = db_forw_next()) {
        if (std::strncmp(f->res_id, db_system_code, 4) != 0 ||
            std::memcmp(f->dfw_label, padded_tag, sizeof padded_tag) != 0 ||
            std::strncmp(f->dfw_name, padded_name, kNameSize) != 0)
            break;
        if (db_forw_getcur() == skip) continue;
        std::memcpy(f->dfw_value, value, sizeof f->dfw_value);
        db_forw_write();
    }
}

int store_personal(long stream, const definition& d, const char* name, const char* value,
                   const char* pin, const char* key_default) {
    // The person: the given PIN when this is the PIN variable itself, else
    // the setter of the stream's PIN variable.
    char person[11] = "";
    if (field_text(name, kLongValue) == field_text(d.pin_variable, kLongValue)) {
        string_copy_max(person, pin ? pin : "", sizeof person);
    } else {
        char scratch[kShortValue + 1] = "";
        if (StreamReadVariable(stream, d.pin_variable, scratch, sizeof scratch, person) != 1)
            return 0;  // no person: the value stays local only
    }
    char key_text[kShortValue + 1] = "";
    StreamReadVariable(stream, d.key_variable, key_text, sizeof key_text, nullptr);
    const bool has_default = key_default && string_has_text(key_default, 10);
    if (has_default) string_copy_max(key_text, key_default, sizeof key_text);
    char key[51];
    format_key(key, key_text, has_default || key_is_value_kind(d.key_variable));
    int r;
    _pvar* p = db_pvar_record();
    if (PersonalVariableFind(person, name, key)) {
        string_copy_max(p->dpv_text_91, value, kGlobalValue + 1);
        tables::put(p->dpv_text_142, pin);
        r = db_pvar_write();
    } else {
        std::memset(p, 0, sizeof *p);
        tables::put_raw(p->res_id, db_system_code);
        tables::put(p->dpv_code1, " ");
        tables::put(p->dpv_code2, "UU");
        tables::put(p->dpv_pin, person);
        tables::put(p->dpv_name, name);
        std::memcpy(p->dpv_text_40, key, sizeof key);
        string_copy_max(p->dpv_text_91, value, kGlobalValue + 1);
        tables::put(p->dpv_text_142, pin);
        r = db_pvar_add();
    }
    if (r < 0)
        log_printf(3, 4, "", "StreamAddLocalUpdateGlobal personal write error %d %d %s %s",
                   db_engine_error, errno, name, value);
    return r;
}

int store_global_existing(const char* name, const char* value) {
    _forw* f = db_forw_record();
    char cut[kGlobalValue + 1];
    string_copy_max(cut, value ? value : "", sizeof cut);
    string_trim_blanks(cut);
    std::memset(f->dfw_value, 0, sizeof f->dfw_value);
    string_copy_max(f->dfw_value, cut, sizeof f->dfw_value);
    GlobalVariableWriteWebFile();
    (void)name;
    return db_forw_write();
}

// -1 unknown, 0 absent, 1 present: decided on the first comparison.
int g_override_present = -1;

struct override_keys {
    bool complete = false;
    std::string pin, control, value;
};

override_keys read_override() {
    override_keys k;
    char text[501] = "";
    if (SystemReadFile(text, sizeof text, kOverrideFile) < 0) return k;
    bool have_pin = false, have_control = false, have_value = false;
    struct row {
        const char* key;
        std::string* out;
        bool* seen;
    };
    const row rows[] = {{"PIN=", &k.pin, &have_pin},
                        {"ActivationControl=", &k.control, &have_control},
                        {"ActivationValue=", &k.value, &have_value}};
    for (const row& r : rows) {
        const char* at = std::strstr(text, r.key);
        if (!at) continue;
        at += std::strlen(r.key);
        const size_t n = std::strcspn(at, "\r\n");
        *r.out = std::string(at, n);
        *r.seen = true;
    }
    k.complete = have_pin && have_control && have_value;
    return k;
}

std::string padded(const std::string& text, int size) {
    std::string s(static_cast<size_t>(size), 0);
    string_copy_pad(s.data(), text.c_str(), size);
    return std::string(s.c_str());
}

}  // namespace

void ActivationOverrideReset() {
    g_override_present = -1;
}

void GlobalVariableWriteWebFile() {
    const _forw* f = db_forw_record();
    const std::string name = field_text(f->dfw_name, kNameSize);
    // The variable's name becomes a file name of the web folder: a
    // separator in it would write somewhere else.
    if (name.find('/') != std::string::npos) {
        log_printf(3, 2, "", "GlobalVariableWriteWebFile() refused for variable '%s'",
                   name.c_str());
        return;
    }
    std::string path = std::string("/home/tollgar/public_html/global_variables/") +
                       TimeShareGetNameSlash() + "Global." + name;
    while (!path.empty() && path.back() == ' ') path.pop_back();
    char value[kWebValue + 1];
    string_copy_max(value, f->dfw_value, sizeof value);
    string_trim_blanks(value);
    if (SystemWriteFile(value, -1, path.c_str(), 0) >= 0) SystemSetFileMode(path.c_str(), 0644);
}

int StreamReadGlobalVariable(const char* name, const char* expected, char* value, int size,
                             char* pin) {
    if (!name || (name[0] != '#' && name[0] != '?') || !find_stream_record(0, name, true)) {
        empty_out(value, size);
        return 0;
    }
    const _forw* f = db_forw_record();
    const int result = !expected || std::strncmp(f->dfw_value, expected, sizeof f->dfw_value) == 0;
    copy_out(value, size, std::string(f->dfw_value, strnlen(f->dfw_value, 52)).c_str());
    if (pin) string_copy_max(pin, f->dfw_pin, 11);
    return result;
}

int StreamStoreGlobalVariable(const char* name, const char* value) {
    if (StreamReadGlobalVariable(name, nullptr, nullptr, 0, nullptr))
        return store_global_existing(name, value);
    char cut[kGlobalValue + 1];
    string_copy_max(cut, value ? value : "", sizeof cut);
    string_trim_blanks(cut);
    _forw* f = db_forw_record();
    std::memset(f, 0, sizeof *f);
    tables::put_raw(f->res_id, db_system_code);
    tables::put(f->dfw_stream, "");
    tables::put(f->dfw_name, name);
    string_copy_max(f->dfw_value, cut, sizeof f->dfw_value);
    tables::put(f->dfw_label, "");
    tables::put(f->dfw_kind, "");
    tables::put(f->dfw_pin, "");
    const int r = db_forw_add();
    // The web page shows the global from its first value on.
    if (r >= 0) GlobalVariableWriteWebFile();
    return r;
}

int StreamAddLocalUpdateGlobal(const char* stream_tag, long stream, const char* name,
                               const char* kind, const char* value, const char* pin,
                               const char* key_default) {
    if (stream <= 0 || !name) return 0;
    if (!value) value = "";
    const definition d = look_up(name);
    if (!d.found) return 0;
    if (d.scope == 2) {
        if (StreamReadGlobalVariable(name, nullptr, nullptr, 0, nullptr)) {
            const int r = store_global_existing(name, value);
            if (r < 0)
                log_printf(3, 4, "", "StreamAddLocalUpdateGlobal global write error %d %d %s %s",
                           db_engine_error, errno, name, value);
            return r;
        }
        log_printf(3, 2, "", "StreamAddLocalUpdateGlobal global not found (adding) %s %s", name,
                   value);
        StreamStoreGlobalVariable(name, value);
        return 0;
    }
    if (d.scope == 3 || d.scope == 4) store_personal(stream, d, name, value, pin, key_default);

    // The local record: long values go to the long-value table.
    char stored[52] = "";
    if (std::strlen(value) > static_cast<size_t>(kShortValue)) {
        // Without the long-value table (not open) the value cannot be kept:
        // an error, never a write through a missing record buffer.
        _bvar* b = db_bvar_record();
        if (b) {
            std::memset(b, 0, sizeof *b);
            tables::put_raw(b->res_id, db_system_code);
            string_copy_max(b->dbv_value, value, sizeof b->dbv_value);
        }
        if (!b || db_bvar_add() < 0) {
            log_printf(3, 4, "", "StreamAddLocalUpdateGlobal long value add error %d %d %s",
                       db_engine_error, errno, name);
            return -1;
        }
        std::snprintf(stored, sizeof stored, "%c%ld", 1, static_cast<long>(db_bvar_getcur()));
    } else {
        string_copy_max(stored, value, sizeof stored);
    }
    _forw* f = db_forw_record();
    std::memset(f, 0, sizeof *f);
    tables::put_raw(f->res_id, db_system_code);
    tables::put_recno(f->dfw_stream, stream);
    tables::put(f->dfw_label, stream_tag);
    tables::put(f->dfw_name, name);
    tables::put(f->dfw_kind, kind);
    tables::put(f->dfw_pin, pin);
    std::memcpy(f->dfw_value, stored, sizeof stored);
    const int r = db_forw_add();
    if (r < 0) {
        log_printf(3, 4, "", "StreamAddLocalUpdateGlobal local add error %d %d %s %s",
                   db_engine_error, errno, name, value);
        db_failed_call_note(25, r, db_engine_error, "db_forw_add()");
        return -1;
    }
    const int added = db_forw_getcur();
    char tag[25];
    string_copy_max(tag, f->dfw_label, sizeof tag);
    if (db_forw_setkey(kKeyStreamTag) < 0) {
        const int e = errno;
        log_printf(3, 2, "", "Error setting forw select %d %s", e, std::strerror(e));
    } else {
        propagate(tag, name, stored, added);
        char twin[kNameSize];
        string_copy_max(twin, name, sizeof twin);
        twin[0] = other_mark(twin[0]);
        propagate(tag, twin, stored, added);
    }
    db_forw_setcur(added);
    db_forw_setkey(kKeyStream);
    return r;
}

int StreamReadLocalVariable(long stream, const char* name, const char* expected, char* value,
                            int size, char* pin) {
    if (!name) return 0;
    const bool sender = field_text(name, kNameSize) == "#sender";
    char look[kNameSize];
    string_copy_max(look, sender ? "#Launch Pin" : name, sizeof look);
    bool found = find_stream_record(stream, look);
    if (!found) {
        look[0] = other_mark(look[0]);
        found = find_stream_record(stream, look);
    }
    if (!found) {
        empty_out(value, size);
        empty_out(pin, 11);
        return 0;
    }
    _forw* f = db_forw_record();
    if (!sender && field_text(f->dfw_kind, kNameSize) == "#sender") {
        const int remembered = db_forw_getcur();
        if (!find_stream_record(stream, "#Launch Pin")) db_forw_setcur(remembered);
    }
    const int result = !expected || std::strncmp(f->dfw_value, expected, sizeof f->dfw_value) == 0;
    char record_pin[11];
    string_copy_max(record_pin, f->dfw_pin, sizeof record_pin);
    if (value) copy_out(value, size, stored_value(*f).c_str());
    if (pin) string_copy_max(pin, record_pin, 11);
    return result;
}

int StreamReadVariable(long stream, const char* name, char* value, int size, char* pin) {
    const definition d = look_up(name);
    if (!d.found) {
        empty_out(value, size);
        return 0;
    }
    switch (d.scope) {
        case 2:
            return StreamReadGlobalVariable(name, nullptr, value, size, pin);
        case 3:
        case 4:
            if (personal_read(stream, d, value, size, pin)) return 1;
            empty_out(value, size);
            return 0;
        default:
            return StreamReadLocalVariable(stream, name, nullptr, value, size, pin);
    }
}

int PersonalVariableFind(const char* person_pin, const char* name, const char* key) {
    _pvar want;
    std::memset(&want, 0, sizeof want);
    tables::put_raw(want.res_id, db_system_code);
    tables::put(want.dpv_code1, " ");
    tables::put(want.dpv_code2, "UU");
    tables::put(want.dpv_pin, person_pin);
    tables::put(want.dpv_name, name);
    tables::put(want.dpv_text_40, key);
    _pvar* p = db_pvar_record();
    *p = want;
    db_pvar_setkey(kKeyPersonal);
    if (db_pvar_find() <= 0) return 0;
    return std::memcmp(p->res_id, want.res_id, 4) == 0 &&
                   tables::same(p->dpv_code1, want.dpv_code1) &&
                   tables::same(p->dpv_code2, want.dpv_code2) &&
                   tables::same(p->dpv_pin, want.dpv_pin) &&
                   tables::same(p->dpv_name, want.dpv_name) &&
                   tables::same(p->dpv_text_40, want.dpv_text_40)
               ? 1
               : 0;
}

int GlobalMessageVariableCompare(long stream, const char* control, const char* activation,
                                 char* value, int size, const char* person_pin) {
    const definition d = look_up(control);
    if (!d.found) return 0;
    switch (d.scope) {
        case 2:
            return StreamReadGlobalVariable(control, activation, value, size, nullptr);
        case 3: {
            if (!PersonalVariableFind(person_pin, control, "")) return 0;
            const _pvar* p = db_pvar_record();
            const std::string person_value(p->dpv_text_91, strnlen(p->dpv_text_91, 51));
            const std::string record_name(p->dpv_name, strnlen(p->dpv_name, kNameSize));
            if (g_override_present < 0)
                g_override_present = SystemFileSize(kOverrideFile, nullptr) > 0 ? 1 : 0;
            if (g_override_present == 1) {
                const override_keys k = read_override();
                if (k.complete) {
                    const std::string file_pin = padded(k.pin, 11);
                    const std::string file_value = padded(k.value, 51);
                    const std::string file_control = padded(k.control, kNameSize);
                    const std::string pin = padded(person_pin ? person_pin : "", 11);
                    if (file_pin != pin || file_value != padded(person_value, 51) ||
                        file_control != record_name) {
                        log_printf(3, 2, "", "PIN %s. %s", file_pin.c_str(), pin.c_str());
                        log_printf(3, 2, "", "VALUE %s. %s.", person_value.c_str(),
                                   file_value.c_str());
                        log_printf(3, 2, "", "CONTROL %s. %s.", record_name.c_str(),
                                   file_control.c_str());
                        log_printf(3, 6, "",
                                   "GlobalMessageVariableCompare() OVERRIDE mode ret=%d pin='%s' "
                                   "FileActivationControl=%s FileActivationValue=%s "
                                   "ActivationControl=%s ActivationValue=%s",
                                   0, pin.c_str(), file_control.c_str(), file_value.c_str(),
                                   control, person_value.c_str());
                        return 0;
                    }
                }
            }
            copy_out(value, size, person_value.c_str());
            return !activation || string_compare_trimmed(person_value.c_str(), activation) == 0;
        }
        case 4:
            return 0;
        default:
            return StreamReadLocalVariable(stream, control, activation, value, size, nullptr);
    }
}

int MessageActivationControlPasses(long stream, const char* control, const char* activation,
                                   char* value, int size, const char* person_pin) {
    empty_out(value, size);
    if (!control || (control[0] != '#' && control[0] != '?') || !string_has_text(control, 20))
        return 1;
    return GlobalMessageVariableCompare(stream, control, activation, value, size, person_pin);
}

int StreamGetVariableOrCopy(const char* stream_text, char* value, int size, const char* name,
                            char* pin) {
    const long stream = stream_text ? std::atol(stream_text) : 0;
    if (StreamReadVariable(stream, name, value, size, pin) == 1) return 1;
    // The copy names have no definition: read them straight from the stream.
    static constexpr const char* kCopyNames[] = {"Send To", "Send CC", "Inbox Copy"};
    for (const char* copy : kCopyNames) {
        if (name && std::strncmp(name, copy, std::strlen(copy)) == 0 &&
            StreamReadLocalVariable(stream, name, nullptr, value, size, pin) == 1)
            return 1;
    }
    empty_out(value, size);
    empty_out(pin, 11);
    return 0;
}

int CommandListSetVarValue(const char* name, char* value, int size, char* pin) {
    const _bann* b = db_bann_record();
    _stst* l = db_start_record();
    if (!b || !l || !name) return 0;
    _stst want;
    std::memset(&want, 0, sizeof want);
    tables::put_raw(want.res_id, db_system_code);
    std::memcpy(want.dst_directory, b->dbn_directory, sizeof want.dst_directory);
    std::memcpy(want.dst_message, b->dbn_name, sizeof want.dst_message);
    tables::put(want.dst_operation, "SETVARL");
    tables::put(want.dst_column_a, name);
    *l = want;
    db_start_setkey(1);
    for (int r = db_start_find(); r > 0; r = db_start_next()) {
        if (std::memcmp(l->res_id, want.res_id, 4) != 0 ||
            !tables::same(l->dst_directory, want.dst_directory) ||
            !tables::same(l->dst_message, want.dst_message) ||
            !tables::same(l->dst_operation, want.dst_operation))
            break;
        if (!tables::same(l->dst_column_a, want.dst_column_a)) continue;
        const int remembered = db_forw_getcur();
        const std::string text = field_text(l->dst_column_b, sizeof l->dst_column_b);
        const std::string entry_pin = field_text(l->dst_pin_b, sizeof l->dst_pin_b);
        char global[kGlobalValue + 1] = "";
        char global_pin[11] = "";
        if (StreamReadGlobalVariable(text.c_str(), nullptr, global, sizeof global, global_pin)) {
            copy_out(value, size, global);
            if (pin) copy_out(pin, 11, global_pin);
        } else {
            copy_out(value, size, text.c_str());
            if (pin) copy_out(pin, 11, entry_pin.c_str());
        }
        if (remembered > 0) db_forw_setcur(remembered);
        return 1;
    }
    return 0;
}
