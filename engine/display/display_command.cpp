// The display command "VB" (see display_command.h).
#include "engine/display/display_command.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "database/system_switches.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/system/sign_settings.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "devices/type_predicates.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/display/display_batch.h"
#include "engine/display/shown_slots.h"
#include "engine/ports/device_ports.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/sign_text_run.h"
#include "engine/text/sign_buffers.h"
#include "engine/text/sign_codes.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/serial.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/paths.h"

namespace {

constexpr int kAcuAttempts = 5;

// Line letters of a virtual sign: '0' selects line 0; the sound letters
// begin at 'K'.
constexpr char kFirstLineLetter = '0';
constexpr char kFirstSoundLetter = 'K';
constexpr char kLastSoundLetter = 'a';

void run_tgfunctions(const char* option) {
    const std::string program = platform::rooted("/home/tollgar/bin/tgfunctions");
    const char* argv[] = {program.c_str(), option, nullptr};
    run_program(argv, 0);
}

// The message buffer as an address in the node's kiosk browser.
void open_in_browser(const _hardware* device, const _wtc& w, int full_screen) {
    if (device->decommissioned) return;
    char data[sizeof w.dwc_data + 1] = {};
    std::memcpy(data, w.dwc_data, sizeof w.dwc_data);
    device_drivers().browser_goto_url(w.dwc_msg_buffer, data, 1, 0, full_screen);
}

void control_unit(_hardware* device, const char* message) {
    const int length = int(std::strlen(message));
    for (int attempt = 0; attempt < kAcuAttempts; ++attempt) {
        if (SendDataToPort(device, device->port_handle, device->port_number, message, length, 0) >=
            0) {
            HardwareClearSystemAlert(device);
            log_printf(3, 1, "", "ACU SUCCESS '%s' pid=%d command: '%s'", device->device_id,
                       int(SystemGetBannerPid()), message);
            return;
        }
        banner_reopen_device_port(device);
    }
    log_printf(3, 1, "", "ACU FAILURE '%s' pid=%d command: '%s'", device->device_id,
               int(SystemGetBannerPid()), message);
}

// The desktop's virtual signs (step 4 of the command).
void ticker_display(_hardware* device, _wtc& w, const char* kind_code) {
    const int flags = w.dwc_message_type;
    char* message = w.dwc_msg_buffer;
    if (flags == kDeliverBackground) {
        open_in_browser(device, w, w.dwc_fullscreen);
        return;
    }
    if (flags == kDeliverDirect) {
        if (device->decommissioned) return;
        if (std::strstr(message, "StopVideoBroadcast") ||
            std::strstr(message, "StopStreamingVideo"))
            // Video streams are not played by this client: nothing to stop.
            log_printf(3, 1, "", "New message '%s' %d: no video stream on this node", kind_code,
                       flags);
        else
            open_in_browser(device, w, 0);
        return;
    }
    if (flags == kDeliverTitle) {
        GuiSignSetTitle(message);
        return;
    }
    const char slot_letter = message[0] ? message[0] : ' ';
    if (device->encrypted && (flags & kDeliverMessage)) {
        if (message[0] &&
            SystemScrambleMessage(2, message + 1, int(sizeof w.dwc_msg_buffer) - 1) != 0) {
            // A text that cannot be restored would show as letter salad:
            // the user is told that an alert came and could not be read.
            log_printf(3, 1, "", "New message '%s' %d %c cannot be unscrambled", kind_code, flags,
                       slot_letter);
            char notice[120];
            std::snprintf(notice, sizeof notice,
                          "An alert arrived that could not be read (device %.31s)",
                          device->device_id);
            GuiSignLogAlert(notice);
            return;
        }
        // Named once, as restored: the log says what the signs show.
        log_printf(3, 1, "", "New message '%s' %d %c ENCRYPTED '%s'", kind_code, flags, slot_letter,
                   message + 1);
    } else {
        log_printf(3, 1, "", "New message '%s' %d %c '%s'", kind_code, flags, slot_letter,
                   message[0] ? message + 1 : "");
    }
    if (flags != kDeliverSequence)
        device_drivers().send_to_virtual(device, message, w.dwc_operation, flags);

    char sequence[32] = {};
    std::memcpy(sequence, w.dwc_sequence, sizeof w.dwc_sequence);
    sequence[31] = '\0';
    BannerStripSlotLetters(device, sequence);
    char letters[33] = {};
    string_copy_max(letters, (flags & kDeliverClear) ? "0" : sequence, 32);
    if (w.dwc_sound_with_message) {
        const size_t n = std::strlen(letters);
        if (n < 31) letters[n] = char(w.dwc_sound_with_message);
    }
    letters[31] = '\0';
    banner_filter_sign_letters(letters);

    if (!device->lines) return;
    if (banner_config.vantrel_deactivate) {
        log_printf(3, 1, "", "Vantrel deactivated %s", device->device_id);
        return;
    }
    const int text_colour = int(BannerColorValue(1, w.dwc_return_pid, 255));
    const int background = int(BannerColorValue(1, w.dwc_return_windows_pid, 0));
    banner_apply_virtual_sign_colours(text_colour, background);
    GuiVirtualSignDisplay(device, letters, flags);
    // Noted once shown: the note is written to the disk, which may be slow.
    banner_note_virtual_shown(device, letters, flags, w.dwc_bann_recno, text_colour, background);
}

}  // namespace

void banner_apply_virtual_sign_colours(int text_colour, int background) {
    if (_syspa* s = db_syspa_record()) {
        s->vantrel_fgcolor = int32_t(text_colour);
        s->vantrel_bgcolor = int32_t(background);
    }
    system_apply_vantrel_display();
}

void banner_reopen_device_port(_hardware* device) {
    // The alert follows the reopen: an open clears the device's alert.
    HardwareDisablePort(device, 1, 1);
    BannerOpenPort(device, 1);
    HardwareReportSystemAlerts(device);
}

void BannerStripSlotLetters(const _hardware* device, char* sequence) {
    if (!device || !sequence) return;
    const char after_last = char('A' + device->slot_count);
    const int limit = int(device->slot_count);
    int i = 0;
    while (i < limit && sequence[i]) {
        if (sequence[i] == after_last)
            std::memmove(sequence + i, sequence + i + 1, std::strlen(sequence + i));
        else
            ++i;
    }
}

void banner_filter_sign_letters(char* letters) {
    if (!letters) return;
    char* out = letters;
    for (const char* p = letters; *p; ++p) {
        const char ch = *p;
        const bool sound = ch >= kFirstSoundLetter && ch <= kLastSoundLetter;
        const bool line = ch >= kFirstLineLetter && ch < kFirstSoundLetter &&
                          ch - kFirstLineLetter < HARDWARE_SLOT_COUNT;
        if (sound || line) {
            *out++ = ch;
        } else {
            log_printf(3, 1, "", "Slot letter %d ignored: it names no line of the sign", int(ch));
        }
    }
    *out = '\0';
}

void banner_display_command() {
    _wtc* record = db_wtc_record();
    if (!record) return;
    _wtc& w = *record;
    _hardware* device = GetHardwareRecord(w.dwc_record_num);
    if (!device) return;
    const int kind = int(device->kind);
    const int flags = w.dwc_message_type;

    if (kind == kinds::lumicaster) {
        if (flags & kDeliverContactOn) {
            run_tgfunctions("-AVPA_ON");
            return;
        }
        if (flags & kDeliverContactOff) {
            run_tgfunctions("-AVPA_OFF");
            return;
        }
    } else if (kind == kinds::alpha_clock) {
        // The record holds the clock's frame as the display takes it.
        if (const SignFamily* family = sign_family_of(kind); family && family->write_frame)
            family->write_frame(device, w.dwc_msg_buffer, w.dwc_operation);
        log_printf(3, 1, "", "CLOCK SET for %s %s", device->device_id, w.dwc_msg_buffer);
        return;
    } else if (kind == kinds::school_messenger_sftp) {
        return;
    }
    if (kind == kinds::push_inbox || TypeIsBrowserSign(kind)) {
        open_in_browser(device, w, w.dwc_fullscreen);
        return;
    }

    // The record's kind code, which the link's text record may have left
    // without its leading blank.
    char kind_code[11] = {};
    const int record_kind =
        int(HardwareKindIndexOfField(w.dwc_return_node, sizeof w.dwc_return_node, kind_code));

    if (TypeIsTickerDisplay(kind) && TypeIsTickerDisplay(record_kind)) {
        ticker_display(device, w, kind_code);
        return;
    }
    if (TypeIsACU(kind)) {
        control_unit(device, w.dwc_msg_buffer);
        return;
    }
    // The family of the record's kind code writes the record to the device.
    // Kept before the write: a sign whose line is down is shown it again
    // when its port opens. A text whose run names a page the sign was not
    // given yet is written as its page alone, its run waits (shown_slots.h).
    banner_note_shown(device, w);
    const bool page_alone = banner_page_alone(device, w);
    const SignFamily* family = sign_family_of(record_kind);
    if (!family || !family->by_record_kind) return;
    // Written with the sign's other records queued now, or after those
    // taken before it.
    // A page alone goes at once, behind what waits for the sign: the batch
    // would let the last record it holds run it. What waits for the sign
    // goes with every other sign's batch, in turn: a slow sign's batch
    // written alone would hold the other signs' alerts behind its pacing.
    // A record of a sign with nothing waiting leaves the batches alone.
    if (!page_alone && display_batch_take(device, family)) return;
    if (display_batch_holds(device->record_number)) display_batch_flush();
    banner_write_display_record(device, page_alone);
}

void banner_write_display_record(_hardware* device, bool text_alone) {
    _wtc* record = db_wtc_record();
    if (!record || !device) return;
    _wtc& w = *record;
    char kind_code[11] = {};
    const int record_kind =
        int(HardwareKindIndexOfField(w.dwc_return_node, sizeof w.dwc_return_node, kind_code));
    const SignFamily* family = sign_family_of(record_kind);
    if (!family || !family->by_record_kind) return;
    // A family that writes the record through its own text (Color Cell)
    // replaces the formatting's, which it has first.
    sign_text_run_encode_family(family);
    char sequence[32] = {};
    std::memcpy(sequence, w.dwc_sequence, sizeof w.dwc_sequence);
    sequence[31] = '\0';
    family->by_record_kind(
        device, SignRecordText{w.dwc_msg_buffer, sequence, kind_code, w.dwc_operation,
                               w.dwc_message_type, w.dwc_sound_with_message,
                               text_alone && family->texts_alone &&
                                   (w.dwc_message_type & kDeliverMessage) != 0});
}
