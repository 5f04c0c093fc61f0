// The node loop (see node_loop.h).
#include "engine/node/node_loop.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/link/tio.h"
#include "database/tables/queue/wtc_request.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list_build.h"
#include "engine/display/display_batch.h"
#include "engine/hardware/hardware_list.h"
#include "engine/inputs/device_monitors.h"
#include "engine/media/sound_queue.h"
#include "engine/node/banner_init.h"
#include "engine/node/delivery_memory.h"
#include "engine/node/input_polling.h"
#include "engine/node/node_dispatch.h"
#include "engine/node/port_checks.h"
#include "engine/state/banner_config.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "platform/process.h"

NodeLoopState node_loop_state;
camera_view_slot camera_view_table[kCameraViewSlots];

namespace {

constexpr int kStatusNothing = 0;
constexpr int kStatusOtherProcess = 2;
constexpr int kStatusRepeat = 3;  // a record acted on before: the next at once

// Ends the video player the camera viewers ran in: every process of this
// user with the player's name, asked to close.
void end_camera_player() {
    const char* name = ElectronKioskPlayer() ? "electron-kiosk" : "vlc";
    log_printf(3, 1, "", "Camera viewers ended: closing %s", name);
    const uid_t me = getuid();
    for (const platform::ProcessInfo& p : platform::process_list())
        if (p.uid == me && p.name == name) kill(p.pid, SIGTERM);
}

// Ends the camera viewers whose time is up; once the last one has ended, the
// video player they ran in goes too.
void end_expired_camera_views() {
    if (config_get_int(nullptr, "TGBANNER_CAMERA_TASKKILL", 1) == 0) return;
    const long now = long(platform::clock_time());
    int ended = 0, running = 0;
    for (int i = 0; i < kCameraViewSlots; ++i) {
        camera_view_slot& s = camera_view_table[i];
        if (diagnostic_label_enabled("camera"))
            log_printf(3, 1, "", "Camera count=%d cur_time=%ld pid=%d recno=%ld stop_time=%ld", i,
                       now, int(s.pid), long(s.record_number), long(s.stop_time));
        if (s.pid <= 0) continue;
        if (s.stop_time <= now) {
            log_printf(3, 1, "", "Camera viewer %d ended", int(s.pid));
            kill(pid_t(s.pid), SIGKILL);
            s.pid = 0;
            s.stop_time = 0;
            ++ended;
        } else if (s.stop_time > 0) {
            ++running;
        }
    }
    if (ended > 0 && running == 0) end_camera_player();
}

// Whether something local needs polling: a connect in progress, contact
// devices, inputs not known to be absent, or a sound still to play.
bool node_busy() {
    bool busy = false;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (d->connection_state != 1) continue;
        busy = true;
        if (!TypeIsCamera(int(d->kind))) continue;
        if (diagnostic_label_enabled("monitor_connection_log_response"))
            log_printf(3, 1, "", "BannerMonitorCamera for %s waiting on connect.", d->device_id);
        BannerMonitorCamera(d);
    }
    // A sign's batch of display records is written once nothing more waits
    // on the server: the next find must not be held there.
    return busy || node_loop_state.contact_devices > 0 || node_loop_state.serial_input > 0 ||
           node_loop_state.receiver > 0 || sound_queue_playing() || display_batch_pending();
}

// This client's ids as the server gave them (0 without a link), in the
// record's "%10ld" form.
struct OwnIds {
    char pid[11];
    char wpid[11];
};
OwnIds own_ids() {
    OwnIds ids;
    const _talvik_head* head = talvik_current_head;
    wtc_format_pid(ids.pid, int(sizeof ids.pid), head ? std::atol(head->pid_text) : 0);
    wtc_format_pid(ids.wpid, int(sizeof ids.wpid), head ? std::atol(head->wpid_text) : 0);
    return ids;
}

// Whether the record carries these ids: the server stamps every record it
// delivers with the ids of the connection it goes out on.
bool carries_ids(const _wtc& w, const OwnIds& ids) {
    return std::strncmp(w.dwc_pid, ids.pid, 10) == 0 &&
           std::strncmp(w.dwc_windows_pid, ids.wpid, 10) == 0;
}

// The record a look-up inside a command reached and left for the next pass,
// and whether it came for this client's ids on the connection it was reached
// on. A link that fails before that pass gives the node new ids; the record
// is still its own, and the server, which may have counted it as delivered,
// may never hand it out again.
struct DeferredRecord {
    bool held = false;
    bool own = false;
    long recno = 0;
    _wtc record{};
};
DeferredRecord g_deferred;

// Puts a deferred record into the work-queue record buffer; false when none.
bool take_deferred_record(long* recno, bool* own) {
    _wtc* w = db_wtc_record();
    if (!g_deferred.held || !w) return false;
    *w = g_deferred.record;
    *recno = g_deferred.recno;
    *own = g_deferred.own;
    g_deferred.held = false;
    return true;
}

// Fetches the next record into the work-queue record buffer; the find mode.
int find_next(const char* own_pid, const char* own_wpid) {
    const long pid = std::atol(own_pid);
    const long wpid = std::atol(own_wpid);
    if (!node_busy()) {
        db_wtc_log(1, "");
        command_wtc(WtcAction::find, WtcCommand::Idle, WtcProcess::BB, WtcProcess::BB, pid, wpid);
        return 0;
    }
    WtcKeyScope key(2);
    command_wtc(WtcAction::find, WtcCommand::Busy, WtcProcess::Blank, WtcProcess::Blank, pid, wpid);
    return 1;
}

// A display or page delivery of this node's: one device's, which leaves
// the other signs' batches where they are.
bool delivery_record(const _wtc& w) {
    return std::strncmp(w.dwc_rec_type, "VB", 2) == 0 || std::strncmp(w.dwc_rec_type, "VP", 2) == 0;
}

// A fixed-width record field as a C text (the buffer holds the field and a NUL).
template <size_t N>
void text_of(char (&out)[N], const char* field) {
    string_copy_max(out, field, int(N));
}

}  // namespace

bool node_loop_defer_record(long recno, const _wtc& record) {
    if (g_deferred.held) return false;
    g_deferred.held = true;
    g_deferred.own = carries_ids(record, own_ids());
    g_deferred.recno = recno;
    g_deferred.record = record;
    return true;
}

bool node_loop_record_held() {
    return g_deferred.held;
}

int check_banner_node_commands() {
    const OwnIds own = own_ids();
    int quick = 1;
    int result = 0;
    while (!tio_link_failed()) {
        int status = kStatusNothing;
        banner_update_current_time();
        end_expired_camera_views();
        if (banner_debug_level >= 3) log_printf(3, 1, "", "check_banner_node_commands().");
        sound_queue_play_step(quick);
        banner_poll_contacts();
        banner_poll_inputs(quick);

        int find_mode = node_loop_state.last_find_mode;
        long deferred_recno = 0;
        bool deferred_own = false;
        const bool deferred = take_deferred_record(&deferred_recno, &deferred_own);
        if (deferred) {
            find_mode = 1;
            log_printf(3, 1, "", "Work-queue record %ld kept from the last command is carried out now.",
                       deferred_recno);
        } else if (banner_config.en6040_raw_data_read <= 0) {
            find_mode = find_next(own.pid, own.wpid);
            node_loop_state.last_find_mode = find_mode;
        }
        _wtc* w = db_wtc_record();
        if (!w) return result;
        if (banner_debug_level >= 3 || diagnostic_label_enabled("client_commands")) {
            char pid[11], priority[4], command[3], destin[3], source[3];
            text_of(pid, w->dwc_pid);
            text_of(priority, w->dwc_priority);
            text_of(command, w->dwc_rec_type);
            text_of(destin, w->dwc_msg_destin);
            text_of(source, w->dwc_msg_source);
            log_printf(3, 1, "", "Client Command [%s] Pri=%s %s %s %s p=%ld h=%ld", pid, priority,
                       command, destin, source, long(w->dwc_parent_recno), long(w->dwc_hard_recno));
        }

        // A sign's batch goes before any other kind of command: a sync, a
        // clock, a reset or a notice finds the signs as the records left them.
        if (!tio_link_failed() && !delivery_record(*w)) display_batch_flush();
        if (tio_link_failed()) {
            log_printf(3, 1, "", "TalvikDataErrorStatus caught error.");
            result = -1;
        } else if (deferred ? !deferred_own : !carries_ids(*w, own)) {
            if (find_mode == 0) {
                char node[16], pid[11], wpid[11], command[3], source[3], destin[3];
                text_of(node, w->dwc_node_name);
                text_of(pid, w->dwc_pid);
                text_of(wpid, w->dwc_windows_pid);
                text_of(command, w->dwc_rec_type);
                text_of(source, w->dwc_msg_source);
                text_of(destin, w->dwc_msg_destin);
                log_printf(3, 1, "",
                           "Received information for '%s' other PID '%s' WPID '%s' type='%s' "
                           "source='%s' destin='%s'.",
                           node, pid, wpid, command, source, destin);
            }
            status = kStatusOtherProcess;
        } else if (talvik_link_mode != 0 &&
                   delivery_repeat(deferred ? deferred_recno : db_wtc_getcur(), *w)) {
            // The server handed out again a record this node has acted on
            // (its confirmation was lost with the connection): skipped.
            log_printf(3, 1, "", "Work-queue record %d was already carried out; skipped.",
                       db_wtc_getcur());
            status = kStatusRepeat;
        } else {
            const NodeDispatch d = banner_dispatch_node_command(find_mode);
            if (d.kind == NodeDispatch::end_with) {
                display_batch_flush();
                return d.value;
            }
            if (d.kind == NodeDispatch::end_with_result) {
                display_batch_flush();
                return result;
            }
            status = d.value;
        }
        // Nothing more waits for the node (or its link failed): what the
        // signs' batches hold is written now.
        if (status <= 0) display_batch_flush();
        // The node's own device care follows the pass's command.
        if (result == 0) banner_periodic_device_checks(status);
        if (status <= 0) return result;
        quick = status & 1;
    }
    display_batch_flush();
    return result;
}
