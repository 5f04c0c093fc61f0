// Stand-ins for routines of other modules until they land.
#include "database/pending_h10.h"

#include <cstring>

#include "database/tables/syspa.h"
#include "database/tables/table_support.h"
#include "foundation/strings.h"

// Link table module.
int link_table_in_use() {
    return 0;
}
int link_is_link_pin(const char* pin) {
    return pin && pin[0] == '_' && !std::strstr(pin, "_GPA") ? 1 : 0;
}
void link_set_system_code() {
    string_copy_max(db_system_code, "~L~", sizeof db_system_code);
}
void link_restore_system_code() {
    if (const _syspa* sp = db_syspa_record())
        string_copy_max(db_system_code, sp->res_id, sizeof db_system_code);
}

// Staff removal module.
void staff_remove_optin_file() {}
