// The Phoenix sign writer and display rows (see phoenix_sign.h).
//
// A sequence names its slots by letters from 'B'; a letter that names no
// slot of the sign is logged and passed over, never used as an index.
#include "drivers/signs/phoenix_sign.h"

#include <cstring>
#include <string>

#include "devices/sign_characters.h"
#include "devices/sign_markup.h"
#include "devices/type_predicates.h"
#include "drivers/signs/sign_delivery.h"
#include "drivers/signs/sign_driver_support.h"
#include "drivers/signs/sign_writers.h"
#include "engine/hardware/hardware_list.h"
#include "engine/display/display_command.h"
#include "engine/state/device_drivers.h"
#include "engine/state/sign_text_items.h"
#include "engine/text/sign_buffers.h"
#include "foundation/log.h"
#include "foundation/strings.h"

using namespace signdelivery;

namespace {

// Each model's text as its encoder wrote it: the display sends it.
char g_phoenix_text[SIGN_TEXT_SIZE];
char g_phoenix5010_text[SIGN_TEXT_SIZE];

}  // namespace

// The Phoenix pairs: an attribute byte (colour and background) and the
// character's code in its font.

char phoenix_colour_code(int letter, int background) {
    int code = 0x03;
    if (letter == 'G' || letter == 'L' || letter == 'O')
        code = 0x02;
    else if (letter == 'K')
        code = 0x00;
    else if (letter == 'M' || letter == 'S' || letter == 'W')
        code = 0x20;
    else if (letter == 'P' || letter == 'R')
        code = 0x01;
    if (background == 'A' || background == 'Y')
        code += 0x0C;
    else if (background == 'G' || background == 'L')
        code += 0x08;
    else if (background == 'P' || background == 'R')
        code += 0x04;
    return char(code);
}

int phoenix_char_code(int c, int font) {
    c &= 0xFF;
    if (font == 'B' || font == 'L') c = (c + 0x80) & 0xFF;  // the double-width fonts
    switch (c) {
        case ' ':
            return 0x3A;
        case ':':
            return 0x20;
        case '[':
            return 0x0E;
        case ']':
            return 0x1E;
        case '_':
            return 0x12;
        default:
            return c;
    }
}

// The attribute byte as it goes into a NUL-terminated sign text: black on no
// background (0) would end the text there, so it becomes the sign's own
// colour; the callers that write a letter in it write a blank instead.
char phoenix_text_attribute(int colour, int background) {
    const char code = phoenix_colour_code(colour, background);
    return code == 0 ? char(kPhoenixPlainAttribute) : code;
}

void phoenix_pair_append(char* buffer, int c, int colour, int font, int background) {
    // A letter in black on the sign's dark face shows as a blank.
    if (phoenix_colour_code(colour, background) == 0) c = ' ';
    sign_text_append_char(buffer, phoenix_text_attribute(colour, background));
    sign_text_append_char(buffer, phoenix_char_code(c, font));
}

void phoenix_pairs_append(char* buffer, int size, const char* text, const char* colors,
                          const char* fonts, int background) {
    if (!buffer || !text) return;
    (void)size;  // every sign buffer is SIGN_TEXT_SIZE bytes; the append is bounded by it
    for (int i = 0; text[i]; ++i) {
        const int colour = colors && colors[i] ? colors[i] : 0;
        const int font = fonts && fonts[i] ? fonts[i] : 0;
        phoenix_pair_append(buffer, static_cast<unsigned char>(text[i]), colour, font, background);
    }
}

void send_to_phoenix_device(_hardware* device, const char* text, int slot, int flags) {
    if (!device || !text || !text[0]) return;
    const int length = int(std::strlen(text));
    if (length > kTextMax) {
        log_printf(3, 1, "", "send_to_phoenix_device() length to big (%d)", length);
        return;
    }
    if (!own_device(device)) {
        if (length >= kTextMax)
            log_printf(3, 1, "", "---> ERROR to many characters in send_to_phoenix_device %d",
                       length);
        else
            forward_to_owner(device, text, slot, flags);
        return;
    }
    if (signdriver::port_closed(device, "send_to_phoenix_device")) return;
    const std::string lead(15, char(0xAA));
    if (flags & kDeliverDirect) {
        if (signdriver::port_write(device, lead.data(), 15, signdriver::WriteFailure::close_port))
            signdriver::port_write(device, text, length, signdriver::WriteFailure::close_port);
        return;
    }
    if (flags & kDeliverPhoenixSlots) {
        const std::string head = lead + char(0xBB);
        if (!signdriver::port_write(device, head.data(), int(head.size()),
                                    signdriver::WriteFailure::close_port) ||
            !signdriver::port_write(device, text, length, signdriver::WriteFailure::close_port))
            return;
        if (!device->lines) {
            log_printf(3, 1, "", "---> ERROR board_messages is NULL");
        } else {
            for (int i = 3; i < length; i += 2) {
                const int slot_index = text[i] - 'B';
                // A letter that names no slot of the device is passed over.
                if (slot_index < 0 || slot_index >= int(device->slot_count)) {
                    log_printf(3, 1, "", "send_to_phoenix_device() slot letter %d ignored",
                               int(text[i]));
                    continue;
                }
                char* line = device->lines->line[slot_index];
                if (line[0]) line[1] = text[i];
                if (!signdriver::port_write(device, line, int(std::strlen(line)),
                                            signdriver::WriteFailure::close_port))
                    return;
            }
        }
        const char tail[2] = {char(0xBF), char(0xB1)};
        signdriver::port_write(device, tail, 2, signdriver::WriteFailure::close_port);
        return;
    }
    // The line holds every text the writer takes (the row's line_size).
    if (slot >= 0 && slot < int(device->slot_count) && device->lines)
        string_copy_max(device->lines->line[slot], text, device->lines->size);
}

// Each model reads its own frames: the 5010 has a buffer of its own.
void phoenix_sign_show(_hardware* device, int slot, int flags, int) {
    sign_writers().send_to_phoenix(device, g_phoenix_text, slot, flags);
}

void phoenix5010_sign_show(_hardware* device, int slot, int flags, int) {
    sign_writers().send_to_phoenix(device, g_phoenix5010_text, slot, flags);
}

namespace {

// The run sequence frame of a record that carries one: the slot letters of
// the sequence (the whole sequence at once: slot 'B').
void phoenix_frame(_hardware* device, char* sequence, int flags) {
    if (!(flags & (kDeliverClear | kDeliverMessage | kDeliverSequence))) return;
    BannerStripSlotLetters(device, sequence);
    std::string frame;
    frame += char(0xAF);
    frame += 'A';
    const int slots = int(device->slot_count);
    if (sequence[0] && slots > 0) {
        if (flags & kDeliverClear) {
            frame += char(0xA2);
            frame += 'B';
        } else {
            for (int i = 0; i < slots && sequence[i]; ++i) {
                frame += char(0xA2);
                frame += sequence[i];
            }
        }
    }
    sign_writers().send_to_phoenix(device, frame.c_str(), -1, kDeliverPhoenixSlots);
}

// A clear step of either model: an empty memory frame, the default message
// as file A's run (its text stays the sign's own), the reset of the text
// kept for the display.
void phoenix_clear(_hardware* device, const SignClear& clear, char* buffer) {
    switch (clear.step) {
        case kClearMemory:
            sign_writers().send_to_phoenix(device, "", 0, kDeliverCommand);
            break;
        case kClearDefaultMessage: {
            const char run[3] = {char(0xAF), 'A', 0};
            sign_writers().send_to_phoenix(device, run, 0, kDeliverClear);
            break;
        }
        case kClearReset:
            buffer[0] = '\0';
            break;
        default:
            break;
    }
}


// The encoding of the neutral sign text (sign_text_items.h) into this
// family's buffers.

constexpr char CR = 0x0D;

constexpr int kPhoenixColumns = 14;  // Phoenix: 15 columns a line
constexpr int kPhoenix5010Columns = 20;

struct PhoenixState {
    int columns = 0;  // of the current line
    int colour = 0;
    int font = 0;
};
PhoenixState g_phoenix, g_phoenix5010;

void phoenix_two_byte(char* buffer, int row) {
    sign_text_append(buffer, sign_mode_table[row].two_byte);
}

// A variable's own text as pairs: a letter beyond ASCII as its nearest ASCII
// letters, as a character of the text is written.
void phoenix_pairs(char* buffer, const std::string& text, const PhoenixState& s) {
    for (char c : sign_text_extended(text, nullptr))
        phoenix_pair_append(buffer, static_cast<unsigned char>(c), s.colour, s.font, 0);
}

void phoenix_encode(const SignTextItems& items, char* buffer, int width, PhoenixState& s) {
    for (const SignTextItem& it : items) switch (it.kind) {
            case SignItem::Begin:
                if (!it.flag) sign_text_set(buffer, "\xaf ");
                break;
            case SignItem::Prologue:
                phoenix_two_byte(buffer, it.row);
                break;
            case SignItem::Font:
                s.font = it.value;
                break;
            case SignItem::Speed:
                sign_text_append(buffer, std::string{char(0xA0), char('0' + it.value)});
                break;
            case SignItem::Walk:
                s = PhoenixState{0, 0, it.font};
                break;
            case SignItem::Wrap: {
                // A word wider than a line rotates; one that does not fit the
                // rest of the line starts the next in the current mode.
                const int step = it.font == 'B' || it.font == 'L' ? 2 : 1;
                if (it.value > width) {
                    phoenix_two_byte(buffer, SIGN_MODE_ROTATE);
                    s.columns = 0;
                } else if (s.columns + it.value > width) {
                    phoenix_two_byte(buffer, it.row);
                    s.columns = 0;
                } else {
                    s.columns += step;
                }
                break;
            }
            case SignItem::Colour:
                s.colour = it.value;
                break;
            case SignItem::LineBreak:
                sign_text_append_char(buffer, CR);
                break;
            case SignItem::Mode:
                phoenix_two_byte(buffer, it.row);
                s.columns = 0;
                break;
            case SignItem::Char:
                // A letter beyond ASCII as its nearest ASCII letters.
                if (const char* ascii =
                        sign_extended_text(static_cast<unsigned char>(it.value), nullptr))
                    for (const char* a = ascii; *a; ++a)
                        phoenix_pair_append(buffer, *a, s.colour, s.font, 0);
                else
                    phoenix_pair_append(buffer, it.value, s.colour, s.font, 0);
                break;
            case SignItem::Variable:
                switch (it.variable) {
                    case SignVariable::Number:
                        phoenix_pairs(buffer, it.text, s);
                        s.columns += int(it.text.size()) - 1;
                        break;
                    case SignVariable::Unknown:
                        phoenix_pairs(buffer, it.text, s);
                        break;
                    case SignVariable::Count:
                    case SignVariable::CountDown:
                    case SignVariable::Signature:
                    case SignVariable::Graphic:
                        phoenix_pairs(buffer, "#", s);
                        break;
                    case SignVariable::Language:
                        phoenix_pairs(buffer, " ", s);
                        break;
                    case SignVariable::Time:
                    case SignVariable::Date:
                        // The sign's own clock field, in the current colour.
                        sign_text_append(buffer,
                                         std::string{char(0x8F), phoenix_text_attribute(s.colour, 0)});
                        s.columns += it.variable == SignVariable::Time ? 7 : 8;
                        break;
                    case SignVariable::Temperature:
                    case SignVariable::Today:
                    case SignVariable::None:
                        break;
                }
                break;
            case SignItem::TextEnd:
                // A rotating text ends in four blanks before it comes round.
                if ((it.row == SIGN_MODE_ROTATE || it.row == SIGN_MODE_COMPRESSED_ROTATE) &&
                    !it.flag)
                    phoenix_pairs_append(buffer, SIGN_TEXT_SIZE, "    ", "YYYY", "NNNN", 0);
                break;
            case SignItem::Slot:
                if (strnlen(buffer, 2) >= 2) buffer[1] = char('B' + it.value);
                break;
            case SignItem::ScreenText: {
                // Red, or a group's name in amber, in the normal font; a
                // letter beyond ASCII as its nearest ASCII letters.
                const std::string text = sign_text_extended(it.text, nullptr);
                const std::string colours(text.size(), it.flag ? 'Y' : 'R');
                const std::string fonts(text.size(), 'N');
                phoenix_pairs_append(buffer, SIGN_TEXT_SIZE, text.c_str(), colours.c_str(),
                                     fonts.c_str(), it.value);
                break;
            }
            case SignItem::ScreenEnd:
                phoenix_pairs_append(buffer, SIGN_TEXT_SIZE, "    ", "YYYY", "NNNN", it.value);
                break;
            case SignItem::Background:
            case SignItem::Justify:
            case SignItem::Close:
            case SignItem::Screen:
                break;
        }
}

}  // namespace

void phoenix_sign_record(_hardware* device, const SignRecordText& record) {
    log_printf(3, 1, "", "New message '%s'", record.kind_code);
    if (record.flags != kDeliverSequence)
        sign_writers().send_to_phoenix(device, record.message, record.slot, record.flags);
    phoenix_frame(device, record.sequence, record.flags);
}

void phoenix_sign_clear(_hardware* device, const SignClear& clear) {
    phoenix_clear(device, clear, g_phoenix_text);
}

void phoenix5010_sign_clear(_hardware* device, const SignClear& clear) {
    phoenix_clear(device, clear, g_phoenix5010_text);
}

void phoenix_sign_encode(const SignTextItems& items) {
    phoenix_encode(items, g_phoenix_text, kPhoenixColumns, g_phoenix);
}

void phoenix5010_sign_encode(const SignTextItems& items) {
    phoenix_encode(items, g_phoenix5010_text, kPhoenix5010Columns, g_phoenix5010);
}

const char* phoenix_sign_text() {
    return g_phoenix_text;
}

const char* phoenix5010_sign_text() {
    return g_phoenix5010_text;
}

// The node's own work on a Phoenix sign.
namespace {

// The lost-server notice of the model, then the run of its file 'B'.
void phoenix_lost(_hardware* device, const char* text) {
    if (signdriver::port_closed(device, "phoenix_lost")) return;
    sign_writers().send_to_phoenix(device, text, 0, kDeliverMessage);
    const char run[5] = {char(0xAF), 0x41, char(0xA2), 0x42, 0};
    sign_writers().send_to_phoenix(device, run, -1, kDeliverPhoenixSlots);
}

}  // namespace

void phoenix_sign_set_clock(_hardware* device, const SignClockTime& time) {
    const std::string frame = std::string{char(0xBE), '3'} + (time.yymmdd ? time.yymmdd : "") +
                              time.hhmm + "00" + char(0xBF) + char(0xB1);
    sign_writers().send_to_phoenix(device, frame.c_str(), 0, kDeliverDirect);
}

void phoenix_sign_run_sequence(_hardware* device, const char* sequence) {
    if (sequence[0]) sign_writers().send_to_phoenix(device, sequence, -1, kDeliverSequence);
}

std::string phoenix_sign_sequence_text(const _hardware*, std::span<const int> slots, bool,
                                       std::string* labels) {
    std::string text{char(0xAF), 'A'}, letters;
    for (const int slot : slots) {
        const char letter = char('B' + slot);
        text += {char(0xA2), letter};
        letters += letter;
    }
    if (labels) *labels = letters;
    return text;
}

void phoenix_sign_lost_connection(_hardware* device, const char* text) {
    phoenix_lost(device, text);
}

void phoenix5010_sign_lost_connection(_hardware* device, const char* text) {
    phoenix_lost(device, text);
}

// --- The rows -------------------------------------------------------------------

namespace {

// The two models differ in their kinds, texts, encoders, clears and
// lost-connection texts; their line, slot lines and other steps are one.
constexpr SignFamily phoenix_row(int (*is)(int), decltype(SignFamily::show) show,
                                 decltype(SignFamily::clear) clear,
                                 decltype(SignFamily::encode) encode, const char* (*text)(),
                                 decltype(SignFamily::lost_connection) lost_connection) {
    return SignFamily{.is = is,
                      .show = show,
                      .by_record_kind = phoenix_sign_record,
                      .clear_steps = kPhoenixClearSteps,
                      .clear = clear,
                      .encode = encode,
                      .speed = 2400,
                      .serial_mode = kSerial8N1,
                      .keeps_lines = true,
                      // A character is two bytes (attribute and code): a
                      // line of the usual size would hold 255 of them.
                      .line_size = kTextMax + 1,
                      .system_alert = kSignSystemAlert,
                      .trouble_end = signdriver::trouble_by_write,
                      .text = text,
                      .set_clock = phoenix_sign_set_clock,
                      .run_sequence = phoenix_sign_run_sequence,
                      .sequence_text = phoenix_sign_sequence_text,
                      .lost_connection = lost_connection,
                      .idle_letter = kPhoenixIdleLetter};
}

}  // namespace

constexpr SignFamily phoenix_sign_family =
    phoenix_row(TypeIsPhoenix, phoenix_sign_show, phoenix_sign_clear, phoenix_sign_encode,
                phoenix_sign_text, phoenix_sign_lost_connection);

constexpr SignFamily phoenix5010_sign_family =
    phoenix_row(TypeIsPhoenix5010, phoenix5010_sign_show, phoenix5010_sign_clear,
                phoenix5010_sign_encode, phoenix5010_sign_text, phoenix5010_sign_lost_connection);
