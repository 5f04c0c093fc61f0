// Public-address numbers and unicast stops (see public_address.h).
//
// A marker file is taken by writing the company name, waiting a little and
// reading it back: another company that wrote at the same moment wins or
// loses as a whole. The unicast pid file is outside text: only a plain
// process id above 1 is signalled, by kill(2), never through a command line;
// a stream address that would not be one file-name component is refused.
#include "commands/public_address.h"

#include <signal.h>
#include <sys/types.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/list.h"
#include "database/tables/list_record.h"
#include "database/tables/wtc.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/system.h"
#include "messages/lists.h"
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

// Only letters, digits, '.', '-' and '_' in a name part taken from a record.
bool plain_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            return false;
    return name.find("..") == std::string::npos;
}

// A process id above 1 written as plain decimal digits (blanks around allowed).
pid_t parse_pid(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    if (!std::isdigit(static_cast<unsigned char>(*text))) return 0;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    if (errno || *end || value <= 1 || value > 0x7fffffffL) return 0;
    return pid_t(value);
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

void BannerCheckStopUnicast() {
    const _list* l = db_list_record();
    if (l->dls_code_656[0] != '9' && l->dls_code_656[0] != 'B') return;
    std::string address = ListStreamAddress();
    while (!address.empty() && address.back() == ' ') address.pop_back();
    if (!plain_name(address)) {
        log_printf(3, 0, "", "BannerCheckStopUnicast() stream address refused '%s'",
                   address.c_str());
        return;
    }
    const std::string path = "/home/tollgar/log/unicast." + address + ".pid";
    char text[64] = {};
    if (SystemReadFile(text, sizeof text - 1, path.c_str()) <= 0) return;
    const pid_t pid = parse_pid(text);
    if (pid == 0) {
        log_printf(3, 0, "", "BannerCheckStopUnicast() pid file %s refused: not a process id",
                   path.c_str());
        return;
    }
    if (kill(pid, SIGTERM) != 0)
        log_printf(3, 1, "", "BannerCheckStopUnicast() kill %d errno=%d", int(pid), errno);
    log_printf(3, 1, "", "Unicast stop");
    std::remove(platform::rooted(path).c_str());
}

void public_address_reset() {
    g_counter = 1;
}
