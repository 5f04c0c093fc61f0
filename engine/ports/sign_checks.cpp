// Sign verification and sign commands (see sign_checks.h).
#include "engine/ports/sign_checks.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/messages/bann.h"
#include "database/tables/queue/wtc_request.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/ports/device_ports.h"
#include "engine/sign/engine_services.h"
#include "engine/sign/node_delivery.h"
#include "engine/sign/sign_format.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/sign_text_run.h"
#include "engine/state/node_state.h"
#include "engine/text/sign_buffers.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/serial.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/text_cleaners.h"
#include "platform/clock.h"

namespace {

// The family row of a device, null when none takes its kind.
const SignFamily* family_of(const _hardware* device) {
    return sign_family_of(int(device->kind));
}

// Whether the device is still in the list: a remembered walk position may
// have been taken out (or freed with the list) since the last call.
_hardware* still_listed(_hardware* device) {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (d == device) return d;
    return nullptr;
}

_hardware* g_write_at = nullptr;
// Where the answers' walk stands.
_hardware* g_read_at = nullptr;
SignCheckWait g_wait;

enum class Step { answered, failed, pending, passed };

}  // namespace

SignCheckWait& sign_check_wait() {
    return g_wait;
}

void sign_check_report_silent(const _hardware* device) {
    _wtc* w = db_wtc_record();
    if (!w) return;
    string_copy_max(w->dwc_data, device->node_name, int(sizeof w->dwc_data));
    if (command_wtc(WtcAction::add, WtcCommand::SE, WtcProcess::BB, WtcProcess::BB,
                    SystemGetBannerPid(), 0) != 0)
        wtc_write_error_log("sign_checks", 1);
}

_hardware* board_verify_write(_hardware* device, int reset) {
    _hardware* head = banner_get_hardware_list();
    if (!head) return nullptr;
    if (reset) {
        g_write_at = nullptr;
        return nullptr;
    }
    _hardware* d = device ? device : still_listed(g_write_at);
    if (!d) d = head;
    while (d) {
        bool written = false;
        if (d->port_handle >= 0 && d->verify != 0) {
            const SignFamily* family = family_of(d);
            written = family && family->check_ask && family->check_ask(d) > 0;
            if (written) d->verify |= 0x10;
        }
        if (device) return d;
        _hardware* next = d->next;
        // Signs sharing a line are asked one per call.
        if (written && d->device_address > 0) {
            g_write_at = next;
            return next;
        }
        d = next;
    }
    g_write_at = nullptr;
    return nullptr;
}

int board_verify(_hardware* device, int log, int reset) {
    if (reset) {
        g_read_at = nullptr;
        g_wait.waiting = false;
        return 0;
    }
    const bool single = device != nullptr;
    _hardware* d = single ? device : still_listed(g_read_at);
    if (!d) d = banner_get_hardware_list();
    int result = 0;
    while (d) {
        banner_update_current_time();
        Step step = Step::passed;
        if (d->port_handle >= 0 && (d->verify & 0x11) == 0x11) {
            const SignFamily* family = family_of(d);
            const int answer =
                family && family->check_answer ? family->check_answer(d, log, single ? 1 : 0) : 2;
            step = answer > 1   ? Step::passed
                   : answer > 0 ? Step::answered
                   : answer < 0 ? Step::failed
                                : Step::pending;
        }
        if (step == Step::answered) result = 1;
        if (step == Step::failed) result = -1;
        if (single) return result;
        if (step == Step::pending) {
            g_read_at = d;
            return result;
        }
        d = d->next;
        if (step == Step::failed && g_wait.timed_out) break;
    }
    g_read_at = d;
    return result;
}

int banner_sign_verify(_hardware* device, int mode) {
    if (!device || !device->display_slots || device->verify == 0) return 0;
    const int kind = int(device->kind);
    if (TypeIsACU(kind) || TypeIsRssOutput(kind) || TypeIsLinePrinter(kind)) return 0;
    if (!TypeIsAlgoSignSpeaker(kind) && !TypeIsANDIPSpeakerSign(kind) && device->port_handle < 0)
        return 0;
    board_verify_write(device, 0);
    if (board_verify(device, 0, 0) == 1) return 1;
    if (mode == 2) HardwareDisablePort(device, 1, 1);
    return 0;
}

void banner_software_reset_sign(_hardware* device) {
    if (!device) return;
    // Media players, ticker displays, Phoenix signs and printers keep no text
    // here to empty.
    if (const SignFamily* family = family_of(device); family && family->soft_reset)
        family->soft_reset(device);
}

long set_board_time_text(_hardware* device, const char* text) {
    if (!text) return 0;
    auto two = [&](int at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    const size_t n = std::strlen(text);
    if (n < 4) return 0;
    long seconds = two(0) * 3600L + two(2) * 60L;
    if (n >= 5) seconds += (text[4] - '0') * 10 + (n >= 6 ? text[5] - '0' : 0);
    engine_services().set_board_time(device, seconds);
    return seconds;
}

namespace {

// A zero-filled message and work-queue record of their own as the current
// records for the life of the object; the tables' buffers come back after.
class own_records {
  public:
    own_records()
        : message_(std::make_unique<_bann>()),
          request_(std::make_unique<_wtc>()),
          kept_message_(db_bann_use_record(message_.get())),
          kept_request_(db_wtc_use_record(request_.get())) {}
    ~own_records() {
        db_wtc_use_record(kept_request_);
        db_bann_use_record(kept_message_);
    }
    own_records(const own_records&) = delete;
    own_records& operator=(const own_records&) = delete;

    _bann& message() { return *message_; }
    _wtc& request() { return *request_; }

  private:
    std::unique_ptr<_bann> message_;
    std::unique_ptr<_wtc> request_;
    _bann* kept_message_;
    _wtc* kept_request_;
};

// The letter of an option's text, blank when it has none.
char letter_of(const char* text) {
    return text && *text ? *text : ' ';
}

}  // namespace

int banner_detect_test_message(_hardware* device, const char* text, const char* mode,
                               const char* font, const char* colour, int blank) {
    if (!device) return -1;
    own_records own;
    _bann& m = own.message();
    SignFormatInput& in = sign_format_input();
    std::memset(&in, 0, sizeof in);
    string_copy_max(in.text, text ? text : "", int(sizeof in.text));
    const int length = int(std::strlen(in.text));
    if (mode) std::memcpy(m.dbn_code_276, mode, strnlen(mode, sizeof m.dbn_code_276));
    char font_letter = letter_of(font);
    if (blank) {
        for (int i = 0; i < length; ++i) in.text[i] = char(127);
        m.dbn_num_1164 = 57;
        m.dbn_opt_1436[1] = 1;
        font_letter = char(57);
    }
    BannerFillText(in.fonts, font_letter, length, 0);
    BannerFillText(in.colors, letter_of(colour), length, 0);
    banner_engine_texts().speaker_image[0] = '\0';
    sign_format_mode_row = 0;
    sign_format_position = 1;
    init_text_buffers(device);
    format_message();
    terminate_text_buffers();

    int result = 0;
    const SignFamily* family = family_of(device);
    if (family && family->test_message) {
        char digits[12];
        init_text_slot_codes(device, digits, 0);
        sign_text_run_encode_family(family);
        result = family->test_message(device);
    }
    // Slot 0 holds the test from now to the end of time.
    if (device->display_slots) {
        _board& slot = device->display_slots[0];
        slot = _board{};
        slot.record = 1;
        slot.start_time = 1;
        slot.sort_key = std::atoi(" 1999999999");
    }
    // A sign that runs its slots by their letters runs the test's slot.
    if (family && family->test_runs_sequence) update_seq_numbers(device);
    return result;
}

int BannerReadDigitalRelay(_hardware* device, char* buffer, int size, int) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "BannerReadDigitalRelay", "%s", "");
    if (!device || device->port_handle < 0) return -1;
    // What the module has sent so far, without waiting: 0 when nothing is
    // there, -1 only when the port failed.
    if (!buffer || size <= 0) return 0;
    return ReadDataFromPort(device, buffer, size);
}

int BannerHasAddressAndPort(const char* address, const char* port) {
    return string_has_text(address, 16) && string_has_text(port, 6) ? 1 : 0;
}
