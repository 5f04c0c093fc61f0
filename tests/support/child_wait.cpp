// Waiting for a child program, bounded (see child_wait.h).
#include "tests/support/child_wait.h"

#include <dirent.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

extern char** environ;

#include "tests/support/eventually.h"

namespace testsupport {

namespace {

// Where a program that did not end stood, on standard error before it is
// killed, so that a hang met once (under load, in CI) names its wait: each
// thread's kernel wait, and the threads' stacks where gdb is installed.
void describe_stuck(pid_t pid) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* threads = ::opendir(task.c_str())) {
        while (const dirent* e = ::readdir(threads)) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
            std::ifstream wchan(task + "/" + e->d_name + "/wchan");
            std::string where;
            std::getline(wchan, where);
            std::fprintf(stderr, "reap_child: thread %s waits in %s\n", e->d_name,
                         where.empty() ? "?" : where.c_str());
        }
        ::closedir(threads);
    }
    static const char* const kGdb = "/usr/bin/gdb";
    if (::access(kGdb, X_OK) != 0) return;
    const std::string id = std::to_string(pid);
    const char* argv[] = {kGdb,       "-batch", "-nx", "-p", id.c_str(), "-ex",
                          "thread apply all bt", nullptr};
    pid_t gdb = -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, 2, 1);
    const int rc = posix_spawn(&gdb, kGdb, &fa, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return;
    int s = 0;
    if (!eventually([&] { return ::waitpid(gdb, &s, WNOHANG) == gdb; }, std::chrono::seconds(30))) {
        ::kill(gdb, SIGKILL);
        while (::waitpid(gdb, &s, 0) < 0 && errno == EINTR) {
        }
    }
}

}  // namespace

bool reap_child(pid_t pid, int* status, const std::string& what,
                std::chrono::milliseconds limit) {
    int s = 0;
    if (pid <= 0) return false;
    bool gone = false;  // reaped already, or not a child of this process
    const bool ended = eventually(
        [&] {
            const pid_t r = ::waitpid(pid, &s, WNOHANG);
            if (r < 0 && errno != EINTR) gone = true;
            return r == pid || gone;
        },
        limit);
    if (ended && !gone) {
        if (status) *status = s;
        return true;
    }
    if (gone) {
        std::fprintf(stderr, "reap_child: %s (pid %d) is no child of this process\n",
                     what.c_str(), int(pid));
        return false;
    }
    std::fprintf(stderr, "reap_child: %s (pid %d) did not end within %lld ms; killed\n",
                 what.c_str(), int(pid), static_cast<long long>(limit.count()));
    describe_stuck(pid);
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &s, 0) < 0 && errno == EINTR) {
    }
    if (status) *status = s;
    return false;
}

namespace {

// Whether a process of the group is alive, from /proc/PID/stat: "PID (NAME)
// STATE PPID PGRP ...", the name in brackets and free to hold anything.
bool group_alive(pid_t group) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    bool alive = false;
    while (const dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;  // ended meanwhile
        const size_t name_end = line.rfind(')');
        if (name_end == std::string::npos) continue;
        char state = 0;
        long ppid = 0, pgrp = 0;
        if (std::sscanf(line.c_str() + name_end + 1, " %c %ld %ld", &state, &ppid, &pgrp) == 3 &&
            pgrp == group && state != 'Z' && state != 'X') {
            alive = true;
            break;
        }
    }
    ::closedir(proc);
    return alive;
}

}  // namespace

bool await_group_end(pid_t group, const std::string& what, std::chrono::milliseconds limit) {
    if (group <= 0) return true;
    if (eventually([&] { return !group_alive(group); }, limit)) return true;
    std::fprintf(stderr, "await_group_end: %s (group %d) still runs after %lld ms\n", what.c_str(),
                 int(group), static_cast<long long>(limit.count()));
    return false;
}

std::string read_all(int fd, std::chrono::milliseconds limit) {
    std::string text;
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            std::fprintf(stderr, "read_all: the writer kept descriptor %d open past %lld ms\n", fd,
                         static_cast<long long>(limit.count()));
            return text;
        }
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, int(std::min<long long>(left.count(), 1000)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buffer, size_t(n));
    }
}

int exit_code(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
