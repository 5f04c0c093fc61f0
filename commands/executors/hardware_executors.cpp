// The hardware record executors "HN", "HU" and "HD" (see
// hardware_executors.h).
//
// A device's connection to its node (the client's process ids, the active
// word and flag, the clock offset, the client's address) lives only in the
// server's device list, never in the table: "HU" rebuilds a device from its
// record and puts these back, with the messages a display held, and "HN"
// lets a new device inherit them from a device of the same node, so that the
// "HS" notice reaches the node's running client at once. A device that is
// not (or no longer) in the list gets a blank stand-in carrying what the
// record or the command says, so that the follow-ups still run for it. A
// node that loses a device (deleted, or moved to another node) is told it
// is gone from it.
//
// Divisions:
//   the small helpers: kinds, the system node, the record read, the "HS"
//     notice and the record a departed device's notice carries, the blank
//     stand-in, the client state kept or inherited, the clock set, the kinds
//     announced elsewhere, the Windows client's notice, the group reloads;
//   "HN": the new device;
//   "HU": the unlisted record, the notice, the Lumicaster camera, the rebuild;
//   "HD": the deleted device;
//   the entry points, the group messages of a rebuilt display, the rows.
#include "commands/executors/hardware_executors.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/clients/client_sync.h"
#include "commands/executors/hardware_followups.h"
#include "commands/executors/loop_steps.h"
#include "commands/launch/cap_events.h"
#include "commands/voice/intercom_zones.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/fifo_records.h"
#include "engine/hardware/hardware_list.h"
#include "engine/inputs/server_monitors.h"
#include "engine/ports/device_ports.h"
#include "engine/ports/sign_checks.h"
#include "engine/messaging/device_groups.h"
#include "engine/messaging/message_stop.h"
#include "engine/sign/device_fifo.h"
#include "engine/sign/message_slots.h"
#include "engine/sign/sign_clear.h"
#include "engine/sign/sign_clock.h"
#include "engine/sign/sign_format.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_state.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/web_state.h"

namespace {

constexpr const char* kServerNode = "server__bclient";
constexpr signed char kStatusDeleted = 6;
constexpr int kStateRemoved = 8;

int g_updating = 0;
bool g_sound_meter_changed = false;

bool kind_is(const _hard& h, const char* code) {
    return std::strncmp(h.device_type, code, 10) == 0;
}

bool is_display(const _hardware* d) {
    return d && d->display_slots && d->fifo;
}

// The system record's node name (trimmed), "" when none.
std::string system_node() {
    char name[17] = {};
    system_node_name(name, int(sizeof name));
    return name;
}

// The record of the number made current; false when it does not read.
bool read_record(long record) {
    return record > 0 && db_hard_setcur(int(record)) == record;
}

// The "HS" notice of a device, from its current hardware record.
void announce(const _hardware& d, int command, bool with_transmitter) {
    const long transmitter = with_transmitter ? hardware_transmitter_record() : 0;
    char code[11];
    HardwareKindCode(code, int(d.kind));
    hardware_queue_hs(d.banner_pid, d.banner_wpid, command, d.record_number, transmitter,
                      d.node_name, code, "hardware_executors", __LINE__);
}

// The hardware record buffer as the notice of a device gone from a node
// carries it: the device's id, kind and node alone.
void put_departed_record(const _hardware& d) {
    _hard* h = db_hard_record();
    std::memset(h, 0, sizeof *h);
    string_copy_pad(h->deviceid, field_text(d.device_id, sizeof d.device_id).c_str(),
                    int(sizeof h->deviceid));
    HardwareKindCode(h->device_type, int(d.kind));
    string_copy_pad(h->node_name, field_text(d.node_name, 16).c_str(), int(sizeof h->node_name));
}

// A stand-in for a device the list does not hold.
_hardware blank_device(const char* node_name, const char* device_id, unsigned kind, long record,
                       int winclient) {
    _hardware d{};
    string_copy_max(d.node_name, node_name, int(sizeof d.node_name));
    string_copy_max(d.device_id, device_id, int(sizeof d.device_id));
    d.kind = kind;
    d.record_number = int32_t(record);
    BannerSetDeviceNode(winclient, d.node_name, int(kind), record);
    return d;
}

_hardware blank_of_current(long record) {
    const _hard* h = db_hard_record();
    return blank_device(field_text(h->node_name, sizeof h->node_name).c_str(),
                        field_text(h->deviceid, sizeof h->deviceid).c_str(),
                        HardwareKindIndex(h->device_type), record, h->winclient);
}

// The client state a device keeps across a rebuild, or takes from a device
// of the same node.
struct ClientState {
    int32_t active = 0, pid = 0, windows_pid = 0, clock_offset = 0;
    uint8_t flag = 0;
    char address[16] = {};
};
ClientState client_state(const _hardware& d) {
    ClientState s;
    s.active = d.client_pid;
    s.flag = d.client_connected;
    s.pid = d.banner_pid;
    s.windows_pid = d.banner_wpid;
    s.clock_offset = d.hour_offset;
    std::memcpy(s.address, d.registration_ip, sizeof s.address);
    return s;
}
void give_client_state(_hardware& d, const ClientState& s) {
    d.client_pid = s.active;
    d.client_connected = s.flag;
    d.banner_pid = s.pid;
    d.banner_wpid = s.windows_pid;
    d.hour_offset = s.clock_offset;
    std::memcpy(d.registration_ip, s.address, sizeof s.address);
}
// The state of the server's own banner process: live at once.
void give_server_state(_hardware& d, bool clock_offset) {
    d.banner_pid = int32_t(getpid());
    d.banner_wpid = 0;
    if (clock_offset) d.hour_offset = 0;
    d.client_pid = 1;
    d.client_connected = 1;
}
void clear_client_state(_hardware& d) {
    d.banner_pid = d.banner_wpid = 0;
    d.client_pid = 0;
    d.client_connected = 0;
}

// Another device of the node (a different record), or null.
_hardware* sibling_of(const _hardware& device) {
    const std::string node = field_text(device.node_name, sizeof device.node_name);
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (d != &device && d->record_number != device.record_number &&
            field_text(d->node_name, sizeof d->node_name) == node)
            return d;
    return nullptr;
}

// The client state of the device's node, taken from the server itself
// ("server__bclient") or from another device of the node; false when the
// node has no other device to take it from.
bool inherit_node_state(_hardware& d) {
    if (field_text(d.node_name, sizeof d.node_name) == kServerNode) {
        give_server_state(d, true);
        return true;
    }
    if (_hardware* other = sibling_of(d)) {
        give_client_state(d, client_state(*other));
        return true;
    }
    return false;
}

void clock_set(_hardware* d) {
    set_board_time(d, get_time_of_day(d));
    set_board_time_reset();
}

// Kinds a new device's notice skips: served by the server's own tools.
bool announced_elsewhere(const char* code) {
    using Predicate = int (*)(const char*);
    static constexpr Predicate kRows[] = {
        HardwareIsFirePanelEvacSIP, HardwareIsTOAN8000,   HardwareIsIdenticard,
        HardwareIsDoorController,   HardwareIsBACnet,     HardwareIsAlarmPoint,
        HardwareIsPagingDevice,     HardwareIsIPPhone,    HardwareIsIPSpeaker,
        HardwareIsTwitter,          HardwareIsIPRangeGroup, HardwareIsTextMatchGroup,
        HardwareIsVoiceLine,        HardwareIsWirelessTransmitter,
    };
    for (Predicate p : kRows)
        if (p(code)) return true;
    return false;
}

// "HN" step 3: a desktop hot key or file monitor of a Windows client is
// announced to the node's first hot-key or monitor client device.
void announce_to_windows_client(const _hard& rec, long record) {
    if (!(kind_is(rec, "WHOTKEY   ") || kind_is(rec, "FILE MONTR")) || !flag_is_yes(rec.winclient))
        return;
    const std::string node = field_text(rec.node_name, sizeof rec.node_name);
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if ((d->kind != kinds::virtual_sign && d->kind != kinds::hot_key_pc) ||
            field_text(d->node_name, sizeof d->node_name) != node)
            continue;
        if (banner_check_client_active(d)) {
            _hardware target = *d;
            target.record_number = int32_t(record);
            target.kind = HardwareKindIndex(rec.device_type);
            announce(target, kHardwareNewCommand, true);
        }
        return;
    }
}

void reload_groups(int flag) {
    BannerIPRangeGroupOperation(flag);
    BannerTextMatchGroupOperation(flag);
}

// ---- "HN" ----

void hardware_new(long record) {
    if (!read_record(record)) {
        BannerExportAdcDevices();
        return;
    }
    // A record the list holds already (loaded when the engine started, or
    // a repeated command) must not become a second device of one record.
    if (_hardware* listed = GetHardwareRecord(record)) {
        log_printf(3, 1, "", "execute_hardware_new() %s is listed already: nothing added",
                   field_text(listed->device_id, sizeof listed->device_id).c_str());
        BannerExportAdcDevices();
        return;
    }
    hardware_toa_reload();
    hardware_inovonics_setup();
    hardware_vocera_setup();
    device_drivers().write_device_state(0);
    read_record(record);
    const _hard rec = *db_hard_record();
    const std::string code = field_text(rec.device_type, 10);

    _hardware* device = banner_init_hardware(GetHardwareLastRecord(), 0, 1);
    _hardware stand_in{};
    _hardware* subject = device;  // what the notice describes
    bool live = false;
    if (device) {
        BannerOpenPort(device, 1);
        log_printf(3, 1, "", "execute_hardware_new() %s", device->device_id);
        DisplayHardwareInformation(device);
        // Only a connected node is told now: a notice queued for a node that
        // is away would wait for it, and could name a device removed
        // meanwhile; the node's sync brings it the device.
        const bool sibling = inherit_node_state(*device);
        live = sibling && banner_check_client_active(device) != 0;
        if (!sibling && TypeIsForkedDevice(int(device->kind)) && !flag_is_yes(rec.winclient)) {
            // A device the server forks a process for: the server's process
            // serves it until that process announces itself.
            give_server_state(*device, false);
            stand_in = *device;
            if (!system_node().empty() &&
                field_text(rec.node_name, sizeof rec.node_name) == system_node()) {
                string_copy_max(stand_in.node_name, kServerNode, int(sizeof stand_in.node_name));
            } else {
                clear_client_state(stand_in);
                clear_client_state(*device);
            }
            subject = &stand_in;
        }
    } else {
        stand_in = blank_of_current(record);
        subject = &stand_in;
    }

    announce_to_windows_client(rec, record);

    read_record(record);
    const int handled = hardware_tap_modem_setup(subject);
    hardware_notify_file_monitor(subject, kHardwareNewCommand);
    read_record(record);
    const bool own_node =
        !system_node().empty() && field_text(rec.node_name, sizeof rec.node_name) == system_node();
    if (!handled) {
        if (device && device->display_slots &&
            string_has_text(rec.pager_id, int(sizeof rec.pager_id))) {
            device->client_pid = 1;
            device->client_connected = 1;
            BannerSetDeviceUpdate(device);
        } else if (HardwareIsEmailInputBody(code.c_str()) ||
                   HardwareIsEmailInputSubject(code.c_str()) || code == "ALW QUENAT") {
            // read by the mail fetcher on the server
        } else if (code == "EA-CAP IN") {
            EACAP_Generate();
        } else if (announced_elsewhere(code.c_str())) {
            // no node client serves these kinds
        } else if (own_node || live) {
            read_record(record);
            announce(*subject, kHardwareNewCommand, true);
            if (device && (device->display_slots || device->kind == kinds::alpha_clock))
                clock_set(device);
        }
    }
    read_record(record);
    BannerWriteAlcatrazDevices();
    BannerBacnetNewServer();
    BannerMonitorExtensionsChanged(subject);
    reload_groups(0);
    BannerExportAdcDevices();
}

// ---- "HU" ----

// The blank device's follow-ups of a record the list does not hold.
void update_unlisted(long record) {
    if (!read_record(record)) return;
    device_drivers().write_device_state(0);
    BannerWriteDeviceStateChange();
    read_record(record);
    _hardware blank = blank_of_current(record);
    hardware_tap_modem_setup(&blank);
    hardware_notify_file_monitor(&blank, kHardwareUpdateCommand);
}

// Step 6 of "HU": the notice and the sign's fresh start.
void update_announce(_hardware* d, long record) {
    if (TypeIsVoiceDevice(int(d->kind))) return;
    read_record(record);
    const _hard* h = db_hard_record();
    if (string_has_text(h->pager_id, int(sizeof h->pager_id))) {
        BannerSetDeviceUpdate(d);
        return;
    }
    if (TypeIsSonitor(int(d->kind)) || HardwareDeviceIsLocalPort(d) ||
        !banner_check_client_active(d))
        return;
    announce(*d, kHardwareUpdateCommand, true);
    if (d->display_slots) {
        if (banner_hard_reset) banner_hardware_reset_sign(d);
        if (banner_soft_reset) banner_software_reset_sign(d);
        banner_clear(d);
        clock_set(d);
    } else if (d->kind == kinds::alpha_clock) {
        clock_set(d);
    }
}

// Step 8 of "HU": a Lumicaster's camera changed; its player gets the sync.
void update_lumicaster_camera(const _hardware* camera, long record) {
    if (camera->kind != kinds::camera_usb || !read_record(record)) return;
    const _hard* h = db_hard_record();
    // The camera's address names the node of its player.
    const std::string node = field_text(h->epage, 15);
    const int player_record = db_hard_find_node_port(node.c_str(), kinds::lumicaster, nullptr);
    if (player_record <= 0) return;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (d->record_number == player_record) {
            BannerSendSyncDataToClient(1, kHardwareUpdateCommand, d->node_name, d->banner_pid,
                                       d->banner_wpid);
            return;
        }
}

// Steps 3 to 9 of "HU" for a device of the list whose record reads.
_hardware* update_rebuild(_hardware* d, long record) {
    const _hard rec = *db_hard_record();
    std::vector<_board> slots(HARDWARE_SLOT_COUNT), fifo(HARDWARE_FIFO_COUNT);
    log_printf(3, 1, "", "execute_hardware_update() '%s'",
               field_text(rec.deviceid, sizeof rec.deviceid).c_str());
    hardware_toa_reload();
    hardware_inovonics_setup();
    board_verify(nullptr, 0, 1);
    board_verify_write(nullptr, 1);
    char routed[2][12];
    std::memcpy(routed, d->personal_pins, sizeof routed);
    const bool display = is_display(d);
    const int slot_count = d->slot_count < HARDWARE_SLOT_COUNT ? d->slot_count : HARDWARE_SLOT_COUNT;
    if (display) {
        std::memcpy(slots.data(), d->display_slots, sizeof(_board) * size_t(slot_count));
        std::memcpy(fifo.data(), d->fifo, sizeof(_board) * HARDWARE_FIFO_COUNT);
    }
    const ClientState state = client_state(*d);
    const std::string node = field_text(d->node_name, sizeof d->node_name);
    // The device as the node it may leave knows it, and whether that node's
    // client is there to be told.
    _hardware departed{};
    std::memcpy(departed.node_name, d->node_name, sizeof departed.node_name);
    std::memcpy(departed.device_id, d->device_id, sizeof departed.device_id);
    departed.kind = d->kind;
    departed.record_number = d->record_number;
    departed.banner_pid = d->banner_pid;
    departed.banner_wpid = d->banner_wpid;
    const bool departed_live = banner_check_client_active(d) != 0;

    HardwareDisablePort(d, 0, 1);
    delete_hardware(d, 0, 0);
    read_record(record);
    _hardware* n = banner_init_hardware(GetHardwareLastRecord(), 2, 1);
    if (!n) {
        IntercomCheckUpdate();
        BannerMonitorExtensionsChanged(nullptr);
        update_unlisted(record);
        return nullptr;
    }
    bool announced = !(n->kind == kinds::acu && n->device_route >= 2 && n->device_route <= 5);
    if (TypeIsSoundMeter(int(n->kind))) g_sound_meter_changed = true;
    if (!system_is_database_node()) BannerOpenPort(n, 1);
    DisplayHardwareInformation(n);
    if (n->reference_number > 0 && read_record(n->reference_number)) {
        const signed char status = db_hard_record()->device_activity_state;
        if (read_record(record)) {
            db_hard_record()->device_activity_state = status;
            db_hard_write();
        }
    }
    give_client_state(*n, state);
    // A device moved to another node is served by that node's client, not
    // by the one it left: kept, the old client's process would take its
    // notice and its messages as live, whether or not the new node is there.
    // The client it left is told the device is gone from it, as for a
    // deleted device: else it would go on showing and answering for it.
    if (field_text(n->node_name, sizeof n->node_name) != node) {
        if (departed_live) {
            put_departed_record(departed);
            announce(departed, kHardwareDeleteCommand, false);
            read_record(record);
        }
        if (!inherit_node_state(*n)) {
            give_client_state(*n, ClientState{});
            const std::string own = system_node();
            if (TypeIsForkedDevice(int(n->kind)) && !flag_is_yes(rec.winclient) &&
                !own.empty() && field_text(rec.node_name, sizeof rec.node_name) == own)
                give_server_state(*n, false);
        }
    }
    read_record(record);
    hardware_tap_modem_setup(n);
    if (announced) update_announce(n, record);

    if (!TypeIsSonitor(int(n->kind))) {
        BannerUpdateOperatorConsoles(nullptr);
        if (!HardwareDeviceIsLocalPort(n)) banner_monitor_devices(0, nullptr, n->record_number);
    }
    // What the device held comes back whatever its kind: a rebuild loses no
    // message and no routed person.
    std::memcpy(n->personal_pins, routed, sizeof routed);
    if (display && is_display(n)) {
        const int count = n->slot_count < slot_count ? n->slot_count : slot_count;
        std::memcpy(n->display_slots, slots.data(), sizeof(_board) * size_t(count));
        std::memcpy(n->fifo, fifo.data(), sizeof(_board) * HARDWARE_FIFO_COUNT);
        // A kind with fewer slots: the messages of the slots it lacks wait in
        // its fifo (the rebalancing below brings back what has room), rather
        // than vanish from the sign while their alerts still run.
        for (int slot = count; slot < slot_count; ++slot) {
            if (slots[size_t(slot)].record == 0) continue;
            int position = banner_fifo_free_entry(n);
            if (position < 0) position = push_fifo_to_disk(n);
            n->fifo[position] = slots[size_t(slot)];
        }
        execute_hardware_update_groups(n);
        PriorityPushLowerPriorityMessages(n, -1, -1);
        PriorityPopHigherPriorityMessages(n);
        execute_bann_sync_sign(n);
        n->update = 1;
    }
    IntercomCheckUpdate();
    BannerMonitorExtensionsChanged(n);
    update_lumicaster_camera(n, record);
    return n;
}

void hardware_update(long record, int flag) {
    g_updating = 1;
    _hardware* d = GetHardwareRecord(record);
    _hardware* follow = d;
    if (!d) {
        update_unlisted(record);
    } else if (flag == 1) {
        if (read_record(record)) {
            log_printf(3, 1, "", "execute_hardware_update() (visual group update) '%s'",
                       field_text(db_hard_record()->deviceid, 31).c_str());
            prepare_device_groups(d, nullptr);
            DisplayHardwareInformation(d);
        }
    } else if (read_record(record)) {
        follow = update_rebuild(d, record);
    }
    if (read_record(record) && kind_is(*db_hard_record(), "EA-CAP IN ")) EACAP_Generate();
    read_record(record);
    BannerWriteAlcatrazDevices();
    BannerMonitorExtensionsChanged(follow);
    reload_groups(0);
    g_updating = 0;
    BannerExportAdcDevices();
}

// ---- "HD" ----

void hardware_delete(long record, unsigned kind, const std::string& node,
                     const std::string& device_id) {
    if (_hardware* d = GetHardwareRecord(record)) {
        const std::string id = field_text(d->device_id, sizeof d->device_id);
        log_printf(3, 1, "", "execute_hardware_delete() %s", id.c_str());
        board_verify(nullptr, 0, 1);
        board_verify_write(nullptr, 1);
        banner_check_remove_fifo_records(d, record);
        HardwareDisablePort(d, 0, 0);
        hardware_tap_modem_setup(d);
        banner_group_reset(d, 0);
        // The record is gone from the table: the notice and the status files
        // carry the device's id, kind and node alone.
        put_departed_record(*d);
        _hard* h = db_hard_record();
        if (banner_check_client_active(d)) announce(*d, kHardwareDeleteCommand, false);
        BannerUpdateOperatorConsoles(nullptr);
        h->device_activity_state = kStatusDeleted;
        device_drivers().device_status_publish();
        device_drivers().write_device_state(kStateRemoved);
        delete_hardware(d, 0, 0);
    } else {
        _hardware blank = blank_device(node.c_str(), device_id.c_str(), kind, record, 0);
        hardware_tap_modem_setup(&blank);
        // Without a device id the command says nothing about which device
        // went: the utility is not asked to forget anything on a guess.
        if (device_id.empty()) {
            log_printf(3, 1, "",
                       "execute_hardware_delete() record %ld is not listed and names no device "
                       "id: removal scripts skipped",
                       record);
        } else {
            hardware_delete_adc(&blank);
            hardware_delete_secondary(&blank);
        }
    }
    reload_groups(1);
    BannerExportAdcDevices();
}

}  // namespace

bool hardware_sound_meter_changed() {
    const bool changed = g_sound_meter_changed;
    g_sound_meter_changed = false;
    return changed;
}

int hardware_update_in_progress() {
    return g_updating;
}

void execute_hardware_new() {
    const long record = db_wtc_record()->dwc_record_num;
    db_wtc_delete();
    hardware_new(record);
}

void execute_hardware_update() {
    const _wtc* w = db_wtc_record();
    const long record = w->dwc_record_num;
    const int flag = w->dwc_flag;
    db_wtc_delete();
    hardware_update(record, flag);
}

void execute_hardware_delete() {
    const _wtc* w = db_wtc_record();
    const long record = w->dwc_record_num;
    const unsigned kind = w->dwc_flag > 0 ? unsigned(w->dwc_flag) : 0;
    const std::string node = field_text(w->dwc_return_node, sizeof w->dwc_return_node);
    // The editing program may name the device in the message text; the
    // request text of other commands is never taken for it.
    const std::string device_id = field_text(w->dwc_msg_buffer, 31);
    db_wtc_delete();
    hardware_delete(record, kind, node, device_id);
}

void execute_hardware_update_groups(_hardware* device) {
    if (!is_display(device)) return;
    for (_hardware* other = banner_get_hardware_list(); other; other = other->next) {
        if (other == device || !is_display(other)) continue;
        for (int g = 0; g < GROUP_LIST_SIZE; ++g) {
            const int32_t group = device->groups[1][g];
            if (group <= 0) continue;
            const auto offer = [&](const _board& entry) {
                for (int i = 0; i < GROUP_LIST_SIZE && entry.groups[i] != 0; ++i)
                    if (entry.groups[i] == group) {
                        compare_device_groups(&entry, device);
                        return;
                    }
            };
            for (int s = 0; s < other->slot_count && s < HARDWARE_SLOT_COUNT; ++s)
                offer(other->display_slots[s]);
            for (int f = 0; f < HARDWARE_FIFO_COUNT; ++f) offer(other->fifo[f]);
        }
    }
}

namespace hardware_executor_rows {
int hardware_new(int) {
    execute_hardware_new();
    banner_monitor_devices(1, nullptr, 0);
    return 0;
}
int hardware_update(int) {
    execute_hardware_update();
    banner_monitor_devices(1, nullptr, 0);
    return 0;
}
int hardware_delete(int) {
    execute_hardware_delete();
    banner_monitor_devices(1, nullptr, 0);
    return 0;
}
}  // namespace hardware_executor_rows
