// The link table module (see link.h).
//
// Every operation runs inside a link_code_scope: the system code is "~L~"
// while it runs and the running system's code again on every way out. The
// look-ups fill key 3 (system code and link PIN, the creation time cleared)
// and accept the record reached only when the find reached one and it holds
// the searched PIN; over the server link the record never comes back, so
// they answer not found without a request (lookup_possible).
#include "database/tables/people/link.h"

#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_members.h"
#include "database/tables/core/table_template.h"
#include "database/tables/people/cust.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_edit.h"
#include "database/tables/system/syspa.h"
#include "foundation/datetime.h"
#include "foundation/strings.h"

namespace {

struct link_table : table_traits {
    static constexpr int database = LINK_DATABASE;
    static constexpr int record_size = LINK_RECORD_SIZE;
    static constexpr const char* config_key = "LINKISAM";
    static constexpr const char* prefix = "db_link_";
    static inline table_state state{};
};
using links = table_accessor<link_table>;

constexpr char kLinkCode[] = "~L~";
// A search key that sorts after every link PIN ("_" and digits).
constexpr char kAfterLinkPins[] = "~";
constexpr char kFirstPin[] = "_000000000";

char g_reference[11] = "";
// The code that was running when the switch was last set: put back when the
// system-parameter record cannot say.
char g_code_before[4] = "";

_link* R() {
    return static_cast<_link*>(links::st().record);
}

bool own(const _link& l) {
    return std::strncmp(l.res_id, kLinkCode, sizeof l.res_id) == 0;
}

// "~L~" for the life of an operation, the running system's code after it.
struct link_code_scope {
    bool switched = !link_system_code_active();
    link_code_scope() {
        if (switched) link_set_system_code();
    }
    ~link_code_scope() {
        if (switched) link_restore_system_code();
    }
};

// The creation time, the second stamp and the descending key of the
// creation time.
void stamp(_link& l) {
    datetime_now_dtsec(l.dlk_created);
    std::memcpy(l.dlk_stamp2, l.dlk_created, sizeof l.dlk_stamp2);
    std::memcpy(l.dlk_sort, l.dlk_created, sizeof l.dlk_sort);
    db_descending_key(l.dlk_sort);
}

// Key 3 filled for a link PIN of the link system.
void fill_key(_link& l, const char* pin) {
    std::memcpy(l.res_id, kLinkCode, sizeof l.res_id);
    tables::put(l.dlk_pin, pin);
    l.dlk_created[0] = 0;
}

// The record number of the link record of the PIN (compared as given), or
// 0; runs under the caller's scope.
int find_pin(const char* pin) {
    if (!R() || !links::lookup_possible()) return 0;
    links::setkey(3);
    _link& l = *R();
    fill_key(l, pin);
    const char* want = pin ? pin : "";
    const int r = links::lookup([&](const char*) {
        return own(l) && std::strncmp(l.dlk_pin, want, sizeof l.dlk_pin) == 0;
    });
    return r > 0 ? db_link_getcur() : 0;
}

}  // namespace

_link* db_link_record() {
    return R();
}

TG_DEFINE_MEMBERS(db_link_, links)

int db_link_add() {
    if (_link* l = R()) stamp(*l);
    return links::add();
}
int db_link_add_raw() {
    return links::add_raw();
}
int db_link_next_raw() {
    return links::next_raw();
}
int db_link_start_raw() {
    return links::start_raw();
}
int db_link_write_local() {
    return links::write_local();
}

int link_table_in_use() {
    return R() ? 1 : 0;
}

// ---- the system-code switch ----

void link_set_system_code() {
    if (!link_system_code_active())
        std::memcpy(g_code_before, db_system_code, sizeof g_code_before);
    string_copy_max(db_system_code, kLinkCode, sizeof db_system_code);
}

void link_restore_system_code() {
    if (const _syspa* sp = db_syspa_record())
        string_copy_max(db_system_code, sp->res_id, sizeof db_system_code);
    else if (g_code_before[0])
        string_copy_max(db_system_code, g_code_before, sizeof db_system_code);
}

int link_system_code_active() {
    return std::strncmp(db_system_code, kLinkCode, sizeof db_system_code) == 0 ? 1 : 0;
}

int link_is_link_pin(const char* pin) {
    return pin && pin[0] == '_' && !std::strstr(pin, "_GPA") ? 1 : 0;
}

// ---- operations ----

int link_find_pin(const char* pin) {
    link_code_scope code;
    return find_pin(pin);
}

int link_touch(const char* pin) {
    link_code_scope code;
    if (!find_pin(pin)) return 0;
    _link& l = *R();
    // The oldest stamp drops out; the others move one slot up.
    std::memmove(l.dlk_history[1], l.dlk_history[0],
                 sizeof l.dlk_history - sizeof l.dlk_history[0]);
    datetime_now_dtsec(l.dlk_history[0]);
    return db_link_write();
}

void link_next_pin(char* output) {
    link_code_scope code;
    string_copy_max(output, kFirstPin, 12);
    if (!R() || !links::lookup_possible()) return;
    links::setkey(3);
    _link& l = *R();
    fill_key(l, kAfterLinkPins);
    // The highest link PIN is the record before the first one past them all,
    // or the last record when nothing follows them.
    int r = links::find_raw();
    r = r > 0 ? links::prev() : links::end();
    if (r <= 0 || !own(l) || l.dlk_pin[0] != '_') return;
    char pin[12];
    string_copy_max(pin, l.dlk_pin, 11);
    string_trim_blanks(pin);
    string_increment_number(pin + 1, 1);
    string_copy_max(output, pin, 12);
}

void link_set_reference(const char* text) {
    string_copy_pad(g_reference, text ? text : "", sizeof g_reference);
}

void link_fill_record(const char* link_pin, const char* owner_pin) {
    if (!R()) return;
    _link& l = *R();
    const staff_editing& e = staff_edit_fields();
    string_copy_max(l.res_id, db_system_code, sizeof l.res_id);
    string_copy_pad_upper(l.dlk_first, e.first_name, sizeof l.dlk_first);
    string_copy_pad_upper(l.dlk_last, e.last_name, sizeof l.dlk_last);
    tables::put(l.dlk_owner_pin, owner_pin);
    tables::put(l.dlk_pin, link_pin);
    tables::put(l.dlk_membership, e.membership);
    tables::put(l.dlk_reference, "");
    stamp(l);
}

void link_staff_defaults() {
    _staff* s = db_staff_record();
    if (!s) return;
    s->dsf_opt_886[2] = 2;  // 888
    s->dsf_opt_763 = 2;
    s->dsf_opt_896[3] = 2;  // 899
    s->dsf_opt_1099 = 2;
    string_copy_max(s->dsf_class, "NUN", sizeof s->dsf_class);
    tables::put(s->dsf_sign_group, "NO SIGNS");
}

int link_create_user(const char* owner_pin, int existing) {
    link_code_scope code;
    _staff* s = db_staff_record();
    if (!s || !R()) return -1;
    char pin[12];
    if (existing)
        string_copy_pad(pin, std::string(s->dsf_pin, strnlen(s->dsf_pin, 10)).c_str(), 11);
    else
        link_next_pin(pin);
    // Calls from the user's numbers reach the owner.
    staff_editing& e = staff_edit_fields();
    struct phone {
        const char* number;
        int width;
    };
    const phone phones[] = {
        {e.work_phone, 16}, {e.cell_phone, 10}, {e.home_phone, 10}, {e.other_phone, 10}};
    for (const phone& p : phones)
        if (string_has_text(p.number, p.width) && !db_cust_number_exists(p.number))
            db_cust_add_voice_mail(e.last_name, e.first_name, p.number, owner_pin);
    std::memset(s, 0, sizeof *s);
    StaffStoreEditFields(0, 1, "", 0, 1);
    char cut[11];
    string_copy_max(cut, pin, sizeof cut);
    tables::put(s->dsf_pin, cut);
    link_staff_defaults();
    if (existing) return db_staff_write() < 0 ? -1 : 0;
    // A user that was not filed gets no link record.
    const int added = db_staff_add();
    if (added <= 0) return added < 0 ? added : -1;
    link_fill_record(cut, owner_pin);
    tables::put(R()->dlk_reference, g_reference);
    const int linked = db_link_add();
    return linked < 0 ? linked : 0;
}

int link_delete_user() {
    link_code_scope code;
    _staff* s = db_staff_record();
    if (!s) return 0;
    db_staff_delete();
    char pin[11];
    string_copy_pad(pin, std::string(s->dsf_pin, strnlen(s->dsf_pin, 10)).c_str(), sizeof pin);
    if (find_pin(pin)) db_link_delete();
    return 0;
}

int link_find_customer(const char* number_text) {
    link_code_scope code;
    // The customer look-up by number leaves the record reached current.
    db_cust_number_exists(number_text);
    return 0;
}
