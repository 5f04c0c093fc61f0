// The list and class tables.
#include "database/tables/people/list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/record_files.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_template.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/syspa.h"
#include "platform/paths.h"

int list_filter_off = 0;

namespace {

struct list_table : table_traits {
    static constexpr int database = 23;
    static constexpr int record_size = 660;
    static constexpr const char* config_key = "LISTISAM";
    static constexpr const char* prefix = "db_list_";
    static inline table_state state{};
};
using list = table_accessor<list_table>;
static_assert(sizeof(_list) == list_table::record_size);

struct class_table : table_traits {
    static constexpr int database = 16;
    static constexpr int record_size = 2436;
    static constexpr const char* config_key = "CLASISAM";
    static constexpr const char* prefix = "db_class_";
    static constexpr bool add_note = false;
    static inline table_state state{};
};
using klass = table_accessor<class_table>;
static_assert(sizeof(_class) == class_table::record_size);

_list* L() {
    return static_cast<_list*>(list_table::state.record);
}
_class* C() {
    return static_cast<_class*>(class_table::state.record);
}

int filtered(int command, int result) {
    if (list::remote() && !talvik_second_remote_mode) return result;
    return db_list_skip_hidden(command, result);
}

template <size_t N>
void copy_staff(char (&field)[N], const char (&staff_field)[N]) {
    std::memcpy(field, staff_field, N);
    field[N - 1] = 0;
}

// The fields a header shares with its source and the caller's text and PIN.
void fill_header(_class& c, const _class& source, const char* text, const char* pin) {
    tables::put_raw(c.res_id, db_system_code);
    tables::put(c.dcl_kind, "H");
    tables::put(c.dcl_alt_id, text);
    tables::put(c.dcl_pin, pin);
    std::memcpy(c.dcl_number, source.dcl_number, sizeof c.dcl_number);
    std::memcpy(c.dcl_name2, source.dcl_name2, sizeof c.dcl_name2);
    std::memcpy(c.dcl_name, source.dcl_name, sizeof c.dcl_name);
    std::memcpy(c.dcl_membership, source.dcl_membership, sizeof c.dcl_membership);
    tables::empty(c.dcl_time2_key);
}

}  // namespace

// ---- list table ----

_list* db_list_record() {
    return L();
}
int db_list_init() {
    // A rights test cut short cannot leave the filter off for the next user.
    list_filter_off = 0;
    return list::init();
}
int db_list_close() {
    return list::close();
}
int db_list_setkey(int key) {
    return list::setkey(key);
}
int db_list_getcur() {
    return list::getcur();
}
int db_list_setcur(int record_number) {
    return list::setcur(record_number);
}
int db_list_add() {
    return list::add();
}
int db_list_find() {
    return filtered(KCMD_FIND, list::find());
}
int db_list_next() {
    return filtered(KCMD_NEXT, list::next());
}
int db_list_prev() {
    return filtered(KCMD_PREV, list::prev());
}
int db_list_start_raw() {
    return list::start_raw(KCMD_STAR);
}
int db_list_next_raw() {
    return list::next_raw();
}
int db_list_write() {
    return list::write();
}

int db_list_delete() {
    if (list::remote()) return list::del();
    const _list* l = L();
    if (!l || !list_table::state.handle) return 0;
    if (l->dls_voice_flag != 0) {
        const char* part = nullptr;
        if (l->dls_kind == 1) part = "destin";
        if (l->dls_kind == 2 || l->dls_kind == 20) part = "dir";
        if (part) {
            char path[260];
            voice_format_message_file(path, "/home", "tollgar/record", part, list::getcur(),
                                      ".zad");
            std::remove(platform::rooted(path).c_str());
        }
    }
    return list::del();
}

int db_list_getkey() {
    return list::getkey();
}
int db_list_lookup_possible() {
    return list::lookup_possible() ? 1 : 0;
}

int db_list_skip_hidden(int command, int result) {
    while (result > 0 && !list_filter_off) {
        const _list* l = L();
        if (!l) return result;
        char owner[31];
        std::memcpy(owner, l->dls_owner, sizeof owner);
        owner[30] = 0;
        char name[31];
        std::memcpy(name, l->dls_name, sizeof name);
        name[30] = 0;
        if (table_list_user_may_use(l->dls_kind, name, owner)) return result;
        result = command == KCMD_PREV ? list::prev() : list::next();
    }
    return result;
}

// ---- class table ----

_class* db_class_record() {
    return C();
}
int db_class_init() {
    return klass::init();
}
int db_class_close() {
    return klass::close();
}
int db_class_setkey(int key) {
    return klass::setkey(key);
}
int db_class_getcur() {
    return klass::getcur();
}
int db_class_setcur(int record_number) {
    return klass::setcur(record_number);
}
int db_class_add() {
    return klass::add();
}
int db_class_find() {
    return klass::find();
}
int db_class_next() {
    return klass::next();
}
int db_class_start() {
    return klass::start();
}
int db_class_start_raw() {
    return klass::start_raw(KCMD_STAR);
}
int db_class_next_raw() {
    return klass::next_raw();
}
int db_class_write() {
    return klass::write();
}

namespace {
long g_pin_counter = 1000;
}

void class_set_pin_counter(long value) {
    g_pin_counter = value;
}
long class_pin_counter() {
    return g_pin_counter;
}

char* class_next_free_pin(char* output) {
    // Each round tries one number; the staff table ends the count at the
    // first number it does not know.
    for (;;) {
        std::snprintf(output, 12, "%ld", g_pin_counter);
        ++g_pin_counter;
        if (!db_staff_find_pin(output)) return output;
    }
}

char* class_derive_code(const char* text, char* output) {
    // The number of the first four characters, moved by a fixed offset and
    // mixed with the digits of its own "%04d" form.
    char first[5] = {};
    if (text) string_copy_max(first, text, sizeof first);
    long n = std::atol(first) + 4127;
    char digits[24];
    std::snprintf(digits, sizeof digits, "%04ld", n);
    long mixed = n;
    for (int i = 0; i < 4 && digits[i]; ++i) mixed = mixed * 3 + (digits[i] - '0') * 17;
    char code[24];
    std::snprintf(code, sizeof code, "%04ld", mixed % 100000);
    code[5] = 0;
    string_copy_pad(output, code, 11);
    return output;
}

int class_delete_members(const char* pin) {
    _class* c = C();
    if (!c || tables::blank(pin) || !klass::lookup_possible()) return 0;
    char padded[11];
    tables::put(padded, pin);
    klass::setkey(0);
    for (;;) {
        tables::put_raw(c->res_id, db_system_code);
        tables::put(c->dcl_kind, "R");
        std::memcpy(c->dcl_pin, padded, sizeof padded);
        tables::empty(c->dcl_name2);
        tables::empty(c->dcl_time2_key);
        int r = klass::find();
        if (r <= 0) break;
        if (std::strncmp(c->res_id, db_system_code, 4) != 0 || !tables::same(c->dcl_pin, padded) ||
            !tables::same_as(c->dcl_kind, "R"))
            break;
        if (klass::del() < 0) break;
    }
    return 0;
}

long class_find_or_add_header(int create, const _class* source, const char* text, const char* pin) {
    _class* c = C();
    if (!c || !source) return 0;
    const _class src = *source;
    klass::setkey(4);
    fill_header(*c, src, text, pin);
    _class wanted = *c;
    const int found = klass::lookup([&](const char*) {
        return std::strncmp(c->res_id, db_system_code, 4) == 0 &&
               tables::same_as(c->dcl_kind, "H") &&
               tables::same(c->dcl_number, wanted.dcl_number) &&
               tables::same(c->dcl_name2, wanted.dcl_name2) &&
               tables::same(c->dcl_name, wanted.dcl_name) &&
               tables::same(c->dcl_membership, wanted.dcl_membership) &&
               tables::same(c->dcl_alt_id, wanted.dcl_alt_id);
    });
    if (!create) return found > 0 ? klass::getcur() : 0;
    fill_header(*c, src, text, pin);
    std::memcpy(c->dcl_time1, src.dcl_time1, sizeof c->dcl_time1);
    std::memcpy(c->dcl_time2, src.dcl_time2, sizeof c->dcl_time2);
    std::memcpy(c->dcl_time2_key, src.dcl_time2, sizeof c->dcl_time2_key);
    db_descending_key(c->dcl_time2_key);
    int r = found > 0 ? klass::write() : klass::add();
    if (r < 0) return 0;
    return klass::getcur();
}

int class_add_member(const char* pin, const _class* source, const char* header_record) {
    _class* c = C();
    if (!c || !source) return 0;
    const _class src = *source;
    tables::put_raw(c->res_id, db_system_code);
    tables::put(c->dcl_kind, "R");
    tables::put(c->dcl_pin, pin);
    std::memcpy(c->dcl_number, src.dcl_number, sizeof c->dcl_number);
    std::memcpy(c->dcl_name2, src.dcl_name2, sizeof c->dcl_name2);
    std::memcpy(c->dcl_name, src.dcl_name, sizeof c->dcl_name);
    std::memcpy(c->dcl_membership, src.dcl_membership, sizeof c->dcl_membership);
    tables::put_raw(c->dcl_header, header_record);
    const _staff* staff = db_staff_find_pin(pin) ? db_staff_record() : nullptr;
    if (staff) {
        copy_staff(c->dcl_last_name, staff->dsf_last_name);
        copy_staff(c->dcl_first_name, staff->dsf_first_name);
        copy_staff(c->dcl_name_addition, staff->dsf_name_addition);
        copy_staff(c->dcl_alt_id, staff->dsf_alt_id);
        copy_staff(c->dcl_membership, staff->dsf_membership);
    } else {
        tables::empty(c->dcl_last_name);
        tables::empty(c->dcl_first_name);
        tables::empty(c->dcl_name_addition);
        tables::empty(c->dcl_alt_id);
        tables::empty(c->dcl_membership);
    }
    std::memset(c->dcl_area_176, 0, sizeof c->dcl_area_176);
    c->dcl_time1[0] = 0;
    c->dcl_time2[0] = 0;
    return klass::add();
}

int class_is_member(long header_record, const char* pin) {
    _class* c = C();
    if (!c || header_record <= 0 || tables::blank(pin) || !klass::lookup_possible()) return 0;
    char padded[11];
    tables::put(padded, pin);
    char header[12];
    tables::put_recno(header, header_record);
    klass::setkey(1);
    tables::put_raw(c->res_id, db_system_code);
    tables::put(c->dcl_kind, "R");
    tables::empty(c->dcl_last_name);
    tables::empty(c->dcl_first_name);
    std::memcpy(c->dcl_header, header, sizeof header);
    int r = klass::find();
    while (r > 0 && std::strncmp(c->res_id, db_system_code, 4) == 0 &&
           tables::same_as(c->dcl_kind, "R") && tables::same(c->dcl_header, header)) {
        if (tables::same(c->dcl_pin, padded)) return 1;
        r = klass::next();
    }
    return 0;
}
