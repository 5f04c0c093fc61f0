// The RCD and Daktronics sign drivers (see cree_sign.h).
#include "drivers/cree_sign.h"

#include <cstring>

#include "database/records/wtc_record.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/system/wtc.h"
#include "devices/sign_characters.h"
#include "devices/sign_markup.h"
#include "devices/type_predicates.h"
#include "drivers/sign_driver_support.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/state/device_drivers.h"
#include "engine/state/lost_connection_texts.h"
#include "foundation/log.h"

using signdriver::MarkupReader;

namespace {

constexpr int kFrameSize = 6000;
constexpr char kTextCommand = 0x0B, kSequenceCommand = 0x0C, kClockCommand = 0x0F;
constexpr unsigned char kTimeByte = 0xB0;

// ESC B: the background letter's colour byte; any other character 0xD0.
struct ColorByte {
    char letter;
    unsigned char byte;
};
constexpr ColorByte kColors[] = {
    {'R', 0xD1}, {'O', 0xD2}, {'U', 0xD4}, {'G', 0xD5}, {'B', 0xD6}, {'D', 0xD7},
    {'E', 0xD8}, {'L', 0xD9}, {'Y', 0xDA}, {'P', 0xDB}, {'F', 0xDC}, {'N', 0xDD},
    {'C', 0xDE}, {'H', 0xDF}, {'I', 0xDF},
};

unsigned char color_byte(unsigned char c) {
    for (const ColorByte& r : kColors)
        if (c && r.letter == char(c)) return r.byte;
    return 0xD0;
}

int record_type(int flags) {
    const _wtc* w = db_wtc_record();
    return w ? w->dwc_message_type : flags;
}

}  // namespace

void CreeAppendSequence(_hardware* device, std::string& frame, int type) {
    const _wtc* w = db_wtc_record();
    if (!w) return;
    const std::string sequence = signdriver::sequence_field(
        w->dwc_sequence, int(sizeof w->dwc_sequence), int(device->slot_count));
    for (char d : sequence) {
        if (type & kDeliverClear) {
            frame += 'H';
            return;
        }
        frame += char(d + 24);
    }
}

int CreeBuildFrame(_hardware* device, const char* text, std::string& frame, int size, int slot,
                   int type) {
    int result = 1;
    const int kind = int(device->kind);
    frame.assign({char(0xB1), 0x01, char(0x80), ' ', kTextCommand, char(0x48 + slot), 0x09});
    // Only the first 241 bytes ever go: translating further is wasted work.
    const int limit = std::min(size, kCreeFrameLimit + 1);
    MarkupReader in(text);
    bool stopped = false;
    while (!in.done() && int(frame.size()) < limit) {
        const unsigned char c = in.take();
        if (SignMarkupIgnored(c)) continue;
        if (c != static_cast<unsigned char>(SIGN_ESC)) {
            // A byte of 0x80 and above is a command here (0xB0 the time,
            // 0xD0 and up colours): a letter beyond ASCII goes as its
            // nearest ASCII.
            if (const char* ascii = sign_extended_text(c, nullptr))
                frame += ascii;
            else
                frame += c == 0x7F ? '*' : char(c);
            continue;
        }
        switch (in.take()) {
            case 'B': frame += char(color_byte(in.take())); break;
            case 'C':
            case 'F':
            case 'J':
            case 's':
            case 'x': in.skip(1); break;
            case 'M': {
                const unsigned char b = sign_mode_table[SignModeIndex(kind, in.take(), -1)].cree;
                if (b) frame += char(b);
                break;
            }
            case 'G': in.take_graphic(frame); break;
            case 'L': in.skip(2); break;
            case 'X': in.skip(1); frame += "X: "; break;
            case 't': frame += char(kTimeByte); break;
            case 'c': result = 0; break;
            case 'Q':
                frame[4] = kSequenceCommand;
                frame.resize(5);
                CreeAppendSequence(device, frame, type);
                stopped = true;
                break;
            case 'T': {
                char t12[9], t24[5], date[9], date6[7];
                if (!in.take_clock(t12, t24, date, date6)) break;  // cut short: no clock
                frame[4] = kClockCommand;
                frame.resize(5);
                if (TypeIsRcdSign(kind)) {
                    frame += '1';
                    frame += t12[6] == 'a' ? '0' : '1';
                    frame += date6;
                    frame.append(t12, 2);
                    frame.append(t12 + 3, 2);
                }
                break;
            }
            default: break;
        }
        if (stopped) break;
    }
    if (!stopped && (type & (kDeliverClear | kDeliverMessage))) {
        frame += kSequenceCommand;
        CreeAppendSequence(device, frame, type);
    }
    return result;
}

void CreeSetAddressByte(_hardware* device, std::string& frame) {
    if (frame.size() > 1 && TypeIsRcdSign(int(device->kind)))
        frame[1] = char(signdriver::address_or(device, 1));
}

std::string cree_finish_frame(_hardware* device, std::string frame) {
    if (frame.empty() || frame.size() > size_t(kFrameSize)) {
        log_printf(3, 1, "", "send_to_cree_device() length trap of (%d)", int(frame.size()));
        return "";
    }
    if (frame.size() > size_t(kCreeFrameLimit)) {
        frame.resize(kCreeFrameLimit);
        log_printf(3, 1, "", "send_to_cree_device() length > 255 truncated");
    }
    unsigned sum = 0;
    for (size_t i = 4; i < frame.size(); ++i) sum += static_cast<unsigned char>(frame[i]);
    frame[3] = char(frame.size() - 4);
    frame += char(sum & 0xFF);
    CreeSetAddressByte(device, frame);
    return frame;
}

void send_to_cree_device(_hardware* device, const char* text, int slot, int flags) {
    static const char* const kName = "send_to_cree_device";
    signdriver::trace_start(kName, "%d %d", slot, flags);
    if (!device) return;
    std::string frame;
    if (!CreeBuildFrame(device, text, frame, kFrameSize, slot, record_type(flags)) ||
        signdriver::port_closed(device, kName))
        return;
    frame = cree_finish_frame(device, frame);
    if (frame.empty()) return;
    device_wait(device, 0);
    if (!signdriver::port_write(device, frame)) {
        // A terminal server that dropped the line: reopened later, no alert.
        signdriver::port_failed(device, false);
        return;
    }
    device_set_wait(device, int(frame.size()), device->kind == kinds::rcd_880 ? 5000 : -1);
    signdriver::trace_return(kName, 0);
}

void send_to_daktronics_device(_hardware* device, const char* text, int slot, int flags) {
    signdriver::trace_start("send_to_daktronics_device", "%d %d", slot, flags);
    log_printf(3, 1, "", "DAK %d %d %s", slot, flags, text ? text : "");
    // Nothing reaches the sign: its system alert tells the operators that
    // this sign cannot show alerts.
    if (device) HardwareReportSystemAlerts(device);
}

void rcd_sign_record(_hardware* device, const SignRecordText& record) {
    send_to_cree_device(device, record.message, record.slot, record.flags);
}

void daktronics_sign_record(_hardware* device, const SignRecordText& record) {
    send_to_daktronics_device(device, record.message, record.slot, record.flags);
}

// The lost-connection text of an RCD sign (see SignFamily).
void rcd_sign_lost_connection(_hardware* device) {
    if (signdriver::port_closed(device, "rcd_sign_lost_connection")) return;
    if (const char* text = banner_lost_connection_text(kLostRcd))
        send_to_cree_device(device, text, 0, 1);
}

// --- The rows -----------------------------------------------------------------

constexpr SignFamily rcd_sign_family = [] {
    SignFamily row = text_sign_row(TypeIsRcdSign);
    row.by_record_kind = rcd_sign_record;
    row.set_clock = nullptr;
    row.soft_reset = nullptr;
    row.sound = nullptr;
    row.lost_connection = rcd_sign_lost_connection;
    row.speed = 38400;
    row.serial_mode = kSerial8N2;
    return row;
}();

constexpr SignFamily daktronics_sign_family = [] {
    SignFamily row = text_sign_row(TypeIsDaktronics);
    row.by_record_kind = daktronics_sign_record;
    row.speed = 19200;
    row.serial_mode = kSerial8N1;
    return row;
}();
