// The Alpha and BetaBrite signs' answer to the sign check (see alpha_sign.h):
// the status frame they send back, STX ... EOT, read from the port in steps.
#include <cstring>

#include "drivers/signs/alpha_sign.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/sign_checks.h"
#include "engine/state/engine_clock.h"
#include "engine/state/node_state.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/serial.h"

namespace {

constexpr char STX = 0x02, EOT = 0x04;
constexpr int kReadBufferSize = 2000;

// What has come in of the answer awaited (the wait itself, its start and
// time-out, is the sign check's: sign_check_wait()).
struct Answer {
    char buffer[kReadBufferSize + 1] = {};
    int fill = 0;
};
Answer g_answer;

void start_wait() {
    SignCheckWait& wait = sign_check_wait();
    wait.started = banner_current_time();
    wait.started_monotonic = banner_monotonic_seconds();
    g_answer.fill = 0;
    g_answer.buffer[0] = 0;
    wait.timed_out = false;
    wait.waiting = true;
}

// Both STX and EOT in the filled part: cut after the EOT, skip leading NULs.
bool complete_answer(const char** answer) {
    const char* b = g_answer.buffer;
    const void* stx = std::memchr(b, STX, size_t(g_answer.fill));
    const char* eot = static_cast<const char*>(std::memchr(b, EOT, size_t(g_answer.fill)));
    if (!stx || !eot) return false;
    g_answer.buffer[eot - b + 1] = 0;
    const char* p = b;
    while (p < eot && *p == 0) ++p;
    *answer = p;
    return true;
}

}  // namespace

int adaptive_sign_check_answer(_hardware* d, int log, int single) {
    // A sign behind another node or a converter was not asked.
    if (d->device_route > 1) return 2;
    SignCheckWait& wait = sign_check_wait();
    for (;;) {
        if (!wait.waiting) start_wait();
        if (g_answer.fill >= kReadBufferSize) {
            log_printf(3, 1, "", "board_verify read buffer filled %s R=%s", HardwareReportPort(d),
                       g_answer.buffer);
            g_answer.fill = 0;
            g_answer.buffer[0] = 0;
        }
        const int n =
            ReadDataFromPort(d, g_answer.buffer + g_answer.fill, kReadBufferSize - g_answer.fill);
        if (n > 0) {
            g_answer.fill += n;
            g_answer.buffer[g_answer.fill] = 0;
            const char* answer = nullptr;
            if (complete_answer(&answer)) {
                if (d->verify & 0x20)
                    log_printf(3, 1, "", "board_verify read SIGN NOW ACTIVE %s R=%s",
                               HardwareReportPort(d), answer);
                else if (log)
                    log_printf(3, 1, "", "board_verify read %s R=%s", HardwareReportPort(d),
                               answer);
                d->verify &= uint8_t(~0x30);
                wait.waiting = false;
                return 1;
            }
        } else if (n < 0) {
            log_printf(3, 1, "", "board_verify_read error %s", HardwareReportPort(d));
        }
        banner_update_current_time();
        if (banner_monotonic_seconds() < wait.started_monotonic + banner_sign_verify_timeout()) {
            if (!single) return 0;
            banner_pause_ms(101);
            banner_update_current_time();
            continue;
        }
        wait.timed_out = true;
        d->verify &= uint8_t(~0x10);
        char start_text[kDtsecSize];
        datetime_format_dtsec(start_text, kDtsecSize, wait.started);
        log_printf(3, 1, "", "board_verify() read ERROR timeout (%s,%ld) index=%d %s R=%s",
                   start_text, banner_current_time(), g_answer.fill, HardwareReportPort(d),
                   g_answer.buffer);
        wait.waiting = false;
        if (!single && !(d->verify & 0x20)) sign_check_report_silent(d);
        d->verify |= 0x20;
        return -1;
    }
}
