// The device input reader (see input_reader.h).
//
// One call serves at most one device that has data: its bytes are read one
// at a time (the family's framing decides when an input is complete), with
// five seconds of silence ending the read, and at most about a buffer's
// worth of bytes, so a device that never stops talking cannot hold the
// banner thread; every wait takes the stop. Devices without data are only
// checked for silence: an input that promised to keep talking (ENQ, the
// desktop-client switch, contact boards and sound meters) and went quiet is
// closed and opened again, so a lost line comes back without an operator.
// A text input longer than the caller's buffer cannot be handed on whole: it
// is dropped up to its end (logged), never cut to a part that would pass for
// an input of its own.
//
// Divisions, in order: the framing rules over byte buffers; the reader (its
// byte reads and silence checks, a contact board's block, the reading of one
// device, the sound meters' readings) and BannerCheckNewData; the contact
// inputs seen and the sound-meter logs.
#include "engine/inputs/input_reader.h"

#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "database/link/packet.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/inputs/input_test_sources.h"
#include "engine/ports/device_ports.h"
#include "engine/state/banner_config.h"
#include "foundation/banner_waits.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/serial.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "platform/paths.h"

// ---- framing ----

InputFrame echostream_frame(const unsigned char* data, int count) {
    if (count <= 0) return InputFrame::more;
    const int header = data[0];
    switch (header) {
        case 3:
            return count >= 4 ? InputFrame::complete : InputFrame::more;
        case 17:
        case 19:
        case 28:
        case 31:
            return count >= 2 && count >= data[1] + 1 ? InputFrame::complete : InputFrame::more;
        case 114: {
            if (count < 2 || count < data[1] + 1) return InputFrame::more;
            if (count < 13) return InputFrame::more;
            const int type = data[12];
            // A packet of another type is not one this node reads: start again.
            return type == 2 || type == 60 || type == 62 || type == 65 ? InputFrame::complete
                                                                       : InputFrame::reset;
        }
        default:
            return InputFrame::drop_first;
    }
}

InputFrame acu_frame(const unsigned char* data, int count) {
    if (count <= 0) return InputFrame::more;
    switch (data[0]) {
        case 'A':
        case 'S':
            return count >= 52 ? InputFrame::complete : InputFrame::more;
        case '7':
        case '\\':
            return InputFrame::complete;
        default:
            return InputFrame::drop_first;
    }
}

int contact_changed_input(int stored, int present) {
    const int changed = (stored ^ present) & 0xff;
    for (int i = 0; i < 8; ++i)
        if (changed & (1 << i)) return i + 1;
    return 0;
}

bool text_input_complete(const char* text, int count, int end_character, int char_limit,
                         bool shooter) {
    if (count <= 0) return false;
    const char last = text[count - 1];
    bool ended;
    if (end_character > 0)
        ended = static_cast<unsigned char>(last) == end_character;
    else
        ended = last == '\r' || last == '\n' || (shooter && last == '$');
    if (!ended) return false;
    if (char_limit <= 0) return true;
    int cr = 0, lf = 0;
    for (int i = 0; i < count; ++i) {
        cr += text[i] == '\r';
        lf += text[i] == '\n';
    }
    return cr >= char_limit || lf >= char_limit;
}

bool xml_input_complete(const char* text) {
    if (!text) return false;
    if (strcasestr(text, "</event>") || strcasestr(text, "</heartbeat>")) return true;
    const char* first = strcasestr(text, "</info>");
    return first && strcasestr(first + 1, "</info>");
}

void text_input_clean(char* text) {
    for (char* p = text; *p; ++p)
        if (*p == '\b' || *p == 0x1b || *p == '\r' || *p == '\n') *p = ' ';
    string_trim_blanks(text);
    const char* start = text;
    while (*start == ' ') ++start;
    if (start != text) std::memmove(text, start, std::strlen(start) + 1);
}

bool sound_meter_digits(const char* text, unsigned char digits[4]) {
    if (!text) return false;
    const char* point = std::strchr(text, '.');
    const int whole = point ? int(point - text) : 0;
    if (!point || whole < 1 || whole > 3 || !std::isdigit(static_cast<unsigned char>(point[1])) ||
        point[2] != '\0')
        return false;
    for (int i = 0; i < whole; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    digits[0] = digits[1] = digits[2] = '0';
    for (int i = 0; i < whole; ++i) digits[3 - whole + i] = static_cast<unsigned char>(text[i]);
    digits[3] = static_cast<unsigned char>(point[1]);
    return true;
}

// ---- the reader ----

namespace {

constexpr int kReadSilenceMs = 5000;
// One call reads at most the caller's buffer and this much more of a device:
// no input that a family frames is longer than the buffer, so a device that
// sends more without completing one only chatters, and the node loop (and a
// Stop) must not wait for it to fall silent.
constexpr int kReadSlackBytes = 64;
// An input that outgrows the buffer is dropped whole: its end is looked for in
// a window of its last bytes, long enough for the longest end mark.
constexpr int kOverflowWindow = 32;
// While bytes are there at once no wait sees the stop: it is looked at every
// so many bytes instead.
constexpr int kStopLookBytes = 64;

long now_seconds() {
    long now = 0;
    banner_now_dtsec(&now, nullptr);
    return now;
}

bool same_code(int a, int b) {
    if (a == b) return true;
    char ca[11], cb[11];
    HardwareKindCode(ca, a);
    HardwareKindCode(cb, b);
    return std::strcmp(ca, cb) == 0;
}

// Bytes waiting on the device's port: -1 when the port failed.
int bytes_waiting(_hardware* d) {
    if (d->port_handle < 0) return 0;
    const int ready = port_bytes_ready(d, d->port_handle);
    if (ready != 0) return ready;
    int n = 0;
    if (ioctl(d->port_handle, FIONREAD, &n) != 0) return -1;
    return n;
}

// One byte, waiting at most wait_ms: 1, 0 on time-out, -1 on error. A port
// reported readable that then gives nothing has been closed by its peer (a
// network receiver gone away in the middle of an input): an error, not a
// reason to wait again, or the banner thread would spin on it for ever.
int read_byte(_hardware* d, unsigned char* byte, int wait_ms) {
    const int n = ReadDataFromPort(d, reinterpret_cast<char*>(byte), 1);
    if (n != 0) return n < 0 ? -1 : 1;
    if (wait_ms <= 0) return 0;
    const int r = banner_wait_ready(d->port_handle, platform::WaitOn::readable, wait_ms);
    if (r != 1) return r == 0 ? 0 : -1;
    const int again = ReadDataFromPort(d, reinterpret_cast<char*>(byte), 1);
    return again > 0 ? 1 : -1;
}

// One byte of the device: from a test source while one feeds its kind, else
// from its port (each EchoStream byte kept in the raw file when asked).
int next_byte(_hardware* d, int kind, unsigned char* byte, int wait_ms) {
    const int got = input_test_source_active(kind) ? input_test_source_byte(kind, byte)
                                                   : read_byte(d, byte, wait_ms);
    if (got == 1) input_raw_log(d, kind, *byte);
    return got;
}

void reopen(_hardware* d) {
    d->input_overflow = 0;  // a new connection starts a new input
    HardwareReportSystemAlerts(d);
    HardwareDisablePort(d, 1, 1);
    BannerOpenPort(d, 0);
}

// Silence checks of a device without data. True when it ends the walk.
void silence_check(_hardware* d, long* record_out) {
    const int kind = int(d->kind);
    const long now = now_seconds();
    const bool serial = TypeIsSerialInput(kind) || TypeIsXMLInput(kind);
    if (serial && !d->decommissioned) {
        if (d->enq_received && d->last_checkin + system_enq_timeout_minutes() * 60L < now) {
            log_printf(3, 1, "",
                       "BannerCheckNewData() deviceid='%s' no ENQ received within timeout %ld. "
                       "read=%d buffer=%s",
                       d->device_id, long(system_enq_timeout_minutes()), 0, "");
            d->last_checkin = int32_t(now);
            reopen(d);
        } else if (d->winclient && d->last_checkin + 60 < now) {
            log_printf(3, 1, "",
                       "BannerCheckNewData() deviceid='%s' no data received within timeout %ld.",
                       d->device_id, 60L);
            d->last_checkin = int32_t(now);
            reopen(d);
        }
        return;
    }
    if ((TypeIsSoundMeter(kind) || kind == kinds::wired_contact_in) && d->port_handle >= 0 &&
        !d->hold) {
        if (d->last_checkin == 0) {
            d->last_checkin = int32_t(now);
        } else if (d->last_checkin + 15 < now) {
            log_printf(3, 1, "",
                       "BannerCheckNewData() deviceid='%s' no data received closing port "
                       "last_received=%ld current=%ld.",
                       d->device_id, long(d->last_checkin), now);
            if (record_out) *record_out = d->record_number;
            d->last_checkin = int32_t(now);
            reopen(d);
        }
    }
}

// The slot-less contact input of the board that reads input (1-8) of the
// block device d read; none when no device answers to it.
_hardware* contact_input_device(const _hardware* d, int input) {
    for (_hardware* o = banner_get_hardware_list(); o; o = o->next)
        if (o->kind == kinds::wired_contact_in && !RecordHasMessageSlots(o) &&
            o->device_address == input && o->port_number == d->port_number &&
            o->ip_port == d->ip_port &&
            std::strncmp(o->ip_address, d->ip_address, sizeof o->ip_address) == 0)
            return o;
    return nullptr;
}

// A contact board's complete block in d->contact_buffer (its fill bytes),
// with the bits its driver read from it.
int contact_block(_hardware* d, const ContactBoardBlock& block, char* buffer, int size,
                  long* record_out) {
    const int present = block.inputs;
    const int length = d->contact_fill;
    std::memcpy(buffer, d->contact_buffer, size_t(size < length ? size : length));
    d->contact_fill = 0;
    BannerContactInputSeen(d, now_seconds());
    if (diagnostic_label_enabled("contact_in"))
        log_printf(3, 1, "", "Contact deviceid=%s out=%02x in=%02x last=%02x present=%02x",
                   d->device_id, block.outputs, block.inputs, d->contact_state, present);
    const bool starting = d->contact_startup < 5 && !d->skip;
    if (starting) {
        ++d->contact_startup;
        log_printf(3, 1, "", "Contact Input initial state (%d) for '%s' %02x.",
                   int(d->contact_startup), d->device_id, present);
    }
    const int stored = d->contact_state;
    if (stored == present) return 0;
    int result = 0;
    int kept = present;
    if (!starting) {
        // Every input that changed in the block is looked at, lowest first:
        // one that went back to rest (or that no device answers to) is taken
        // as it is, the first that became active is this call's input. One
        // that became active beside it keeps its old bit, so that the board's
        // next block reports it in turn: contacts that change together are
        // as many inputs, and none hides another.
        const long now = now_seconds();
        for (int input = 1; input <= 8; ++input) {
            const int bit = 1 << (input - 1);
            if (!((stored ^ present) & bit)) continue;
            _hardware* o = contact_input_device(d, input);
            if (!o) continue;
            const bool set = (present & bit) != 0;
            const bool active = (o->clock_format & 1) ? !set : set;
            if (result) {
                if (active) kept = (kept & ~bit) | (stored & bit);
                continue;
            }
            if (record_out) *record_out = o->record_number;
            if (o->busy_until + 1 < now && active) {
                result = 1;
                o->busy_until = int32_t(now);
            }
        }
    }
    d->contact_state = std::uint8_t(kept);
    return result;
}

// Kinds whose inputs are texts ended by a mark (a line end, an end
// character, an XML end tag), which can outgrow the buffer.
bool text_framed(int kind) {
    return !(kind == kinds::wired_contact_in || kind == kinds::sound_meter_ms6701 ||
             TypeIsACU(kind) || kind == kinds::echostream_receiver ||
             kind == kinds::echostream_en6040);
}

// One byte of an input too long for the buffer, kept in a short window at
// the buffer's start: true when it ends that input.
bool overflow_ended(_hardware* d, int kind, char* buffer, int* count, unsigned char byte,
                    int end_character) {
    if (*count >= kOverflowWindow) {
        std::memmove(buffer, buffer + *count - (kOverflowWindow - 1), kOverflowWindow - 1);
        *count = kOverflowWindow - 1;
    }
    buffer[(*count)++] = char(byte);
    buffer[*count] = '\0';
    if (kind == kinds::echostream_en6080) return byte == '\n';
    if (TypeIsXMLInput(kind)) {
        if (strcasestr(buffer, "</event>") || strcasestr(buffer, "</heartbeat>")) return true;
        if (!strcasestr(buffer, "</info>")) return false;
        if (d->input_overflow == 2) return true;
        d->input_overflow = 2;  // the first of the two
        *count = 0;
        buffer[0] = '\0';
        return false;
    }
    return text_input_complete(buffer, *count, end_character, 0, kind == kinds::shooter_detection);
}

// Reads one device until its input is complete or it falls silent.
int read_device(_hardware* d, int kind, char* buffer, int size, long* record_out, int end_character,
                int* count_out, int* bytes_out) {
    const bool labels = diagnostic_label_enabled("check_new_data") != 0;
    if (labels)
        log_printf(3, 1, "", "BannerCheckNewData Setting timeout for deviceid='%s' char_limit=%d.",
                   d->device_id, int(d->char_limit));
    int count = 0;
    int read = 0;
    bool complete = false;
    for (;;) {
        unsigned char byte = 0;
        // Silence is waited for only while an input is under way: bytes that
        // were all dropped, or a line end alone, leave nothing to wait for.
        const bool partial =
            count > 0 || d->contact_fill > 0 || d->reading_fill > 0 || d->input_overflow;
        const int got = next_byte(d, kind, &byte, partial ? kReadSilenceMs : 0);
        if (got == kTestSourceEnded || got < 0) d->input_overflow = 0;
        if (got == kTestSourceEnded) return 0;
        if (got < 0) {
            log_printf(3, 1, "", "BannerCheckNewData error deviceid='%s'", d->device_id);
            HardwareReportSystemAlerts(d);
            return 0;
        }
        if (got == 0 && !partial) return 0;
        if (got == 0) {
            d->input_overflow = 0;  // silence ends the input too long to keep
            if (record_out) *record_out = d->record_number;
            if (TypeIsSerialInput(kind) &&
                config_get_int(nullptr, "BANNER_CHECK_NEW_DATA_CLOSE_RS232_ON_TIMEOUT", 0) == 0) {
                log_printf(
                    3, 1, "",
                    "BannerCheckNewData() timeout not closing connection for %s read=%d '%s'",
                    d->device_id, count, buffer);
            } else if (kind == kinds::echostream_receiver || kind == kinds::echostream_en6040) {
                log_printf(3, 1, "", "BannerCheckNewData expired on deviceid='%s' read=%d '%s'",
                           d->device_id, count, buffer);
                reopen(d);
            } else if (kind == kinds::echostream_en6080) {
                reopen(d);
            } else {
                log_printf(3, 1, "", "BannerCheckNewData expired on deviceid='%s' read=%d '%s'",
                           d->device_id, d->contact_fill, "");
            }
            return 0;
        }
        if (bytes_out) ++*bytes_out;
        if (++read > size + kReadSlackBytes) {
            log_printf(3, 1, "",
                       "BannerCheckNewData() deviceid='%s' no complete input in %d bytes.",
                       d->device_id, read - 1);
            return 0;
        }
        // Bytes that keep coming are read without a wait: look at the stop.
        if (read % kStopLookBytes == 0 && banner_stop_requested()) banner_stop_came();
        HardwareClearSystemAlert(d);
        if (kind == kinds::wired_contact_in) {
            if (d->contact_fill >= int(sizeof d->contact_buffer)) d->contact_fill = 0;
            d->contact_buffer[d->contact_fill++] = byte;
            ContactBoardBlock block;
            const InputFrame f =
                device_drivers().contact_board_input(d->contact_buffer, d->contact_fill, &block);
            if (f == InputFrame::drop_first) {
                d->contact_fill = 0;
            } else if (f == InputFrame::reset) {
                log_printf(3, 1, "", "Contact invalid data - resetting input '%s' data=%s.",
                           d->device_id, "");
                d->contact_fill = 0;
            } else if (f == InputFrame::complete) {
                // Other devices of the board were served with this block.
                for (_hardware* o = banner_get_hardware_list(); o; o = o->next)
                    if (o != d && o->kind == kinds::wired_contact_in &&
                        o->port_number == d->port_number && o->device_address == d->device_address)
                        o->skip = 1;
                return contact_block(d, block, buffer, size, record_out);
            }
            continue;
        }
        if (kind == kinds::sound_meter_ms6701) {
            if (d->reading_fill >= int(sizeof d->reading)) d->reading_fill = 0;
            d->reading[d->reading_fill++] = byte;
            if (d->reading_fill > 17) {
                int start = 0;
                while (start < d->reading_fill && !(d->reading[start] & 0x80)) {
                    log_printf(3, 1, "", "sound meter syncing byte for deviceid='%s'",
                               d->device_id);
                    ++start;
                }
                std::memmove(d->reading, d->reading + start, size_t(d->reading_fill - start));
                d->reading_fill -= start;
                if (d->reading_fill > 17) {
                    const int n = d->reading_fill < size - 1 ? d->reading_fill : size - 1;
                    std::memcpy(buffer, d->reading, size_t(n));
                    buffer[n] = '\0';
                    d->reading_fill = 0;
                    complete = true;
                }
            }
            if (complete) break;
            continue;
        }
        if (TypeIsSerialInput(kind) && byte == 0) {
            if (labels)
                log_printf(3, 1, "",
                           "BannerCheckNewData() recevied NULL character skipping recv='%s'",
                           buffer);
            continue;
        }
        if (text_framed(kind) && !d->input_overflow && count >= size - 1) {
            // A text longer than the buffer cannot go on whole, and its last
            // part is no input of its own: it is dropped up to its end.
            d->input_overflow = TypeIsXMLInput(kind) && strcasestr(buffer, "</info>") ? 2 : 1;
            log_printf(3, 1, "",
                       "BannerCheckNewData() deviceid='%s' input longer than %d characters "
                       "dropped.",
                       d->device_id, size - 1);
        }
        if (d->input_overflow) {
            if (overflow_ended(d, kind, buffer, &count, byte, end_character)) {
                d->input_overflow = 0;
                count = 0;
                buffer[0] = '\0';
            }
            continue;
        }
        if (count >= size - 1) count = 0;  // a runaway packet: start again
        buffer[count++] = char(byte);
        buffer[count] = '\0';
        if (TypeIsACU(kind)) {
            const InputFrame f = acu_frame(reinterpret_cast<unsigned char*>(buffer), count);
            if (f == InputFrame::drop_first) {
                log_printf(3, 1, "", "Waiting to sync on start packet skipping, %02xh", byte);
                count = 0;
                continue;
            }
            if (f == InputFrame::complete) {
                if (buffer[0] == 'A' || buffer[0] == 'S') {
                    if (count_out) *count_out = 52;
                } else {
                    log_printf(3, 1, "", "Unknown ACU header %c", buffer[0]);
                }
                complete = true;
                break;
            }
            continue;
        }
        if (kind == kinds::echostream_receiver || kind == kinds::echostream_en6040) {
            InputFrame f = echostream_frame(reinterpret_cast<unsigned char*>(buffer), count);
            if (f == InputFrame::drop_first) {
                log_printf(3, 1, "", "EchoStream drop data not a header '%c'", buffer[0]);
                count = 0;
            } else if (f == InputFrame::reset) {
                count = 0;
            } else if (f == InputFrame::complete) {
                complete = true;
                break;
            }
            continue;
        }
        if (kind == kinds::echostream_en6080) {
            if (byte != '\n') continue;
            if (std::strcmp(buffer, "\r\n") != 0) {
                log_printf(3, 1, "", "BannerCheckNewData() recv='%s'", buffer);
                complete = true;
            }
            break;
        }
        if (TypeIsXMLInput(kind)) {
            d->last_checkin = int32_t(now_seconds());
            if (xml_input_complete(buffer)) {
                while (count > 0 && (buffer[count - 1] == '\r' || buffer[count - 1] == '\n'))
                    buffer[--count] = '\0';
                complete = true;
                break;
            }
            continue;
        }
        if (TypeIsSerialInput(kind) && byte == 0x05) {
            d->enq_received = 1;
            d->last_checkin = int32_t(now_seconds());
            if (labels)
                log_printf(
                    3, 1, "",
                    "BannerCheckNewData() recevied ENQ for RS232 device deviceid='%s' at %ld",
                    d->device_id, long(d->last_checkin));
            complete = true;
            break;
        }
        if (text_input_complete(buffer, count, end_character, d->char_limit,
                                kind == kinds::shooter_detection)) {
            if (d->char_limit > 0 && labels)
                log_printf(3, 1, "",
                           "BannerCheckNewData() deviceid='%s' multi mode (%d) buffer='%s'.",
                           d->device_id, int(d->char_limit), buffer);
            text_input_clean(buffer);
            if (!buffer[0]) {
                // The line end of the line before (CR LF): not an input.
                count = 0;
                continue;
            }
            complete = true;
            break;
        }
    }
    if (labels) log_printf(3, 1, "", "BannerCheckNewData done for deviceid='%s'.", d->device_id);
    if (complete && record_out) *record_out = d->record_number;
    return complete ? 1 : 0;
}

// A sound-meter reading of an IP speaker, carried in the work-queue record.
void ip_speaker_reading(_hardware* d) {
    const _wtc* w = db_wtc_record();
    if (!w) return;
    char text[sizeof w->dwc_data + 1] = {};
    std::memcpy(text, w->dwc_data, sizeof w->dwc_data);
    string_trim_blanks(text);
    if (diagnostic_label_enabled("soundmeter")) log_printf(3, 1, "", "soundmeter %s", text);
    unsigned char digits[4];
    if (sound_meter_digits(text, digits))
        std::memcpy(d->reading + 2, digits, 4);
    else
        log_printf(3, 1, "", "soundmeter bad reading '%s'", text);
}

std::string sound_meter_log_path(const _hardware* d) {
    char id[32];
    string_copy_max(id, d->device_id, int(sizeof id));
    string_trim_blanks(id);
    if (!platform::safe_file_name(id)) return "";
    return platform::rooted(std::string("/home/tollgar/log/soundmeter.") + id + ".snd");
}

}  // namespace

int BannerCheckNewData(int kind, char* buffer, int size, long* record_out, int end_character,
                       int* count_out, int* flag_out, int* bytes_out, long record_filter) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "BannerCheckNewData", "%d", kind);
    if (buffer && size > 0) std::memset(buffer, 0, size_t(size));
    if (record_out) *record_out = 0;
    if (count_out) *count_out = 0;
    if (flag_out) *flag_out = 0;
    if (bytes_out) *bytes_out = 0;
    if (!buffer || size <= 1 || !banner_get_hardware_list()) return 0;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) d->skip = 0;
    bool first_meter = true;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        const int dk = int(d->kind);
        if (!BannerIsInputDevice(d) && !TypeIsACU(dk)) break;
        if (kind == kinds::sound_meter_ip_speaker && dk == kinds::sound_meter_ip_speaker &&
            first_meter && !d->decommissioned) {
            first_meter = false;
            if (d->record_number > 0 && record_filter > 0) ip_speaker_reading(d);
        }
        if (banner_config.skip_opening_any_ports) return 0;
        if (d->decommissioned || d->follower || d->skip || !same_code(dk, kind)) continue;
        const int ready = input_test_source_active(dk) ? 1 : bytes_waiting(d);
        if (ready < 0) {
            log_printf(3, 1, "", "BannerCheckNewData error deviceid='%s' %s", d->device_id,
                       HardwareErrnoText(d));
            if (dk == kinds::sound_meter_ms6701) BannerSoundMeterLog(d, "-1\n", 3);
            reopen(d);
            continue;
        }
        if (ready == 0) {
            silence_check(d, record_out);
            continue;
        }
        if (dk == kinds::shooter_detection && d->winclient) {
            d->last_checkin = int32_t(now_seconds());
            const int n = ReadDataFromPort(d, buffer, size - 1);
            buffer[n > 0 ? n : 0] = '\0';
            if (record_out) *record_out = d->record_number;
            return 1;
        }
        return read_device(d, dk, buffer, size, record_out, end_character, count_out, bytes_out);
    }
    return 0;
}

void BannerContactInputSeen(_hardware* device, long time) {
    if (!device) return;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (d->kind != device->kind || RecordHasMessageSlots(d) ||
            d->port_number != device->port_number || d->ip_port != device->ip_port ||
            std::strncmp(d->ip_address, device->ip_address, sizeof d->ip_address) != 0)
            continue;
        d->last_checkin = int32_t(time);
        HardwareClearSystemAlert(d);
    }
}

void BannerSoundMeterLog(_hardware* device, const char* data, int length) {
    if (!device || !data || length <= 0) return;
    const std::string path = sound_meter_log_path(device);
    if (path.empty()) return;
    if (FILE* f = std::fopen(path.c_str(), "ab")) {
        std::fwrite(data, 1, size_t(length), f);
        std::fclose(f);
        chmod(path.c_str(), 0644);
    }
}

void BannerSoundMeterMark(long record_number) {
    const time_t now = time_t(platform::clock_time());
    tm local{};
    localtime_r(&now, &local);
    char line[32];
    const int n = int(std::strftime(line, sizeof line, "%Y%m%d %H%M\n", &local));
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (TypeIsSoundMeter(int(d->kind)) && d->record_number == record_number)
            BannerSoundMeterLog(d, line, n);
}
