// The event table module: accessors of table 27, the events this library
// adds, finds and deletes, the voice-mail log and the colour names (see
// event.h).
//
// Each adder clears the record buffer and writes every field it owns, so no
// field of an earlier event leaks into a new one. Walks find the first
// matching event again after each delete, and end at the first record that
// does not match, at a failed find and at a failed delete (which would
// otherwise find the same event for ever). Over the server link the event
// record never comes back, so walks and look-ups end at once without a
// request.
#include "database/tables/schedules/event.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_members.h"
#include "database/tables/core/table_template.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/input.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"

namespace {

struct event_table : table_traits {
    static constexpr int database = EVENT_DATABASE;
    static constexpr int record_size = EVENT_RECORD_SIZE;
    static constexpr const char* config_key = "EVNTISAM";
    static constexpr const char* prefix = "db_event_";
    static inline table_state state{};
};
using event = table_accessor<event_table>;

// The short redispatch delay of a voice call, in seconds.
constexpr long kShortDelay = 2;
// A locator check is due this many seconds after it was added.
constexpr long kLocatorDelay = 4;
// A camera recording of a message without a duration ends after this.
constexpr long kCameraDefault = 300;

// Event kinds, types and selectors this module writes.
struct event_kind {
    std::uint8_t kind;
    char type;
    std::uint8_t selector;
};
constexpr event_kind kVoiceCallFirst{7, 'A', 1};
constexpr event_kind kVoiceCall{8, 'I', 1};
constexpr event_kind kVoiceCallRetry{9, 'J', 1};
constexpr event_kind kAudioInterval{10, 'B', 1};
constexpr event_kind kCameraCancel{11, 'H', 2};
constexpr event_kind kLocator{17, 'L', 2};

_event* E() {
    return static_cast<_event*>(event::st().record);
}

bool own(const _event& e) {
    return std::strncmp(e.res_id, db_system_code, sizeof e.res_id) == 0;
}

int walk_find() {
    return event::lookup_possible() ? event::find() : 0;
}
int walk_next() {
    return event::lookup_possible() ? event::next() : 0;
}

// A record number as stored in a parent or subject field; 0 is eleven blanks.
void put_record(char (&field)[12], long record_number) {
    if (record_number == 0)
        tables::put(field, "");
    else
        tables::put_recno(field, record_number);
}

// Keeps the selected key for the life of an operation.
struct key_scope {
    int key = event::st().key;
    ~key_scope() { event::setkey(key); }
};

// The current message's owner PIN as an event stores it.
void message_owner(char (&field)[11]) {
    const _bann* m = db_bann_record();
    tables::put(field,
                m ? std::string(m->dbn_pin, strnlen(m->dbn_pin, sizeof m->dbn_pin)).c_str() : "");
}

// Clears the buffer for a new event of a kind due in the given seconds.
_event& begin_event(const event_kind& k, long seconds) {
    _event& e = *E();
    std::memset(&e, 0, sizeof e);
    std::memcpy(e.res_id, db_system_code, sizeof e.res_id);
    datetime_now_plus_dtsec(e.dev_due, seconds);
    std::memcpy(e.dev_start, e.dev_due, sizeof e.dev_start);
    e.dev_kind = k.kind;
    e.dev_type[0] = k.type;
    e.dev_selector = k.selector;
    tables::put(e.dev_code, "");
    tables::put(e.dev_blank, " ");
    return e;
}

int add_event(const char* caller) {
    const int r = event::add();
    if (r < 0) log_printf(3, 1, "", "---> ERROR %d ADD IN %s()", db_engine_error, caller);
    return r;
}

bool same_type(const _event& e, const char* type) {
    return tables::same_as(e.dev_type, type);
}

// Fills key 3: type, the current message's owner and the message as subject.
void fill_call_key(_event& e, const char* type, long message_record) {
    std::memcpy(e.res_id, db_system_code, sizeof e.res_id);
    tables::put(e.dev_type, type);
    message_owner(e.dev_owner_pin);
    put_record(e.dev_subject, message_record);
    tables::empty(e.dev_start);
}

bool call_key_matches(const _event& e, const char* type, long message_record) {
    char owner[11], subject[12];
    message_owner(owner);
    put_record(subject, message_record);
    return own(e) && same_type(e, type) && tables::same(e.dev_owner_pin, owner) &&
           tables::same(e.dev_subject, subject);
}

}  // namespace

_event* db_event_record() {
    return E();
}

TG_DEFINE_MEMBERS(db_event_, event)

int db_event_add() {
    return event::add();
}
int db_event_next_raw() {
    return event::next_raw();
}
int db_event_start_raw() {
    return event::start_raw();
}

int EventVoiceCallAdd(int mode, const char* code, int short_delay, int no_retry) {
    if (!E()) return -1;
    const long message = db_bann_getcur();
    event_kind k = kVoiceCall;
    if (mode == 0)
        k = kVoiceCallFirst;
    else if (mode == 1 && no_retry == 0 && EventFindVoiceCallOfMessage(message) > 0)
        k = kVoiceCallRetry;
    const long delay = short_delay ? kShortDelay : system_redispatch_seconds();
    _event& e = begin_event(k, delay);
    put_record(e.dev_parent, db_wtc_getcur());
    message_owner(e.dev_owner_pin);
    if (const _bann* m = db_bann_record()) {
        e.dev_limit_1 = m->dbn_limit_1196;
        e.dev_limit_2 = m->dbn_limit_1200;
        e.dev_number = m->dbn_num_1204;
        e.dev_duration = m->dbn_duration;
    }
    char three[4];
    string_copy_max(three, code ? code : "", sizeof three);
    tables::put(e.dev_code, three);
    put_record(e.dev_subject, message);
    return add_event("EventVoiceCallAdd") < 0 ? -1 : 0;
}

int EventAudioIntervalAdd(long seconds) {
    if (!E()) return 0;
    _event& e = begin_event(kAudioInterval, seconds);
    put_record(e.dev_parent, db_bann_getcur());
    tables::put(e.dev_owner_pin, "");
    put_record(e.dev_subject, db_bann_getcur());
    add_event("EventAudioIntervalAdd");
    return 0;
}

int EventLocatorAdd(long parent_record) {
    if (!E()) return 0;
    _event& e = begin_event(kLocator, kLocatorDelay);
    put_record(e.dev_parent, parent_record);
    tables::put(e.dev_owner_pin, "");
    tables::put(e.dev_pin2, "");
    put_record(e.dev_subject, db_input_getcur());
    add_event("EventLocatorAdd");
    return 0;
}

int EventCameraCancelActiveRecord() {
    if (!E()) return 0;
    const _bann* m = db_bann_record();
    const long duration = m && m->dbn_duration != 0 ? m->dbn_duration : kCameraDefault;
    _event& e = begin_event(kCameraCancel, duration);
    put_record(e.dev_parent, db_hard_getcur());
    tables::put(e.dev_owner_pin, "");
    put_record(e.dev_subject, db_hard_getcur());
    add_event("EventCameraCancelActiveRecord");
    return event::getcur();
}

int EventExistsForParent(long parent_record, const char* type) {
    _event* e = E();
    if (!e || !event::lookup_possible()) return 0;
    key_scope keep;
    event::setkey(1);
    char parent[12];
    put_record(parent, parent_record);
    std::memcpy(e->res_id, db_system_code, sizeof e->res_id);
    tables::put(e->dev_type, type);
    std::memcpy(e->dev_parent, parent, sizeof parent);
    return event::lookup([&](const char*) {
               return own(*e) && same_type(*e, type) && tables::same(e->dev_parent, parent);
           }) > 0
               ? 1
               : 0;
}

int EventDeleteByParentRecord(long parent_record, const char* type) {
    _event* e = E();
    if (!e) return 0;
    int deleted = 0;
    {
        key_scope keep;
        event::setkey(1);
        char parent[12];
        put_record(parent, parent_record);
        for (;;) {
            std::memcpy(e->res_id, db_system_code, sizeof e->res_id);
            tables::put(e->dev_type, type);
            std::memcpy(e->dev_parent, parent, sizeof parent);
            const int r = walk_find();
            if (r <= 0 || !own(*e) || !same_type(*e, type) || !tables::same(e->dev_parent, parent))
                break;
            if (event::del() < 0) break;
            ++deleted;
        }
        if (type && (std::strcmp(type, "A") == 0 || std::strcmp(type, "I") == 0))
            EventCheckStopPBXEventByParentRecord(parent_record, type);
    }
    return deleted;
}

int EventDeleteAllOfKind(int kind) {
    _event* e = E();
    if (!e) return 0;
    event::setkey(0);
    for (;;) {
        std::memcpy(e->res_id, db_system_code, sizeof e->res_id);
        e->dev_kind = static_cast<std::uint8_t>(kind);
        e->dev_selector = 1;
        tables::empty(e->dev_due);
        tables::empty(e->dev_parent);
        const int r = walk_find();
        if (r <= 0 || !own(*e) || e->dev_kind != static_cast<std::uint8_t>(kind)) break;
        if (event::del() < 0) break;
    }
    return 0;
}

void EventCheckStopPBXEventByParentRecord(long message_record, const char* type) {
    _event* e = E();
    if (!e) return;
    event::setkey(3);
    fill_call_key(*e, type, message_record);
    const int r = walk_find();
    if (r <= 0 || !call_key_matches(*e, type, message_record)) return;
    const long call = tables::number(e->dev_parent);
    event::del();
    if (!db_wtc_record() || db_wtc_setcur(int(call)) <= 0) return;
    const _wtc& w = *db_wtc_record();
    if (std::strncmp(w.dwc_rec_type, "DC", 2) != 0 && std::strncmp(w.dwc_rec_type, "DS", 2) != 0)
        return;
    db_wtc_delete();
    const _bann* m = db_bann_record();
    const std::string by =
        m ? std::string(m->dbn_launched_by, strnlen(m->dbn_launched_by, 11)) : "";
    const std::string to = m ? std::string(m->dbn_pin, strnlen(m->dbn_pin, 11)) : "";
    log_printf(3, 3, "",
               "EventCheckStopPBXEventByParentRecord() removing call from %s to %s for %s",
               by.c_str(), to.c_str(), std::string(w.dwc_data, strnlen(w.dwc_data, 31)).c_str());
}

int EventFindVoiceCallOfMessage(long message_record) {
    _event* e = E();
    if (!e) return 0;
    event::setkey(3);
    fill_call_key(*e, "I", message_record);
    for (int r = walk_find(); r > 0 && call_key_matches(*e, "I", message_record); r = walk_next())
        if (e->dev_kind == kVoiceCall.kind) return event::getcur();
    return 0;
}

// ---- voice-mail log ----

namespace {

struct mail_log_kind {
    int kind;
    const char* word;
};
// The kinds that log a PIN's message; kind 4 logs a file that stayed.
constexpr mail_log_kind kMailLogKinds[] = {
    {1, "DELETED"},
    {2, "SAVED"},
    {3, "NEW"},
};
constexpr int kMailLogFileKept = 4;

// An outside text as one stretch of a log line: a control character (a line
// feed that would start a line of its own, a carriage return, a tab) becomes
// a blank.
std::string one_line(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return out;
}

}  // namespace

void VoiceMailLogEvent(int kind, const char* pin_or_file, const char* caller,
                       const char* message_time, const char* log_path) {
    if (!log_path || !*log_path) return;
    char today[32] = "", now[32] = "", date[32] = "", time[32] = "";
    datetime_format_today(today, "DD-SSS-YY");
    datetime_format_now(now, "HH:MM am");
    datetime_from_dtsec("DD-SSS-YY", "HH:MM am", nullptr, date, time,
                        message_time ? message_time : "");
    // The line is written to the file itself: no shell sees the caller's
    // text, and no text can add a line of its own.
    std::string line;
    if (kind == kMailLogFileKept) {
        line = std::string(today) + " " + now + " Voice File not deleted " + one_line(pin_or_file);
    } else {
        const char* word = nullptr;
        for (const mail_log_kind& k : kMailLogKinds)
            if (k.kind == kind) word = k.word;
        if (!word) return;
        line = std::string(today) + " " + now + " PIN " + one_line(pin_or_file) + " " + word +
               " message on " + date + " " + time + " from " + one_line(caller);
    }
    line += '\n';
    SystemWriteFile(line.data(), int(line.size()), log_path, 1);
}

const char* color_name_or_default(int flag, int index, const char* text) {
    if (flag == 0 || index == 0 || index == 141 || index == 142) return text;
    return system_color_name(index);
}
