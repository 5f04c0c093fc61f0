// The framed transmitter exchanges of the page call (see page_call.h): the
// TNPP link start, its initial block and message blocks with their serial
// number and CRC-16, the closing of a per-call link and the dial-out
// fallback of a failed TNPP page; the POCSAG frame with its replies and the
// encoder's status query.
//
// Blocks are built in strings sized by what they hold, so no configuration
// value or piece can run past a buffer; the TNPP source and transparency keys
// longer than their fields allow are refused and fail the page with a clear
// line instead of being cut or sent. The wait for a single-page queue to
// empty is bounded (a minute): a stuck encoder fails that page, logged,
// instead of holding paging and every later command.
//
// Divisions:
//   the small helpers: port and configuration texts, the CRC appended, the
//     port reopened, the TNPP enquiry and the pager letter;
//   the single-page queue option and the reset;
//   TNPP: the initial block, the POCSAG frame, the link start, one step and
//     the end of a call;
//   POCSAG: the NAK reasons, the bounded wait for the encoder's queue and one
//     step, and the tone;
//   the entry points: the single-page queue, the CRC-16, the encoder's queue
//     count, its initialisation, the answer to a kept link's status packet
//     and the dial-out port of a node.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/link/text_record.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/kind_predicates.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/wtc.h"
#include "drivers/paging/page_call.h"
#include "drivers/paging/transmitter_paging.h"
#include "devices/hardware_names.h"
#include "engine/hardware/device_reply.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/node/banner_main.h"
#include "engine/ports/device_ports.h"
#include "foundation/banner_waits.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/serial.h"
#include "foundation/strings.h"
#include "foundation/timeouts.h"
#include "platform/clock.h"
#include "platform/wait.h"

namespace paging {

namespace {

constexpr int kTnppWait = 10;
constexpr int kLinkStartFailures = 6;
constexpr size_t kSourceMax = 19;
constexpr size_t kTransparencyMax = 9;

int g_single_page_queue = -1;  // BANNER_SINGLE_PAGE_QUEUE, read once

std::string port_text(_hardware* d) {
    return HardwareReportPort(d);
}
std::string errno_text(_hardware* d) {
    return HardwareErrnoText(d);
}

std::string config_text(const std::string& key, const char* default_text) {
    char value[256];
    config_get_string(nullptr, key.c_str(), value, int(sizeof value), default_text);
    return value;
}

void append_crc(std::string& block) {
    const std::uint16_t crc =
        tnpp_crc16(reinterpret_cast<const unsigned char*>(block.data()), int(block.size()));
    block += char(crc >> 8);  // the CRC's low byte
    block += char(crc & 0xFF);
}

void close_and_reopen(_hardware* device) {
    HardwareDisablePort(device, 1, 1);
    BannerOpenPort(device, 1);
}

const PageFields& fields(const PageCall& c) {
    return c.page;
}

void log_not_open(PageCall& c) {
    const PageFields& p = fields(c);
    log_printf(3, 1, "", "banner_send_page ERROR DEVICE IS NOT OPEN %s, %s, %s, %s, %s",
               port_text(c.device).c_str(), p.text.c_str(), p.pin.c_str(), p.from_pin.c_str(),
               p.pager_id.c_str());
}

// The link start's ENQ-EOT exchange: false when the call ends.
bool tnpp_enquire(PageCall& c) {
    const PageFields& p = fields(c);
    int failures = 0;
    for (;;) {
        if (write_port(c, "\x05", 1) < 0) {
            log_printf(3, 1, "", "TNPP send ENQ error %s", errno_text(c.device).c_str());
            close_and_reopen(c.device);
            c.result = 1;
            return true;  // the initial block is still tried
        }
        if (wait_for(c, "\x04", nullptr, nullptr, kTnppWait)) return true;
        if (!c.reply.empty() && c.reply[0] == ENQ) {
            // The peer checks the link at the same moment: answer it. Each
            // such answer is one of the failures, so a peer that only ever
            // asks ends the call.
            if (write_port(c, "\x04", 1) < 0) {
                log_printf(3, 1, "", "TNPP send EOT error %s", errno_text(c.device).c_str());
                close_and_reopen(c.device);
                c.result = 1;
                return false;
            }
            log_printf(3, 1, "", "banner_send_page ENQ received sending EOT");
        } else {
            log_printf(
                3, 1, "", "banner_send_page TNPP no EOT recevied for start link. buf='%s' %s %s %s",
                c.reply.c_str(), port_text(c.device).c_str(), p.pin.c_str(), p.pager_id.c_str());
        }
        if (++failures >= kLinkStartFailures) {
            c.result = 1;
            return false;
        }
    }
}

// Whether the terminal's answer refused the block (NAK or RS) rather than
// staying silent.
bool tnpp_refusal(const std::string& reply) {
    return reply.find(NAK) != std::string::npos || reply.find(RS) != std::string::npos;
}

// The pager letter of a CAPPAGE header.
char tnpp_pager_letter(long pager_kind) {
    const char* code = HardwareKindCode(nullptr, int(pager_kind));
    if (HardwareIsNumericPager(code)) return 'N';
    if (HardwareIsTextPager(code)) return 'A';
    return 'B';
}

}  // namespace

bool banner_single_page_queue_option() {
    if (g_single_page_queue < 0) {
        char value[64];
        g_single_page_queue =
            config_get_key(nullptr, "BANNER_SINGLE_PAGE_QUEUE", value, int(sizeof value)) == 0 ? 1
                                                                                               : 0;
    }
    return g_single_page_queue == 1;
}

void tnpp_pocsag_reset() {
    g_single_page_queue = -1;
}

std::string tnpp_initial_block(const std::string& source) {
    std::string b;
    b += SOH;
    b += "0000";
    b += "00";
    b += source;
    b += "00";
    b += STX;
    b += ETX;
    append_crc(b);
    return b;
}

std::string tnpp_message_block(const std::string& destination, const std::string& transparency,
                               const std::string& source, int serial, const PageFields& p,
                               const std::string& piece, const char** kind_name) {
    std::string b;
    b += SOH;
    b += destination;
    b += transparency;
    b += source;
    char serial_text[4];
    std::snprintf(serial_text, sizeof serial_text, "%02X", serial & 0xFF);
    b += serial_text;
    b += STX;
    const char type = char((p.message_type & 3) | 0x40);
    if (p.function != 0 && p.zone != 0) {
        *kind_name = "CAPPAGE";
        b += 'A';
        b += p.rate == 512 ? 'P' : p.rate == 1200 ? 'p' : 'Q';
        b += tnpp_pager_letter(p.pager_kind);
        b += char(p.function | 0x40);
        b += char(p.zone | 0x40);
        b += type;
        std::string capcode = field_text(p.pager_id.c_str(), p.pager_id.size());
        if (capcode.size() > 8)
            log_printf(3, 1, "", "Warning TNPP capcode length %s", capcode.c_str());
        else
            capcode.insert(0, 8 - capcode.size(), '0');
        b += capcode;
    } else {
        *kind_name = "IDPAGE";
        b += 'B';
        b += type;
        std::string id = p.pager_id.substr(0, 10);
        id.resize(10, ' ');
        b += id;
    }
    if (diagnostic_label_enabled("page_print_all")) log_printf(3, 1, "", "TNPP buf=%s", b.c_str());
    b += piece;
    b += ETX;
    append_crc(b);
    return b;
}

// The POCSAG frame of a piece; empty for a pager kind the encoder cannot page.
std::string pocsag_frame(const PageFields& p, const std::string& piece, int tone) {
    const char* code = HardwareKindCode(nullptr, int(p.pager_kind));
    std::string b(1, SOH);
    if (HardwareIsNumericPager(code)) {
        b += "N,";
    } else if (HardwareIsTextPager(code)) {
        b += "A,";
    } else if (HardwareIsPager(code)) {
        b += char('0' + (tone >= 1 && tone <= 4 ? tone : 1));
        b += ',';
    } else {
        return {};
    }
    b += p.rate == 512 ? "5," : p.rate == 1200 ? "1," : "2,";
    b += field_text(p.pager_id.c_str(), p.pager_id.size());
    b += ',';
    b += STX;
    b += piece;
    b += ETX;
    b += EOT;
    return b;
}

Step tnpp_link_start(PageCall& c) {
    char id[sizeof c.device->device_id + 1];
    string_copy_max(id, c.device->device_id, int(sizeof id));
    string_trim_blanks(id);
    c.source = config_text("TNPP_SOURCE", "C002");
    c.destination = config_text(std::string(id) + "_DESTINATION",
                                config_text("TNPP_DESTINATION", "2904").c_str());
    c.transparency = config_text("TNPP_TRANSPARENCY", "09");
    if (c.source.size() > kSourceMax || c.transparency.size() > kTransparencyMax) {
        log_printf(3, 1, "", "banner_send_page TNPP_SOURCE or TNPP_TRANSPARENCY too long for %s",
                   port_text(c.device).c_str());
        c.refused = true;
        c.result = 1;
        return Step::end_call;
    }
    if (c.device->port_handle < 0) {
        c.link_opened = true;
        if (BannerOpenPort(c.device, 1) < 0) {
            log_not_open(c);
            c.result = 1;
            return Step::end_call;
        }
        log_printf(3, 1, "",
                   "banner_send_page TNPP using IP=%s PORT=%d COMM=%02d source=%s destin=%s.",
                   c.device->ip_address, int(c.device->ip_port), int(c.device->port_number),
                   c.source.c_str(), c.destination.c_str());
    }
    if (!tnpp_enquire(c)) return Step::end_call;
    const std::string initial = tnpp_initial_block(c.source);
    if (write_port(c, initial.data(), int(initial.size())) < 0) {
        log_printf(3, 1, "", "banner_send_page() SendDataToPort error %s",
                   errno_text(c.device).c_str());
        HardwareDisablePort(c.device, 1, 1);
        c.result = 1;
        return Step::end_call;
    }
    if (!wait_for(c, "\x06", "\x15", "\x1e", kTnppWait)) {
        log_printf(3, 1, "", "banner_send_page() TNPP no initial ack error %s buf='%s'",
                   errno_text(c.device).c_str(), c.reply.c_str());
        c.refused = tnpp_refusal(c.reply);
        HardwareDisablePort(c.device, 1, 1);
        c.result = 1;
        return Step::end_call;
    }
    return Step::next_turn;
}

Step tnpp_step(PageCall& c) {
    const PageFields& p = fields(c);
    const char* kind_name = "";
    const std::string piece = c.piece();
    const std::string block =
        tnpp_message_block(c.destination, c.transparency, c.source, c.serial, p, piece, &kind_name);
    if (!c.written) {
        if (write_port(c, block.data(), int(block.size())) < 0) report_failed_write(c);
        if (diagnostic_label_enabled("page_print_all"))
            log_printf(3, 1, "", "banner_send_page() SendDataToPort %s %s", p.pager_id.c_str(),
                       block.c_str());
        c.written = true;
        ++c.tries;
    }
    if (!wait_for(c, "\x06", "\x15", "\x1e", kTnppWait)) {
        log_printf(3, 1, "", "TNPP %s NAK retry=%d reply='%s' pagerid=%s buf=%s, msg=%s", kind_name,
                   c.tries, c.reply.c_str(), p.pager_id.c_str(), block.c_str(),
                   c.sent_text.c_str() + c.offset);
        c.refused = tnpp_refusal(c.reply);
        ++c.tries;
        return Step::next_turn;
    }
    c.serial = c.serial >= 0xFF ? 1 : c.serial + 1;
    c.written = false;
    if (!c.advance()) {
        c.tries = 0;
        return Step::next_turn;
    }
    c.result = 0;
    BannerReportPageResult(c.device, 0, 0, p.pin.c_str(), p.pager_id.c_str(), p.text.c_str(),
                           p.from_pin.c_str());
    c.reported = true;
    if (take_over_next(c)) return Step::next_page;
    c.done = true;
    return Step::next_turn;
}

void tnpp_end_of_call(PageCall& c) {
    if (!tnpp_always_connect()) HardwareDisablePort(c.device, 0, 1);
}

namespace {

// Waits a slice for the port (or the stop request) while nothing is there.
void wait_port_slice(PageCall& c) {
    banner_wait_ready(port_handle(c), platform::WaitOn::readable, 200);
}

struct NakReason {
    int number;
    const char* text;
};
constexpr NakReason kNakReasons[] = {
    {1, "POCSAG PAGER NAK INVALID MESSAGE TYPE"},
    {2, "POCSAG PAGER NAK INVALID DATA RATE"},
    {3, "POCSAG PAGER NAK INVALID CAPCODE"},
    {4, "POCSAG PAGER NAK INPUT BUFFER OVERFLOW"},
    {5, "POCSAG PAGER NAK PAGING BUFFER OVERFLOW"},
    {6, "POCSAG PAGER NAK INVALID STATUS/SETUP COMMAND"},
    {7, "POCSAG PAGER NAK INVALID EEPROM WRITE ERROR"},
    {8, "POCSAG PAGER NAK INVALID COMMAND FORMAT"},
};

void log_nak_reason(const std::string& reply, size_t nak) {
    const int number = std::atoi(reply.c_str() + nak + 2);
    if (number == 0) return;
    for (const NakReason& r : kNakReasons)
        if (r.number == number) {
            log_printf(3, 1, "", "%s", r.text);
            return;
        }
    log_printf(3, 1, "", "POCSAG PAGER NAK ERROR=%s", reply.c_str());
}

// An encoder whose queue has not emptied after this long is stuck: paging
// and every later command would wait on it for ever.
constexpr int64_t kQueueWaitLimitMs = 60000;

// After an accepted frame: with a single page queue, waits until the
// encoder's queue is empty. False when it stayed full past the limit.
bool pocsag_wait_queue(PageCall& c, const char* from_ack) {
    if (!banner_single_page_queue_option()) return true;
    int count = POCSAGQueueCount(c.device, from_ack);
    if (diagnostic_label_enabled("page_queue")) log_printf(3, 1, "", "Pages in queue %d", count);
    const int64_t deadline = platform::clock_monotonic_ms() + kQueueWaitLimitMs;
    while (count >= 1) {
        if (platform::clock_remaining_ms(deadline) == 0) {
            log_printf(3, 1, "", "POCSAG PAGER QUEUE NOT EMPTY after %d s (%d) %s PIN=%s %s",
                       int(kQueueWaitLimitMs / 1000), count, port_text(c.device).c_str(),
                       c.page.pin.c_str(), c.page.text.c_str());
            return false;
        }
        if (diagnostic_label_enabled("page_queue"))
            log_printf(3, 1, "", "Pages (waiting) in queue %d", count);
        process_sleep_ms(1000);
        count = POCSAGInitialize(c.device, 0);
        if (count < 0)
            log_printf(3, 1, "", "POCSAG PAGER TIMEOUT %s PIN=%s %s", errno_text(c.device).c_str(),
                       c.page.pin.c_str(), c.page.text.c_str());
    }
    return true;
}

const char kSohAck[] = {SOH, ACK, 0};
const char kSohNak[] = {SOH, NAK, 0};

}  // namespace

Step pocsag_step(PageCall& c) {
    const PageFields& p = fields(c);
    if (!c.written) {
        const std::string frame = pocsag_frame(p, c.piece(), banner_pocsag_tone());
        if (frame.empty()) {
            log_printf(3, 1, "", "POCSAG INVALID DEVICE TYPE '%s'.",
                       HardwareKindCode(nullptr, int(p.pager_kind)));
            c.result = 1;
            c.reported = true;  // answered at once, without a report
            return Step::end_call;
        }
        if (write_port(c, frame.data(), int(frame.size())) < 0) report_failed_write(c);
        if (diagnostic_label_enabled("page_print_all"))
            log_printf(3, 1, "", "banner_send_page() SendDataToPort %s %s", p.pager_id.c_str(),
                       frame.c_str());
        c.written = true;
        TimeoutSetTimeout(6);
        ++c.tries;
        c.reply.clear();
        return Step::next_turn;
    }
    char buffer[kReplySize];
    const int room = int(kReplySize - 1 - c.reply.size());
    const int n = room > 0 ? ReadDataFromPort(c.device, buffer, room) : 0;
    if (n > 0) c.reply.append(buffer, size_t(n));
    if (diagnostic_label_enabled("transmitter"))
        log_printf(3, 1, "", "status = %d %s", n, c.reply.c_str());
    if (n == 0) {
        if (!TimeoutHasExpired()) {
            wait_port_slice(c);
            return Step::next_turn;
        }
        if (c.repage) {
            log_printf(3, 1, "", "REPAGE TIMEOUT %s PIN=%s buffer='%s' reply='%s'",
                       port_text(c.device).c_str(), p.pin.c_str(), p.text.c_str(), c.reply.c_str());
        } else {
            const int flushed = flush_input_port(c.device);
            log_printf(3, 1, "",
                       "NO TRANSMITTER RESPONSE reply='%s' (flushed=%d) %s PIN=%s buffer='%s'",
                       c.reply.c_str(), flushed, port_text(c.device).c_str(), p.pin.c_str(),
                       p.text.c_str());
            close_and_reopen(c.device);  // before the alert, which the open would clear
            HardwareReportSystemAlerts(c.device);
        }
        c.refused = false;  // the last word was silence
        c.written = false;
        return Step::next_turn;
    }
    if (n < 0) {
        log_printf(3, 1, "", "POCSAG PAGER ERROR %s PIN=%s buffer='%s'",
                   errno_text(c.device).c_str(), p.pin.c_str(), p.text.c_str());
        c.refused = false;
        close_and_reopen(c.device);
        HardwareReportSystemAlerts(c.device);
        c.written = false;
        return Step::next_turn;
    }
    TimeoutRestartTimeout();
    const size_t nak = c.reply.find(kSohNak);
    const size_t ack = c.reply.find(kSohAck);
    const size_t head = nak != std::string::npos ? nak : ack;
    const size_t eot = head == std::string::npos ? head : c.reply.find(EOT, head + 2);
    if (eot == std::string::npos) return Step::next_turn;  // not complete yet
    c.reply.resize(eot + 1);
    c.repage = true;
    c.written = false;
    if (nak != std::string::npos) {
        log_nak_reason(c.reply, nak);
        c.refused = true;
        return Step::next_turn;
    }
    c.refused = false;
    if (!pocsag_wait_queue(c, c.reply.c_str() + ack)) {
        // The call ends here, the page reported as failed; the encoder is
        // there, so the page is not kept for the line's return.
        c.refused = true;
        c.result = 1;
        c.done = true;
        return Step::next_turn;
    }
    if (c.advance()) {
        c.done = true;
    } else {
        c.tries = 0;
        c.repage = false;
    }
    return Step::next_turn;
}

// The message record carries no POCSAG tone byte in this system's layout:
// a plain pager gets the encoder's first tone.
int banner_pocsag_tone() {
    return 0;
}

}  // namespace paging

using namespace paging;

std::uint16_t tnpp_crc16(const unsigned char* data, int length) {
    static const auto table = [] {
        std::array<std::uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            std::uint16_t crc = std::uint16_t(i);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
            t[i] = crc;
        }
        return t;
    }();
    std::uint16_t crc = 0;
    for (int i = 0; i < length; ++i)
        crc = std::uint16_t((crc >> 8) ^ table[(crc ^ data[i]) & 0xFF]);
    return std::uint16_t((crc << 8) | (crc >> 8));
}

int POCSAGQueueCount(_hardware*, const char* reply) {
    char parts[4][20] = {};
    if (reply && std::strlen(reply) >= 2) {
        const char* p = reply + 2;
        for (int i = 0; i < 4 && *p; ++i) {
            size_t n = 0;
            while (p[n] && p[n] != ',' && p[n] != EOT) ++n;
            string_copy_max(parts[i], p, int(std::min<size_t>(n + 1, sizeof parts[i])));
            p += n;
            if (*p != ',') break;
            ++p;
        }
    }
    if (diagnostic_label_enabled("page_queue"))
        log_printf(3, 1, "", "Version=%s Queue=%s Carrier Signal=%s Carrier Detect Mode=%s",
                   parts[0], parts[1], parts[2], parts[3]);
    return std::atoi(parts[1]);
}

int POCSAGInitialize(_hardware* device, int log_flag) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "POCSAGInitialize", "%s", device ? device->device_id : "");
    auto answer = [](int result) {
        if (diagnostic_label_enabled("function_return"))
            log_printf(4, 0, "POCSAGInitialize", "%d", result);
        return result;
    };
    if (!device) return answer(-1);
    flush_input_port(device);
    char query[8];
    std::snprintf(query, sizeof query, "%cS?%c", SOH, EOT);
    if (SendDataToPort(device, device->port_handle, device->port_number, query,
                       int(std::strlen(query)), 0) < 0) {
        log_printf(3, 1, "", "POCSAGInitialize status error %d.", errno);
        return answer(-1);
    }
    char reply[500];
    const char eot[] = {EOT, 0};
    // With the log flag the encoder's answer is logged before every answer.
    const auto logged = [&](int result) {
        if (log_flag) log_printf(3, 1, "", "POCSAG Query RESPONSE: %s", reply);
        return answer(result);
    };
    if (HardwareWaitFor(device->port_handle, device, eot, nullptr, nullptr, reply,
                        int(sizeof reply), 10) != 1) {
        log_printf(3, 1, "", "POCSAGInitialize HardwareWaitFor timeout for command. [%s]", reply);
        return logged(-1);
    }
    if (!reply[0]) return logged(-1);
    const auto head = [&]() -> const char* {
        const char* h = std::strstr(reply, kSohAck);
        return h ? h : std::strstr(reply, kSohNak);
    };
    if (!head() || !std::strchr(head() + 2, EOT)) {
        const size_t used = std::strlen(reply);
        if (HardwareWaitFor(device->port_handle, device, eot, nullptr, nullptr, reply + used,
                            int(sizeof reply - used), 10) != 1)
            log_printf(3, 1, "", "POCSAGInitialize HardwareWaitFor timeout for extended data. [%s]",
                       reply);
    }
    if (!head()) {
        log_printf(3, 1, "", "POCSAG Query RESPONSE: %s", reply);
        return answer(-1);
    }
    return logged(POCSAGQueueCount(device, head()));
}

void tnpp_link_status(_hardware* transmitter, const char* received, int count) {
    if (!transmitter || !received || count <= 0) return;
    // An empty packet is acknowledged, an enquiry gets its EOT; anything else
    // is left for the terminal to send again.
    if (received[0] == paging::SOH) {
        SendDataToPort(transmitter, transmitter->port_handle, transmitter->port_number, "\x06", 1,
                       0);
        log_printf(3, 1, "", "TNPP Link status empty packet '%s' ACK'ed on %s", received,
                   transmitter->device_id);
    } else if (received[0] == paging::ENQ) {
        SendDataToPort(transmitter, transmitter->port_handle, transmitter->port_number, "\x04", 1,
                       0);
        log_printf(3, 1, "", "TNPP Link status check on %s", transmitter->device_id);
    } else {
        log_printf(3, 1, "", "TNPP Link status unknown value '%s' on %s", received,
                   transmitter->device_id);
    }
}

int BannerDialOutPort(const char* node_name) {
    const char* name = node_name ? node_name : "";
    const bool system_node = string_compare_n_trimmed(name, tio_server_node_name, 50) == 0;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (d->kind != kinds::dial_out_modem) continue;
        if (string_compare_n_trimmed(d->node_name, name, 16) == 0 ||
            (system_node && string_compare_n_trimmed(d->node_name, "server__bclient", 16) == 0))
            return int(d->port_number);
    }
    return -1;
}

void BannerDialOutPageFallback(long hardware_record, const char* pin, const char* pager_id,
                               const char* text, int size, int limit) {
    (void)pager_id;
    if (hardware_record <= 0 || db_hard_setcur(int(hardware_record)) <= 0) return;
    const _hard* rec = db_hard_record();
    if (!rec) return;
    // -1 is "no dial-out device"; 0 is the first port.
    if (BannerDialOutPort(wtc_node_name_trimmed) < 0) return;
    char code[11];
    string_copy_max(code, std::string(rec->device_type, 10).c_str(), int(sizeof code));
    if (!HardwareIsPagingDevice(code)) return;
    char phone[sizeof rec->pager_phone + 1];
    string_copy_max(phone, rec->pager_phone, int(sizeof phone));
    string_trim_blanks(phone);
    if (!phone[0]) return;
    char dial_out[sizeof rec->dial_out_text + 1];
    string_copy_max(dial_out, rec->dial_out_text, int(sizeof dial_out));
    char payload[346];
    string_copy_max(payload, text ? text : "", int(sizeof payload));
    HardwareQueueDialOutPage(1, hardware_record, payload, 345, pin ? pin : "", phone, dial_out,
                             wtc_node_name_trimmed, size, limit);
}
