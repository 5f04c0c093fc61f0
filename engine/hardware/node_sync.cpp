// The node's sync request and the lost-connection display (see node_sync.h).
#include "engine/hardware/node_sync.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/link/handshake.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/tables/messages/bann.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/system/syspa.h"
#include "devices/hardware_names.h"
#include "devices/type_predicates.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/device_drivers.h"
#include "engine/state/lost_connection_texts.h"
#include "engine/state/node_identity.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/serial.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/clock.h"

namespace {

long g_last_sync = 0;  // dtsec
// Syncs of one device asked for on this link and not answered yet. A sync of
// the whole node goes first on every link: what was asked for on another is
// answered on none.
int g_device_syncs = 0;

bool own_device(const _hardware* device) {
    return banner_node_is_this_node(device->node_name) != 0;
}

long now_dtsec() {
    char text[12];
    datetime_now_dtsec(text);
    return std::atol(text);
}

}  // namespace

int banner_client_sync(long sync_record, int flag) {
    _wtc* w = db_wtc_record();
    if (!w) return 0;
    char updated[12];
    std::snprintf(updated, sizeof updated, "%11ld", sync_record < 0 ? g_last_sync : 0L);
    std::memcpy(w->dwc_updated, updated, sizeof w->dwc_updated);
    w->dwc_flag = flag;
    w->dwc_record_num = int32_t(sync_record);
    const _talvik_head* head = talvik_current_head;
    const long server_pid = head ? std::atol(head->pid_text) : 0;
    const long server_wpid = head ? std::atol(head->wpid_text) : 0;
    w->dwc_parent_recno = int32_t(server_wpid);
    w->dwc_return_windows_pid = int32_t(server_wpid);
    w->dwc_return_pid = int32_t(server_pid);
    // command_wtc fills the text and the stream number from its pending
    // values and clears what was in the record.
    wtc_pending_stream = int32_t(system_server_clock_offset());

    char name[17] = "", address[64] = "", user[51] = "";
    system_get_name(name, int(sizeof name), nullptr, 0, 0);
    system_get_local_ip(0, 0, address);
    WindowsGetUserName(user, int(sizeof user));
    std::snprintf(wtc_pending_text, sizeof wtc_pending_text,
                  " IP=%s USERNAME=%s NODENAME=%s  SCRAMBLE=TRUE ", address, user, name);

    const bool asked = command_wtc(WtcAction::add, WtcCommand::SY, WtcProcess::BB,
                                   WtcProcess::BB, SystemGetBannerPid(), 0) == 0;
    if (!asked) wtc_write_error_log("support", 65536);
    g_last_sync = now_dtsec();
    if (sync_record > 0) {
        wtc_set_option(5);
        if (asked) ++g_device_syncs;
    } else {
        g_device_syncs = 0;
    }
    return 0;
}

void banner_client_sync_forget() {
    g_last_sync = 0;
    g_device_syncs = 0;
}

bool banner_device_sync_answered() {
    if (g_device_syncs <= 0) return false;
    --g_device_syncs;
    return true;
}

void banner_show_lost_connection() {
    const int failed = tio_link_failed();
    tio_clear_link_failed();
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (!RecordHasMessageSlots(d) || !own_device(d)) continue;
        // Each family shows its own notice (lost_connection_texts.h); a
        // family the server sent none shows nothing, and a sign on a port
        // shows it only while the port is open.
        const SignFamily* family = sign_family_of(int(d->kind));
        if (!family || !family->lost_connection) continue;
        if (const char* text = banner_lost_connection_text(family)) family->lost_connection(d, text);
    }
    if (failed) tio_set_link_failed();
}
