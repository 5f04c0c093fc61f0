// Delivery to the desktop's own virtual device and the serial sign families
// the engine drives itself, the node's sync request, the lost-connection
// display and message numbers (see virtual_delivery.h).
#include "engine/virtual_delivery.h"

#include "engine/node_identity.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/tables/bann.h"
#include "database/tables/syspa.h"
#include "database/tables/wtc.h"
#include "devices/hardware_names.h"
#include "devices/type_predicates.h"
#include "engine/device_drivers.h"
#include "engine/banner_config.h"
#include "engine/banner_options.h"
#include "engine/device_list.h"
#include "engine/device_ports.h"
#include "engine/device_status.h"
#include "engine/gui_bridge.h"
#include "engine/hardware_list.h"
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
constexpr const char* kProductName = "Vantrel Messenger";

char* g_lost_text[kLostFamilyCount] = {};
int g_color_cell_started = 0;
long g_last_sync = 0;  // dtsec

std::array<int32_t, 1000> g_number_freed = [] {
    std::array<int32_t, 1000> a{};
    a.fill(1);
    return a;
}();

bool own_device(const _hardware* device) {
    return banner_node_is_this_node(device->node_name) != 0;
}

bool delivery_notices() {
    const _syspa* s = db_syspa_record();
    return s && (s->delivery_notices == 'Y' || s->delivery_notices == 'y');
}

long now_dtsec() {
    char text[12];
    datetime_now_dtsec(text);
    return std::atol(text);
}

// The notices of a delivery to another node's device (the delivery itself
// goes through that node's work queue).
void notice_other_node(_hardware* device, const char* text, int flags) {
    const bool active = banner_check_client_active(device) != 0;
    const char* rest = text[0] ? text + 1 : text;
    if (active) {
        if (!delivery_notices()) return;
        if (flags & kDeliverMessage)
            log_printf(3, 1, "", "%s delivery SUCCESS to %s for '%s'.", kProductName,
                       device->node_name, rest);
        else if (flags & kDeliverDirect)
            log_printf(3, 1, "", "%s show camera delivery SUCCESS to %s for '%s'.", kProductName,
                       device->node_name, text);
        return;
    }
    if (flags & kDeliverMessage)
        log_printf(4, 1, "", "%s delivery not available notice for %s recno=%ld failed for '%s'.",
                   kProductName, device->node_name, long(device->record_number),
                   TypeIsLumicaster(int(device->kind)) ? text : rest);
    else if ((flags & kDeliverDirect) && delivery_notices())
        log_printf(4, 1, "",
                   "%s show camera delivery not available notice for %s recno=%ld for '%s'.",
                   kProductName, device->node_name, long(device->record_number), text);
}

// Another node's sign: the node that owns it writes the text, reached
// through its work queue while its client is active; the notices follow.
void forward_to_owner(_hardware* device, const char* text, int slot, int flags) {
    if (banner_check_client_active(device))
        device_drivers().send_to_banner_node(device, text, slot, flags);
    notice_other_node(device, text, flags);
}

// One write to the device's port; false (logged with `what`, the port
// closed with a report) on failure.
bool port_write(_hardware* device, const char* data, int length, const char* what) {
    if (SendDataToPort(device, device->port_handle, device->port_number, data, length, 0) >= 0)
        return true;
    log_printf(3, 1, "", "SendDataToPort() %s %s", what, hardware_report_port(device));
    HardwareDisablePort(device, 1, 1);
    return false;
}

}  // namespace

int send_to_virtual_device(_hardware* device, const char* text, int slot, int flags) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "send_to_virtual_device", "%d %d", slot, flags);
    if (!device) return 0;
    if (!text) text = "";
    if (!TypeIsLumicaster(int(device->kind))) {
        if (!text[0]) return 0;
        const size_t length = std::strlen(text);
        if (length > size_t(kTextMax)) {
            log_printf(3, 1, "", "send_to_virtual_device() length to big (%d)", int(length));
            return 0;
        }
    }
    if (device->kind == 121) return 0;
    if (!own_device(device)) {
        // A media player of another node gets its content through that
        // node's work queue; a desktop's ticker gets its messages from the
        // display step itself, and only the notices here.
        if (TypeIsLumicaster(int(device->kind)))
            forward_to_owner(device, text, slot, flags);
        else
            notice_other_node(device, text, flags);
        return 0;
    }
    if (slot >= 0 && slot < int(device->slot_count) && hardware_slot_line(device, slot))
        hardware_set_slot_line(device, slot, text);
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "send_to_virtual_device", "%d", 0);
    return 0;
}

void send_to_banb_device(_hardware* device, const char* text, int slot, int flags) {
    if (!device || !text) return;
    const int length = int(std::strlen(text));
    if (length > kTextMax) {
        log_printf(3, 1, "", "send_to_banb_device() length to big (%d)", length);
        return;
    }
    if (length == 0) return;
    if (!own_device(device)) {
        if (length >= kTextMax) {
            log_printf(3, 1, "", "---> ERROR to many characters in send_to_banb_device %d", length);
            return;
        }
        // The frame goes with the sign's address and type code in place.
        std::string frame(text);
        check_frame_address(device, frame.data());
        sign_frame_set_type_code(frame.data(), device);
        forward_to_owner(device, frame.c_str(), slot, flags);
        return;
    }
    device_wait(device, 0);
    std::string frame(text);
    check_frame_address(device, frame.data());
    if (banner_debug_level > 1)
        log_printf(3, 1, "", "send_to_banb_device() fd=%d '%s' '%s'.", device->port_handle,
                   device->device_id, frame.c_str());
    if (device->port_handle < 0) return;
    switch (device->device_route) {
        case 0: {
            const char sync[5] = {0x01, 0x01, 0x01, 0x01, 0x01};
            const char nul[5] = {};
            if (!port_write(device, device->kind == 24 ? nul : sync, 5, "sync report error"))
                return;
            size_t at = 0;
            if (frame.size() > 5 && frame[5] == 'I' && frame.size() > 11) {
                if (!port_write(device, frame.data(), 11, "graphic report error")) return;
                device_set_wait(device, 11, 200);
                device_wait(device, 0);
                at = 11;
            }
            if (!port_write(device, frame.data() + at, int(frame.size() - at), "data report error"))
                return;
            break;
        }
        case 1: {
            std::string escaped(size_t(12000), '\0');
            HardwareEscapeControlText(frame.c_str(), escaped.data(), int(escaped.size()));
            if (!port_write(device, escaped.c_str(), int(std::strlen(escaped.c_str())),
                            "report error"))
                return;
            break;
        }
        case 2:
        case 3:
        case 4:
            return;
        default:
            log_printf(3, 1, "", "send_to_banb_device() %s unsupported", device->device_id);
            return;
    }
    device_set_wait(device, length, -1);
    BannerSignSoundBusy(frame.c_str(), device);
}

void send_to_phoenix_device(_hardware* device, const char* text, int slot, int flags) {
    if (!device || !text || !text[0]) return;
    // The address step of the Adaptive frames: a Phoenix frame (no STX at
    // byte 4, a kind outside the Adaptive range) keeps its bytes.
    std::string framed(text);
    check_frame_address(device, framed.data());
    text = framed.c_str();
    const int length = int(std::strlen(text));
    if (length > kTextMax) {
        log_printf(3, 1, "", "send_to_phoenix_device() length to big (%d)", length);
        return;
    }
    if (!own_device(device)) {
        if (length >= kTextMax)
            log_printf(3, 1, "", "---> ERROR to many characters in send_to_phoenix_device %d",
                       length);
        else
            forward_to_owner(device, text, slot, flags);
        return;
    }
    device_wait(device, 0);
    if (device->port_handle < 0) return;
    const std::string lead(15, char(0xAA));
    if (flags & kDeliverDirect) {
        if (port_write(device, lead.data(), 15, "report error"))
            port_write(device, text, length, "report error");
        return;
    }
    if (flags & kDeliverPhoenixSlots) {
        const std::string head = lead + char(0xBB);
        if (!port_write(device, head.data(), int(head.size()), "report error") ||
            !port_write(device, text, length, "report error"))
            return;
        if (!device->lines) {
            log_printf(3, 1, "", "---> ERROR board_messages is NULL");
        } else {
            for (int i = 3; i < length; i += 2) {
                const int slot_index = text[i] - 'B';
                // A letter that names no slot of the device is passed over.
                if (slot_index < 0 || slot_index >= int(device->slot_count)) {
                    log_printf(3, 1, "", "send_to_phoenix_device() slot letter %d ignored",
                               int(text[i]));
                    continue;
                }
                char* line = device->lines->line[slot_index];
                if (line[0]) line[1] = text[i];
                if (!port_write(device, line, int(std::strlen(line)), "report error")) return;
            }
        }
        const char tail[2] = {char(0xBF), char(0xB1)};
        port_write(device, tail, 2, "report error");
        return;
    }
    if (slot >= 0 && slot < int(device->slot_count) && device->lines)
        string_copy_max(device->lines->line[slot], text, HARDWARE_SLOT_LINE_SIZE);
}

void send_to_banc_device(_hardware* device) {
    if (!device) return;
    if (!g_color_cell_started) {
        g_color_cell_started = 1;
        send_com(device, 0x01);
    }
    if (device->port_handle < 0) return;
    const char* text = banner_color_cell_text();
    for (int i = 0; i < kTextMax && text[i]; ++i) {
        if (text[i] == '\r') g_color_cell_started = 0;
        send_com(device, static_cast<unsigned char>(text[i]));
    }
}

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
        if (TypeIsTickerDisplay(kind)) {
            if (const char* text = g_lost_text[kLostTicker]) {
                send_to_virtual_device(d, text, 0, kDeliverLostTicker);
                GuiVirtualSignDisplay(d, "0", 4);
            }
            continue;
        }
        if (d->port_handle < 0) continue;
        auto text_of = [](int family) { return g_lost_text[family]; };
        if (TypeIsBetaBrite(kind) || TypeIsAlphaSign(kind)) {
            if (const char* t = text_of(TypeIsBetaBrite(kind) ? kLostBetaBrite : kLostAlpha))
                send_to_banb_device(d, t, 0, 1);
        } else if (TypeIsPhoenix(kind) || TypeIsPhoenix5010(kind)) {
            if (const char* t = text_of(TypeIsPhoenix(kind) ? kLostPhoenix : kLostPhoenix5010)) {
                send_to_phoenix_device(d, t, 0, kDeliverMessage);
                const char run[5] = {char(0xAF), 0x41, char(0xA2), 0x42, 0};
                send_to_phoenix_device(d, run, -1, kDeliverPhoenixSlots);
            }
        }
        // The RCD, HX and Prolite families: their own drivers, through the
        // driver table (nothing sets these texts today).
        const DeviceDrivers& drivers = device_drivers();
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
