// Starting, watching, restarting and stopping serve's engine process (see
// engine_child.h). The child is the engine's program beside this one
// (tgserver-engine), started by posix_spawn with an argument vector; the
// server blocks SIGTERM and SIGINT for its own signal descriptor, so the
// child starts with its own mask: SIGINT blocked (until the engine ignores
// it: a Ctrl-C at serve's terminal is serve's to act on, which stops the
// engine itself), everything else open.
//
// Readiness: the engine gets the write end of a pipe as descriptor 3 and
// writes one byte there once its tables are open and it reads its queue;
// the pipe's end without that byte means it ended before. One thread of the
// server watches: it waits for that byte, then for the engine's end, and
// starts a new engine after a pause that doubles with each quick end, so an
// engine that cannot start (its database gone, a table it cannot open) does
// not spin. Every change (an engine started, ready, ended) is written to the
// state's descriptor, which wakes the server's loop: while no engine runs
// the server answers the nodes' syncs itself, and a new engine, once ready,
// is given the connected nodes' syncs.
#include "server/engine_child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/file_lock.h"
#include "server/server_log.h"

extern char** environ;

namespace {

constexpr int kReadyFd = 3;      // the engine's end of the ready pipe
constexpr int kLockFreeFd = 4;   // EngineState::lock_free_fd, as the engine has it
constexpr const char* kEngineProgram = "tgserver-engine";
// How many reads of the kernel's lock table look for the holder of the
// engine's lock before it counts as unknown.
constexpr int kHolderReads = 3;

}  // namespace

EngineChild::~EngineChild() {
    stop();
}

void EngineChild::changed() {
    if (state_.notify_fd < 0) return;
    const uint64_t one = 1;
    if (write(state_.notify_fd, &one, sizeof one) < 0) {
        // The counter is full: the loop has a wake pending anyway.
    }
}

std::string tgserver_engine_program() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    const std::string path(self, size_t(n));
    return path.substr(0, path.rfind('/') + 1) + kEngineProgram;
}

int tgserver_run_engine_program(int argc, char** argv) {
    const std::string program = tgserver_engine_program();
    std::vector<char*> args = {const_cast<char*>(program.c_str())};
    for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    if (!program.empty()) execv(program.c_str(), args.data());
    std::fprintf(stderr, "tgserver: engine: cannot run %s: %s\n",
                 program.empty() ? kEngineProgram : program.c_str(), std::strerror(errno));
    return 1;
}

pid_t EngineChild::spawn(int* ready_fd) {
    *ready_fd = -1;
    const std::string program = tgserver_engine_program();
    if (program.empty()) {
        server_log("engine: cannot find this program's folder to start the engine");
        return 0;
    }
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        server_log("engine: could not be started (%s)", std::strerror(errno));
        return 0;
    }
    const std::string parent = std::to_string(long(getpid()));
    std::vector<std::string> args = {kEngineProgram, "--db",       db_,
                                     "--parent",     parent, "--ready-fd", std::to_string(kReadyFd)};
    if (!listen_.empty()) args.insert(args.end(), {"--listen", listen_});
    if (state_.lock_free_fd >= 0)
        args.insert(args.end(), {"--lock-free-fd", std::to_string(kLockFreeFd)});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, pipe_fds[1], kReadyFd);
    if (state_.lock_free_fd >= 0)
        posix_spawn_file_actions_adddup2(&files, state_.lock_free_fd, kLockFreeFd);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t interrupt, all;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigemptyset(&all);
    for (int s : {SIGTERM, SIGINT, SIGPIPE, SIGCHLD}) sigaddset(&all, s);
    posix_spawnattr_setsigmask(&attr, &interrupt);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &files, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    close(pipe_fds[1]);
    if (rc != 0) {
        close(pipe_fds[0]);
        server_log("engine: %s could not be started (%s)", program.c_str(), std::strerror(rc));
        return 0;
    }
    server_log("engine: started (pid %ld)", long(pid));
    *ready_fd = pipe_fds[0];
    state_.alive = true;
    return pid;
}

void EngineChild::name_lock_holder() {
    if (!database_lock_held(db_, DatabaseRole::engine)) {
        holder_named_.clear();
        return;
    }
    const std::string lock_file = database_lock_file(db_, DatabaseRole::engine);
    // The kernel's lock table can pass a held lock over while other
    // programs take and drop theirs (file_lock.cpp): it is read again before
    // the holder counts as unknown, and a holder named already is not taken
    // for another when a read passed it over (it was named twice on a busy
    // machine, the second time as "another program").
    std::string holder;
    for (int read = 0; read < kHolderReads && holder.empty(); ++read)
        holder = lock_file_holder(lock_file);
    if (holder.empty() && !holder_named_.empty()) return;
    if (holder.empty()) holder = "another program";
    if (holder == holder_named_) return;
    holder_named_ = holder;
    server_log("engine: %s holds the engine's lock on %s (%s): no engine of this serve runs until "
               "it lets go; one is started again meanwhile",
               holder.c_str(), db_.c_str(), lock_file.c_str());
}

bool EngineChild::start(const std::string& db_path, const std::string& listen_address) {
    db_ = db_path;
    listen_ = listen_address;
    int ready_fd = -1;
    pid_t pid = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pid = spawn(&ready_fd);
        pid_ = pid;
    }
    watcher_ = std::thread([this, pid, ready_fd] { watch(pid, ready_fd); });
    return pid != 0;
}

void EngineChild::watch(pid_t pid, int ready_fd) {
    int pause_ms = kFirstPauseMs;
    for (;;) {
        const auto started = std::chrono::steady_clock::now();
        if (pid) {
            char byte = 0;
            ssize_t n;
            do {
                n = read(ready_fd, &byte, 1);
            } while (n < 0 && errno == EINTR);
            close(ready_fd);
            const bool was_ready = n == 1;
            if (was_ready) {
                ++state_.generation;
                state_.ready = true;
                changed();
            }
            // The end is seen before the process is reaped: until then its
            // pid names it alone, so stop() may still signal it safely.
            siginfo_t info{};
            while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
            }
            state_.ready = false;
            state_.alive = false;
            changed();
            std::unique_lock<std::mutex> lock(mutex_);
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = 0;
            wake_.notify_all();
            if (stopping_) {
                if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                    server_log("engine (pid %ld) killed", long(pid));
                else
                    server_log("engine (pid %ld) stopped", long(pid));
                return;
            }
            const auto ran = std::chrono::steady_clock::now() - started;
            if (ran >= std::chrono::milliseconds(kSteadyRunMs)) pause_ms = kFirstPauseMs;
            if (WIFSIGNALED(status))
                server_log("engine (pid %ld) ended by signal %d; started again in %d ms", long(pid),
                           WTERMSIG(status), pause_ms);
            else
                server_log("engine (pid %ld) ended with exit code %d; started again in %d ms",
                           long(pid), WEXITSTATUS(status), pause_ms);
        }
        name_lock_holder();
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::milliseconds(pause_ms), [this] { return stopping_; }))
            return;
        pause_ms = std::min(pause_ms * 2, kLastPauseMs);
        pid = spawn(&ready_fd);
        pid_ = pid;
    }
}

void EngineChild::stop() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        stopping_ = true;
        const pid_t pid = pid_;
        wake_.notify_all();
        if (pid) {
            // pid_ stays the engine's until its watcher has reaped it (under
            // this mutex), so the signals reach no other process.
            kill(pid, SIGTERM);
            if (!wake_.wait_for(lock, std::chrono::milliseconds(kStopWaitMs),
                                [&] { return pid_ != pid; })) {
                server_log("engine (pid %ld) did not end within %d s of SIGTERM: killed (SIGKILL)",
                           long(pid), kStopWaitMs / 1000);
                kill(pid, SIGKILL);
            }
        }
    }
    if (watcher_.joinable()) watcher_.join();
}
