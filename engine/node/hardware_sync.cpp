// The hardware sync command "HS" (see hardware_sync.h).
#include "engine/node/hardware_sync.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "database/link/handshake.h"
#include "database/link/request.h"
#include "database/link/tio.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/system/wtc.h"
#include "devices/type_predicates.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/display/shown_slots.h"
#include "engine/hardware/node_sync.h"
#include "engine/media/drop_folders.h"
#include "engine/media/sound_queue.h"
#include "engine/node/banner_init.h"
#include "engine/node/node_loop.h"
#include "engine/node/port_checks.h"
#include "engine/paging/kept_pages.h"
#include "engine/ports/device_ports.h"
#include "engine/state/node_state.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/paths.h"

namespace {

constexpr int kEndOfCycle = 0;
constexpr int kReplace = 72;
constexpr int kAddOrUpdate = 73;
constexpr int kDelete = 74;
constexpr int kParkStepMs = 60100;

long own_pid() {
    return talvik_current_head ? std::atol(talvik_current_head->pid_text) : 0;
}
long own_parent_pid() {
    return talvik_current_head ? std::atol(talvik_current_head->wpid_text) : 0;
}

bool client_type_firepanel() {
    char type[50];
    if (config_get_key(nullptr, "CLIENT_TYPE", type, int(sizeof type)) != 0) return false;
    return string_find_nocase(type, "firepanelpc") != nullptr;
}

void run_rooted(const char* program, const char* argument) {
    const std::string path = platform::rooted(program);
    const char* argv[] = {path.c_str(), argument, nullptr};
    run_program(argv, 0);
}

// The hot key of a device record, taken off (mode 3) or set (mode 0).
void hot_key(int mode, const _hard& rec) {
    char id[32] = {}, directory[32] = {}, name[32] = {}, epage[61] = {}, owner[12] = {};
    std::memcpy(id, rec.deviceid, sizeof rec.deviceid);
    std::memcpy(directory, rec.directory, sizeof rec.directory);
    std::memcpy(name, rec.msg_name_default, sizeof rec.msg_name_default);
    std::memcpy(epage, rec.epage, sizeof rec.epage);
    std::memcpy(owner, rec.device_owner, sizeof rec.device_owner);
    SystemSetupHotKey(mode, db_hard_getcur(), id, directory, name, epage, owner, 1, nullptr);
}

// Closes the device's port without a report, keeping the work-queue record
// as it is (closing may queue a request of its own).
void close_quietly(_hardware* device) {
    _wtc* w = db_wtc_record();
    std::unique_ptr<_wtc> saved;
    if (w) saved = std::make_unique<_wtc>(*w);
    HardwareDisablePort(device, 0, 0);
    if (w && saved) *w = *saved;
}

// The camera processes of a Lumicaster appliance, started again.
void restart_cameras() {
    if (node_loop_state.camera_starts != 0) {
        node_loop_state.camera_starts = 0;
        for (const char* signal : {"TERM", "KILL"}) {
            const char* argv[] = {"/usr/bin/killall",
                                  "-s",
                                  signal,
                                  "test-launch",
                                  "test-multicast",
                                  "lt-test-launch",
                                  "vcamera",
                                  "tglumicaster_camera.sh",
                                  nullptr};
            run_program(argv, 0);
            banner_pause_ms(1100);
        }
    }
    run_rooted("/home/tollgar/bin/tglumicaster_camera.sh", nullptr);
}

bool update_requested(const _hard& rec) {
    if (talvik_link_mode == 0) return false;
    if (rec.update_mode & 0x01) run_rooted("/home/tollgar/bin/tgset_osupdate.sh", nullptr);
    if (rec.update_mode & 0x02) return true;
    if (rec.update_mode & 0x04) {
        const char* v = banner_server_version;
        int dots = 0;
        for (const char* p = v; *p; ++p) dots += *p == '.';
        if (v[0] && dots == 2 && std::strcmp(v, kBannerSoftwareVersion) != 0) return true;
    }
    return false;
}

// A contact output whose fire-panel channel is in use keeps its state.
void check_channels(const _hardware* device) {
    if (!client_type_firepanel()) return;
    const std::string channels = platform::rooted("/tmp/channels");
    std::error_code ec;
    std::filesystem::remove(channels, ec);
    const std::string program = platform::rooted("/home/tollgar/bin/pbx.showchannels");
    const char* argv[] = {program.c_str(), nullptr};
    run_program_wait(argv, channels.c_str());
    char text[10000] = "";
    if (SystemReadFile(text, int(sizeof text), channels.c_str()) > 0 &&
        (std::strstr(text, "ALSA") || std::strstr(text, "Console")))
        log_printf(3, 1, "", "Skipping initial contact setting for %s as channel is active.",
                   device->device_id);
    std::filesystem::remove(channels, ec);
}

// What a device's record keeps of the record it replaces when a sync
// rebuilds it: its raised system alert, and the page texts that the drivers
// of physical signs build whole pages and page programs from. The sign still
// shows those pages; a rebuilt record with empty lines would have the next
// page program, or the next run of pages, blank them. The virtual signs of
// the desktop start afresh: the server sends them what they show.
class KeptState {
  public:
    KeptState() = default;
    KeptState(const KeptState&) = delete;
    KeptState& operator=(const KeptState&) = delete;
    ~KeptState() { hardware_adopt_slot_lines(nullptr, lines_); }

    // Takes what the device's replacement keeps; the device is deleted next.
    void take(_hardware* old) {
        alert_raised_ = old->alert_raised;
        kind_ = old->kind;
        if (!TypeIsTickerDisplay(int(old->kind))) {
            hardware_adopt_slot_lines(nullptr, lines_);
            lines_ = hardware_take_slot_lines(old);
        }
    }
    // Gives it to the record loaded in its place (the lines only to a
    // record of the same kind: another family reads other texts).
    void give(_hardware* device) {
        device->alert_raised = alert_raised_;
        if (lines_ && device->kind == kind_) {
            hardware_adopt_slot_lines(device, lines_);
            lines_ = nullptr;
        }
    }

  private:
    std::uint8_t alert_raised_ = 0;
    std::uint32_t kind_ = 0;
    hardware_slot_lines* lines_ = nullptr;
};

// Whether a device of the node answers the kind predicate.
bool any_device(int (*is)(int kind)) {
    for (const _hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (is(int(d->kind))) return true;
    return false;
}

// A device the server removed is gone from the screen too: the window of
// the desktop's own sign or pager closes once the node has no such device
// left, and the log says so (the user would otherwise wait for alerts in a
// window that gets none).
void close_windows_of(int kind, const char* device_id) {
    if (TypeIsTickerDisplay(kind) && !any_device(TypeIsTickerDisplay)) {
        log_printf(3, 1, "", "Device %s removed by the server: the sign window is closed.",
                   device_id);
        GuiVirtualSignClose();
    } else if (TypeIsVirtualPager(kind) && !any_device(TypeIsVirtualPager)) {
        log_printf(3, 1, "", "Device %s removed by the server: the pager window is closed.",
                   device_id);
        GuiVirtualPagerClose();
    } else {
        log_printf(3, 1, "", "Device %s removed by the server.", device_id);
    }
}

// The port number load_hardware gives displays without a port.
constexpr int kNoPortDisplay = 999;

void open_loaded(_hardware* device) {
    if (int(device->kind) == kinds::tnpp_transmitter &&
        config_get_int(nullptr, "TNPP_ALWAYS_CONNECT", 1) == 0)
        return;
    banner_group_reset(device, 0);
    if (_hardware* head = banner_group_reset(device, 1); head && head != device) {
        log_printf(3, 1, "", "Using new group device as first in list %s", head->device_id);
        device = head;
    }
    // A device on a local (serial) port is not opened by the sync: the node
    // loop's walk over closed ports opens it at its next idle pass. Port 999 is
    // no port but the mark of a display that has none (the desktop's own
    // sign, browser signs, media players): that walk passes them by, so the
    // sync still opens them, or they would never show an alert.
    if (HardwareDeviceIsLocalPort(device) && device->port_number != kNoPortDisplay) {
        if (diagnostic_label_enabled("device_listener"))
            log_printf(3, 1, "", "check_banner_node_commands() do not wait deviceid='%s'",
                       device->device_id);
        banner_pause_ms(1100);
        // Opened at the sync's end (or by the walk, if that end never
        // comes), before anything is written to it: the sign's alerts wait
        // for its port.
        banner_port_waits_for_walk(device);
    } else if (BannerOpenPort(device, 1) < 0) {
        // Not reached now: the walk tries it again every few seconds for a
        // while, as it tries a line that dropped.
        banner_walk_quickly();
    }
    DisplayHardwareInformation(device);
}

// The hardware record each device of the list was loaded from, with the
// device it made: a sync that gives a device its record unchanged (every
// sync after a port reopened gives the node all its records again) leaves
// the device as it is, its port, its line and what its sign shows. Rebuilt,
// every device of the node would lose its open port at each reopen of any
// one, and a serial one would wait for the walk over closed ports.
struct LoadedRecord {
    const _hardware* device = nullptr;
    _hard record{};
};
std::map<long, LoadedRecord>& loaded_records() {
    static std::map<long, LoadedRecord> m;
    return m;
}

// The record as it defines the device: without what the server changes as
// the device lives (its last contact, alarm and activity state, the update
// bits, the system code of the installation).
_hard defining_fields(const _hard& rec) {
    _hard r = rec;
    std::memset(r.res_id, 0, sizeof r.res_id);
    std::memset(r.last_contact, 0, sizeof r.last_contact);
    r.device_activity_state = 0;
    r.device_alarm_status = 0;
    r.update_mode = 0;
    r.byte_852 = 0;
    return r;
}

// Whether the device of the record number is in the list as loaded from
// this very record.
_hardware* unchanged_device(long record_number, const _hard& rec) {
    _hardware* old = GetHardwareRecord(record_number);
    const auto it = loaded_records().find(record_number);
    if (!old || it == loaded_records().end() || it->second.device != old) return nullptr;
    const _hard before = defining_fields(it->second.record), now = defining_fields(rec);
    return std::memcmp(&before, &now, sizeof now) == 0 ? old : nullptr;
}

void add_or_update(_wtc& w, KeptState& kept) {
    _hard* rec = db_hard_record();
    if (!rec) return;
    node_loop_state.camera_starts += w.dwc_zone;
    if (std::strncmp(rec->device_type, "WHOTKEY   ", 10) == 0) {
        hot_key(3, *rec);
        hot_key(0, *rec);
    }
    // A "FILE MONTR" device watches a drop folder; a "VIRTL SIGN" record
    // with video allowed would install a kiosk browser, which this client
    // does not do.
    if (std::strncmp(rec->device_type, "FILE MONTR", 10) == 0) BannerFolderMonitorStart();
    string_copy_pad(rec->node_name, wtc_node_name, int(sizeof rec->node_name));
    if (_hardware* same = unchanged_device(w.dwc_parent_recno, *rec)) {
        if (same->port_handle < 0) {
            open_loaded(same);
            // Reopened here rather than by the walk (a networked device the
            // walk found closed): shown again what it showed, as the walk does.
            if (same->port_handle >= 0 && HardwareDeviceIsNetworked(same))
                banner_port_now_active(same);
        }
        return;
    }
    if (_hardware* old = GetHardwareRecord(w.dwc_parent_recno)) {
        kept.take(old);
        if (old->port_handle >= 0)
            log_printf(3, 1, "", "Device %.31s changed by the server: its port is closed and opened again",
                       old->device_id);
        close_quietly(old);
        delete_hardware(old, 0, 0);
    }
    loaded_records().erase(w.dwc_parent_recno);
    _hardware* device =
        load_hardware(GetHardwareLastRecord(), w.dwc_parent_recno, w.dwc_record_num, 1);
    if (device) {
        loaded_records()[w.dwc_parent_recno] = LoadedRecord{device, *rec};
        kept.give(device);
        open_loaded(device);
        if (TypeIsNodeContactOutput(int(device->kind))) check_channels(device);
        if (banner_sync_mode) diagnostic_level_load("tgbanner", device->device_id);
    }
    bool contacts = false;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (TypeIsContactPollingDevice(int(d->kind))) contacts = true;
    if (contacts) node_loop_state.contact_devices = client_type_firepanel() ? 0 : 1;
    if (BannerFindDeviceOfKind(kinds::lumicaster)) {
        log_printf(3, 1, "", "Lumicaster using timeout %d", 60);
        node_loop_state.media_timeout = 60;
    }
}

[[noreturn]] void park() {
    log_printf(3, 1, "", "Sleeping due to no more devices supported.");
    banner_free_hardware();
    banner_close_databases();
    talvik_client_disconnect();
    for (;;) banner_pause_ms(kParkStepMs);  // a stop request ends the thread here
}

}  // namespace

int banner_hardware_sync_command() {
    _wtc* record = db_wtc_record();
    if (!record) return kHardwareSyncHandled;
    _wtc& w = *record;
    if (banner_sync_mode) wtc_set_option(-1);
    const bool text_mode =
        talvik_link_mode != 0 && talvik_current_head && talvik_current_head->transfer_mode == 2;
    _hard* rec = db_hard_record();
    if (!text_mode && rec) std::memcpy(rec, w.dwc_msg_buffer, sizeof(_hard));

    const int flag = w.dwc_flag;
    if (flag == kEndOfCycle) {
        BannerClearSoundQueue();
        char node[17] = {};
        std::memcpy(node, w.dwc_node_name, sizeof w.dwc_node_name);
        log_printf(3, 1, "", "Hardware SYNC complete, %ld items at %s [%d,%d]",
                   long(w.dwc_parent_recno), node, int(own_pid()), int(own_parent_pid()));
        node_loop_state.contact_polling = 1;
        banner_open_untried_ports();
        if (BannerFindDeviceOfKind(kinds::lumicaster)) restart_cameras();
        banner_virtual_sync_done();
        // After a sync of the whole node the server writes each sign anew:
        // no run names a page before it was given again.
        if (!banner_device_sync_answered()) {
            banner_signs_rewritten();
            banner_hold_virtual_for_rewrite();
        }
    }
    KeptState kept;
    if (flag == kReplace || flag == kDelete) loaded_records().erase(w.dwc_parent_recno);
    if (flag == kReplace) {
        if (_hardware* d = GetHardwareRecord(w.dwc_parent_recno)) {
            if (rec) hot_key(3, *rec);
            banner_group_reset(d, 0);
            close_quietly(d);
            const bool ticker = TypeIsTickerDisplay(int(d->kind)) != 0;
            kept.take(d);
            delete_hardware(d, 0, 0);
            if (!ticker) banner_pause_ms(2100);
        }
    }
    if (rec && update_requested(*rec)) {
        banner_version_mismatch_mode = 2;
        return kHardwareSyncUpdate;
    }
    if (flag == kReplace || flag == kAddOrUpdate) add_or_update(w, kept);
    if (flag == kDelete) {
        if (_hardware* d = GetHardwareRecord(w.dwc_parent_recno)) {
            _hardware* head = banner_group_reset(d, 1);
            if (head == d) head = nullptr;
            banner_group_reset(d, 0);
            close_quietly(d);
            const int kind = int(d->kind);
            if (kind == kinds::hot_key_pc && rec) hot_key(3, *rec);
            banner_forget_shown(d->record_number);
            banner_forget_pages(d->record_number);
            const std::string device_id = field_text(d->device_id, sizeof d->device_id);
            delete_hardware(d, 0, 0);
            close_windows_of(kind, device_id.c_str());
            // A process that serves one synced device has nothing left to
            // serve. A desktop keeps serving: the server may give it a sign
            // again, and its alerts must not wait for a restart.
            if (banner_sync_mode && TypeIsForkedDevice(kind) && !banner_get_hardware_list())
                park();
            if (head) BannerOpenPort(head, 1);
        }
    }
    if (banner_sync_mode) db_wtc_delete();
    node_loop_state.serial_input = -1;
    node_loop_state.receiver = -1;
    return kHardwareSyncHandled;
}
