// Camera monitor (see device_monitors.h).
//
// The connect is non-blocking: the first step starts it with a deadline five
// seconds on, and the node loop's later passes (it counts a connecting
// device as busy) complete it once the socket is writable, or give up at the
// deadline. A completed connect is confirmed by the socket's own error
// state; the camera is then asked for its root page so that a port that
// accepts but never answers still shows in the log.
#include "engine/inputs/device_monitors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/queue/wtc_request.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_reply.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/ports/contact_outputs.h"
#include "foundation/log.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "foundation/system.h"

namespace {

bool response_label() {
    return diagnostic_label_enabled("monitor_connection_log_response") != 0;
}

void reset_connect(_hardware* d) {
    if (d->port_handle >= 0) SystemSocketClose(d->port_handle);
    d->port_handle = -1;
    d->connection_state = 0;
    d->connect_deadline = 0;
}

// A media player's camera without an alternative address: the media
// address of the player (kind 145) whose node name is the camera's address,
// kept as the camera's alternative address from then on.
std::string player_media_address(_hardware* camera) {
    const std::string node = field_text(camera->ip_address, size_t(int(sizeof camera->ip_address)));
    const _hard* h = db_hard_record();
    if (node.empty() || !h || db_hard_find_node_port(node.c_str(), 145, nullptr) <= 0) return {};
    const std::string media = field_text(h->multicast_ip, size_t(int(sizeof h->multicast_ip)));
    string_copy_max(camera->camera_address, media.c_str(), int(sizeof camera->camera_address));
    return media;
}

}  // namespace

int banner_queue_monitor_state(const _hardware* device, int state) {
    _wtc* w = db_wtc_record();
    if (!w || !device) return 1;
    banner_address_to_database_node();
    w->dwc_flag = state;
    w->dwc_hard_recno = device->record_number;
    w->dwc_record_num = device->record_number;
    return command_wtc(WtcAction::add, WtcCommand::mC, WtcProcess::BB, WtcProcess::BB,
                       SystemGetBannerPid(), 0);
}

void BannerCameraStateChange(int report, int state, _hardware* device) {
    if (!report || !device) return;
    if (state < 0) {
        if (device->camera_state <= 0) {
            HardwareReportSystemAlerts(device);
            return;
        }
        device->camera_state = -1;
        HardwareReportSystemAlerts(device);
        banner_queue_monitor_state(device, 2);
        return;
    }
    if (device->camera_state > 0) return;
    device->camera_state = 1;
    HardwareClearSystemAlert(device);
    banner_queue_monitor_state(device, 1);
}

void BannerMonitorCamera(_hardware* device) {
    if (!device) return;
    const int kind = int(device->kind);
    char port[12];
    if (device->ip_port > 0)
        std::snprintf(port, sizeof port, "%d", device->ip_port);
    else
        std::snprintf(port, sizeof port, "80");
    std::string primary = field_text(device->ip_address, size_t(int(sizeof device->ip_address)));
    std::string second;
    if (kind == kinds::camera_usb) {
        std::snprintf(port, sizeof port, "16200");
        second = field_text(device->camera_address, size_t(int(sizeof device->camera_address)));
        if (second.empty()) second = player_media_address(device);
    }
    if (device->connection_state == 1) {
        const long now = banner_monotonic_seconds();
        if (device->port_handle >= 0 && device->connect_deadline < now) {
            reset_connect(device);
            HardwareReportSystemAlerts(device);
            HardwareUpdateDeviceStatus(device, 2);
            log_printf(3, 1, "", "BannerMonitorCamera() for %s timeout (cur_time=%ld dtsec=%ld)",
                       device->device_id, now, long(device->connect_deadline));
            BannerCameraStateChange(1, -1, device);
            return;
        }
        const int outcome = socket_connect_result(device->port_handle);
        if (outcome == 0) return;
        if (outcome > 0) {
            char request[100];
            std::snprintf(request, sizeof request, "GET / HTTP/1.1\r\nHost: %s\r\n\r\n",
                          primary.c_str());
            char reply[501] = {};
            int got = 0;
            if (SystemSocketWrite(device->port_handle, request, int(std::strlen(request))) == 0)
                got = port_read_answer(device->port_handle, reply, 500, 10000, 110);
            if (response_label())
                log_printf(3, 1, "", "BannerMonitorCamera() response %d bytes from %s - %s", got,
                           device->device_id, reply);
            HardwareClearSystemAlert(device);
            HardwareUpdateDeviceStatus(device, 1);
            reset_connect(device);
            BannerCameraStateChange(1, 1, device);
            return;
        }
        if (response_label())
            log_printf(3, 1, "", "BannerMonitorCamera() error from %s", device->device_id);
        reset_connect(device);
        HardwareReportSystemAlerts(device);
        HardwareUpdateDeviceStatus(device, 2);
        BannerCameraStateChange(1, -1, device);
        return;
    }
    banner_update_current_time();
    if (!TypeIsCamera(kind)) {
        log_printf(3, 1, "", "BannerMonitorCamera error not a camera %s.", device->device_id);
        return;
    }
    int socket = socket_connect_start(primary.c_str(), port);
    if (socket < 0 && !second.empty()) socket = socket_connect_start(second.c_str(), port);
    if (socket < 0) {
        if (kind == kinds::camera_usb)
            log_printf(3, 1, "", "BannerMonitorCamera error for %s", device->device_id);
        else
            log_printf(3, 1, "", "BannerMonitorCamera error for %s. ip=%s port=%s errno=%d",
                       device->device_id, primary.c_str(), port, errno);
        device->connection_state = 0;
        return;
    }
    device->port_handle = socket;
    device->connection_state = 1;
    device->connect_deadline = int32_t(banner_monotonic_seconds() + 5);
    if (response_label())
        log_printf(3, 1, "", "BannerMonitorCamera for %s. cur_time=%ld timeout=%ld.",
                   device->device_id, banner_monotonic_seconds(), long(device->connect_deadline));
}
