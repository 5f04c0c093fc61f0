// Device ports, pacing and byte writes (see device_ports.h).
//
// Divisions:
//   pacing: the bytes per second of a speed, the wait set and waited for, and
//     the byte-wise port routines;
//   the baud rate of a speed code;
//   the opening by kind: connection take-over, the XML log-in, network set-up
//     and open, the serial mode and open, the final step;
//   the entry points: a device's port opened (BannerOpenPort), a temporary
//     port, the refresh of the signs' run sequences and the short sleep.
#include "engine/ports/device_ports.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "devices/type_predicates.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_reply.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/ports/contact_outputs.h"
#include "engine/ports/sign_checks.h"
#include "engine/sign/engine_services.h"
#include "engine/sign/message_slots.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/sign_text_run.h"
#include "engine/state/node_identity.h"
#include "engine/state/node_state.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/serial.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "platform/clock.h"

namespace {

int bytes_per_second(int speed) {
    switch (speed) {
        case 1:
            return 38400;
        case 2:
            return 19200;
        case 4:
            return 480;
        case 5:
            return 240;
        case 6:
            return 120;
        case 7:
            return 30;
        default:
            return 960;
    }
}

}  // namespace

void device_set_wait(_hardware* device, int count, int extra_ms) {
    if (!device) return;
    // A duration from now: on the monotonic clock, so that a change of the
    // wall clock neither ends it early (the next bytes would overrun a slow
    // device) nor stretches it by the change.
    const int64_t now_ms = platform::clock_monotonic_ms();
    const float per_byte = 1000000.0f / float(bytes_per_second(device->speed));
    int64_t usec = (now_ms % 1000) * 1000 + int64_t(count) * 80 +
                   int64_t(float(count) * per_byte);
    int64_t sec = now_ms / 1000;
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
    const int64_t now_us = platform::clock_monotonic_ms() * 1000;
    if (int64_t(device->busy_sec) < now_us / 1000000) return 0;
    const int64_t busy_us = int64_t(device->busy_sec) * 1000000 + device->busy_usec;
    int64_t left_ms = (busy_us - now_us) / 1000;
    if (left_ms <= 0) return 0;
    if (left_ms > 20000) {
        char code[11];
        HardwareKindCode(code, int(device->kind));
        log_printf(2, 1, "", "BUSY %ld %ld", long(now_us / 1000000), long(now_us % 1000000));
        log_printf(2, 1, "", "HPTR %ld %ld", long(device->busy_sec), long(device->busy_usec));
        log_printf(2, 1, "", "device_wait %s %ld", code, long(left_ms));
        left_ms = 20000;
    }
    if (test) return 1;
    // On the stop event: a Stop must end the banner thread within the
    // desktop's limit, even in the middle of a 20-second wait.
    banner_pause_ms(left_ms);
    return 0;
}

int send_com(_hardware* device, int byte) {
    const unsigned char b = static_cast<unsigned char>(byte);
    if (b == 0xFD) {
        banner_pause_ms(140);
        return -3;
    }
    if (b == 0xFE) {
        banner_pause_ms(400);
        return -2;
    }
    if (device) {
        const char c = char(b);
        if (SendDataToPort(device, device->port_handle, device->port_number, &c, 1, 0) < 0)
            log_printf(3, 1, "", "---> send_com() ERROR ON WRITE %s", hardware_report_port(device));
    }
    return b;
}

int read_com(_hardware* device) {
    char byte = 0;
    const int n = ReadDataFromPort(device, &byte, 1);
    if (n == 1) return static_cast<unsigned char>(byte);
    if (n < 0)
        log_printf(3, 1, "", "read_com error %s errno=%d", HardwareReportPort(device), errno);
    return n;
}

int BannerSpeedCodeBaud(int speed_code) {
    switch (speed_code) {
        case 1:
            return 38400;
        case 2:
            return 19200;
        case 4:
            return 4800;
        case 5:
            return 2400;
        case 6:
            return 1200;
        case 7:
            return 300;
        default:
            return 9600;
    }
}

namespace {

int g_alert_kept = 0;  // PortAlertKept objects alive

// Whether a port that opened takes its device out of trouble: not while a
// PortAlertKept lives, and never for a sign on a line of its own, whose
// family says what does (a write its line took, its answer: an open port
// says nothing of the sign behind it, which may refuse every frame).
bool open_clears_alert(const _hardware* device) {
    return g_alert_kept == 0 && HardwareTroubleEnd(device) == TroubleEnd::by_open;
}

constexpr int kProgramTypeStandalone = 4096;

// The serial framing texts by the hardware record's parity index.
const char* const kParityTexts[] = {"",      "8,N,1", "8,N,2", "8,E,1", "8,E,2",
                                    "7,N,1", "7,N,2", "7,E,1", "7,E,2"};

const char* parity_text(int index) {
    return index >= 0 && index < int(sizeof kParityTexts / sizeof kParityTexts[0])
               ? kParityTexts[index]
               : "";
}

void trace_return(int result) {
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "BannerOpenPort", "%d", result);
}

// Devices reached without a port: their status is reported as connected and
// the engine never writes to them through a handle.
int report_connected(_hardware* device) {
    device->port_handle = 1;
    HardwareUpdateDeviceStatus(device, 1);
    device->port_handle = -1;
    return -1;
}

void goto_page(const char* page, const char* profile) {
    if (!banner_ignore_browser) device_drivers().browser_goto_url(page, profile, 0, 0, 1);
}

bool code_is(const _hardware* device, std::initializer_list<const char*> codes) {
    char code[11];
    HardwareKindCode(code, int(device->kind));
    for (const char* c : codes)
        if (std::strcmp(code, c) == 0) return true;
    return false;
}

// A connection another process handed over (never in the desktop client).
int take_over_connection(_hardware* device) {
    char id[31];
    string_copy_max(id, device->device_id, int(sizeof id));
    string_trim_blanks(id);
    char name[300];
    std::snprintf(name, sizeof name, "/home/tollgar/record/.connection%s.%s.txt",
                  TimeShareGetDotName(), id);
    SystemSocketReceiveSetFile(name);
    const int r = SystemSocketReceive();
    if (r == -11) {
        log_printf(3, 1, "", "BannerOpenPort() SystemSocketReceive() EAGAIN for '%s'.",
                   device->device_id);
    } else if (r < 0) {
        log_printf(3, 1, "", "BannerOpenPort() SystemSocketReceive() errno=%d for '%s'.", errno,
                   device->device_id);
    } else {
        device->port_handle = r;
        device->opened_at = int32_t(banner_monotonic_seconds());
        HardwareUpdateDeviceStatus(device, 1);
        if (device->kind != kinds::echostream_receiver && device->kind != kinds::echostream_en6040)
            HardwareClearSystemAlert(device);
        if (TypeIsWirelessReceiver(int(device->kind)) &&
            device_drivers().inovonics_initialize(device) < 1) {
            log_printf(5, 1, "device_listener", "BannerOpenPort() initialize error deviceid='%s'",
                       device->device_id);
            HardwareDisablePort(device, 0, 0);
            banner_short_sleep();
        }
    }
    SystemSocketReceiveSetFile("");
    return r;
}

// The log-in of an XML input (types 1 and 2): false when it failed (logged).
bool xml_login(_hardware* device) {
    const int handle = device->port_handle;
    char login[21];
    string_copy_max(login, device->user_name, int(sizeof login));
    string_trim_blanks(login);
    char text[101];
    std::snprintf(text, sizeof text, "<login>%s</login>", login);
    if (SendDataToPort(device, handle, device->port_number, text, int(std::strlen(text)), 0) < 0) {
        log_printf(3, 1, "", "BannerOpenPort() status error for XML device %s %d.",
                   device->device_id, errno);
        return false;
    }
    char answer[2000];
    // Either spelling of the closing tag ends the reply.
    HardwareWaitFor(handle, device, "</info>", "</INFO>", nullptr, answer, int(sizeof answer), 10);
    if (!std::strstr(answer, "successful")) {
        log_printf(3, 1, "", "BannerOpenPort() error for XML device %s '%s'", device->device_id,
                   answer);
        return false;
    }
    const char* refresh = "<refresh></refresh>";
    if (SendDataToPort(device, handle, device->port_number, refresh, int(std::strlen(refresh)), 0) <
        0) {
        log_printf(3, 1, "", "BannerOpenPort() refresh error for XML device %s %d.",
                   device->device_id, errno);
        return false;
    }
    return true;
}

// The set-up by kind after a network connect. False when it failed; the
// caller then closes the port.
bool network_setup(_hardware* device) {
    const DeviceDrivers& drivers = device_drivers();
    const int kind = int(device->kind);
    char code[11];
    HardwareKindCode(code, kind);
    if (kind == kinds::and_ip_contact_out) return drivers.setup_and_gpio(device) >= 0;
    if (TypeIsWiredContactUnit(kind)) {
        char reply[20];
        return BannerReadDigitalRelay(device, reply, int(sizeof reply), 0) >= 0;
    }
    // Power switches, I/O units and door controllers were set up by their
    // connect.
    if (TypeIsNetworkContactUnit(kind) || kind == kinds::avigilon_door) return true;
    if (HardwareIsPOCSAGTransmitter(code)) return drivers.pocsag_initialize(device, 1, 1) >= 0;
    if (TypeIsXMLInput(kind)) {
        if (device->xml_type != 1 && device->xml_type != 2) return true;
        return xml_login(device);
    }
    if (TypeIsWirelessReceiver(kind)) return drivers.inovonics_initialize(device) >= 1;
    if (kind != kinds::alpha_clock) banner_sign_verify(device, 2);
    return true;
}

int open_network(_hardware* device) {
    const int connected = BannerConnectIPDevice(device);
    if (connected < 0 && device->connection_state != 1) {
        // The connect failed outright: like any connection failure the
        // operators hear of it (once until it is cleared) and the server
        // learns the device is not connected; the port is already closed
        // and its reopen scheduled.
        HardwareReportSystemAlerts(device);
        HardwareUpdateDeviceStatus(device, 2);
    }
    if (connected < 0 || device->connection_state == 1) return connected;
    const int kind = int(device->kind);
    const int port_sum = device->port_number + device->ip_port;
    bool settings_sent = true;
    if (port_sum >= 15000 && port_sum <= 15999 && !TypeIsXMLInput(kind)) {
        // A terminal server's serial channel: tell it the line settings first.
        // Without them the device behind it would take every frame at the
        // channel's own settings, so a channel that did not take them is a
        // set-up that failed.
        char code[11];
        HardwareKindCode(code, kind);
        char text[299] = {};
        std::snprintf(text, sizeof text, "    BAUD=%d DEVICETYPE=\"%s\" PARITY=\"%s\" ",
                      BannerSpeedCodeBaud(device->speed), code, parity_text(device->parity));
        settings_sent = SendDataToPort(device, device->port_handle, device->port_number, text,
                                       int(sizeof text), 0) >= 0;
        if (!settings_sent)
            log_printf(3, 1, "", "BannerOpenPort() line settings not sent to %s",
                       HardwareErrnoText(device));
    }
    // A device whose set-up failed is closed, so that it is opened afresh later.
    if ((!settings_sent || !network_setup(device)) && device->port_handle >= 0)
        HardwareDisablePort(device, 1, 0);
    int result = -1;
    if (device->port_handle < 0) {
        // Closed by its set-up (a log-in refused, a unit that did not
        // answer it): in trouble and not connected, as after a failed connect.
        HardwareReportSystemAlerts(device);
        HardwareUpdateDeviceStatus(device, 2);
    } else {
        device->opened_at = int32_t(banner_monotonic_seconds());
        HardwareUpdateDeviceStatus(device, 1);
        if (open_clears_alert(device)) HardwareClearSystemAlert(device);
        result = device->port_handle;
    }
    if (TypeIsAvigilonOrMoxaUnit(kind) && device->port_handle >= 0) {
        // Every later request of a door-access or relay module opens its own socket.
        SystemSocketClose(device->port_handle);
        device->port_handle = -1;
    }
    return result;
}

// How a serial port is set up by kind: its mode text (null: left as it is),
// DTR and RTS raised, the kinds that close it again at once, and the
// initialisation that follows.
struct SerialMode {
    const char* text = nullptr;
    bool handshake = false;
    bool stop = false;
    bool init_pocsag = false, init_receiver = false, read_relay = false;
};

SerialMode serial_mode(const _hardware* device) {
    const int kind = int(device->kind);
    char code[11];
    HardwareKindCode(code, kind);
    const char* n81 = "baud=%d parity=N data=8 stop=1";
    const char* n82 = "baud=%d parity=N data=8 stop=2";
    SerialMode m;
    const SignFamily* family = sign_family_of(kind);
    if (HardwareIsTAPTerminal(code)) {
        m.text = "baud=%d parity=E data=7 stop=1";
        m.handshake = true;
    } else if (family && family->serial_mode) {
        // A sign family's line is its row's.
        if (family->serial_mode[0]) m.text = family->serial_mode;
    } else if (TypeIsSoundMeter(kind)) {
        if (std::strcmp(code, "SOUND 6701") == 0) m.text = n81;
        if (std::strcmp(code, "SOUND IPS ") == 0) m.stop = true;
    } else if (TypeIsAsciiSign(kind)) {
        if (std::strcmp(code, " S232 OUT ") == 0) m.text = n81;
        if (std::strcmp(code, " S232 OUTH") == 0) {
            m.text = n81;
            m.handshake = true;
        }
    } else if (TypeIsXMLInput(kind) || TypeIsSerialInput(kind)) {
        m.text = n81;
    } else if (HardwareIsPOCSAGTransmitter(code)) {
        m.text = n81;
        m.handshake = true;
        m.init_pocsag = true;
    } else if (TypeIsWirelessReceiver(kind)) {
        m.text = n81;
        m.init_receiver = true;
    } else if (TypeIsDisplayControlPortN81(kind)) {
        m.text = n81;
    } else if (TypeIsSmdrInput(kind)) {
        m.text = n81;
    } else if (code_is(device, {"ACU       ", "CCU       ", "WIRED CC  ", "WIRED CC O",
                                "AND IP OUT", "WIRED CC M"})) {
        m.text = n81;
        m.read_relay = true;
    } else if (code_is(device,
                       {"DR IBOOT  ", "DR IPIO2 O", "DR IPIO8 O", "DR IPIO16O", "WIRED DR  "})) {
        m.text = n81;
    } else {
        m.text = n82;
    }
    return m;
}

}  // namespace

const char* device_serial_mode_text(const _hardware* device) {
    return serial_mode(device).text;
}

namespace {

// Opens and configures the device's serial port. False when the open ends
// here, without the final step (the port could not be opened, the kind takes
// no port, or a stand-alone program's transmitter or receiver). A port that
// cannot be opened (gone, taken, not a serial line) is a line in trouble:
// the device's alert goes at once, as a connect that fails raises it.
// *settings_taken is cleared when the line did not take its mode.
bool open_serial(_hardware* device, bool* settings_taken) {
    char name[16] = "";
    const int handle = commport_open(device->port_number, name);
    if (handle < 0) {
        log_printf(3, 1, "", "OPEN ERROR %d ON %s", errno, name);
        HardwareDisablePort(device, 1, 1);
        if (program_type != kProgramTypeStandalone) HardwareReportLineDown(device);
        return false;
    }
    device->port_handle = handle;
    const SerialMode m = serial_mode(device);
    if (m.stop) {
        HardwareDisablePort(device, 0, 0);
        return false;
    }
    if (m.text) {
        // A temporary record's speed field holds a speed code: its port takes
        // the baud rate its caller gave.
        const int baud = device->temporary_baud > 0 ? device->temporary_baud : device->speed;
        char text[80];
        std::snprintf(text, sizeof text, m.text, baud);
        wchar_t wide[80];
        std::mbstowcs(wide, text, sizeof wide / sizeof wide[0]);
        *settings_taken = commport_configure(handle, wide) == 1;
        if (!*settings_taken)
            log_printf(3, 1, "", "Line settings '%s' not taken by %s", text,
                       HardwareReportPort(device));
    }
    if (m.handshake) commport_set_handshake(handle);
    const DeviceDrivers& drivers = device_drivers();
    bool failed = false;
    if (m.init_pocsag) failed = drivers.pocsag_initialize(device, 1, 1) < 0;
    if (m.init_receiver) failed = drivers.inovonics_initialize(device) < 1;
    if (m.read_relay) {
        char reply[20];
        failed = BannerReadDigitalRelay(device, reply, int(sizeof reply), 0) < 0;
    }
    if (failed) HardwareDisablePort(device, 1, 0);
    return !(program_type == kProgramTypeStandalone && (m.init_pocsag || m.init_receiver));
}

// Verified as a sign; the alert and the status follow the port's state (a
// sign that did not answer its check is a line in trouble; an open port
// clears the alert unless its opener keeps it, PortAlertKept, or only what
// the device takes may clear it, open_clears_alert).
int final_step(_hardware* device) {
    if (program_type != kProgramTypeStandalone) {
        banner_sign_verify(device, 2);
        if (device->port_handle < 0)
            HardwareReportLineDown(device);
        else if (open_clears_alert(device))
            HardwareClearSystemAlert(device);
        HardwareUpdateDeviceStatus(device, 1);
    }
    return device->port_handle;
}

// Opening the port of a kind that has one.
int open_port(_hardware* device) {
    device->input_count = 0;
    device->async_read_pending = 0;
    char other_id[31] = "";
    const int shared = BannerShareOpenPort(device, other_id, int(sizeof other_id));
    if (shared >= 0 && device->connection_state == 1) {
        // The lender's connect is still under way: the device opens once it
        // is done, and the copy of its socket is not kept meanwhile (closed
        // alone: the lender's connection goes on).
        if (string_has_text(device->ip_address, int(sizeof device->ip_address))) ::close(shared);
        return -1;
    }
    if (shared >= 0) {
        log_printf(3, 1, "", "Warning! BannerOpenPort using duplicate open from device %s for %s",
                   other_id, HardwareReportPort(device));
        device->port_handle = shared;
        return final_step(device);
    }
    if (HardwareDeviceIsNetworked(device)) return open_network(device);
    bool settings_taken = true;
    if (!open_serial(device, &settings_taken)) return device->port_handle;
    if (settings_taken) return final_step(device);
    // A line that did not take its settings stays open with what it took,
    // but its device is in trouble: it would read every byte wrongly.
    PortAlertKept kept;
    const int result = final_step(device);
    if (device->port_handle >= 0) HardwareReportLineDown(device);
    return result;
}

}  // namespace

PortAlertKept::PortAlertKept() {
    ++g_alert_kept;
}

PortAlertKept::~PortAlertKept() {
    --g_alert_kept;
}

bool banner_port_alert_kept() {
    return g_alert_kept > 0;
}

int BannerOpenPort(_hardware* device, int flag) {
    if (diagnostic_label_enabled("function_start")) log_printf(1, 1, "BannerOpenPort", "%d", flag);
    SystemSetSocketAddress("");
    if (!device || banner_config.skip_opening_any_ports) return -1;
    const int kind = int(device->kind);
    const DeviceDrivers& drivers = device_drivers();
    if (kind == kinds::iboot && banner_config.iboot_use_http) {
        if (system_is_database_node()) return -1;
        const int r = drivers.iboot_http(device, -1);
        HardwareUpdateDeviceStatus(device, r < 0 ? 2 : 5);
        device->monitored_state = r < 0 ? -1 : 1;
        return r;
    }
    if (device->port_handle >= 0 && device->connection_state != 1) {
        log_printf(3, 1, "", "BannerOpenPort() already open for %s", device->device_id);
        return device->port_handle;
    }
    if (device->connection_state == 3 || device->group_member) return -1;
    if (device->decommissioned) {
        device->connection_state = 3;
        log_printf(3, 1, "", "BannerOpenPort() (WARNING) device is decommissioned %s",
                   device->device_id);
        return -1;
    }
    if (device->speed < 0 || kind == kinds::forked_pid) return -1;
    // Another node's device, or a transmitter whose port a dial-out modem uses.
    if (!banner_node_is_this_node(device->node_name) || banner_shared_paging_port(device))
        return -1;

    if (TypeIsConnectedWithoutPort(kind)) return report_connected(device);
    if (TypeIsPortlessDevice(kind)) return -1;
    if (device->display_slots && device->device_route >= 2 && device->device_route <= 5) return -1;
    if (kind == kinds::fire_panel_evac && banner_sync_record < 0) return report_connected(device);
    if (HardwareDeviceIsAND(device) || TypeIsFireVoiceEvacSip(kind)) return -1;
    if (kind == kinds::push_inbox || kind == kinds::browser_sign) {
        goto_page(BannerNodeHasTickerDevice(device->node_name)
                      ? "browser_sign_start_full_with_ticker.html"
                      : "browser_sign_start_full.html",
                  "tollgarful");
        return report_connected(device);
    }
    if (kind == kinds::browser_sign_ticker) {
        goto_page("browser_sign_start_ticker.html", "tollgartic");
        return report_connected(device);
    }
    if (kind == kinds::operator_console) {
        goto_page("operator_start_console.html", "tollgartic");
        return report_connected(device);
    }
    if (TypeIsLumicaster(kind)) {
        drivers.irblast_start(device);
        return report_connected(device);
    }
    if (TypeIsTickerDisplay(kind)) {
        if (banner_config.vantrel_deactivate)
            log_printf(3, 1, "", "Vantrel deactivated %s", device->device_id);
        else
            GuiShowChosenSign();
        return report_connected(device);
    }
    if (TypeIsVirtualPager(kind)) return report_connected(device);
    if (TypeIsExternalStrobe(kind) || TypeIsCamera(kind)) return -1;
    if ((kind == kinds::rs232_input || kind == kinds::fire_panel_input ||
         TypeIsWirelessReceiver(kind)) &&
        HardwareDeviceIsLocalPort(device) && !system_is_database_node())
        return take_over_connection(device);

    const int result = open_port(device);
    // Writes find the port open again: the next that finds it closed says so.
    if (device->port_handle >= 0) device->closed_write_logged = 0;
    trace_return(result);
    return result;
}

int BannerOpenTemporaryPort(int kind, int port_number, int baud_rate, int parity) {
    _hardware device{};
    device.kind = unsigned(kind);
    device.port_handle = -1;
    device.second_handle = -1;
    device.port_number = port_number;
    device.speed = system_baud_code(baud_rate);
    device.temporary_baud = baud_rate;
    device.parity = uint8_t(parity);
    string_copy_max(device.node_name, wtc_node_name, int(sizeof device.node_name));
    const int result = BannerOpenPort(&device, 1);
    BannerReleaseDeviceExtras(&device);
    // A line that a listed device holds (the port is taken once) is lent as
    // a copy of its descriptor: the caller's close leaves the device's open.
    for (const _hardware* d = banner_get_hardware_list(); d && result >= 0; d = d->next)
        if (d->port_handle == result) return fcntl(result, F_DUPFD_CLOEXEC, 0);
    return result;
}

int update_seq_numbers(_hardware* device) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "update_seq_numbers", "%s", device ? device->device_id : "");
    const DeviceDrivers& drivers = device_drivers();
    const long now = banner_update_current_time();
    for (_hardware* d = device ? device : banner_get_hardware_list(); d;
         d = device ? nullptr : d->next) {
        const int kind = int(d->kind);
        if (kind == kinds::push_inbox) {
            // A refresh whose page could not be written stays owed (the
            // writer reported the inbox in trouble): the next pass tries it
            // again instead of the next interval, or never without one.
            if ((d->update ||
                 (d->refresh_interval > 0 && d->last_refresh + d->refresh_interval < now)) &&
                drivers.browser_sign_create_html(d, -1) == 0) {
                d->last_refresh = int32_t(now);
                d->update = 0;
            }
            continue;
        }
        if (!d->update || !d->display_slots) continue;
        // A sign whose family delays its updates waits for its next check
        // time; until then it is left as it is.
        const SignFamily* family = sign_family_of(kind);
        if (family && family->update_delay > 0 && d->check_time > now) continue;
        char sequence[128];
        const bool has = update_seq_numbers_inline(sequence, nullptr, d, -1, 0) == 0 && sequence[0];
        // The family runs the letters; an empty sequence is handed on too
        // (an Adaptive sign is told to run nothing). A family whose run sends
        // its text again (Color Cell) has the formatting's first.
        if (family && family->run_sequence) {
            sign_text_run_encode_family(family);
            family->run_sequence(d, has ? sequence : "");
        }
        if (!has && system_is_database_node()) engine_services().banner_clear(d);
        log_printf(5, 1, "update_seq_numbers", "update_seq_numbers() deviceid=%s clear=%d.",
                   d->device_id, has ? 0 : 1);
        d->update = 0;
    }
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "update_seq_numbers", "%d", 0);
    return 0;
}

void banner_short_sleep() {
    banner_pause_ms(1100);
}
