// Process look-ups of the server programs: a suite program found by its
// name, a process found by the tag its command line carries, and the
// wake-up signal sent to one of them (see system.h).
//
// The processes come from /proc (platform::process_list). Only processes of
// our own user count, for the look-ups and for the signal alike: the suite's
// programs run under one user, and a server started as root must not wake,
// or with SIGINT end, another user's program that happens to bear a suite
// program's name.
//
// A program's name is the file name of its argv[0], or the kernel's short
// name of the process: a script started by its own path shows the script's
// name there (at most 15 characters) while argv[0] names the interpreter.
//
// A tagged process is one the server started for a record and a kind of
// work, such as "tghlssink.sh ... -record 12 ... -camera_type H264" for the
// camera of hardware record 12: its arguments hold "-record" and the record
// number, an option that begins with "-" and the kind ("-camera_type"), and
// "-company" with the company's name exactly when a company is set. A
// directory or name given to the look-up must be one of its arguments too.
//
// The desktop client keeps the answers of the platform it was written for:
// no program found, nothing signalled. The server programs switch the
// look-ups on (SystemProcessLookupsEnable).
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/system.h"
#include "foundation/strings.h"
#include "platform/process.h"

namespace {

std::atomic<int> g_enabled{0};

// The kernel keeps this many characters of a process's short name.
constexpr size_t kShortNameLength = 15;

std::vector<platform::ProcessInfo> own_processes() {
    std::vector<platform::ProcessInfo> own;
    const uid_t me = ::getuid();
    for (platform::ProcessInfo& p : platform::process_list())
        if (p.uid == me && platform::process_alive(p.pid)) own.push_back(std::move(p));
    return own;
}

bool named(const platform::ProcessInfo& p, std::string_view name) {
    if (p.name == name) return true;
    return !p.comm.empty() && p.comm == name.substr(0, kShortNameLength);
}

bool has_argument(const std::vector<std::string>& args, std::string_view value) {
    return std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), value) != args.end();
}

// The argument that follows the option, or null when the option is absent.
const std::string* option_value(const std::vector<std::string>& args, std::string_view option) {
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (args[i] == option) return &args[i + 1];
    return nullptr;
}

// The company name of the caller's text: "-company NAME ", "NAME/" or "NAME".
std::string company_name(const char* text) {
    std::string s = trimmed(text ? text : "", " /");
    if (s.rfind("-company", 0) == 0) s = trimmed(std::string_view(s).substr(8), " /");
    return s;
}

bool owned(long pid) {
    for (const platform::ProcessInfo& p : own_processes())
        if (p.pid == pid) return true;
    return false;
}

}  // namespace

void SystemProcessLookupsEnable(int on) {
    g_enabled = on ? 1 : 0;
}

int SystemProcessLookupsEnabled() {
    return g_enabled.load();
}

long SystemFindProgramPid(const char* name) {
    if (!g_enabled || !name || !*name) return 0;
    for (const platform::ProcessInfo& p : own_processes())
        if (named(p, name)) return long(p.pid);
    return 0;
}

int SystemSignalProgram(long pid, int signal_number) {
    if (!g_enabled) return 0;
    if (pid <= 0 || !owned(pid)) return -ESRCH;
    return ::kill(pid_t(pid), signal_number) == 0 ? 0 : -errno;
}

long SystemFindTaggedProcess(int, long record_number, const char* kind, const char* company,
                             const char* directory, const char* name) {
    if (!g_enabled || record_number <= 0 || !kind || !*kind) return -1;
    const std::string record = std::to_string(record_number);
    const std::string kind_option = std::string("-") + kind;
    const std::string tenant = company_name(company);
    const std::string dir = trimmed(directory ? directory : ""), message = trimmed(name ? name : "");
    for (const platform::ProcessInfo& p : own_processes()) {
        const std::vector<std::string>& a = p.args;
        const std::string* r = option_value(a, "-record");
        if (!r || *r != record) continue;
        const bool kind_found = std::any_of(a.begin() + 1, a.end(), [&](const std::string& arg) {
            return arg != "-record" && arg.rfind(kind_option, 0) == 0;
        });
        if (!kind_found) continue;
        const std::string* c = option_value(a, "-company");
        if (tenant.empty() ? c != nullptr : (!c || *c != tenant)) continue;
        if (!dir.empty() && !has_argument(a, dir)) continue;
        if (!message.empty() && !has_argument(a, message)) continue;
        return long(p.pid);
    }
    return -1;
}
