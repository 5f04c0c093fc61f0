// Starting programs and looking at processes.
//
// Programs start with posix_spawn from an argument vector, never through a
// shell. A child that is not waited for is handed to one reaper thread that
// holds a pidfd per child and collects each as it ends, so no zombie is left
// behind and no SIGCHLD handler is installed.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"

namespace platform {

struct SpawnOptions {
    bool wait = false;   // wait for the child and report its exit status
    int wait_limit_ms = 0;  // with wait: above 0, a child still running then is killed
    // With wait: an event that also ends the wait; when it is set the child
    // is killed and reaped at once (its exit status then reports the kill).
    int stop_event = -1;
    bool hidden = true;  // hidden: input from /dev/null, own session; shown: the parent's terminal
    std::string stdin_path;   // empty: as the form above says
    std::string stdout_path;  // empty: inherited
    bool stdout_append = false;
    std::string stderr_path;  // empty: inherited
    bool stderr_append = false;
    bool stderr_to_stdout = false;
    // Descriptors of the caller (pipe ends) that become the child's standard
    // input and output; -1: the paths and forms above decide.
    int stdin_fd = -1;
    int stdout_fd = -1;
};

// Starts argv[0] (looked up in PATH when it holds no "/") with the parent's
// environment and folder and no descriptor beyond 0, 1 and 2. Returns the
// process id, or 0 when nothing could be started. With wait set, *exit_status
// receives the exit code (128 + signal for a killed child).
pid_t spawn_process(const std::vector<std::string>& argv, const SpawnOptions& options,
                    int* exit_status = nullptr);

// Tests: a stand-in that receives every start instead of the system (null:
// the real one), with the same arguments and answer.
using SpawnHook = pid_t (*)(const std::vector<std::string>& argv, const SpawnOptions& options,
                            int* exit_status);
void set_spawn_hook(SpawnHook hook);

// A command line read as an argument vector, with the few shell forms a
// command line of the system uses: blanks separate words; "..." and '...'
// quote (inside double quotes \" and \\ escape); a final "&" is dropped
// (nothing is waited for anyway); ">", ">>", "2>", "2>>", "<" and "2>&1"
// redirect. Any other shell syntax (;, |, &, `, $, (, ), unmatched quotes) is
// refused with a reason: without a shell it could not mean what it says.
struct CommandLine {
    std::vector<std::string> argv;
    SpawnOptions redirects;  // only the path fields are filled
    bool background = false;
};
bool parse_command_line(std::string_view line, CommandLine& out, std::string& error);

// The child processes handed to the reaper that have not ended yet.
int reaper_pending();
// Tests: the reaper thread's next start fails as when no thread can be made
// (it has no effect once the thread runs).
void reaper_fail_next_start();

struct ProcessInfo {
    pid_t pid;
    uid_t uid;
    std::string
        name;  // the program's file name (argv[0] without folders), else the kernel's short name
    std::string comm;  // the kernel's short name (a script's own file name, 15 at most)
    std::vector<std::string> args;  // the command line, argv[0] first
};
// Every process of the machine, read from /proc.
std::vector<ProcessInfo> process_list();
// Tests: the processes the lists and look-ups below may see (null: all). A
// test whose code ends processes by name sees only its own stand-ins, so
// tests running beside it under the same user cannot end each other's.
using ProcessFilter = bool (*)(pid_t pid);
void set_process_filter(ProcessFilter filter);
// True when a process with that id exists and has not ended (a zombie has).
bool process_alive(pid_t pid);
// Whether a process of that program name runs (".exe" at the end of the name is ignored).
bool process_running(std::string_view name);
// The same among the processes of one user.
bool process_running(std::string_view name, uid_t owner);

// The log-on name of the process's user.
std::string user_name();

}  // namespace platform
