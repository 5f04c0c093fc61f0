// The date table: date ranges, schedule names, message dates and hide records.
#include "database/tables/schedules/date.h"

#include <cstring>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_members.h"
#include "database/tables/core/table_template.h"
#include "database/tables/messages/bann.h"
#include "foundation/datetime.h"

namespace {

struct date_table : table_traits {
    static constexpr int database = 11;
    static constexpr int record_size = 468;
    static constexpr const char* config_key = "DATEISAM";
    static constexpr const char* prefix = "db_date_";
    static inline table_state state{};
};
using date = table_accessor<date_table>;
static_assert(sizeof(_date) == date_table::record_size);

_date* D() {
    return static_cast<_date*>(date_table::state.record);
}

bool own_code(const _date& d) {
    return std::strncmp(d.res_id, db_system_code, 4) == 0;
}

// The reference of db_date_delete_message_dates: a kind and a record number.
char g_reference_kind[2] = "";
char g_reference_record[12] = "";

// Fills the key of a hide record: message, device and kind "H".
void put_hide_key(_date& d, long message, long device) {
    tables::put_raw(d.res_id, db_system_code);
    tables::put_recno(d.ddt_record, message);
    tables::put_recno(d.ddt_device, device);
    tables::put(d.ddt_kind, "H");
}

}  // namespace

TG_DEFINE_MEMBERS(db_date_, date)

_date* db_date_record() {
    return D();
}

int db_date_add() {
    if (_date* d = D()) {
        datetime_now_dtsec(d->ddt_added_dtsec);
        char name[sizeof d->ddt_name];
        string_copy_max(name, d->ddt_name, sizeof name);
        tables::put(d->ddt_name, name);
    }
    return date::add();
}
int db_date_lookup_possible() {
    return date::lookup_possible() ? 1 : 0;
}

int db_date_schedule_exists(const char* name) {
    _date* d = D();
    if (!d || tables::blank(name)) return 0;
    date::setkey(5);
    tables::put_raw(d->res_id, db_system_code);
    tables::put(d->ddt_name, name);
    tables::put(d->ddt_kind, "S");
    const _date wanted = *d;
    return date::lookup([&](const char*) {
               return own_code(*d) && tables::same(d->ddt_name, wanted.ddt_name) &&
                      tables::same_as(d->ddt_kind, "S");
           }) > 0
               ? 1
               : 0;
}

int db_date_in_range(const char* time_text) {
    _date* d = D();
    if (!d || tables::blank(time_text) || !date::lookup_possible()) return 0;
    tables::put_raw(d->res_id, db_system_code);
    tables::put(d->ddt_start_dtsec, time_text);
    tables::put(d->ddt_end_dtsec, time_text);
    // Range records carry a blank record number, as written texts are.
    tables::put(d->ddt_record, "");
    tables::put(d->ddt_kind, "D");
    tables::put(d->ddt_code, "P");
    const long t = tables::number(d->ddt_start_dtsec);
    auto covers = [&] {
        return own_code(*d) && tables::is_blank(d->ddt_record) &&
               tables::same_as(d->ddt_kind, "D") && tables::number(d->ddt_start_dtsec) <= t &&
               tables::number(d->ddt_end_dtsec) >= t;
    };
    const int r = date::find();
    if (r > 0 && covers()) return 1;
    // The record before the search position; a find that ran past the last
    // record has the last record before it.
    const int before = r > 0 ? date::prev() : r == 0 ? date::end() : r;
    return before > 0 && covers() ? 1 : 0;
}

long db_date_find_by_record(long record_number) {
    _date* d = D();
    if (!d || record_number <= 0) return 0;
    date::setkey(2);
    tables::put_raw(d->res_id, db_system_code);
    tables::put(d->ddt_kind, "B");
    tables::put_recno(d->ddt_record, record_number);
    const _date wanted = *d;
    int r = date::lookup([&](const char*) {
        return own_code(*d) && tables::same(d->ddt_record, wanted.ddt_record) &&
               tables::same_as(d->ddt_kind, "B");
    });
    return r > 0 ? date::getcur() : 0;
}

int db_date_rename(const char* old_name, const char* new_name) {
    _date* d = D();
    if (!d || !old_name || !new_name) return 0;
    char from[sizeof d->ddt_name], to[sizeof d->ddt_name];
    tables::put(from, old_name);
    tables::put(to, new_name);
    if (tables::same(from, to) || !date::lookup_possible()) return 0;
    date::setkey(5);
    int r = 0;
    for (;;) {
        tables::put_raw(d->res_id, db_system_code);
        std::memcpy(d->ddt_name, from, sizeof from);
        tables::empty(d->ddt_kind);
        r = date::find();
        if (r <= 0 || !own_code(*d) || !tables::same(d->ddt_name, from)) break;
        std::memcpy(d->ddt_name, to, sizeof to);
        r = date::write();
        // A record that cannot be rewritten would be found again at once.
        if (r < 0) break;
    }
    return r;
}

int db_date_hide_message(long message_record, long device_record) {
    _date* d = D();
    if (!d) return 0;
    if (db_bann_setcur(static_cast<int>(message_record)) <= 0) return 0;
    const _bann* b = db_bann_record();
    if (!b) return 0;
    char launch[12], pin[11];
    std::memcpy(launch, b->dbn_launch_dtsec, sizeof launch);
    std::memcpy(pin, b->dbn_pin, sizeof pin);
    if (db_date_message_hidden(message_record, device_record)) date::del();
    std::memset(d, 0, sizeof *d);
    put_hide_key(*d, message_record, device_record);
    std::memcpy(d->ddt_start_dtsec, launch, sizeof launch);
    std::memcpy(d->ddt_end_dtsec, launch, sizeof launch);
    std::memcpy(d->ddt_name, pin, sizeof pin);
    d->ddt_zero = 0;
    date::add();
    return 0;
}

int db_date_unhide_message(long message_record, long device_record) {
    _date* d = D();
    if (!d || !date::lookup_possible()) return 0;
    const int saved_key = date_table::state.key;
    date::setkey(4);
    char message[12], device[12];
    tables::put_recno(message, message_record);
    tables::put_recno(device, device_record);
    for (;;) {
        put_hide_key(*d, message_record, device_record);
        int r = date::find();
        if (r <= 0 || !tables::same(d->ddt_record, message) || !tables::same_as(d->ddt_kind, "H"))
            break;
        if (device_record != 0 && !tables::same(d->ddt_device, device)) break;
        if (date::del() < 0) break;
    }
    date::setkey(saved_key);
    return 0;
}

int db_date_message_hidden(long message_record, long device_record) {
    _date* d = D();
    if (!d) return 0;
    const int saved_key = date_table::state.key;
    date::setkey(4);
    put_hide_key(*d, message_record, device_record);
    const _date wanted = *d;
    int r = date::lookup([&](const char*) {
        return tables::same_as(d->ddt_kind, "H") &&
               tables::same(d->ddt_record, wanted.ddt_record) &&
               tables::same(d->ddt_device, wanted.ddt_device);
    });
    date::setkey(saved_key);
    return r > 0 ? 1 : 0;
}

int db_bann_set_date_reference() {
    tables::put_recno(g_reference_record, db_bann_getcur());
    tables::put(g_reference_kind, "B");
    return 0;
}

int db_date_delete_message_dates() {
    _date* d = D();
    if (!d) return 0;
    if (date::lookup_possible()) {
        date::setkey(2);
        for (;;) {
            tables::put_raw(d->res_id, db_system_code);
            std::memcpy(d->ddt_kind, g_reference_kind, sizeof d->ddt_kind);
            std::memcpy(d->ddt_record, g_reference_record, sizeof d->ddt_record);
            // Without the result test a find that reaches nothing would leave
            // the filled key in the buffer, match it and loop for ever.
            if (date::find() <= 0) break;
            if (!tables::same(d->ddt_record, g_reference_record) ||
                std::strncmp(d->ddt_kind, g_reference_kind, sizeof d->ddt_kind) != 0)
                break;
            if (date::del() < 0) break;
        }
    }
    date::setkey(0);
    return 0;
}
