// Sign clearing, memory reset and the lost-connection message (see
// sign_clear.h).
#include "engine/sign/sign_clear.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/system/syspa.h"
#include "devices/sign_markup.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/hardware_list.h"
#include "engine/paging/page_texts.h"
#include "engine/sign/engine_services.h"
#include "engine/sign/title_text.h"
#include "engine/state/device_drivers.h"
#include "engine/state/sign_text_run.h"
#include "engine/state/node_state.h"
#include "engine/text/sign_buffers.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/message_lookups.h"
#include "messages/text_operations.h"

namespace {

constexpr char DEL = 0x7F;
constexpr int kLostConnectionSeconds = 1200;
constexpr int kFirstLine = 70;  // the record's first text line, with its NUL

// Font letters by font index (the operators' font table).
constexpr char kFontLetters[] = "N135689FMDEWXSPOQ";

// The family that clears the device, when it takes the step. A clear may
// empty or replace the family's text (a reset, a Color Cell's default
// message), so the family has the formatting so far first, as the text it
// then changes.
const SignFamily* clearing_family(const _hardware* device, SignClearStep step) {
    const SignFamily* family = sign_family_of(int(device->kind));
    if (!family || !family->clears(step)) return nullptr;
    sign_text_run_encode_family(family);
    return family;
}

void trace_start(const char* name) {
    if (diagnostic_label_enabled("function_start")) log_printf(1, 1, name, "%s", "");
}
void trace_return(const char* name, int result) {
    if (diagnostic_label_enabled("function_return")) log_printf(4, 1, name, "%d", result);
}

// The engine's own texts (the sign markup and the plain text) hold nothing
// of a message while a clear shows one.
void empty_engine_texts() {
    SignTextBuffers& b = sign_text_buffers();
    b.markup[0] = b.plain[0] = '\0';
}

// The memory configuration of the first clear.
void memory_configuration(_hardware* device) {
    graph_pairs_clear();
    empty_engine_texts();
    // A family that configures the memory also takes the device's messages
    // from the lowest priority on.
    if (const SignFamily* family = clearing_family(device, kClearMemory)) {
        SignClear clear{kClearMemory};
        clear.keypad_unlocked = banner_keypad_unlock != 0;
        family->clear(device, clear);
        device->priority_level = 1;
    }
    // Every device that shows the title gets it again; the title message is
    // looked up once for all of them (once a device, a clear cost a look-up
    // for each device of the list, and a node's sync a clear of each sign).
    check_title_bar_text(nullptr, 8);
}

// Whether the system default message is looked up for the kind.
bool system_default_allowed(int kind) {
    return !TypeIsTickerDisplay(kind) && kind != kinds::push_inbox && !TypeIsBrowserSign(kind);
}

// The message the device shows when it has nothing else: found records
// stay in the record buffer; the built-in "No messages." otherwise.
void choose_default_message(const _hardware* device) {
    const int kind = int(device->kind);
    if (string_has_text(device->default_directory, 31) &&
        string_has_text(device->default_message, 31) &&
        BannerFindDefinitionRecord(device->default_directory, device->default_message)) {
        if (diagnostic_label_enabled("tgbanner")) {
            const _bann* m = db_bann_record();
            log_printf(3, 1, "", "CLEAR USE %s %s", m->dbn_kind, m->dbn_name);
        }
        return;
    }
    const _syspa* s = db_syspa_record();
    if (s && system_default_allowed(kind) &&
        BannerFindMessage(s->default_message_directory, "LF", s->default_message_name) > 0)
        return;
    _bann* m = db_bann_record();
    if (!m) return;
    std::string colours(69, 'G');
    colours[0] = 'R';
    BannerPrepareSystemMessage(0, 0, SIGN_MODE_ROTATE, "No messages.", colours.c_str(),
                               std::string(69, 'N').c_str(), std::string(69, ' ').c_str());
    m->dbn_num_1164 = ' ';
    tables::put(m->dbn_sign_group, "ALL SIGNS");
    m->dbn_opt_1436[4] = 'K';  // background colour letter
    m->dbn_opt_1152[2] = '2';  // font-size byte, then two NULs
    m->dbn_opt_1152[3] = m->dbn_opt_1152[4] = 0;
}

// The first text line of the current message, trailing blanks cut.
std::string first_line() {
    const _bann* m = db_bann_record();
    if (!m) return "";
    std::string line(m->dbn_text, strnlen(m->dbn_text, kFirstLine - 1));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The display step on the buffers a clear or a lost-connection notice has
// just prepared. Nothing is shown from here: the frames go out through the
// drivers, and the launched message's display step (display_new_message,
// with its device, slot and stream) is the server's. The step only traces its
// entry and return, under the name a log reader knows it by, with the
// prepared flag set around it.
void trace_display_step() {
    sign_text_prepared = 1;
    trace_start("display_new_message");
    trace_return("display_new_message", 1);
    sign_text_prepared = 0;
}

void show_default_message(_hardware* device) {
    empty_engine_texts();
    banner_media_text()[0] = '\0';
    choose_default_message(device);
    // The default message's first line is the text a sign shows.
    SignClear clear{kClearDefaultMessage};
    clear.default_line = first_line();
    trace_display_step();
    if (const SignFamily* family = clearing_family(device, kClearDefaultMessage)) {
        family->clear(device, clear);
        device->priority_level = 1;
    }
}

// The picture text of the new-message frame: three runs of 11 DEL, two
// blanks, then NEW NEW MSG MSG NEW MSG, each between two DEL.
std::string new_message_picture() {
    const std::string run(11, DEL);
    std::string text = run + " " + run + " " + run + "  ";
    const char* words[] = {"NEW", "NEW", "MSG", "MSG", "NEW", "MSG"};
    for (int i = 0; i < 6; ++i) {
        if (i) text += ' ';
        text += std::string(1, DEL) + words[i] + DEL;
    }
    return text;
}

void show_new_message_picture(_hardware* device) {
    // A family that draws a picture of its own is made no message for it.
    const SignFamily* family = sign_family_of(int(device->kind));
    if (!family || !family->own_picture) {
        empty_engine_texts();
        BannerPrepareSystemMessage(
            0, 3, SIGN_MODE_FLASH, new_message_picture().c_str(),
            "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYRRGRRRGRRGGGRRGRRRGGAGGGAGGRRRGGRGGGR",
            "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNDWNBBBNBNBBBNBNBBBNBNBBBNBNBBBNBNBBBN",
            std::string(72, ' ').c_str());
        trace_display_step();
    }
    if (const SignFamily* family = clearing_family(device, kClearNewMessagePicture))
        family->clear(device, SignClear{kClearNewMessagePicture});
}

}  // namespace

int BannerDeviceHasActiveSlot(const _hardware* device, long record) {
    if (!device || !device->display_slots) return 0;
    const int slots = int(device->slot_count);
    for (int i = 0; i < slots && i < HARDWARE_SLOT_COUNT; ++i) {
        const long r = device->display_slots[i].record;
        if (record <= 0 ? r > 0 : r == record) return 1;
    }
    return 0;
}

int display_message_hook() {
    return 0;
}

void BannerPrepareSystemMessage(int mode, int font_index, int mode_row, const char* text,
                                const char* colours, const char* attributes, const char* fourth) {
    _bann* m = db_bann_record();
    if (!m) return;
    *m = _bann{};
    // Every built-in message has mode byte 0, which the emptied record holds.
    (void)mode;
    const int fonts = int(sizeof kFontLetters) - 1;
    m->dbn_num_1164 = kFontLetters[font_index >= 0 && font_index < fonts ? font_index : 0];
    const int row = mode_row >= 0 && mode_row < SIGN_MODE_COUNT ? mode_row : 0;
    std::memcpy(m->dbn_code_276, sign_mode_table[row].abbreviation, 2);
    m->dbn_code_276[2] = '\0';
    // The four texts in the order of BannText: message, colours, fonts, modes.
    const char* texts[4] = {text, colours, attributes, fourth};
    for (int t = 0; t < 4; ++t) {
        const auto which = static_cast<BannText>(t);
        BannerSplitMessageText(texts[t], bann_text_line(m, which, 0), bann_text_line(m, which, 1),
                               bann_text_line(m, which, 2), bann_text_line(m, which, 3),
                               bann_text_line(m, which, 4));
    }
    m->dbn_display_code = 0;  // the Lumicaster flag
}

int banner_clear(_hardware* device) {
    trace_start("banner_clear");
    if (!device) return 0;
    if (device->record_number == 0) {
        log_printf(3, 1, "", "---> HARDWARE DATABASE EMPTY");
        return 1;
    }
    const int kind = int(device->kind);
    if (TypeIsLinePrinter(kind) || TypeIsACU(kind) || TypeIsEaCapOutput(kind)) return 0;
    if (!banner_check_client_active(device)) return 0;
    const bool first = device->cleared_once == 0;
    const bool quick = BannerWirelessQuickConfig(device) != 0;
    if (first) memory_configuration(device);
    if (BannerDeviceHasActiveSlot(device, 0) == 0) show_default_message(device);
    if (first)
        if (const SignFamily* family = clearing_family(device, kClearFirstFrame))
            family->clear(device, SignClear{kClearFirstFrame});
    // The picture is the sign's extra file: a kind without one draws none.
    const SignFamily* family = sign_family_of(kind);
    if (first && (!family || family->has_extra_file(kind)) && !quick)
        show_new_message_picture(device);
    if (first && clearing_family(device, kClearLostConnection))
        BannerSendLostConnectionSign(device);
    device->cleared_once = 1;
    device->update = 0;
    device->current_slot = -1;
    trace_return("banner_clear", 0);
    return 0;
}

void banner_hardware_reset_sign(_hardware* device) {
    if (!device) return;
    const int kind = int(device->kind);
    if (TypeIsLinePrinter(kind) || TypeIsACU(kind)) return;
    if (const SignFamily* family = clearing_family(device, kClearReset))
        family->clear(device, SignClear{kClearReset});
}

void BannerSendLostConnectionSign(_hardware* device) {
    if (!device) return;
    const SignFamily* family = clearing_family(device, kClearLostConnection);
    if (!family || BannerWirelessQuickConfig(device)) return;
    sign_text_buffers().markup[0] = '\0';
    SignClear clear{kClearLostConnection};
    const _syspa* s = db_syspa_record();
    if (s && flag_is_yes(s->lost_connection_sign) &&
        BannerFindMessage("SYSTEM.DEFAULT                ", "LF",
                          "SIGN LOST SERVER CONNECTION   ") > 0) {
        clear.lost_connection_seconds = kLostConnectionSeconds;
        trace_display_step();
    }
    family->clear(device, clear);
}
