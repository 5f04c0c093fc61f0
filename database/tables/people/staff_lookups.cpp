// Look-ups of users in the staff table and the reports-to chain walk. They
// share the module's record buffer and selected key: each one runs through
// find_user, which keeps the key, fills the key fields, finds with the
// module's filtered find and compares what it reached.
#include "database/tables/people/staff_lookups.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_services.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/link.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_table.h"
#include "database/tables/people/staff_vocabulary.h"
#include "foundation/strings.h"

namespace {

// The supervisor walk remembers the start and at most nine supervisors.
constexpr int kWalkMemory = 10;

bool own(const _staff& s) {
    return std::strncmp(s.res_id, db_system_code, sizeof s.res_id) == 0;
}

// One look-up: select the key, put the system code and fill the other key
// fields, find, and accept the record reached when it is of this system and
// match says so. Answers the find's result or 0; the key is selected again
// on the way out.
template <class Fill, class Match>
int find_user(int key, Fill fill, Match match) {
    staff::clear_lookup_failed();
    if (!staff_record() || !staff::lookup_possible()) return 0;
    staff_key_scope keep;
    // The key comes first: a failed selection restarts the table, which
    // moves a record into the buffer.
    staff::setkey(key);
    _staff& s = *staff_record();
    std::memcpy(s.res_id, db_system_code, sizeof s.res_id);
    fill(s);
    return staff::lookup([&](const char*) { return own(s) && match(s); }, db_staff_find);
}

int find_name_once(const char* last_name, const char* first_name) {
    char last[19], first[18];
    string_copy_pad_upper(last, last_name ? last_name : "", sizeof last);
    string_copy_pad_upper(first, first_name ? first_name : "", sizeof first);
    return find_user(
        4,
        [&](_staff& s) {
            std::memcpy(s.dsf_last_name, last, sizeof last);
            std::memcpy(s.dsf_first_name, first, sizeof first);
            tables::empty(s.dsf_short_name);
        },
        [&](const _staff& s) {
            return tables::same(s.dsf_last_name, last) && tables::same(s.dsf_first_name, first);
        });
}

// A phone compared with the stored field exactly as the caller gives it.
template <size_t N>
int find_phone(int key, char (_staff::*field)[N], const char* phone) {
    char want[N];
    string_copy_max(want, phone ? phone : "", int(N));
    staff_batch_scope batch;
    return find_user(
        key,
        [&](_staff& s) {
            std::memcpy(s.*field, want, N);
            s.dsf_pin[0] = 0;
        },
        [&](const _staff& s) { return std::strncmp(s.*field, want, N) == 0; });
}

int find_alternate_once(const char* id) {
    char want[21];
    string_copy_pad(want, id, sizeof want);
    return find_user(
        15, [&](_staff& s) { std::memcpy(s.dsf_alt_id, want, sizeof want); },
        [&](const _staff& s) { return tables::same(s.dsf_alt_id, want); });
}

// Message addressees that name no user of their own.
bool addressed_by_choice() {
    const _bann* m = db_bann_record();
    if (!m) return false;
    for (const char* who : {"SENDER    ", "AUTO ADDR ", "AUTOADDR  ", "CHOOSE    "})
        if (std::strncmp(m->dbn_pin, who, sizeof m->dbn_pin) == 0) return true;
    return false;
}

}  // namespace

int db_staff_lookup_failed() {
    return staff::lookup_failed() ? 1 : 0;
}

int db_staff_find_pin(const char* pin) {
    staff::clear_lookup_failed();
    if (!staff_record() || !string_has_text(pin, 11)) return 0;
    // A link user's PIN is looked up among the link system's users.
    const bool switched =
        link_is_link_pin(pin) && link_table_in_use() && std::strcmp(db_system_code, "~L~") != 0;
    if (switched) link_set_system_code();
    char want[11];
    string_copy_pad(want, pin, sizeof want);
    const int r = find_user(
        0,
        [&](_staff& s) {
            std::memcpy(s.dsf_pin, want, sizeof want);
            s.dsf_password[0] = 0;
        },
        [&](const _staff& s) { return tables::same(s.dsf_pin, want); });
    if (switched) link_restore_system_code();
    return r > 0 ? 1 : 0;
}

int db_staff_find_name(const char* last_name, const char* first_name) {
    staff_batch_scope batch;
    if (find_name_once(last_name, first_name) > 0) return 1;
    // Names typed with a back quote are stored with an apostrophe.
    if (!last_name || !std::strchr(last_name, '`')) return 0;
    std::string last(last_name);
    std::replace(last.begin(), last.end(), '`', '\'');
    return find_name_once(last.c_str(), first_name) > 0 ? 1 : 0;
}

int db_staff_name_in_use(const char* last_name, const char* first_name, const char* short_name) {
    char last[19], first[18], short_upper[11];
    string_copy_pad_upper(last, last_name ? last_name : "", sizeof last);
    string_copy_pad_upper(first, first_name ? first_name : "", sizeof first);
    string_copy_pad_upper(short_upper, short_name ? short_name : "", sizeof short_upper);
    const bool has_last = string_has_text(last, sizeof last);
    const bool has_first = string_has_text(first, sizeof first);
    const bool has_short = string_has_text(short_upper, sizeof short_upper);
    if (!has_last && !has_first && !has_short) return 0;
    staff_batch_scope batch;
    const int r = find_user(
        has_last    ? 4
        : has_first ? 5
                    : 1,
        [&](_staff& s) {
            std::memcpy(s.dsf_last_name, last, sizeof last);
            std::memcpy(s.dsf_first_name, first, sizeof first);
            std::memcpy(s.dsf_short_name, short_upper, sizeof short_upper);
        },
        [&](const _staff& s) {
            // The user bearing both names is the one asked about: the
            // question is whether the next one shares the name. A step that
            // reaches nothing of this system answers no (the verify step
            // would have put the first user back into the buffer).
            if (has_last && has_first && tables::same(s.dsf_last_name, last) &&
                tables::same(s.dsf_first_name, first) && db_staff_next() <= 0)
                return false;
            if (has_last) return tables::same(s.dsf_last_name, last);
            if (has_first) return tables::same(s.dsf_first_name, first);
            return tables::same(s.dsf_short_name, short_upper);
        });
    return r > 0 ? 1 : 0;
}

int db_staff_find_home_phone(const char* phone) {
    return find_phone(6, &_staff::dsf_home_phone, phone) > 0 ? 1 : 0;
}

int db_staff_find_work_phone(const char* phone) {
    return find_phone(7, &_staff::dsf_work_phone, phone) > 0 ? 1 : 0;
}

int db_staff_find_work_addition(const char* text) {
    char want[16];
    string_copy_pad(want, text ? text : "", sizeof want);
    const int r = find_user(
        18, [&](_staff& s) { std::memcpy(s.dsf_work_addition, want, sizeof want); },
        [&](const _staff& s) { return tables::same(s.dsf_work_addition, want); });
    return r > 0 ? 1 : 0;
}

int db_staff_find_email(const char* email) {
    if (!string_has_text(email, 60)) return 0;
    char want[60];
    string_copy_pad_lower(want, email, sizeof want);
    const int r = find_user(
        2, [&](_staff& s) { std::memcpy(s.dsf_email, want, sizeof want); },
        [&](const _staff& s) { return tables::same(s.dsf_email, want); });
    return r > 0 ? 1 : 0;
}

int db_staff_find_alternate_id(const char* id, char* pin) {
    if (!string_has_text(id, 21)) return 0;
    char variant[21];
    string_copy_max(variant, id, sizeof variant);
    int r = find_alternate_once(variant);
    if (r <= 0) r = find_alternate_once(string_to_lower(variant));
    if (r <= 0) r = find_alternate_once(string_to_upper(variant));
    if (r <= 0) return 0;
    if (pin) string_copy_max(pin, staff_record()->dsf_pin, 11);
    return staff::getcur();
}

int db_staff_system_has_users() {
    staff_batch_scope batch;
    const int r = find_user(
        0,
        [](_staff& s) {
            tables::empty(s.dsf_pin);
            tables::empty(s.dsf_password);
        },
        [](const _staff&) { return true; });
    return r > 0 ? 1 : 0;
}

int StaffFindTopSupervisor(int start_record, int* depth) {
    int found = 0;
    int result = 1;
    const _staff* s = staff_record();
    if (!s || !string_has_text(s->dsf_reports_to, sizeof s->dsf_reports_to)) {
        result = -1;
    } else {
        int seen[kWalkMemory] = {start_record};
        int remembered = 1;
        for (;;) {
            const std::string boss = field_text(s->dsf_reports_to, kCutNone);
            if (!db_staff_find_pin(boss.c_str())) break;  // a missing supervisor
            const int record = staff::getcur();
            if (std::find(seen, seen + remembered, record) != seen + remembered) break;  // a loop
            // A chain longer than the walk remembers ends as broken.
            if (remembered == kWalkMemory) break;
            seen[remembered++] = record;
            ++found;
            if (!string_has_text(s->dsf_reports_to, sizeof s->dsf_reports_to)) {
                result = db_staff_setcur(record) > 0 ? 0 : -1;
                break;
            }
        }
    }
    if (depth) *depth = found;
    return result;
}

int StaffTopSupervisorIsList() {
    if (!staff_record()) return 0;
    const int current = staff::getcur();
    const int answer = StaffFindTopSupervisor(current, nullptr) == 0 &&
                       staff_class_is_list(staff_record()->dsf_class);
    db_staff_setcur(current);
    return answer ? 1 : 0;
}

int db_staff_pin_is_list_class(const char* pin) {
    return db_staff_find_pin(pin) && staff_class_is_list(staff_record()->dsf_class) ? 1 : 0;
}

int staff_resolve_class_list(const char* pin, char* output) {
    staff_batch_scope batch;
    if (addressed_by_choice() || !db_staff_find_pin(pin)) return 0;
    const _staff& s = *staff_record();
    table_distribution_resolve_class_list(field_text(s.dsf_class, kCutNone).c_str(),
                                          field_text(s.dsf_class_list, kCutNone).c_str(), output);
    return 1;
}

int staff_is_system_user() {
    const _staff* s = staff_record();
    if (!s) return 0;
    return tables::same_as(s->dsf_pin, STAFF_SYSADMIN_PIN) ||
                   tables::same_as(s->dsf_pin, staff_system_users[0])
               ? 1
               : 0;
}

void staff_message_group_of(char* output, const char* pin) {
    if (!output) return;
    const bool found = db_staff_find_pin(pin) != 0;
    string_copy_pad(
        output, found ? field_text(staff_record()->dsf_message_group, kCutNone).c_str() : "", 31);
}

int staff_supervisor_name(char* name, char* pin) {
    if (name) name[0] = 0;
    if (pin) string_copy_pad(pin, "", 11);
    const _staff* s = staff_record();
    if (!s) return 0;
    const int current = staff::getcur();
    if (db_staff_find_pin(field_text(s->dsf_reports_to, kCutNone).c_str())) {
        if (name) staff_key_name(name);
        if (pin) string_copy_max(pin, s->dsf_pin, 11);
    }
    return db_staff_setcur(current);
}

void staff_key_name(char* output) {
    if (!output) return;
    output[0] = 0;
    const _staff* s = staff_record();
    if (!s) return;
    std::string last = field_text(s->dsf_last_name, kCutNone);
    while (!last.empty() && last.back() == ' ') last.pop_back();
    string_copy_max(output, (last + ", " + field_text(s->dsf_first_name, kCutNone)).c_str(),
                    STAFF_KEY_NAME_SIZE);
}

int staff_find_windows_user(const char*) {
    return 0;
}
