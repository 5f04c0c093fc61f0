// Distribution lists (see distribution.h).
//
// Look-ups fill the key fields of the record buffer, empty the fields that
// follow them in the key (so the find lands on the first record of the run),
// find, and compare what they reached. Every look-up selects the caller's key
// again on its way out. The membership test runs inside the step filters of
// the list, message and staff tables, so it leaves the staff record and the
// header it read current again and never lets the staff filter run on its
// own reads (batch mode).
#include "messages/distribution.h"

#include <cstdio>
#include <cstring>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/people/staff_vocabulary.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/system/syspa.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/acting_user.h"
#include "messages/table_scopes.h"
#include "messages/variable_definitions.h"

using messages_detail::current_pin_index_scope;
using messages_detail::dist_key_scope;
using messages_detail::staff_batch_scope;

// Keys 8, 13, 14 and 17 order the users as the sort kinds name; keys 1 and 16
// of the staff table hold other orders, so "Org, Group, Last name, First"
// and "Org, First name, Last name" are ordered by keys 19 and 20.
const distribution_sort_kind distribution_sort_kinds[DIST_SORT_KIND_COUNT + 1] = {
    {4, "Last name, First name"},
    {5, "First name, Last name"},
    {8, "Org, Dept, Last name, First"},
    {13, "Org, Last name, First name"},
    {14, "Org, User Level, Last name, First"},
    {19, "Org, Group, Last name, First"},
    {20, "Org, First name, Last name"},
    {17, "Org, Dept, User Level, Last, First"},
    {0, "Additional People Only"},
    {-1, nullptr},
};

namespace {

constexpr int kKeyOwner = 0;
constexpr int kKeyKindList = 2;
constexpr int kKeyKindListRest = 5;
constexpr int kKeyPerson = 7;
constexpr int kKeyPersonEntries = 9;
constexpr int kKeyCoded = 11;
constexpr const char* kSysadmin = "SYSADMIN  ";

int g_view_by_org = 0;

_dist* buffer() {
    _dist* d = db_dist_record();
    return d && db_dist_lookup_possible() ? d : nullptr;
}

bool own(const _dist& d) {
    return std::strncmp(d.res_id, db_system_code, sizeof d.res_id) == 0;
}

// The kind, list and rest of key 5 for a find that lands on the first record
// of the kind and list (or of the PIN, when one is given).
void fill_kind_list(_dist& d, const char* kind, const char (&list)[31], const char* pin) {
    tables::put_raw(d.res_id, db_system_code);
    tables::put_raw(d.dds_kind, kind);
    std::memcpy(d.dds_list, list, sizeof list);
    if (pin)
        tables::put(d.dds_person_pin, pin);
    else
        tables::empty(d.dds_person_pin);
    tables::empty(d.dds_last_name);
    tables::empty(d.dds_first_name);
}

bool is_kind_list(const _dist& d, const char* kind, const char (&list)[31]) {
    return own(d) && tables::same_as(d.dds_kind, kind) && tables::same(d.dds_list, list);
}

template <size_t N>
bool has_text(const char (&field)[N]) {
    return string_has_text(field, int(N));
}

// One criterion of a header after substitution: the user's own value for
// "#sender_...", the acting user's for "#active_...".
template <size_t N>
void substitute(char (&criterion)[N], const char* sender_name, const char (&user_value)[N],
                const char* active_name, const char* active_value) {
    if (string_compare_n_trimmed(criterion, sender_name, int(N)) == 0)
        std::memcpy(criterion, user_value, N);
    else if (string_compare_n_trimmed(criterion, active_name, int(N)) == 0)
        string_copy_max(criterion, active_value, int(N));
}

// The logical answer of a header with sort kind 2 to 7 for the user in the
// staff buffer.
int logical_member(const _dist& header, const _staff& user) {
    namespace v = system_message_variables;
    const int kind = header.dds_sort_kind;
    char org[31], dept[16], group[31];
    std::memcpy(org, header.dds_text_376, sizeof org);
    std::memcpy(dept, header.dds_text_274, sizeof dept);
    std::memcpy(group, header.dds_group, sizeof group);
    substitute(org, v::sender_org, user.dsf_membership, v::active_org, acting_user.active_org);
    substitute(dept, v::sender_dept, user.dsf_text_194, v::active_dept, acting_user.active_dept);
    substitute(group, v::sender_group, user.dsf_text_732, v::active_group,
               acting_user.active_group);

    if (!(has_text(group) &&
          field_text(group, sizeof group - 1) == field_text(user.dsf_text_732, 31)) &&
        kind == 5)
        return DIST_NOT_MEMBER;
    if (!(has_text(dept) &&
          field_text(dept, sizeof dept - 1) == field_text(user.dsf_text_194, 16)) &&
        (kind == 2 || kind == 7))
        return DIST_NOT_MEMBER;
    const bool class_set = has_text(header.dds_class);
    const bool class_equal =
        class_set &&
        field_text(header.dds_class, sizeof header.dds_class - 1) == field_text(user.dsf_class, 4);
    const bool class_waived = class_set && !class_equal && DistributionViewByOrgApplies();
    if (!class_equal && !class_waived && (kind == 4 || kind == 7)) return DIST_NOT_MEMBER;
    return has_text(org) && field_text(org, sizeof org - 1) == field_text(user.dsf_membership, 31)
               ? DIST_MEMBER
               : DIST_NOT_MEMBER;
}

}  // namespace

int DistributionLogicalMember(const _dist& header, const _staff& user) {
    return logical_member(header, user);
}

void DistributionFillPersonEntry(_dist& d, const char (&list)[31], const char (&pin)[11],
                                 const _staff& user, int state) {
    std::memset(&d, 0, sizeof d);
    tables::put_raw(d.res_id, db_system_code);
    tables::put_raw(d.dds_kind, DIST_PERSON);
    tables::put_raw(d.dds_code_408, " ");
    std::memcpy(d.dds_list, list, sizeof list);
    std::memcpy(d.dds_person_pin, pin, sizeof pin);
    char last[19], first[18];
    string_copy_max(last, user.dsf_last_name, sizeof last);
    string_copy_max(first, user.dsf_first_name, sizeof first);
    tables::put(d.dds_last_name, last);
    tables::put(d.dds_first_name, first);
    d.dds_state = uint8_t(state);
    tables::put_raw(d.dds_code_412, "00");
}

int DistributionListLookup(const char* list) {
    if (!string_has_text(list, 30)) return 0;
    _dist* d = buffer();
    if (!d) return 0;
    // The caller's key is put back here, not by a scope: a key select that
    // fails restarts the table, which reads the first record into the
    // buffer, and a header found is then no longer there to be read.
    const int previous = db_dist_getkey();
    db_dist_setkey(kKeyKindListRest);
    char name[31];
    string_copy_pad(name, list, sizeof name);
    fill_kind_list(*d, DIST_HEADER, name, nullptr);
    const int found = db_dist_find();
    const int answer = found < 0 ? -1 : found > 0 && is_kind_list(*d, DIST_HEADER, name) ? 1 : 0;
    const _dist header = *d;
    if (db_dist_setkey(previous) < 0) return -1;
    if (answer == 1 && std::memcmp(d, &header, sizeof header) != 0) return -1;
    return answer;
}

int DistributionListExists(const char* list) {
    return DistributionListLookup(list) == 1 ? 1 : 0;
}

int DistributionRestrictionAdmits(const char* pin, const char* list) {
    const int header = DistributionListLookup(list);
    if (header == 0) return 1;
    if (header < 0) return 0;
    return DistributionIsMember(pin, list) != DIST_NOT_MEMBER ? 1 : 0;
}

int DistributionIsMember(const char* pin, const char* list) {
    char padded_pin[11], padded_list[31];
    string_copy_pad(padded_pin, pin ? pin : "", sizeof padded_pin);
    string_copy_pad(padded_list, list ? list : "", sizeof padded_list);
    if (!string_has_text(padded_list, 30)) return DIST_MEMBER;
    if (std::strcmp(padded_pin, kSysadmin) == 0) return DIST_MEMBER;

    const int staff_record = db_staff_getcur();
    int answer = DIST_NOT_MEMBER;
    // A read that failed on the way (the header, the user, an entry that
    // excludes the user) could turn a stranger or an excluded user into a
    // member: whatever could not be read, the answer is "not a member".
    const db_read_watch reads;
    {
        staff_batch_scope batch;
        current_pin_index_scope pin_index;
        if (!DistributionListExists(padded_list)) {
            answer = DIST_NOT_MEMBER;
        } else {
            const int header_record = db_dist_getcur();
            const _dist header = *db_dist_record();
            if (db_staff_find_pin(padded_pin)) {
                const int kind = header.dds_sort_kind;
                if (kind <= 1)
                    answer = DIST_MEMBER;
                else if (kind >= 8)
                    answer = DIST_NOT_MEMBER;
                else
                    answer = logical_member(header, *db_staff_record());
            }
            // Explicit entries decide last; an entry that could not be read
            // may be the one that excludes the user.
            const int state = DistributionPersonState(padded_pin, padded_list);
            if (state == DIST_STATE_INCLUDED) answer = DIST_MEMBER;
            if (state == DIST_STATE_EXCLUDED || state < 0) answer = DIST_NOT_MEMBER;
            db_dist_setcur(header_record);
        }
    }
    if (staff_record > 0) db_staff_setcur(staff_record);
    if (reads.failed() && answer != DIST_NOT_MEMBER) {
        log_printf(3, 1, "",
                   "DistributionIsMember(): ERROR: the membership of PIN %s in '%s' could not be "
                   "read (a read of the tables failed): not a member",
                   field_text(padded_pin, 10).c_str(), field_text(padded_list, 30).c_str());
        answer = DIST_NOT_MEMBER;
    }
    return answer;
}

int DistributionListHasMember(const char* list, const char* pin) {
    return DistributionListExists(list) && DistributionIsMember(pin, list) == DIST_MEMBER ? 1 : 0;
}

int DistributionInSystemList(const char* pin) {
    const _syspa* s = db_syspa_record();
    if (!s) return 0;
    char list[31];
    string_copy_max(list, s->member_list, sizeof list);
    return DistributionIsMember(pin, list) == DIST_MEMBER ? 1 : 0;
}

int DistributionPersonState(const char* pin, const char* list) {
    _dist* d = buffer();
    if (!d) return 0;
    dist_key_scope key(kKeyKindListRest);
    char name[31], padded_pin[11];
    string_copy_pad(name, list ? list : "", sizeof name);
    string_copy_pad(padded_pin, pin ? pin : "", sizeof padded_pin);
    fill_kind_list(*d, DIST_PERSON, name, padded_pin);
    int r = db_dist_find();
    for (; r > 0 && is_kind_list(*d, DIST_PERSON, name); r = db_dist_next()) {
        // Key 5 orders a list's entries by PIN: past the PIN's run there are
        // no more of its entries.
        if (!tables::same(d->dds_person_pin, padded_pin)) break;
        if (d->dds_state == DIST_STATE_INCLUDED || d->dds_state == DIST_STATE_EXCLUDED)
            return d->dds_state;
    }
    return r < 0 ? -1 : 0;
}

int DistributionFindPerson(const char* list, const char* pin) {
    _dist* d = buffer();
    if (!d) return 0;
    dist_key_scope key(kKeyPerson);
    char name[31];
    string_copy_pad(name, list ? list : "", sizeof name);
    fill_kind_list(*d, DIST_PERSON, name, pin ? pin : "");
    const int found = db_dist_find();
    if (found < 0) return -1;
    return found > 0 && is_kind_list(*d, DIST_PERSON, name) && pin &&
                   std::strncmp(d->dds_person_pin, pin, sizeof d->dds_person_pin) == 0
               ? 1
               : 0;
}

int DistributionPersonAdditionalPeopleUpdate(const char* list, const char* pin, int opt_in) {
    _dist* d = db_dist_record();
    if (!d) return 0;
    current_pin_index_scope pin_index;
    char padded_pin[11], name[31];
    string_copy_pad(padded_pin, pin ? pin : "", sizeof padded_pin);
    string_copy_pad(name, list ? list : "", sizeof name);
    const int entry = DistributionFindPerson(name, padded_pin);
    if (entry < 0) {
        // Whether the user has an entry is not known: an add could make a
        // second one, a delete would take whatever record is current.
        log_printf(3, 1, "", "DistributionPersonAdditionalPeopleUpdate() read error LIST=%s PIN=%s",
                   name, padded_pin);
        return 0;
    }
    const bool found = entry == 1;
    if (opt_in && !found && db_staff_find_pin(padded_pin)) {
        const _staff& s = *db_staff_record();
        log_printf(3, 2, "", "User %s Opt IN of %s", padded_pin, name);
        DistributionFillPersonEntry(*d, name, padded_pin, s, DIST_STATE_INCLUDED);
        if (db_distr_add() <= 0)
            log_printf(3, 1, "", "DistributionPersonAdditionalPeopleUpdate() error LIST=%s PIN=%s",
                       name, padded_pin);
    } else if (!opt_in && found && d->dds_state != DIST_STATE_EXCLUDED) {
        // An excluding entry keeps the user out of the list: deleting it
        // would let the list's own criteria take the user in again.
        log_printf(3, 2, "", "User %s Opt OUT of %s", padded_pin, name);
        if (db_dist_delete() < 0)
            log_printf(3, 1, "",
                       "DistributionPersonAdditionalPeopleUpdate() delete error LIST=%s PIN=%s",
                       name, padded_pin);
    }
    return 0;
}

int DistributionExcludedPins(const char* list, char* text, int size) {
    _dist* d = buffer();
    if (!d || !text || size < 1) return 0;
    dist_key_scope key(kKeyKindList);
    // The entries store the name blank-padded: a trimmed name (as a user's
    // list field reads trimmed) names the same list.
    char name[31];
    string_copy_pad(name, list ? list : "", sizeof name);
    tables::put_raw(d->res_id, db_system_code);
    tables::put_raw(d->dds_kind, DIST_PERSON);
    std::memcpy(d->dds_list, name, sizeof name);
    int count = 0;
    for (int r = db_dist_find(); r > 0 && is_kind_list(*d, DIST_PERSON, name); r = db_dist_next()) {
        if (d->dds_state != DIST_STATE_EXCLUDED) continue;
        char piece[13];
        char pin[11];
        string_copy_max(pin, d->dds_person_pin, sizeof pin);
        std::snprintf(piece, sizeof piece, "%s,", pin);
        string_append_max(text, piece, size);
        ++count;
    }
    return count;
}

int DistributionCountMembers(const char* list) {
    _dist* d = buffer();
    if (!d) return 0;
    dist_key_scope key(kKeyKindListRest);
    char name[31];
    string_copy_pad(name, list ? list : "", sizeof name);
    std::memset(d, 0, sizeof *d);
    fill_kind_list(*d, DIST_PERSON, name, nullptr);
    int count = 0;
    for (int r = db_dist_find(); r > 0 && is_kind_list(*d, DIST_PERSON, name); r = db_dist_next())
        if (d->dds_state != DIST_STATE_EXCLUDED) ++count;
    return count;
}

int DistributionResolveClassList(const char* class_code, const char* list, char* result) {
    if (!result) return 0;
    result[0] = 0;
    if (staff_class_is_list(class_code)) {
        if (DistributionListExists(list))
            string_copy_max(result, db_dist_record()->dds_text_165, 31);
    } else {
        string_copy_max(result, list ? list : "", 31);
    }
    return string_has_text(result, 30) ? 1 : 0;
}

int DistributionFindEntry(const char* kind, const char* name) {
    _dist* d = buffer();
    if (!d) return 0;
    dist_key_scope key(kKeyKindListRest);
    char padded[31], two[3];
    string_copy_pad(padded, name ? name : "", sizeof padded);
    string_copy_max(two, kind ? kind : "", sizeof two);
    fill_kind_list(*d, two, padded, nullptr);
    return db_dist_find() > 0 && is_kind_list(*d, two, padded) ? 1 : 0;
}

int DistributionFindCodeEntry(const char* pin, const char* code) {
    _dist* d = buffer();
    if (!d || !pin) return 0;
    dist_key_scope key(kKeyCoded);
    char two[3];
    string_copy_max(two, code ? code : "", sizeof two);
    tables::put_raw(d->res_id, db_system_code);
    tables::put_raw(d->dds_kind, DIST_CODED_ENTRY);
    tables::put(d->dds_person_pin, pin);
    tables::put_raw(d->dds_code_412, two);
    return db_dist_find() > 0 && own(*d) && tables::same_as(d->dds_kind, DIST_CODED_ENTRY) &&
                   std::strncmp(d->dds_person_pin, pin, sizeof d->dds_person_pin) == 0 &&
                   std::strncmp(d->dds_code_412, two, sizeof d->dds_code_412) == 0
               ? 1
               : 0;
}

int DistributionDeleteOwnedRecords(const char* owner_pin) {
    _dist* d = buffer();
    // Person entries and headers have no owner: a blank owner would take
    // every one of them with it.
    if (!d || !string_has_text(owner_pin, 10)) return 0;
    dist_key_scope key(kKeyOwner);
    char owner[11];
    string_copy_pad(owner, owner_pin, sizeof owner);
    int count = 0;
    for (;;) {
        tables::put_raw(d->res_id, db_system_code);
        std::memcpy(d->dds_owner_pin, owner, sizeof owner);
        tables::empty(d->dds_list);
        tables::empty(d->dds_last_name);
        tables::empty(d->dds_first_name);
        if (db_dist_find() <= 0 || !own(*d) || !tables::same(d->dds_owner_pin, owner)) break;
        // A record that will not go would be found again and again.
        if (db_dist_delete() < 0) break;
        ++count;
    }
    return count;
}

int DistributionUpdatePersonEntries(const char* old_pin, const char* new_pin) {
    _dist* d = buffer();
    const _staff* s = db_staff_record();
    if (!d || !s) return 0;
    dist_key_scope key(kKeyPersonEntries);
    char old_padded[11], new_padded[11];
    string_copy_pad(old_padded, old_pin ? old_pin : "", sizeof old_padded);
    string_copy_pad(new_padded, new_pin ? new_pin : "", sizeof new_padded);
    const bool moves = std::strcmp(old_padded, new_padded) != 0;
    auto find_first = [&] {
        tables::put_raw(d->res_id, db_system_code);
        tables::put_raw(d->dds_kind, DIST_PERSON);
        std::memcpy(d->dds_person_pin, old_padded, sizeof old_padded);
        return db_dist_find();
    };
    int written = 0;
    for (int r = find_first(); r > 0; r = moves ? find_first() : db_dist_next()) {
        if (!own(*d) || !tables::same_as(d->dds_kind, DIST_PERSON) ||
            !tables::same(d->dds_person_pin, old_padded))
            break;
        const int current = db_dist_getcur();
        if (current == written) break;
        std::memcpy(d->dds_person_pin, s->dsf_pin, sizeof d->dds_person_pin);
        char last[19], first[18];
        string_copy_max(last, s->dsf_last_name, sizeof last);
        string_copy_max(first, s->dsf_first_name, sizeof first);
        tables::put(d->dds_last_name, last);
        tables::put(d->dds_first_name, first);
        if (db_dist_write() < 0) break;
        written = current;
    }
    return 0;
}

int DistributionSetViewByOrg(const char* list, int value) {
    char name[31];
    string_copy_max(name, list ? list : "", sizeof name);
    string_trim_blanks(name);
    if (std::strcmp(name, "VIEW BY ORG LISTS") == 0 ||
        std::strcmp(name, "VIEW BY ORG DEPT LISTS") == 0)
        g_view_by_org = value;
    return value;
}

int DistributionViewByOrgApplies() {
    const _staff* s = db_staff_record();
    return g_view_by_org && s && staff_class_is_list(s->dsf_class) ? 1 : 0;
}

const char* DistributionLetterDText(const char* text) {
    return text && std::strcmp(text, "D") == 0 ? "yes" : "no";
}
