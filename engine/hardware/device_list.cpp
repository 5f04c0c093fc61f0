// Services over the engine's device list (see device_list.h).
#include "engine/hardware/device_list.h"

#include <cstring>
#include <vector>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/system/wtc.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/node_identity.h"
#include "engine/state/node_state.h"
#include "foundation/log.h"
#include "foundation/strings.h"

_hardware* GetHardwareRecord(long record_number) {
    // The list's index: the first device of the record number, without a
    // walk of the list (a server engine looks devices up for every record).
    return record_number > 0 ? hardware_device_of_record(record_number) : nullptr;
}

_hardware* GetHardwareLastRecord() {
    _hardware* d = banner_get_hardware_list();
    while (d && d->next) d = d->next;
    return d;
}

_hardware* BannerFindDeviceById(const char* device_id) {
    if (!device_id) return nullptr;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (std::strncmp(d->device_id, device_id, 31) == 0) return d;
    return nullptr;
}

_hardware* delete_hardware(_hardware* device, int log, int match) {
    if (!device || (match != 0 && match != 1)) return nullptr;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        const bool same = match == 0 ? d->record_number == device->record_number
                                     : std::strncmp(d->device_id, device->device_id, 31) == 0;
        if (!same) continue;
        if (log) {
            char code[11];
            HardwareKindCode(code, int(d->kind));
            log_printf(3, 1, "", "delete_hardware %s %s", code, HardwareReportPort(d));
        }
        _hardware* next = d->next;
        hardware_unlink_device(d);
        return next;
    }
    return nullptr;
}

long BannerFindDeviceOfKind(int kind) {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (int(d->kind) == kind && !d->decommissioned) return d->record_number;
    return 0;
}

int banner_same_module(const _hardware* device, const _hardware* other) {
    if (!device || !other || device == other) return 0;
    if (!string_has_text(device->ip_address, int(sizeof device->ip_address))) return 0;
    return string_compare_n_trimmed(device->ip_address, other->ip_address, 16) == 0 &&
                   string_compare_n_trimmed(device->node_name, other->node_name, 16) == 0 &&
                   device->port_number + device->ip_port == other->port_number + other->ip_port
               ? 1
               : 0;
}

_hardware* banner_group_reset(_hardware* device, int mode) {
    if (!device) return nullptr;
    if (mode == 0) {
        bool member_open = false;
        for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
            if (d != device && !banner_same_module(device, d)) continue;
            d->group_member = 0;
            d->reported_state = 0;
            if (d != device && d->port_handle >= 0) member_open = true;
        }
        if (member_open && device->port_handle >= 0) HardwareDisablePort(device, 1, 1);
        return nullptr;
    }
    if (mode != 1) return nullptr;
    _hardware* head = nullptr;
    int members = 0;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (d != device && !banner_same_module(device, d)) continue;
        ++members;
        if (!head) head = d;
        d->group_member = d == head ? 0 : 1;
    }
    return members >= 2 ? head : nullptr;
}

int banner_check_is_server() {
    return std::strncmp(wtc_node_name, "server__bclient", 15) == 0 || banner_sync_mode != 0 ? 1 : 0;
}

int banner_check_client_active(_hardware* device) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "banner_check_client_active", "%s", device ? device->device_id : "");
    int result = 0;
    if (device)
        result = device->kind == kinds::lumicaster_mobile ||
                 (device->client_connected && device->client_pid > 0);
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "banner_check_client_active", "%d", result);
    return result;
}

int banner_same_port(const _hardware* a, const _hardware* b) {
    constexpr int kNoPort = 999;  // the mark of a display without a port
    if (!a || !b || a == b) return 0;
    if (TypeIsVoiceDevice(int(a->kind)) || TypeIsVoiceDevice(int(b->kind))) return 0;
    // A device reached through a transmitter, a pager or an e-page address
    // (route 1 to 5) has no port of its own, whatever its comm port says.
    if (a->device_route != 0 || b->device_route != 0) return 0;
    const bool a_ip = string_has_text(a->ip_address, int(sizeof a->ip_address));
    const bool b_ip = string_has_text(b->ip_address, int(sizeof b->ip_address));
    if (a_ip != b_ip) return 0;
    if (a_ip)
        return string_compare_n_trimmed(a->ip_address, b->ip_address, 16) == 0 &&
                       string_compare_n_trimmed(a->node_name, b->node_name, 16) == 0 &&
                       a->port_number + a->ip_port == b->port_number + b->ip_port
                   ? 1
                   : 0;
    return a->port_number == b->port_number && a->port_number != kNoPort &&
                   banner_node_is_this_node(a->node_name) &&
                   banner_node_is_this_node(b->node_name)
               ? 1
               : 0;
}

namespace {

// Whether a load run is alive, and the devices open when it began, in list
// order.
bool g_in_run = false;
std::vector<_hardware*> g_open_at_run;

// Calls `visit` for each device the look-up may find, in list order, until it
// returns true: the whole list, or during a load run only the devices open
// when it began (every other one is closed, see DeviceListLoadRun).
template <typename Visit>
_hardware* first_device_where(Visit visit) {
    if (g_in_run) {
        for (_hardware* d : g_open_at_run)
            if (visit(d)) return d;
        return nullptr;
    }
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (visit(d)) return d;
    return nullptr;
}

}  // namespace

DeviceListLoadRun::DeviceListLoadRun() {
    g_open_at_run.clear();
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (d->port_handle >= 0) g_open_at_run.push_back(d);
    g_in_run = true;
}

DeviceListLoadRun::~DeviceListLoadRun() {
    g_in_run = false;
    g_open_at_run.clear();
}

_hardware* banner_shared_port_device(const _hardware* device) {
    if (!device) return nullptr;
    auto candidate = [device](const _hardware* d) {
        return !d->decommissioned && d->port_handle >= 0 && banner_same_port(device, d);
    };
    if (device->reference_number > 0)
        if (_hardware* d = first_device_where([&](const _hardware* e) {
                return candidate(e) && e->record_number == device->reference_number;
            }))
            return d;
    return first_device_where(candidate);
}

int banner_find_shared_port(const _hardware* device, char* device_id, int size) {
    const _hardware* other = banner_shared_port_device(device);
    if (!other) return -1;
    if (device_id) string_copy_max(device_id, other->device_id, size);
    return other->speed;
}

int banner_shared_paging_port(const _hardware* device) {
    if (!device || !TypeIsPagingTransmitter(int(device->kind))) return 0;
    for (const _hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (d != device && d->kind == kinds::dial_out_modem &&
            d->port_number == device->port_number &&
            string_compare_n_trimmed(d->node_name, device->node_name, 16) == 0)
            return 1;
    return 0;
}

int BannerNodeHasTickerDevice(const char* node_name) {
    if (!node_name) return 0;
    for (const _hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (TypeIsTickerOrPlayerDisplay(int(d->kind)) &&
            string_compare_n_trimmed(d->node_name, node_name, 16) == 0)
            return 1;
    }
    return 0;
}
