// The virtual sign writer and display rows (see virtual_sign.h).
#include "drivers/signs/virtual_sign.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/messages/bann.h"
#include "devices/type_predicates.h"
#include "drivers/signs/sign_delivery.h"
#include "drivers/signs/sign_driver_support.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/hardware_list.h"
#include "engine/paging/page_texts.h"
#include "engine/sign/engine_services.h"
#include "engine/sign/message_slots.h"
#include "engine/state/device_drivers.h"
#include "engine/state/sign_text_items.h"
#include "engine/state/sign_text_run.h"
#include "engine/text/sign_buffers.h"
#include "engine/text/sign_variables.h"
#include "foundation/log.h"

using namespace signdelivery;

namespace {

// The tickers' line as the encoder wrote it: the slot's digit, then the text
// as it is shown.
char g_ticker_text[SIGN_TEXT_SIZE];

// The lines the node of another node's desktop sign was last given, by the
// sign's hardware record: its slot digits in order. The engine's thread only.
std::map<long, std::string> g_node_lines;

std::string slot_set(const char* sequence) {
    std::string digits = sequence;
    std::sort(digits.begin(), digits.end());
    return digits;
}

}  // namespace

int send_to_virtual_device(_hardware* device, const char* text, int slot, int flags) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "send_to_virtual_device", "%d %d", slot, flags);
    if (!device) return 0;
    if (!text) text = "";
    if (!TypeIsLumicaster(int(device->kind))) {
        if (!text[0]) return 0;
        const size_t length = std::strlen(text);
        if (length > size_t(kTextMax)) {
            log_printf(3, 1, "", "send_to_virtual_device() length to big (%d)", int(length));
            return 0;
        }
    }
    if (device->kind == kinds::magicinfo_ticker) return 0;
    if (!own_device(device)) {
        // A media player of another node gets its content through that
        // node's work queue; a desktop's ticker gets its messages from the
        // display step itself, and only the notices here.
        if (TypeIsLumicaster(int(device->kind)))
            forward_to_owner(device, text, slot, flags);
        else
            notice_other_node(device, text, flags, banner_check_client_active(device) != 0);
        return 0;
    }
    if (slot >= 0 && slot < int(device->slot_count) && hardware_slot_line(device, slot))
        hardware_set_slot_line(device, slot, text);
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "send_to_virtual_device", "%d", 0);
    return 0;
}

// A media player takes its content with the flags that mark it as such.
void media_player_show(_hardware* device, int slot, int flags, int) {
    device_drivers().send_to_virtual(device, banner_media_text(), slot, flags | 0x104);
}

// A desktop's virtual sign takes a line: the slot's digit, then the text as
// it is shown (no sign frame), through the node that owns the desktop, with
// the lines the sign then shows (the sequence its delivery builds, which is
// noted for the runs of the sequence).
void ticker_display_show(_hardware* device, int slot, int flags, int sound_code) {
    device->pending_sound = sound_code;
    if (!own_device(device)) {
        char sequence[128] = "";
        update_seq_numbers_inline(sequence, nullptr, device, -1, 0);
        g_node_lines[device->record_number] = slot_set(sequence);
    }
    engine_services().send_to_banner_node(device, g_ticker_text, slot, flags);
}

void media_player_clear(_hardware* device, const SignClear& clear) {
    if (clear.step == kClearReset) {
        // The ticker's text, emptied as it stands after the formatting.
        sign_text_run_encode(ticker_display_encode);
        g_ticker_text[0] = '\0';
        return;
    }
    if (clear.step != kClearDefaultMessage) return;
    // A default message that is no Lumicaster message is shown as a page of
    // its own; a Lumicaster message as the media text the clear left.
    const _bann* m = db_bann_record();
    if (!m || m->dbn_display_code == 0) {
        sign_text_prepared = 1;
        device_drivers().browser_sign_create_html(device, 0);
        sign_text_prepared = 0;
    } else {
        device_drivers().send_to_virtual(device, banner_media_text(), 0, kDeliverClear);
    }
}

void ticker_display_clear(_hardware* device, const SignClear& clear) {
    if (clear.step == kClearReset)
        g_ticker_text[0] = '\0';
    else if (clear.step == kClearDefaultMessage)
        // The default message's line is slot 0's, with no text of its own.
        device_drivers().send_to_virtual(device, "0", 0, kDeliverClear);
}

namespace {

// The encoding of the neutral sign text (sign_text_items.h) into the ticker
// line: the text as shown, the variables as words.

constexpr SignVariableTexts kTickerVariables = sign_variable_texts({
    {SignVariable::Number, kVariableOwnText},
    {SignVariable::Unknown, kVariableOwnText},
    {SignVariable::Today, kVariableOwnText},
    {SignVariable::Graphic, kVariableOwnText},
    {SignVariable::Count, "#"},
    {SignVariable::CountDown, "#"},
    {SignVariable::Language, " "},
    {SignVariable::Time, "TIME"},
    {SignVariable::Date, "DATE"},
});

void ticker_item(const SignTextItem& it, char* buffer) {
    switch (it.kind) {
        case SignItem::Begin:
            if (!it.flag) sign_text_set(buffer, " ");
            return;
        case SignItem::Char:
            sign_text_append_char(buffer, it.value);
            return;
        case SignItem::Variable:
            if (it.variable == SignVariable::Signature)
                sign_text_append(buffer, "X: " + it.text);
            else
                sign_variable_append(buffer, it, kTickerVariables);
            return;
        case SignItem::Slot:
            if (buffer[0]) buffer[0] = char('0' + it.value);
            return;
        case SignItem::ScreenText:
            sign_text_append(buffer, it.text);
            return;
        default:
            return;
    }
}

}  // namespace

void ticker_display_encode(const SignTextItems& items) {
    for (const SignTextItem& it : items) ticker_item(it, g_ticker_text);
}

const char* ticker_display_text() {
    return g_ticker_text;
}

// The node's own work on a desktop's sign and a media player.
namespace {

constexpr int kWindowTitle = 128;  // the text is the window's title
constexpr int kLineZeroAlone = 2;  // the sign shows line 0 alone (the list hides)

}  // namespace

// A desktop's sign is given each message by the display step, with the
// lines it then shows; a stop gives it nothing of its own. So when the
// server runs the sequence of another node's sign and the lines shown are
// no longer those its node was last given (a stop cleared a slot), the node
// is told what is left: the lines still shown, or, with none, line 0
// emptied and shown alone, the sign's clear (as its default message clears
// its own sign). A run that changes nothing (after a sync, a display) tells
// it nothing: a second display would take the place of the first's flags.
// The lines count as told only once the node's queue took them: a run that
// found the node away or its queue refusing is told again at the next run.
void ticker_display_run_sequence(_hardware* device, const char* sequence) {
    if (own_device(device)) {
        if (sequence[0]) device_drivers().send_to_virtual(device, sequence, -1, kDeliverSequence);
        return;
    }
    std::string& told = g_node_lines[device->record_number];
    const std::string lines = slot_set(sequence);
    if (told == lines) return;
    const int sent =
        sequence[0] ? engine_services().send_to_banner_node(device, sequence, -1, kDeliverSequence)
                    : engine_services().send_to_banner_node(device, "0", 0, kLineZeroAlone);
    if (sent == 0) told = lines;
}

std::string virtual_sign_sequence_text(const _hardware*, std::span<const int> slots, bool,
                                       std::string* labels) {
    std::string digits;
    for (const int slot : slots) digits += char('0' + slot);
    if (labels) *labels = digits;
    return digits;
}

void ticker_display_lost_connection(_hardware* device, const char* text) {
    device_drivers().send_to_virtual(device, text, 0, kDeliverLostTicker);
    GuiVirtualSignDisplay(device, "0", kDeliverMessage);
}

void virtual_sign_title(_hardware* device, const char* text) {
    const int kind = int(device->kind);
    if (kind == kinds::virtual_sign || kind == kinds::lumicaster ||
        kind == kinds::lumicaster_ticker || kind == kinds::lumicaster_mobile ||
        kind == kinds::lumicaster_tvc)
        device_drivers().send_to_virtual(device, text, 0, kWindowTitle);
}

namespace {

// The result and the letter of a tone: 0 and "" for a code that is none.
int tone_letter(int code) {
    return code >= 1 && code <= 3 ? 'K' + code - 1 : 0;
}

}  // namespace

int ticker_sound_letter_hook() {
    return 0;
}

int ticker_display_sound(char* text, int size, _hardware*, int code) {
    const int letter = tone_letter(code);
    const int hook = letter ? ticker_sound_letter_hook() : 0;
    signdriver::sound_text(text, size, letter ? std::string(1, char(hook > 0 ? hook : letter)) : "");
    return letter;
}

int media_player_sound(char* text, int size, _hardware*, int code) {
    const int letter = tone_letter(code);
    signdriver::sound_text(text, size, letter ? "K" : "");
    return letter;
}

// --- The rows -----------------------------------------------------------------

constexpr SignFamily media_player_family{.is = TypeIsLumicaster,
                                         .show = media_player_show,
                                         .clear_steps = kVirtualClearSteps,
                                         .clear = media_player_clear,
                                         .keeps_lines = true,
                                         .monitored = true,
                                         .sequence_text = virtual_sign_sequence_text,
                                         .title = virtual_sign_title,
                                         .sound = media_player_sound};

constexpr SignFamily ticker_display_family{.is = TypeIsTickerDisplay,
                                           .show = ticker_display_show,
                                           .clear_steps = kVirtualClearSteps,
                                           .clear = ticker_display_clear,
                                           .encode = ticker_display_encode,
                                           .keeps_lines = true,
                                           .text = ticker_display_text,
                                           .run_sequence = ticker_display_run_sequence,
                                           .sequence_text = virtual_sign_sequence_text,
                                           .lost_connection = ticker_display_lost_connection,
                                           .title = virtual_sign_title,
                                           .sound = ticker_display_sound};
