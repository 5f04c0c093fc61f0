// Shared helpers of the tgserver benchmarks: a temporary root, the real
// tgserver program started on a port of the system's choice, percentiles,
// and a fixed load beside the run. TG_TGSERVER names another tgserver program
// to load instead of the one built with the bench (an older build, to
// compare).
//
// TG_SERVER_CPUS ("4-7", "4,5,6,7") puts what runs on the server's machine
// (the servers, the operator's tools, the fixed load) on those cores, and
// the bench's own threads (the simulated nodes, which stand for desktops on
// machines of their own) stay where the bench runs: run the bench on the
// other cores (`TG_SERVER_CPUS=4-7 taskset -c 0-3 ...`). Unset, everything
// shares the bench's cores.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace serverbench {

// The cores of TG_SERVER_CPUS; false when it is unset or names none.
inline bool server_cpus(cpu_set_t* set) {
    CPU_ZERO(set);
    const char* p = std::getenv("TG_SERVER_CPUS");
    int count = 0;
    while (p && *p) {
        char* end = nullptr;
        const long from = std::strtol(p, &end, 10);
        long to = from;
        if (end == p) return false;
        if (*end == '-') {
            p = end + 1;
            to = std::strtol(p, &end, 10);
            if (end == p) return false;
        }
        for (long c = std::max(0L, from); c <= to && c < CPU_SETSIZE; ++c, ++count)
            CPU_SET(int(c), set);
        if (*end != ',' && *end != '\0') return false;
        p = *end == ',' ? end + 1 : end;
    }
    return count > 0;
}

// The cores a set names, as "0-3,6".
inline std::string cpus_text(const cpu_set_t& set) {
    std::string out;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (!CPU_ISSET(c, &set)) continue;
        int last = c;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set)) ++last;
        if (!out.empty()) out += ',';
        out += std::to_string(c);
        if (last > c) out += '-' + std::to_string(last);
        c = last;
    }
    return out;
}

// A case's line of where it ran: the server's side and the nodes apart, or
// all on the bench's cores.
inline void print_cores() {
    cpu_set_t own, server;
    CPU_ZERO(&own);
    sched_getaffinity(0, sizeof own, &own);
    if (server_cpus(&server))
        std::printf("  cores: the server, its tools and the load beside on %s; the nodes on %s\n",
                    cpus_text(server).c_str(), cpus_text(own).c_str());
    else
        std::printf("  cores: the server, its load and the nodes share %s\n",
                    cpus_text(own).c_str());
}

// While it lives, the calling thread runs on the server's cores, and so does
// what it starts (a spawned program or a forked process takes the mask of
// the thread that made it); the thread's own cores come back after.
class OnServerCpus {
  public:
    OnServerCpus() {
        cpu_set_t set;
        if (!server_cpus(&set)) return;
        if (pthread_getaffinity_np(pthread_self(), sizeof saved_, &saved_) != 0) return;
        changed_ = pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
    }
    ~OnServerCpus() {
        if (changed_) pthread_setaffinity_np(pthread_self(), sizeof saved_, &saved_);
    }
    OnServerCpus(const OnServerCpus&) = delete;
    OnServerCpus& operator=(const OnServerCpus&) = delete;

  private:
    cpu_set_t saved_{};
    bool changed_ = false;
};

inline std::string make_root() {
    char tmpl[] = "/tmp/tgserver_bench.XXXXXX";
    const char* dir = mkdtemp(tmpl);
    return dir ? dir : "/tmp";
}

// The tgserver program the bench loads.
inline const std::string& tgserver_program() {
    static const std::string program =
        std::getenv("TG_TGSERVER") ? std::getenv("TG_TGSERVER") : TGSERVER_PATH;
    return program;
}

// Runs a program with the arguments, its output and errors thrown away; its
// pid (not waited), or -1.
inline pid_t spawn_program(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const OnServerCpus on_server;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Runs tgserver with the arguments; returns its pid (not waited), or -1.
inline pid_t spawn_tool(const std::vector<std::string>& args, int out_fd = -1,
                        const char* err_file = "/dev/null") {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(tgserver_program().c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (out_fd >= 0)
        posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, err_file, O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid = -1;
    const OnServerCpus on_server;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

inline int run_tool(const std::vector<std::string>& args) {
    const pid_t pid = spawn_tool(args);
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts the server; its pid, and the port in *port.
inline pid_t start_server(const std::string& db, const std::string& log, int* port,
                          const std::vector<std::string>& extra = {}) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    std::vector<std::string> args = {"serve", "--db", db, "--port", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    const pid_t pid = spawn_tool(args, out[1], log.c_str());
    close(out[1]);
    std::string line;
    pollfd p = {out[0], POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid > 0 && line.find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[64];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, size_t(n));
    }
    close(out[0]);
    *port = std::atoi(line.c_str());
    return pid;
}

inline void stop_server(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// Percentile (0..100) of a sample, in its unit.
inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p / 100.0 * double(v.size() - 1) + 0.5));
    return v[i];
}

inline void raise_fd_limit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

// CPU seconds (user + system) used so far by a process, from /proc.
inline double process_cpu_seconds(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return 0;
    char buf[4096];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    const char* p = std::strrchr(buf, ')');
    if (!p) return 0;
    unsigned long utime = 0, stime = 0;
    // Fields after the name: state is field 3; utime 14, stime 15.
    std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A fixed load the bench starts itself beside a run, so that a figure taken
// on a shared machine is taken under a known load and can be repeated: that
// many processes, each spinning on one core's worth of arithmetic (at the
// bench's own priority), until the load is stopped. TG_BENCH_LOAD gives the
// number where the case does not (0: none). On the server's cores where
// TG_SERVER_CPUS names them.
class FixedLoad {
  public:
    explicit FixedLoad(int processes) {
        const OnServerCpus on_server;
        for (int i = 0; i < processes; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long x = 1;
                for (;;) x = x * 6364136223846793005UL + 1442695040888963407UL;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~FixedLoad() { stop(); }
    FixedLoad(const FixedLoad&) = delete;
    FixedLoad& operator=(const FixedLoad&) = delete;
    void stop() {
        for (pid_t pid : pids_) kill(pid, SIGKILL);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
        pids_.clear();
    }
    int size() const { return int(pids_.size()); }

    // The number of spinning processes a loaded case runs beside it.
    static int configured(int fallback) {
        const char* v = std::getenv("TG_BENCH_LOAD");
        return v && *v ? std::max(0, std::atoi(v)) : fallback;
    }

  private:
    std::vector<pid_t> pids_;
};

}  // namespace serverbench
