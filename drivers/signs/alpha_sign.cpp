// The Alpha and BetaBrite sign writer and display rows (see alpha_sign.h).
//
// The frame is addressed to the sign (check_frame_address) before it goes
// out; each write waits for the sign to have taken the bytes before it
// (signdriver::port_write, through the device's wait), and a failed write
// closes the port with a report instead of leaving half a frame on the line.
//
// Divisions:
//   frames        a record's frames after its text, the clear steps and the
//                 memory configuration
//   encoding      the neutral sign text into the Adaptive and BetaBrite
//                 buffers (alpha_item)
//   the writer    send_to_banb_device, the shows, the record, the clears,
//                 the encoder's entry and the two texts
//   node's work   the clock, the run sequence, the lost-connection texts,
//                 a frame as it is, the reset, the check, the test message,
//                 the fallback's show through the node
//   the rows      the Alpha, BetaBrite, Alpha clock and fallback rows
#include "drivers/signs/alpha_sign.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "devices/hardware_names.h"
#include "devices/sign_characters.h"
#include "devices/sign_markup.h"
#include "devices/type_predicates.h"
#include "drivers/signs/adaptive_frame.h"
#include "drivers/signs/sign_delivery.h"
#include "drivers/signs/sign_driver_support.h"
#include "drivers/signs/sign_writers.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/sign/engine_services.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/sign_text_run.h"
#include "engine/state/sign_text_items.h"
#include "engine/text/sign_buffers.h"
#include "engine/text/sign_variables.h"
#include "foundation/log.h"

using namespace signdelivery;

namespace {

constexpr char SOH = 0x01, STX = 0x02, ETX = 0x03, EOT = 0x04, TAB = 0x09, CR = 0x0D, ESC = 0x1B;

// The frames of an Alpha or BetaBrite sign after a record's text: the run
// sequence, the speaker frame of the record's sound byte, the blanking of
// the files the sequence leaves out.
void adaptive_frames(_hardware* device, const char* sequence, int flags, int sound) {
    const int slots = int(device->slot_count);
    if (flags & (kDeliverClear | kDeliverMessage | kDeliverSequence)) {
        std::string frame = sign_frame_head(device) + "E.SL";
        if (sequence[0] && slots > 0) {
            if (flags & kDeliverClear)
                frame += 'A';
            else
                for (int i = 0; i < slots && sequence[i]; ++i) frame += sequence[i];
        }
        frame += EOT;
        sign_writers().send_to_banb(device, frame.c_str(), -1, kDeliverCommand);
    }
    if (sound) {
        // The sound byte is the sound code of this one frame: the device's
        // pending code is spent with it. The frame's sending keeps the sign
        // busy for the sound's time.
        device->pending_sound = 0;
        const std::string speaker = adaptive_speaker_frame(device, sound);
        if (!speaker.empty())
            sign_writers().send_to_banb(device, speaker.c_str(), -1, kDeliverCommand);
    }
    if (flags & kDeliverSequence) {
        std::string frame = sign_frame_lead(device);
        int written = 0;
        for (int i = 0; i < slots; ++i) {
            const char label = char('A' + i);
            if (std::strchr(sequence, label)) continue;
            if (written++ > 0) frame += ETX;
            frame += STX;
            frame += 'A';
            frame += label;
            frame += ESC;
            frame += 'b';
            frame += TAB;
        }
        frame += EOT;
        if (written > 0) sign_writers().send_to_banb(device, frame.c_str(), -1, kDeliverCommand);
    }
}

// The clear frames of an Alpha or BetaBrite sign.

constexpr int kExtraFileSize = 200;  // the file after the slots' files

// A frame as a sign text buffer holds it: what would not fit is dropped.
std::string bounded(std::string frame) {
    if (frame.size() > size_t(SIGN_TEXT_SIZE) - 1) frame.resize(size_t(SIGN_TEXT_SIZE) - 1);
    return frame;
}

// One entry of the memory configuration.
template <typename... Args>
std::string memory_entry(const char* format, Args... args) {
    char entry[64];
    std::snprintf(entry, sizeof entry, format, args...);
    return entry;
}

// The memory configuration: "E$", a text file per slot and the file after
// them, in the slots' protection; the Adaptive frame also configures the
// picture files of a kind with room for them. Empty on the wireless
// quick-configuration route, whose signs keep their memory.
std::string memory_frame(const _hardware* device, const SignClear& clear, bool betabrite) {
    if (BannerWirelessQuickConfig(device)) return "";
    const char protection = clear.keypad_unlocked ? 'U' : 'L';
    const device_kind_row& row = device_kind_table[int(device->kind)];
    const int slots = int(device->slot_count);
    const int text_size = row.capacity - 11;
    std::string frame = sign_frame_head(device) + "E$";
    for (int n = 0; n < slots; ++n)
        frame += memory_entry("%cA%c%04XFFFE", 'A' + n, protection, unsigned(text_size) & 0xFFFF);
    frame += memory_entry("%cA%c%04XFFFE", sign_file_label_after_slots(device), protection,
                          unsigned(kExtraFileSize));
    if (!betabrite && ((row.slot_field >> 8) & 0xFF) != 0 &&
        row.memory_bytes - slots * text_size > 0)
        for (int j = 0; j < 2 * slots; ++j)
            frame += memory_entry("%cD%c%02X%02X%s", sign_file_label_second_after_slots(device) + j,
                                  protection, unsigned(row.height_dots) & 0xFF,
                                  unsigned(row.picture_width_dots) & 0xFF, "4000");
    return bounded(frame + EOT);
}

std::string run_sequence_frame(const _hardware* device) {
    return adaptive_frame(device, "E.SLA");
}

// A clear step of an Alpha or BetaBrite sign.
void adaptive_clear(_hardware* device, const SignClear& clear, bool betabrite) {
    const SignWriters& writers = sign_writers();
    const bool quick = BannerWirelessQuickConfig(device) != 0;
    switch (clear.step) {
        case kClearMemory:
            writers.send_to_banb(device, memory_frame(device, clear, betabrite).c_str(), 0,
                                 kDeliverCommand);
            break;
        case kClearDefaultMessage: {
            // The first line of the default message in file A, with the run
            // sequence of that file after it; its letters beyond ASCII in
            // the sign's codes, as a message's text.
            std::string frame = sign_frame_head(device) + "AA" +
                                sign_text_extended(clear.default_line, sign_extended_alpha) + EOT;
            if (!quick) frame += std::string(5, SOH) + run_sequence_frame(device);
            writers.send_to_banb(device, bounded(frame).c_str(), 0, kDeliverClear);
            // A sign configured for the wireless quick set-up took no run
            // sequence with the message: it gets one of its own.
            if (quick)
                writers.send_to_banb(device, run_sequence_frame(device).c_str(), 0, kDeliverClear);
            break;
        }
        case kClearNewMessagePicture: {
            // The picture is shown from the file after the slots' files.
            const std::string frame =
                sign_frame_head(device) + "A" + sign_file_label_after_slots(device) + EOT;
            writers.send_to_banb(device, frame.c_str(), 0, kDeliverCommand);
            break;
        }
        case kClearLostConnection: {
            // The sign's timer: after so many seconds without the server it
            // shows its lost-connection message ("T000": never).
            char timer[8];
            std::snprintf(timer, sizeof timer, "T%03x", clear.lost_connection_seconds & 0xFFF);
            writers.send_to_banb(device, (sign_frame_head(device) + timer + EOT).c_str(), 0,
                                 kDeliverCommand);
            break;
        }
        case kClearReset:
            // "E$" empties the memory configuration.
            writers.send_to_banb(device, (sign_frame_head(device) + "E$" + EOT).c_str(), 0,
                                 kDeliverCommand);
            break;
        default:
            break;
    }
}

// The encoding of the neutral sign text (sign_text_items.h) into this
// family's buffers.

constexpr char COLOUR = 0x1C;  // Adaptive: a colour code follows

// The speed byte of speeds 1 to 8.
constexpr char kAlphaSpeeds[8] = {0x19, 0x19, 0x18, 0x18, 0x17, 0x16, 0x15, 0x15};
// The position codes of fill, middle, bottom and top.
constexpr char kAlphaPositions[4] = {'0', ' ', '&', '"'};

struct AlphaState {
    bool double_width = false;
    int colour = 0;
};
AlphaState g_alpha;

// The family's two texts of the last formatting (each SIGN_TEXT_SIZE bytes
// with the NUL, as every sign text).
char g_adaptive_text[SIGN_TEXT_SIZE];
char g_betabrite_text[SIGN_TEXT_SIZE];

// The variables of the Adaptive text (the sign's own time, date and
// temperature codes) and of the BetaBrite's, which has no temperature; the
// signature and the Adaptive graphic are written apart.
constexpr char kAlphaDate[] = {0x0b, '0', 0};
constexpr SignVariableTexts kBetaBriteVariables = sign_variable_texts({
    {SignVariable::Number, kVariableOwnText},
    {SignVariable::Unknown, kVariableOwnText},
    {SignVariable::Graphic, kVariableOwnText},
    {SignVariable::Count, "#"},
    {SignVariable::CountDown, "#"},
    {SignVariable::Language, " "},
    {SignVariable::Time, "\x13"},
    {SignVariable::Date, kAlphaDate},
});
constexpr SignVariableTexts kAlphaVariables = [] {
    SignVariableTexts texts = kBetaBriteVariables;
    texts[std::size_t(SignVariable::Temperature)] = "\x08\x1d";
    return texts;
}();

// The text of one item in one of the two buffers; the BetaBrite text differs
// from the Adaptive one in its colour codes, its blank positions, and where
// a code has no BetaBrite form.
void alpha_item(const SignTextItem& it, char* buffer, bool betabrite) {
    switch (it.kind) {
        case SignItem::Begin:
            if (it.flag) return;  // the heads are kept
            buffer[0] = '\0';
            sign_text_append_char(buffer, SOH);
            sign_text_append_char(buffer, sign_frame_type_code(it.value != 0));
            sign_text_append(buffer, "00");
            sign_text_append_char(buffer, STX);
            sign_text_append(buffer, "A ");
            return;
        case SignItem::Prologue: {
            // Fonts without a position of their own show the mode without one.
            const int font = it.font;
            const bool blank = betabrite ? font == '6' || font == '8' || font == '9'
                                         : font == '2' || font == '4' || font == '7' ||
                                               font < '1' || font > '9';
            sign_text_append(buffer, std::string{SIGN_ESC, blank ? ' ' : kAlphaPositions[it.position]} +
                               sign_mode_table[it.row].alpha);
            return;
        }
        case SignItem::Font:
            if (it.flag) {
                sign_text_append(buffer, sign_font_alpha_codes(it.value, betabrite));
            } else if (it.value == 'L') {
                sign_text_append(buffer,
                       "\x1d"
                       "11");
            } else {
                // Every other font ends double width first.
                if (g_alpha.double_width)
                    sign_text_append(buffer,
                           "\x1d"
                           "10");
                sign_text_append(buffer, it.value == 'B' ? "\x12" : "\x11");
            }
            return;
        case SignItem::Speed:
            sign_text_append_char(buffer, kAlphaSpeeds[it.value - 1]);
            return;
        case SignItem::Colour:
            sign_text_append(buffer, std::string(1, COLOUR) + alpha_colour_code(it.value, betabrite));
            return;
        case SignItem::LineBreak:
            sign_text_append_char(buffer, CR);
            return;
        case SignItem::Mode:
            // Hold marks: once the Adaptive text holds one, every mode has one.
            if (std::strchr(g_adaptive_text, TAB) || it.flag) sign_text_append(buffer, "\t");
            sign_text_append(buffer, std::string{SIGN_ESC, kAlphaPositions[it.position]});
            sign_text_append(buffer, sign_mode_table[it.row].alpha);
            return;
        case SignItem::Char: {
            if (const char* extended =
                    sign_extended_text(static_cast<unsigned char>(it.value), sign_extended_alpha))
                sign_text_append(buffer, extended);
            else
                sign_text_append_char(buffer, it.value);
            return;
        }
        case SignItem::Variable: {
            // A variable's own text (the launcher's name, a reference's text)
            // writes its letters beyond ASCII as a character of the text does.
            const std::string own = sign_text_extended(it.text, sign_extended_alpha);
            if (it.variable == SignVariable::Signature) {
                // The launcher's name behind a red bar, a green X and a red
                // bar; the current colour follows again.
                const std::string c(1, COLOUR);
                sign_text_append(buffer, c + alpha_colour_code('R', betabrite) + "|" + c +
                                             alpha_colour_code('G', betabrite) + "X" + c +
                                             alpha_colour_code('R', betabrite) + "|" + c +
                                             alpha_colour_code(g_alpha.colour, betabrite) + own);
            } else if (it.variable == SignVariable::Graphic && !betabrite) {
                // The Adaptive sign shows the graphic's file; BetaBrite its name.
                sign_text_append(buffer,
                                 std::string{0x14, sign_file_label_second_after_slots(nullptr)});
            } else {
                SignTextItem mapped = it;
                mapped.text = own;
                sign_variable_append(buffer, mapped,
                                     betabrite ? kBetaBriteVariables : kAlphaVariables);
            }
            return;
        }
        case SignItem::Slot:
            if (strnlen(buffer, 7) >= 7) buffer[6] = char('A' + it.value);
            return;
        case SignItem::Close:
            sign_text_append_char(buffer, EOT);
            return;
        case SignItem::Screen:
            // The message's font, then red.
            sign_text_append(buffer, sign_font_alpha_codes(it.font, betabrite));
            sign_text_append(buffer, std::string{COLOUR, '1'});
            return;
        case SignItem::ScreenText:
            // A group's name in amber; a letter beyond ASCII in the sign's code.
            if (it.flag) sign_text_append(buffer, std::string{COLOUR, betabrite ? '8' : '3'});
            sign_text_append(buffer, sign_text_extended(it.text, sign_extended_alpha));
            return;
        case SignItem::ScreenEnd:
            return;
        case SignItem::Background:
        case SignItem::Justify:
        case SignItem::Walk:
        case SignItem::Wrap:
        case SignItem::TextEnd:
            return;
    }
}

}  // namespace

void send_to_banb_device(_hardware* device, const char* text, int slot, int flags) {
    if (!device || !text) return;
    const int length = int(std::strlen(text));
    if (length > kTextMax) {
        log_printf(3, 1, "", "send_to_banb_device() length to big (%d)", length);
        return;
    }
    if (length == 0) return;
    std::string frame(text);
    check_frame_address(device, frame.data());
    if (!own_device(device)) {
        if (length >= kTextMax) {
            log_printf(3, 1, "", "---> ERROR to many characters in send_to_banb_device %d", length);
            return;
        }
        // The frame goes with the sign's address and type code in place.
        sign_frame_set_type_code(frame.data(), device);
        forward_to_owner(device, frame.c_str(), slot, flags);
        return;
    }
    if (banner_debug_level > 1)
        log_printf(3, 1, "", "send_to_banb_device() fd=%d '%s' '%s'.", device->port_handle,
                   device->device_id, frame.c_str());
    if (signdriver::port_closed(device, "send_to_banb_device")) return;
    switch (device->device_route) {
        case 0: {
            const char sync[5] = {0x01, 0x01, 0x01, 0x01, 0x01};
            const char nul[5] = {};
            if (!signdriver::port_write(device, device->kind == kinds::alpha_clock ? nul : sync, 5,
                                        signdriver::WriteFailure::close_port, "sync report error"))
                return;
            size_t at = 0;
            if (frame.size() > 5 && frame[5] == 'I' && frame.size() > 11) {
                if (!signdriver::port_write(device, frame.data(), 11,
                                            signdriver::WriteFailure::close_port,
                                            "graphic report error"))
                    return;
                // The rest waits for the sign to have taken the head.
                device_set_wait(device, 11, 200);
                at = 11;
            }
            if (!signdriver::port_write(device, frame.data() + at, int(frame.size() - at),
                                        signdriver::WriteFailure::close_port, "data report error"))
                return;
            break;
        }
        case 1: {
            std::string escaped(size_t(12000), '\0');
            HardwareEscapeControlText(frame.c_str(), escaped.data(), int(escaped.size()));
            if (!signdriver::port_write(device, escaped.c_str(), int(std::strlen(escaped.c_str())),
                                        signdriver::WriteFailure::close_port, "report error"))
                return;
            break;
        }
        case 2:
        case 3:
        case 4:
            return;
        default:
            log_printf(3, 1, "", "send_to_banb_device() %s unsupported", device->device_id);
            return;
    }
    device_set_wait(device, length, -1);
    BannerSignSoundBusy(frame.c_str(), device);
}

// An Alpha sign reads the Adaptive frames, a BetaBrite sign its own: a frame
// of the other protocol would show garbage. Both play the message's sound.
void alpha_sign_show(_hardware* device, int slot, int flags, int sound_code) {
    device->pending_sound = sound_code;
    sign_writers().send_to_banb(device, adaptive_sign_text(), slot, flags);
}

void betabrite_sign_show(_hardware* device, int slot, int flags, int sound_code) {
    device->pending_sound = sound_code;
    sign_writers().send_to_banb(device, betabrite_sign_text(), slot, flags);
}

void adaptive_sign_record(_hardware* device, const SignRecordText& record) {
    log_printf(3, 1, "", "New message '%s'", record.kind_code);
    if (record.flags != kDeliverSequence)
        sign_writers().send_to_banb(device, record.message, record.slot, record.flags);
    // A text alone leaves the run sequence ("E.SL") to a record after it;
    // its sound still goes with it.
    const int runs = record.text_alone ? record.flags & ~kDeliverMessage : record.flags;
    adaptive_frames(device, record.sequence, runs, record.sound);
}

void alpha_sign_clear(_hardware* device, const SignClear& clear) {
    adaptive_clear(device, clear, false);
}

void betabrite_sign_clear(_hardware* device, const SignClear& clear) {
    adaptive_clear(device, clear, true);
}

namespace {

// Whether the Adaptive and the BetaBrite text of this formatting are full:
// their next item would leave no room for the frame's end.
bool g_frame_full[2];

// One item of one of the two texts, within its frame: the last byte of the
// buffer is kept for the EOT that ends the frame. An item that would take
// it is left out whole, and so is every item after it but the frame's end:
// an alert longer than its frame stops at its last whole letter or code
// (logged) instead of losing its EOT, which would run the sign's next frame
// into it.
void alpha_item_within_frame(const SignTextItem& it, char* buffer, bool betabrite) {
    bool& full = g_frame_full[betabrite ? 1 : 0];
    if (it.kind == SignItem::Begin) full = false;
    if (it.kind == SignItem::Begin || it.kind == SignItem::Slot || it.kind == SignItem::Close) {
        alpha_item(it, buffer, betabrite);
        return;
    }
    if (full) return;
    const size_t before = strnlen(buffer, SIGN_TEXT_SIZE);
    alpha_item(it, buffer, betabrite);
    if (strnlen(buffer, SIGN_TEXT_SIZE) <= size_t(SIGN_TEXT_SIZE) - 2) return;
    buffer[before] = '\0';
    full = true;
    log_printf(3, 1, "",
               "alpha_sign_encode() %s text longer than its frame: it stops after %d bytes",
               betabrite ? "BetaBrite" : "Adaptive", int(before));
}

}  // namespace

void alpha_sign_encode(const SignTextItems& items) {
    for (const SignTextItem& it : items) {
        // Both texts are written item by item: a BetaBrite mode follows the
        // hold marks of the Adaptive text so far.
        alpha_item_within_frame(it, g_adaptive_text, false);
        alpha_item_within_frame(it, g_betabrite_text, true);
        if (it.kind == SignItem::Walk) g_alpha = AlphaState{};
        if (it.kind == SignItem::Colour) g_alpha.colour = it.value;
        if (it.kind == SignItem::Font && !it.flag) g_alpha.double_width = it.value == 'L';
    }
}

const char* adaptive_sign_text() {
    return g_adaptive_text;
}

const char* betabrite_sign_text() {
    return g_betabrite_text;
}

char* adaptive_sign_buffer() {
    return g_adaptive_text;
}

char* betabrite_sign_buffer() {
    return g_betabrite_text;
}

// The node's own work on an Alpha or BetaBrite sign: each frame is built in
// a buffer of its own, addressed to the sign.
namespace {

constexpr int kRouteUnsupported = 5;

void send_frame(_hardware* device, const std::string& command) {
    sign_writers().send_to_banb(device, adaptive_frame(device, command).c_str(), 0,
                                kDeliverCommand);
}

// The family's lost-server notice (its frames as the server formatted
// them), on an open port.
void adaptive_lost(_hardware* device, const char* text) {
    if (signdriver::port_closed(device, "adaptive_lost")) return;
    sign_writers().send_to_banb(device, text, 0, kDeliverCommand);
}

}  // namespace

void adaptive_sign_set_clock(_hardware* device, const SignClockTime& time) {
    if (device->device_route == kRouteUnsupported) {
        log_printf(3, 1, "", "set_board_time() %s unsupported", device->device_id);
        return;
    }
    const int kind = int(device->kind);
    // An A-Series sign shows the seconds too.
    const char* shown =
        kind == kinds::alpha_a_series || kind == kinds::alpha_a_series_red ? time.hhmmss
                                                                             : time.hhmm;
    send_frame(device, "E&" + std::to_string(time.day_of_week));
    send_frame(device, std::string("E'") + (device->clock_format ? "M" : "S"));
    send_frame(device, std::string("E ") + shown);
    // The date as MMDDYY.
    const std::string yymmdd = time.yymmdd ? time.yymmdd : "";
    const std::string date = yymmdd.size() >= 6
                                 ? yymmdd.substr(2, 2) + yymmdd.substr(4, 2) + yymmdd.substr(0, 2)
                                 : std::string();
    send_frame(device, "E;" + date);
    if (diagnostic_label_enabled("set_board_time"))
        log_printf(3, 1, "", "set_board_time() %s %s", device->device_id, shown);
}

void alpha_clock_set_clock(_hardware* device, const SignClockTime& time) {
    send_frame(device, std::string("E ") + time.hhmm);
}

void adaptive_sign_run_sequence(_hardware* device, const char* sequence) {
    sign_writers().send_to_banb(device, sequence, -1, kDeliverSequence);
}

std::string adaptive_sign_sequence_text(const _hardware* device, std::span<const int> slots,
                                        bool with_extra, std::string* labels) {
    std::string letters;
    if (const char extra = sign_file_label_after_slots(device); with_extra && extra)
        letters += extra;
    for (const int slot : slots) letters += char('A' + slot);
    if (labels) *labels = letters;
    return std::string(5, SOH) + adaptive_frame(device, "E.SL" + letters);
}

void alpha_sign_lost_connection(_hardware* device, const char* text) {
    adaptive_lost(device, text);
}

void betabrite_sign_lost_connection(_hardware* device, const char* text) {
    adaptive_lost(device, text);
}

void adaptive_sign_write_frame(_hardware* device, const char* frame, int slot) {
    sign_writers().send_to_banb(device, frame, slot, kDeliverCommand);
}

void adaptive_sign_soft_reset(_hardware* device) {
    send_frame(device, "E,");
}

int adaptive_sign_check_ask(_hardware* device) {
    // A sign behind another node or a converter is not asked.
    if (device->device_route > 1) return 0;
    send_frame(device, "F*");
    device_set_wait(device, 0, 2500);
    log_printf(5, 1, "tgbanner", "board_verify write %s", HardwareReportPort(device));
    return 1;
}

int adaptive_sign_test_message(_hardware* device) {
    const char* text = adaptive_sign_text();
    sign_writers().send_to_banb(device, text, 0, kDeliverMessage);
    if (banner_debug_level > 0) log_printf(3, 1, "", "MSG '%s'", text);
    return 0;
}

void alpha_sign_queued_text(const _hardware* device, std::string& text, int) {
    if (int(device->kind) == kinds::alpha_a_series_red) adaptive_force_red(text);
}

int is_alpha_clock(int kind) {
    return kind == kinds::alpha_clock ? 1 : 0;
}

void adaptive_through_node(_hardware* device, int slot, int flags, int sound_code) {
    // The rows that show through the node have no encoder of their own: the
    // Alpha encoder has the formatting first.
    sign_text_run_encode(alpha_sign_encode);
    device->pending_sound = sound_code;
    forward_to_owner(device, adaptive_sign_text(), slot, flags);
}

// --- The rows -------------------------------------------------------------------

namespace {

// The Alpha and the BetaBrite rows differ in their kinds, texts, clears and
// lost-connection texts; the line and every other step are the Adaptive ones.
constexpr SignFamily adaptive_row(int (*is)(int), decltype(SignFamily::show) show,
                                  decltype(SignFamily::clear) clear, const char* (*text)(),
                                  decltype(SignFamily::lost_connection) lost_connection) {
    return SignFamily{.is = is,
                      .show = show,
                      .by_record_kind = adaptive_sign_record,
                      .clear_steps = kAdaptiveClearSteps,
                      .clear = clear,
                      .encode = alpha_sign_encode,
                      .speed = 9600,
                      .serial_mode = kSerial7E2,
                      .monitored = true,
                      .texts_alone = true,
                      .system_alert = kSignSystemAlert,
                      .trouble_end = signdriver::trouble_by_write,
                      .text = text,
                      .set_clock = adaptive_sign_set_clock,
                      .run_sequence = adaptive_sign_run_sequence,
                      .sequence_text = adaptive_sign_sequence_text,
                      .lost_connection = lost_connection,
                      .write_frame = adaptive_sign_write_frame,
                      .soft_reset = adaptive_sign_soft_reset,
                      .check_ask = adaptive_sign_check_ask,
                      .check_answer = adaptive_sign_check_answer,
                      .test_message = adaptive_sign_test_message,
                      .sound = adaptive_sign_sound,
                      .idle_letter = kAdaptiveIdleLetter,
                      // Such a sign runs its slots by their letters: the
                      // test's slot runs once the sequence names it.
                      .test_runs_sequence = true};
}

int any_kind(int) {
    return 1;
}

}  // namespace

constexpr SignFamily alpha_sign_family = [] {
    SignFamily row = adaptive_row(TypeIsAlphaSign, alpha_sign_show, alpha_sign_clear,
                                  adaptive_sign_text, alpha_sign_lost_connection);
    row.queued_text = alpha_sign_queued_text;
    // The A-Series and Eclipse signs keep no new-message picture file.
    row.lacks_extra_file = TypeIsAlphaEclipseOrASeries;
    return row;
}();

constexpr SignFamily betabrite_sign_family =
    adaptive_row(TypeIsBetaBrite, betabrite_sign_show, betabrite_sign_clear, betabrite_sign_text,
                 betabrite_sign_lost_connection);

// The clock display shows what the fallback hands it; the node sets its time
// and writes a record's clock frame as it is.
constexpr SignFamily alpha_clock_family{.is = is_alpha_clock,
                                        .show = adaptive_through_node,
                                        .serial_mode = kSerial7E2,
                                        .system_alert = kSignSystemAlert,
                                        .trouble_end = signdriver::trouble_by_write,
                                        .set_clock = alpha_clock_set_clock,
                                        .write_frame = adaptive_sign_write_frame};

constexpr SignFamily adaptive_fallback_family{.is = any_kind, .show = adaptive_through_node};
