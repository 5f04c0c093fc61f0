// The tgserver harness of the tests (see server_harness.h).
#include "tests/server/server_harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/paths.h"
#include "tests/support/child_wait.h"
#include "tests/support/eventually.h"
#include "tests/support/thread_state.h"

extern char** environ;

namespace servertest {

namespace {

// How long a command of the server's command line may take (run_tool).
constexpr std::chrono::milliseconds kToolLimit{60000};

std::vector<char*> argv_of(const std::vector<std::string>& args) {
    std::vector<char*> v;
    static std::string program = TGSERVER_PATH;
    v.push_back(program.data());
    for (const std::string& a : args) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    return v;
}

// This process's environment for a tgserver it starts, with TOLLGAR_ROOT set
// to the root the test runs in (its TempRoot, else the environment's own):
// whatever the server or its engine writes under the fixed folders (the
// browser signs' pages, the devices' state files) stays in the test's root.
class ChildEnvironment {
  public:
    ChildEnvironment() {
        const std::string root = platform::root_dir();
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "TOLLGAR_ROOT=", 13) != 0) entries_.emplace_back(*e);
        entries_.push_back("TOLLGAR_ROOT=" + (root.empty() ? std::string("/") : root));
        for (std::string& e : entries_) pointers_.push_back(e.data());
        pointers_.push_back(nullptr);
    }
    char** get() { return pointers_.data(); }

  private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

// Reads what is available on the descriptors until both close or time runs out.
void drain(int out_fd, int err_fd, std::string& out, std::string& err, int timeout_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < until) {
        if (poll(fds, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? out : err).append(buf, size_t(n));
            }
        }
    }
}

}  // namespace

ToolResult run_tool(const std::vector<std::string>& args) {
    ToolResult r;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    auto argv = argv_of(args);
    ChildEnvironment env;
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), env.get());
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    close(err[1]);
    // One bound for reading the output and the end: a command that keeps
    // its output open and one that closes it and never ends are both killed.
    const auto until = std::chrono::steady_clock::now() + kToolLimit;
    if (rc == 0) drain(out[0], err[0], r.out, r.err, int(kToolLimit.count()));
    close(out[0]);
    close(err[0]);
    if (rc != 0) return r;
    const auto left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   until - std::chrono::steady_clock::now()),
                               std::chrono::milliseconds(1));
    std::string what = "tgserver";
    for (const std::string& a : args) what += " " + a;
    int status = 0;
    if (!testsupport::reap_child(pid, &status, what, left)) {
        r.err += "\nrun_tool: " + what + " did not end within " +
                 std::to_string(kToolLimit.count()) + " ms and was killed";
        return r;
    }
    r.status = testsupport::exit_code(status);
    return r;
}

std::vector<std::string> waiting_for_the_node(std::vector<std::string> args) {
    if (args.empty() || (args[0] != "launch" && args[0] != "stop" && args[0] != "send") ||
        std::find(args.begin(), args.end(), "--node-wait") != args.end())
        return args;
    args.insert(args.end(), {"--node-wait", "30"});
    return args;
}

ToolResult run_tool_apart(Apart how, const std::vector<std::string>& args,
                          const std::string& folder) {
    ToolResult r;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return r;
    const uid_t uid = geteuid();
    // Made before the fork: the child of a process with threads allocates nothing.
    const std::string uid_map = "0 " + std::to_string(uid) + " 1";
    const std::string gid_map = "0 " + std::to_string(getegid()) + " 1";
    auto argv = argv_of(args);
    ChildEnvironment env;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (how == Apart::other_user) {
            if (uid == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                _exit(125);
        } else {
            // A user who may not mount gets a user namespace of its own.
            if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWNS | CLONE_NEWUSER) != 0) _exit(125);
            const auto put = [](const char* file, const std::string& text) {
                const int fd = open(file, O_WRONLY | O_CLOEXEC);
                const bool ok =
                    fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
                if (fd >= 0) close(fd);
                return ok;
            };
            static const std::string deny = "deny";
            if (uid != 0 && (!put("/proc/self/setgroups", deny) ||
                             !put("/proc/self/uid_map", uid_map) ||
                             !put("/proc/self/gid_map", gid_map)))
                _exit(125);
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                      nullptr) != 0)
                _exit(125);
        }
        execve(argv[0], argv.data(), env.get());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    if (pid > 0) drain(out[0], err[0], r.out, r.err, int(kToolLimit.count()));
    close(out[0]);
    close(err[0]);
    int status = 0;
    if (pid > 0 &&
        testsupport::reap_child(pid, &status, "tgserver set apart",
                                std::chrono::duration_cast<std::chrono::milliseconds>(kToolLimit)))
        r.status = testsupport::exit_code(status);
    return r;
}

std::vector<std::vector<std::string>> commands_on(const std::string& db) {
    return {
        {"queue", "--db", db},
        {"nodes", "--db", db},
        {"node", "add", "--db", db, "DESK1"},
        {"device", "add", "--db", db, "--node", "DESK1", "--kind", "VIRTL SIGN"},
        {"alert", "--db", db, "--node", "DESK1", "--text", "x"},
        {"page", "--db", db, "--node", "DESK1", "--text", "x"},
        {"display", "--db", db, "--sign", "list"},
        {"send", "--db", db, "--node", "DESK1", "--code", "VB"},
        {"list", "add", "--db", db, "--kind", "1", "--name", "LOBBY"},
        {"message", "add", "--db", db, "--dir", "ALERTS", "--name", "FIRE", "--text", "x"},
        {"launch", "--db", db, "--dir", "ALERTS", "--name", "FIRE"},
        {"launch", "--db", db, "--by-name", "FIRE"},
        {"stop", "--db", db, "--dir", "ALERTS", "--name", "FIRE"},
        {"devices", "--db", db, "--node", "DESK1"},
        {"serve", "--db", db, "--port", "0"},
        {"engine", "--db", db},
    };
}

ServerProcess::~ServerProcess() {
    kill_with(SIGKILL);
}

bool ServerProcess::spawn(const std::vector<std::string>& args, int out_fd) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (out_fd >= 0) posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
    posix_spawn_file_actions_addopen(&fa, 2, log_file_.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    auto argv = argv_of(args);
    ChildEnvironment env;
    // A group of its own, so that what it starts (serve's engine) can be
    // ended with it.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    const int rc = posix_spawn(&pid_, argv[0], &fa, &attr, argv.data(), env.get());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) pid_ = -1;
    return rc == 0;
}

bool ServerProcess::start(const std::string& db, const std::string& log_file,
                          const std::vector<std::string>& extra) {
    db_ = db;
    log_file_ = log_file;
    extra_ = extra;
    std::vector<std::string> args = {"serve", "--db", db, "--port", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    const bool spawned = spawn(args, out[1]);
    close(out[1]);
    if (!spawned) {
        close(out[0]);
        return false;
    }
    // The first line on standard output is the port.
    std::string line;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pollfd p = {out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[64];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, size_t(n));
    }
    close(out[0]);
    port_ = std::atoi(line.c_str());
    return port_ > 0;
}

bool ServerProcess::restart() {
    if (pid_ > 0 || port_ <= 0) return false;
    // The new process logs its own "listening on" line once it listens.
    const std::string listening = "listening on 127.0.0.1:" + std::to_string(port_) + ",";
    const std::string l = log();
    int before = 0;
    for (size_t at = l.find(listening); at != std::string::npos; at = l.find(listening, at + 1))
        ++before;
    std::vector<std::string> args = {"serve", "--db", db_, "--port", std::to_string(port_)};
    args.insert(args.end(), extra_.begin(), extra_.end());
    if (!spawn(args, -1)) return false;
    return wait_log(listening, before + 1, 20000);
}

void ServerProcess::kill_with(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    // A server that does not end on the signal is killed at the limit.
    testsupport::reap_child(pid_, nullptr, "tgserver after signal " + std::to_string(signal),
                            std::chrono::seconds(30));
    // An engine that outlived a killed serve would go on writing below the
    // test's root while the root is removed. It ends a moment after the
    // signal; until then it holds the database's engine lock, and a test
    // that makes the database again would meet it (init refuses then).
    ::kill(-pid_, SIGKILL);
    testsupport::await_group_end(pid_, "the killed tgserver's engine");
    pid_ = -1;
}

bool ServerProcess::run(const std::vector<std::string>& args, const std::string& log_file) {
    log_file_ = log_file;
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool spawned = spawn(args, quiet);
    if (quiet >= 0) close(quiet);
    return spawned;
}

bool ServerProcess::wait_exit(int* status, int timeout_ms) {
    if (pid_ <= 0) return false;
    const pid_t pid = pid_;
    const bool ended = testsupport::eventually([&] { return waitpid(pid, status, WNOHANG) == pid; },
                                               std::chrono::milliseconds(timeout_ms));
    if (ended) pid_ = -1;
    return ended;
}

std::string ServerProcess::log() const {
    std::ifstream in(log_file_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

pid_t ServerProcess::engine_pid() const {
    static const std::string started = "engine: started (pid ";
    const std::string text = log();
    const size_t at = text.rfind(started);
    return at == std::string::npos ? 0 : pid_t(std::atol(text.c_str() + at + started.size()));
}

bool ServerProcess::wait_log(const std::string& text, int n, int timeout_ms) {
    return testsupport::eventually(
        [&] {
            const std::string l = log();
            int count = 0;
            for (size_t at = l.find(text); at != std::string::npos; at = l.find(text, at + 1))
                ++count;
            return count >= n;
        },
        std::chrono::milliseconds(timeout_ms));
}

bool ServerProcess::idle() const {
    if (pid_ <= 0 || port_ <= 0) return false;
    return server_quiet(pid_, pid_, port_);
}

bool server_quiet(pid_t process, pid_t loop_thread, int port) {
    if (loop_thread <= 0 || port <= 0) return false;
    // Every connection to or from the port: nothing unread, nothing
    // unacknowledged. (One file open at a time: a test may have left the
    // process a single descriptor.)
    {
        std::ifstream tcp("/proc/net/tcp");
        if (!tcp) return false;
        std::string line;
        std::getline(tcp, line);  // the heading
        while (std::getline(tcp, line)) {
            std::istringstream f(line);
            std::string slot, local, remote, state, queues;
            if (!(f >> slot >> local >> remote >> state >> queues)) continue;
            const auto port_of = [](const std::string& address) {
                const size_t colon = address.find(':');
                return colon == std::string::npos
                           ? -1L
                           : std::strtol(address.c_str() + colon + 1, nullptr, 16);
            };
            if (port_of(local) != port && port_of(remote) != port) continue;
            if (queues != "00000000:00000000") return false;
        }
    }
    // The loop thread sleeps in its wait, so what it read it has served.
    return server_loop_asleep(process, loop_thread);
}

bool server_loop_asleep(pid_t process, pid_t loop_thread) {
    // A kernel that hides wait channels ("0") leaves the thread's state
    // alone to say so.
    const std::string owner = process > 0 ? std::to_string(process) : "self";
    std::string where;
    {
        std::ifstream channel("/proc/" + owner + "/task/" + std::to_string(loop_thread) + "/wchan");
        std::getline(channel, where);
    }
    if (where.find("epoll") != std::string::npos) return true;
    if (!where.empty() && where != "0") return false;
    return testsupport::thread_state(loop_thread, process) == 'S';
}

namespace {

// The system call a thread of a child process is in (its number), -1 when
// it is in none or cannot be read. A stopped thread keeps the number of the
// call the stop interrupted.
long syscall_of(pid_t process, pid_t thread) {
    std::ifstream in("/proc/" + std::to_string(process) + "/task/" + std::to_string(thread) +
                     "/syscall");
    std::string first;
    if (!(in >> first) || first == "running") return -1;
    return std::strtol(first.c_str(), nullptr, 10);
}

bool in_poll(long call) {
#ifdef SYS_poll
    if (call == SYS_poll) return true;
#endif
    return call == SYS_ppoll;
}

}  // namespace

bool stop_engine_between_passes(pid_t engine) {
    if (engine <= 0) return false;
    return testsupport::eventually([&] {
        // Asleep in its wait first, then stopped, then asked whether the stop
        // found it still there.
        if (testsupport::thread_state(engine, engine) != 'S' || !in_poll(syscall_of(engine, engine)))
            return false;
        if (::kill(engine, SIGSTOP) != 0) return false;
        if (!testsupport::eventually(
                [&] { return testsupport::thread_state(engine, engine) == 'T'; }))
            return false;
        if (in_poll(syscall_of(engine, engine))) return true;
        ::kill(engine, SIGCONT);
        return false;
    });
}

}  // namespace servertest
