// The Prolite sign driver (see prolite_sign.h).
#include "drivers/signs/prolite_sign.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "database/records/wtc_record.h"
#include "database/tables/devices/device_kinds.h"
#include "devices/sign_characters.h"
#include "devices/sign_markup.h"
#include "devices/type_predicates.h"
#include "drivers/signs/sign_driver_support.h"
#include "drivers/signs/sign_writers.h"
#include "engine/hardware/device_reply.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/hardware/node_sync.h"
#include "engine/ports/device_ports.h"
#include "engine/sign/engine_services.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_state.h"
#include "engine/text/sign_buffers.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"

using signdriver::MarkupReader;

namespace {

constexpr int kFrameSize = 6000;
constexpr int kReplySize = 100;

int g_run_group = 0;
int g_debug = 0;  // PROLITE_DEBUG: 1 logs the frames, 2 the replies too
int g_timeout = -1;
int g_extended_timeset = -1;

int prolite_timeout() {
    if (g_timeout < 0) g_timeout = config_get_int(nullptr, "PROLITE_TIMEOUT", 5);
    return g_timeout;
}

bool extended_timeset() {
    if (g_extended_timeset < 0)
        g_extended_timeset = config_get_int(nullptr, "PROLITE_EXTENDED_TIMESET", 0);
    return g_extended_timeset != 0;
}

bool starts_with(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The translator's running state.
struct State {
    char background = 'K';
    bool flash = false;
    char font = 0;
    bool font_o = false, font_q = false;
    int row = -1;  // none yet
    bool last_blank = false;
};

// ESC C: one row per group of colour letters; the code depends on the
// background and the O/Q font switches. Null: nothing.
struct ColorRow {
    const char* letters;
    const char* (*code)(const State& s);
};

const char* green(const State& s) {
    if (s.font_q) return s.background == 'R' ? "<CY>" : "<CM>";
    if (s.font_o) return s.background == 'R' ? "<CS>" : s.background == 'Y' ? "<CT>" : "<CM>";
    return s.background == 'R' ? "<CU>" : "<CM>";
}
const char* amber(const State&) { return "<CF>"; }
const char* purple(const State&) { return "<CP>"; }
const char* yellow(const State& s) {
    return s.font_q && s.background == 'G' ? "<CW>" : "<CG>";
}
const char* orange(const State&) { return "<CD>"; }
const char* lime(const State& s) {
    return s.font_q && s.background == 'R' ? "<CX>" : "<CN>";
}
const char* pink(const State&) { return "<CC>"; }
const char* red(const State& s) {
    if (s.font_q) return s.background == 'G' ? "<CZ>" : "<CC>";
    if (s.font_o) return s.background == 'G' ? "<CQ>" : s.background == 'Y' ? "<CR>" : "<CC>";
    return s.background == 'G' ? "<CV>" : "<CC>";
}
const char* none(const State&) { return nullptr; }

constexpr ColorRow kColors[] = {
    {"G", green}, {"A", amber}, {"DMS", purple},  {"Y", yellow},        {"O", orange},
    {"L", lime},  {"P", pink},  {"JQRTVWX", red}, {"BCEFHIKNU", none},
};

const char* color_code(const State& s, unsigned char c) {
    if (c >= 'A' && c <= 'Y')
        for (const ColorRow& r : kColors)
            if (std::strchr(r.letters, c)) return r.code(s);
    return red(s);  // every character outside A-Y
}

void append_size_a(std::string& frame) {
    if (frame.find("<SA>") == std::string::npos) frame += "<SA>";
}

void append_font(State& s, unsigned char c, std::string& frame) {
    s.font = char(c);
    const char* code = nullptr;
    switch (c) {
        case 'I': code = s.flash ? "<SG>" : "<SC>"; break;
        case 'B': code = s.flash ? "<SF>" : "<SB>"; break;
        case 'D':
        case 'L':
        case 'W': code = "<SB>"; break;
        case '1': code = "<SJ>"; break;
        case 'O': s.font_o = true; s.font_q = false; return;
        case 'Q': s.font_q = true; s.font_o = false; return;
        case 'P':
        case 'S': return;
        default:
            if (c && std::strchr("35689EFMX", c)) {
                append_size_a(frame);
                return;
            }
            if (!s.flash) {
                append_size_a(frame);
                return;
            }
            code = "<SE>";
    }
    frame += code;
    const bool spaced = !std::strcmp(code, "<SG>") || !std::strcmp(code, "<SF>") ||
                        !std::strcmp(code, "<SE>");
    if (spaced && s.row <= 0) frame += ' ';
}

void append_mode(_hardware* device, State& s, unsigned char c, std::string& frame) {
    const int r = SignModeIndex(int(device->kind), c, s.row);
    if (r == SIGN_MODE_FLASH) {
        if (s.flash) {
            frame += ' ';
        } else {
            s.flash = true;
            frame += s.font == 'B' ? "<SB> " : s.font == 'I' ? "<SC> " : "<SE> ";
        }
        return;
    }
    s.flash = false;
    if (r == s.row) return;
    if (s.font == 'B')
        frame += "<SB>";
    else if (s.font == 'I')
        frame += "<SC>";
    else
        append_size_a(frame);
    frame += sign_mode_table[r].prolite;
    s.row = r;
}

// "<T", date, weekday, 24-hour time, "00", [am/pm], clock format, ">".
std::string clock_frame(_hardware* device, const char* t12, const char* t24, const char* date) {
    std::string f = "<T";
    f += date;
    f += char('0' + signdriver::weekday_of(date));
    f += t24;
    f += "00";
    const int kind = int(device->kind);
    if ((kind == kinds::prolite_xp2020 || kind == kinds::prolite_xp3014) && extended_timeset())
        f += (t12[6] == 'A' || t12[6] == 'a') ? '0' : '1';
    f += device->clock_format ? '1' : '0';
    f += '>';
    return f;
}

// Adds the line end and the address, then writes.
int write_frame(_hardware* device, std::string frame, int flags, int report_mode) {
    frame += "\r\n";
    ProliteSetFrameAddress(device, frame);
    return prolite_write_frame(device, device->port_handle, device->port_number, frame.c_str(),
                               int(frame.size()), flags, report_mode);
}

std::string page_letter_frame(const char* command, char letter) {
    std::string f = "<ID00><";
    f += command;
    f += letter;
    f += '>';
    return f;
}

// The reply patterns of an addressed sign.
struct Patterns {
    std::string accepted[2], full[2], error[2];
};

Patterns patterns_of(const _hardware* device) {
    const std::string id = "<ID" + signdriver::hex2(signdriver::address_or(device, 0)) + ">";
    return {{id + "S\r\n", id + "<S>\r\n"}, {id + "F\r\n", id + "<F>\r\n"},
            {id + "E\r\n", id + "<E>\r\n"}};
}

bool holds(const char* reply, const std::string (&p)[2]) {
    return std::strstr(reply, p[0].c_str()) || std::strstr(reply, p[1].c_str());
}

const char* slot_line(const _hardware* device, int slot) {
    const char* line = hardware_slot_line(device, slot);
    return line ? line : "";
}

}  // namespace

void ProliteSetRunGroupMode(int mode) {
    log_printf(3, 1, "", "ProliteSetRunGroupMode %d", mode);
    g_run_group = mode;
}

int ProliteGetRunGroupMode() {
    return g_run_group;
}

void prolite_sign_load_settings() {
    g_debug = config_get_int(nullptr, "PROLITE_DEBUG", 0);
    // Only a key that is there switches the run-group mode; without one the
    // mode stays as it was set.
    char mode[80] = {};
    if (config_get_key(nullptr, "PROLITE_RUN_GROUP_MODE", mode, int(sizeof mode)) == 0)
        ProliteSetRunGroupMode(std::atoi(mode));
}

void prolite_sign_queued_text(const _hardware* device, std::string& text, int flags) {
    // The node's driver takes the text with its frame boundaries marked
    // (the hold pauses too); flashers alone are no text.
    if (flags == kDeliverFlashers) return;
    // As long as the queued record's text may be.
    constexpr int kSize = int(sizeof _wtc::dwc_msg_buffer);
    std::vector<char> buffer(kSize, '\0');
    string_copy_max(buffer.data(), text.c_str(), kSize);
    SignTextInsertLineBreaks(int(device->kind), buffer.data(), kSize);
    text = buffer.data();
}

void prolite_sign_reset() {
    g_run_group = 0;
    g_debug = 0;
    g_timeout = -1;
    g_extended_timeset = -1;
}

void ProliteSetFrameAddress(_hardware* device, std::string& frame) {
    if (!TypeIsProlite(int(device->kind))) return;
    if (starts_with(frame, "<ID00><RST>") || starts_with(frame, "<T")) return;
    if (!starts_with(frame, "<ID00>")) return;
    frame.replace(3, 2, signdriver::hex2(signdriver::address_or(device, 0)));
}

int ProliteConvertText(_hardware* device, const char* text, std::string& frame, int size) {
    int result = 1;
    State s;
    const bool group = g_run_group != 0;
    const bool sunbuster = device->kind == kinds::prolite_sunbuster;
    const int limit = size - 20;
    MarkupReader in(text);
    while (!in.done() && int(frame.size()) < limit) {
        const unsigned char c = in.take();
        if (SignMarkupIgnored(c)) continue;
        if (c != static_cast<unsigned char>(SIGN_ESC)) {
            if (c == 0x7F) {
                frame += '*';
                s.last_blank = false;
            } else if (c >= 0x80) {
                frame += sign_extended_text(c, sign_extended_prolite);
                s.last_blank = false;
            } else if (c != '\r') {
                frame += char(c);
                s.last_blank = c == ' ';
            }
            continue;
        }
        const unsigned char code = in.take();
        bool stop = false;
        switch (code) {
            case 'B': {
                const unsigned char b = in.take();
                if (b == 'G' || b == 'R' || b == 'Y')
                    s.background = char(b);
                else if (b && std::strchr("ABCDEFHIKLNOPSU", b))
                    s.background = 'K';
                break;
            }
            case 'C': {
                const unsigned char letter = in.take();
                if (const char* cc = color_code(s, letter)) frame += sunbuster ? "<CC>" : cc;
                break;
            }
            case 'F': append_font(s, in.take(), frame); break;
            case 'M': append_mode(device, s, in.take(), frame); break;
            case 'd': frame += group ? "<Fd>" : "<FD>"; break;
            case 't': frame += !group ? "<FT>" : s.last_blank ? "<F8>" : " <F8>"; break;
            case 'X': frame += "X: "; break;
            case 'G': in.take_graphic(frame, sign_extended_prolite, size_t(limit)); break;
            case 'J':
            case 's':
            case 'x': in.skip(1); break;
            case 'c': result = 0; break;
            case 'Q': in.skip(1); stop = true; break;
            case 'R':
            case 'r': frame = "<ID00><RST>"; stop = true; break;
            case 'T':
                if (TypeIsProlite(int(device->kind))) {
                    char t12[9], t24[5], date[9], date6[7];
                    if (in.take_clock(t12, t24, date, date6)) {
                        frame = clock_frame(device, t12, t24, date);
                        stop = true;  // the frame is the clock command now
                    }
                }
                break;
            default: break;  // ESC L and unknown letters: the letter alone
        }
        if (stop) break;
    }
    if (s.row == SIGN_MODE_ROTATE && group) frame += "<Fc>";
    frame = trimmed_end(frame);
    return result;
}

int prolite_write_frame(_hardware* device, int descriptor, int, const char* frame, int length,
                        int flags, int report_mode) {
    if (banner_debug_level > 1 || g_debug > 0)
        log_printf(3, 1, "", "PROLITE %s (%d) msg='%s'", HardwareReportPort(device), flags, frame);
    if (descriptor < 0) return -1;
    if (!signdriver::port_write(device, frame, length,
                                signdriver::report_mode_failure(report_mode)))
        return -1;
    if (!std::strncmp(frame, "<ID00><RST>", 11)) {
        device_set_wait(device, length, 12000);
        return 0;
    }
    if (flags & kDeliverReset) return 0;
    if ((device->verify & 0x01) && device->device_address > 0 && !std::strncmp(frame, "<ID", 3))
        return send_data_to_prolite(device, frame, 0, report_mode);
    device_set_wait(device, length, 200);
    return 0;
}

namespace {

// The sign answered: a system alert it raised is over.
int answered(_hardware* device) {
    HardwareClearSystemAlert(device);
    return 0;
}

}  // namespace

int send_data_to_prolite(_hardware* device, const char* frame, int error_ok, int report_mode) {
    if (!frame) frame = "";
    const Patterns p = patterns_of(device);
    char reply[kReplySize] = "";
    int length = 0;
    for (;;) {
        // One line at a time: a reply is judged once its line end came, so
        // how the bytes are split on the way changes nothing.
        const int r = HardwareWaitFor(device->port_handle, device, "\n", nullptr, nullptr,
                                      reply + length, kReplySize - length, prolite_timeout());
        length = int(std::strlen(reply));
        if (g_debug > 1)
            log_printf(3, 1, "", "REPSONSE: %s '%s'.", HardwareReportPort(device), reply);
        if (r != 1) break;
        if (holds(reply, p.accepted)) return answered(device);
        if (holds(reply, p.full)) {
            log_printf(3, 1, "", "send_data_to_prolite() Full response '%s' to '%s'", reply, frame);
            // The reporting sign's own reset: on a shared line "<ID01>" would
            // reset another sign and leave the full one as it was.
            const std::string reset =
                "<ID" + signdriver::hex2(signdriver::address_or(device, 1)) + "><RST>\r\n";
            if (!signdriver::port_write(device, reset,
                                        signdriver::report_mode_failure(report_mode)))
                return -1;
            banner_pause_ms(2100);
            banner_client_sync(device->record_number, 1);
            reply[0] = 0;
            length = 0;
            continue;
        }
        if (holds(reply, p.error)) {
            if (error_ok) return answered(device);
            log_printf(3, 1, "", "send_data_to_prolite() Error response '%s' to '%s'", reply,
                       frame);
            if (report_mode == 2) signdriver::port_failed(device, true);
            return 1;
        }
        if (!g_run_group) return answered(device);
        if (length >= kReplySize - 1) {
            reply[0] = 0;  // a full buffer without a pattern: keep waiting
            length = 0;
        }
    }
    log_printf(3, 1, "", "prolite_read_response() Timeout %s msg='%s' response='%s'",
               HardwareReportPort(device), frame, reply);
    if (report_mode == 2) signdriver::port_failed(device, true);
    return 1;
}

std::string prolite_react_command(_hardware* device, const char* text, int flags, bool masked) {
    const char* command = (flags & kDeliverMessage) ? "new  "
                          : (flags & kDeliverClear) ? "clear"
                                                    : nullptr;
    if (!command) return "";
    char id[32];
    string_copy_max(id, device->device_id, int(sizeof id));
    for (int n = int(std::strlen(id)); n > 0 && id[n - 1] == ' ';) id[--n] = 0;
    char password[24];
    string_copy_max(password, device->password, int(sizeof password));
    char line[2000];
    std::snprintf(line, sizeof line,
                  "/home/tollgar/bin/tgprolite.sh -command %s -deviceid '%s' -ip '%s' -username "
                  "'%s' -password '%s' -msg '%s' ",
                  command, id, device->ip_address, device->user_name,
                  masked ? "********" : password, text ? text : "");
    return line;
}

int send_to_prolite_device_react(_hardware* device, const char* text, int, int flags, int) {
    // The line is built and logged only; the script is not run from here.
    const std::string line = prolite_react_command(device, text, flags, true);
    if (line.empty()) return 0;
    log_printf(3, 1, "", "send_to_prolite_device_react() %s", line.c_str());
    // So nothing reaches the sign: its system alert tells the operators that
    // this sign shows no alerts (as a Daktronics sign's does), and the
    // delivery answers not sent.
    HardwareReportSystemAlerts(device);
    return -1;
}

int send_to_prolite_device(_hardware* device, const char* text, int slot, int flags,
                           int report_mode, const SignRun& run) {
    static const char* const kName = "send_to_prolite_device";
    signdriver::trace_start(kName, "%d %d", slot, flags);
    if (!device) return -1;
    if (!text) text = "";
    if (device->kind == kinds::prolite_react)
        return send_to_prolite_device_react(device, text, slot, flags, report_mode);
    if (signdriver::port_closed(device, "send_to_prolite_device")) return -1;
    if (g_debug > 0)
        log_printf(3, 1, "", "send_to_prolite_device record=%ld type=%02x msg=%s",
                   long(device->record_number), flags, text);
    // A verifying sign answers the clock too, which is not read: every
    // answer read from here on is the answer to a frame of this delivery.
    if (device->verify & 0x01) signdriver::drop_waiting_answers(device);
    const std::string sequence = signdriver::run_sequence(device, run);
    const int sound = run.sound;
    const bool group = g_run_group != 0;
    const char slot_page = char('A' + slot);
    int result = 0;
    auto fail = [&] {
        signdriver::trace_return(kName, -1);
        return -1;
    };
    std::string frame;
    if (flags & (kDeliverMessage | kDeliverSequence)) {
        if (group) {
            if (flags & kDeliverMessage) {
                frame = page_letter_frame("P", slot_page);
                if (!ProliteConvertText(device, text, frame, kFrameSize)) return fail();
                result = write_frame(device, frame, flags, report_mode);
            }
            frame = "<ID00><RG>";
            if (sound >= 1 && sound <= 3) frame += 'Y';
            for (char d : sequence) frame += char(d + 17);
            result = write_frame(device, frame, flags, report_mode);
        } else {
            if (flags & kDeliverMessage) signdriver::store_slot_line(device, slot, text);
            for (size_t i = 0; i < sequence.size(); ++i) {
                const char next = sequence[i + 1 < sequence.size() ? i + 1 : 0];
                frame = page_letter_frame("P", char(sequence[i] + 17));
                if (!ProliteConvertText(device, slot_line(device, sequence[i] - '0'), frame,
                                        kFrameSize))
                    return fail();
                frame += "<FZ>";
                frame += char(next + 17);
                result = write_frame(device, frame, flags, report_mode);
            }
            if (!sequence.empty())
                result = write_frame(device, page_letter_frame("RP", char(sequence[0] + 17)),
                                     flags, report_mode);
        }
    } else if (flags & kDeliverClear) {
        frame = "<ID00><PA>";
        if (!ProliteConvertText(device, text, frame, kFrameSize)) return fail();
        result = write_frame(device, frame, flags, report_mode);
        result = write_frame(device, group ? "<ID00><RG>A" : "<ID00><RPA>", flags, report_mode);
    } else {
        if (flags & kDeliverRaw) {
            if (!group) signdriver::store_slot_line(device, slot, text);
            frame = page_letter_frame("P", slot_page);
        } else {
            frame = "<ID00>";
        }
        if (!ProliteConvertText(device, text, frame, kFrameSize)) return fail();
        result = write_frame(device, frame, flags, report_mode);
    }
    result = result == 0 ? 0 : -1;
    signdriver::trace_return(kName, result);
    return result;
}

void prolite_sign_record(_hardware* device, const SignRecordText& record) {
    log_printf(3, 1, "", "New message '%s'", record.kind_code);
    sign_writers().send_to_prolite(device, record.message, record.slot, record.flags, 2,
                                   signdriver::run_of(record));
}

void prolite_sign_clear(_hardware* device, const SignClear& clear) {
    switch (clear.step) {
        case kClearFirstFrame:
            engine_services().send_to_banner_node(device, "<FO>", 24, kDeliverRaw);
            break;
        case kClearNewMessagePicture:
            // NEW and MSG in turn, each page a frame of its own.
            engine_services().send_to_banner_node(
                device,
                "<CU><SE><FQ>             <FQ>             <FQ>             <FQ><CH><SF> "
                "*NEW*<FQ>*NEW*<FQ>*MSG*<FQ>*MSG*<FQ>*NEW*<FQ>*MSG*<FQ>",
                25, kDeliverRaw);
            break;
        default:
            text_sign_clear(device, clear);
            break;
    }
}

// The node's own work on a Prolite sign (see SignFamily). The notice goes as
// page A, run alone, as a clear writes its default: a line without a page
// command is no command the sign takes.
void prolite_sign_lost_connection(_hardware* device, const char* text) {
    if (signdriver::port_closed(device, "prolite_sign_lost_connection")) return;
    sign_writers().send_to_prolite(device, text, 0, kDeliverClear, 2, SignRun{});
}

std::string prolite_sign_sequence_text(const _hardware*, std::span<const int> slots,
                                       bool with_extra, std::string* labels) {
    return markup_sign_sequence_text(slots, 'I', with_extra, labels);
}

int prolite_sign_check_ask(_hardware* device) {
    return markup_sign_check_ask(device, sign_writers().send_to_prolite);
}

int prolite_sign_check_answer(_hardware* device, int, int) {
    return markup_sign_check_answer(device, sign_writers().send_data_to_prolite);
}

int prolite_sign_test_message(_hardware* device) {
    return markup_sign_test_message(device, sign_writers().send_to_prolite);
}

namespace {

// A verifying sign with an address answers each frame (send_data_to_prolite
// clears its trouble then); the others answer nothing.
TroubleEnd prolite_sign_trouble_end(const _hardware* device) {
    return (device->verify & 0x01) && device->device_address > 0 ? TroubleEnd::by_answer
                                                                 : TroubleEnd::by_write;
}

}  // namespace

// --- The row ------------------------------------------------------------------

constexpr SignFamily prolite_sign_family = [] {
    SignFamily row = text_sign_row(TypeIsProlite);
    row.by_record_kind = prolite_sign_record;
    row.clear_steps = kProliteClearSteps;
    row.clear = prolite_sign_clear;
    row.sequence_text = prolite_sign_sequence_text;
    row.lost_connection = prolite_sign_lost_connection;
    row.check_ask = prolite_sign_check_ask;
    row.check_answer = prolite_sign_check_answer;
    row.test_message = prolite_sign_test_message;
    row.speed = 9600;
    row.serial_mode = kSerial8N1;
    row.keeps_lines = true;
    // A page is sent from its line, so the line holds the record's text whole.
    row.line_size = signdriver::kRecordTextLineSize;
    row.monitored = true;
    row.queued_text = prolite_sign_queued_text;
    row.own_picture = true;
    row.load_settings = prolite_sign_load_settings;
    row.trouble_end = prolite_sign_trouble_end;
    return row;
}();
