// Shared pieces of the serial sign drivers (see sign_driver_support.h).
#include "drivers/signs/sign_driver_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "database/records/wtc_record.h"
#include "devices/sign_characters.h"
#include "devices/sign_markup.h"
#include "devices/type_predicates.h"
#include "drivers/signs/sign_delivery.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/sign/engine_services.h"
#include "engine/text/sign_buffers.h"
#include "foundation/log.h"
#include "foundation/serial.h"
#include "foundation/strings.h"

namespace signdriver {

void MarkupReader::take_graphic(std::string& out, SignFamilyCode family, size_t limit) {
    char name[20];
    pos += SignCopyToReturn(text + pos, name, int(sizeof name));
    // The argument opens with the graphic pair's byte (1 or 2): a control
    // byte, which like every other one means nothing here and must not cut
    // the frame. A letter beyond ASCII goes as the family writes it.
    for (const char* c = name; *c && out.size() < limit; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (SignMarkupIgnored(byte)) continue;
        if (const char* written = sign_extended_text(byte, family))
            out += written;
        else
            out += char(byte);
    }
}

bool MarkupReader::take_clock(char* time12, char* time24, char* date, char* date6) {
    // The splitter stops at the end of a short text, so a cut argument never
    // reads past the NUL; it leaves the outputs empty where the text ran out.
    const int used = SignSplitClockArgument(text + pos, time12, time24, date, date6);
    pos += used;
    return used >= 22;
}

int weekday_of(const char* d) {
    if (!d || std::strlen(d) < 8) return 0;
    for (int i = 0; i < 8; ++i)
        if (d[i] < '0' || d[i] > '9') return 0;
    int y = (d[0] - '0') * 1000 + (d[1] - '0') * 100 + (d[2] - '0') * 10 + (d[3] - '0');
    const int m = (d[4] - '0') * 10 + (d[5] - '0');
    const int day = (d[6] - '0') * 10 + (d[7] - '0');
    if (m < 1 || m > 12) return 0;
    // Sakamoto's method.
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3) y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + day) % 7;
}

void trace_start(const char* name, const char* format, ...) {
    if (!diagnostic_label_enabled("function_start")) return;
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log_printf(1, 1, name, "%s", text);
}

void trace_return(const char* name, int result) {
    if (diagnostic_label_enabled("function_return")) log_printf(4, 0, name, "%d", result);
}

bool port_write(_hardware* device, const char* bytes, int length, WriteFailure failure,
                const char* what) {
    // The line's pacing: the wait the write before set.
    device_wait(device, 0);
    if (SendDataToPort(device, device->port_handle, device->port_number, bytes, length, 0) >= 0) {
        // A sign that answers nothing is there when its line took a write.
        if (HardwareTroubleEnd(device) == TroubleEnd::by_write) HardwareClearSystemAlert(device);
        return true;
    }
    log_printf(3, 1, "", "SendDataToPort() %s %s", what, HardwareErrnoText(device));
    if (failure != WriteFailure::logged) port_failed(device, failure == WriteFailure::line_down);
    return false;
}

bool port_write(_hardware* device, const std::string& bytes, WriteFailure failure,
                const char* what) {
    return port_write(device, bytes.data(), int(bytes.size()), failure, what);
}

TroubleEnd trouble_by_write(const _hardware*) {
    return TroubleEnd::by_write;
}

TroubleEnd trouble_by_answer(const _hardware*) {
    return TroubleEnd::by_answer;
}

TroubleEnd trouble_by_answer_when_verified(const _hardware* device) {
    return device->verify & 0x01 ? TroubleEnd::by_answer : TroubleEnd::by_write;
}

void drop_waiting_answers(_hardware* device) {
    device_wait(device, 0);
    char chunk[100];
    while (ReadDataFromPort(device, chunk, int(sizeof chunk)) > 0) {
    }
}

WriteFailure report_mode_failure(int report_mode) {
    return report_mode == 2 ? WriteFailure::line_down : WriteFailure::logged;
}

void port_failed(_hardware* device, bool alert) {
    HardwareDisablePort(device, 1, 1);
    if (alert) HardwareReportLineDown(device);
}

bool port_closed(_hardware* device, const char* writer) {
    if (device->port_handle >= 0) return false;
    if (!device->closed_write_logged) {
        device->closed_write_logged = 1;
        log_printf(3, 1, "", "%s() port closed, nothing written: %s", writer,
                   HardwareReportPort(device));
    }
    return true;
}

void store_slot_line(_hardware* device, int slot, const char* text) {
    if (!device->lines || slot < 0 || slot >= HARDWARE_SLOT_COUNT) return;
    if (!text) text = "";
    // A line holds the room its family's row gave it (every text a display
    // record carries, for a family that sends its lines later); what is cut
    // off never reaches the sign, so the cut is said in the log.
    const int room = device->lines->size;
    const size_t length = std::strlen(text);
    if (length >= size_t(room))
        log_printf(3, 1, "", "store_slot_line() %s slot %d text of %d characters cut to %d",
                   device->device_id, slot, int(length), room - 1);
    std::snprintf(device->lines->line[slot], size_t(room), "%s", text);
}

void sound_text(char* text, int size, const std::string& command) {
    if (!text || size < 1) return;
    text[0] = '\0';
    string_append_max(text, command.c_str(), size);
}

std::string hex2(int value) {
    char t[4];
    std::snprintf(t, sizeof t, "%02X", value & 0xFF);
    return t;
}

int address_or(const _hardware* device, int fallback) {
    const int a = device ? int(device->device_address) : -1;
    return a >= 0 && a <= 255 ? a : fallback;
}

std::string sequence_field(const char* field, int size, int limit) {
    std::string out;
    for (int i = 0; i < size && i < limit && field[i]; ++i) out += field[i];
    return out;
}

std::string run_sequence(const _hardware* device, const SignRun& run) {
    return sequence_field(run.sequence ? run.sequence : "", int(sizeof(_wtc::dwc_sequence)),
                          int(device->slot_count));
}

}  // namespace signdriver

void text_sign_show(_hardware* device, int slot, int flags, int sound_code) {
    device->pending_sound = sound_code;
    // Through the owning node as every sign's message goes: one the node
    // never got is owed to its slot.
    signdelivery::forward_to_owner(device, sign_text_buffers().markup, slot, flags);
}

void text_sign_clear(_hardware* device, const SignClear& clear) {
    switch (clear.step) {
        case kClearMemory: {
            // The sign empties its texts.
            const char empty[3] = {SIGN_ESC, 'c', 0};
            engine_services().send_to_banner_node(device, empty, 0, kDeliverCommand);
            break;
        }
        case kClearDefaultMessage:
            // The node shows its own default on an empty text.
            engine_services().send_to_banner_node(device, "", 0, kDeliverClear);
            break;
        case kClearReset: {
            // The reset is left in the engine's markup; the clear that
            // follows a reset writes its own frames.
            const char reset[3] = {SIGN_ESC, 'R', 0};
            sign_text_set(sign_text_buffers().markup, reset);
            break;
        }
        default:
            break;
    }
}

void text_sign_record_logged(_hardware*, const SignRecordText& record) {
    log_printf(3, 1, "", "New message '%s'", record.kind_code);
}

void rss_output_record(_hardware*, const SignRecordText& record) {
    log_printf(3, 1, "", "New RSS message '%s'", record.kind_code);
}

// The node's own work on these signs, in sign markup through the node that
// owns them.
void text_sign_set_clock(_hardware* device, const SignClockTime& time) {
    char frame[64];
    std::snprintf(frame, sizeof frame, "%c%c%s,%s,%s", SIGN_ESC, 'T', time.hh_mm_ampm, time.hhmm,
                  time.yyyymmdd ? time.yyyymmdd : "");
    engine_services().send_to_banner_node(device, frame, 0, kDeliverCommand);
}

void text_sign_run_sequence(_hardware* device, const char* sequence) {
    // An RCD sign runs the pages its sequence names (ESC Q) as well.
    if (sequence[0]) engine_services().send_to_banner_node(device, sequence, -1, kDeliverSequence);
}

std::string markup_sign_sequence_text(std::span<const int> slots, char extra, bool with_extra,
                                      std::string* labels) {
    // RCD signs number their pages by digit as the other text signs do.
    std::string digits;
    if (with_extra && extra) digits += extra;
    for (const int slot : slots) digits += char('0' + slot);
    if (labels) *labels = digits;
    return "\x1bQ" + digits;
}

std::string text_sign_sequence_text(const _hardware*, std::span<const int> slots, bool with_extra,
                                    std::string* labels) {
    return markup_sign_sequence_text(slots, 0, with_extra, labels);
}

void text_sign_soft_reset(_hardware* device) {
    engine_services().send_to_banner_node(device, "\x1br", 0, kDeliverCommand);
}

int text_sign_sound(char* text, int size, _hardware*, int code) {
    const bool tone = code == 1 || code == 2;
    signdriver::sound_text(text, size, tone ? std::string{SIGN_ESC, 'S', char('0' + code)} : "");
    return tone ? code : 0;
}

int text_sign_check_logged(_hardware* device) {
    log_printf(5, 1, "tgbanner", "board_verify_write %s", HardwareReportPort(device));
    return 0;
}

int markup_sign_check_ask(_hardware* device, MarkupSignWriter writer) {
    writer(device, "", 0, kDeliverStatusAsk, 3, SignRun{});
    log_printf(5, 1, "tgbanner", "board_verify_write %s", HardwareReportPort(device));
    return 1;
}

int markup_sign_check_answer(_hardware* device, MarkupSignDataWriter data_writer) {
    device->verify &= uint8_t(~0x30);
    if (data_writer(device, "", 1, 3) == 0) return 1;
    log_printf(3, 1, "", "board_verify_read timeout for %s", device->device_id);
    return -1;
}

int markup_sign_test_message(_hardware* device, MarkupSignWriter writer) {
    // The test runs alone, in slot 0.
    return writer(device, sign_text_buffers().markup, 0, kDeliverMessage, 2, SignRun{"0", 0});
}

// --- The rows -----------------------------------------------------------------

// A sign speaker is asked nothing: its check is only logged.
int text_sign_queued_update(int flags) {
    return flags != kDeliverSequence ? 1 : 0;
}

int sign_speaker_queued_update(int flags) {
    return flags != kDeliverSequence && flags != kDeliverFlashers ? 1 : 0;
}

constexpr SignFamily algo_sign_speaker_family = [] {
    SignFamily row = text_sign_row(TypeIsAlgoSignSpeaker);
    row.queued_update = sign_speaker_queued_update;
    row.by_record_kind = text_sign_record_logged;
    row.check_ask = text_sign_check_logged;
    // Over the network: its driver sets the connection up.
    row.serial_mode = kSerialOwnSetup;
    row.keeps_lines = true;
    row.monitored = true;
    return row;
}();

constexpr SignFamily rss_output_family = [] {
    SignFamily row = text_sign_row(TypeIsRssOutput);
    row.by_record_kind = rss_output_record;
    row.keeps_lines = true;
    row.queued_update = text_sign_queued_update;
    // The feed is written again after a clock frame.
    row.clock_updates = true;
    return row;
}();

namespace {

int text_or_rcd_sign(int kind) {
    return TypeIsTextSign(kind) || TypeIsRcdSign(kind) ? 1 : 0;
}

}  // namespace

// The signs it takes (Inova, Digital Display, IP Displays) are on the
// network, their drivers set their connections up. Every text queued for
// them but a run sequence is followed by their slots.
constexpr SignFamily text_sign_family = [] {
    SignFamily row = text_sign_row(text_or_rcd_sign);
    row.serial_mode = kSerialOwnSetup;
    row.keeps_lines = true;
    row.monitored = true;
    row.queued_update = text_sign_queued_update;
    return row;
}();

// An Inova sign is such a sign that also takes its slots again after its
// clock was set.
constexpr SignFamily inova_sign_family = [] {
    SignFamily row = text_sign_family;
    row.is = TypeIsInova;
    row.clock_updates = true;
    return row;
}();
