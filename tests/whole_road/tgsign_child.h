// The tgsign program as a child process of a test, with its pidfd, so that
// its end can be waited for with a bound; for the tests that run the program
// itself (its options, its signals, a desk that hangs).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace wholeroad {

using Words = std::vector<std::string>;

// A child process with its pidfd, so its end can be waited for with a bound.
class Child {
  public:
    // Starts tgsign with the words, the test's environment with the changes
    // ("NAME=value" sets, "NAME" removes), output and errors into out_file.
    Child(const Words& words, const Words& env_changes, const std::string& out_file)
        : Child(words, env_changes, out_file, -1) {}
    // The same with output and errors into the descriptor (a pipe's end).
    Child(const Words& words, const Words& env_changes, int out_fd)
        : Child(words, env_changes, "", out_fd) {}
    ~Child() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (pidfd_ >= 0) ::close(pidfd_);
    }
    pid_t pid() const { return pid_; }
    // The raw wait status once the child has ended within the bound.
    std::optional<int> wait_end(int limit_ms = 30000) {
        if (status_ || pid_ <= 0) return status_;
        pollfd p{pidfd_, POLLIN, 0};
        if (::poll(&p, 1, limit_ms) != 1) return std::nullopt;
        int status = 0;
        if (::waitpid(pid_, &status, 0) == pid_) status_ = status;
        return status_;
    }

  private:
    Child(const Words& words, const Words& env_changes, const std::string& out_file, int out_fd) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool changed = false;
            for (const std::string& c : env_changes)
                changed |= entry.starts_with(c.substr(0, c.find('=')) + "=");
            if (!changed) env.push_back(entry);
        }
        for (const std::string& c : env_changes)
            if (c.find('=') != std::string::npos) env.push_back(c);
        std::vector<char*> argv{const_cast<char*>(TGSIGN_PATH)}, envp;
        for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        if (out_fd >= 0)
            posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
        else
            posix_spawn_file_actions_addopen(&fa, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0600);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        if (posix_spawn(&pid_, TGSIGN_PATH, &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        if (pid_ > 0) pidfd_ = int(::syscall(SYS_pidfd_open, pid_, 0));
    }

    pid_t pid_ = -1;
    int pidfd_ = -1;
    std::optional<int> status_;
};

}  // namespace wholeroad
