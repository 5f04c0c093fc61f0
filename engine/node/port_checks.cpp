// Periodic device checks of the node loop (see port_checks.h).
#include "engine/node/port_checks.h"

#include <poll.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/link/packet.h"
#include "database/tables/devices/device_kinds.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/hardware/node_sync.h"
#include "engine/display/display_batch.h"
#include "engine/display/shown_slots.h"
#include "engine/node/node_loop.h"
#include "engine/paging/kept_pages.h"
#include "engine/ports/device_ports.h"
#include "engine/ports/start_services.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_state.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/serial.h"
#include "foundation/system.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace {

constexpr int kRetrySeconds = 60;
// After a line dropped, and after a sync loaded devices whose ports only the
// walk opens, the walk comes every few seconds for a while, so a sign is
// shown its alerts within moments of its line's return or its port's first
// appearance; a line still down after that waits for the minute's walk.
constexpr int kQuickRetrySeconds = 3;
constexpr int kQuickRetryWindowSeconds = 300;
// A serial port opens or fails at once, so a walk tries every closed one. A
// connect to a networked unit that does not answer at all holds the node for
// its time-out (seconds, TGBANNER_SOCKET_CONNECT_TIMEOUT): after one connect
// that failed this slowly the walk leaves the other networked devices to the
// next walk, which starts its networked tries after that one.
constexpr int64_t kSlowConnectMs = 1000;
constexpr int kCameraSeconds = 300;
constexpr int kStrobeSeconds = 3600;
constexpr long kContactPaceMs = 1100;
constexpr char kCameraFlag[] = "/tmp/Lumicaster/lumicaster_usb_camera_present";
constexpr char kCameraScript[] = "/home/tollgar/bin/tglumicaster_camera.sh";
constexpr int kBusyPasses = 160;

struct State {
    long camera_check_time = 0;  // dtsec of the next camera check; 0: not scheduled
    long strobe_time = 0;        // dtsec of the next strobe reconnect; 0: due
    long port_check_time = 0;    // dtsec of the next walk; 0: due
    // Record number of the device the next walk starts at (its networked
    // tries: see kSlowConnectMs); 0: the head.
    long cursor = 0;
    int passes = 0;
    long quick_until = 0;        // seconds (engine clock) until which the walk comes quickly
    std::set<long> open_seen;    // watched devices whose line was open at the last look
    std::set<long> untried;      // devices a sync left closed for their first open
    long rewrite_time = 0;       // dtsec of the next rewrite of the one-way signs; 0: not set
    // dtsec each sign was last given all the node keeps of it (a rewrite,
    // its line's return): its next rewrite is due an interval after that.
    std::map<long, long> written_whole;
};
State g_state;

// Kinds the walk leaves alone: nothing to reopen, or reopened elsewhere.
bool passed_over(const _hardware* d) {
    const int kind = int(d->kind);
    return TypeIsTickerDisplay(kind) || TypeIsVirtualPager(kind) || TypeIsBrowserSign(kind) ||
           TypeIsDigitalDisplay(kind) || TypeIsIPdisplays(kind) || TypeIsLumicaster(kind) ||
           TypeIsLumicasterKeypad(kind) ||
           (kind == kinds::tnpp_transmitter && banner_intervals().tnpp_always_connect == 0) ||
           (kind == kinds::iboot && banner_config.iboot_use_http != 0);
}

// Kinds reopened by opening their port.
bool reopened_by_open(const _hardware* d) {
    const int kind = int(d->kind);
    return RecordHasMessageSlots(d) || TypeIsXMLInput(kind) || TypeIsSerialInput(kind) ||
           TypeIsSmdrInput(kind) || TypeIsSoundMeter(kind) || TypeIsPagingTransmitter(kind) ||
           TypeIsWirelessReceiver(kind) || TypeIsContactDevice(kind);
}

// Devices whose own driver keeps their connection.
bool own_connection(const _hardware* d) {
    const int kind = int(d->kind);
    return TypeIsInova(kind) || TypeIsAlgoSignSpeaker(kind) || TypeIsANDIPSpeakerSign(kind);
}

// Whether the other end of an open line hung up: a pty or a USB-serial line
// whose device went, a terminal server or unit that closed the connection.
// Only the hang-up is asked for: bytes a device sends are its driver's.
bool hung_up(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 &&
           (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

// One device of the walk: false when its reopening failed. The open raised
// the alert of a line that is still down (or kept the one raised); a device
// opened again keeps its alert until it has been shown what it missed, and
// loses it only when nothing on the way failed, so a line that opens but
// takes nothing stays in trouble. A sign whose family says what takes it out
// of trouble (a write its line took, its answer) is left to that: a replay
// that wrote nothing shows nothing of it.
bool retry(_hardware* d) {
    const int kind = int(d->kind);
    // Their drivers keep their own connections.
    if (TypeIsInova(kind) || TypeIsAlgoSignSpeaker(kind)) return true;
    if (TypeIsANDIPSpeakerSign(kind)) {
        const SignFamily* family = sign_family_of(kind);
        if (family && family->reconnect && family->reconnect(d) > 0) banner_port_now_active(d);
        return true;
    }
    if (!reopened_by_open(d)) return true;
    const unsigned long troubles = hardware_trouble_reports();
    {
        PortAlertKept kept;
        if (BannerOpenPort(d, 1) < 0) return false;
        banner_port_now_active(d);
    }
    if (d->port_handle < 0) return false;
    if (hardware_trouble_reports() == troubles && HardwareTroubleEnd(d) == TroubleEnd::by_open)
        HardwareClearSystemAlert(d);
    return true;
}

// The devices of one walk, each once: from the cursor's device to the end
// of the list, then from the head up to it.
std::vector<_hardware*> walk_order() {
    _hardware* start = banner_get_hardware_list();
    for (_hardware* d = start; d && g_state.cursor != 0; d = d->next)
        if (d->record_number == g_state.cursor) {
            start = d;
            break;
        }
    std::vector<_hardware*> order;
    for (_hardware* d = start; d; d = d->next) order.push_back(d);
    for (_hardware* d = banner_get_hardware_list(); d && d != start; d = d->next)
        order.push_back(d);
    return order;
}

}  // namespace

// A reopened sign is shown again what it was given while its line was down
// (once: the kept display commands), and the server is asked for its
// messages; a reopened paging terminal sends the pages it could not.
void banner_port_now_active(_hardware* d) {
    log_printf(3, 1, "", "Port now active on %s", HardwareReportPort(d));
    banner_page_again(d);
    if (!RecordHasMessageSlots(d)) return;
    if (banner_show_again(d) > 0) g_state.written_whole[d->record_number] = banner_update_current_time();
    // What the replay took into the sign's batch goes now, before the walk
    // judges the line.
    display_batch_flush_device(d->record_number);
    banner_client_sync(d->record_number, 11);
}

void banner_retry_closed_ports() {
    const long now = banner_update_current_time();
    if (g_state.port_check_time > now) return;
    if (banner_debug_level >= 3)
        log_printf(3, 1, "", "Banner Client terminal server connected check");
    g_state.port_check_time = now + (now < g_state.quick_until ? kQuickRetrySeconds : kRetrySeconds);
    const std::vector<_hardware*> order = walk_order();
    g_state.cursor = 0;
    bool connects_held = false;
    for (_hardware* d : order) {
        g_state.untried.erase(d->record_number);
        if (passed_over(d)) {
            // A TNPP link opened per call: its kept pages try the line.
            banner_page_again(d);
            continue;
        }
        // A terminal whose port opened again at once (its pages failed
        // while the port stayed usable) sends what waits.
        if (d->port_handle >= 0) {
            banner_page_again(d);
            continue;
        }
        const bool networked = HardwareDeviceIsNetworked(d) != 0;
        if (networked && connects_held) continue;
        const int64_t began = platform::clock_monotonic_ms();
        if (!retry(d) && networked && platform::clock_monotonic_ms() - began >= kSlowConnectMs) {
            connects_held = true;
            g_state.cursor = d->next ? d->next->record_number : 0;
        }
    }
}

namespace {

// A sign the node does not ask whether it still holds its pages (its family
// has no check question, or its record leaves it out of the checks: an
// Alpha without dhc_verify), whose family writes a page without running it:
// its line may stay up through a power blip that emptied it.
bool one_way_sign(const _hardware* d) {
    if (!RecordHasMessageSlots(d) || passed_over(d) || own_connection(d)) return false;
    const SignFamily* family = sign_family_of(int(d->kind));
    return family && family->texts_alone && (!family->check_ask || d->verify == 0);
}

}  // namespace

void banner_rewrite_one_way_signs() {
    const long interval = banner_config.sign_rewrite_seconds;
    if (interval <= 0) return;
    const long now = banner_update_current_time();
    if (g_state.rewrite_time == 0) g_state.rewrite_time = now + interval;
    if (g_state.rewrite_time > now) return;
    // Each sign an interval after it was last given everything: one whose
    // line came back a moment before this pass was just written whole, and
    // writing it again at once would only repeat each page.
    long next = now + interval;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (d->port_handle < 0 || !one_way_sign(d)) continue;
        long& written = g_state.written_whole[d->record_number];
        if (written > 0 && written <= now && now - written < interval) {
            next = std::min(next, written + interval);
            continue;
        }
        display_batch_rewrite(d);
        written = now;
    }
    g_state.rewrite_time = next;
}

void banner_retry_ports_soon() {
    g_state.port_check_time = 0;
    g_state.cursor = 0;
    banner_walk_quickly();
}

void banner_walk_quickly() {
    const long now = banner_current_time();
    g_state.quick_until = now + kQuickRetryWindowSeconds;
    // A walk due at the minute comes within the quick walk's seconds.
    if (g_state.port_check_time > now + kQuickRetrySeconds)
        g_state.port_check_time = now + kQuickRetrySeconds;
}

void banner_port_waits_for_walk(const _hardware* device) {
    g_state.untried.insert(device->record_number);
    banner_retry_ports_soon();
}

void banner_open_untried_ports() {
    const std::set<long> untried = std::exchange(g_state.untried, {});
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (!untried.count(d->record_number) || d->port_handle >= 0 || passed_over(d) ||
            own_connection(d) || !reopened_by_open(d))
            continue;
        // What the server shows the node's devices comes after the sync's
        // end: it finds the ports open. A port that fails raises its alert.
        // A sign whose records met its closed port (a replay that failed
        // and closed it, the records the sync gave it meanwhile) is shown
        // what the node keeps of it first: nothing else sends them again.
        const bool missed = d->closed_write_logged != 0;
        if (BannerOpenPort(d, 1) < 0) continue;
        banner_page_again(d);
        if (missed && RecordHasMessageSlots(d) && banner_show_again(d) > 0) {
            g_state.written_whole[d->record_number] = banner_update_current_time();
            display_batch_flush_device(d->record_number);
        }
    }
}

void banner_watch_lines() {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (passed_over(d) || own_connection(d) || !reopened_by_open(d)) continue;
        const long record = d->record_number;
        if (d->port_handle >= 0 && hung_up(d->port_handle)) {
            // The device cannot be reached until its line is back: the
            // operators see it in trouble now, not at its next alert.
            log_printf(3, 1, "", "Line hung up on %s", HardwareReportPort(d));
            HardwareDisablePort(d, 1, 1);
            HardwareReportLineDown(d);
        }
        if (d->port_handle >= 0) {
            g_state.open_seen.insert(record);
        } else if (g_state.open_seen.erase(record) != 0) {
            // Its line dropped (a hang-up, or a driver closed it after a
            // failed write): the walk opens it again at its next chance.
            banner_retry_ports_soon();
        }
    }
}

void banner_usb_camera_check() {
    if (banner_sync_mode) return;
    if (SystemFileSize(kCameraFlag, nullptr) <= 0) return;
    const long now = banner_current_time();
    if (g_state.camera_check_time == 0) {
        g_state.camera_check_time = now + kCameraSeconds;
        return;
    }
    if (g_state.camera_check_time > now) return;
    g_state.camera_check_time = now + kCameraSeconds;
    // The script runs in the background: the node loop does not wait for it.
    const std::string script = platform::rooted(kCameraScript);
    const char* argv[] = {script.c_str(), "-v4l_check", nullptr};
    run_program(argv, 0);
}

void banner_reconnect_strobes() {
    const long now = banner_current_time();
    if (g_state.strobe_time > now) return;
    g_state.strobe_time = now + kStrobeSeconds;
    if (banner_debug_level >= 3) log_printf(3, 1, "", "Banner Client external strobe reconnect");
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (!TypeIsExternalStrobe(int(d->kind))) continue;
        if (diagnostic_label_enabled("external_strobe"))
            log_printf(3, 1, "", "Closing EXTERNAL STROBE for reconnect. (%d)",
                       int(d->port_handle));
        HardwareDisablePort(d, 1, 1);
        BannerOpenPort(d, 1);
    }
}

namespace {

// A transmitter whose link failed: closed with a report and opened again.
void tnpp_link_failed(_hardware* d, const char* format) {
    log_printf(3, 1, "", format, HardwareErrnoText(d));
    HardwareDisablePort(d, 1, 1);
    BannerOpenPort(d, 1);
}

}  // namespace

void banner_tnpp_link_checks() {
    if (banner_intervals().tnpp_always_connect != 1) return;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        // A closed link has nothing to read; the port walk opens it again.
        if (int(d->kind) != kinds::tnpp_transmitter || d->port_handle < 0) continue;
        const int waiting = port_bytes_ready(d, d->port_handle);
        if (waiting == 0) continue;
        if (waiting < 0) {
            tnpp_link_failed(d, "TNPP Link check read error %s");
            return;
        }
        char text[101];
        const int n = ReadDataFromPort(d, text, 100);
        if (n < 0) {
            tnpp_link_failed(d, "TNPP Link read error %s");
            return;
        }
        if (n == 0) continue;
        text[n] = 0;
        // The transmitter's driver answers what the terminal sent.
        device_drivers().tnpp_link_status(d, text, n);
    }
}

void banner_periodic_device_checks(int pass_status) {
    banner_usb_camera_check();
    banner_watch_lines();
    ++g_state.passes;
    if (pass_status == 0 || g_state.passes > kBusyPasses || banner_sync_record > 0) {
        g_state.passes = 0;
        banner_reconnect_strobes();
        banner_retry_closed_ports();
        banner_rewrite_one_way_signs();
    }
    banner_tnpp_link_checks();
    // Contact modules are polled on every pass: a pause keeps the polling
    // from flooding them.
    if (node_loop_state.contact_polling && !node_loop_state.contact_skip &&
        node_loop_state.contact_devices > 0)
        process_sleep_ms(kContactPaceMs);
}

void port_checks_reset() {
    g_state = State{};
}
