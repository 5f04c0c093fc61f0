// Periodic device checks of the node loop (see port_checks.h).
#include "engine/port_checks.h"

#include "devices/type_predicates.h"
#include "engine/banner_config.h"
#include "engine/banner_main.h"
#include "engine/device_drivers.h"
#include "engine/device_ports.h"
#include "engine/device_status.h"
#include "engine/hardware_list.h"
#include "engine/ip_functions.h"
#include "engine/virtual_delivery.h"
#include "foundation/config.h"
#include "foundation/log.h"

namespace {

constexpr int kRetrySeconds = 60;
constexpr int kBusyPasses = 160;
constexpr int kTNPPTransmitter = 296;
constexpr int kIBoot = 220;

struct State {
    long port_check_time = 0;  // dtsec of the next walk; 0: due
    long cursor = 0;           // record number of the device the next walk starts at; 0: head
    int passes = 0;
    int tnpp_always_connect = -1;  // read once
};
State g_state;

// Kinds the walk leaves alone: nothing to reopen, or reopened elsewhere.
bool passed_over(const _hardware* d) {
    const int kind = int(d->kind);
    if (g_state.tnpp_always_connect < 0)
        g_state.tnpp_always_connect = config_get_int(nullptr, "TNPP_ALWAYS_CONNECT", 1);
    return TypeIsTickerDisplay(kind) || TypeIsVirtualPager(kind) || TypeIsBrowserSign(kind) ||
           TypeIsDigitalDisplay(kind) || TypeIsIPdisplays(kind) || TypeIsLumicaster(kind) ||
           TypeIsLumicasterKeypad(kind) ||
           (kind == kTNPPTransmitter && g_state.tnpp_always_connect == 0) ||
           (kind == kIBoot && banner_config.iboot_use_http != 0);
}

// Kinds reopened by opening their port.
bool reopened_by_open(const _hardware* d) {
    const int kind = int(d->kind);
    return RecordHasMessageSlots(d) || TypeIsXMLInput(kind) || TypeIsSerialInput(kind) ||
           TypeIsSmdrInput(kind) || TypeIsSoundMeter(kind) || TypeIsPagingTransmitter(kind) ||
           TypeIsWirelessReceiver(kind) || TypeIsContactDevice(kind);
}

void now_active(_hardware* d) {
    log_printf(3, 1, "", "Port now active on %s", HardwareReportPort(d));
    if (RecordHasMessageSlots(d)) banner_client_sync(d->record_number, 11);
}

// One device of the walk: false when its reopening failed.
bool retry(_hardware* d) {
    const int kind = int(d->kind);
    // Their drivers keep their own connections.
    if (TypeIsInova(kind) || TypeIsAlgoSignSpeaker(kind)) return true;
    if (TypeIsANDIPSpeakerSign(kind)) {
        if (device_drivers().send_to_ipspeaker(d, "", 0, 4096) > 0) now_active(d);
        return true;
    }
    if (!reopened_by_open(d)) return true;
    if (BannerOpenPort(d, 1) < 0) return false;
    now_active(d);
    return true;
}

_hardware* cursor_device() {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (g_state.cursor != 0 && d->record_number == g_state.cursor) return d;
    return banner_get_hardware_list();
}

}  // namespace

void banner_retry_closed_ports() {
    const long now = banner_update_current_time();
    if (g_state.port_check_time > now) return;
    if (banner_debug_level >= 3)
        log_printf(3, 1, "", "Banner Client terminal server connected check");
    g_state.port_check_time = now + kRetrySeconds;
    for (_hardware* d = cursor_device(); d; d = d->next) {
        g_state.cursor = d->next ? d->next->record_number : 0;
        if (d->port_handle >= 0 || passed_over(d)) continue;
        if (!retry(d)) break;
    }
}

void banner_periodic_device_checks(int pass_status) {
    ++g_state.passes;
    if (pass_status != 0 && g_state.passes <= kBusyPasses && banner_sync_record <= 0) return;
    g_state.passes = 0;
    banner_retry_closed_ports();
}

void port_checks_reset() {
    g_state = State{};
}
