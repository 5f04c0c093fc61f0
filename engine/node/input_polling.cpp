// Device input polling (see input_polling.h).
//
// The polling runs on the banner thread between the node loop's own duties
// and its request for the next work-queue record. Every reading becomes one
// queued command, built in the work-queue module's pending values and sent
// before the next is built. The contact modules are read without waiting
// (a module that has not answered yet simply has nothing this pass). A
// reading whose command cannot be queued is kept and queued first later: the
// device's bytes are gone by then, and a lost link must not lose the input.
#include "engine/node/input_polling.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "database/link/tio.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/input.h"
#include "database/tables/queue/wtc_request.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/inputs/input_reader.h"
#include "engine/node/node_loop.h"
#include "engine/ports/device_ports.h"
#include "engine/ports/sign_checks.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_state.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/clock.h"
#include "platform/paths.h"

#include <sys/stat.h>

namespace {

// The bytes a contact module answers with, by kind; -1 for kinds that are
// not read.
struct ReadSize {
    int first, last, size;
};
constexpr ReadSize kReadSizes[] = {
    {kinds::iboot, kinds::iboot, 1},
    {kinds::ipio2_in, kinds::ipio2_out, 2},
    {kinds::ipio8_in, kinds::ipio8_out, 8},
    {kinds::ipio16_in, kinds::ipio16_out, 16},
    {kinds::avigilon_door, kinds::avigilon_door, 0},
    {kinds::moxa_digital_out, kinds::moxa_digital_out, 0},
    {kinds::avigilon_contact_in, kinds::moxa_digital_in_toggle, 500},
    {kinds::moxa_relay_in, kinds::moxa_relay_in_toggle, 500},
};

int expected_size(int kind) {
    for (const ReadSize& r : kReadSizes)
        if (kind >= r.first && kind <= r.last) return r.size;
    return -1;
}

bool file_has_data(const char* path) {
    struct stat st {};
    return stat(platform::rooted(path).c_str(), &st) == 0 && st.st_size > 0;
}

bool contact_labels() {
    return diagnostic_label_enabled("contact_in") || diagnostic_label_enabled("relay_read_debug");
}

// The wired relay input in sync mode: bit 0x04 of the first byte is the relay's input.
void poll_relay_input(_hardware* d) {
    char data[501];
    const int got = BannerReadDigitalRelay(d, data, 500, 0);
    if (got < 0) {
        HardwareReportSystemAlerts(d);
        HardwareDisablePort(d, 1, 1);
        return;
    }
    if (got == 0) return;
    const bool set = (static_cast<unsigned char>(data[0]) & 0x04) != 0;
    if (d->last_input_state == 255) {
        d->last_input_state = 0;
    } else if (d->last_input_state == 1 && !set) {
        d->last_input_state = 0;
    } else if (d->last_input_state == 0 && set) {
        d->last_input_state = 1;
        unsigned char block[60];
        input_block(block, 1, 0, 1);
        banner_queue_input(int(WtcCommand::WB), d->record_number, block, 60);
    }
}

// The inputs of one module read: every device of the module takes its byte.
void serve_module(_hardware* first, const char* data, int size) {
    for (_hardware* d = first; d; d = d->next) {
        if (d != first && !banner_same_module(first, d)) continue;
        if (d->decommissioned) continue;
        const int kind = int(d->kind);
        if (kind == kinds::ipio2_out || kind == kinds::ipio8_out || kind == kinds::ipio16_out) {
            d->read_this_pass = 1;
            continue;
        }
        if (!TypeIsPolledContactInput(kind)) continue;
        d->read_this_pass = 1;
        const int contact = d->device_address;
        int present = 0;
        if (contact >= 1 && contact <= size) {
            present = static_cast<unsigned char>(data[contact - 1]);
        } else {
            d->last_input_state = 0;
        }
        if (contact_labels())
            log_printf(
                3, 1, "", "Contact deviceid=%s last=%02x present=%02x contact=%02d group_device=%d",
                d->device_id, int(d->last_input_state), present, contact, int(d->group_member));
        if (present == d->last_input_state) continue;
        device_drivers().input_output_state(d->device_id, present & 1);
        const int state = ((d->clock_format & 1) == 1) == (present == 0) ? 1 : 0;
        unsigned char block[60];
        input_block(block, 4, 0, state);
        banner_queue_input(int(WtcCommand::WB), d->record_number, block, 60);
        d->last_input_state = std::uint8_t(present);
    }
}

void poll_contact(_hardware* d) {
    const int kind = int(d->kind);
    if (d->connection_state == 1) {
        BannerOpenPort(d, 1);
        return;
    }
    if (d->group_member || d->read_this_pass) return;
    if (d->decommissioned) {
        d->read_this_pass = 1;
        return;
    }
    // The next connect is in seconds since 1970, as the port's close sets
    // it (the engine's dtsec count starts in 1980: against it, a module once
    // closed was never polled again).
    const long now = long(platform::clock_time());
    if (d->next_connect > now) {
        if (diagnostic_label_enabled("contact_in"))
            log_printf(3, 1, "", "Contact deviceid=%s delay_till_next_connect=%ld", d->device_id,
                       long(d->next_connect));
        return;
    }
    char data[501] = {};
    const int got = BannerReadDigitalRelay(d, data, 500, 0);
    if (got < 0) {
        HardwareReportSystemAlerts(d);
        HardwareDisablePort(d, 1, 1);
        BannerOpenPort(d, 0);
        return;
    }
    const int expected = expected_size(kind);
    if (!TypeIsMoxaInput(kind) && got == 0) return;
    if (got != expected) {
        if (diagnostic_label_enabled("relay_read_debug"))
            log_printf(3, 1, "", "total_bytes not equal read size %s", d->device_id);
        return;
    }
    serve_module(d, data, got);
}

// ---- the input reader loop ----

// Kind 325: a wireless button's information line.
void wireless_button(const char* line, long record) {
    int programmed = 0, status = 0, system = 0, transmitter = 0, xmit = 0, loc1 = 0, loc2 = 0;
    if (!device_drivers().inovonics_decode_information(line, &programmed, &status, &system,
                                                       &transmitter, &xmit, &loc1, &loc2,
                                                       int(std::strlen(line))))
        return;
    char sub_id[8], locator_id[8];
    input_format_hex_pair(sub_id, int(sizeof sub_id), system, transmitter);
    input_format_hex_pair(locator_id, int(sizeof locator_id), loc1, loc2);
    const long sub_value = std::strtol(sub_id, nullptr, 16);
    const long locator_value = std::strtol(locator_id, nullptr, 16);
    int category = 1;
    if (xmit & 0x80) {
        char locator[100], subject[100];
        std::snprintf(locator, sizeof locator,
                      "locator_subid=%s locator_number=%4d signal_strength=%d", locator_id,
                      int(locator_value / 4), xmit & 7);
        std::snprintf(subject, sizeof subject, "subid=%s (button=%d, key=%d)", sub_id,
                      int(sub_value / 4), input_index_from_id(0, sub_id));
        log_printf(3, 1, "",
                   "Wireless button alarm %s programmed=%x status=%x system=%x transmitter=%x "
                   "xmit_status=%x %s",
                   subject, programmed, status, system, transmitter, xmit, locator);
        category = 128;
    } else if (xmit & 0x40) {
        category = 64;
    } else if (xmit & 0x20) {
        category = 32;
    } else if (xmit & 0x10) {
        category = 16;
    }
    if (!device_drivers().inovonics_duplicate_check(sub_value, category, locator_value, 1)) return;
    unsigned char block[60] = {};
    const int values[5] = {programmed, status, system, transmitter, xmit};
    for (int i = 0; i < 5; ++i) block[i] = static_cast<unsigned char>(values[i]);
    block[5] = 2;
    block[7] = static_cast<unsigned char>(loc1);
    block[8] = static_cast<unsigned char>(loc2);
    banner_queue_input(int(WtcCommand::WB), record, block, 60);
}

// Kinds 321, 323: the events of one EchoStream packet, 16 bytes each.
void echostream_events(const unsigned char* packet, int length, long record) {
    _hardware* device = GetHardwareRecord(record);
    if (!device) {
        log_printf(3, 1, "", "Wireless Button - no hardware record found for %ld", record);
        return;
    }
    unsigned char block[60] = {};
    int queued = 0;
    int index = 0;
    for (int guard = 0; guard < 64; ++guard) {
        unsigned char id[4] = {};
        int button = 0, status = 0, msg_class = 0;
        const int found = device_drivers().inovonics_echostream_decode(
            device, &index, packet, id, &button, &status, length, &msg_class);
        if (found != 1) break;
        const long originator =
            (long(id[0]) << 24) | (long(id[1]) << 16) | (long(id[2]) << 8) | id[3];
        const long key = button + 4 * originator;
        if (device_drivers().inovonics_duplicate_check(key, 0, status, 1)) {
            const int at = 16 * (queued % 3);
            unsigned char* e = block + at;
            std::memset(e, 0, 16);
            e[0] = static_cast<unsigned char>(msg_class);
            e[1] = static_cast<unsigned char>(button);
            e[2] = static_cast<unsigned char>(status);
            e[5] = 2;
            e[7] = static_cast<unsigned char>(status >> 8);
            e[8] = static_cast<unsigned char>(status);
            std::memcpy(e + 9, id, 4);
            e[13] = static_cast<unsigned char>(button);
            ++queued;
            banner_queue_input(int(WtcCommand::WB), record, block, 60);
        }
        if (index <= 0) break;
    }
}

void acu_text(const char* text, long record, int first_status) {
    if (first_status != 0) return;
    if (std::strstr(text, "VERIFYONLY\r\n~")) {
        if (banner_debug_level >= 3 || diagnostic_label_enabled("acu")) {
            const _hardware* d = GetHardwareRecord(record);
            if (d)
                log_printf(3, 1, "", "ACU verify %s", d->device_id);
            else
                log_printf(3, 1, "", "ACU verify (no device)");
        }
        return;
    }
    banner_queue_input(int(WtcCommand::cu), record, text, int(std::strlen(text)));
}

void contact_closure(const char* data, long record) {
    const int state = static_cast<unsigned char>(data[4]);
    if (const _hardware* d = GetHardwareRecord(record))
        log_printf(3, 1, "", "contact closure input for device='%s' fd=%d record=%ld state=%02x",
                   d->device_id, d->port_handle, record, state);
    else
        log_printf(3, 1, "", "contact closure input for record=%ld state=%02x", record, state);
    unsigned char block[60];
    input_block(block, 1, 0, state);
    banner_queue_input(int(WtcCommand::WB), record, block, 60);
}

// One round of the reader: true when the serial inputs ask for another.
bool reader_round() {
    static char buffer[6001];
    long record = 0;
    int count = 0, flag = 0, bytes = 0;
    if (BannerCheckNewData(325, buffer, 300, &record, 0, &count, &flag, &bytes, 0)) {
        wireless_button(buffer, record);
        return false;
    }
    for (int kind : {321, 323}) {
        if (BannerCheckNewData(kind, buffer, 300, &record, 0, &count, &flag, &bytes, 0)) {
            echostream_events(reinterpret_cast<unsigned char*>(buffer), bytes, record);
            return false;
        }
    }
    if (BannerCheckNewData(324, buffer, 1000, &record, 0, &count, &flag, &bytes, 0)) {
        banner_queue_input(int(WtcCommand::en), record, buffer, int(std::strlen(buffer)));
        return false;
    }
    if (BannerCheckNewData(240, buffer, 50, &record, 0, &count, &flag, &bytes, 0)) {
        if (buffer[0])
            banner_queue_input(int(WtcCommand::sh), record, buffer, int(std::strlen(buffer)));
        return false;
    }
    for (int kind : {259, 261, 262, 279, 263, 264}) {
        if (!BannerCheckNewData(kind, buffer, 6000, &record, 0, &count, &flag, &bytes, 0)) continue;
        if (!buffer[0]) return false;
        banner_queue_input(int(WtcCommand::RS), record, buffer, int(std::strlen(buffer)));
        return true;
    }
    if (BannerCheckNewData(274, buffer, 6000, &record, '\n', &count, &flag, &bytes, 0)) {
        banner_queue_input(int(WtcCommand::SM), record, buffer, int(std::strlen(buffer)));
        return false;
    }
    if (BannerCheckNewData(157, buffer, 4116, &record, '~', &count, &flag, &bytes, 0)) {
        acu_text(buffer, record, flag);
        return false;
    }
    if (BannerCheckNewData(216, buffer, 10, &record, 0, &count, &flag, &bytes, 0)) {
        contact_closure(buffer, record);
        return false;
    }
    return false;
}

// Queues one input record now: 0 queued, 1 failed.
int queue_now(int command, long record_number, const void* payload, int length) {
    _wtc* w = db_wtc_record();
    if (!w) return 1;
    banner_address_to_database_node();
    std::memset(wtc_pending_text, 0, sizeof wtc_pending_text);
    const int n =
        length < int(sizeof wtc_pending_text) - 1 ? length : int(sizeof wtc_pending_text) - 1;
    if (payload && n > 0) std::memcpy(wtc_pending_text, payload, size_t(n));
    w->dwc_record_num = int32_t(record_number);
    if (command == int(WtcCommand::RS) || command == int(WtcCommand::en)) {
        std::memset(w->dwc_guon_table, ' ', sizeof w->dwc_guon_table - 1);
        w->dwc_guon_table[sizeof w->dwc_guon_table - 1] = '\0';
        w->dwc_from_pin[0] = '\0';
        if (command == int(WtcCommand::RS)) w->dwc_flag = 0;
    }
    const long pid = SystemGetBannerPid();
    return command_wtc(int(WtcAction::add), command, int(WtcProcess::BB), int(WtcProcess::BB), pid,
                       0);
}

// Inputs read while their record could not be queued (the server's link
// down, its queue refusing): the device's bytes are gone by then, so the
// input is kept here, oldest first, and queued before any newer one. The
// list outlives a reconnect (the device list is rebuilt, record numbers
// stay); past its bound a newer input is refused with a log line.
struct HeldInput {
    int command;
    long record_number;
    std::string payload;
};
constexpr size_t kHeldInputs = 500;
std::deque<HeldInput> g_held;

void hold_input(int command, long record_number, const void* payload, int length) {
    if (g_held.size() >= kHeldInputs) {
        log_printf(3, 1, "", "Input for record %ld not queued and not kept: %zu inputs wait.",
                   record_number, g_held.size());
        return;
    }
    const int n = payload && length > 0 ? length : 0;
    g_held.push_back(
        {command, record_number, std::string(static_cast<const char*>(payload), size_t(n))});
    log_printf(3, 1, "", "Input for record %ld could not be queued: kept to be sent again (%zu).",
               record_number, g_held.size());
}

void send_held_inputs() {
    while (!g_held.empty()) {
        const HeldInput& h = g_held.front();
        if (queue_now(h.command, h.record_number, h.payload.data(), int(h.payload.size())) != 0)
            return;
        log_printf(3, 1, "", "Kept input for record %ld queued.", h.record_number);
        g_held.pop_front();
    }
}

bool has_kind(std::initializer_list<int> wanted) {
    for (int k : wanted)
        if (BannerFindDeviceOfKind(k) > 0) return true;
    return false;
}

}  // namespace

void input_block(unsigned char block[60], int source, int status, int state) {
    std::memset(block, 0, 60);
    block[5] = static_cast<unsigned char>(source);
    block[6] = static_cast<unsigned char>(status);
    block[14] = static_cast<unsigned char>(state);
}

int banner_queue_input(int command, long record_number, const void* payload, int length) {
    // What was held goes first, so the server gets the inputs in their order.
    send_held_inputs();
    if (g_held.empty() && queue_now(command, record_number, payload, length) == 0) return 0;
    hold_input(command, record_number, payload, length);
    return 1;
}

void banner_poll_contacts() {
    NodeLoopState& s = node_loop_state;
    if (!s.contact_polling) return;
    if (s.contact_skip) {
        s.contact_skip = 0;
        return;
    }
    if (s.contact_devices <= 0) return;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) d->read_this_pass = 0;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        const int kind = int(d->kind);
        if (!TypeIsContactPassUnit(kind)) continue;
        if (kind == kinds::wired_relay_in) {
            if (banner_sync_record > 0) poll_relay_input(d);
            continue;
        }
        if (kind == kinds::wired_relay_out || kind == kinds::avigilon_door ||
            kind == kinds::moxa_digital_out)
            continue;
        if ((kind == kinds::avigilon_contact_in || kind == kinds::avigilon_contact_out) &&
            !file_has_data("/etc/tollgar/use_acm_read"))
            continue;
        poll_contact(d);
    }
}

void banner_poll_inputs(int quick) {
    send_held_inputs();  // inputs whose queuing failed in an earlier pass
    // Serial inputs with several lines waiting deliver them all in this pass.
    for (int round = 0; round < 1000 && reader_round(); ++round) {
    }
    NodeLoopState& s = node_loop_state;
    if (talvik_link_mode != 0) {
        if ((s.receiver > 0 || s.serial_input > 0) && quick == 0) banner_pause_ms(1100);
        if (s.serial_input < 0)
            s.serial_input = BannerFindDeviceOfKind(kinds::shooter_detection) > 0 ? 1 : 0;
        if (s.receiver < 0)
            s.receiver = has_kind({kinds::fa403_receiver, kinds::echostream_receiver,
                                   kinds::echostream_en6040, kinds::echostream_en6080,
                                   kinds::xml_input, kinds::rs232_input, kinds::rs232_input_flow,
                                   kinds::fire_panel_input, kinds::fire_panel_input_flow})
                             ? 1
                             : 0;
    }
}
