// The RCD and Daktronics sign drivers (see cree_sign.h).
#include "drivers/signs/cree_sign.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <map>

#include "database/tables/devices/device_kinds.h"
#include "devices/sign_characters.h"
#include "devices/sign_markup.h"
#include "devices/type_predicates.h"
#include "drivers/signs/sign_driver_support.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/state/device_drivers.h"
#include "foundation/log.h"

using signdriver::MarkupReader;

namespace {

constexpr char kTextCommand = 0x0B, kSequenceCommand = 0x0C, kClockCommand = 0x0F;
constexpr unsigned char kTimeByte = 0xB0;
// The head of a text frame: 0xB1, address, 0x80, count, command, letter, 0x09.
constexpr size_t kHeadSize = 7;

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

// The pages written to each slot of each sign (by its record number): a
// slot not named has one.
std::map<long, std::array<uint8_t, HARDWARE_SLOT_COUNT>> g_pages;

int pages_of(const _hardware* device, int slot) {
    const auto it = g_pages.find(long(device->record_number));
    return it != g_pages.end() && slot >= 0 && slot < HARDWARE_SLOT_COUNT && it->second[size_t(slot)]
               ? it->second[size_t(slot)]
               : 1;
}

void note_pages(const _hardware* device, int slot, int pages) {
    if (slot < 0 || slot >= HARDWARE_SLOT_COUNT) return;
    auto [it, added] = g_pages.try_emplace(long(device->record_number));
    if (added) it->second.fill(1);
    it->second[size_t(slot)] = uint8_t(pages);
}

// Whether the slot may take further pages: one of the sign's own.
bool pages_allowed(const _hardware* device, int slot) {
    return slot >= 0 && slot < int(device->slot_count) && slot < HARDWARE_SLOT_COUNT;
}

// The frame of a text being built, with the places where a page of it may
// end: after each element of the markup (a graphic's name is not cut), each
// with the mode and colour bytes in force there and whether a blank ends
// the element.
struct Built {
    std::string frame;
    struct End {
        size_t at;
        unsigned char mode, colour;
        bool blank;
    };
    std::vector<End> ends;
    bool stopped = false;  // ESC Q: the frame is the run sequence
    int result = 1;        // 0: the text holds ESC c
};

// The translation of CreeBuildFrame, without the run sequence at the end.
void build(_hardware* device, const char* text, Built& b, int limit, int slot, int type,
           const SignRun& run) {
    const int kind = int(device->kind);
    std::string& frame = b.frame;
    frame.assign({char(0xB1), 0x01, char(0x80), ' ', kTextCommand, char(0x48 + slot), 0x09});
    unsigned char mode = 0, colour = 0;
    MarkupReader in(text);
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
            b.ends.push_back({frame.size(), mode, colour, c == ' '});
            continue;
        }
        switch (in.take()) {
            case 'B':
                colour = color_byte(in.take());
                frame += char(colour);
                break;
            case 'C':
            case 'F':
            case 'J':
            case 's':
            case 'x': in.skip(1); break;
            case 'M': {
                const unsigned char m = sign_mode_table[SignModeIndex(kind, in.take(), -1)].cree;
                if (m) frame += char(mode = m);
                break;
            }
            case 'G': in.take_graphic(frame, nullptr, size_t(limit)); break;
            case 'L': in.skip(2); break;
            case 'X': in.skip(1); frame += "X: "; break;
            case 't': frame += char(kTimeByte); break;
            case 'c': b.result = 0; break;
            case 'Q':
                frame[4] = kSequenceCommand;
                frame.resize(5);
                CreeAppendSequence(device, frame, type, run);
                b.stopped = true;
                break;
            case 'T': {
                char t12[9], t24[5], date[9], date6[7];
                if (!in.take_clock(t12, t24, date, date6)) break;  // cut short: no clock
                frame[4] = kClockCommand;
                frame.resize(5);
                b.ends.clear();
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
        if (b.stopped) break;
        if (b.ends.empty() || b.ends.back().at != frame.size())
            b.ends.push_back({frame.size(), mode, colour, false});
    }
}

// The pages of a built text frame: each at most a page's bytes, ending at
// the last blank within its last quarter (else at the last element that
// fits), a further page starting in the mode and colour in force where the
// page before it ended. At most `most` pages: true when the text is longer.
bool pages_of_text(const Built& b, int most, std::vector<std::string>& pages) {
    const std::string& frame = b.frame;
    size_t start = kHeadSize;
    std::string carried;
    while (start < frame.size()) {
        if (int(pages.size()) == most) return true;
        const size_t room = size_t(kCreePageText) - carried.size();
        size_t end = frame.size();
        if (end - start > room) {
            end = start + room;  // no element ends in the room: cut there
            size_t blank = 0, last = 0;
            for (const Built::End& e : b.ends) {
                if (e.at <= start || e.at > start + room) continue;
                last = e.at;
                if (e.blank) blank = e.at;
            }
            if (blank && blank >= start + room * 3 / 4)
                end = blank;
            else if (last)
                end = last;
        }
        pages.push_back(carried + frame.substr(start, end - start));
        carried.clear();
        for (const Built::End& e : b.ends) {
            if (e.at != end) continue;
            if (e.mode) carried += char(e.mode);
            if (e.colour) carried += char(e.colour);
        }
        start = end;
    }
    return false;
}

// A frame of the command and its body, finished.
std::string command_frame(_hardware* device, const std::string& body) {
    std::string frame{char(0xB1), 0x01, char(0x80), ' '};
    return cree_finish_frame(device, frame + body);
}

// The frames of one delivery (see cree_delivery_frames); with `alone` a
// text's run sequence is its own pages alone, whatever `run` holds; without
// `with_run` a text's pages are written and nothing runs them (a record
// after them does).
std::vector<std::string> text_frames(_hardware* device, const char* text, int slot, int type,
                                     const SignRun& run, bool alone, bool with_run = true) {
    Built b;
    build(device, text, b, int(kHeadSize) + kCreeTextLimit + 1, slot, type, run);
    if (!b.result) return {};
    const bool runs = with_run && (type & (kDeliverClear | kDeliverMessage));
    if (b.frame[4] != kTextCommand) {
        // The run sequence, or the clock, which takes a run sequence behind
        // it as a text would.
        if (!b.stopped && runs) {
            b.frame += kSequenceCommand;
            CreeAppendSequence(device, b.frame, type, run);
        }
        return {cree_finish_frame(device, b.frame)};
    }
    std::vector<std::string> pages;
    const int most = pages_allowed(device, slot) ? kCreePagesPerSlot : 1;
    if (pages_of_text(b, most, pages))
        log_printf(3, 1, "", "send_to_cree_device() text of slot %d longer than its %d pages: "
                             "they show its first %d bytes", slot, most, most * kCreePageText);
    if (pages.empty()) pages.emplace_back();
    note_pages(device, slot, int(pages.size()));
    std::string letters;
    if (alone)
        letters = cree_slot_pages(device, slot);
    else if (runs)
        CreeAppendSequence(device, letters, type, run);
    const std::string head = b.frame.substr(4, 3);  // command, letter, 0x09
    std::vector<std::string> frames;
    if (pages.size() == 1 && kHeadSize + pages[0].size() + (runs ? 1 + letters.size() : 0) <=
                                 size_t(kCreeFrameLimit)) {
        // One frame: the page and its run sequence behind it.
        std::string body = head + pages[0];
        if (runs) body += kSequenceCommand + letters;
        frames.push_back(command_frame(device, body));
        return frames;
    }
    const std::string letters_of_slot = cree_slot_pages(device, slot);
    for (size_t p = 0; p < pages.size(); ++p)
        frames.push_back(command_frame(
            device, std::string{kTextCommand, letters_of_slot[p], 0x09} + pages[p]));
    if (runs && !letters.empty()) frames.push_back(command_frame(device, kSequenceCommand + letters));
    return frames;
}

// Writes the frames in order, each paced: false when the line failed (the
// port is then closed for a later reopen, without an alert).
bool write_frames(_hardware* device, const std::vector<std::string>& frames) {
    for (const std::string& frame : frames) {
        if (frame.empty()) return true;  // logged: nothing more goes
        // A terminal server that dropped the line: reopened later, no alert.
        if (!signdriver::port_write(device, frame, signdriver::WriteFailure::close_port))
            return false;
        device_set_wait(device, int(frame.size()), device->kind == kinds::rcd_880 ? 5000 : -1);
    }
    return true;
}

}  // namespace

std::string cree_slot_pages(const _hardware* device, int slot) {
    std::string letters(1, char(0x48 + slot));
    if (!pages_allowed(device, slot)) return letters;
    const int first = 0x48 + int(device->slot_count) + slot * (kCreePagesPerSlot - 1);
    for (int p = 1; p < pages_of(device, slot); ++p) letters += char(first + p - 1);
    return letters;
}

void cree_sign_reset() {
    g_pages.clear();
}

void CreeAppendSequence(_hardware* device, std::string& frame, int type, const SignRun& run) {
    const std::string sequence = signdriver::run_sequence(device, run);
    if (sequence.empty()) return;
    // A clear runs the cleared page alone.
    if (type & kDeliverClear) {
        frame += cree_slot_pages(device, 0);
        return;
    }
    // Each slot's pages in order; a digit of no slot of the sign names its
    // letter alone.
    for (char d : sequence) {
        const int slot = d - '0';
        frame += pages_allowed(device, slot) ? cree_slot_pages(device, slot) : std::string(1, char(d + 24));
    }
}

int CreeBuildFrame(_hardware* device, const char* text, std::string& frame, int size, int slot,
                   int type, const SignRun& run) {
    Built b;
    build(device, text, b, size, slot, type, run);
    frame = b.frame;
    if (!b.stopped && (type & (kDeliverClear | kDeliverMessage))) {
        frame += kSequenceCommand;
        CreeAppendSequence(device, frame, type, run);
    }
    return b.result;
}

void CreeSetAddressByte(_hardware* device, std::string& frame) {
    if (frame.size() > 1 && TypeIsRcdSign(int(device->kind)))
        frame[1] = char(signdriver::address_or(device, 1));
}

std::string cree_finish_frame(_hardware* device, std::string frame) {
    if (frame.size() <= 4 || frame.size() > size_t(kCreeFrameLimit)) {
        log_printf(3, 1, "", "send_to_cree_device() length trap of (%d)", int(frame.size()));
        return "";
    }
    unsigned sum = 0;
    for (size_t i = 4; i < frame.size(); ++i) sum += static_cast<unsigned char>(frame[i]);
    frame[3] = char(frame.size() - 4);
    frame += char(sum & 0xFF);
    CreeSetAddressByte(device, frame);
    return frame;
}

std::vector<std::string> cree_delivery_frames(_hardware* device, const char* text, int slot,
                                              int type, const SignRun& run) {
    return text_frames(device, text, slot, type, run, false);
}

void send_to_cree_device(_hardware* device, const char* text, int slot, int flags,
                         const SignRun& run) {
    static const char* const kName = "send_to_cree_device";
    signdriver::trace_start(kName, "%d %d", slot, flags);
    if (!device || signdriver::port_closed(device, kName)) return;
    // The record's message type, without the node's own bits.
    const int type = flags & kDeliverTypeBits;
    // A text alone is written without its run sequence.
    const std::vector<std::string> frames =
        (flags & kDeliverTextAlone) && (type & kDeliverMessage)
            ? text_frames(device, text, slot, type, run, false, false)
            : cree_delivery_frames(device, text, slot, type, run);
    if (frames.empty() || !write_frames(device, frames)) return;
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
    send_to_cree_device(device, record.message, record.slot,
                        record.flags | (record.text_alone ? kDeliverTextAlone : 0),
                        signdriver::run_of(record));
}

void daktronics_sign_record(_hardware* device, const SignRecordText& record) {
    send_to_daktronics_device(device, record.message, record.slot, record.flags);
}

// The lost-server notice of an RCD sign (see SignFamily): whatever the work
// queue's current record is, the notice's pages run alone, as slot 0's.
void rcd_sign_lost_connection(_hardware* device, const char* text) {
    if (signdriver::port_closed(device, "rcd_sign_lost_connection")) return;
    write_frames(device, text_frames(device, text, 0, kDeliverClear, SignRun{"0", 0}, true));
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
    row.texts_alone = true;
    row.trouble_end = signdriver::trouble_by_write;
    return row;
}();

constexpr SignFamily daktronics_sign_family = [] {
    SignFamily row = text_sign_row(TypeIsDaktronics);
    row.by_record_kind = daktronics_sign_record;
    row.speed = 19200;
    row.serial_mode = kSerial8N1;
    row.trouble_end = signdriver::trouble_by_write;
    return row;
}();
