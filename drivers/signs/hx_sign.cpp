// The HX sign driver (see hx_sign.h).
#include "drivers/signs/hx_sign.h"

#include <cstring>

#include "devices/sign_characters.h"
#include "devices/sign_markup.h"
#include "devices/type_predicates.h"
#include "drivers/signs/sign_driver_support.h"
#include "drivers/signs/sign_writers.h"
#include "engine/hardware/device_reply.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/text/sign_buffers.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/serial.h"
#include "foundation/strings.h"

using signdriver::MarkupReader;

namespace {

constexpr char SOH = 0x01, STX = 0x02, ETX = 0x03, EOT = 0x04;
constexpr int kFrameSize = 6000;
constexpr int kReplySize = 100;
// What ESC R or ESC r leaves of a frame.
const std::string kResetBody = " ";

int g_timeout = -1;  // HX_TIMEOUT, read on the first reply

int hx_timeout() {
    if (g_timeout < 0) g_timeout = config_get_int(nullptr, "HX_TIMEOUT", 5);
    return g_timeout;
}

// One markup code letter and what it turns into on an HX sign. The colour,
// font and alignment codes pick from small tables by their argument.
struct ArgCode {
    const char* arguments;  // the characters of the row
    const char* code;       // what they give (empty: nothing)
};

// ESC C: the colour letters; any other letter gives red (0xFD "D").
constexpr ArgCode kColors[] = {
    {"A", "\xFD" "H"}, {"G", "\xFD" "E"}, {"MS", "\xFD" "J"}, {"Y", "\xFD" "F"},
    {"L", "\xFD" "C"}, {"DO", " "},       {"BCEFHIKNPU", ""},
};
// ESC F: the font characters; any other gives 0xFE "F".
constexpr ArgCode kFonts[] = {
    {"1", "\xFE" "B"}, {"5", "\xFE" "E"}, {"6", "\xFE" "O"},
    {"8F", "\xFE" "S"}, {"9M", "\xFE" "T"}, {"OQ", ""},
};
// ESC s: the speed digits.
constexpr ArgCode kSpeeds[] = {{"1", "0"}, {"2", "1"}, {"3", "2"}, {"4", "3"}, {"5678", "4"}};

template <size_t N>
const char* pick(const ArgCode (&rows)[N], unsigned char c, const char* otherwise) {
    if (c)
        for (const ArgCode& r : rows)
            if (std::strchr(r.arguments, c)) return r.code;
    return otherwise;
}

void append_clock(_hardware* device, MarkupReader& in, std::string& frame) {
    char t12[9], t24[5], date[9], date6[7];
    if (!in.take_clock(t12, t24, date, date6) || !TypeIsHX(int(device->kind))) return;
    // "WA", year, month, day, hour, minute, "00" and the weekday.
    frame += "WA";
    frame += date;
    frame += t24;
    frame += "00";
    frame += char('0' + signdriver::weekday_of(date));
}

bool write_body(_hardware* device, const std::string& body, int flags, int report_mode) {
    const std::string frame = hx_frame(device, body);
    return hx_write_frame(device, device->port_handle, device->port_number, frame.data(),
                          int(frame.size()), flags, report_mode) == 0;
}

// A frame that shows or clears what the sign runs (a run sequence, a clear's
// page and its run), written and, in report mode 2, its answer read as a
// page's is: a sign that refused it (JJJJ, a checksum the line garbled) or
// said nothing runs what it ran before, so the frame is not done, and the
// port is closed with the sign's alert (send_data_to_hx) for the reopen to
// show it everything again.
bool write_confirmed(_hardware* device, const std::string& body, int flags, int report_mode) {
    if (!write_body(device, body, flags, report_mode)) return false;
    if (report_mode != 2) return true;
    return send_data_to_hx(device, hx_frame(device, body).c_str(), 0, report_mode) == 0;
}

std::string run_sequence_body(const std::string& sequence) {
    std::string body = "WFF";
    for (char d : sequence) body += char(d + 17);
    return body;
}

}  // namespace

void hx_sign_reset() {
    g_timeout = -1;
}

char HXTakeEscapeArgument(char letter, std::string& text) {
    char argument = 0;
    bool found = false;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != SIGN_ESC || i + 1 >= text.size()) {
            ++i;
            continue;
        }
        if (text[i + 1] != letter) {
            i += 2;  // another code's letter
            continue;
        }
        const size_t n = i + 2 < text.size() ? 3 : 2;  // a cut code has no argument
        if (!found) argument = n == 3 ? text[i + 2] : 0;
        found = true;
        text.erase(i, n);
    }
    return argument;
}

std::string HXFrameAddress(_hardware* device) {
    if (device->device_address < 0) device->device_address = 0;
    if (device->device_address > 255) return "";
    return "FF" + signdriver::hex2(device->device_address);
}

std::string HXChecksum(const std::string& stx_and_body) {
    if (stx_and_body.empty() || stx_and_body[0] != STX) return "0003";  // a frame without STX
    long sum = 3;  // the ETX
    for (char c : stx_and_body) sum += static_cast<signed char>(c);
    // The field has four digits: a sum outside 0-0xFFFF keeps its low 16 bits.
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04lX", static_cast<unsigned long>(sum) & 0xFFFFUL);
    return digits;
}

std::string hx_frame(_hardware* device, const std::string& body) {
    // A reset code turned the whole frame, head included, into one blank
    // (no other body is a lone blank: trailing blanks are trimmed): it goes
    // with its end alone and the checksum of a frame without STX.
    if (body == kResetBody) return kResetBody + ETX + HXChecksum("") + EOT;
    std::string frame(1, SOH);
    frame += HXFrameAddress(device);
    const std::string stx_and_body = STX + body;
    frame += stx_and_body;
    frame += ETX;
    frame += HXChecksum(stx_and_body);
    frame += EOT;
    return frame;
}

int HXConvertText(_hardware* device, const char* text, std::string& frame, int size) {
    int result = 1;
    const int limit = size - 20;
    MarkupReader in(text);
    while (!in.done() && int(frame.size()) < limit) {
        const unsigned char c = in.take();
        if (SignMarkupIgnored(c)) continue;
        if (c != static_cast<unsigned char>(SIGN_ESC)) {
            if (c == 0x7F)
                frame += '*';
            else if (c >= 0x80)
                frame += sign_extended_text(c, nullptr);  // the sign has no codes of its own
            else if (c != '\r')
                frame += char(c);
            continue;
        }
        const unsigned char code = in.take();
        bool stop = false;
        switch (code) {
            case 'C': frame += pick(kColors, in.take(), "\xFD" "D"); break;
            case 'F': frame += pick(kFonts, in.take(), "\xFE" "F"); break;
            case 'J': {
                const unsigned char a = in.take();
                frame += a == '0' ? "\xFF" "1" : a == '1' ? "\xFF" "2" : "\xFF" "3";
                break;
            }
            case 'M': {
                const char hx = sign_mode_table[SignModeIndex(int(device->kind), in.take(), -1)].hx;
                if (hx) frame += hx;
                break;
            }
            case 's': frame += pick(kSpeeds, in.take(), ""); break;
            case 'd': frame += "\xFA" "E"; break;
            case 't': frame += device->clock_format ? "\xFA" "C" : "\xFA" "D"; break;
            case 'X': frame += "X: "; break;
            case 'G': in.take_graphic(frame, nullptr, size_t(limit)); break;
            case 'L': in.skip(2); break;
            case 'B':
            case 'x': in.skip(1); break;
            case 'c': result = 0; break;
            case 'Q': in.skip(1); stop = true; break;
            case 'R':
            case 'r':
                // The frame becomes one blank, which stays: the trim below
                // would leave an empty frame instead.
                frame = kResetBody;
                return result;
            case 'T': append_clock(device, in, frame); break;
            default: break;  // an unknown letter (or the end of a cut code)
        }
        if (stop) break;
    }
    frame = trimmed_end(frame);
    return result;
}

bool hx_page_body(_hardware* device, int slot, const char* text, std::string& body) {
    std::string markup = text ? text : "";
    const char mode = HXTakeEscapeArgument('M', markup);
    const char speed = HXTakeEscapeArgument('s', markup);
    HXTakeEscapeArgument('B', markup);
    const int row = mode ? SignModeIndex(int(device->kind), mode, -1) : SIGN_MODE_ROTATE;
    body = "A";
    body += char('A' + slot);
    if (sign_mode_table[row].hx) body += sign_mode_table[row].hx;
    if (speed) body += speed;
    body += "27F00000000";
    return HXConvertText(device, markup.c_str(), body, kFrameSize) != 0;
}

int hx_write_frame(_hardware* device, int descriptor, int, const char* frame, int length,
                   int flags, int report_mode) {
    if (banner_debug_level > 1 || banner_config.hx_debug > 0)
        log_printf(3, 1, "", "HX %s (%d) msg='%s'", HardwareReportPort(device), flags, frame);
    if (descriptor < 0) return -1;
    static const char preamble[5] = {0, 0, 0, 0, 0};
    const auto failure = signdriver::report_mode_failure(report_mode);
    const bool sent = signdriver::port_write(device, preamble, 5, failure) &&
                      signdriver::port_write(device, frame, length, failure);
    device_set_wait(device, length + 255, -1);
    return sent ? 0 : -1;
}

int send_data_to_hx(_hardware* device, const char* frame, int error_ok, int report_mode) {
    char reply[kReplySize] = "";
    const char eot[2] = {EOT, 0};
    const int r = HardwareWaitFor(device->port_handle, device, eot, "JJJJ", nullptr, reply,
                                  kReplySize, hx_timeout());
    if (banner_config.hx_debug > 1)
        log_printf(3, 1, "", "REPSONSE: status=%d %s '%s'.", int(std::strlen(reply)),
                   HardwareReportPort(device), reply);
    // The sign answered: a system alert it raised is over.
    const bool accepted = r == 1 || (error_ok && std::strstr(reply, "JJJJ"));
    if (accepted) {
        HardwareClearSystemAlert(device);
        return 0;
    }
    if (std::strstr(reply, "JJJJ")) {
        log_printf(3, 1, "", "send_data_to_hx() Error response '%s' to '%s'", reply,
                   frame ? frame : "");
    } else {
        log_printf(3, 1, "", "hx_read_response() Timeout %s msg='%s' response='%s'",
                   HardwareReportPort(device), frame ? frame : "", reply);
    }
    if (report_mode == 2) signdriver::port_failed(device, true);
    return 1;
}

int send_to_hx_device(_hardware* device, const char* text, int slot, int flags, int report_mode,
                      const SignRun& run) {
    static const char* const kName = "send_to_hx_device";
    signdriver::trace_start(kName, "%d %d", slot, flags);
    if (!device || signdriver::port_closed(device, kName)) return -1;
    if (!text) text = "";
    if (banner_config.hx_debug > 0)
        log_printf(3, 1, "", "send_to_hx_device record=%ld type=%02x msg=%s",
                   long(device->record_number), flags, text);
    // Every answer read from here on is the answer to a frame of this
    // delivery.
    signdriver::drop_waiting_answers(device);
    const std::string sequence = signdriver::run_sequence(device, run);
    int result = 0;
    std::string body;
    if (flags & kDeliverMessage) {
        if (slot < 0 || slot >= HARDWARE_SLOT_COUNT || !hx_page_body(device, slot, text, body)) {
            signdriver::trace_return(kName, -1);
            return -1;
        }
        const std::string frame = hx_frame(device, body);
        // A sign that took the page answers EOT. Silence or "JJJJ" means the
        // alert is not shown: in report mode 2 the port is closed (the sign
        // reported not connected) and its system alert raised, and the run
        // frame below then finds the port closed and the delivery fails.
        if (write_body(device, body, flags, report_mode))
            send_data_to_hx(device, frame.c_str(), 0, report_mode);
    }
    if (flags & (kDeliverMessage | kDeliverSequence)) {
        // A text alone leaves its run sequence to a record after it.
        if (!((flags & kDeliverTextAlone) && (flags & kDeliverMessage))) {
            result = write_confirmed(device, run_sequence_body(sequence), flags, report_mode) ? 0
                                                                                           : -1;
        }
    } else if (flags & kDeliverClear) {
        if (!hx_page_body(device, 0, text, body)) {
            signdriver::trace_return(kName, -1);
            return -1;
        }
        // A page the sign refused closes the port: the run is not written.
        const bool page = write_confirmed(device, body, flags, report_mode);
        result = page && write_confirmed(device, "WFFA", flags, report_mode) ? 0 : -1;
    } else if (flags & kDeliverReset) {
        result = write_body(device, "RF", flags, report_mode) ? 0 : -1;
    } else {
        body.clear();
        if (!HXConvertText(device, text, body, kFrameSize)) {
            signdriver::trace_return(kName, -1);
            return -1;
        }
        result = write_body(device, body, flags, report_mode) ? 0 : -1;
    }
    signdriver::trace_return(kName, result);
    return result;
}

void hx_sign_record(_hardware* device, const SignRecordText& record) {
    log_printf(3, 1, "", "New message '%s'", record.kind_code);
    sign_writers().send_to_hx(device, record.message, record.slot,
                              record.flags | (record.text_alone ? kDeliverTextAlone : 0), 2,
                              signdriver::run_of(record));
}

// The node's own work on an HX sign (see SignFamily). The notice goes as
// the page of slot 0, run alone, as a clear writes its default: a text
// without a page command is no frame the sign shows.
void hx_sign_lost_connection(_hardware* device, const char* text) {
    if (signdriver::port_closed(device, "hx_sign_lost_connection")) return;
    sign_writers().send_to_hx(device, text, 0, kDeliverClear, 2, SignRun{});
}

int hx_sign_check_ask(_hardware* device) {
    // A sign behind another node or a converter is not asked.
    if (device->device_route > 1) return 0;
    return markup_sign_check_ask(device, sign_writers().send_to_hx);
}

int hx_sign_check_answer(_hardware* device, int, int) {
    return markup_sign_check_answer(device, sign_writers().send_data_to_hx);
}

int hx_sign_test_message(_hardware* device) {
    return markup_sign_test_message(device, sign_writers().send_to_hx);
}

// --- The row ------------------------------------------------------------------

constexpr SignFamily hx_sign_family = [] {
    SignFamily row = text_sign_row(TypeIsHX);
    row.by_record_kind = hx_sign_record;
    row.lost_connection = hx_sign_lost_connection;
    row.check_ask = hx_sign_check_ask;
    row.check_answer = hx_sign_check_answer;
    row.test_message = hx_sign_test_message;
    row.speed = 9600;
    row.serial_mode = kSerial8N2;
    row.keeps_lines = true;
    row.monitored = true;
    row.texts_alone = true;
    // It answers every frame: send_data_to_hx clears its trouble.
    row.trouble_end = signdriver::trouble_by_answer;
    return row;
}();
