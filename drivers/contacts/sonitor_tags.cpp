// Location tags as hardware records (see sonitor_tags.h). The record is made
// whole here, with this node's name and the acting user in its note, so that
// a second report of the same tag finds it and adds nothing.
#include "drivers/contacts/sonitor_tags.h"

#include <cstdio>
#include <cstring>

#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/system/wtc.h"
#include "foundation/datetime.h"
#include "foundation/strings.h"
#include "messages/acting_user.h"

int HardwareCreateSonitorTag(const char* id) {
    const char* tag = id ? id : "";
    if (const int found = db_hard_find_sonitor_tag(tag)) return found;
    _hard* h = db_hard_record();
    if (!h) return 0;
    std::memset(h, 0, sizeof *h);
    std::memcpy(h->res_id, db_system_code, sizeof h->res_id);
    string_copy_pad(h->device_type, "SONITORTAG", sizeof h->device_type);
    string_copy_pad(h->node_name, wtc_node_name, sizeof h->node_name);
    string_copy_pad(h->deviceid, tag, sizeof h->deviceid);
    string_copy_pad(h->epage, tag, sizeof h->epage);
    char note[65], pin[11];
    string_copy_max(pin, acting_user.pin, sizeof pin);
    std::snprintf(note, sizeof note, "%s created by user %s", tag, pin);
    string_copy_pad(h->note, note, sizeof h->note);
    char now[kDtsecSize];
    datetime_now_dtsec(now);
    string_copy_pad(h->dtsec, now, sizeof h->dtsec);
    return db_hard_add();
}
