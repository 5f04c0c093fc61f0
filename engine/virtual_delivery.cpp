// The node's sync request, the lost-connection display and message numbers
// (see virtual_delivery.h).
#include "engine/virtual_delivery.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "devices/hardware_names.h"
#include "devices/type_predicates.h"
#include "engine/banner_config.h"
#include "engine/banner_options.h"
#include "engine/device_drivers.h"
#include "engine/device_list.h"
#include "engine/device_ports.h"
#include "engine/device_status.h"
#include "engine/gui_bridge.h"
#include "engine/hardware_list.h"
#include "engine/node_identity.h"
#include "engine/sign_buffers.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/serial.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/clock.h"

namespace {

constexpr int kTextMax = 6000;

char* g_lost_text[kLostFamilyCount] = {};
long g_last_sync = 0;  // dtsec

std::array<int32_t, 1000> g_number_freed = [] {
    std::array<int32_t, 1000> a{};
    a.fill(1);
    return a;
}();

bool own_device(const _hardware* device) {
    return banner_node_is_this_node(device->node_name) != 0;
}

long now_dtsec() {
    char text[12];
    datetime_now_dtsec(text);
    return std::atol(text);
}

}  // namespace

char* banner_color_cell_text() {
    return sign_text_buffers().color_cell;
}

int banner_client_sync(long sync_record, int flag) {
    _wtc* w = db_wtc_record();
    if (!w) return 0;
    char updated[12];
    std::snprintf(updated, sizeof updated, "%11ld", sync_record < 0 ? g_last_sync : 0L);
    std::memcpy(w->dwc_updated, updated, sizeof w->dwc_updated);
    w->dwc_flag = flag;
    w->dwc_record_num = int32_t(sync_record);
    const _talvik_head* head = talvik_current_head;
    const long server_pid = head ? std::atol(head->pid_text) : 0;
    const long server_wpid = head ? std::atol(head->wpid_text) : 0;
    w->dwc_parent_recno = int32_t(server_wpid);
    w->dwc_return_windows_pid = int32_t(server_wpid);
    w->dwc_return_pid = int32_t(server_pid);
    // command_wtc fills the text and the stream number from its pending
    // values and clears what was in the record.
    wtc_pending_stream = int32_t(system_server_clock_offset());

    char name[17] = "", address[64] = "", user[51] = "";
    system_get_name(name, int(sizeof name), nullptr, 0, 0);
    system_get_local_ip(0, 0, address);
    WindowsGetUserName(user, int(sizeof user));
    std::snprintf(wtc_pending_text, sizeof wtc_pending_text,
                  " IP=%s USERNAME=%s NODENAME=%s  SCRAMBLE=TRUE ", address, user, name);

    if (command_wtc(WtcAction::add, WtcCommand::SY, WtcProcess::BB, WtcProcess::BB,
                    SystemGetBannerPid(), 0) != 0)
        wtc_write_error_log("support", 65536);
    g_last_sync = now_dtsec();
    if (sync_record > 0) wtc_set_option(5);
    return 0;
}

void banner_client_sync_forget() {
    g_last_sync = 0;
}

void banner_show_lost_connection() {
    const int failed = tio_link_failed();
    tio_clear_link_failed();
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (!RecordHasMessageSlots(d) || !own_device(d)) continue;
        const int kind = int(d->kind);
        const DeviceDrivers& drivers = device_drivers();
        if (TypeIsTickerDisplay(kind)) {
            if (const char* text = g_lost_text[kLostTicker]) {
                drivers.send_to_virtual(d, text, 0, kDeliverLostTicker);
                GuiVirtualSignDisplay(d, "0", 4);
            }
            continue;
        }
        if (d->port_handle < 0) continue;
        auto text_of = [](int family) { return g_lost_text[family]; };
        if (TypeIsBetaBrite(kind) || TypeIsAlphaSign(kind)) {
            if (const char* t = text_of(TypeIsBetaBrite(kind) ? kLostBetaBrite : kLostAlpha))
                drivers.send_to_banb(d, t, 0, 1);
        } else if (TypeIsPhoenix(kind) || TypeIsPhoenix5010(kind)) {
            if (const char* t = text_of(TypeIsPhoenix(kind) ? kLostPhoenix : kLostPhoenix5010)) {
                drivers.send_to_phoenix(d, t, 0, kDeliverMessage);
                const char run[5] = {char(0xAF), 0x41, char(0xA2), 0x42, 0};
                drivers.send_to_phoenix(d, run, -1, kDeliverPhoenixSlots);
            }
        }
        // The RCD, HX and Prolite families (nothing sets these texts today).
        if (TypeIsRcdSign(kind)) {
            if (const char* t = text_of(kLostRcd)) drivers.send_to_cree(d, t, 0, 1);
        } else if (TypeIsHX(kind)) {
            // An HX sign speaks its own protocol: its driver, not the Prolite one.
            if (const char* t = text_of(kLostProliteHX)) drivers.send_to_hx(d, t, 0, 1, 2);
        } else if (TypeIsProlite(kind)) {
            if (const char* t = text_of(kLostProliteHX)) drivers.send_to_prolite(d, t, 0, 1, 2);
        }
    }
    if (failed) tio_set_link_failed();
}

void banner_set_lost_connection_text(int family, const char* text) {
    if (family < 0 || family >= kLostFamilyCount) return;
    std::free(g_lost_text[family]);
    g_lost_text[family] = nullptr;
    if (!text || !text[0]) return;
    auto* block = static_cast<char*>(std::calloc(kTextMax, 1));
    if (!block) return;
    string_copy_max(block, text, kTextMax);
    g_lost_text[family] = block;
}

int banner_keep_lost_connection_text(int kind, const char* text) {
    struct FamilyRow {
        int (*is)(int kind);
        int family;
    };
    static constexpr FamilyRow kFamilies[] = {
        {TypeIsBetaBrite, kLostBetaBrite},     {TypeIsAlphaSign, kLostAlpha},
        {TypeIsTickerDisplay, kLostTicker},    {TypeIsPhoenix, kLostPhoenix},
        {TypeIsPhoenix5010, kLostPhoenix5010}, {TypeIsColorCell, kLostColorCell},
    };
    for (const FamilyRow& row : kFamilies) {
        if (!row.is(kind)) continue;
        // The first text the server sent for the family stays until the
        // device list goes.
        if (g_lost_text[row.family]) return row.family;
        auto* block = static_cast<char*>(std::calloc(kTextMax, 1));
        if (!block) {
            log_printf(3, 1, "", "CLIENT_LOST_CONNECT message no memory allocated");
            return row.family;
        }
        string_copy_max(block, text ? text : "", kTextMax);
        g_lost_text[row.family] = block;
        return row.family;
    }
    return -1;
}

const char* banner_lost_connection_text(int family) {
    return family >= 0 && family < kLostFamilyCount ? g_lost_text[family] : nullptr;
}

void banner_free_lost_connection_texts() {
    for (char*& t : g_lost_text) {
        std::free(t);
        t = nullptr;
    }
}

void find_message_number(char* number, char* padded, int free_flag) {
    const long now = now_dtsec();
    if (free_flag) {
        const long n = number ? std::atol(number) : -1;
        if (n < 0 || n > 999) {
            log_printf(3, 1, "", "find_message_number() invalid number to free '%s'.",
                       number ? number : "");
            return;
        }
        g_number_freed[size_t(n)] = int32_t(now);
        return;
    }
    const long delay = long(banner_message_reuse) * 60;
    int chosen = 0;
    for (int n = 1; n <= 999; ++n) {
        const int32_t freed = g_number_freed[size_t(n)];
        if (freed == 0) continue;
        if (freed + delay < now) {
            chosen = n;
            break;
        }
        if (chosen == 0 || freed < g_number_freed[size_t(chosen)]) chosen = n;
    }
    if (chosen == 0) {
        if (number) number[0] = '\0';
        if (padded) string_copy_max(padded, "      ", 7);
        log_printf(3, 1, "", "---> ERROR find_message_number() all numbers in use");
        return;
    }
    if (number) std::snprintf(number, 12, "%d", chosen);
    if (padded) std::snprintf(padded, 7, "%6d", chosen);
    g_number_freed[size_t(chosen)] = 0;
}

void banner_message_number_take(int number) {
    if (number >= 1 && number <= 999) g_number_freed[size_t(number)] = 0;
}

void banner_message_numbers_reset() {
    g_number_freed.fill(1);
}

void banner_release_message_number() {
    _bann* b = db_bann_record();
    if (!b) return;
    char text[sizeof b->dbn_number + 1] = {};
    std::memcpy(text, b->dbn_number, sizeof b->dbn_number);
    if (std::atol(text) <= 0) return;
    if (b->dbn_opt_1220[0] == 0) b->dbn_opt_1220[0] = 1;
    find_message_number(text, nullptr, 1);
}

int BannerIsInputDevice(const _hardware* device) {
    if (!device) return 0;
    return !RecordHasMessageSlots(device) || TypeIsACU(int(device->kind)) ? 1 : 0;
}

namespace {
VoiceDispatcher g_voice_dispatcher = nullptr;
}

int BannerVoiceDispatchQuery() {
    return BannerVoiceDispatchQuery(0, 18, nullptr, nullptr, 0, nullptr, 0, 1, nullptr);
}

int BannerVoiceDispatchQuery(long pid, int mode, const _hardware* device, char* port,
                             int port_size, char* trunk, int trunk_size, int quiet,
                             long* hardware_record) {
    if (!g_voice_dispatcher) return 0;
    return g_voice_dispatcher(pid, mode, device, port, port_size, trunk, trunk_size, quiet,
                              hardware_record);
}

void BannerRegisterVoiceDispatcher(VoiceDispatcher dispatcher) {
    g_voice_dispatcher = dispatcher;
}
