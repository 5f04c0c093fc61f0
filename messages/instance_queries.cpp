// Queries and upkeep of message records for the command engine and the user
// administration (see instance_queries.h). Each query fills the key fields
// of the shared record buffer, finds once and judges the record it reached
// by its own fields, because a find lands on the next record when the wanted
// one is missing. The queries that promise to keep the caller's place put
// back the buffer, the current record and the key on every way out.
#include "messages/instance_queries.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/list.h"
#include "database/tables/schedules/date.h"
#include "database/tables/system/syspa.h"
#include "foundation/datetime.h"
#include "foundation/strings.h"
#include "messages/table_scopes.h"
#include "messages/variable_arrays.h"
#include "messages/variable_definitions.h"
#include "messages/variable_scope.h"

namespace {

using bann_key_scope = messages_detail::key_scope<db_bann_getkey, db_bann_setkey>;

constexpr const char* kActive = "ACTIVE     ";
constexpr const char* kNotActive = "NOTACTIVE  ";

// A fresh buffer with this system's code.
_bann* begin_record(_bann* b) {
    std::memset(b, 0, sizeof *b);
    tables::put_raw(b->res_id, db_system_code);
    return b;
}

bool own(const _bann& b) {
    return std::strncmp(b.res_id, db_system_code, 4) == 0;
}

// The field compared with a value padded to the field's width.
template <size_t N>
bool is(const char (&field)[N], const char* value) {
    return tables::same_as(field, value);
}

// Buffer, current record and key as the caller had them, put back on exit.
class bann_place {
  public:
    explicit bann_place(_bann* b)
        : b_(b), saved_(*b), record_(db_bann_getcur()), key_(db_bann_getkey()) {}
    ~bann_place() {
        db_bann_setkey(key_);
        if (record_ > 0) db_bann_setcur(record_);
        *b_ = saved_;
    }
    bann_place(const bann_place&) = delete;
    bann_place& operator=(const bann_place&) = delete;

  private:
    _bann* b_;
    _bann saved_;
    int record_;
    int key_;
};

// The instance the buffer reached is of this system, kind "ZX", the name,
// the directory and (when given) the stream tag.
bool same_instance(const _bann& b, const char* name, const char* directory, const char* tag) {
    if (!own(b) || !is(b.dbn_kind, "ZX") || std::strncmp(b.dbn_name, name, 30) != 0 ||
        !is(b.dbn_directory, directory))
        return false;
    return !tag || std::strncmp(b.dbn_stream_tag, tag, sizeof b.dbn_stream_tag - 1) == 0;
}

void put_instance_key(_bann* b, const char* status, const char* name, const char* directory,
                      const char* tag) {
    begin_record(b);
    tables::put(b->dbn_status, status);
    tables::put(b->dbn_kind, "ZX");
    tables::put(b->dbn_name, name);
    tables::put(b->dbn_directory, directory);
    if (tag) tables::put(b->dbn_stream_tag, tag);
}

int interval(int32_t value) {
    return value >= 1 && value <= 300 ? value : 4;
}

bool flag_d(const _bann& b) {
    return b.dbn_flag_letter[0] == 'D';
}

}  // namespace

int BannerCheckInstanceState(const char* directory, const char*, const char* name,
                             const char* stream_tag, const char*) {
    _bann* b = db_bann_record();
    if (!b || !name || !directory) return 0;
    const char* tag = stream_tag ? stream_tag : "";
    db_bann_setkey(14);
    put_instance_key(b, kActive, name, directory, tag);
    if (db_bann_find() > 0 && same_instance(*b, name, directory, tag) && is(b->dbn_status, kActive))
        return 2;
    put_instance_key(b, kNotActive, name, directory, tag);
    if (db_bann_find() > 0 && same_instance(*b, name, directory, tag) &&
        (is(b->dbn_status, kNotActive) || flag_d(*b)))
        return 1;
    db_bann_setkey(10);
    put_instance_key(b, "", name, directory, nullptr);
    tables::empty(b->dbn_status);
    if (db_bann_find() > 0 && same_instance(*b, name, directory, nullptr) &&
        (is(b->dbn_status, kActive) || flag_d(*b)))
        return 1;
    return 0;
}

std::vector<long> BannerActiveInstances(const char* directory, const char* name) {
    std::vector<long> out;
    _bann* b = db_bann_record();
    if (!b || !name || !directory) return out;
    bann_place keep(b);
    char padded[31];
    string_copy_pad(padded, name, sizeof padded);
    // The stream tag left empty (all NUL) sorts before every tag.
    db_bann_setkey(14);
    put_instance_key(b, kActive, padded, directory, nullptr);
    for (int r = db_bann_find(); r > 0; r = db_bann_next()) {
        if (!same_instance(*b, padded, directory, nullptr) || !is(b->dbn_status, kActive)) break;
        out.push_back(db_bann_getcur());
    }
    return out;
}

int BannerUserHasUnansweredMessage(const char* pin) {
    _bann* b = db_bann_record();
    if (!b || !pin || !string_has_text(pin, 10)) return 0;
    bann_place keep(b);
    db_bann_setkey(2);
    begin_record(b);
    tables::put(b->dbn_state, "2");
    tables::put(b->dbn_kind, "ZX");
    tables::put(b->dbn_pin, pin);
    char want[11];
    tables::put(want, pin);
    return db_bann_find() > 0 && db_bann_getcur() > 0 && own(*b) &&
                   tables::same(b->dbn_pin, want) && is(b->dbn_kind, "ZX") &&
                   is(b->dbn_state, "2") && is(b->dbn_status, kActive)
               ? 1
               : 0;
}

int BannerUserHasUnansweredMessageAfter(const char* pin, const char* time) {
    _bann* b = db_bann_record();
    if (!b || !pin || !string_has_text(pin, 10)) return 0;
    bann_place keep(b);
    db_bann_setkey(2);
    begin_record(b);
    tables::put(b->dbn_state, "2");
    tables::put(b->dbn_kind, "ZX");
    tables::put(b->dbn_pin, pin);
    tables::put_raw(b->dbn_launch_dtsec, time ? time : "");
    char want[11];
    tables::put(want, pin);
    const long after = std::atol(time ? time : "");
    for (int r = db_bann_find(); r > 0; r = db_bann_next()) {
        if (!own(*b) || !tables::same(b->dbn_pin, want) || !is(b->dbn_kind, "ZX") ||
            !is(b->dbn_state, "2"))
            break;
        if (tables::number(b->dbn_launch_dtsec) > after) return 1;
    }
    return 0;
}

int BannerCountActiveBySubject(const char* pin, const char* subject) {
    _bann* b = db_bann_record();
    if (!b || !pin || !subject) return 0;
    db_bann_setkey(16);
    begin_record(b);
    tables::put(b->dbn_status, kActive);
    tables::put_raw(b->dbn_pin, pin);
    tables::put_raw(b->dbn_subject, subject);
    char want_pin[11], want_subject[31];
    tables::put_raw(want_pin, pin);
    tables::put_raw(want_subject, subject);
    int count = 0;
    for (int r = db_bann_find(); r > 0; r = db_bann_next()) {
        if (!own(*b) || !tables::same(b->dbn_pin, want_pin) ||
            !tables::same(b->dbn_subject, want_subject) || !is(b->dbn_status, kActive))
            break;
        ++count;
    }
    return count;
}

int BannerDeleteUserMessages(const char* pin) {
    _bann* b = db_bann_record();
    if (!b) return 0;
    // Archive mode is switched back on every way out, a blank PIN included,
    // so that later accessors never run on the archive by mistake.
    struct archive_scope {
        bool on = system_archives_enabled() != 0;
        int previous = on ? db_bann_set_archive_mode(1) : 0;
        ~archive_scope() {
            if (on) db_bann_set_archive_mode(previous);
        }
    } archive;
    if (!pin || !string_has_text(pin, 10)) return 0;
    bann_key_scope key(7);
    char want[11];
    tables::put_raw(want, pin);
    int changed = 0;
    for (;;) {
        begin_record(b);
        tables::put_raw(b->dbn_pin, pin);
        tables::empty(b->dbn_add_key);  // sorts before every stamp
        if (db_bann_find() <= 0 || !own(*b) || !tables::same(b->dbn_pin, want)) break;
        int r;
        if (is(b->dbn_kind, "VL")) {
            tables::put(b->dbn_pin, "");
            r = db_bann_write();
        } else {
            r = db_bann_delete();
        }
        // A record that cannot be changed would be found again at once.
        if (r < 0) break;
        ++changed;
    }
    return changed;
}

int BannerReassignOwnerPin(const char* old_pin, const char* new_pin) {
    _bann* b = db_bann_record();
    if (!b || !old_pin || !new_pin || std::strcmp(old_pin, new_pin) == 0) return 0;
    db_bann_setkey(2);
    char want[11];
    tables::put_raw(want, old_pin);
    for (;;) {
        begin_record(b);
        tables::put_raw(b->dbn_pin, old_pin);
        if (db_bann_find() <= 0 || !own(*b) || !tables::same(b->dbn_pin, want)) break;
        tables::put_raw(b->dbn_pin, new_pin);
        if (db_bann_write() < 0) break;
    }
    return 0;
}

int BannerIsSpecialSignGroup(const char* sign_group) {
    static const char* const kNames[] = {"ALL SIGNS",
                                         "NO SIGNS",
                                         "STAFF PC",
                                         "ALL VANTRELS",
                                         "ALL LUMICASTERS",
                                         "CHOOSE",
                                         "SENDER LOCATION",
                                         "STAFF LOCATION",
                                         "LOCATION OF PERSON IN MESSAGE",
                                         "LOCATION OF PERSON SENDING TO"};
    if (!sign_group) return 0;
    for (const char* n : kNames) {
        char padded[31];
        tables::put(padded, n);
        if (std::strcmp(sign_group, padded) == 0) return 1;
    }
    return 0;
}

int BannerIntervalFirst() {
    const _bann* b = db_bann_record();
    return b ? interval(b->dbn_num_2536) : 4;
}
int BannerIntervalSecond() {
    const _bann* b = db_bann_record();
    return b ? interval(b->dbn_num_2632) : 4;
}
int BannerIntervalThird() {
    const _bann* b = db_bann_record();
    return b ? interval(b->dbn_num_2636) : 4;
}

int BannerAddDateRecord(long message_record, const char* start, long seconds, const char* text) {
    _date* d = db_date_record();
    if (!d) return -1;
    std::memset(d, 0, sizeof *d);
    tables::put_raw(d->res_id, db_system_code);
    tables::put(d->ddt_kind, "B");
    tables::put(d->ddt_code, "P");
    tables::put_recno(d->ddt_record, message_record);
    tables::put_raw(d->ddt_start_dtsec, start ? start : "");
    if (seconds == 0)
        tables::put_raw(d->ddt_end_dtsec, " 1999999999");
    else
        datetime_format_dtsec(d->ddt_end_dtsec, sizeof d->ddt_end_dtsec,
                              std::atol(start ? start : "") + seconds);
    std::memset(d->ddt_weekdays, ' ', sizeof d->ddt_weekdays);
    tables::put(d->ddt_name, text ? text : "");
    tables::put(d->ddt_device, "");
    return db_date_add();
}

void BannerStampNotBeforeNow(char* time) {
    if (!time) return;
    char now[kDtsecSize];
    datetime_now_dtsec(now);
    if (std::atol(time) < std::atol(now)) string_copy_max(time, now, kDtsecSize);
}

void BannerJoinTextLines(char* buffer, int size, const char* t1, const char* t2, const char* t3,
                         const char* t4, const char* t5, int append) {
    if (!buffer || size < 1) return;
    if (append)
        string_append_max(buffer, t1 ? t1 : "", size);
    else
        string_copy_max(buffer, t1 ? t1 : "", size);
    for (const char* t : {t2, t3, t4, t5}) string_append_max(buffer, t ? t : "", size);
    string_trim_blanks(buffer);
}

long BannerVariableSeconds(int mode, const char* name, long default_value) {
    if (!name || ListFindVariable(name) <= 0) return default_value;
    char kind[21];
    string_copy_max(kind, db_list_record()->dls_var_kind, sizeof kind);
    string_trim_blanks(kind);
    std::string value;
    if (mode == 1) {
        char v[51] = "";
        CommandListSetVarValue(name, v, sizeof v, nullptr);
        value = v;
    } else {
        const char* v = VariableArrayValue(launch_variables(), name);
        if (v && string_has_text(v, 5)) value = v;
    }
    const bool has_value = string_has_text(value.c_str(), static_cast<int>(value.size()));
    if (std::strcmp(kind, "#duration") == 0 || std::strcmp(kind, "#duration_mins") == 0)
        return has_value ? std::atol(value.c_str()) : default_value;
    if (std::strcmp(kind, "#dtsec") == 0 || std::strcmp(kind, "#datedaymonth") == 0) {
        // A value that cannot be read as a time counts as none (not as 1980).
        char at[kDtsecSize];
        if (!has_value || datetime_text_to_dtsec(at, value.c_str()) != 0)
            return default_value < 0 ? 5 : default_value;
        const long seconds = std::atol(at) - static_cast<long>(tables::now_seconds());
        return seconds < 0 ? 5 : seconds;
    }
    return default_value;
}

void instance_queries_register_services() {
    table_services s = db_table_services();
    s.banner_delete_user_messages = BannerDeleteUserMessages;
    db_register_table_services(&s);
}
