// The engine's device list (see hardware_list.h).
#include "engine/hardware/hardware_list.h"

#include "engine/bridge/gui_bridge.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/fifo_records.h"
#include "engine/state/device_drivers.h"
#include "engine/state/lost_connection_texts.h"
#include "engine/state/node_identity.h"
#include "engine/state/node_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/records/hardware_record.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/syspa.h"
#include "devices/hardware_names.h"
#include "devices/type_predicates.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "platform/clock.h"

namespace {

_hardware* g_list = nullptr;
// Records taken out of the list by hardware_unlink_device: their callers read
// them after the call, so they are freed with the list.
_hardware* g_unlinked = nullptr;
void* g_intercom_list = nullptr;
void* g_third_list = nullptr;
// Counts the changes of the list's chain: the node index below is built
// again after any of them.
unsigned long g_generation = 0;

// The devices of each node, in list order, and each record number's first
// device. Built when first asked after a change of the list, so a server
// engine answering the syncs of thousands of nodes walks each node's own
// devices instead of the whole list for every node. A device's node name is
// set when the device is built (load and naming), before anyone asks.
struct NodeIndex {
    unsigned long generation = ~0UL;
    std::unordered_map<std::string, std::vector<_hardware*>> by_node;
    std::unordered_map<long, _hardware*> by_record;
};

std::string node_key(const char* name) {
    return field_text(name, 16);
}

NodeIndex& node_index() {
    static NodeIndex index;
    if (index.generation == g_generation) return index;
    index.by_node.clear();
    index.by_record.clear();
    for (_hardware* d = g_list; d; d = d->next) {
        index.by_node[node_key(d->node_name)].push_back(d);
        index.by_record.emplace(long(d->record_number), d);
    }
    index.generation = g_generation;
    return index;
}

// Copies a fixed-width text field (possibly not NUL-terminated) bounded by
// both widths.
void copy_field(char* out, int out_size, const char* in, int in_size) {
    int n = 0;
    while (n < in_size && n < out_size - 1 && in[n]) {
        out[n] = in[n];
        ++n;
    }
    out[n] = 0;
}

bool field_set(const char* text, int size) {
    for (int i = 0; i < size && text[i]; ++i)
        if (text[i] != ' ') return true;
    return false;
}

}  // namespace

int hardware_sign_route(const _hard& rec) {
    char code[11];
    copy_field(code, int(sizeof code), rec.device_type, int(sizeof rec.device_type));
    const int kind = int(HardwareKindIndex(code));
    const bool ip = field_set(rec.terminal_server_ip, int(sizeof rec.terminal_server_ip));
    const bool tport = field_set(rec.terminal_server_port, int(sizeof rec.terminal_server_port));
    const bool pid = field_set(rec.pager_id, int(sizeof rec.pager_id));
    const bool phone = field_set(rec.pager_phone, int(sizeof rec.pager_phone));
    const bool tx = field_set(rec.transmitter, int(sizeof rec.transmitter));
    const bool epage = field_set(rec.epage, int(sizeof rec.epage));
    if (ip && tport && pid) return 4;
    if (phone && pid && tx) return 2;
    if (phone && pid) return 3;
    if (epage && !TypeIsRssOutput(kind) && !HardwareIsMediaPlayer(code)) return 5;
    if (pid && std::strncmp(rec.pager_id, "POCSAG", 6) == 0) return 1;
    if (pid) return 2;
    return 0;
}

// The family row says for its kinds; the media players (by their code) and
// the ASCII signs, which no row of their own takes, keep lines as well.
bool hardware_keeps_slot_lines(int kind, const char* code) {
    if (const SignFamily* family = sign_family_of(kind); family && family->keeps_lines)
        return true;
    return HardwareIsMediaPlayer(code) || TypeIsAsciiSign(kind);
}

namespace {

// The room of each slot line of a device of the kind: the desktop's virtual
// signs take an operator's longest alert, a family row may ask for more
// than the usual size.
int hardware_slot_line_size(int kind) {
    if (TypeIsTickerDisplay(kind)) return HARDWARE_VIRTUAL_LINE_SIZE;
    const SignFamily* family = sign_family_of(kind);
    return family && family->line_size > 0 ? family->line_size : HARDWARE_SLOT_LINE_SIZE;
}

hardware_slot_lines* new_lines(int size) {
    auto* lines = static_cast<hardware_slot_lines*>(std::calloc(1, sizeof(hardware_slot_lines)));
    if (!lines) return nullptr;
    lines->size = size;
    for (auto& l : lines->line) {
        l = static_cast<char*>(std::calloc(1, size_t(size)));
        if (!l) {
            for (auto& f : lines->line) std::free(f);
            std::free(lines);
            return nullptr;
        }
    }
    return lines;
}

void free_lines(hardware_slot_lines* lines) {
    if (!lines) return;
    for (auto& l : lines->line) std::free(l);
    std::free(lines);
}

// The speed of the SMDR inputs, also their highest.
constexpr int kSmdrDefaultBaud = 1200;

}  // namespace

// A sign family's speed is its row's.
int hardware_highest_speed(int kind) {
    if (const SignFamily* family = sign_family_of(kind); family && family->speed > 0)
        return family->speed;
    if (TypeIsSmdrInput(kind)) return kSmdrDefaultBaud;
    return 0;
}

// Kinds without a family default keep 9600, which every serial mode text can
// take.
int hardware_default_speed(int kind) {
    if (TypeIsPagingTransmitter(kind)) return 1200;
    if (TypeIsInova(kind) || TypeIsDigitalDisplay(kind) || TypeIsIPdisplays(kind)) return 0;
    const int family = hardware_highest_speed(kind);
    return family > 0 ? family : 9600;
}

namespace {

void link_device(_hardware* d, _hardware* previous, int placement, bool display) {
    ++g_generation;
    if (!g_list) {
        g_list = d;
        return;
    }
    if (placement < 1 || display) {
        _hardware* after = previous;
        if (!after) {
            after = g_list;
            while (after->next) after = after->next;
        }
        d->next = after->next;
        after->next = d;
        return;
    }
    // Inputs, relays and other non-display devices go in front of the first
    // display device that is not a control unit.
    _hardware* prior = nullptr;
    for (_hardware* e = g_list; e; prior = e, e = e->next) {
        char code[11];
        HardwareKindCode(code, int(e->kind));
        if (e->display_slots && !HardwareIsControlUnit(code)) {
            d->next = e;
            if (prior)
                prior->next = d;
            else
                g_list = d;
            return;
        }
    }
    prior->next = d;
}

}  // namespace

_hardware* banner_get_hardware_list() {
    return g_list;
}

const std::vector<_hardware*>& hardware_devices_of_node(const char* node_name) {
    static const std::vector<_hardware*> kNone;
    if (!node_name) return kNone;
    const NodeIndex& index = node_index();
    const auto it = index.by_node.find(node_key(node_name));
    return it == index.by_node.end() ? kNone : it->second;
}

_hardware* hardware_device_of_record(long record_number) {
    const NodeIndex& index = node_index();
    const auto it = index.by_record.find(record_number);
    return it == index.by_record.end() ? nullptr : it->second;
}

void banner_reset_hardware_lists() {
    ++g_generation;
    g_list = nullptr;
    g_intercom_list = nullptr;
    g_third_list = nullptr;
}

int banner_device_sound_allow(const _hard& rec) {
    return rec.sound_allow;
}

_hardware* load_hardware(_hardware* previous, int record_number, int reference_number,
                         int placement) {
    const _hard* rec = db_hard_record();
    if (!rec) return nullptr;
    return load_hardware_from(*rec, previous, record_number, reference_number, placement);
}

_hardware* load_hardware_from(const _hard& rec, _hardware* previous, int record_number,
                              int reference_number, int placement) {
    log_printf(5, 1, "load_hardware", "load_hardware %d", record_number);
    auto* d = static_cast<_hardware*>(std::calloc(1, sizeof(_hardware)));
    if (!d) {
        log_printf(3, 1, "", "load_hardware MEM_MALLOC for _hardware was NULL");
        return nullptr;
    }
    char code[11];
    copy_field(code, int(sizeof code), rec.device_type, int(sizeof rec.device_type));
    const int kind = int(HardwareKindIndex(code));
    const bool display = HardwareIsSign(code) != 0;

    d->record_number = record_number;
    d->reference_number = reference_number;
    d->port_handle = -1;
    d->second_handle = -1;
    d->check_interval = 86400;
    const int64_t now_ms = platform::clock_monotonic_ms();
    d->busy_sec = int32_t(now_ms / 1000);
    d->busy_usec = int32_t(now_ms % 1000 * 1000);
    d->kind = unsigned(kind);

    char address[5];
    copy_field(address, int(sizeof address), rec.atch_dev_adr, int(sizeof rec.atch_dev_adr));
    d->device_address = address[0] ? HardwareParseDeviceAddress(address) : -1;
    copy_field(d->owner, int(sizeof d->owner), rec.device_owner, int(sizeof rec.device_owner));
    copy_field(d->device_id, int(sizeof d->device_id), rec.deviceid, int(sizeof rec.deviceid));
    copy_field(d->node_name, int(sizeof d->node_name), rec.node_name, int(sizeof rec.node_name));
    copy_field(d->ip_address, int(sizeof d->ip_address), rec.terminal_server_ip,
               int(sizeof rec.terminal_server_ip));
    string_trim_blanks(d->ip_address);
    char port_text[7];
    copy_field(port_text, int(sizeof port_text), rec.terminal_server_port,
               int(sizeof rec.terminal_server_port));
    d->ip_port = std::atoi(port_text);
    char comm[4];
    copy_field(comm, int(sizeof comm), rec.comm_port, int(sizeof rec.comm_port));
    d->port_number = std::atoi(comm);
    d->speed = rec.baudrate;
    d->clock_format = std::uint8_t(rec.clock_format);
    d->hour_offset = 86400;  // no offset: the hardware record keeps none
    d->char_limit = rec.char_limit;
    d->display_model = rec.lumicaster_model;
    d->input_number = rec.lumicaster_input;
    d->display_model2 = rec.lumicaster_source;
    d->volume_normal = rec.lumicaster_volume_normal;
    d->volume_mic = rec.lumicaster_volume_mic;
    d->volume_mixer = rec.lumicaster_volume_mixer;
    d->winclient = std::uint8_t(rec.winclient);
    d->verify = std::uint8_t(rec.verify);
    d->extra_flag = std::uint8_t(rec.byte_723);
    d->parity = std::uint8_t(rec.parity);
    d->xml_type = std::uint8_t(rec.xml_type);
    string_copy_max(d->door_reference, rec.epage, int(sizeof rec.epage) + 1);
    string_trim_blanks(d->door_reference);
    // The record's sound allowance is the device's sound option: without it a
    // virtual sign would never sound.
    d->sound_option = banner_device_sound_allow(rec);
    d->last_input_state = TypeIsContactDevice(kind) ? std::uint8_t(rec.clock_format) : 255;
    d->decommissioned = rec.decommissioned || banner_decommission_all ||
                                (banner_decommission_ip && d->ip_address[0])
                            ? 1
                            : 0;
    const device_kind_row* kind_row = device_kind_row_of(kind);
    const int slot_field = kind > kinds::none && kind_row ? kind_row->slot_field & 0xff : 0;
    d->slot_count =
        std::uint8_t(slot_field > HARDWARE_SLOT_COUNT ? HARDWARE_SLOT_COUNT : slot_field);
    if (d->speed <= 0) d->speed = hardware_default_speed(kind);
    // A new record has raised no alert yet (its alert fields are zero). It is
    // not cleared here: a device loaded again (a sync after a lost link, a
    // changed record) whose line is still down stays in trouble for the
    // server. A device the server still shows in trouble (its alert of this
    // or an earlier run of the node, or from before the server restarted) is
    // cleared by its first answer or open, like one whose alert went in this
    // run.
    HardwareLoadedAlarmStatus(d, rec.device_alarm_status);
    // The node's external players, looked up in this order; each one found
    // also becomes the engine's external player.
    d->players[3] = std::uint8_t(ElectronKioskPlayer());
    d->players[0] = std::uint8_t(UseVLCPlayer());
    d->players[1] = std::uint8_t(TotemPlayer());
    d->players[2] = std::uint8_t(MPlayerPlayer());

    link_device(d, previous, placement, display);

    // A second device on a port another device has open takes that one's speed.
    char other_id[31] = "";
    const int other_speed = banner_find_shared_port(d, other_id, int(sizeof other_id));
    if (other_speed < 0) {
        const int highest = hardware_highest_speed(kind);
        if (highest > 0 && d->speed > highest) d->speed = highest;
    } else if (!TypeIsVirtualOrNetworkDisplay(kind)) {
        d->speed = other_speed;
        if (!system_is_database_node() && !d->decommissioned)
            log_printf(3, 1, "", "Warning! using previous baud for '%s' from device '%s'",
                       d->device_id, other_id);
    }

    if (display) {
        d->display_slots = static_cast<_board*>(std::calloc(HARDWARE_SLOT_COUNT, sizeof(_board)));
        d->fifo = static_cast<_board*>(std::calloc(HARDWARE_FIFO_COUNT, sizeof(_board)));
        if (TypeIsTickerDisplay(kind) || TypeIsBrowserSign(kind) || HardwareIsMediaPlayer(code))
            d->port_number = 999;
        d->device_route = hardware_sign_route(rec);
        const bool wants_lines =
            TypeIsBrowserSign(kind) || HardwareIsControlUnit(code) ||
            (hardware_keeps_slot_lines(kind, code) && banner_node_is_this_node(d->node_name));
        bool failed = !d->display_slots || !d->fifo;
        if (wants_lines && !failed) {
            d->lines = new_lines(hardware_slot_line_size(kind));
            failed = !d->lines;
        }
        if (failed) {
            log_printf(3, 1, "", "MEM_MALLOC error for load_hardware()");
            d->kind = 0;
        }
    }
    if (kind == kinds::virtual_pager) {
        GuiVirtualPagerShow();
    } else {
        if (system_is_database_node()) {
            banner_check_server_address(d, 0);
            if (kind == kinds::push_inbox && db_staff_find_pin(d->owner)) PushInboxSetRefresh(d);
            // Entries a previous run moved to the queue table come back from there.
            if (display) d->disk_fifo_count = banner_count_fifo_records(d);
        } else {
            copy_field(d->multicast_address, int(sizeof d->multicast_address), rec.multicast_ip,
                       int(sizeof rec.multicast_ip));
        }
        banner_lumicaster_input_names(d, nullptr, 1);
        if (display) BannerSetDeviceUpdate(d);
        d->priority_level = 1;
        d->min_priority = rec.min_priority ? rec.min_priority : 1;
        d->encrypted = TypeIsTickerDisplay(kind) ? 1 : 0;
    }
    log_printf(5, 1, "load_hardware", "load_hardware returns %s", d->device_id);
    return d;
}

int banner_free_hardware() {
    ++banner_start_hooks().hardware_freed;
    // Ports first, while every device is still listed: a port that several
    // devices share is closed once, by the last of them.
    for (_hardware* d = g_list; d; d = d->next) HardwareDisablePort(d, 0, 0);
    for (_hardware* head : {g_list, g_unlinked}) {
        _hardware* d = head;
        while (d) {
            _hardware* next = d->next;
            BannerReleaseDeviceExtras(d);
            std::free(d);
            d = next;
        }
    }
    g_unlinked = nullptr;
    banner_free_lost_connection_texts();
    banner_reset_hardware_lists();
    return 0;
}

void BannerReleaseDeviceExtras(_hardware* device) {
    if (!device) return;
    free_lines(device->lines);
    std::free(device->display_slots);
    std::free(device->fifo);
    std::free(device->input_buffer);
    device->lines = nullptr;
    device->display_slots = nullptr;
    device->fifo = nullptr;
    device->input_buffer = nullptr;
    device->input_count = device->input_size = 0;
}

int hardware_sound_option(const _hardware* device) {
    return device ? device->sound_option : 0;
}

const char* hardware_slot_line(const _hardware* device, int line) {
    if (!device || !device->lines || line < 0 || line >= HARDWARE_SLOT_COUNT) return nullptr;
    return device->lines->line[line];
}

void hardware_set_slot_line(_hardware* device, int line, const char* text) {
    if (!device || !device->lines || line < 0 || line >= HARDWARE_SLOT_COUNT || !text) return;
    char* out = device->lines->line[line];
    string_copy_max(out, text, device->lines->size);
    for (char* p = out; *p; ++p)
        if (*p == '\r' || *p == '\n') *p = ' ';
}

hardware_slot_lines* hardware_take_slot_lines(_hardware* device) {
    if (!device) return nullptr;
    hardware_slot_lines* lines = device->lines;
    device->lines = nullptr;
    return lines;
}

void hardware_adopt_slot_lines(_hardware* device, hardware_slot_lines* lines) {
    if (!device || !device->lines) {
        free_lines(lines);
        return;
    }
    if (!lines) return;
    free_lines(device->lines);
    device->lines = lines;
}

_hardware* hardware_test_device_new(int sound_option) {
    auto* d = static_cast<_hardware*>(std::calloc(1, sizeof(_hardware)));
    if (!d) return nullptr;
    d->sound_option = sound_option;
    d->port_handle = d->second_handle = -1;
    d->hour_offset = 86400;
    d->lines = new_lines(HARDWARE_VIRTUAL_LINE_SIZE);
    return d;
}

void hardware_test_device_free(_hardware* device) {
    if (!device) return;
    BannerReleaseDeviceExtras(device);
    std::free(device);
}

const char* hardware_report_port(_hardware* device) {
    thread_local char text[256];
    if (!device) return "HardwareReportPort(NULL)";
    char code[11];
    HardwareKindCode(code, int(device->kind));
    char network[24] = "";
    if (device->device_address >= 0)
        std::snprintf(network, sizeof network, " network:%d", device->device_address);
    std::snprintf(text, sizeof text, "ID:'%s' Type:'%s' Node name:'%s' IP:%s Port:%d comm:%d%s",
                  device->device_id, code, device->node_name, device->ip_address, device->ip_port,
                  device->port_number + 1, network);  // comm ports count from 0 (COM1)
    return text;
}

const char* hardware_ip_address(const _hardware* device) {
    return device ? device->ip_address : "";
}

int hardware_port_handle(const _hardware* device) {
    return device ? device->port_handle : -1;
}

int RecordHasMessageSlots(const _hardware* device) {
    return device && device->display_slots ? 1 : 0;
}

int BannerIsInputDevice(const _hardware* device) {
    if (!device) return 0;
    return !RecordHasMessageSlots(device) || TypeIsACU(int(device->kind)) ? 1 : 0;
}

int HardwareDeviceIsNetworked(const _hardware* device) {
    if (!device) return 0;
    return device->ip_port > 0 && string_has_text(device->ip_address, sizeof device->ip_address) &&
                   device->device_route <= 1
               ? 1
               : 0;
}

int HardwareDeviceIsAND(const _hardware* device) {
    if (!device) return 0;
    switch (device->kind) {
        case kinds::and_ip_speaker_sign:
        case kinds::and_ip_speaker:
        case kinds::and_ip_button:
        case kinds::and_ip_contact_in:
        case kinds::and_ip_contact_out:
            return 1;
        default:
            return 0;
    }
}

void HardwareCopyToDevice(_hardware* device) {
    const _hard* rec = db_hard_record();
    if (!device || !rec) return;
    copy_field(device->device_id, int(sizeof device->device_id), rec->deviceid,
               int(sizeof rec->deviceid));
    copy_field(device->registration_ip, int(sizeof device->registration_ip),
               rec->terminal_server_ip, int(sizeof rec->terminal_server_ip));
    char code[11];
    copy_field(code, int(sizeof code), rec->device_type, int(sizeof rec->device_type));
    device->kind = unsigned(HardwareKindIndex(code));
    device->winclient = std::uint8_t(rec->winclient);
    device->record_number = db_hard_getcur();
    device->decommissioned = std::uint8_t(rec->decommissioned);
}

void hardware_unlink_device(_hardware* device) {
    _hardware* prior = nullptr;
    for (_hardware* d = g_list; d; prior = d, d = d->next) {
        if (d != device) continue;
        // A port still open is closed (unless another device shares it) while
        // the device is listed, so that no descriptor leaves with it.
        if (d->port_handle >= 0) HardwareDisablePort(d, 0, 0);
        (prior ? prior->next : g_list) = d->next;
        ++g_generation;
        BannerReleaseDeviceExtras(d);
        d->next = g_unlinked;
        g_unlinked = d;
        return;
    }
}
