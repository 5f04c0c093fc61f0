// Starting outside programs and the small session utilities (see process.h).
//
// Divisions, in order: the launch shared by every command-line form; the
// argument-vector forms; pauses; the administrator notice; the user name and
// the close request to another process's windows.
//
// Rule: a program is started from an argument vector by platform::
// spawn_process, never by a shell; what a command line cannot say without a
// shell is refused and logged.
#include "foundation/process.h"

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/banner_waits.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/thread.h"

pid_t process_spawn(const std::vector<std::string>& argv, platform::SpawnOptions options,
                    int* exit_status) {
    if (options.wait) options.stop_event = banner_wait_stop_event();
    const pid_t pid = platform::spawn_process(argv, options, exit_status);
    if (options.wait && banner_stop_requested()) banner_stop_came();
    return pid;
}

namespace {

std::mutex g_user_lock;
char g_user_override[100];

// Starts a command line; the reason is logged when the line is refused.
int launch(const char* command_line, int skip, bool hidden, bool wait, int* exit_status) {
    if (skip) return 0;
    platform::CommandLine cmd;
    std::string error;
    if (!platform::parse_command_line(command_line ? command_line : "", cmd, error)) {
        log_printf(3, 0, "", "launch_process() command not started: %s", error.c_str());
        return 0;
    }
    platform::SpawnOptions o = cmd.redirects;
    o.hidden = hidden;
    o.wait = wait;
    return int(process_spawn(cmd.argv, o, exit_status));
}

std::vector<std::string> to_vector(const char* const argv[]) {
    std::vector<std::string> v;
    for (int i = 0; argv && argv[i]; ++i) v.emplace_back(argv[i]);
    return v;
}

// The arguments as one line for the log, quoted where a reader would need it.
std::string display_line(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& a : argv) {
        if (!line.empty()) line += ' ';
        if (!a.empty() && a.find_first_of(" \t\"'\\;&|<>$`()") == std::string::npos) {
            line += a;
            continue;
        }
        line += '"';
        for (char c : a) {
            if (c == '"' || c == '\\') line += '\\';
            line += c;
        }
        line += '"';
    }
    return line;
}

}  // namespace

int run_command(const char* command_line, int skip) {
    log_printf(3, 0, "", "%s", command_line ? command_line : "");
    return launch_process_hidden(command_line, skip);
}

int run_command_shown(const char* command_line, int skip) {
    log_printf(3, 0, "", "%s", command_line ? command_line : "");
    return launch_process_shown(command_line, skip);
}

int launch_process_hidden(const char* command_line, int skip) {
    return launch(command_line, skip, true, false, nullptr);
}

int launch_process_shown(const char* command_line, int skip) {
    return launch(command_line, skip, false, false, nullptr);
}

int run_command_wait(const char* command_line) {
    int status = -1;
    if (launch(command_line, 0, true, true, &status) == 0) return -1;
    return status;
}

int run_program(const char* const argv[], int skip) {
    const std::vector<std::string> args = to_vector(argv);
    log_printf(3, 0, "", "%s", display_line(args).c_str());
    if (skip || args.empty()) return 0;
    platform::SpawnOptions o;
    return int(platform::spawn_process(args, o));
}

int run_program_wait(const char* const argv[], const char* output_file) {
    return run_program_wait_limit(argv, output_file, 0);
}

int run_program_wait_limit(const char* const argv[], const char* output_file, int limit_ms) {
    platform::SpawnOptions o;
    if (output_file && *output_file) o.stdout_path = output_file;
    return run_program_wait_options(argv, o, limit_ms);
}

int run_program_wait_options(const char* const argv[], platform::SpawnOptions o, int limit_ms) {
    const std::vector<std::string> args = to_vector(argv);
    if (args.empty()) return -1;
    o.wait = true;
    o.wait_limit_ms = limit_ms;
    int status = -1;
    if (process_spawn(args, o, &status) == 0) return -1;
    return status;
}

void process_sleep_ms(long milliseconds) {
    banner_sleep_ms(milliseconds);
}

void pause_briefly() {
    process_sleep_ms(1100);
}

// The notice goes to the script as two arguments; its output is discarded.
int admin_notice(const char* text) {
    char message[230];
    string_copy_max(message, text ? text : "", sizeof message);
    const std::string script = platform::rooted("/home/tollgar/bin/notify.sh");
    const std::vector<std::string> args = {script, "SYS ADMIN", message};
    log_printf(3, 0, "", "%s", display_line(args).c_str());
    platform::SpawnOptions o;
    o.stdout_path = "/dev/null";
    o.stderr_path = "/dev/null";
    return int(platform::spawn_process(args, o));
}

int WindowsGetUserName(char* buffer, int size) {
    if (!buffer || size < 1) return 0;
    {
        std::lock_guard<std::mutex> g(g_user_lock);
        if (string_has_text(g_user_override, sizeof g_user_override)) {
            string_copy_max(buffer, g_user_override, size);
            return 0;
        }
    }
    string_copy_max(buffer, platform::user_name().c_str(), size);
    return 0;
}

int WindowsSetUserName(const char* name) {
    std::lock_guard<std::mutex> g(g_user_lock);
    string_copy_max(g_user_override, name ? name : "", sizeof g_user_override);
    return 0;
}

// Linux has no key messages to post to another program's window. Closing the
// program (mode 1, Alt+F4) becomes SIGTERM, which a program takes as a request
// to close; closing one tab (mode 0) and the key '2' (mode 2) have no
// equivalent and count as posts that failed.
int WindowsSendCloseWindows(long process_id, int mode, int trace) {
    if (trace)
        std::printf("WindowsSendCloseWindows() close_tab_or_program=%d %ld\n", mode, process_id);
    const pid_t pid = pid_t(process_id);
    if (process_id <= 0 || !platform::process_alive(pid) || ::kill(pid, 0) != 0) return 0;
    int posts = 0;
    bool sent = false;
    if (mode == 0) {
        if (trace) std::printf("WindowsSendCloseWindows() VK_CONTROL  %ld\n", process_id);
        posts = 4;
    } else if (mode == 1) {
        if (trace) std::printf("WindowsSendCloseWindows() VK_MENU  %ld\n", process_id);
        sent = ::kill(pid, SIGTERM) == 0;
        posts = 1;
    } else if (mode == 2) {
        if (trace) std::printf("WindowsSendCloseWindows() key  %ld\n", process_id);
        posts = 2;
    }
    if (trace && !sent)
        for (int i = 0; i < posts; ++i) std::printf("PostMessage() error \n");
    if (trace) std::printf("WindowsSendCloseWindows() closing %ld\n", process_id);
    return 0;
}
