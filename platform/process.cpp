// Starting programs and looking at processes (see process.h).
//
// Divisions, in order: the reaper thread that collects every child nobody
// waits for; spawning from an argument vector; reading a command line into an
// argument vector; the process list and its look-ups; the user's name.
//
// Rule: no program is ever started through a shell, and every child is
// waited for, by its starter or by the reaper.
#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include "platform/wait.h"

extern char** environ;

namespace platform {
namespace {

// One thread collects every child that nobody waits for. It polls a pidfd per
// child (readable once the child has ended) and an eventfd that announces new
// children; where pidfds are not available it looks every 200 ms instead.
class Reaper {
  public:
    void add(pid_t pid) {
        int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
        {
            std::lock_guard<std::mutex> g(lock_);
            children_.push_back({pid, pidfd});
            // A thread that could not be made (out of threads or memory)
            // is tried again by the next spawn: the child stays listed, and
            // the spawn that started it has its pid either way.
            if (!started_) started_ = start();
        }
        const uint64_t one = 1;
        ssize_t w = ::write(wake_, &one, sizeof one);
        (void)w;
    }

    int pending() {
        std::lock_guard<std::mutex> g(lock_);
        return int(children_.size());
    }

    // The next start of the thread fails as if no thread could be made.
    void fail_next_start() {
        std::lock_guard<std::mutex> g(lock_);
        fail_next_start_ = true;
    }

  private:
    bool start() {
        if (fail_next_start_) {
            fail_next_start_ = false;
            return false;
        }
        try {
            // Detached on purpose: the reaper's owner is the process. It
            // must outlive every spawner, static destructors and threads
            // still running at exit included, so nothing could join it
            // without racing a late spawn; the kernel ends it with the
            // process, and init adopts whatever children remain.
            std::thread([this] { run(); }).detach();
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    struct Child {
        pid_t pid;
        int pidfd;
    };

    void run() {
        std::vector<pollfd> fds;
        for (;;) {
            fds.clear();
            fds.push_back({wake_, POLLIN, 0});
            bool without_pidfd = false;
            {
                std::lock_guard<std::mutex> g(lock_);
                for (const Child& c : children_) {
                    if (c.pidfd >= 0)
                        fds.push_back({c.pidfd, POLLIN, 0});
                    else
                        without_pidfd = true;
                }
            }
            int r = ::poll(fds.data(), fds.size(), without_pidfd ? 200 : -1);
            if (r < 0 && errno != EINTR) without_pidfd = true;
            if (fds[0].revents & POLLIN) {
                uint64_t n;
                ssize_t rd = ::read(wake_, &n, sizeof n);
                (void)rd;
            }
            collect();
        }
    }

    void collect() {
        std::lock_guard<std::mutex> g(lock_);
        for (size_t i = 0; i < children_.size();) {
            int status = 0;
            pid_t r = ::waitpid(children_[i].pid, &status, WNOHANG);
            if (r == children_[i].pid || (r < 0 && errno == ECHILD)) {
                if (children_[i].pidfd >= 0) ::close(children_[i].pidfd);
                children_[i] = children_.back();
                children_.pop_back();
            } else {
                ++i;
            }
        }
    }

    std::mutex lock_;
    std::vector<Child> children_;
    bool started_ = false;
    bool fail_next_start_ = false;
    int wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
};

// Lives for the whole process (its thread may still run while statics end).
Reaper& reaper() {
    static Reaper* r = new Reaper();
    return *r;
}

bool add_open(posix_spawn_file_actions_t* fa, int fd, const std::string& path, int flags) {
    return posix_spawn_file_actions_addopen(fa, fd, path.c_str(), flags, 0644) == 0;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string read_small_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

namespace {
std::atomic<SpawnHook> g_spawn_hook{nullptr};
}

void set_spawn_hook(SpawnHook hook) {
    g_spawn_hook = hook;
}

namespace {
// Waits for the child to end, up to the limit (0: none) and until the stop
// event (-1: none) is set; a child still running then is killed, so the wait
// that follows cannot hang. The limit runs on the machine's clock: a child
// is a real process whatever clock a test has set.
void wait_or_kill(pid_t pid, int limit_ms, int stop_event) {
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return;
    pollfd p[2] = {{fd, POLLIN, 0}, {stop_event, POLLIN, 0}};
    int r;
    do {
        r = ::poll(p, stop_event >= 0 ? 2 : 1, limit_ms > 0 ? limit_ms : -1);
    } while (r < 0 && errno == EINTR);
    if (r == 0 || (r > 0 && !(p[0].revents & POLLIN))) ::kill(pid, SIGKILL);
    ::close(fd);
}
}  // namespace

pid_t spawn_process(const std::vector<std::string>& argv, const SpawnOptions& o, int* exit_status) {
    if (argv.empty() || argv[0].empty()) return 0;
    if (SpawnHook hook = g_spawn_hook.load()) return hook(argv, o, exit_status);
    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&fa) != 0) return 0;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        return 0;
    }
    bool ok = true;
    if (o.stdin_fd >= 0)
        ok = ok && posix_spawn_file_actions_adddup2(&fa, o.stdin_fd, 0) == 0;
    else if (!o.stdin_path.empty())
        ok = ok && add_open(&fa, 0, o.stdin_path, O_RDONLY);
    else if (o.hidden)
        ok = ok && add_open(&fa, 0, "/dev/null", O_RDONLY);
    if (o.stdout_fd >= 0)
        ok = ok && posix_spawn_file_actions_adddup2(&fa, o.stdout_fd, 1) == 0;
    else if (!o.stdout_path.empty())
        ok = ok && add_open(&fa, 1, o.stdout_path,
                            O_WRONLY | O_CREAT | (o.stdout_append ? O_APPEND : O_TRUNC));
    if (o.stderr_to_stdout)
        ok = ok && posix_spawn_file_actions_adddup2(&fa, 1, 2) == 0;
    else if (!o.stderr_path.empty())
        ok = ok && add_open(&fa, 2, o.stderr_path,
                            O_WRONLY | O_CREAT | (o.stderr_append ? O_APPEND : O_TRUNC));
    // No descriptor of ours (sockets, serial ports, events) reaches the child.
    ok = ok && posix_spawn_file_actions_addclosefrom_np(&fa, 3) == 0;

    sigset_t mask;
    sigemptyset(&mask);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM})
        sigaddset(&defaults, s);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (o.hidden) flags |= POSIX_SPAWN_SETSID;
    ok = ok && posix_spawnattr_setsigmask(&attr, &mask) == 0 &&
         posix_spawnattr_setsigdefault(&attr, &defaults) == 0 &&
         posix_spawnattr_setflags(&attr, flags) == 0;

    pid_t pid = 0;
    if (ok) {
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawnp(&pid, args[0], &fa, &attr, args.data(), environ) != 0) pid = 0;
    }
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (pid <= 0) return 0;

    if (o.wait) {
        if (o.wait_limit_ms > 0 || o.stop_event >= 0)
            wait_or_kill(pid, o.wait_limit_ms, o.stop_event);
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(pid, &status, 0);
        } while (r < 0 && errno == EINTR);
        if (exit_status) {
            if (r != pid)
                *exit_status = -1;
            else if (WIFEXITED(status))
                *exit_status = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                *exit_status = 128 + WTERMSIG(status);
            else
                *exit_status = -1;
        }
    } else {
        reaper().add(pid);
    }
    return pid;
}

int reaper_pending() {
    return reaper().pending();
}

void reaper_fail_next_start() {
    reaper().fail_next_start();
}

bool parse_command_line(std::string_view line, CommandLine& out, std::string& error) {
    out = CommandLine{};
    std::string word;
    bool in_word = false;
    // Where the word being read goes: 0 the argument vector, else a redirect.
    enum Target { kArg, kIn, kOut, kOutAppend, kErr, kErrAppend } target = kArg;

    auto finish = [&]() {
        if (!in_word) return;
        switch (target) {
            case kArg:
                out.argv.push_back(word);
                break;
            case kIn:
                out.redirects.stdin_path = word;
                break;
            case kOut:
            case kOutAppend:
                out.redirects.stdout_path = word;
                out.redirects.stdout_append = target == kOutAppend;
                break;
            case kErr:
            case kErrAppend:
                out.redirects.stderr_path = word;
                out.redirects.stderr_append = target == kErrAppend;
                out.redirects.stderr_to_stdout = false;
                break;
        }
        word.clear();
        in_word = false;
        target = kArg;
    };

    const size_t n = line.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = line[i];
        if (is_blank(c)) {
            finish();
            continue;
        }
        if (c == '"' || c == '\'') {
            in_word = true;
            size_t j = i + 1;
            for (; j < n && line[j] != c; ++j) {
                if (c == '"' && line[j] == '\\' && j + 1 < n &&
                    (line[j + 1] == '"' || line[j + 1] == '\\'))
                    ++j;
                word += line[j];
            }
            if (j >= n) {
                error = "unmatched quote";
                return false;
            }
            i = j;
            continue;
        }
        if (c == '&') {
            if (line.find_first_not_of(" \t\r\n", i + 1) == std::string_view::npos) {
                finish();
                out.background = true;
                break;
            }
            error = "shell operator '&'";
            return false;
        }
        const bool fd_prefix =
            !in_word && (c == '1' || c == '2') && i + 1 < n && line[i + 1] == '>';
        if (c == '>' || c == '<' || fd_prefix) {
            finish();
            if (target != kArg) {
                error = "redirect without a file";
                return false;
            }
            int fd = c == '<' ? 0 : (c == '2' ? 2 : 1);
            if (fd_prefix) ++i;  // now at '>'
            bool append = false;
            if (fd != 0 && i + 1 < n && line[i + 1] == '>') {
                append = true;
                ++i;
            }
            if (fd == 2 && !append && line.substr(i + 1, 2) == "&1") {
                out.redirects.stderr_to_stdout = true;
                out.redirects.stderr_path.clear();
                i += 2;
                continue;
            }
            target = fd == 0   ? kIn
                     : fd == 1 ? (append ? kOutAppend : kOut)
                               : (append ? kErrAppend : kErr);
            continue;
        }
        if (std::strchr(";|`$()", c)) {
            error = std::string("shell syntax '") + c + "'";
            return false;
        }
        word += c;
        in_word = true;
    }
    finish();
    if (target != kArg) {
        error = "redirect without a file";
        return false;
    }
    if (out.argv.empty()) {
        error = "no program";
        return false;
    }
    return true;
}

namespace {
std::atomic<ProcessFilter> g_process_filter{nullptr};
}  // namespace

void set_process_filter(ProcessFilter filter) {
    g_process_filter = filter;
}

std::vector<ProcessInfo> process_list() {
    const ProcessFilter filter = g_process_filter.load();
    std::vector<ProcessInfo> list;
    DIR* d = ::opendir("/proc");
    if (!d) return list;
    while (dirent* e = ::readdir(d)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end) continue;
        if (filter && !filter(pid_t(pid))) continue;
        const std::string dir = std::string("/proc/") + e->d_name;
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0) continue;
        const std::string cmdline = read_small_file(dir + "/cmdline");
        std::vector<std::string> args;
        for (size_t at = 0; at < cmdline.size();) {
            const size_t end = std::min(cmdline.find('\0', at), cmdline.size());
            args.emplace_back(cmdline, at, end - at);
            at = end + 1;
        }
        std::string comm = read_small_file(dir + "/comm");
        while (!comm.empty() && comm.back() == '\n') comm.pop_back();
        std::string name = args.empty() ? std::string() : args[0];
        if (const size_t slash = name.rfind('/'); slash != std::string::npos)
            name.erase(0, slash + 1);
        if (name.empty()) name = comm;
        list.push_back({pid_t(pid), st.st_uid, name, comm, std::move(args)});
    }
    ::closedir(d);
    return list;
}

bool process_alive(pid_t pid) {
    if (pid <= 0) return false;
    const std::string stat = read_small_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return false;
    const char state = stat[close + 2];
    return state != 'Z' && state != 'X';
}

namespace {
bool running(std::string_view name, bool any_owner, uid_t owner) {
    if (name.size() > 4 && name.substr(name.size() - 4) == ".exe") name.remove_suffix(4);
    if (name.empty()) return false;
    for (const ProcessInfo& p : process_list())
        if (p.name == name && (any_owner || p.uid == owner) && process_alive(p.pid)) return true;
    return false;
}
}  // namespace

bool process_running(std::string_view name) {
    return running(name, true, 0);
}

bool process_running(std::string_view name, uid_t owner) {
    return running(name, false, owner);
}

std::string user_name() {
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    for (const char* var : {"USER", "LOGNAME"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return std::string();
}

}  // namespace platform
