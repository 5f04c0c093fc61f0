// Message streams: writing the working arrays and the pseudo-variables into
// a stream, loading a stream back into the arrays, single reads, deleting a
// stream, closing the member messages of a list message and walking the
// extra sign and audio groups of an instance.
#include "messages/streams.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/list.h"
#include "database/tables/schedules/event.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/lists.h"
#include "messages/message_times.h"
#include "messages/stream_fields.h"
#include "messages/variable_arrays.h"
#include "messages/variable_definitions.h"
#include "messages/variable_scope.h"

namespace stream_fields {

void copy_out(char* out, int size, const char* text) {
    if (!out || size <= 0) return;
    string_copy_max(out, text ? text : "", size);
    string_trim_blanks(out);
}

void stream_key(long stream, const char* name, bool blank_stream) {
    _forw* f = db_forw_record();
    std::memset(f, 0, sizeof *f);
    tables::put_raw(f->res_id, db_system_code);
    if (blank_stream)
        tables::put(f->dfw_stream, "");
    else
        tables::put_recno(f->dfw_stream, stream);
    tables::put(f->dfw_name, name ? name : "");
}

bool stream_is(const _forw& f, long stream, bool blank_stream) {
    char number[12];
    if (blank_stream)
        string_copy_pad(number, "", sizeof number);
    else
        std::snprintf(number, sizeof number, "%11ld", stream);
    return std::strncmp(f.res_id, db_system_code, 4) == 0 &&
           std::strncmp(f.dfw_stream, number, sizeof number) == 0;
}

bool record_is(long stream, const char* padded_name) {
    const _forw* f = db_forw_record();
    return stream_is(*f, stream, false) && std::strncmp(f->dfw_name, padded_name, kNameSize) == 0;
}

bool find_stream_record(long stream, const char* name, bool blank_stream) {
    char padded[kNameSize];
    string_copy_pad(padded, name ? name : "", kNameSize);
    db_forw_setkey(0);
    stream_key(stream, name, blank_stream);
    if (db_forw_find() <= 0) return false;
    const _forw* f = db_forw_record();
    return stream_is(*f, stream, blank_stream) && std::strncmp(f->dfw_name, padded, kNameSize) == 0;
}

std::string stored_value(const _forw& f) {
    if (static_cast<unsigned char>(f.dfw_value[0]) == 1) {
        const long record = std::atol(f.dfw_value + 1);
        if (record > 0 && db_bvar_setcur(static_cast<int>(record)) > 0)
            return std::string(db_bvar_record()->dbv_value,
                               strnlen(db_bvar_record()->dbv_value, kLongValue));
        return "";
    }
    return std::string(f.dfw_value, strnlen(f.dfw_value, sizeof f.dfw_value));
}

}  // namespace stream_fields

using namespace stream_fields;

namespace {

stream_hooks g_hooks{};

// Adds one pseudo-variable record; logs a failed add under the writer's line.
void add_pseudo(const char* tag, long stream, const char* name, const char* value,
                const char* failure) {
    _forw* f = db_forw_record();
    std::memset(f, 0, sizeof *f);
    tables::put_raw(f->res_id, db_system_code);
    tables::put_recno(f->dfw_stream, stream);
    tables::put(f->dfw_label, tag ? tag : "");
    tables::put(f->dfw_name, name);
    tables::put(f->dfw_kind, "");
    tables::put(f->dfw_pin, "");
    string_copy_max(f->dfw_value, value, sizeof f->dfw_value);
    if (db_forw_add() < 0) log_printf(3, 2, "", failure, errno, db_engine_error);
}

// A record number "%11ld" blank-padded to 50 characters.
void padded_number(char (&out)[51], long number) {
    char text[12];
    std::snprintf(text, sizeof text, "%11ld", number);
    string_copy_pad(out, text, sizeof out);
}

long current_message_number() {
    const int r = db_bann_getcur();
    return r > 0 ? r : 0;
}

// Writes the named entries of an array; entries of `wholemsg` kind first
// take the current message record number.
int write_array(_msgvar* array, const char* tag, long stream, const char* wholemsg) {
    int count = 0;
    char whole_kind[20];
    if (wholemsg) string_copy_pad(whole_kind, wholemsg, sizeof whole_kind);
    for (int i = 0; i < MSGVAR_COUNT; ++i) {
        _msgvar& e = array[i];
        if (!string_has_text(e.name, sizeof e.name)) continue;
        if (wholemsg && std::strncmp(e.kind, whole_kind, sizeof whole_kind) == 0)
            std::snprintf(e.value, sizeof e.value, "%11ld", current_message_number());
        StreamAddLocalUpdateGlobal(tag, stream, e.name, e.kind, e.value, e.pin, "");
        ++count;
    }
    return count;
}

using add_entry = void (*)(const char*, const char*, const char*, const char*);

// Loads the records of one mark of a stream into an array; the count.
// `expand` replaces long-value references by their text; `chain` reads
// personal variables by their scope without losing the walk's place.
int load_mark(long stream, char mark, add_entry add, bool expand, bool chain) {
    if (stream <= 0) return 0;
    const char first[2] = {mark, 0};
    db_forw_setkey(0);
    stream_key(stream, first);
    int count = 0;
    _forw* f = db_forw_record();
    for (int r = db_forw_find(); r > 0; r = db_forw_next()) {
        if (f->dfw_name[0] != mark || !stream_is(*f, stream, false)) break;
        char name[20], kind[20], pin[11];
        string_copy_max(name, f->dfw_name, sizeof name);
        string_copy_max(kind, f->dfw_kind, sizeof kind);
        string_copy_max(pin, f->dfw_pin, sizeof pin);
        if (chain) {
            char scratch[346] = "";
            const bool defined = ListVariableDefinition(name, scratch) > 0;
            const int scope = defined ? db_list_record()->dls_scope : 1;
            if (defined && (scope == 3 || scope == 4)) {
                char def_name[20], def_kind[20];
                string_copy_max(def_name, db_list_record()->dls_name, sizeof def_name);
                string_copy_max(def_kind, db_list_record()->dls_var_kind, sizeof def_kind);
                const int remembered = db_forw_getcur();
                char value[351] = "";
                char person_pin[11] = "";
                if (StreamReadVariable(stream, def_name, value, sizeof value, person_pin) == 1)
                    add(def_name, def_kind, value, person_pin);
                db_forw_setcur(remembered);
                ++count;
                continue;
            }
        }
        const std::string value =
            expand ? stored_value(*f)
                   : std::string(f->dfw_value, strnlen(f->dfw_value, sizeof f->dfw_value));
        add(name, kind, value.c_str(), pin);
        ++count;
    }
    return count;
}

bool is_answer_kind(const char* name) {
    char scratch[346] = "";
    if (ListVariableDefinition(name, scratch) <= 0) return false;
    const std::string kind = field_text(db_list_record()->dls_var_kind, kNameSize);
    return kind == "#yesno" || kind == "?yesno" || kind == "#noyes" || kind == "?noyes";
}

char answer_letter(char c) {
    switch (c) {
        case 'Y':
        case 'y':
            return 'Y';
        case 'N':
        case 'n':
            return 'N';
        case 'D':
        case 'd':
            return 'D';
        default:
            return 0;
    }
}

// Each deletion must make progress: a delete that fails ends the walk, so
// a failing table cannot hold the thread for ever.
bool delete_current(const char* who) {
    if (db_forw_delete() >= 0) return true;
    log_printf(3, 2, "", "%s db_forw_delete() errno=%d glError=%d", who, errno, db_engine_error);
    return false;
}

// Resolves one ">multi_audio_sign" record to a group of the kind; 0 none.
long resolve_group(int kind) {
    const long number = std::atol(db_forw_record()->dfw_value);
    if (number <= 0 || db_list_setcur(static_cast<int>(number)) <= 0) return 0;
    const _list* l = db_list_record();
    if (l->dls_kind == kind) return number;
    if (l->dls_kind == 23) {
        char second[31];
        string_copy_max(second, l->dls_list2, sizeof second);
        const int group = kind == 18 ? ListFindAudioGroup(second) : ListFindSignGroup(second);
        return group > 0 ? group : 0;
    }
    return 0;
}

bool multi_audio_record(long stream) {
    return record_is(stream, forw_multi_audio_sign);
}

// From the current record on: the first that resolves, reading on.
long walk_groups(long stream, int kind) {
    for (;;) {
        if (kind != 1 && kind != 18) return std::atol(db_forw_record()->dfw_value);
        const int here = db_forw_getcur();
        const long found = resolve_group(kind);
        if (found > 0) return found;
        db_forw_setcur(here);
        if (db_forw_next() <= 0 || !multi_audio_record(stream)) return 0;
    }
}

}  // namespace

void StreamSetHooks(const stream_hooks* hooks) {
    g_hooks = hooks ? *hooks : stream_hooks{};
}

stream_hooks StreamGetHooks() {
    return g_hooks;
}

int StreamWriteLaunchVariables(const char* stream_tag, long stream, int delete_first) {
    if (delete_first) StreamDeleteRecords(static_cast<int>(stream));
    const _bann* b = db_bann_record();
    char recipient[11] = "", launcher[11] = "";
    if (b) {
        string_copy_max(recipient, b->dbn_pin, sizeof recipient);
        string_copy_max(launcher, b->dbn_launched_by, sizeof launcher);
    }
    StreamAddLocalUpdateGlobal(stream_tag, stream, system_message_variables::sent_to, "#pin",
                               recipient, recipient, "");
    StreamAddLocalUpdateGlobal(stream_tag, stream, system_message_variables::launch_pin, "#pin",
                               launcher, launcher, "");
    const int count = write_array(launch_variables(), stream_tag, stream, "#wholemsg");
    WriteNoteTitlesToStreamNumberData(stream_tag, stream);
    return count;
}

int StreamWriteAnswerVariables(const char* stream_tag, long stream) {
    return write_array(answer_variables(), stream_tag, stream, "?wholemsg");
}

int StreamAddChainVariables(const char* stream_tag, long stream) {
    return write_array(chain_variables(), stream_tag, stream, nullptr);
}

void WriteLinkStreamNumberData(const char* stream_tag, long stream, long parent) {
    if (parent <= 0) return;
    char value[51];
    padded_number(value, parent);
    add_pseudo(stream_tag, stream, forw_link_parent, value,
               "WriteLinkStreamNumberData() errno=%d glError=%d");
}

void WriteListStreamNumberData(const char* stream_tag, long stream, long member) {
    char value[12];
    std::snprintf(value, sizeof value, "%ld", member);
    add_pseudo(stream_tag, stream, forw_list_record, value,
               "WriteListStreamNumberData db_forw_add() errno=%d glError=%d");
}

void WriteMultiAudioSignStreamNumberData(const char* stream_tag, long stream, long list) {
    char value[51];
    padded_number(value, list);
    add_pseudo(stream_tag, stream, forw_multi_audio_sign, value,
               "WriteMultiAudioSignStreamNumberData db_forw_add() errno=%d glError=%d");
}

void WriteNoteTitlesToStreamNumberData(const char* stream_tag, long stream) {
    if (!g_hooks.note_title) return;
    const char* names[] = {forw_help_label, forw_senders_label, forw_recipients_label};
    for (int which = 0; which < 3; ++which) {
        const char* title = g_hooks.note_title(which);
        if (!title || !string_has_text(title, 51)) continue;
        char value[51];
        string_copy_max(value, title, sizeof value);
        add_pseudo(stream_tag, stream, names[which], value,
                   "WriteNoteTitlesToStreamNumberData db_forw_add() errno=%d glError=%d");
    }
}

int StreamReadLaunchVariables(long stream, const char* name, char* value, int size, char* pin) {
    if (name) return StreamReadVariable(stream, name, value, size, pin) == 1 ? 1 : 0;
    return load_mark(stream, '#', launch_decode_set, true, false);
}

int StreamReadAnswerVariables(long stream, const char* name, char* value, int size) {
    if (name) return StreamReadVariable(stream, name, value, size, nullptr) == 1 ? 1 : 0;
    return load_mark(stream, '?', answer_decode_set, false, false);
}

int StreamReadChainVariables(long stream, const char* name, char* value, int size, char* pin) {
    if (name) return StreamReadVariable(stream, name, value, size, pin) == 1 ? 1 : 0;
    int count = load_mark(stream, '#', chain_decode_set, false, true);
    count += load_mark(stream, '?', chain_decode_set, false, true);
    const _msgvar* chain = chain_variables();
    for (int i = 0; i < MSGVAR_COUNT; ++i) {
        if (!string_has_text(chain[i].name, sizeof chain[i].name)) continue;
        if (is_answer_kind(chain[i].name)) ChainSetAnswerLetter(answer_letter(chain[i].value[0]));
    }
    return count;
}

long StreamGetLinkParent(long stream, char* text) {
    if (!find_stream_record(stream, forw_link_parent)) return 0;
    const _forw* f = db_forw_record();
    if (text) string_copy_max(text, f->dfw_value, 12);
    return std::atol(f->dfw_value);
}

int StreamGetVariableText(long stream, const char* name, char* value, int size) {
    if (!find_stream_record(stream, name)) {
        empty_out(value, size);
        return 0;
    }
    const _forw* f = db_forw_record();
    if (value && size > 0) string_copy_max(value, f->dfw_value, size);
    return 1;
}

int StreamFindLaunchVariable(long stream, const char* name, const char* kind, char* value,
                             int size) {
    char padded_name[kNameSize] = "";
    if (name) string_copy_pad(padded_name, name, sizeof padded_name);
    db_forw_setkey(0);
    stream_key(stream, "#");
    const _forw* f = db_forw_record();
    for (int r = db_forw_find(); r > 0; r = db_forw_next()) {
        if (f->dfw_name[0] != '#' || !stream_is(*f, stream, false)) break;
        bool take = name && std::strncmp(f->dfw_name, padded_name, sizeof padded_name) == 0;
        if (!take && kind) {
            // Only a definition record has a kind: the names the variable
            // code accepts without one never match a kind.
            const std::string record_name = field_text(f->dfw_name);
            const int here = db_forw_getcur();
            take = ListFindVariable(record_name.c_str()) > 0 &&
                   field_text(db_list_record()->dls_var_kind) == field_text(kind, kNameSize);
            db_forw_setcur(here);
        }
        if (take) {
            if (value && size > 0) string_copy_max(value, stored_value(*f).c_str(), size);
            return 1;
        }
    }
    return 0;
}

int StreamReadVariableByTag(const char* stream_tag, const char* name, char* value, int size) {
    if (!stream_tag || !name) return 0;
    char look[kNameSize];
    string_copy_pad(look, name, sizeof look);
    db_forw_setkey(3);
    int found = 0;
    for (int attempt = 0; attempt < 2 && !found; ++attempt) {
        _forw* f = db_forw_record();
        std::memset(f, 0, sizeof *f);
        tables::put_raw(f->res_id, db_system_code);
        // The tag as the caller holds it, in its stored 24-character form.
        std::memcpy(f->dfw_label, stream_tag, strnlen(stream_tag, sizeof f->dfw_label));
        char tag[sizeof f->dfw_label];
        std::memcpy(tag, f->dfw_label, sizeof tag);
        std::memcpy(f->dfw_name, look, sizeof look);
        if (db_forw_find() > 0 && std::memcmp(f->dfw_label, tag, sizeof tag) == 0 &&
            std::strncmp(f->dfw_name, look, sizeof look) == 0) {
            if (value && size > 0) string_copy_max(value, stored_value(*f).c_str(), size);
            found = 1;
        }
        look[0] = other_mark(look[0]);
    }
    db_forw_setkey(0);
    return found;
}

int StreamDeleteRecords(int stream) {
    db_forw_setkey(0);
    for (;;) {
        stream_key(stream, nullptr);
        tables::empty(db_forw_record()->dfw_name);
        if (db_forw_find() <= 0 || !stream_is(*db_forw_record(), stream, false)) break;
        if (!delete_current("StreamDeleteRecords")) return -1;
    }
    return 0;
}

int BannerDeleteSCStream(long message_record) {
    if (message_record <= 0 || db_bann_setcur(static_cast<int>(message_record)) <= 0) return 0;
    const _bann* b = db_bann_record();
    if (std::strncmp(b->dbn_kind, "SC", 2) != 0) return 0;
    return StreamDeleteRecords(b->dbn_stream);
}

void StreamRecordResetKey() {
    _forw* f = db_forw_record();
    if (!f) return;
    tables::put_raw(f->res_id, "  A");
    tables::put(f->dfw_stream, "");
    tables::put(f->dfw_name, "");
    tables::put(f->dfw_pin, "");
}

int StreamUpdateListRecords(int list_stream, int once) {
    const int remembered = db_bann_getcur();
    const _bann* b = db_bann_record();
    if (!b) return 0;
    const _bann list = *b;
    int closed = 0;
    for (;;) {
        db_forw_setkey(0);
        stream_key(list_stream, forw_list_record);
        if (db_forw_find() <= 0 || !record_is(list_stream, forw_list_record)) break;
        const long member = std::atol(db_forw_record()->dfw_value);
        // The ">list_record" goes first: the member's own updates below use
        // the stream buffer.
        if (!delete_current("StreamUpdateListRecords")) break;
        if (member > 0 && db_bann_setcur(static_cast<int>(member)) > 0) {
            _bann* m = db_bann_record();
            std::memcpy(m->dbn_flag_letter, list.dbn_flag_letter, sizeof m->dbn_flag_letter);
            std::memcpy(m->dbn_state, list.dbn_state, sizeof m->dbn_state);
            std::memcpy(m->dbn_reply_dtsec, list.dbn_reply_dtsec, sizeof m->dbn_reply_dtsec);
            std::memcpy(m->dbn_pin_1283, list.dbn_pin_1283, sizeof m->dbn_pin_1283);
            m->dbn_opt_1220[1] = list.dbn_opt_1220[1];
            m->dbn_num_2520 = list.dbn_num_2520;
            m->dbn_num_2524 = list.dbn_num_2524;
            tables::put(m->dbn_status, "NOTACTIVE");
            db_bann_write();
            for (const char* type : {"B", "A", "I"}) EventDeleteByParentRecord(member, type);
            char tag[25];
            string_copy_max(tag, m->dbn_stream_tag, sizeof tag);
            StreamAddMessageTimes(tag, m->dbn_stream);
            if (g_hooks.archive_finished) g_hooks.archive_finished();
        }
        ++closed;
        if (once) break;
    }
    if (remembered > 0) db_bann_setcur(remembered);
    return closed;
}

int StreamUpdateListRecordsOfMessage() {
    const _bann* b = db_bann_record();
    if (!b || b->dbn_list_record == 0) return 0;
    return StreamUpdateListRecords(b->dbn_list_record, 0);
}

long StreamFirstMultiAudioSignGroup(long stream, int kind) {
    if (!find_stream_record(stream, forw_multi_audio_sign)) return 0;
    return walk_groups(stream, kind);
}

long StreamNextMultiAudioSignGroup(long stream, int kind) {
    if (db_forw_next() <= 0 || !multi_audio_record(stream)) return 0;
    return walk_groups(stream, kind);
}

namespace {
// The stream entry of ListApplyGroupNumbers: the current message's
// instance gets one ">multi_audio_sign" record per extra group.
void group_number_entry(int record_number) {
    const _bann* b = db_bann_record();
    if (!b) return;
    char tag[25];
    string_copy_max(tag, b->dbn_stream_tag, sizeof tag);
    WriteMultiAudioSignStreamNumberData(tag, b->dbn_stream, record_number);
}
}  // namespace

void streams_register_services() {
    table_services s = db_table_services();
    s.stream_delete_records = StreamDeleteRecords;
    s.stream_update_list_records = StreamUpdateListRecords;
    s.launch_variable_array = [] { return static_cast<const _msgvar*>(launch_variables()); };
    db_register_table_services(&s);
    list_group_number_sinks sinks = ListGroupNumberSinks();
    sinks.stream_entry = group_number_entry;
    ListSetGroupNumberSinks(&sinks);
}
