// The Color Cell sign writer and display row (see color_cell_sign.h).
#include "drivers/signs/color_cell_sign.h"

#include <cstring>
#include <set>
#include <string>

#include "devices/sign_characters.h"
#include "devices/type_predicates.h"
#include "drivers/signs/sign_delivery.h"
#include "drivers/signs/sign_driver_support.h"
#include "drivers/signs/sign_writers.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/sign/engine_services.h"
#include "engine/state/device_drivers.h"
#include "engine/state/sign_text_items.h"
#include "engine/text/sign_buffers.h"
#include "engine/text/sign_variables.h"
#include "foundation/strings.h"

namespace {

// The signs (by hardware record) on whose line a text is under way: its SOH
// sent, its CR not yet. Each sign's line has its own: a text for another
// sign starts with its own SOH on its own line.
std::set<long> g_color_cell_started;
// The prepared text the writer sends as it stands (up to 6000 bytes and a
// NUL).
char g_color_cell_text[SIGN_TEXT_SIZE + 1];

constexpr char TAB = 0x09, SO = 0x0E;
// The sign takes one byte at a time: each waits this long after the one
// before it.
constexpr int kByteGapMs = 200;

// The encoding of the neutral sign text (sign_text_items.h) into this
// family's buffers.

// Color Cell colour codes (after 0x15); any other letter gives "C".
constexpr struct {
    char letter, code;
} kColorCellCodes[] = {{'B', 'F'}, {'R', 'A'}, {'G', 'E'}, {'O', 'B'}, {'L', 'D'}};

// The speed digit (after 0x02) of speeds 1 to 8.
constexpr char kColorCellSpeeds[8] = {'0', '0', '1', '1', '2', '3', '4', '5'};

constexpr SignVariableTexts kColorCellVariables = sign_variable_texts({
    {SignVariable::Number, kVariableOwnText},
    {SignVariable::Unknown, kVariableOwnText},
    {SignVariable::Graphic, kVariableOwnText},
    {SignVariable::Count, "#"},
    {SignVariable::CountDown, "#"},
    {SignVariable::Signature, "#"},
    {SignVariable::Language, " "},
    {SignVariable::Temperature, " "},
    {SignVariable::Time, " "},
    {SignVariable::Date, " "},
});

void color_cell_item(const SignTextItem& it, char* buffer) {
    switch (it.kind) {
        case SignItem::Begin: {
            const char head[4] = {TAB, ' ', SO, 0};
            sign_text_set(buffer, head);
            return;
        }
        case SignItem::Font:
            if (it.flag) return;  // the code fonts have no Color Cell form
            sign_text_append_char(buffer, it.value == 'B'   ? 0x12
                                          : it.value == 'L' ? 0x10
                                          : it.value == 'I' ? 0x13
                                                            : 0x11);
            return;
        case SignItem::Speed:
            sign_text_append(buffer, std::string{0x02, kColorCellSpeeds[it.value - 1]});
            return;
        case SignItem::Colour: {
            char code = 'C';
            for (const auto& c : kColorCellCodes)
                if (c.letter == it.value) code = c.code;
            sign_text_append_char(buffer, 0x15);
            sign_text_append_char(buffer, code);
            return;
        }
        case SignItem::Char:
            // A letter beyond ASCII as its nearest ASCII letters.
            if (const char* ascii =
                    sign_extended_text(static_cast<unsigned char>(it.value), nullptr))
                sign_text_append(buffer, ascii);
            else
                sign_text_append_char(buffer, it.value);
            return;
        case SignItem::Variable: {
            // A variable's own text writes a letter beyond ASCII as a
            // character of the text does.
            SignTextItem mapped = it;
            mapped.text = sign_text_extended(it.text, nullptr);
            sign_variable_append(buffer, mapped, kColorCellVariables);
            return;
        }
        case SignItem::Slot:
            if (strnlen(buffer, 2) >= 2) buffer[1] = it.text.empty() ? '\0' : it.text[0];
            return;
        default:
            return;
    }
}

// One byte of a text on the sign's line, kByteGapMs after the one before
// it: false when the line did not take it, the port then closed for the
// port walk to open again, as every sign's writer does (the sign is shown
// its text again then). The two pause codes are no bytes of the line: they
// wait as the byte writer of the ports does, after the gap.
bool write_byte(_hardware* device, unsigned char byte) {
    if (byte == 0xFD || byte == 0xFE) {
        device_wait(device, 0);
        send_com(device, byte);
        return true;
    }
    const char c = char(byte);
    if (!signdriver::port_write(device, &c, 1, signdriver::WriteFailure::close_port)) return false;
    device_set_wait(device, 1, kByteGapMs);
    return true;
}

// A Color Cell text for the node that owns the sign, which writes it on the
// sign's line (color_cell_sign_record).
void to_owner(_hardware* device, const char* text, int slot, int flags) {
    engine_services().send_to_banner_node(device, text, slot, flags);
}

}  // namespace

void send_to_banc_device(_hardware* device) {
    if (!device) return;
    if (signdriver::port_closed(device, "send_to_banc_device")) return;
    // The start byte counts as sent once the line took it. A text cut short
    // stops at the byte the line refused: the rest would reach the sign as a
    // text without its start, or each byte would wait out a time-out of its
    // own while the node waits. The next text, after the reopen, starts
    // afresh with its start byte.
    const long line = long(device->record_number);
    if (!g_color_cell_started.count(line)) {
        if (!write_byte(device, 0x01)) return;
        g_color_cell_started.insert(line);
    }
    const char* text = g_color_cell_text;
    for (int i = 0; i < signdelivery::kTextMax && text[i]; ++i) {
        if (text[i] == '\r') g_color_cell_started.erase(line);
        if (!write_byte(device, static_cast<unsigned char>(text[i]))) {
            g_color_cell_started.erase(line);
            return;
        }
    }
}

void color_cell_sign_show(_hardware* device, int slot, int flags, int) {
    // Through the owning node as every sign's message goes: one the node
    // never got is owed to its slot.
    signdelivery::forward_to_owner(device, g_color_cell_text, slot, flags);
}

void color_cell_sign_record(_hardware* device, const SignRecordText& record) {
    string_copy_max(g_color_cell_text, record.message, int(sizeof g_color_cell_text));
    sign_writers().send_to_banc(device);
}

void color_cell_sign_clear(_hardware* device, const SignClear& clear) {
    if (clear.step == kClearMemory) {
        // The first colour, then the run of text 0 with nothing in it.
        const char text[] = {0x09, '0', 0x0E, 0};
        sign_text_set(g_color_cell_text, text);
    } else if (clear.step == kClearDefaultMessage) {
        // Three dots in the first colour, then the run of text 0.
        const char text[] = {0x09, '0', 0x0E, '.', '.', '.', 0x04, '0', 0x0D, 0};
        sign_text_set(g_color_cell_text, text);
    }
    to_owner(device, g_color_cell_text, 0,
             clear.step == kClearDefaultMessage ? kDeliverClear : kDeliverCommand);
}

void color_cell_sign_encode(const SignTextItems& items) {
    for (const SignTextItem& it : items) color_cell_item(it, g_color_cell_text);
}

char* color_cell_sign_text() {
    return g_color_cell_text;
}

// The run sequence: the sign takes its text again, whatever the letters.
std::string color_cell_sign_sequence_text(const _hardware*, std::span<const int> slots, bool,
                                          std::string* labels) {
    std::string numbers;
    for (const int slot : slots) numbers += std::to_string(slot);
    if (labels) *labels = numbers;
    return "\x04" + numbers + "\r";
}

// The sign runs the texts its sequence names: EOT, their numbers, CR (the
// family's sequence text), after the text of a message.
void color_cell_sign_run_sequence(_hardware* device, const char* sequence) {
    if (sequence[0]) to_owner(device, sequence, -1, kDeliverSequence);
}

// --- The row ------------------------------------------------------------------

constexpr SignFamily color_cell_sign_family{.is = TypeIsColorCell,
                                            .show = color_cell_sign_show,
                                            .by_record_kind = color_cell_sign_record,
                                            .clear_steps = kColorCellClearSteps,
                                            .clear = color_cell_sign_clear,
                                            .encode = color_cell_sign_encode,
                                            .system_alert = kSignSystemAlert,
                                            .trouble_end = signdriver::trouble_by_write,
                                            .run_sequence = color_cell_sign_run_sequence,
                                            .sequence_text = color_cell_sign_sequence_text,
                                            // Each text it is sent but a run is
                                            // followed by its run sequence.
                                            .queued_update = text_sign_queued_update};
