// Relay and contact outputs (see contact_outputs.h).
//
// A request names its target by hardware record number; the frame goes out on
// the port of the endpoint's leader when the target is a follower. Serial
// boards take one frame with the bits of all their outputs, Dataprobe units
// a 49-byte binary command with a rising sequence number, the iBoot one HTTP
// request, Avigilon and Moxa their own command layer; every frame and
// request comes from the driver table, which reads the boards' answers too.
// A failed send closes the port and is tried once more, as the board may
// only have lost its line for a moment.
#include "engine/ports/contact_outputs.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "database/link/packet.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard_utility.h"
#include "database/tables/system/wtc.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_reply.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/ports/device_ports.h"
#include "engine/ports/sign_checks.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_state.h"
#include "foundation/banner_waits.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/serial.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"

namespace {

// The units by kind, as the connect and the switching tell them apart.
// The IPIO outputs, set to their first state once their unit is connected.
bool is_ipio_output(int kind) {
    return kind == kinds::ipio2_out || kind == kinds::ipio8_out || kind == kinds::ipio16_out;
}
// The Avigilon ACM contacts (not the door).
bool is_avigilon_contact(int kind) {
    return kind == kinds::avigilon_contact_in || kind == kinds::avigilon_contact_out;
}
// The Moxa units whose state is read once connected: the digital and relay
// inputs and outputs (not the toggles).
bool is_moxa_read_on_connect(int kind) {
    return kind == kinds::moxa_digital_in || kind == kinds::moxa_digital_out ||
           kind == kinds::moxa_relay_in || kind == kinds::moxa_relay_out;
}
// The Moxa outputs, digital and relay.
bool is_moxa_output(int kind) {
    return kind == kinds::moxa_digital_out || kind == kinds::moxa_relay_out;
}
// The units whose devices of one endpoint take the connection state of the
// one that connected: the Aiphone closures, the Dataprobe units, the Avigilon
// contacts and every Moxa unit.
bool shares_connection_state(int kind) {
    return kind == kinds::aiphone_closure_in || kind == kinds::aiphone_closure_out ||
           TypeIsDataprobeUnit(kind) || TypeIsAvigilonOrMoxaUnit(kind);
}

int port_sum(const _hardware* d) {
    return d->port_number + d->ip_port;
}

// Same comm port, terminal-server port and IP address.
bool same_port(const _hardware* a, const _hardware* b) {
    return a->port_number == b->port_number && a->ip_port == b->ip_port &&
           std::strncmp(a->ip_address, b->ip_address, sizeof a->ip_address) == 0;
}

// A record field (at most 63 bytes of it), trailing blanks cut, into out.
void copy_field(char* out, int size, const char* field, int field_size) {
    string_copy_max(out, field_text(field, size_t(std::min(field_size, 63))).c_str(), size);
}

void port_text(const _hardware* d, char* out, int size) {
    std::snprintf(out, size_t(size), "%d", port_sum(d));
}

long now_dtsec() {
    long now = 0;
    banner_now_dtsec(&now, nullptr);
    return now;
}

// Up to `size` bytes of a unit's answer within `seconds`: the count, 0 on
// time-out, -1 on error. Units answer with a few bytes at once.
int read_answer(_hardware* device, char* buffer, int size, int seconds) {
    return port_read_answer(device->port_handle, buffer, size, seconds * 1000, 110);
}

void close_socket(_hardware* d) {
    if (d->port_handle >= 0) SystemSocketClose(d->port_handle);
    d->port_handle = -1;
}

}  // namespace

int BannerSameEndpoint(const _hardware* a, const _hardware* b) {
    if (!a || !b || a == b) return 0;
    if (!string_has_text(a->ip_address, 16) || !string_has_text(b->ip_address, 16)) return 0;
    if (std::strncmp(a->ip_address, b->ip_address, sizeof a->ip_address) != 0) return 0;
    if (std::strncmp(a->node_name, b->node_name, sizeof a->node_name) != 0) return 0;
    return port_sum(a) == port_sum(b) ? 1 : 0;
}

_hardware* BannerSharedEndpointLeader(_hardware* device, int mark) {
    if (!device || TypeIsCamera(int(device->kind))) return nullptr;
    if (mark == 1) {
        _hardware* leader = nullptr;
        int count = 0;
        for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
            if (d->decommissioned || (d != device && !BannerSameEndpoint(device, d))) continue;
            ++count;
            if (!leader) {
                leader = d;
                d->follower = 0;
            } else {
                d->follower = 1;
            }
        }
        return count >= 2 ? leader : nullptr;
    }
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (d != device && !BannerSameEndpoint(device, d)) continue;
        d->follower = 0;
        d->reported_state = 0;
        if (d->port_handle >= 0 && device->port_handle >= 0) HardwareDisablePort(device, 0, 0);
    }
    return nullptr;
}

int port_read_answer(int handle, char* buffer, int size, int first_ms, int gap_ms) {
    if (handle < 0 || !buffer || size <= 0) return -1;
    int count = 0;
    int wait_ms = first_ms;
    while (count < size) {
        const int r = banner_wait_ready(handle, platform::WaitOn::readable, wait_ms);
        if (r < 0) return count > 0 ? count : -1;
        if (r == 0) break;
        const ssize_t n = read(handle, buffer + count, size_t(size - count));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return count > 0 ? count : -1;
        if (n == 0) break;  // the unit closed the connection
        count += int(n);
        wait_ms = gap_ms;
    }
    if (count < size) buffer[count] = '\0';
    return count;
}

int BannerConnectIPDevice(_hardware* device) {
    if (!device) return -1;
    const int kind = int(device->kind);
    bool completing = false;
    bool failed = false;
    if (device->connection_state == 1) {
        if (device->port_handle >= 0 && device->connect_deadline < banner_monotonic_seconds()) {
            device->connection_state = 0;
            device->connect_deadline = 0;
            HardwareDisablePort(device, 0, 0);
            log_printf(3, 1, "", "Connect timeout error on %s.", HardwareReportPort(device));
            return -1;
        }
        const int outcome = socket_connect_result(device->port_handle);
        if (outcome == 0) return -1;
        completing = true;
        failed = outcome < 0;
    } else {
        BannerSharedEndpointLeader(device, 1);
        char port[12], address[17], resolved[40];
        port_text(device, port, int(sizeof port));
        copy_field(address, int(sizeof address), device->ip_address, int(sizeof device->ip_address));
        // An address given as a MAC address connects to the IP address the
        // MAC table knows it under; any other address stands as it is.
        string_copy_max(resolved, address, int(sizeof resolved));
        HardwareResolveMacAddress(address, resolved, int(sizeof resolved));
        const int timeout = banner_config.socket_connect_timeout;
        device->hello_done = 0;
        if (TypeIsIpioUnit(kind)) {
            device->port_handle = socket_connect_start(resolved, port);
            if (device->port_handle >= 0) {
                device->connection_state = 1;
                device->connect_deadline = int32_t(banner_monotonic_seconds() + timeout);
                return -1;
            }
            failed = true;
        } else {
            device->port_handle = SystemSocketConnect(nullptr, resolved, port, timeout);
            failed = device->port_handle < 0;
        }
        completing = true;
    }
    if (completing) {
        if (failed) {
            close_socket(device);
            HardwareReportSystemAlerts(device);
            HardwareUpdateDeviceStatus(device, 2);
            device->connection_state = 0;
        } else {
            // Connected, not yet shown so: the opener reports the device
            // connected and clears its alert once its set-up went well (a
            // terminal server takes the connection whether or not the sign
            // behind it answers its check).
            device->connection_state = 2;
        }
        device->connect_deadline = 0;
    }
    _hardware* ipio_output = nullptr;
    if (shares_connection_state(kind)) {
        for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
            if (d != device && !BannerSameEndpoint(device, d)) continue;
            d->connection_state = device->connection_state;
            const int k = int(d->kind);
            if (!ipio_output && is_ipio_output(k)) ipio_output = d;
        }
    }
    if (device->port_handle >= 0) {
        device->async_read_count = 0;
        const DeviceDrivers& drivers = device_drivers();
        if (is_avigilon_contact(kind)) {
            drivers.avigilon_read(device);
        } else if (is_moxa_read_on_connect(kind)) {
            drivers.moxa_read(device);
        } else if (TypeIsDataprobeUnit(kind)) {
            // Only the Dataprobe units speak the greeting.
            drivers.power_switch_setup(device);
        }
        if (ipio_output) {
            if (_wtc* w = db_wtc_record()) {
                w->dwc_flag = 0;
                w->dwc_hard_recno = ipio_output->record_number;
                BannerContactClosureOutput("v", 1);
            }
        }
    }
    if (device->port_handle < 0) {
        HardwareDisablePort(device, 0, 0);
        log_printf(3, 1, "", "Connect error on %s.", HardwareReportPort(device));
    } else {
        const int on = 1;
        setsockopt(device->port_handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    return device->port_handle;
}

int BannerShareOpenPort(_hardware* device, char* device_id, int size) {
    if (!device || banner_sync_record > 0) return -1;
    // Only a device on the same port lends its connection: its parent record
    // first, else any other (a serial board shared by several devices of
    // the node, outputs of one unit behind one address and port).
    _hardware* lender = banner_shared_port_device(device);
    if (!lender || lender->port_handle < 0) return -1;
    if (device_id) string_copy_max(device_id, lender->device_id, size);
    device->connection_state = lender->connection_state;
    device->connect_deadline = lender->connect_deadline;
    device->dataprobe_sequence = lender->dataprobe_sequence;
    device->hello_done = lender->hello_done;
    // A socket is duplicated, so that closing one device's port leaves the
    // other's open; a serial line is one port that every device writes to.
    if (string_has_text(lender->ip_address, 16)) {
        const int copy = fcntl(lender->port_handle, F_DUPFD_CLOEXEC, 0);
        return copy;
    }
    return lender->port_handle;
}

int contact_output_bits(const _hardware* target) {
    int bits = 0;
    for (const _hardware* d = banner_get_hardware_list(); d && BannerIsInputDevice(d);
         d = d->next) {
        if (!TypeIsNodeContactOutput(int(d->kind)) || d->decommissioned || !same_port(d, target))
            continue;
        const int address = d->device_address;
        if (address >= 1 && address <= 8 && (d->contact_state & 1)) bits |= 1 << (address - 1);
    }
    return bits;
}

namespace {

const char* log_name_of(int kind) {
    switch (kind) {
        case kinds::and_ip_contact_out:
            return "BannerANDIPRelay";
        case kinds::wired_relay_out:
            return "BannerDigitalRelay";
        case kinds::avigilon_contact_in:
        case kinds::avigilon_contact_out:
            return "BannerAvigilonRelay";
        case kinds::moxa_digital_out:
        case kinds::moxa_relay_out:
            return "BannerMoxaRelay";
        default:
            return "BannerContactClosureOutput";
    }
}

bool relay_labels() {
    return diagnostic_label_enabled("check_new_data") ||
           diagnostic_label_enabled("relay_read_debug");
}

// Waits for the answer of an earlier read request of the port device.
void finish_async_read(_hardware* port) {
    if (relay_labels())
        log_printf(3, 1, "",
                   "BannerContactClosureOutput() '%s' is in ASYNC_READ. Waiting for return.",
                   port->device_id);
    char reply[101];
    int got = 0;
    for (int waited = 0; waited < 5000 && got == 0; waited += 101) {
        got = BannerReadDigitalRelay(port, reply, 100, 0);
        if (got == 0) banner_pause_ms(101);
    }
    if (got > 0) {
        port->async_read_count = 0;
        port->last_checkin = int32_t(now_dtsec());
        if (relay_labels())
            log_printf(3, 1, "", "BannerContactClosureOutput() '%s' is in ASYNC_READ. read=%d.",
                       port->device_id, got);
    } else {
        log_printf(3, 1, "",
                   "BannerContactClosureOutput() '%s' is in ASYNC_READ. Waiting for return and "
                   "error or timeout. errno=%d",
                   port->device_id, errno);
    }
}

// The mobile radio's clear channel, after it was keyed.
void wait_radio_clear(_hardware* port, const char* name) {
    const int expected = config_get_int(nullptr, "RADIO_READY", 1) & 0xff;
    const int mask = config_get_int(nullptr, "RADIO_BIT_MASK", 1) & 0xff;
    for (int waited = 0; waited < 15000; waited += 1100) {
        if (port_bytes_ready(port, port->port_handle) == 0) {
            log_printf(3, 1, "",
                       "%s %s waiting for Mobile Radio clear channel confirmation bitmask=0x%x "
                       "(filling buffer).",
                       name, port->device_id, mask);
            banner_pause_ms(1100);
            continue;
        }
        char data[41] = {};
        const int got = ReadDataFromPort(port, data, 40);
        if (got < 0) return;
        if (diagnostic_label_enabled("check_new_data"))
            log_printf(3, 1, "", "%s read_ret=%d recv=%s", name, got, data);
        // The first block the board's driver reads in what came: bytes that
        // cannot start one are passed over.
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        int start = 0;
        ContactBoardBlock block;
        InputFrame frame = InputFrame::more;
        while (start < got && (frame = device_drivers().contact_board_input(
                                   bytes + start, got - start, &block)) == InputFrame::drop_first)
            ++start;
        if (start < got && frame == InputFrame::complete) {
            const int reading = block.inputs;
            log_printf(3, 1, "", "%s reading 0x%02x", name, reading);
            if ((mask & reading) == expected) {
                log_printf(3, 1, "", "%s radio not busy bitmask=0x%x reading=0x%x.", name, mask,
                           reading);
                return;
            }
            log_printf(3, 1, "", "%s radio busy waiting for bitmask=0x%x reading=0x%x.", name, mask,
                       reading);
        }
        banner_pause_ms(1100);
    }
    log_printf(3, 1, "", "%s %s Timeout occured waiting for Mobile Radio clear channel.", name,
               port->device_id);
}

}  // namespace

void BannerContactClosureOutput(const char* letter, int initial) {
    _wtc* w = db_wtc_record();
    if (!w) return;
    _hardware* target = GetHardwareRecord(long(w->dwc_hard_recno));
    if (!target) {
        log_printf(3, 1, "", "%s no device found %ld.", "", long(w->dwc_hard_recno));
        return;
    }
    _hardware* port = target;
    if (target->follower) {
        _hardware* leader = BannerSharedEndpointLeader(target, 1);
        if (leader) port = leader;
    }
    const int requested = int(w->dwc_flag) & 1;
    const int kind = int(target->kind);
    const bool http_iboot = kind == kinds::iboot && banner_config.iboot_use_http;
    if (initial && kind == kinds::iboot) {
        log_printf(3, 1, "", "BannerDigitalRelay() skip initial IBOOT setting for %s",
                   target->device_id);
        if (http_iboot) {
            if (device_drivers().iboot_http(target, -1) < 0) {
                HardwareDisablePort(target, 1, 1);
                HardwareReportSystemAlerts(target);
            } else {
                HardwareUpdateDeviceStatus(target, 5);
                HardwareClearSystemAlert(target);
            }
        }
        return;
    }
    const char* name = log_name_of(kind);
    const char* prefix = initial ? " (initial value) " : "";
    char port_name[12];
    port_text(port, port_name, int(sizeof port_name));
    if (http_iboot) {
        if (device_drivers().iboot_http(target, requested) < 0) {
            HardwareDisablePort(target, 1, 1);
            HardwareReportSystemAlerts(target);
        } else {
            // It holds no port: the answer alone shows it connected.
            HardwareUpdateDeviceStatus(target, 5);
            HardwareClearSystemAlert(target);
        }
        log_printf(3, 1, "", "%s %s[%d] set %s to %3s '%02xh'", name, prefix, int(getpid()),
                   port_name, requested ? "ON" : "OFF", 0);
        return;
    }
    if (port->port_handle < 0 && !port->decommissioned && kind != kinds::and_ip_contact_out)
        return;
    if (port->connection_state == 1) {
        log_printf(3, 1, "", "%s device waiting on connect %s.", name, port->device_id);
        return;
    }
    if (port->decommissioned || target->decommissioned) {
        log_printf(3, 1, "", "%s device decommissioned %s.", name, target->device_id);
        return;
    }
    if (!letter || (std::strcmp(letter, "v") != 0 && std::strcmp(letter, "t") != 0)) {
        log_printf(3, 1, "", "%s unknown for %s [%d,%d]", letter ? letter : "", target->device_id,
                   int(w->dwc_flag), int(w->dwc_record_num));
        return;
    }
    if (port->async_read_count > 0) finish_async_read(port);
    // Rest state 1 (normally closed) inverts the request.
    target->contact_state = std::uint8_t((target->clock_format & 1) ^ (requested ? 1 : 0));
    device_drivers().input_output_state(target->device_id, target->contact_state);
    const int bits = contact_output_bits(target);
    for (int attempt = 0; attempt < 2; ++attempt) {
        unsigned char frame[64];
        int length = 0;
        if (kind == kinds::and_ip_contact_out) {
            device_drivers().and_gpio(target, bits);
            return;
        }
        if (is_avigilon_contact(kind)) {
            device_drivers().avigilon_write(target, requested);
            return;
        }
        if (is_moxa_output(kind)) {
            device_drivers().moxa_write(target, requested);
            return;
        }
        if (TypeIsDataprobeOutput(kind)) {
            length = device_drivers().dataprobe_frame(port, frame, int(sizeof frame),
                                                      target->device_address, requested);
            if (length <= 0) return;  // no Dataprobe driver: nothing to send
        } else {
            // A serial board: its driver frames the bits of all its outputs.
            length = device_drivers().contact_board_frame(target, bits, frame, int(sizeof frame));
            if (length <= 0) return;  // no board driver: nothing to send
        }
        if (SendDataToPort(port, port->port_handle, port->port_number,
                           reinterpret_cast<const char*>(frame), length, 0) >= 0) {
            log_printf(3, 1, "", "%s %s[%d] set %s to %3s '%02xh'", name, prefix, int(getpid()),
                       port_name, requested ? "ON" : "OFF", bits);
            if (TypeIsDataprobeOutput(kind)) {
                char answer[11];
                const int got = read_answer(port, answer, 10, 5);
                if (got > 0)
                    port->async_read_count = 0;
                else
                    log_printf(3, 1, "",
                               "BannerContactClosureOutput() error setting device or timeout %s "
                               "read_ret=%d",
                               target->device_id, got);
            }
            break;
        }
        const int error = errno;
        log_printf(3, 1, "", "%s [%d] error %s '%02xh' errno=%d '%s'", name, int(getpid()),
                   port_name, bits, error, std::strerror(error));
        // The frame went out on the port's connection, the leader's when the
        // target is a follower of its unit: that is the connection that
        // failed. It is closed and reported (and opened afresh later) with
        // the target, whose output was not switched; left open, every output
        // of the unit would go on failing on it while the server shows the
        // unit connected.
        if (port != target) {
            HardwareDisablePort(port, 1, 1);
            port->async_read_count = 0;
        }
        HardwareDisablePort(target, 1, 1);
        target->async_read_count = 0;
        if (attempt == 1 || port->port_handle < 0) break;
    }
    if (kind == kinds::mobile_radio_control && requested && !initial)
        wait_radio_clear(port, name);
}
