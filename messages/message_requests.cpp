// Work-queue requests of the message support (see message_requests.h).
//
// command_wtc copies the pending values into the request; the fields it
// leaves alone (the flag, the return node, the zone and kind bytes, the baud
// rate) are set on the record buffer before it is called.
#include "messages/message_requests.h"

#include <unistd.h>

#include <cstring>

#include "database/tables/queue/wtc_request.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "foundation/timeouts.h"

namespace {

constexpr int kAnswerSeconds = 15;
constexpr long kPollMilliseconds = 200;
constexpr int kWebProgram = 16;
constexpr int kVoiceProgram = 256;

void default_pause(long milliseconds) {
    process_sleep_ms(milliseconds);
}

void (*g_pause)(long) = default_pause;
long g_last_answer_value = 0;

}  // namespace

bool MessageQueueRequest(const message_request& r, const char* file, long line) {
    _wtc* w = db_wtc_record();
    if (w) {
        w->dwc_flag = r.flag;
        if (r.with_return) {
            w->dwc_return_windows_pid = 0;
            string_copy_pad(w->dwc_return_node, wtc_node_name, sizeof w->dwc_return_node);
        }
        w->dwc_message_type = 0;
        w->dwc_zone = 0;
        w->reserved_174[0] = 0;
        w->dwc_baudrate = 0;
    }
    wtc_pending_expect_return = static_cast<uint8_t>(r.expect_return);
    wtc_pending_operation = static_cast<uint8_t>(r.operation);
    wtc_pending_record2 = static_cast<int32_t>(r.record);
    wtc_pending_stream = static_cast<int32_t>(r.stream);
    wtc_pending_return_pid = static_cast<int32_t>(r.return_pid);
    if (command_wtc(WtcAction::add, r.command, r.source, WtcProcess::BB, r.pid, 0) != 0) {
        wtc_write_error_log(file, line);
        return false;
    }
    return true;
}

bool MessageWaitForAnswer(WtcProcess destination, const char* caller, bool voice_wakes) {
    g_last_answer_value = 0;
    if (program_type == kWebProgram || (voice_wakes && program_type == kVoiceProgram))
        SystemWakeBanner();
    TimeoutSetTimeout(kAnswerSeconds);
    for (;;) {
        if (command_wtc(WtcAction::find, WtcCommand::BP, WtcProcess::BB, destination,
                        static_cast<long>(::getpid()), 0) == 1) {
            g_last_answer_value = db_wtc_record()->dwc_pid_or_pin;
            db_wtc_delete();
            return true;
        }
        if (TimeoutHasExpired()) {
            log_printf(3, 1, "", "%s no return found in %d seconds", caller, kAnswerSeconds);
            return false;
        }
        g_pause(kPollMilliseconds);
    }
}

long MessageLastAnswerValue() {
    return g_last_answer_value;
}

MessageAnswerPause MessageSetAnswerPause(MessageAnswerPause pause) {
    const MessageAnswerPause previous = g_pause == default_pause ? nullptr : g_pause;
    g_pause = pause ? pause : default_pause;
    return previous;
}
