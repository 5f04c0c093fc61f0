// Device pacing and byte writes (see device_ports.h).
#include "engine/device_ports.h"

#include <cstdint>
#include <ctime>

#include "database/tables/device_kinds.h"
#include "engine/banner_config.h"
#include "engine/gui_bridge.h"
#include "engine/hardware_list.h"
#include "database/tables/wtc.h"
#include "devices/type_predicates.h"
#include "foundation/strings.h"
#include "foundation/log.h"
#include "foundation/serial.h"
#include "platform/clock.h"
#include "platform/wait.h"

namespace {

int bytes_per_second(int speed) {
    switch (speed) {
        case 1: return 38400;
        case 2: return 19200;
        case 4: return 480;
        case 5: return 240;
        case 6: return 120;
        case 7: return 30;
        default: return 960;
    }
}

}  // namespace

void device_set_wait(_hardware* device, int count, int extra_ms) {
    if (!device) return;
    const timespec now = platform::clock_realtime();
    const float per_byte = 1000000.0f / float(bytes_per_second(device->speed));
    int64_t usec = int64_t(now.tv_nsec / 1000000) * 1000 + int64_t(count) * 80 +
                   int64_t(float(count) * per_byte);
    int64_t sec = int64_t(now.tv_sec);
    if (extra_ms >= 1000)
        sec += extra_ms / 1000;
    else if (extra_ms >= 1)
        usec += int64_t(extra_ms) * 1000;
    // Kept unnormalised, as the waiters read it.
    device->busy_sec = int32_t(sec);
    device->busy_usec = int32_t(usec);
}

int device_wait(_hardware* device, int test) {
    if (!device) return 0;
    const timespec now = platform::clock_realtime();
    if (int64_t(device->busy_sec) < int64_t(now.tv_sec)) return 0;
    const int64_t now_us = int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    const int64_t busy_us = int64_t(device->busy_sec) * 1000000 + device->busy_usec;
    int64_t left_ms = (busy_us - now_us) / 1000;
    if (left_ms <= 0) return 0;
    if (left_ms > 20000) {
        char code[11];
        HardwareKindCode(code, int(device->kind));
        log_printf(2, 1, "", "BUSY %ld %ld", long(now.tv_sec), long(now.tv_nsec / 1000));
        log_printf(2, 1, "", "HPTR %ld %ld", long(device->busy_sec), long(device->busy_usec));
        log_printf(2, 1, "", "device_wait %s %ld", code, long(left_ms));
        left_ms = 20000;
    }
    if (test) return 1;
    platform::sleep_ms(left_ms);
    return 0;
}

int send_com(_hardware* device, int byte) {
    const unsigned char b = static_cast<unsigned char>(byte);
    if (b == 0xFD) {
        platform::sleep_ms(140);
        return -3;
    }
    if (b == 0xFE) {
        platform::sleep_ms(400);
        return -2;
    }
    if (device) {
        const char c = char(b);
        if (SendDataToPort(device, device->port_handle, device->port_number, &c, 1, 0) < 0)
            log_printf(3, 1, "", "---> send_com() ERROR ON WRITE %s", hardware_report_port(device));
    }
    return b;
}

int BannerOpenPort(_hardware* device, int) {
    if (!device || banner_config.skip_opening_any_ports) return -1;
    if (string_compare_n_trimmed(wtc_node_name, device->node_name, 16) != 0)
        return -1;  // another node's device
    if (TypeIsTickerDisplay(int(device->kind))) {
        if (banner_config.vantrel_deactivate)
            log_printf(3, 1, "", "Vantrel deactivated %s", device->device_id);
        else
            GuiShowChosenSign();
        return -1;
    }
    return -1;
}
