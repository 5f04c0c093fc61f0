// The thread table module (see thread.h).
//
// A message's thread record is found by its id and record number (key 0) or,
// once archived, by archive number, archive record number and archive id
// (key 3); the record reached is compared with what was searched, since a
// find stops at the first record at or after the key. Over the server link
// no record comes back, so nothing can be compared: the look-ups answer none
// (and the add of a thread therefore files new records, as a plain add over
// the link always travels).
#include "database/tables/messages/thread.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "database/records/syspa_record.h"
#include "database/tables/core/field_util.h"
#include "database/tables/core/table_template.h"
#include "database/tables/system/syspa.h"
#include "foundation/company.h"
#include "foundation/log.h"

namespace {

struct thrd_table : table_traits {
    static constexpr int database = THREAD_DATABASE;
    static constexpr int record_size = THREAD_RECORD_SIZE;
    static constexpr const char* config_key = "THRDISAM";
    static constexpr const char* prefix = "db_thrd_";
    static inline table_state state{};
};
using thrd = table_accessor<thrd_table>;

_thrd* R() {
    return static_cast<_thrd*>(thrd::st().record);
}

bool own(const _thrd& t) {
    return std::strncmp(t.res_id, db_system_code, sizeof t.res_id) == 0;
}

// An archive number as "%ld", blank-padded like the other texts.
void put_archive(char (&field)[12], long archive) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", archive);
    tables::put(field, text);
}

// The message's own fields and blank references and archive fields: the
// record of a message that is not archived.
void fill_message(_thrd& t, long number, const char* id) {
    std::memcpy(t.res_id, db_system_code, sizeof t.res_id);
    tables::put(t.dth_id, id);
    tables::put_recno(t.dth_number, number);
    for (auto* blank : {&t.dth_archive_number_of_record, &t.dth_archive_id, &t.dth_archive,
                        &t.dth_ref_number, &t.dth_ref_id})
        tables::put(*blank, "");
}

// Adds the buffer; a failure is logged and otherwise ignored.
void add_logged() {
    if (db_thrd_add() < 0)
        log_printf(3, 2, "", "ThreadAddRecordToDatabase error %d %d", errno, db_engine_error);
}

}  // namespace

_thrd* db_thrd_record() {
    return R();
}

int thread_table_enabled() {
    const _syspa* s = db_syspa_record();
    return !s || flag_is_yes(s->thread_table_enabled) ? 1 : 0;
}

int db_thrd_init() {
    return thrd::init();
}
int db_thrd_close() {
    return thrd::close();
}
int db_thrd_setkey(int k) {
    return thrd::setkey(k);
}
int db_thrd_getcur() {
    return thrd::getcur();
}
int db_thrd_setcur(int n) {
    return thrd::setcur(n);
}
int db_thrd_pos() {
    return thrd::pos();
}
int db_thrd_verify(int r) {
    return thrd::verify(r);
}
int db_thrd_seterror() {
    return thrd::seterror();
}
// Threads switched off: no request at all.
int db_thrd_find() {
    return thread_table_enabled() ? thrd::find() : 0;
}
int db_thrd_read() {
    return thrd::read();
}
int db_thrd_next() {
    return thrd::next();
}
int db_thrd_prev() {
    return thrd::prev();
}
int db_thrd_start() {
    return thrd::start();
}
int db_thrd_delete() {
    return thrd::del();
}
int db_thrd_write() {
    return thrd::write();
}

int db_thrd_add() {
    if (!thrd::remote() && !thread_table_enabled()) return 0;
    return thrd::add();
}
int db_thrd_next_raw() {
    return thrd::next_raw();
}
int db_thrd_start_raw() {
    return thrd::start_raw();
}

int db_thrd_find_message(long number, const char* id, long archive, long archive_record,
                         const char* archive_id) {
    if (!R()) return 0;
    _thrd& t = *R();
    char want_id[12], want_number[12];
    tables::put(want_id, id);
    tables::put_recno(want_number, number);
    char want_archive[12], want_archive_record[12], want_archive_id[12];
    put_archive(want_archive, archive);
    tables::put_recno(want_archive_record, archive_record);
    tables::put(want_archive_id, archive_id);
    const bool archived = archive > 0;
    db_thrd_setkey(archived ? 3 : 0);
    std::memcpy(t.res_id, db_system_code, sizeof t.res_id);
    if (archived) {
        std::memcpy(t.dth_archive, want_archive, sizeof want_archive);
        std::memcpy(t.dth_archive_number_of_record, want_archive_record, 12);
        std::memcpy(t.dth_archive_id, want_archive_id, 12);
    } else {
        std::memcpy(t.dth_id, want_id, sizeof want_id);
        std::memcpy(t.dth_number, want_number, sizeof want_number);
    }
    const int found = thrd::lookup(
        [&](const char*) {
            if (!own(t)) return false;
            if (archived)
                return tables::same(t.dth_archive, want_archive) &&
                       tables::same(t.dth_archive_number_of_record, want_archive_record) &&
                       tables::same(t.dth_archive_id, want_archive_id);
            return tables::same(t.dth_id, want_id) && tables::same(t.dth_number, want_number);
        },
        db_thrd_find);
    return found > 0 ? db_thrd_getcur() : 0;
}

int ThreadAddRecordToDatabase(long previous, const char* previous_id, long number, const char* id,
                              long archive_record, const char* archive_id, long archive,
                              int take_previous, int reference) {
    if (!R() || !thread_table_enabled()) return 0;
    _thrd& t = *R();
    std::string prev_id = previous_id ? previous_id : "";
    long prev = previous;

    // The thread of the previous message, started by it when it has none.
    char thread_id[12], thread_number[12];
    if (db_thrd_find_message(prev, prev_id.c_str(), archive, archive_record, archive_id)) {
        std::memcpy(thread_id, t.dth_thread_id, sizeof thread_id);
        tables::put_recno(thread_number, tables::number(t.dth_thread_number));
    } else {
        fill_message(t, prev, prev_id.c_str());
        tables::put(t.dth_thread_id, prev_id.c_str());
        tables::put_recno(t.dth_thread_number, prev);
        tables::put(t.dth_prev_id, prev_id.c_str());
        tables::put_recno(t.dth_prev_number, prev);
        add_logged();
        std::memcpy(thread_id, t.dth_thread_id, sizeof thread_id);
        std::memcpy(thread_number, t.dth_thread_number, sizeof thread_number);
    }

    // The new message: already recorded, or to follow its own predecessor.
    if (db_thrd_find_message(number, id, archive, archive_record, archive_id) || take_previous) {
        if (take_previous) {
            prev = tables::number(t.dth_number);
            prev_id = std::string(t.dth_id, strnlen(t.dth_id, sizeof t.dth_id));
            while (!prev_id.empty() && prev_id.back() == ' ') prev_id.pop_back();
        } else if (!reference) {
            return 0;
        }
    }

    fill_message(t, number, id);
    if (reference) {
        tables::put_recno(t.dth_ref_number, prev);
        tables::put(t.dth_ref_id, prev_id.c_str());
    }
    std::memcpy(t.dth_thread_id, thread_id, sizeof thread_id);
    std::memcpy(t.dth_thread_number, thread_number, sizeof thread_number);
    tables::put(t.dth_prev_id, prev_id.c_str());
    tables::put_recno(t.dth_prev_number, prev);
    add_logged();
    return 0;
}

int db_thrd_write_latest(long archive, long archive_record, const char* archive_id) {
    if (!R()) return 0;
    _thrd& t = *R();
    put_archive(t.dth_archive, archive);
    tables::put_recno(t.dth_archive_number_of_record, archive_record);
    tables::put(t.dth_archive_id, archive_id);
    return db_thrd_write();
}

int db_thrd_rename_message(long number, const char* id, const char* new_id) {
    if (!R()) return 0;
    db_thrd_setcur(int(number));
    const int found = db_thrd_find_message(number, id, 0, 0, "");
    if (!found) return found;
    tables::put(R()->dth_id, new_id);
    return db_thrd_write();
}

int db_thrd_move_message(long number, const char* id, long new_number, const char* new_id) {
    if (!R()) return 0;
    const int found = db_thrd_find_message(number, id, 0, 0, "");
    if (!found) return found;
    tables::put_recno(R()->dth_number, new_number);
    tables::put(R()->dth_id, new_id);
    return db_thrd_write();
}
