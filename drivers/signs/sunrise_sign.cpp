// The Sunrise EXL-3000 sign driver (see sunrise_sign.h).
#include "drivers/signs/sunrise_sign.h"

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "devices/sign_characters.h"
#include "devices/sign_markup.h"
#include "devices/type_predicates.h"
#include "drivers/signs/sign_driver_support.h"
#include "engine/hardware/device_reply.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "foundation/log.h"

using signdriver::MarkupReader;

namespace {

constexpr int kFrameSize = 6000;
constexpr const char* kProgramCommand = "\rRECEIVE\r\x01^L65534";
constexpr const char* kRawCommand = "\rSETCLOCK ";
constexpr const char* kPageStart = "^n^i";
constexpr int kHeaderSize = 5;  // four header bytes and the address
constexpr size_t kProgramEndSize = 6;  // what end_program adds at most

// ESC F: the font character's letter; any other gives "A".
struct FontLetter {
    const char* fonts;
    char letter;
};
constexpr FontLetter kFonts[] = {
    {"1", 'S'}, {"5", 'M'}, {"6", 'H'}, {"B", 'C'}, {"LS", 'E'}, {"M", 'N'}, {"P", 'Z'},
};
// ESC s: the speed digits "1" to "8".
constexpr int kSpeeds[] = {180, 160, 140, 120, 100, 80, 60, 40};

struct State {
    std::string font, speed, effect;
    bool lower = false;
};

void set_font(State& s, unsigned char c) {
    char letter = 'A';
    for (const FontLetter& f : kFonts)
        if (c && std::strchr(f.fonts, c)) letter = f.letter;
    if (c == 'D' || c == 'W') s.lower = true;
    s.font = "^Q";
    s.font += s.lower ? char(std::tolower(letter)) : letter;
    if (c == 'E' || c == 'X') s.lower = false;  // from the next code on
}

void append_clock(MarkupReader& in, std::string& out) {
    char t12[9], t24[5], date[9], date6[7];
    if (!in.take_clock(t12, t24, date, date6)) return;  // cut short: no clock
    const int year = std::atoi(std::string(date, 4).c_str());
    const int values[7] = {0,
                           std::atoi(t24 + 2),
                           std::atoi(std::string(t24, 2).c_str()),
                           std::atoi(date + 6),
                           std::atoi(std::string(date + 4, 2).c_str()),
                           year & 0xFF,
                           year / 256};
    for (int v : values) out += signdriver::hex2(v);
    out += "\r\rEXIT\r";
}

const char* slot_line(_hardware* device, int slot) {
    const char* line = hardware_slot_line(device, slot);
    return line ? line : "";
}

bool ends_with(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

void end_program(std::string& frame) {
    if (!ends_with(frame, "^")) frame += '^';
    frame += "^E^B\x1A";
}

// The page program of the run sequence; false when a page holds ESC c, or
// the first page alone does not fit the sign's frame.
// The sign takes one frame of kFrameSize bytes: the program holds the pages
// that fit it whole, in the order of the sequence (the newest first). A page
// that would not fit, and the pages after it, are left out with a log line,
// so that a burst of long alerts still reaches the sign, its newest pages
// whole, instead of a frame over the size that would not be sent at all.
bool program(_hardware* device, const std::string& sequence, std::string& frame) {
    frame = SunriseStartFrame(kProgramCommand);
    bool joined = false;
    // The program after the last page that fits, before that page was
    // joined to the next one.
    std::string fitting = frame;
    for (size_t i = 0; i < sequence.size(); ++i) {
        if (!joined) frame += kPageStart;
        joined = false;
        if (!SunriseConvertText(device, slot_line(device, sequence[i] - '0'), frame, kFrameSize))
            return false;
        // Within the translation's bound, with room for the program's end:
        // the translation of this page was not cut.
        if (frame.size() + kProgramEndSize > size_t(kFrameSize - 20)) {
            // Not even the newest page fits: no program goes, and the sign
            // keeps what it shows (a program of no page would blank it).
            if (i == 0) {
                log_printf(3, 1, "", "send_to_sunrise_device() %s: the first page does not fit "
                           "the program", device->device_id);
                return false;
            }
            log_printf(3, 1, "", "send_to_sunrise_device() %s: %d of the %d pages fit the program",
                       device->device_id, int(i), int(sequence.size()));
            frame = fitting;
            break;
        }
        fitting = frame;
        if (i + 1 < sequence.size() && !ends_with(frame, "^*STREAM^") &&
            SunriseSlotIsRotate(device, sequence[i + 1] - '0')) {
            int blanks = device->char_limit;
            if (blanks <= 0) blanks = 5;
            if (blanks > 20) blanks = 20;
            const size_t at = frame.rfind("^Q");
            if (at != std::string::npos && at >= size_t(kHeaderSize)) {
                frame.resize(at);
                frame.append(size_t(blanks), ' ');
                joined = true;
            }
        }
    }
    end_program(frame);
    return true;
}

}  // namespace

int SunriseConvertText(_hardware* device, const char* text, std::string& out, int size) {
    int result = 1;
    State s;
    const int limit = size - 20;
    MarkupReader in(text);
    while (!in.done() && int(out.size()) < limit) {
        const unsigned char c = in.take();
        if (SignMarkupIgnored(c)) continue;
        if (c != static_cast<unsigned char>(SIGN_ESC)) {
            if (c == 0x7F)
                out += '*';
            else if (const char* ascii = sign_extended_text(c, nullptr))
                out += ascii;  // the sign's program takes ASCII alone
            else if (c != '\r')
                out += char(c);
            continue;
        }
        bool stop = false;
        switch (in.take()) {
            case 'F': set_font(s, in.take()); break;
            case 's': {
                const unsigned char d = in.take();
                if (d >= '1' && d <= '8') s.speed = "^P" + std::to_string(kSpeeds[d - '1']);
                break;
            }
            case 'M': {
                const unsigned char m = in.take();
                if (!s.effect.empty()) {
                    out += s.font + s.effect + "^i";
                    s.font.clear();
                    s.effect.clear();
                }
                s.effect = sign_mode_table[SignModeIndex(int(device->kind), m, -1)].sunrise;
                break;
            }
            case 'd': out += "~D;"; break;
            case 't': out += "~T;"; break;
            case 'X': in.skip(1); out += "X: "; break;
            case 'G': in.take_graphic(out, nullptr, size_t(limit)); break;
            case 'L': in.skip(2); break;
            case 'B':
            case 'C':
            case 'J':
            case 'e':
            case 'x': in.skip(1); break;
            case 'Q': in.skip(1); stop = true; break;
            case 'T':
                if (TypeIsExl3000(int(device->kind))) append_clock(in, out);
                break;
            case 'c':
                log_printf(3, 1, "", "Sunrise Configure no action taken.");
                result = 0;
                break;
            default: break;
        }
        if (stop) break;
    }
    out += s.font + s.speed + s.effect;
    return result;
}

std::string SunriseStartFrame(const char* command) {
    std::string frame = "\x10\x08\x09\x0B ";
    frame += command;
    return frame;
}

void SunriseSetAddressByte(_hardware* device, std::string& frame) {
    if (frame.size() >= size_t(kHeaderSize) && TypeIsExl3000(int(device->kind)))
        frame[4] = char(signdriver::address_or(device, 0));
}

bool SunriseSlotIsRotate(_hardware* device, int slot) {
    const char* line = slot_line(device, slot);
    const char* esc_m = std::strstr(line, "\x1BM");
    return esc_m && esc_m[2] == ' ';
}

std::string sunrise_frame(_hardware* device, const char* text, int flags, const SignRun& run) {
    std::string frame;
    if (flags & kDeliverSequence) {
        const std::string sequence = signdriver::run_sequence(device, run);
        log_printf(3, 1, "", "SUNRISE SEQUENCE '%s'.", sequence.c_str());
        if (!device->lines || !program(device, sequence, frame)) return "";
    } else if (flags & kDeliverClear) {
        log_printf(3, 1, "", "SUNRISE clear sign '%s'", text);
        frame = SunriseStartFrame(kProgramCommand);
        frame += kPageStart;
        if (!SunriseConvertText(device, text, frame, kFrameSize)) return "";
        end_program(frame);
    } else {
        log_printf(3, 1, "", "SUNRISE raw data '%s'", text);
        frame = SunriseStartFrame(kRawCommand);
        if (!SunriseConvertText(device, text, frame, kFrameSize)) return "";
    }
    if (frame.size() > size_t(kFrameSize)) {
        log_printf(3, 1, "", "send_to_sunrise_device() length trap of (%d)", int(frame.size()));
        return "";
    }
    SunriseSetAddressByte(device, frame);
    return frame;
}

void send_to_sunrise_device(_hardware* device, const char* text, int slot, int flags,
                            const SignRun& run) {
    static const char* const kName = "send_to_sunrise_device";
    signdriver::trace_start(kName, "%d %d", slot, flags);
    if (!device || signdriver::port_closed(device, kName)) return;
    if (!text) text = "";
    if (flags & kDeliverMessage) {
        log_printf(3, 1, "", "SUNRISE received msg for slot %d '%s'.", slot, text);
        signdriver::store_slot_line(device, slot, text);
        return;
    }
    const std::string frame = sunrise_frame(device, text, flags, run);
    if (frame.empty()) return;
    if (banner_debug_level > 1) log_printf(3, 1, "", "SUNRISE msg %s", frame.c_str() + kHeaderSize);
    if (!signdriver::port_write(device, frame, signdriver::WriteFailure::close_port)) return;
    if (device->verify & 0x01) {
        char reply[20] = "";
        if (HardwareWaitFor(device->port_handle, device, "EXL>>>", nullptr, nullptr, reply,
                            int(sizeof reply), 5) != 1) {
            log_printf(3, 1, "", "SUNRISE Timeout %s reponse='%s'.", HardwareReportPort(device),
                       reply);
            signdriver::port_failed(device, false);
            return;
        }
        HardwareClearSystemAlert(device);
    }
    device_set_wait(device, int(frame.size()), 5000);
    signdriver::trace_return(kName, 0);
}

void sunrise_sign_record(_hardware* device, const SignRecordText& record) {
    log_printf(3, 1, "", "New message '%s'", record.kind_code);
    send_to_sunrise_device(device, record.message, record.slot, record.flags,
                           signdriver::run_of(record));
}

void sunrise_sign_lost_connection(_hardware* device, const char* text) {
    if (signdriver::port_closed(device, "sunrise_sign_lost_connection")) return;
    send_to_sunrise_device(device, text, 0, kDeliverClear, SignRun{});
}

// --- The row ------------------------------------------------------------------

constexpr SignFamily sunrise_sign_family = [] {
    SignFamily row = text_sign_row(TypeIsExl3000);
    row.by_record_kind = sunrise_sign_record;
    row.lost_connection = sunrise_sign_lost_connection;
    row.speed = 9600;
    row.serial_mode = kSerial8N1;
    row.keeps_lines = true;
    // A page is sent from its line, so the line holds the record's text whole.
    row.line_size = signdriver::kRecordTextLineSize;
    row.queued_update = text_sign_queued_update;
    // The sign takes a program whole: the changes of ten seconds go out
    // together, and a clock frame is followed by the slots again.
    row.update_delay = 10;
    row.clock_updates = true;
    // A verifying sign answers each program, which clears its trouble.
    row.trouble_end = signdriver::trouble_by_answer_when_verified;
    return row;
}();
