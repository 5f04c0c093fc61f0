// The archive-number table. Its control record is made the first time the
// table is opened empty; the open archive number is read at every init.
#include "database/tables/messages/archive.h"

#include <cstdio>
#include <cstring>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_template.h"
#include "database/tables/messages/bann.h"

namespace {

void archive_on_init();

struct archive_table : table_traits {
    static constexpr int database = 28;
    static constexpr int record_size = 64;
    static constexpr const char* config_key = "ARCHISAM";
    static constexpr const char* prefix = "db_archive_";
    static void on_init() { archive_on_init(); }
    static inline table_state state{};
};
using arch = table_accessor<archive_table>;
static_assert(sizeof(_archive) == archive_table::record_size);

long g_open_number = 0;

_archive* A() {
    return static_cast<_archive*>(archive_table::state.record);
}

void archive_on_init() {
    if (!arch::remote() && arch::start_raw() <= 0) {
        _archive* a = A();
        std::memset(a, 0, sizeof *a);
        std::memcpy(a->res_id, "  A", 4);
        arch::add_raw();
    }
    g_open_number = db_archive_read_number();
}

}  // namespace

_archive* db_archive_record() {
    return A();
}

int db_archive_init() {
    return arch::init();
}
int db_archive_close() {
    return arch::close();
}
int db_archive_setkey(int key) {
    return arch::setkey(key);
}
int db_archive_getkey() {
    return archive_table::state.key;
}
int db_archive_getcur() {
    return arch::getcur();
}
int db_archive_seterror() {
    return arch::seterror();
}
int db_archive_verify(int result) {
    return arch::verify(result);
}
int db_archive_pos() {
    return arch::pos();
}
int db_archive_setcur(int record_number) {
    return arch::setcur(record_number);
}
int db_archive_add() {
    return arch::add();
}
int db_archive_find() {
    return arch::find();
}
int db_archive_read() {
    return arch::read();
}
int db_archive_next() {
    return arch::next();
}
int db_archive_prev() {
    return arch::prev();
}
int db_archive_start() {
    return arch::start();
}
int db_archive_end() {
    return arch::end();
}
int db_archive_next_raw() {
    return arch::next_raw();
}
int db_archive_start_raw() {
    return arch::start_raw();
}
int db_archive_delete() {
    return arch::del();
}
int db_archive_write() {
    return arch::write();
}

long db_archive_read_number() {
    if (talvik_link_mode != 0) return 0;
    _archive* a = A();
    if (!a) return 0;
    if (arch::end() <= 0) return 0;
    if (std::strncmp(a->res_id, db_system_code, 4) != 0) return 0;
    return a->dar_number;
}

long db_archive_find_number() {
    _archive* a = A();
    if (!a) return 0;
    arch::setkey(0);
    tables::put_raw(a->res_id, db_system_code);
    tables::empty(a->dar_description);
    tables::empty(a->dar_time1);
    arch::find();
    return a->dar_number;
}

long db_archive_step_number(int direction) {
    _archive* a = A();
    if (!a) return 0;
    arch::setkey(1);
    int r = direction == 1 ? arch::prev() : arch::next();
    return r > 0 ? a->dar_number : r;
}

long db_archive_current() {
    return talvik_link_mode != 0 ? 0 : g_open_number;
}

long db_archive_active_number() {
    return db_bann_get_archive_mode() ? g_open_number : 0;
}

int db_archive_switch_to(long) {
    return 0;
}

int db_archive_roll_over(int) {
    return 0;
}

void text_set_long_right(long number, char* text, int size) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%ld", number);
    string_right_justify(text, digits, size);
}

void text_append_dot_long(char* text, int size, long number) {
    char digits[24];
    std::snprintf(digits, sizeof digits, ".%ld", number);
    string_append_max(text, digits, size);
}
