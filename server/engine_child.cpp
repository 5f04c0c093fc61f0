// Starting, watching and stopping serve's engine process (see
// engine_child.h). The child is this same program, started by posix_spawn
// with an argument vector; the server blocks SIGTERM and SIGINT for its own
// signal descriptor, so the child starts with an empty signal mask. A thread
// of the server waits for it: an engine that ends while the server runs
// (killed, or failed to start its tables) is logged, and the nodes are still
// served.
#include "server/engine_child.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "server/server_log.h"

extern char** environ;

EngineChild::~EngineChild() {
    stop();
}

bool EngineChild::start(const std::string& db_path) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        server_log("engine: cannot find this program to start the engine");
        return false;
    }
    self[n] = 0;
    const std::string parent = std::to_string(long(getpid()));
    std::vector<std::string> args = {"tgserver", "engine", "--db", db_path, "--parent", parent};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigemptyset(&all);
    for (int s : {SIGTERM, SIGINT, SIGPIPE, SIGCHLD}) sigaddset(&all, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self, nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        server_log("engine: could not be started (%s)", std::strerror(rc));
        return false;
    }
    pid_ = pid;
    server_log("engine: started (pid %ld)", long(pid));
    waiter_ = std::thread([this, pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        exited_ = true;
        if (stopping_) return;
        if (WIFSIGNALED(status))
            server_log("engine (pid %ld) ended by signal %d; nodes are still served", long(pid),
                       WTERMSIG(status));
        else
            server_log("engine (pid %ld) ended with exit code %d; nodes are still served",
                       long(pid), WEXITSTATUS(status));
    });
    return true;
}

void EngineChild::stop() {
    if (!pid_) return;
    stopping_ = true;
    const bool running = !exited_;
    if (running) kill(pid_, SIGTERM);
    if (waiter_.joinable()) waiter_.join();
    if (running) server_log("engine (pid %ld) stopped", long(pid_));
    pid_ = 0;
}
