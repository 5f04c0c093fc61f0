// Services over the engine's device list (see device_list.h).
#include "engine/device_list.h"

#include <cstring>

#include "database/tables/wtc.h"
#include "engine/hardware_list.h"
#include "foundation/log.h"

_hardware* GetHardwareRecord(long record_number) {
    if (record_number <= 0) return nullptr;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (d->record_number == record_number) return d;
    return nullptr;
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
        if (log) log_printf(3, 1, "", "delete_hardware %s", d->device_id);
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

_hardware* banner_group_reset(_hardware*, int) {
    return nullptr;
}

int banner_check_is_server() {
    return std::strncmp(wtc_node_name, "server__bclient", 15) == 0 ? 1 : 0;
}

int banner_check_client_active(_hardware* device) {
    if (!device) return 0;
    if (device->kind == 147) return 1;
    return device->client_connected && device->client_pid > 0 ? 1 : 0;
}
