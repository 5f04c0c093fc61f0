// The list rights test (see list_rights.h).
//
// The test runs inside the step filters of three tables: it must leave every
// buffer and position a filtered walk relies on as it found them. The list
// table's key, current record and buffer are saved around its look-up; the
// staff record is put back by the membership test; the message and staff
// tables are only read through other tables' look-ups.
#include "messages/dialing_rules.h"
#include "messages/list_rights.h"

#include <cstring>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_support.h"
#include "database/tables/people/list.h"
#include "database/tables/people/sort.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_vocabulary.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/acting_user.h"
#include "messages/distribution.h"
#include "messages/lists.h"
#include "messages/table_scopes.h"

using messages_detail::list_filter_off_scope;

namespace {

constexpr int kSortClassOffset = 284;
constexpr int kSortListOffset = 526;

char g_pin[11] = "          ";
char g_class[4] = "   ";
const unsigned char* g_sort_record = nullptr;

// Which list of the object the test reads, and the differences between the
// two forms of the test.
enum class against { restricting, owner };

// The list table as a filtered walk left it: key, current record, buffer.
class list_state_keeper {
  public:
    list_state_keeper() {
        if (const _list* l = db_list_record()) {
            saved_ = *l;
            have_ = true;
            key_ = db_list_getkey();
            current_ = db_list_getcur();
        }
    }
    ~list_state_keeper() {
        if (!have_ || !db_list_record()) return;
        db_list_setkey(key_);
        if (current_ > 0) db_list_setcur(current_);
        *db_list_record() = saved_;
    }
    list_state_keeper(const list_state_keeper&) = delete;
    list_state_keeper& operator=(const list_state_keeper&) = delete;

  private:
    _list saved_{};
    bool have_ = false;
    int key_ = 0;
    int current_ = 0;
};

// The look-up of a list kind by name, or null for a kind the test does not
// look up.
using lookup_fn = int (*)(const char* name, const char* owner);
struct kind_lookup {
    int kind;
    lookup_fn find;
};
const kind_lookup kLookups[] = {
    {1, [](const char* n, const char*) { return ListFindSignGroup(n); }},
    {2, [](const char* n, const char*) { return ListFindDirectory(n); }},
    {4, [](const char* n, const char*) { return ListFindDepartment(n); }},
    {5, [](const char* n, const char*) { return ListFindOwnerGroup(n); }},
    {11, [](const char* n, const char* o) { return ListFindRoom(n, o); }},
    {12, [](const char* n, const char*) { return ListFindSite(n); }},
    {18, [](const char* n, const char*) { return ListFindAudioGroup(n); }},
    {20, [](const char* n, const char*) { return ListFindArchiveDirectory(n); }},
    {32, [](const char* n, const char*) { return ListFindUserListByName(n); }},
};

lookup_fn lookup_of(int kind) {
    for (const kind_lookup& k : kLookups)
        if (k.kind == kind) return k.find;
    return nullptr;
}

// The rank of the rights user's class. A code the class table does not know
// would rank above "MGR" and pass every class test: it ranks below the last
// class instead.
int user_rank() {
    const int i = staff_class_index(g_class);
    return i < 0 ? STAFF_CLASS_COUNT : i;
}

bool blank_user() {
    return !string_has_text(g_pin, 10);
}

// The last step: a restricting list that exists admits its members only,
// and one that cannot be read admits nobody.
int admitted_by(const char* list) {
    return DistributionRestrictionAdmits(g_pin, list);
}

// The class code and list field of the user or sort record a selector names;
// false when there is no such record.
bool record_class_and_list(int selector, char (&klass)[4], char (&list)[31]) {
    if (selector == LIST_RIGHTS_USER_RECORD) {
        const _staff* s = db_staff_record();
        if (!s) return false;
        string_copy_max(klass, s->dsf_class, sizeof klass);
        string_copy_max(list, s->dsf_class_list, sizeof list);
        return true;
    }
    // The sort table's own buffer, unless a record was registered.
    const unsigned char* sort =
        g_sort_record ? g_sort_record : reinterpret_cast<const unsigned char*>(db_sort_record());
    if (!sort) return false;
    string_copy_max(klass, reinterpret_cast<const char*>(sort + kSortClassOffset),
                    sizeof klass);
    string_copy_max(list, reinterpret_cast<const char*>(sort + kSortListOffset),
                    sizeof list);
    return true;
}

int decide(int selector, const char* name, const char* owner, against which) {
    char list[31] = "";
    if (selector == LIST_RIGHTS_USER_RECORD || selector == LIST_RIGHTS_SORT_RECORD) {
        char klass[4], field[31];
        if (!record_class_and_list(selector, klass, field)) return 1;
        if (which == against::owner)
            string_copy_max(list, field, sizeof list);
        else
            DistributionResolveClassList(klass, field, list);
        return admitted_by(list);
    }
    if (selector == LIST_RIGHTS_RESTRICTING) {
        if (!string_has_text(name, 30)) return 1;
        string_copy_max(list, name, sizeof list);
        return admitted_by(list);
    }
    if (which == against::owner && selector == LIST_AUDIO_GROUP) return 1;
    const lookup_fn find = lookup_of(selector);
    if (!find) return 1;
    {
        list_state_keeper keep;
        if (find(name ? name : "", owner ? owner : "") <= 0) return 1;
        const _list& l = *db_list_record();
        string_copy_max(list, which == against::owner ? l.dls_owner_list : l.dls_restrict_list,
                        sizeof list);
        if (staff_class_index(l.dls_class) < user_rank()) return 0;
        if (which == against::restricting && selector == LIST_ORGANISATION &&
            string_has_text(l.dls_list2, 30) && string_has_text(acting_user.organisation, 30) &&
            string_compare_n_trimmed(l.dls_list2, acting_user.organisation, 30) == 0)
            return 1;
    }
    return admitted_by(list);
}

// A read that failed while the test looked (the list, its restricting
// distribution list, the user's membership) is no "no such list": what could
// not be read is refused, and the refusal is logged, so a table that cannot
// be read never opens what a restriction closes.
int test(int selector, const char* name, const char* owner, against which) {
    list_filter_off_scope off;
    if (blank_user()) return 1;
    const db_read_watch reads;
    const int answer = decide(selector, name, owner, which);
    if (!reads.failed()) return answer;
    log_printf(3, 1, "",
               "ListUserMayUse(): ERROR: the rights of PIN %s to %d '%s' could not be read "
               "(a read of the tables failed): refused",
               field_text(g_pin, 10).c_str(), selector, field_text(name ? name : "", 30).c_str());
    return 0;
}

}  // namespace

void ListSetRightsUser(const char* pin, const char* class_code) {
    string_copy_pad(g_pin, pin ? pin : "", sizeof g_pin);
    string_copy_pad(g_class, class_code ? class_code : "", sizeof g_class);
}

void ListRightsFilterSuspend() {
    list_filter_off = 1;
}
void ListRightsFilterResume() {
    list_filter_off = 0;
}

int ListUserMayUse(int kind_or_selector, const char* name, const char* owner) {
    return test(kind_or_selector, name, owner, against::restricting);
}

int ListUserMayUseByOwner(int kind_or_selector, const char* name, const char* owner) {
    return test(kind_or_selector, name, owner, against::owner);
}

void ListSetSortRecord(const void* record) {
    g_sort_record = static_cast<const unsigned char*>(record);
}

void messages_register_table_services() {
    table_services s = db_table_services();
    s.list_user_may_use = ListUserMayUse;
    s.distribution_resolve_class_list = DistributionResolveClassList;
    s.find_owner_group = ListFindOwnerGroup;
    s.create_list_type = CreateListType;
    s.distribution_delete_owned_records = DistributionDeleteOwnedRecords;
    s.check_dialing_rule = ListCheckDialingRule;
    db_register_table_services(&s);
}
