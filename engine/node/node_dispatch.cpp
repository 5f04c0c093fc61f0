// Node command dispatch (see node_dispatch.h).
#include "engine/node/node_dispatch.h"

#include <cstring>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/system/wtc.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/hardware_list.h"
#include "engine/display/display_command.h"
#include "engine/inputs/monitor_command.h"
#include "engine/media/multimedia_command.h"
#include "engine/media/sound_command.h"
#include "engine/node/delivery_memory.h"
#include "engine/node/hardware_sync.h"
#include "engine/node/node_loop.h"
#include "engine/node/other_node_commands.h"
#include "engine/paging/paging_command.h"
#include "engine/state/banner_config.h"
#include "engine/state/lost_connection_texts.h"
#include "engine/state/node_identity.h"
#include "foundation/log.h"

namespace {

NodeDispatch status(int value) {
    return {NodeDispatch::status, value};
}
NodeDispatch end_with(int value) {
    return {NodeDispatch::end_with, value};
}
NodeDispatch end_with_result() {
    return {NodeDispatch::end_with_result, 0};
}

bool code_is(const char* field, const char* code) {
    return std::strncmp(field, code, 3) == 0;
}

// What the server's own node deletes of the records it handles; a client
// node never deletes them.
void delete_on_server_node() {
    if (banner_check_is_server()) db_wtc_delete();
}

// The "VB" and "VM" check of the device list: nothing to deliver to. The
// server's node deletes the record. A client node has no device list yet
// (the answer to its sync has not come, or came on another connection):
// the record is not its to drop, as its next request would confirm it as
// done. It is left unconfirmed, so it stays queued, and forgotten as taken,
// so it is carried out when it comes again; the node gives up the link and
// syncs anew after its pause (kNodeLoopResync).
NodeDispatch no_devices() {
    if (banner_check_is_server()) {
        log_printf(3, 1, "", "---> No hardware information for %s.", wtc_node_name);
        db_wtc_delete();
        return status(1);
    }
    log_printf(3, 1, "",
               "---> No hardware information for %s: the record stays queued; the node "
               "connects and syncs again.",
               wtc_node_name_trimmed);
    if (const _wtc* w = db_wtc_record()) delivery_forget(*w);
    return end_with(kNodeLoopResync);
}

// Commands of this node that are handled elsewhere in the suite or not on
// this client: consumed with their outcome, deleted where the server's node
// would delete them.
struct Passive {
    const char* code;
    int status;
    bool deleted;
};
constexpr Passive kPassive[] = {
    {"Rs", 0, true}, {"Sc", 0, false}, {"MS", 0, false}, {"Ms", 0, false}, {"gd", 1, false},
};

}  // namespace

NodeDispatch banner_dispatch_node_command(int find_mode) {
    _wtc* record = db_wtc_record();
    if (!record) return status(0);
    _wtc& w = *record;
    const bool to_banner = code_is(w.dwc_msg_destin, "BB");
    const bool this_node = banner_node_is_this_node(w.dwc_node_name) != 0;
    const bool mine = to_banner && this_node;

    if (to_banner && code_is(w.dwc_rec_type, "a1")) {
        banner_server_check_main(1);
        return status(0);
    }
    if (to_banner && code_is(w.dwc_rec_type, "BK")) {
        if (banner_debug_level != 0 || w.dwc_flag != 0) log_printf(3, 1, "", "Client keep alive.");
        return status(0);
    }
    if (mine) {
        if (code_is(w.dwc_rec_type, "WS")) {
            if (banner_sound_command() != 0) return end_with(1);
            return status(1);
        }
        if (code_is(w.dwc_rec_type, "VB")) {
            if (!banner_get_hardware_list()) return no_devices();
            banner_display_command();
            delete_on_server_node();
            return status(1);
        }
        if (code_is(w.dwc_rec_type, "VM")) {
            if (!banner_get_hardware_list()) return no_devices();
            // Deleted first: the command may queue requests of its own,
            // which move the work queue's current record.
            const _wtc request = w;
            delete_on_server_node();
            banner_multimedia_command(request);
            return status(1);
        }
        if (code_is(w.dwc_rec_type, "VP")) {
            const _wtc page = w;
            const int outcome = banner_paging_command();
            // A page the pager did not take is taken again when the server
            // hands it out again (it has no confirmation of it).
            if (outcome == kPageVirtualNotShown) delivery_forget(page);
            if (outcome == kPageVirtual || outcome == kPageVirtualNotShown)
                return end_with_result();
            return status(1);
        }
        if (code_is(w.dwc_rec_type, "CS")) {
            // The lost-server notice of a class of signs; the second node
            // name carries the kind code of the sign it was made for.
            char text[sizeof w.dwc_msg_buffer + 1] = {};
            std::memcpy(text, w.dwc_msg_buffer, sizeof w.dwc_msg_buffer);
            banner_keep_lost_connection_text(
                int(HardwareKindIndexOfField(w.dwc_return_node, sizeof w.dwc_return_node, nullptr)),
                text);
            delete_on_server_node();
            return status(1);
        }
        if (code_is(w.dwc_rec_type, "HS")) {
            if (banner_hardware_sync_command() == kHardwareSyncUpdate) return end_with(-1);
            return status(1);
        }
        if (code_is(w.dwc_rec_type, "mC")) {
            if (banner_monitor_connection_command() < 0) return end_with_result();
            return status(1);
        }
        if (NodeDispatch other; banner_other_node_command(&other)) return other;
        for (const Passive& p : kPassive) {
            if (!code_is(w.dwc_rec_type, p.code)) continue;
            if (p.deleted) delete_on_server_node();
            return status(p.status);
        }
    }

    if (find_mode == 0) {
        char command[3] = {}, source[3] = {}, destin[3] = {}, node[17] = {}, pid[12] = {},
             wpid[12] = {};
        std::memcpy(command, w.dwc_rec_type, 2);
        std::memcpy(source, w.dwc_msg_source, 2);
        std::memcpy(destin, w.dwc_msg_destin, 2);
        std::memcpy(node, w.dwc_node_name, 16);
        std::memcpy(pid, w.dwc_pid, 11);
        std::memcpy(wpid, w.dwc_windows_pid, 11);
        log_printf(3, 1, "",
                   "UNKNOWN command '%s' src='%s' dst='%s' node='%s' this='%s' pid='%s' wpid='%s'",
                   command, source, destin, node, wtc_node_name, pid, wpid);
        // The node loop hands over only records that carry this client's own
        // process ids.
        if (banner_check_is_server()) {
            db_wtc_delete();
            log_printf(3, 1, "", "UNKNOWN command '%s' removed from database queue", command);
        }
    }
    return status(0);
}
