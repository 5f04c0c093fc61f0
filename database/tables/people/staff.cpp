// The staff table module: the accessors of the table template for table 7,
// the rights filter of the local find and steps, batch mode, the per-user
// limit, the work areas and the SYSADMIN user's creation value.
#include "database/tables/people/staff.h"

#include "database/tables/core/table_services.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/people/staff_table.h"
#include "foundation/strings.h"

namespace {

int g_batch = 0;
int g_current_pin_index = 0;
std::int32_t g_sysadmin_value = STAFF_SYSADMIN_DEFAULT;
char g_record_area[STAFF_WORK_AREA_SIZE];
char g_work_area[STAFF_WORK_AREA_SIZE];

// Kind 3 of the rights test looks at the user record now in the buffer.
constexpr int kRightsUserRecord = 3;

// Over the server link the server has filtered already: its answer stands.
int filtered(int command, int result) {
    if (staff::remote()) return result;
    return db_staff_step_filtered(command, result);
}

}  // namespace

staff_batch_scope::staff_batch_scope() : earlier(g_batch) {
    g_batch = 1;
}
staff_batch_scope::~staff_batch_scope() {
    g_batch = earlier;
}

_staff* db_staff_record() {
    return staff_record();
}

int db_staff_init() {
    const bool opening = staff::st().record == nullptr;
    const int r = staff::init();
    // The SYSADMIN user's value is taken once, when the local table (or the
    // table of the second remote mode) opens; over the text link the record
    // never comes back, so the default stays.
    if (r == 0 && opening && (!staff::remote() || talvik_second_remote_mode)) {
        g_sysadmin_value = STAFF_SYSADMIN_DEFAULT;
        if (db_staff_find_pin("SYSADMIN  ") > 0)
            g_sysadmin_value = staff_record()->dsf_sysadmin_value;
        string_copy_max(staff_record()->res_id, db_system_code, 4);
    }
    return r;
}
int db_staff_close() {
    return staff::close();
}
int db_staff_setkey(int key) {
    return staff::setkey(key);
}
int db_staff_getcur() {
    return staff::getcur();
}
int db_staff_setcur(int record_number) {
    return staff::setcur(record_number);
}
int db_staff_pos() {
    return staff::pos();
}
int db_staff_verify(int result) {
    return staff::verify(result);
}
int db_staff_seterror() {
    return staff::seterror();
}
int db_staff_add() {
    return staff::add();
}
int db_staff_find() {
    return filtered(KCMD_FIND, staff::find());
}
int db_staff_read() {
    return staff::read();
}
int db_staff_next() {
    return filtered(KCMD_NEXT, staff::next());
}
int db_staff_prev() {
    return filtered(KCMD_PREV, staff::prev());
}
int db_staff_delete() {
    return staff::del();
}
int db_staff_write() {
    return staff::write();
}
int db_staff_start() {
    return staff::start();
}
int db_staff_next_raw() {
    return staff::next_raw();
}
int db_staff_start_raw() {
    return staff::start_raw();
}

int db_staff_step_filtered(int command, int result) {
    // One unfiltered engine move per hidden user, in a loop: a long run of
    // hidden users costs time, never stack.
    while (result > 0 && !g_batch && table_list_user_may_use(kRightsUserRecord, "", "") == 0)
        result = command == KCMD_PREV ? staff::prev() : staff::next();
    return result;
}

int db_staff_getkey() {
    return staff::getkey();
}
int db_staff_lookup_possible() {
    return staff::lookup_possible() ? 1 : 0;
}

void staff_set_current_pin_index(int flag) {
    g_current_pin_index = flag;
}
int staff_current_pin_index() {
    return g_current_pin_index;
}

void staff_set_batch_mode() {
    g_batch = 1;
}
void staff_clear_batch_mode() {
    g_batch = 0;
}
int staff_batch_mode() {
    return g_batch;
}

int staff_user_limit() {
    const _staff* s = staff_record();
    if (!s || s->dsf_user_limit <= 0) return 50;
    return s->dsf_user_limit;
}

char* db_staff_record_buffer() {
    staff::getcur();
    return g_record_area;
}
char* db_staff_work_area() {
    staff::getcur();
    return g_work_area;
}

std::int32_t staff_sysadmin_value() {
    return g_sysadmin_value;
}
