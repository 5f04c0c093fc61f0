// Look-ups that join a device to its owner (see device_owner_lookups.h). The
// hardware look-up follows the rules of the hardware table's own look-ups
// (devices/hard_lookups.h): the key is selected before its fields are
// filled, the running system's code goes in res_id, and a record counts only
// when its system code and every compared field are equal.
#include "database/tables/links/device_owner_lookups.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/devices/hard_table.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/people/staff_delivery.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/people/staff_table.h"
#include "foundation/strings.h"

namespace {

bool has_text(const char* value, int width) {
    return value && string_has_text(value, width);
}

}  // namespace

int db_hard_find_email_owner(const char* address) {
    char want[61];
    string_copy_pad(want, address ? address : "", sizeof want);
    if (char* at = std::strchr(want, '@')) at[1] = 0;
    if (!hard::lookup_possible() || !hard_record()) return 0;
    hard::setkey(13);
    _hard* r = hard_record();
    if (!r) return 0;
    std::memcpy(r->res_id, db_system_code, sizeof r->res_id);
    // The cut text as it stands (zeros after it): the find starts before
    // every address that begins with it.
    std::memset(r->epage, 0, sizeof r->epage);
    std::memcpy(r->epage, want, std::min(std::strlen(want), sizeof r->epage - 1));
    r = db_hard_find() > 0 ? hard_record() : nullptr;
    if (!r || std::strncmp(r->res_id, db_system_code, sizeof r->res_id) != 0) return 0;
    if (!std::strstr(field_text(r->epage, kCutNone).c_str(), want)) return 0;
    return db_staff_device_owner_known(field_text(r->pager_name, kCutNone).c_str()) ? 1 : 0;
}

int db_hard_staff_pager_flags(const char* pin) {
    if (!has_text(pin, 11)) return 0;
    staff_batch_scope batch;
    if (!db_staff_find_pin(pin)) return 0;
    const _staff& member = *staff_record();
    int flags = 0;
    for (const auto* name : {&member.dsf_device1, &member.dsf_device2}) {
        const std::string pager = field_text(*name, kCutNone);
        if (!string_has_text(pager.c_str(), 11) || !db_hard_find_pager_name(pager.c_str())) continue;
        const std::string code = field_text(hard_record()->device_type, kCutNone);
        if (HardwareIsTextPager(code.c_str()))
            flags |= 1;
        else if (HardwareIsNumericPager(code.c_str()))
            flags |= 2;
        else if (HardwareIsPager(code.c_str()))
            flags |= 4;
    }
    return flags;
}
