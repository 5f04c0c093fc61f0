// The stand-in program of the tests (see stand_in_process.h). Its script
// sleeps in short background steps and waits for each, so a signal is taken
// at once (a shell runs its trap only between commands, and "wait" is one
// that a signal ends).
#include "tests/support/stand_in_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <set>

#include "platform/process.h"

namespace testsupport {

namespace {

constexpr const char* kScript =
    "#!/bin/sh\n"
    "trap 'kill $! 2>/dev/null; echo woke; exit 0' INT\n"
    "trap 'kill $! 2>/dev/null; exit 0' TERM\n"
    "echo ready\n"
    "while :; do sleep 1 & wait $!; done\n";

std::mutex g_seen_lock;
std::set<pid_t> g_seen;  // the stand-ins started while an OnlyStandInsSeen lives

bool seen(pid_t pid) {
    std::lock_guard<std::mutex> hold(g_seen_lock);
    return g_seen.count(pid) != 0;
}

void note_started(pid_t pid) {
    std::lock_guard<std::mutex> hold(g_seen_lock);
    g_seen.insert(pid);
}

}  // namespace

OnlyStandInsSeen::OnlyStandInsSeen() {
    platform::set_process_filter(seen);
}

OnlyStandInsSeen::~OnlyStandInsSeen() {
    platform::set_process_filter(nullptr);
    std::lock_guard<std::mutex> hold(g_seen_lock);
    g_seen.clear();
}

StandInProcess::StandInProcess(const std::string& folder, const std::string& name,
                               const std::vector<std::string>& arguments) {
    const std::string path = folder + "/" + name;
    std::ofstream(path) << kScript;
    ::chmod(path.c_str(), 0755);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    platform::SpawnOptions o;
    o.stdout_fd = fds[1];
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid_ = platform::spawn_process(argv, o);
    if (pid_ > 0) note_started(pid_);
    ::close(fds[1]);
    output_ = fds[0];
}

StandInProcess::~StandInProcess() {
    if (pid_ > 0 && platform::process_alive(pid_)) ::kill(pid_, SIGTERM);
    if (output_ >= 0) ::close(output_);
}

bool StandInProcess::said(const std::string& line) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (heard_.find(line + "\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (output_ < 0 || left.count() <= 0) return false;
        pollfd p{output_, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) return heard_.find(line + "\n") != std::string::npos;
        heard_.append(buffer, size_t(n));
    }
    return true;
}

}  // namespace testsupport
