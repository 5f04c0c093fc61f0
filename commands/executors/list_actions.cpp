// List-table follow-ups of the server command loop (see list_actions.h).
#include "commands/executors/list_actions.h"

#include <array>
#include <cstring>
#include <string>

#include "commands/command_lists/line_operands.h"
#include "commands/voice/intercom_zones.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/people/list.h"
#include "database/tables/system/wtc.h"
#include "engine/messaging/device_groups.h"
#include "foundation/log.h"
#include "messages/lists.h"
#include "messages/variable_scope.h"

namespace {

constexpr int kModeAdded = 0;
constexpr int kModeChanged = 2;
constexpr int kScopeGlobal = 2;

// Device kinds that switch a contact output.
constexpr std::array<const char*, 11> kContactOutputs = {
    "WIRED CC O", "AND IP OUT", "DR IBOOT  ", "DR IPIO2 O", "DR IPIO8 O", "DR IPIO16O",
    "DD AVIIACM", "DD AVIOACM", "DD MOXAOUT", "DR MOXAOUT", "WIRED DR  "};

bool is_contact_output(const char* code) {
    for (const char* kind : kContactOutputs)
        if (std::strncmp(code, kind, 10) == 0) return true;
    return false;
}

std::string list_name(const _list& l) {
    return command_line_trimmed(
        std::string(l.dls_name, strnlen(l.dls_name, sizeof l.dls_name)).c_str());
}

// A group the zone list holds already (loaded by the engine's start after
// the group was added, or a repeated command) is not added again: a second
// zone of one group would keep the speakers it had when made, and a later
// change refills only the first.
void intercom_added(const std::string& name) {
    if (banner_intercom_zone_find(db_list_getcur())) {
        log_printf(3, 1, "",
                   "execute_list_database_action() intercom %s is listed already: nothing added",
                   name.c_str());
        return;
    }
    if (!banner_intercom_zone_add()) {
        log_printf(3, 1, "", "ERROR - Intercom group add no memory found %s", name.c_str());
        return;
    }
    log_printf(3, 1, "", "execute_list_database_action() add for intercom %s", name.c_str());
}

void intercom_changed(const std::string& name) {
    intercom_zone* zone = banner_intercom_zone_find(db_list_getcur());
    if (!zone) return;
    prepare_intercom_groups(zone);
    log_printf(3, 1, "", "execute_list_database_action() update for intercom %s", name.c_str());
}

// A global variable whose definition names a contact output of its own
// name. Its value is read; what the output should do with it is not
// settled, so nothing acts on it yet.
void contact_output_variable(const _list& l) {
    if (l.dls_scope != kScopeGlobal) return;
    const std::string name = list_name(l);
    char device_id[32] = {};
    std::memcpy(device_id, l.dls_list2, sizeof l.dls_list2);
    if (db_hard_find_deviceid(device_id, 0) <= 0) return;
    const _hard& h = *db_hard_record();
    if (!is_contact_output(h.device_type)) return;
    const std::string transmitter = command_line_trimmed(
        std::string(h.transmitter, strnlen(h.transmitter, sizeof h.transmitter)).c_str());
    if (transmitter != name) return;
    char value[52] = {};
    StreamReadGlobalVariable(name.c_str(), nullptr, value, sizeof value, nullptr);
}

}  // namespace

void execute_list_database_action(int mode) {
    const long record = db_wtc_record()->dwc_record_num;
    db_wtc_delete();
    if (db_list_setcur(int(record)) <= 0) return;
    const _list l = *db_list_record();
    const std::string name = list_name(l);
    // A sign group added while the engine runs: without its groups looked up
    // again, a message for it would be shown nowhere until the next start.
    if (l.dls_kind == LIST_SIGN_GROUP && mode == kModeAdded) {
        banner_reload_sign_groups();
        log_printf(3, 1, "", "execute_list_database_action() add for sign group %s", name.c_str());
    }
    if (l.dls_kind == LIST_AUDIO_GROUP && mode == kModeAdded) intercom_added(name);
    if (l.dls_kind == LIST_AUDIO_GROUP && mode == kModeChanged) intercom_changed(name);
    if (l.dls_kind == LIST_VARIABLE && mode == kModeChanged) contact_output_variable(l);
}

namespace list_action_rows {
int list_database_action(int mode) {
    execute_list_database_action(mode);
    return 0;
}
}  // namespace list_action_rows
