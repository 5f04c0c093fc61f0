// The AND IP speaker sign and the AND contact modules (see ip_speaker.h).
//
// Every request is one GET on its own connection (device_http.h). The
// request texts are the device maker's and go as built here; only the bytes
// that would break or change a request line are percent-encoded in message
// texts and in the password. Request lines in log and trace lines never show
// the password. A device that answers with a status of refusal (a wrong
// password, a fault of its own) did not do what was asked: that is handled
// as a failed connection is, never as a success.
#include "drivers/media/ip_speaker.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "database/records/wtc_record.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "devices/type_predicates.h"
#include "drivers/links/device_http.h"
#include "drivers/signs/sign_driver_support.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "foundation/log.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "foundation/text.h"

namespace {

constexpr char ESC = 0x1b;
constexpr size_t kSignReply = 6000;
constexpr size_t kShortReply = 500;

// What a slot-text delivery keeps beside the page itself.
struct SlotState {
    char text = 'R';
    char background = 'K';
    int mask = 0;    // flasher bits
    int colour = 0;  // flasher colour index (0: none named)
};
using SpeakerSlots = std::array<SlotState, HARDWARE_SLOT_COUNT>;
std::map<std::string, SpeakerSlots> g_slots;

SpeakerSlots& slots_of(const _hardware* device) {
    return g_slots[std::to_string(device->record_number) + "/" + device->device_id];
}

bool tracing() {
    return banner_config.ipspeaker_debug != 0 || banner_debug_level > 1;
}

#define TRACE(...) \
    do { \
        if (tracing()) log_printf(3, 1, "", __VA_ARGS__); \
    } while (0)

// Work-queue sound codes that light flashers, and the bits they light.
struct FlashRow {
    int sound, mask;
};
constexpr FlashRow kFlashRows[] = {{8, 4}, {9, 2}, {10, 1}, {11, 6}, {12, 5}, {13, 3}, {14, 7}};

int flasher_mask(int sound) {
    for (const FlashRow& row : kFlashRows)
        if (row.sound == sound) return row.mask;
    return 0;
}

// "&val=": one character per light, bit 4 first; masks outside 1-7 are "000".
std::string flasher_value(int mask) {
    if (mask < 1 || mask > 7) return "000";
    std::string v;
    for (int bit : {4, 2, 1}) v += (mask & bit) ? 'F' : '0';
    return v;
}

std::string port_text(const _hardware* device) {
    return std::to_string(device->ip_port > 0 ? device->ip_port : 80);
}

// The password as one request value, encoded as the device reads its text
// (blank as '+', "&%#?+", controls and bytes above 0x7E percent-encoded,
// every other byte as it stands): a '#' cannot cut the request short (which
// leaves the bare reset request), a blank cannot break it and an '&' cannot
// add a parameter.
std::string password(const _hardware* device) {
    return url_escape(field_text(device->password, sizeof device->password), UrlKeep::speaker);
}

// The letter after the first ESC <code> of a text, or `fallback`.
char first_code_letter(const char* text, char code, char fallback) {
    for (const char* p = text; *p; ++p)
        if (p[0] == ESC && p[1] == code && p[2]) return p[2];
    return fallback;
}

// Markup holding ESC <code> <argument>.
bool holds_code(const char* text, char code, char argument) {
    for (const char* p = text; *p; ++p)
        if (p[0] == ESC && p[1] == code && p[2] == argument) return true;
    return false;
}

// A page holds a visible character: codes and blanks do not count
// (ESC t and ESC d take two characters, other codes three).
bool has_visible(const char* text) {
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < n;) {
        if (text[i] == ESC) {
            const char code = i + 1 < n ? text[i + 1] : 0;
            i += (code == 't' || code == 'd') ? 2 : 3;
        } else if (text[i] == ' ') {
            ++i;
        } else {
            return true;
        }
    }
    return false;
}

// Colour letters of the in-text codes ({color=...} and {bgcolor=...}).
struct ColourRow {
    const char* letters;
    const char* name;
};
constexpr ColourRow kTextColours[] = {
    {"A", "amber"},  {"BCDEFGHILMPSU", "green"}, {"K", "black"},
    {"N", "cyan"},   {"O", "orange"},            {"Y", "yellow"},
};
constexpr ColourRow kBackColours[] = {
    {"G", "green"}, {"A", "amber"}, {"Y", "yellow"}, {"O", "orange"},
    {"KBCDEFILMPSU", "black"}, {"N", "cyan"}, {"H", "white"},
};

const char* colour_from(const ColourRow* rows, size_t count, char letter) {
    for (size_t i = 0; i < count; ++i)
        if (letter && std::strchr(rows[i].letters, letter)) return rows[i].name;
    return "red";
}

// A device that did not take a request: the alert, the port closed for a
// later reopen and the server told the device is gone.
void device_failed(_hardware* device) {
    HardwareReportSystemAlerts(device);
    HardwareDisablePort(device, 1, 1);
    HardwareUpdateDeviceStatus(device, 2);
}

void connection_failed(_hardware* device, const devicehttp::Result& r) {
    log_printf(3, 1, "", "SystemSocketConnect() report error %s (%s)", HardwareErrnoText(device),
               r.error.c_str());
    device_failed(device);
}

// A reply that refuses the request (`what` names it).
void log_refused(const _hardware* device, const char* what, const devicehttp::Result& r) {
    log_printf(3, 1, "", "IPSPEAKER %s refused by deviceid='%s': HTTP status %d", what,
               device->device_id, r.status);
}

void connection_ok(_hardware* device) {
    HardwareClearSystemAlert(device);
    HardwareUpdateDeviceStatus(device, 5);
}

devicehttp::Result request(_hardware* device, const std::string& target, size_t limit) {
    return devicehttp::get(device->ip_address, port_text(device), target, limit);
}

void send_flashers(_hardware* device, const std::string& target) {
    TRACE("IPSPEAKER flash %s.", devicehttp::masked(target).c_str());
    const devicehttp::Result r = request(device, target, kShortReply);
    if (!r.connected) {
        log_printf(3, 1, "", "SystemSocketConnect() report error %s (%s)",
                   HardwareErrnoText(device), r.error.c_str());
        HardwareDisablePort(device, 1, 1);
    } else if (r.refused()) {
        log_refused(device, "flashers", r);
        HardwareDisablePort(device, 1, 1);
    }
}

// Sends the sign message (when there is one) and then the flashers request
// (when there is one); a sign message that fails or is refused stops both.
void deliver(_hardware* device, int flags, const std::string& sign,
             const std::optional<std::string>& flashers) {
    if (!sign.empty()) {
        const devicehttp::Result r = request(device, sign, kSignReply);
        if (!r.connected) {
            connection_failed(device, r);
            return;
        }
        if (r.refused()) {
            log_refused(device, "message", r);
            device_failed(device);
            return;
        }
        connection_ok(device);
        TRACE("IPSPEAKER message [%d] type=%02xh %s.", int(SystemGetBannerPid()), flags,
              devicehttp::masked(sign).c_str());
        TRACE("send_to_ipspeaker_device() SystemSocketReadTimeout() deviceid='%s' %s",
              device->device_id, r.reply.c_str());
    }
    if (flashers) send_flashers(device, *flashers);
}

std::string base(const _hardware* device, const char* path) {
    return std::string(path) + "&password=" + password(device);
}

}  // namespace

const char* IPSpeakerColorName(char letter) {
    static constexpr ColourRow kNames[] = {{"E", "blue"},  {"G", "green"},  {"H", "white"},
                                           {"K", "black"}, {"N", "cyan"},   {"O", "orange"},
                                           {"Y", "yellow"}};
    return colour_from(kNames, std::size(kNames), letter);
}

std::string IPSpeakerSpeedParameter(const char* text, bool autosplit) {
    for (const char* p = text; *p; ++p) {
        if (p[0] != ESC || p[1] != 's' || !p[2]) continue;
        const int s = p[2] >= '0' && p[2] <= '9' ? p[2] - '0' : 0;
        char buffer[32];
        if (autosplit)
            std::snprintf(buffer, sizeof buffer, "&still_ms=%d", s * 1000);
        else
            std::snprintf(buffer, sizeof buffer, "&speed=%d", std::max(10 - s, 3));
        return buffer;
    }
    return "";
}

bool HardwareDeviceHasIP(const _hardware* device) {
    return device && device->ip_address[0] != 0 && device->ip_address[0] != ' ';
}

int IPSpeakerConvertText(_hardware* device, const char* text, std::string& output, int size,
                         bool* pause_first) {
    (void)device;
    if (!text) text = "";
    char colour = first_code_letter(text, 'C', 'R');
    char background = first_code_letter(text, 'B', 'K');
    const size_t limit = size > 20 ? size_t(size - 20) : 0;
    const size_t start = output.size();
    signdriver::MarkupReader in(text);
    while (!in.done() && output.size() - start < limit) {
        const unsigned char c = in.take();
        if (c == ESC) {
            const unsigned char code = in.take();
            switch (code) {
            case 'C': {
                const char letter = char(in.take());
                if (letter && letter != colour) {
                    output += std::string("{color=") +
                              colour_from(kTextColours, std::size(kTextColours), letter) + "}";
                    colour = letter;
                }
                break;
            }
            case 'B': {
                const char letter = char(in.take());
                if (letter && letter != background) {
                    output += std::string("{bgcolor=") +
                              colour_from(kBackColours, std::size(kBackColours), letter) + "}";
                    background = letter;
                }
                break;
            }
            case 't':
                if (output.size() == start && pause_first) *pause_first = true;
                output += "{pause=2}";
                break;
            case 'X':
                in.skip(1);
                output += "X:+";
                break;
            case 'G': {
                std::string graphic;
                in.take_graphic(graphic);
                for (char g : graphic) output += g == ' ' ? std::string("+") : std::string(1, g);
                break;
            }
            case 'L': in.skip(2); break;
            case 'M': case 'F': case 'J': case 's': case 'x': in.skip(1); break;
            case 'Q': in.skip(1); return 1;
            case 'c': return 0;
            default: break;  // any other code letter is dropped
            }
            continue;
        }
        // The bytes that would end, split or change the request are encoded;
        // a blank stays "+" as the device expects.
        const char byte = char(c);
        output += url_escape(std::string_view(&byte, 1), UrlKeep::speaker);
    }
    return 1;
}

void ip_speaker_reset() {
    g_slots.clear();
}

int send_to_ipspeaker_device(_hardware* device, const char* text, int slot, int flags,
                             const SignRun& run) {
    signdriver::trace_start("send_to_ipspeaker_device", "flags=%x", flags);
    if (!text) text = "";
    if (!HardwareDeviceHasIP(device)) {
        signdriver::trace_return("send_to_ipspeaker_device", 0);
        return 0;
    }
    bool pause_first = false;  // reset for every delivery
    const int sound = run.sound;
    SpeakerSlots& slots = slots_of(device);
    const int slot_count = std::min<int>(device->slot_count, HARDWARE_SLOT_COUNT);
    std::string sign;
    std::optional<std::string> flashers;
    auto unsupported = [&] {
        log_printf(3, 1, "", "IPSPEAKER unsupported command (message_type=%xh) %s", flags,
                   device->device_id);
        signdriver::trace_return("send_to_ipspeaker_device", 0);
        return 0;
    };

    if (flags & kDeliverCheck) {
        const devicehttp::Result r = request(device, base(device, "/readinputs?"), kShortReply);
        if (!r.connected) {
            connection_failed(device, r);
            return 0;
        }
        if (!r.answered) {
            log_printf(3, 1, "", "send_to_ipspeaker_device() check connection nothing deviceid='%s' '%d'",
                       device->device_id, 0);
            return 0;
        }
        if (r.refused()) {
            log_refused(device, "check", r);
            device_failed(device);
            return 0;
        }
        if (r.reply.find(" 200 OK") != std::string::npos) connection_ok(device);
        TRACE("send_to_ipspeaker_device() check connection returned '%s'", r.reply.c_str());
        return 1;
    }
    if (flags & kDeliverMessage) {
        TRACE("IPSPEAKER received msg for slot=%d flash=%x '%s'.", slot, sound, text);
        if (device->lines && slot >= 0 && slot < HARDWARE_SLOT_COUNT) {
            signdriver::store_slot_line(device, slot, text);
            SlotState& s = slots[size_t(slot)];
            s.text = first_code_letter(text, 'C', 'R');
            s.background = first_code_letter(text, 'B', 'K');
            s.mask = flasher_mask(sound);
            // The colour byte is not among what the display hands a family
            // (SignRecordText): the work queue's record, which is the record
            // being shown, holds it.
            const _wtc* w = db_wtc_record();
            s.colour = w ? w->reserved_166[0] : 0;
        }
        if (flags & kDeliverContactOn) {
            log_printf(3, 1, "", "IPSPEAKER AVPA contact output ON.");
            BannerSetupANDGPIO(device, 1);
        }
        signdriver::trace_return("send_to_ipspeaker_device", 0);
        return 0;
    }
    if (flags & kDeliverSequence) {
        std::string sequence = signdriver::sequence_field(run.sequence ? run.sequence : "",
                                                          int(sizeof(_wtc::dwc_sequence)), 31);
        TRACE("IPSPEAKER SEQUENCE first_seq=%d '%s'.", sequence.empty() ? 0 : sequence[0],
              sequence.c_str());
        int mask = 0;
        if (!sequence.empty() && sequence[0] == 'J') {
            sequence.erase(0, 1);
            mask = 7;
        }
        std::vector<int> entries;
        for (char e : sequence) {
            const int s = e - '0';
            if (int(entries.size()) >= slot_count) break;
            if (s < 0 || s >= slot_count) continue;
            entries.push_back(s);
        }
        for (int s : entries) mask |= slots[size_t(s)].mask;
        int colour = 0;
        for (size_t s = 0; s < entries.size() && !colour; ++s) colour = slots[s].colour;
        std::string f = base(device, "/setflashers?") + "&val=" + flasher_value(mask);
        if (const char* name = colour > 0 ? system_color_name(colour) : nullptr; name && *name)
            f += std::string("/") + name;
        flashers = f + "&brightness=full";
        if (device->lines && !entries.empty()) {
            bool autosplit = false, visible = false;
            for (int s : entries) {
                const char* page = hardware_slot_line(device, s);
                if (!page) page = "";
                if (holds_code(page, 'M', '!') && !holds_code(page, 'F', '8') &&
                    !holds_code(page, 'F', '9'))
                    autosplit = true;
                if (has_visible(page)) visible = true;
            }
            std::string pages;
            for (size_t i = 0; i < entries.size(); ++i) {
                const SlotState& s = slots[size_t(entries[i])];
                const char* page = hardware_slot_line(device, entries[i]);
                if (i > 0) pages += "++|++";
                pages += std::string("{color=") + IPSpeakerColorName(s.text) + "}{bgcolor=" +
                         IPSpeakerColorName(s.background) + "}";
                if (!IPSpeakerConvertText(device, page ? page : "", pages, 6000,
                                          i == 0 ? &pause_first : nullptr))
                    return unsupported();
            }
            const SlotState& first = slots[size_t(entries[0])];
            const char* first_page = hardware_slot_line(device, entries[0]);
            sign = base(device, "/signmsg?") + (visible ? "&loops=0" : "&loops=1") +
                   "&font=dotum_bold" + (autosplit ? "&autosplit=1&splitting=2" : "") +
                   "&color=" + IPSpeakerColorName(first.text) + "&bgcolor=" +
                   IPSpeakerColorName(first.background) +
                   IPSpeakerSpeedParameter(first_page ? first_page : "", autosplit) +
                   "&prio=1&text=" + pages;
        }
    } else if (flags == kDeliverBackground) {
        std::string image;
        IPSpeakerConvertText(device, text, image, 6000);
        sign = "/signmsg?&loops=0&image=" + image + "&password=" + password(device);
        log_printf(3, 1, "", "Background Image Command %s", devicehttp::masked(sign).c_str());
    } else if (flags & kDeliverClear) {
        TRACE("IPSPEAKER clear sign '%s'", text);
        std::string body;
        if (!IPSpeakerConvertText(device, text, body, 6000, &pause_first)) return unsupported();
        sign = base(device, "/signmsg?") + "&loops=1&font=dotum_bold&prio=1&text=" + body;
        for (SlotState& s : slots) s.mask = 0;
        flashers = base(device, "/setflashers?") + "&val=" + flasher_value(sound);
    } else if (flags & kDeliverFlashers) {
        TRACE("IPSPEAKER received raw for slot=%d flash=%x msg=%s.", slot, sound, text);
        if (slot >= 0 && slot < slot_count) slots[size_t(slot)].mask = 0;
        int mask = 0;
        for (const SlotState& s : slots) mask |= s.mask;
        flashers = base(device, "/setflashers?") + "&val=" + flasher_value(mask) +
                   "&intended_device=" + field_text(device->second_address, sizeof device->second_address);
    } else if (flags & kDeliverReset) {
        // The reset is written and the connection closed at once: the
        // device restarts and its answer is not waited for.
        const std::string reset = base(device, "/signmsg?");
        TRACE("IPSPEAKER message [%d] type=%02xh %s.", int(SystemGetBannerPid()), flags,
              devicehttp::masked(reset).c_str());
        if (devicehttp::send_only(device->ip_address, port_text(device), reset))
            connection_ok(device);
        else
            connection_failed(device, {});
        signdriver::trace_return("send_to_ipspeaker_device", 0);
        return 0;
    } else if (flags & kDeliverFlashersOnly) {
        TRACE("send_to_ipspeaker_device() FLASH only ");
        flashers = base(device, "/setflashers?") + "&val=" + flasher_value(flasher_mask(sound)) +
                   "&brightness=full";
    } else if (flags == kDeliverContactOff) {
        log_printf(3, 1, "", "IPSPEAKER AVPA contact output OFF.");
        BannerSetupANDGPIO(device, 0);
        signdriver::trace_return("send_to_ipspeaker_device", 0);
        return 0;
    } else {
        if (banner_config.ipspeaker_debug != 0 || banner_debug_level != 0)
            log_printf(3, 1, "", "IPSPEAKER raw data %s.", text);
        std::string body;
        if (!IPSpeakerConvertText(device, text, body, 6000, &pause_first)) return unsupported();
        sign = base(device, "/signmsg?") + "&loops=1&color=" +
               IPSpeakerColorName(first_code_letter(text, 'C', 'R')) + "&font=dotum_bold" +
               IPSpeakerSpeedParameter(text, false) + "&prio=1&text=" + body;
    }
    if (!sign.empty() && pause_first) sign += "&pauseseconds=2&pausefirst=1";
    deliver(device, flags, sign, flashers);
    signdriver::trace_return("send_to_ipspeaker_device", 0);
    return 0;
}

namespace {

// The shared failure of the contact-module requests.
int and_failed(_hardware* device, const devicehttp::Result* r) {
    if (r)
        connection_failed(device, *r);
    else
        device_failed(device);
    return -1;
}

}  // namespace

int BannerSetupANDGPIO(_hardware* device, int state) {
    if (!HardwareDeviceHasIP(device)) return and_failed(device, nullptr);
    const std::string digits{char('0' + ((state >> 1) & 1)), char('0' + (state & 1))};
    const std::string target = base(device, "/setoutputs?") + "&value=" + digits;
    const devicehttp::Result r = request(device, target, kShortReply);
    if (!r.connected) return and_failed(device, &r);
    if (r.refused()) {
        log_refused(device, "outputs", r);
        return and_failed(device, nullptr);
    }
    log_printf(3, 1, "", "%s [%d] set %s", device->device_id, int(SystemGetBannerPid()),
               digits.c_str());
    connection_ok(device);
    TRACE("Sending: %s", devicehttp::masked(target).c_str());
    if (tracing() || r.reply.find("code=") != std::string::npos)
        log_printf(3, 1, "", "BannerSetupANDGPIO() Response: deviceid='%s' %s", device->device_id,
                   r.reply.c_str());
    return 1;
}

int BannerMonitorAND(_hardware* device) {
    if (!HardwareDeviceHasIP(device)) return and_failed(device, nullptr);
    const devicehttp::Result r = request(device, base(device, "/readinputs?"), kShortReply);
    if (!r.connected) return and_failed(device, &r);
    if (r.refused()) {
        log_refused(device, "inputs", r);
        return and_failed(device, nullptr);
    }
    connection_ok(device);
    TRACE("BannerMonitorAND() SystemSocketReadTimeout() deviceid='%s' %s", device->device_id,
          r.reply.c_str());
    return 1;
}

void ip_speaker_record(_hardware* device, const SignRecordText& record) {
    log_printf(3, 1, "", "New message '%s'", record.kind_code);
    send_to_ipspeaker_device(device, record.message, record.slot, record.flags,
                             signdriver::run_of(record));
}

// The node's own work on the speaker sign (see SignFamily).
std::string ip_speaker_sequence_text(const _hardware*, std::span<const int> slots,
                                     bool with_extra, std::string* labels) {
    return markup_sign_sequence_text(slots, 'J', with_extra, labels);
}

int ip_speaker_check_ask(_hardware* device) {
    send_to_ipspeaker_device(device, "", 0, kDeliverStatusAsk, SignRun{});
    log_printf(5, 1, "tgbanner", "board_verify_write %s", HardwareReportPort(device));
    return 1;
}

int ip_speaker_check_answer(_hardware* device, int, int) {
    device->verify &= uint8_t(~0x30);
    // The speaker answers on its connection, which is closed after.
    std::array<char, 2001> answer{};
    const int n = SystemSocketReadTimeout(device->port_handle, answer.data(), 2000, 5);
    if (n <= 0) log_printf(3, 1, "", "board_verify_read timeout for %s", device->device_id);
    HardwareDisablePort(device, 0, 0);
    return n > 0 ? 1 : -1;
}

int ip_speaker_reconnect(_hardware* device) {
    return send_to_ipspeaker_device(device, "", 0, kDeliverCheck, SignRun{});
}

// --- The row ------------------------------------------------------------------

constexpr SignFamily ip_speaker_family = [] {
    SignFamily row = text_sign_row(TypeIsANDIPSpeakerSign);
    row.by_record_kind = ip_speaker_record;
    row.sequence_text = ip_speaker_sequence_text;
    row.check_ask = ip_speaker_check_ask;
    row.check_answer = ip_speaker_check_answer;
    row.reconnect = ip_speaker_reconnect;
    row.queued_update = sign_speaker_queued_update;
    // Over the network: its driver sets the connection up.
    row.serial_mode = kSerialOwnSetup;
    row.keeps_lines = true;
    row.monitored = true;
    return row;
}();
