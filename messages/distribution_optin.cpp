// System opt-in lists and recent people (see distribution_optin.h).
//
// The recent-people walk reads all of an owner's entries once (key 6 keeps
// them together): it counts them, finds the oldest and the person's own
// entry, and only then deletes and writes, so the walk never steps from a
// record it removed. Clearing deletes and finds again from the start, and
// stops at a delete that fails, which would otherwise find the same record
// for ever.
#include "messages/distribution_optin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "database/system_switches.h"
#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/small_tables.h"
#include "foundation/datetime.h"
#include "foundation/strings.h"
#include "messages/acting_user.h"
#include "messages/distribution.h"
#include "messages/table_scopes.h"

using messages_detail::current_pin_index_scope;
using messages_detail::dist_key_scope;

distribution_optin_list distribution_optin_lists[DIST_OPTIN_LIST_MAX];

namespace {

constexpr int kKeyKindListRest = 5;
constexpr int kKeyOwnerEntries = 6;
constexpr long kNoStamp = 1999999999L;
constexpr int kPrefixLength = 11;

struct fixed_web_name {
    const char* list;
    const char* web;
};
constexpr fixed_web_name kFixedWebNames[] = {
    {"SYS OPT IN WEATHER", "Weather"},
    {"SYS OPT IN SECURITY", "Security"},
    {"SYS OPT IN EVENTS", "Events"},
    {"SYS OPT IN HUMAN RESOURCES", "HumanResources"},
    {"SYS OPT IN EMPLOYEE HEALTH", "EmployeeHealth"},
    {"SYS OPT IN EDUCATION", "Education"},
    {"SYS OPT IN HICS", "HICS"},
};

bool own(const _dist& d) {
    return std::strncmp(d.res_id, db_system_code, sizeof d.res_id) == 0;
}

void fill_entry(distribution_optin_list& e, const _dist& d, long record) {
    e.record = record;
    string_copy_max(e.full_name, d.dds_list, sizeof e.full_name);
    string_copy_max(e.short_name, d.dds_list + kPrefixLength, sizeof e.short_name);
    string_trim_blanks(e.short_name);
    string_copy_max(e.web_name, e.short_name, sizeof e.web_name);
    string_replace_char(e.web_name, ' ', '_');
    for (const fixed_web_name& f : kFixedWebNames)
        if (string_compare_trimmed(e.full_name, f.list) == 0)
            string_copy_max(e.web_name, f.web, sizeof e.web_name);
    string_copy_max(e.code, d.dds_pin_420, sizeof e.code);
    string_trim_blanks(e.code);
}

// The fields of a recent-people entry for the person in the staff buffer.
void fill_recent(_dist& d, const char (&owner)[11], const char (&list)[31],
                 const char (&person)[11]) {
    const _staff& s = *db_staff_record();
    tables::put_raw(d.res_id, db_system_code);
    tables::put_raw(d.dds_kind, DIST_RECENT_PERSON);
    std::memcpy(d.dds_owner_pin, owner, sizeof owner);
    std::memcpy(d.dds_list, list, sizeof list);
    std::memcpy(d.dds_person_pin, person, sizeof person);
    char first[18], last[19];
    string_copy_max(first, s.dsf_first_name_typed, sizeof first);
    string_copy_max(last, s.dsf_last_name_typed, sizeof last);
    tables::put(d.dds_first_name, first);
    tables::put(d.dds_last_name, last);
    tables::put_raw(d.dds_code_412, "00");
    phone_letters_to_digits(list, d.dds_text_49, sizeof d.dds_text_49);
    d.dds_state = DIST_STATE_INCLUDED;
    char now[kDtsecSize];
    tables::put_raw(d.dds_dtsec, datetime_now_dtsec(now));
}

}  // namespace

void DistributionLoadOptInLists(int print_entries, int print_counts) {
    std::memset(distribution_optin_lists, 0, sizeof distribution_optin_lists);
    _dist* d = db_dist_record();
    if (!d || !db_dist_lookup_possible()) return;
    {
        dist_key_scope key(kKeyKindListRest);
        tables::put_raw(d->res_id, db_system_code);
        tables::put_raw(d->dds_kind, DIST_HEADER);
        tables::put_raw(d->dds_list, DIST_OPTIN_PREFIX);
        tables::empty(d->dds_person_pin);
        tables::empty(d->dds_last_name);
        tables::empty(d->dds_first_name);
        int filled = 0;
        for (int r = db_dist_find(); r > 0 && filled < DIST_OPTIN_LIST_MAX; r = db_dist_next()) {
            char name[31];
            string_copy_max(name, d->dds_list, sizeof name);
            if (!own(*d) || !tables::same_as(d->dds_kind, DIST_HEADER) ||
                !std::strstr(name, DIST_OPTIN_PREFIX))
                break;
            if (!string_has_text(name + kPrefixLength, 30 - kPrefixLength)) continue;
            distribution_optin_list& e = distribution_optin_lists[filled++];
            fill_entry(e, *d, db_dist_getcur());
            if (print_entries)
                std::printf("%s, %6ld, %s, %s\n", e.full_name, e.record, e.web_name, e.short_name);
        }
    }
    if (!print_counts) return;
    for (const distribution_optin_list& e : distribution_optin_lists) {
        if (e.record <= 0) break;
        std::printf("%4d: %s\n", DistributionCountMembers(e.full_name), e.full_name);
    }
}

int DistributionRememberPerson(const char* owner_pin, const char* person_pin, int clear) {
    char owner[11], person[11], acting[11], list[31];
    string_copy_pad(owner, owner_pin ? owner_pin : "", sizeof owner);
    string_copy_pad(person, person_pin ? person_pin : "", sizeof person);
    string_copy_pad(acting, acting_user.pin, sizeof acting);
    if (std::strcmp(person, acting) == 0) return -1;
    _dist* d = db_dist_record();
    if (!d || !db_dist_lookup_possible()) return 0;
    string_copy_pad(list, owner, sizeof list);
    current_pin_index_scope pin_index;
    dist_key_scope key(kKeyOwnerEntries);
    auto find_first = [&] {
        tables::put_raw(d->res_id, db_system_code);
        tables::put_raw(d->dds_kind, DIST_RECENT_PERSON);
        std::memcpy(d->dds_owner_pin, owner, sizeof owner);
        std::memcpy(d->dds_list, list, sizeof list);
        return db_dist_find();
    };
    auto is_owners = [&] {
        return own(*d) && tables::same_as(d->dds_kind, DIST_RECENT_PERSON) &&
               tables::same(d->dds_owner_pin, owner) && tables::same(d->dds_list, list);
    };
    int count = 0;
    long oldest_stamp = kNoStamp;
    int oldest = 0, existing = 0;
    for (int r = find_first(); r > 0 && is_owners();) {
        ++count;
        if (clear) {
            if (db_dist_delete() < 0) break;
            r = find_first();
            continue;
        }
        const long stamp = tables::number(d->dds_dtsec);
        if (stamp < oldest_stamp) {
            oldest_stamp = stamp;
            oldest = db_dist_getcur();
        }
        if (tables::same(d->dds_person_pin, person)) existing = db_dist_getcur();
        r = db_dist_next();
    }
    if (clear) return count;
    if (count >= DIST_RECENT_PEOPLE_MAX && oldest > 0 && db_dist_setcur(oldest) > 0) {
        db_dist_delete();
        if (existing == oldest) existing = 0;
    }
    if (db_staff_find_pin(person)) {
        if (existing > 0 && db_dist_setcur(existing) > 0) {
            fill_recent(*d, owner, list, person);
            db_dist_write();
        } else {
            std::memset(d, 0, sizeof *d);
            fill_recent(*d, owner, list, person);
            db_distr_add();
        }
    }
    return count;
}
