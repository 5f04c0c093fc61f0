// Public-address numbers (see public_address.h).
//
// A marker file is taken by writing the company name, waiting a little and
// reading it back: another company that wrote at the same moment wins or
// loses as a whole.
#include "commands/voice/public_address.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "database/tables/queue/wtc_request.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/system.h"
#include "platform/paths.h"

namespace {

constexpr int kLastNumber = 199;
int g_counter = 1;

std::string marker_path(int number) {
    char path[80];
    std::snprintf(path, sizeof path, "/home/tollgar/record/public_address/PA%04d", number);
    return path;
}

int next_number(int n) {
    return n >= kLastNumber ? 1 : n + 1;
}

}  // namespace

int BannerGetNextPublicAddress(int first, int release) {
    if (!TimeShareActive()) return first;
    if (release) {
        std::remove(platform::rooted(marker_path(first)).c_str());
        return first;
    }
    const std::string company = TimeShareGetName();
    int number = first < 1 || first > kLastNumber ? 1 : first;
    for (int tries = 0; tries < 202; ++tries, number = next_number(number)) {
        const std::string path = marker_path(number);
        char held[101] = {};
        if (SystemFileSize(path.c_str(), nullptr) <= 0) {
            SystemWriteFile(company.data(), int(company.size()), path.c_str(), 0);
            process_sleep_ms(101);
            SystemReadFile(held, 100, path.c_str());
            if (company == held) {
                log_printf(3, 1, "", "BannerGetNextPublicAddress() found PA%04d", number);
                return number;
            }
        } else {
            SystemReadFile(held, 100, path.c_str());
            log_printf(3, 2, "", "BannerGetNextPublicAddress() busy for %s company is %s.",
                       path.c_str(), held);
        }
    }
    log_printf(3, 0, "",
               "BannerGetNextPublicAddress() ERROR went through loop no available intercom.");
    return 0;
}

int BannerGetMeetMeNumber(int no_answer) {
    const int value = g_counter;
    g_counter = g_counter + 1 >= 200 ? 1 : g_counter + 1;
    const int number = BannerGetNextPublicAddress(value, 0);
    if (no_answer) return number;
    const int kept = db_wtc_getcur();
    _wtc* w = db_wtc_record();
    const long pid = w->dwc_return_pid, windows_pid = w->dwc_return_windows_pid;
    wtc_set_priority(10000);
    std::snprintf(wtc_pending_text, sizeof wtc_pending_text, "PA%04d", number);
    std::snprintf(w->dwc_msg_buffer, sizeof w->dwc_msg_buffer, "PA%04d", number);
    if (command_wtc(WtcAction::add, WtcCommand::rc, WtcProcess::BB, WtcProcess::VA, pid,
                    windows_pid))
        wtc_write_error_log("public_address", __LINE__);
    if (kept > 0) db_wtc_setcur(kept);
    return number;
}

void public_address_reset() {
    g_counter = 1;
}
