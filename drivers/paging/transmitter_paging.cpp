// The page call through a paging transmitter (see transmitter_paging.h and
// page_call.h): the preamble of each page, the attempt loop with its count of
// tries, the JTech and TAP exchanges, the end of the call, and the report and
// take-over routines around it. The TNPP and POCSAG exchanges live in
// tnpp_pocsag.cpp; the engine calls the page call through its driver table.
//
// Every wait for an answer counts a read error of the port as a failed
// answer, never as the acknowledgement it would look like to a test for a
// non-zero answer: a line that died must not report a page as sent. A TAP
// terminal's answer is read whole, however its bytes arrive (tap_wait), and
// a page of any transmitter that failed with its line is kept to go again
// once the line is back (engine/paging/kept_pages.h); each page of a call is
// reported once.
//
// Divisions:
//   the small helpers: logging switches, port and kind texts, escaping, the
//     silence wait and the TAP answer read whole;
//   the report of a page;
//   the preamble;
//   JTech;
//   TAP: log-on, block and finish;
//   the attempt loop, the end of a call, the fields of a queued page and the
//     node's own process ids;
//   the helpers shared with the TNPP and POCSAG exchanges;
//   the entry points: a page sent (banner_send_page), the next queued page,
//     the input flush and the reset.
#include "drivers/paging/transmitter_paging.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/link/packet.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/kind_predicates.h"
#include "devices/sign_characters.h"
#include "database/tables/messages/bann.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/voice/voice.h"
#include "drivers/paging/page_call.h"
#include "devices/hardware_names.h"
#include "devices/tap_protocol.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_reply.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/node/banner_main.h"
#include "engine/node/node_loop.h"
#include "engine/paging/kept_pages.h"
#include "engine/paging/paging_command.h"
#include "engine/ports/device_ports.h"
#include "engine/ports/start_services.h"
#include "foundation/banner_waits.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/serial.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "foundation/timeouts.h"
#include "messages/text_cleaners.h"
#include "platform/clock.h"
#include "platform/wait.h"

namespace paging {

namespace {

// TAP logging: verbose for the first log-on after the engine starts.
bool g_tap_verbose = true;

bool tap_verbose() {
    return g_tap_verbose || diagnostic_label_enabled("tapresponse");
}

void tap_timing(const char* format) {
    if (diagnostic_label_enabled("transmitter_timing") || tap_verbose())
        log_printf(3, 1, "", format, long(platform::clock_time()));
}

// The port's one-line description, copied out of the shared buffer.
std::string port_text(_hardware* d) {
    return HardwareReportPort(d);
}
std::string errno_text(_hardware* d) {
    return HardwareErrnoText(d);
}

std::string pager_kind_code(long kind) {
    char code[11];
    HardwareKindCode(code, int(kind));
    return code;
}

// Kinds whose pages are sent with their control characters spelled out: the
// current record names such a kind in its second node name.
bool escaping_wanted() {
    const _wtc* w = db_wtc_record();
    if (!w) return false;
    char code[sizeof w->dwc_return_node];
    string_copy_max(code, w->dwc_return_node, int(sizeof code));
    const unsigned k = HardwareKindIndex(code);
    return TypeIsAdaptiveSign(int(k)) || TypeIsACU(int(k));
}

// What a TAP wait saw: the expected answer, one of the two that end it
// first, or none of them.
enum class Seen { expected, stop1, stop2, none };

// Waits for a terminal's answer and reads it whole. Every answer of a TAP
// terminal ends with CR; an answer whose CR had not come when the silence
// ended the wait (the terminal wrote its answer in two pieces) is still that
// answer: its CR is waited for once more and taken with it, so that the next
// exchange does not begin with it, and the answer counts whether or not the
// CR comes. A page the terminal acknowledged is never sent again because its
// acknowledgement's CR came late.
Seen tap_wait(PageCall& c, const char* expected, const char* stop1, const char* stop2,
              int seconds) {
    if (wait_for(c, expected, stop1, stop2, seconds)) return Seen::expected;
    const char* answers[] = {expected, stop1, stop2};
    const Seen seen[] = {Seen::expected, Seen::stop1, Seen::stop2};
    for (int i = 0; i < 3; ++i) {
        if (answers[i] && c.reply.find(answers[i]) != std::string::npos) return seen[i];
    }
    for (int i = 0; i < 3; ++i) {
        if (!answers[i]) continue;
        std::string head = answers[i];
        if (head.size() < 2 || head.back() != '\r') continue;
        head.pop_back();
        if (string_ends_with(c.reply.c_str(), head.c_str()) != 0) continue;  // 0: it ends so
        const std::string got = c.reply;
        wait_for(c, "\r", nullptr, nullptr, seconds);
        c.reply = got + c.reply;
        return seen[i];
    }
    return Seen::none;
}

// ---- the report ----

// Whether the work-queue record buffer holds this page's own "VP" record:
// the paging command's record for the first page, the record taken over for
// a later one (a direct call of banner_send_page has none).
bool page_record_current(const PageCall& c) {
    const _wtc* w = db_wtc_record();
    return w && std::strncmp(w->dwc_rec_type, "VP", 2) == 0 &&
           strnlen(w->dwc_msg_buffer, sizeof w->dwc_msg_buffer) == c.page.text.size() &&
           std::memcmp(w->dwc_msg_buffer, c.page.text.data(), c.page.text.size()) == 0;
}

// Reports the current page's result. A page that failed (the transmitter
// never answered, its port was closed or failed), whatever the kind of
// transmitter, is kept to go again once the line is back; the
// transmitter's refusals (a TAP terminal's NAK or RS, result 2 and 3; a
// TNPP or POCSAG NAK, a JTech bad reply) are no such failure.
void report_page(PageCall& c) {
    const PageFields& p = c.page;
    if (c.result == 1 && !c.refused && page_record_current(c))
        banner_keep_failed_page(c.device, *db_wtc_record());
    BannerReportPageResult(c.device, c.result, 0, p.pin.c_str(), p.pager_id.c_str(), p.text.c_str(),
                           p.from_pin.c_str());
    c.reported = true;
}

// ---- the preamble ----

// Runs the preamble of the current page; false when the call ends at once
// (the result is set).
bool preamble(PageCall& c, bool first) {
    const PageFields& p = c.page;
    c.refused = false;
    if (first && diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "banner_send_page", "%s, %s, %s, %s", p.text.c_str(), p.pin.c_str(),
                   p.from_pin.c_str(), p.pager_id.c_str());
    const bool escape = escaping_wanted();
    const std::string kind_code = pager_kind_code(p.pager_kind);
    if (diagnostic_label_enabled("show_messages_sent"))
        log_printf(3, 1, "", "banner_send_page() '%s' '%s' '%s' '%s'", p.pin.c_str(),
                   p.from_pin.c_str(), p.pager_id.c_str(), p.text.c_str());
    if (c.page.limit == 0)
        c.page.limit = kind_code == "MEMOEXPRES"           ? 120
                       : c.kind == kinds::tnpp_transmitter ? 950
                                                           : 249;
    if (c.kind == kinds::pocsag_transmitter && c.page.limit > 250) c.page.limit = 250;

    // A TNPP link that opens per call is opened by its link start.
    if (c.device->port_handle < 0 &&
        !(c.kind == kinds::tnpp_transmitter && !tnpp_always_connect())) {
        log_printf(3, 1, "", "banner_send_page ERROR DEVICE IS NOT OPEN %s, %s, %s, %s, %s",
                   port_text(c.device).c_str(), p.text.c_str(), p.pin.c_str(), p.from_pin.c_str(),
                   p.pager_id.c_str());
        HardwareDisablePort(c.device, 0, 1);
        BannerOpenPort(c.device, 0);
        c.result = 1;
        return false;
    }
    flush_input_port(c.device);
    if (c.kind == kinds::tnpp_transmitter && tnpp_link_start(c) == Step::end_call) return false;

    if (escape) {
        std::string escaped(12000, '\0');
        HardwareEscapeControlText(p.text.c_str(), escaped.data(), int(escaped.size()));
        c.sent_text = escaped.c_str();
    } else {
        c.sent_text = p.text;
    }
    // A pager shows ASCII: a letter beyond it goes as its nearest ASCII
    // letters rather than being dropped below.
    c.sent_text = sign_text_extended(c.sent_text, nullptr);
    if (db_voice_record()) {
        std::string cleaned = c.sent_text;
        BannerRemoveSubCharacters("TAP or TNPP", cleaned.data());
        c.sent_text = cleaned.c_str();
    }
    c.tries = 0;
    c.offset = 0;
    c.written = false;
    c.done = false;
    c.repage = false;
    return true;
}

// ---- JTech ----

// The confirmation byte, waiting on the port (and the stop request) while
// the global time-out runs: 1 a byte, 0 nothing yet, -1 a read error.
int jtech_read(PageCall& c, char* byte) {
    const int n = ReadDataFromPort(c.device, byte, 1);
    if (n != 0) return n < 0 ? -1 : 1;
    banner_wait_ready(port_handle(c), platform::WaitOn::readable, 200);
    return 0;
}

Step jtech_step(PageCall& c) {
    const PageFields& p = c.page;
    if (!c.written) {
        if (write_port(c, p.text.data(), int(p.text.size())) < 0) report_failed_write(c);
        // Texts queued for JTech begin with "{" and a priority digit 1-3.
        const char digit = p.text.size() > 1 ? p.text[1] : '0';
        const int seconds = (digit >= '0' && digit <= '9' ? digit - '0' : 0) + 1;
        if (diagnostic_label_enabled("tgbanner"))
            log_printf(3, 1, "", "banner_send_page %s at %s and waiting %d", p.text.c_str(),
                       field_text(c.device->node_name).c_str(), seconds);
        process_sleep_ms(seconds * 1000L);
        c.written = true;
        TimeoutSetTimeout(6);
        ++c.tries;
        return Step::next_turn;
    }
    char byte = 0;
    const int r = jtech_read(c, &byte);
    if (r == 0) {
        if (!TimeoutHasExpired()) return Step::next_turn;
        if (!c.repage) {
            log_printf(3, 1, "", "NO TRANSMITTER RESPONSE %s PIN=%s %s",
                       port_text(c.device).c_str(), p.pin.c_str(), p.text.c_str());
            c.result = 1;
            c.done = true;
            return Step::next_turn;
        }
        log_printf(3, 1, "", "REPAGE TIMEOUT %s PIN=%s %s", port_text(c.device).c_str(),
                   p.pin.c_str(), p.text.c_str());
        c.written = false;
        return Step::next_turn;
    }
    if (r < 0) {
        if (TimeoutHasExpired()) {
            log_printf(3, 1, "", "PAGER TIMEOUT COMM=%d PIN=%s %s", int(c.device->port_number),
                       p.pin.c_str(), p.text.c_str());
            c.result = 1;  // a page nobody confirmed has not been sent
            c.done = true;
        } else {
            log_printf(3, 1, "", "PAGER error %s", errno_text(c.device).c_str());
            // The port failed: wait for the rest of the time-out instead of
            // spinning on the dead descriptor.
            process_sleep_ms(200);
        }
        return Step::next_turn;
    }
    if (diagnostic_label_enabled("tgbanner")) log_printf(3, 1, "", "CONFIRMATION WAS %c", byte);
    if (byte == '[') {
        c.done = true;
    } else if (byte == '?') {
        c.repage = true;
        c.written = false;
    } else {
        log_printf(3, 1, "", "PAGER BAD REPLY %c", byte);
        c.refused = true;
        c.repage = true;
        c.result = 1;  // a refused page has not been sent
        c.done = true;
    }
    return Step::next_turn;
}

// ---- TAP ----

// Writes CR for the "ID=" prompt; a failed write closes the port without a
// report, reopens it and writes once more.
void tap_write_cr(PageCall& c) {
    if (write_port(c, "\r", 1) >= 0) return;
    HardwareDisablePort(c.device, 0, 0);
    BannerOpenPort(c.device, 1);
    if (write_port(c, "\r", 1) < 0) report_failed_write(c);
}

// The log-on up to the go-ahead: next_turn with logged_on set when the
// terminal is ready for blocks; next_turn without it after a counted failure;
// end_call when the terminal never prompted.
Step tap_logon(PageCall& c) {
    tap_timing("TAP TIMING START CONNECTION %ld");
    int crs = 0;
    for (;;) {
        tap_write_cr(c);
        ++crs;
        if (wait_for(c, "ID=", nullptr, nullptr, 2)) break;
        if (c.reply.empty()) {
            if (crs < 7) continue;
            log_printf(3, 1, "", "TAP MAX ID= NOT FOUND, %s GOT: %s", port_text(c.device).c_str(),
                       c.reply.c_str());
            c.result = 1;
            report_page(c);
            return Step::end_call;
        }
        // The terminal answered something else: it was reset. Each reset
        // counts as a try, so a terminal that keeps doing it ends the page.
        log_printf(3, 1, "", "TAP ID= (reset count) for %s FOUND: buf=%s",
                   port_text(c.device).c_str(), c.reply.c_str());
        ++c.tries;
        return Step::next_turn;
    }
    if (tap_verbose()) log_printf(3, 1, "", "TAP responded to ID= in %d tries.", crs);
    c.logged_on = true;
    tap_timing("TAP TIMING PAST ID= CONNECTION %ld");

    char login[8];
    TAPProtocolLoginString(login);
    if (write_port(c, login, int(std::strlen(login))) < 0) report_failed_write(c);
    if (tap_wait(c, "\x06\r", "\x15\r", "\x1e\r", 5) != Seen::expected) {
        log_printf(3, 1, "", "TAP NO INIT ACK retry %d %s buf=%s, msg=%s", c.tries,
                   port_text(c.device).c_str(), c.reply.c_str(), c.sent_text.c_str() + c.offset);
        ++c.tries;
        c.logged_on = false;
        return Step::next_turn;
    }
    if (tap_verbose()) log_printf(3, 1, "", "RESPONSE to TAP logon: %s", c.reply.c_str());
    if (tap_wait(c, "\x1b[p\r", nullptr, nullptr, 5) != Seen::expected) {
        log_printf(3, 1, "", "TAP NEVER RECEIVED READY retry %d %s buf=%s, msg=%s", c.tries,
                   port_text(c.device).c_str(), c.reply.c_str(), c.sent_text.c_str() + c.offset);
        ++c.tries;
        c.logged_on = false;
        return Step::next_turn;
    }
    if (tap_verbose()) log_printf(3, 1, "", "RESPONSE before TAP go ahead: %s", c.reply.c_str());
    return Step::next_turn;
}

Step tap_block(PageCall& c) {
    tap_timing("TAP TIMING SEND MESSAGE %ld");
    const std::string piece = c.piece();
    const std::string pager_id = field_text(c.page.pager_id.c_str(), c.page.pager_id.size());
    char block[1000];
    TAPProtocolBuildBlock(block, int(sizeof block), int(piece.size()), pager_id.c_str(),
                          piece.c_str());
    if (write_port(c, block, int(std::strlen(block))) < 0) report_failed_write(c);
    if (diagnostic_label_enabled("page_print_all"))
        log_printf(3, 1, "", "banner_send_page() SendDataToPort %s %s", c.page.pager_id.c_str(),
                   block);
    const Seen answer = tap_wait(c, "\x06\r", "\x15\r", "\x1e\r", 5);
    if (answer == Seen::expected) {
        if (tap_verbose()) log_printf(3, 1, "", "RESPONSE to TAP message: %s", c.reply.c_str());
        tap_timing("TAP TIMING ACK RECEIVED %ld");
        c.tries = 0;
        if (!c.advance()) return Step::next_turn;
        c.result = 0;
        return Step::tap_finish;
    }
    log_printf(3, 1, "", "TAP error retry=%d %s pagerid=%s buf=%s, msg=%s", c.tries,
               port_text(c.device).c_str(), c.page.pager_id.c_str(), c.reply.c_str(),
               c.sent_text.c_str() + c.offset);
    ++c.tries;
    if (c.reply.find("ID=") != std::string::npos) {
        log_printf(3, 1, "", "TAP error resetting logged in state for %s",
                   port_text(c.device).c_str());
        c.logged_on = false;
    }
    // The result follows the terminal's last answer: a block that went
    // unanswered after a refusal (the line went mid-page) failed with the
    // line, and must not stand as refused, which is neither kept nor alerted.
    if (answer == Seen::stop1) {
        c.result = 2;
    } else if (answer == Seen::stop2) {
        c.result = 3;
        return Step::tap_finish;
    } else {
        c.result = 1;
    }
    tap_timing("TAP TIMING NAK RECIEVED %ld");
    return Step::next_turn;
}

Step tap_step(PageCall& c) {
    if (!c.logged_on) {
        const Step s = tap_logon(c);
        if (s != Step::next_turn || !c.logged_on) return s;
    } else if (c.taken_over) {
        tap_timing("TAP ALREADY LOGGED IN %ld.");
    }
    c.taken_over = false;
    return tap_block(c);
}

Step tap_finish(PageCall& c) {
    report_page(c);
    if (c.result == 3) c.result = 0;
    if (take_over_next(c)) return Step::next_page;
    if (write_port(c, "\x04\r", 2) < 0) report_failed_write(c);
    if (tap_wait(c, "\x1b\x04\r", nullptr, nullptr, 5) != Seen::expected)
        log_printf(3, 1, "", "banner_send_page() TAP did not receive %s on %s", "<ESC><EOT><CR>",
                   errno_text(c.device).c_str());
    if (tap_verbose()) log_printf(3, 1, "", "RESPONSE to TAP logout: %s", c.reply.c_str());
    tap_timing("TAP TIMING RECEIVED LOGOUT %ld");
    g_tap_verbose = false;
    c.logged_on = false;
    c.done = true;
    return Step::end_call;
}

// ---- the attempt loop ----

Step exchange_step(PageCall& c) {
    switch (c.kind) {
        case kinds::jtech_transmitter:
            return jtech_step(c);
        case kinds::tap_terminal_single:
        case kinds::tap_terminal_multiple:
            return tap_step(c);
        case kinds::pocsag_transmitter:
            return pocsag_step(c);
        case kinds::tnpp_transmitter:
            return tnpp_step(c);
    }
    return Step::end_call;
}

bool is_tap(const PageCall& c) {
    return c.kind == kinds::tap_terminal_single || c.kind == kinds::tap_terminal_multiple;
}

// Runs the attempt loop of the current page: next_page when the next queued
// page was taken over, else end_call.
Step attempt_loop(PageCall& c) {
    for (;;) {
        if (c.done) return Step::end_call;
        if (c.tries > kMaxTries) {
            log_printf(3, 1, "", "banner_send_page MAX_RETRY REACHED %s, %s, %s",
                       c.page.text.c_str(), c.page.pin.c_str(), c.page.pager_id.c_str());
            if (c.result != 2) c.result = 1;
            return is_tap(c) ? tap_finish(c) : Step::end_call;
        }
        Step s = exchange_step(c);
        if (s == Step::tap_finish) s = tap_finish(c);
        if (s != Step::next_turn) return s;
    }
}

void end_of_call(PageCall& c) {
    if (c.kind == kinds::tnpp_transmitter) tnpp_end_of_call(c);
    if (!c.reported) report_page(c);
    if (c.kind == kinds::tnpp_transmitter && c.result > 0)
        BannerDialOutPageFallback(c.page.hardware_record, c.page.pin.c_str(),
                                  c.page.pager_id.c_str(), c.page.text.c_str(), 200, c.page.limit);
}

void load_fields(PageFields& p, const _wtc& w) {
    p.text = std::string(w.dwc_msg_buffer, strnlen(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer));
    p.pin = field_text(w.dwc_data);
    p.from_pin = field_text(w.dwc_from_pin);
    p.pager_id = field_text(w.dwc_guon_table);
    p.pager_kind = w.dwc_pid_or_pin;
    p.limit = w.dwc_expect_return;
    p.rate = w.dwc_baudrate;
    p.function = w.dwc_sound_with_message;
    p.zone = w.dwc_zone;
    p.message_type = w.dwc_message_type;
    p.hardware_record = w.dwc_hard_recno;
}

// This banner process's two ids as the server gave them (0 without a link).
void own_ids(long* pid, long* wpid) {
    const char* p = nullptr;
    const char* w = nullptr;
    *pid = 0;
    *wpid = 0;
    if (talvik_head_pid_texts(&p, &w)) {
        *pid = std::atol(p);
        *wpid = std::atol(w);
    }
}

}  // namespace

// ---- helpers shared with the TNPP and POCSAG exchanges ----

int PageCall::piece_limit() const {
    const int n = kind == kinds::pocsag_transmitter ? page.limit : page.limit - 1;
    return n < 1 ? 1 : n;  // a limit of 1 must still move through the text
}

std::string PageCall::piece() const {
    if (offset >= sent_text.size()) return {};
    return sent_text.substr(offset, size_t(piece_limit()));
}

bool PageCall::advance() {
    offset += piece().size();
    return offset >= sent_text.size();
}

int port_handle(const PageCall& c) {
    return c.device->port_handle;
}

bool wait_for(PageCall& c, const char* expected, const char* stop1, const char* stop2,
              int seconds) {
    char buffer[kReplySize];
    const int r = HardwareWaitFor(port_handle(c), c.device, expected, stop1, stop2, buffer,
                                  int(sizeof buffer), seconds);
    c.reply = buffer;
    return r == 1;
}

int write_port(PageCall& c, const char* data, int length) {
    return SendDataToPort(c.device, c.device->port_handle, c.device->port_number, data, length, 0);
}

void report_failed_write(PageCall& c) {
    log_printf(3, 1, "", "banner_send_page() SendDataToPort error %s",
               errno_text(c.device).c_str());
    // Reopened first: the open clears the alert, which must stand.
    HardwareDisablePort(c.device, 1, 1);
    BannerOpenPort(c.device, 1);
    HardwareReportSystemAlerts(c.device);
}

bool take_over_next(PageCall& c) {
    if (!BannerNextPageQueued(c.device)) return false;
    load_fields(c.page, *db_wtc_record());
    c.taken_over = true;
    // The page taken over has its own report: one that ends the call before
    // its exchange (a closed port) is reported, and kept, at the call's end.
    c.reported = false;
    return true;
}

bool tnpp_always_connect() {
    return banner_intervals().tnpp_always_connect != 0;
}

}  // namespace paging

using namespace paging;

int banner_send_page(_hardware* device, const char* text, const char* pin, const char* from_pin,
                     const char* pager_id, long pager_kind, int limit, long rate, int function,
                     int zone, int message_type, long hardware_record) {
    if (!device) return 1;
    PageCall c;
    c.device = device;
    c.kind = int(device->kind);
    c.page.text = text ? text : "";
    c.page.pin = pin ? pin : "";
    c.page.from_pin = from_pin ? from_pin : "";
    c.page.pager_id = pager_id ? pager_id : "";
    c.page.pager_kind = pager_kind;
    c.page.limit = limit;
    c.page.rate = rate;
    c.page.function = function;
    c.page.zone = zone;
    c.page.message_type = message_type;
    c.page.hardware_record = hardware_record;
    bool first = true;
    for (;;) {
        if (!preamble(c, first)) break;
        first = false;
        if (attempt_loop(c) != Step::next_page) break;
    }
    end_of_call(c);
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "banner_send_page", "%d", c.result);
    return c.result;
}

void BannerReportPageResult(_hardware* device, int result, int, const char* pin,
                            const char* pager_id, const char* text, const char* from_pin) {
    if (result >= 1 && result <= 3) {
        log_printf(3, 1, "", "PAGE ERROR        PIN=%s FROMPIN=%s ID=%s (%s)", pin, from_pin,
                   pager_id, text);
        if (result == 1 && device) {
            // The port is opened again before the alert is raised: an open
            // clears the device's alert, and this one must stand until the
            // transmitter answers.
            HardwareDisablePort(device, 0, 1);
            BannerOpenPort(device, 0);
            HardwareReportSystemAlerts(device);
        }
        return;
    }
    log_printf(3, 1, "", "PAGE OK           PIN=%s FROMPIN=%s ID=%s (%s)", pin, from_pin, pager_id,
               text);
    if (device) HardwareClearSystemAlert(device);
}

int BannerNextPageQueued(const _hardware* transmitter) {
    if (!db_wtc_record()) return 0;
    // A record an earlier look-up of this pass reached is still held for
    // the node loop, which keeps one: the server counts whatever this find
    // reaches as delivered, so it is not asked until the held one is
    // carried out (the call logs off, the next pass takes the pages on).
    if (node_loop_record_held()) return 0;
    long pid = 0, wpid = 0;
    own_ids(&pid, &wpid);
    WtcKeyScope key(2);
    // The busy find's own test never matches: its blank codes are compared
    // with the record's "VP" and "BB", so the server's answer is judged here
    // by its contents. What the find reached must be another record than the
    // page being sent (which a find that found nothing leaves in the buffer,
    // and a local table still holds), or that page would go twice.
    const int current = db_wtc_getcur();
    command_wtc(WtcAction::find, WtcCommand::Busy, WtcProcess::Blank, WtcProcess::Blank, pid, wpid);
    const int reached = db_wtc_getcur();
    if (reached <= 0 || reached == current) return 0;
    const _wtc& w = *db_wtc_record();
    // A page goes through the transmitter its port and record name (as the
    // node loop finds it): one for another transmitter is not sent through
    // this call's, whose paging system may not reach its pager.
    if (std::strncmp(w.dwc_rec_type, "VP", 2) == 0 &&
        std::strncmp(w.dwc_msg_destin, "BB", 2) == 0 &&
        string_compare_n_trimmed(w.dwc_node_name, wtc_node_name, 16) == 0 &&
        w.dwc_comm_port == transmitter->port_number &&
        w.dwc_record_num == transmitter->record_number)
        return 1;
    // Any other record the server handed out here counts as delivered once
    // the node sends its next request: the node loop carries it out next.
    if (!node_loop_defer_record(reached, w))
        log_printf(3, 1, "", "Work-queue record %d reached during a page call was not kept.",
                   reached);
    return 0;
}

int flush_input_port(_hardware* device) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "flush_input_port", "%s", device ? device->device_id : "");
    int discarded = 0;
    if (device && device->port_handle >= 0) {
        for (;;) {
            char chunk[100];
            const int n = ReadDataFromPort(device, chunk, 99);
            if (n == 0) break;
            if (n < 0) {
                if (diagnostic_label_enabled("flush"))
                    log_printf(3, 1, "", "flush_input_port error %s", HardwareErrnoText(device));
                HardwareDisablePort(device, 1, 1);
                BannerOpenPort(device, 1);
                break;
            }
            chunk[n] = 0;
            discarded += n;
            if (diagnostic_label_enabled("flush"))
                log_printf(3, 1, "", "flush_input_port %s %s", port_text(device).c_str(), chunk);
        }
    }
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "flush_input_port", "%d", discarded);
    return discarded;
}

void transmitter_paging_reset() {
    g_tap_verbose = true;
    tnpp_pocsag_reset();
}
