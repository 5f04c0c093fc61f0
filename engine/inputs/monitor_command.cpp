// The monitor connection command (see monitor_command.h).
//
// Each kind has one row of checks below; a kind without a check of its own
// is not reported, so a request never marks such a device failed merely
// because nothing could look at it. The EA-CAP check fetches its page
// in-process (http and https only), never through a shell, and the outside
// scripts get argument vectors.
#include "engine/inputs/monitor_command.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/queue/wtc_request.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_reply.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/hardware/node_sync.h"
#include "engine/inputs/device_monitors.h"
#include "engine/inputs/server_monitors.h"
#include "engine/ports/device_ports.h"
#include "engine/ports/sign_checks.h"
#include "engine/sign/delivery_support.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_state.h"
#include "foundation/banner_waits.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/serial.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/paths.h"

namespace {

bool monitor_labels() {
    return diagnostic_label_enabled("monitor_connection") ||
           diagnostic_label_enabled("monitor_connection_log_response");
}

MonitorOutcome reported(int result) {
    return {true, result};
}
MonitorOutcome unreported() {
    return {false, -1};
}

void port_now_active(_hardware* d) {
    log_printf(3, 1, "", "Port now active on %s", HardwareReportPort(d));
}

size_t on_data(char* data, size_t size, size_t count, void* user) {
    auto* page = static_cast<std::string*>(user);
    const size_t n = size * count;
    if (page->size() < 1000) page->append(data, n < 1000 - page->size() ? n : 1000 - page->size());
    return n;
}

MonitorOutcome check_acu(_hardware* d) {
    if (d->port_handle < 0) return reported(BannerOpenPort(d, 1) >= 0 ? 1 : -1);
    if (SystemSocketWrite(d->port_handle, "VERIFYONLY\r\n~", 13) == 0) return reported(1);
    HardwareDisablePort(d, 1, 0);
    return reported(BannerOpenPort(d, 1) >= 0 ? 1 : -1);
}

MonitorOutcome check_alcatraz(_hardware* d) {
    char id[32];
    string_copy_max(id, d->device_id, int(sizeof id));
    string_trim_blanks(id);
    std::vector<std::string> words = script_words("tg_alcatraz.sh");
    words.push_back("-state");
    words.push_back(id);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    run_program(argv.data(), 0);
    return unreported();
}

MonitorOutcome check_epson(_hardware* d) {
    if (BannerOpenPort(d, 1) >= 0) {
        SystemSocketClose(d->port_handle);
        d->port_handle = -1;
        HardwareClearSystemAlert(d);
        // It answered: connected, though its check's connection is closed.
        HardwareUpdateDeviceStatus(d, 5);
        return reported(1);
    }
    HardwareReportSystemAlerts(d);
    HardwareUpdateDeviceStatus(d, 2);
    HardwareDisablePort(d, 1, 0);
    return reported(-1);
}

MonitorOutcome check_text_input(_hardware* d) {
    if (d->port_handle < 0) return reported(BannerOpenPort(d, 1) >= 0 ? 1 : -1);
    if (SystemSocketWrite(d->port_handle, "\r\n", 2) == 0) return reported(1);
    log_printf(3, 1, "", "check_banner_node_commands() received error on monitor for '%s' errno=%d",
               d->device_id, errno);
    HardwareDisablePort(d, 1, 0);
    banner_pause_ms(1100);
    return reported(BannerOpenPort(d, 1) >= 0 ? 1 : -1);
}

MonitorOutcome check_keypad(_hardware* d) {
    char text[21] = {};
    if (FILE* f = std::fopen(platform::rooted("/tmp/Lumicaster/tgkeywatch_status").c_str(), "rb")) {
        (void)std::fread(text, 1, 20, f);
        std::fclose(f);
    }
    if (!text[0] || std::atoi(text) < 1)
        HardwareReportSystemAlerts(d);
    else
        HardwareClearSystemAlert(d);
    return unreported();
}

MonitorOutcome check_eacap(_hardware* d) {
    if (db_hard_setcur(d->record_number) < 1) return unreported();
    const _hard* rec = db_hard_record();
    if (!rec) return unreported();
    char epage[sizeof rec->epage + 1] = {};
    std::memcpy(epage, rec->epage, sizeof rec->epage);
    char address[1001] = {};
    BannerDetermineCAP_URL(epage, address, sizeof address);
    if (!strcasestr(address, "http:") && !strcasestr(address, "https:")) return reported(-1);
    if (cap_page_answers(address)) {
        BannerOpenPort(d, 1);
        HardwareClearSystemAlert(d);
        return reported(1);
    }
    HardwareDisablePort(d, 1, 1);
    HardwareReportSystemAlerts(d);
    return reported(-1);
}

MonitorOutcome check_speaker_sign(_hardware* d) {
    const bool was_closed = d->port_handle < 0;
    const SignFamily* family = sign_family_of(int(d->kind));
    if (family && family->reconnect && family->reconnect(d) < 0) {
        log_printf(3, 1, "", "Port not active on %s", HardwareReportPort(d));
        HardwareDisablePort(d, 1, 1);
        return reported(-1);
    }
    if (was_closed && d->port_handle >= 0) {
        port_now_active(d);
        banner_client_sync(d->record_number, 11);
    }
    return reported(1);
}

MonitorOutcome check_sign(_hardware* d) {
    if (banner_sign_verify(d, 3) >= 0) return reported(1);
    HardwareDisablePort(d, 1, 0);
    if (BannerOpenPort(d, 1) < 0) {
        HardwareDisablePort(d, 1, 1);
        return reported(-1);
    }
    port_now_active(d);
    return reported(1);
}

MonitorOutcome check_contact(_hardware* d, bool* end_pass) {
    const int kind = int(d->kind);
    if (d->connection_state == 1) {
        if (BannerOpenPort(d, 0) < 0 && d->connection_state != 1) {
            *end_pass = true;
            return unreported();
        }
        return reported(1);
    }
    if (d->port_handle < 0 && kind != kinds::iboot && banner_config.iboot_use_http)
        return reported(BannerOpenPort(d, 0) >= 0 ? 1 : -1);
    switch (kind) {
        case kinds::wired_contact_in:
        case kinds::wired_contact_out:
        case kinds::mobile_radio_control:
            return reported(1);
        case kinds::wired_relay_out: {
            char reply[21];
            if (BannerReadDigitalRelay(d, reply, 20, 0) >= 0) return reported(1);
            HardwareDisablePort(d, 1, 1);
            return reported(-1);
        }
        default:
            break;
    }
    // Kinds without a check of their own (214, 215, 218) are not reported.
    if (!TypeIsNetworkContactUnit(kind)) return unreported();
    if (kind == kinds::iboot || kind == kinds::moxa_digital_in || kind == kinds::moxa_digital_out ||
        kind == kinds::moxa_relay_in || kind == kinds::moxa_relay_out) {
        char reply[21];
        if (kind == kinds::iboot && banner_config.iboot_use_http) {
            // The iBoot speaks HTTP: its own request tells whether it answers.
            if (device_drivers().iboot_http(d, -1) < 0) {
                HardwareDisablePort(d, 1, 1);
                return reported(-1);
            }
            HardwareClearSystemAlert(d);
            HardwareUpdateDeviceStatus(d, 5);
            return reported(1);
        }
        if (BannerReadDigitalRelay(d, reply, 20, 0) < 0) {
            HardwareDisablePort(d, 1, 1);
            return reported(-1);
        }
        if (kind == kinds::iboot) {
            if (diagnostic_label_enabled("dataprobe_iboot"))
                log_printf(3, 1, "", "monitor connection request IBOOT close/open %s",
                           d->device_id);
            HardwareDisablePort(d, 1, 0);
            BannerOpenPort(d, 1);
        }
        return reported(1);
    }
    if (d->opened_at + 10 < banner_monotonic_seconds() && d->async_read_count > 0) {
        log_printf(3, 1, "", "monitor connection request timeout %s", d->device_id);
        HardwareReportSystemAlerts(d);
        HardwareDisablePort(d, 1, 1);
        BannerOpenPort(d, 1);
        return reported(-1);
    }
    return reported(1);
}

MonitorOutcome check_receiver(_hardware* d) {
    if (device_drivers().inovonics_check_alive(d) > 0) return reported(1);
    const bool local = HardwareDeviceIsLocalPort(d) != 0;
    if (local) {
        if (diagnostic_label_enabled("device_listener"))
            log_printf(3, 1, "", "check_banner_node_commands() monitor connection deviceid='%s'",
                       d->device_id);
        HardwareDisablePort(d, 1, 1);
        banner_pause_ms(1100);
    } else {
        HardwareDisablePort(d, 1, 0);
    }
    int result;
    if (BannerOpenPort(d, 1) < 0) {
        HardwareDisablePort(d, 1, 1);
        result = -1;
    } else {
        port_now_active(d);
        result = 1;
    }
    return {!local, result};
}

MonitorOutcome check_transmitter(_hardware* d) {
    if (banner_shared_paging_port(d)) return unreported();
    char code[11];
    HardwareKindCode(code, int(d->kind));
    if (HardwareIsPOCSAGTransmitter(code)) {
        if (device_drivers().pocsag_initialize(d, 1, 0) >= 0) return reported(1);
        HardwareDisablePort(d, 1, 0);
        if (BannerOpenPort(d, 1) >= 0) {
            port_now_active(d);
            return reported(1);
        }
        HardwareDisablePort(d, 1, 0);
        return reported(-1);
    }
    if (HardwareIsTAPTerminal(code)) {
        char reply[21] = {};
        if (SendDataToPort(d, d->port_handle, d->port_number, "\r", 1, 0) >= 0 &&
            HardwareWaitFor(d->port_handle, d, "ID=", nullptr, nullptr, reply, 20, 2) > 0 &&
            std::strstr(reply, "ID=")) {
            log_printf(3, 1, "", "TAP responding");
            return reported(1);
        }
        HardwareDisablePort(d, 1, 1);
        if (BannerOpenPort(d, 1) > 0) {
            port_now_active(d);
            return reported(1);
        }
        return reported(-1);
    }
    // JTech and TNPP transmitters have no check of their own.
    return unreported();
}

}  // namespace

bool cap_page_answers(const char* address) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    std::string page;
    curl_easy_setopt(curl, CURLOPT_URL, address);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &page);
    const CURLcode rc = CURLcode(banner_curl_perform(curl));
    curl_easy_cleanup(curl);
    if (rc == CURLE_ABORTED_BY_CALLBACK) banner_stop_came();
    return rc == CURLE_OK && strcasestr(page.c_str(), "<html");
}

void BannerMonitorReport(bool report, int result, _hardware* device) {
    if (!report || !device) return;
    if (result < 0) {
        HardwareReportSystemAlerts(device);
        if (device->monitored_state > 0) {
            device->monitored_state = -1;
            banner_queue_monitor_state(device, 2);
        }
        return;
    }
    if (device->monitored_state > 0) return;
    device->monitored_state = 1;
    HardwareClearSystemAlert(device);
    banner_queue_monitor_state(device, 1);
}

MonitorOutcome banner_monitor_check(_hardware* d, bool* end_pass) {
    const int kind = int(d->kind);
    char code[11];
    HardwareKindCode(code, kind);
    if (TypeIsACU(kind)) return check_acu(d);
    if (TypeIsAlcatraz(kind)) return check_alcatraz(d);
    if (TypeIsEpsonProjector(kind)) return check_epson(d);
    if (TypeIsSerialInput(kind) || TypeIsXMLInput(kind)) return check_text_input(d);
    if (TypeIsLinePrinter(kind)) {
        if (d->port_handle >= 0) return reported(1);
        return reported(BannerOpenPort(d, 1) >= 0 ? 1 : -1);
    }
    if (TypeIsLumicasterKeypad(kind)) return check_keypad(d);
    if (TypeIsLumicaster(kind)) return unreported();
    if (TypeIsEaCapOutput(kind)) return check_eacap(d);
    if (TypeIsCamera(kind)) {
        BannerMonitorCamera(d);
        return unreported();
    }
    if (TypeIsInova(kind) || TypeIsDigitalDisplay(kind) || TypeIsIPdisplays(kind) ||
        TypeIsAlgoSignSpeaker(kind))
        return unreported();
    if (TypeIsANDIPSpeakerSign(kind)) return check_speaker_sign(d);
    if (RecordHasMessageSlots(d)) return check_sign(d);
    if (TypeIsAndIpContactUnit(kind)) return reported(device_drivers().monitor_and(d) < 0 ? -1 : 1);
    if (TypeIsContactDevice(kind)) return check_contact(d, end_pass);
    if (TypeIsWirelessReceiver(kind)) return check_receiver(d);
    if (HardwareIsPagingTransmitter(code)) return check_transmitter(d);
    return unreported();
}

int banner_monitor_connection_command() {
    if (banner_check_is_server()) db_wtc_delete();
    _wtc* w = db_wtc_record();
    if (!w) return 1;
    const long record = long(w->dwc_hard_recno);
    if (record == 0) {
        const long requester = long(w->dwc_return_pid);
        banner_address_to_database_node();
        if (command_wtc(WtcAction::add, WtcCommand::mC, WtcProcess::BB, WtcProcess::BB, requester,
                        0) != 0)
            wtc_write_error_log("support", 96320);
        if (monitor_labels()) log_printf(3, 1, "", "monitor done message received ");
        return 1;
    }
    _hardware* d = GetHardwareRecord(record);
    if (!d) {
        if (monitor_labels())
            log_printf(3, 1, "", "monitor connection request not found for %ld", record);
        return 1;
    }
    if (monitor_labels())
        log_printf(3, 1, "", "monitor connection request for      %s", d->device_id);
    MonitorOutcome outcome;
    bool end_pass = false;
    if (d->group_member) {
        if (monitor_labels())
            log_printf(3, 1, "", "monitor connection request for      %s group=%d skipping",
                       d->device_id, int(d->group_member));
    } else {
        outcome = banner_monitor_check(d, &end_pass);
        if (end_pass) return -1;
    }
    BannerMonitorReport(outcome.report, outcome.result, d);
    if (monitor_labels())
        log_printf(
            3, 1, "",
            "monitor connection request done for %s state=%d fd=%d socket_dtsec=%ld curtime=%ld",
            d->device_id, int(d->connection_state), d->port_handle, long(d->connect_deadline),
            banner_monotonic_seconds());
    return 1;
}
