// Load on tgserver as real nodes give it, beside a plain server under the same
// load in the same run.
//
// Every simulated node connects, identifies itself and then polls as an idle
// node loop does (the nodes' first polls spread over a second): the vectored find, which the server
// holds for a second and answers with a keep-alive; every tenth turn it first sends the busy find,
// which is answered at once. Meanwhile another client connects, identifies
// itself and drops, 15 times a second (a connect storm). The same load runs
// against an echo server of the same shape (one thread, epoll, each vectored
// find held for the same second, everything else sent straight back), run as
// a process of its own so that its CPU, memory and threads are its own.
//
// Printed for each, after a timed run: CPU share of one core, resident memory
// and what each node adds to it, threads, the reply time of answered requests
// (p50, p99), the lateness of held polls past their hold (p50, p99), and the
// polls lost (never answered, or their connection dropped).
//
// The fan-out benchmark connects the nodes, lets them poll, then queues one
// alert for each node in one transaction and measures, from the commit, the
// time until each node has its record.
//
// Environment: TG_LOAD_CLIENTS (a comma list, "1000,5000,10000"),
// TG_LOAD_SECONDS (10), TG_FANOUT_CLIENTS (10000). Everything is bounded: the
// handshakes (60 s), the run, and the wait for the last replies.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/server_bench_support.h"
#include "database/tables/wtc_record.h"
#include "server/store.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHoldMs = 1000;

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

std::vector<int> env_list(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    std::string text = v && *v ? v : fallback;
    std::vector<int> out;
    for (size_t at = 0; at <= text.size();) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const int n = std::atoi(text.substr(at, comma - at).c_str());
        if (n > 0) out.push_back(n);
        at = comma + 1;
    }
    return out;
}

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

std::string packet(const std::string& data) {
    unsigned sum = 0;
    for (unsigned char c : data) sum += c;
    char head[8], tail[8];
    std::snprintf(head, sizeof head, "%04d", int(data.size()));
    std::snprintf(tail, sizeof tail, "%06u", sum);
    return std::string(1, '\x01') + head + data + tail;
}

std::string node_name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%05d", i);
    return name;
}

std::string identification(const std::string& node) {
    std::string first = " COMPRESSION=2  NODENAME=" + node + " ~SOFTWARE=05.00.32";
    first.push_back('\0');
    return packet(first);
}

// The node loop's two finds in the text mode.
std::string find_request(const std::string& node, bool vectored) {
    char padded[16];
    std::snprintf(padded, sizeof padded, "%-15s", node.c_str());
    std::string text = std::string(" kdatabase=12 kcommand=") + (vectored ? "14" : "8") +
                       " kreplay_index=0 kkey=0 krecord=0 dwc_msg_destin=\"BB\" "
                       "dwc_msg_source=\"BB\" dwc_rec_type=\"  \" dwc_node_name=\"" +
                       padded + "\" return=0  db_currency=0 ";
    text.push_back('\0');
    return packet(text);
}

// Takes whole packets off the buffer: true when one flagged last was taken;
// its data (all packets of the message) in *message when given.
bool take_message(std::string& in, std::string* message = nullptr) {
    size_t at = 0;
    for (;;) {
        if (in.size() < at + 5) return false;
        const size_t len = size_t(std::atoi(in.substr(at + 1, 4).c_str()));
        const size_t end = at + 5 + len + 6;
        if (in.size() < end) return false;
        if (message) message->append(in, at + 5, len);
        const bool last = in[at] & 1;
        at = end;
        if (last) {
            in.erase(0, at);
            return true;
        }
    }
}

int connect_loopback(int port, bool nonblocking) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (nonblocking) fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

// ---- the servers under load ----

// The plain server of the same shape, in a process of its own: one thread,
// epoll, a vectored find held for the hold (a queue of deadlines), anything
// else echoed at once. Ends on SIGTERM.
pid_t start_echo(int* port_out) {
    const int lfd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(lfd, 4096);
    socklen_t len = sizeof a;
    getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
    *port_out = ntohs(a.sin_port);
    const pid_t pid = fork();
    if (pid != 0) {
        close(lfd);
        return pid;
    }
    signal(SIGTERM, SIG_DFL);
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = lfd;
    epoll_ctl(ep, EPOLL_CTL_ADD, lfd, &e);
    struct Held {
        Clock::time_point due;
        int fd;
        std::string bytes;
    };
    std::deque<Held> held;
    for (;;) {
        int timeout = 1000;
        if (!held.empty()) {
            // Rounded up: a hold due in less than a millisecond is waited
            // for, not spun on.
            const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(
                                   held.front().due - Clock::now())
                                   .count();
            timeout = int(std::max<int64_t>(0, (us + 999) / 1000));
        }
        epoll_event events[512];
        const int n = epoll_wait(ep, events, 512, timeout);
        for (int k = 0; k < n; ++k) {
            const int fd = events[k].data.fd;
            if (fd == lfd) {
                for (;;) {
                    const int c = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                    if (c < 0) break;
                    const int one = 1;
                    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    epoll_event ce{};
                    ce.events = EPOLLIN;
                    ce.data.fd = c;
                    epoll_ctl(ep, EPOLL_CTL_ADD, c, &ce);
                }
                continue;
            }
            char buf[65536];
            const ssize_t got = recv(fd, buf, sizeof buf, 0);
            if (got > 0) {
                std::string bytes(buf, size_t(got));
                if (bytes.find("kcommand=14 ") != std::string::npos)
                    held.push_back(
                        {Clock::now() + std::chrono::milliseconds(kHoldMs), fd, std::move(bytes)});
                else
                    send(fd, buf, size_t(got), MSG_NOSIGNAL);
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
                close(fd);
                for (Held& h : held)
                    if (h.fd == fd) h.fd = -1;
            }
        }
        while (!held.empty() && held.front().due <= Clock::now()) {
            if (held.front().fd >= 0)
                send(held.front().fd, held.front().bytes.data(), held.front().bytes.size(),
                     MSG_NOSIGNAL);
            held.pop_front();
        }
    }
}

// Resident memory (kB) and threads of a process, from /proc.
void process_memory(pid_t pid, long* rss_kb, long* threads) {
    *rss_kb = 0;
    *threads = 0;
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f) return;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) *rss_kb = std::atol(line + 6);
        if (std::strncmp(line, "Threads:", 8) == 0) *threads = std::atol(line + 8);
    }
    std::fclose(f);
}

// ---- the simulated nodes ----

struct Node {
    int fd = -1;
    int stage = 0;  // 0 first packet, 1 SYNC, 2 polling
    std::string in;
    std::string name;
    bool waiting = false;
    bool held = false;  // what is outstanding: the vectored find
    int turn = 0;
    Clock::time_point sent;
};

struct Figures {
    int connected = 0;
    int failures = 0;  // connections that failed or dropped
    std::vector<double> answered_ms;
    std::vector<double> late_ms;  // held polls: reply time minus the hold
    long polls_sent = 0;
    long polls_lost = 0;
    int storm_done = 0;
    int storm_failed = 0;
    double cpu_pct = 0;
    long rss_kb = 0;
    long rss_before_kb = 0;
    long threads = 0;
    // Fan-out: from the commit to each node's record.
    std::vector<double> fanout_ms;
};

class Nodes {
  public:
    Nodes(int port, int count, bool protocol) : port_(port), protocol_(protocol) {
        ep_ = epoll_create1(EPOLL_CLOEXEC);
        nodes_.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            nodes_[size_t(i)].name = node_name(i);
            nodes_[size_t(i)].turn = i % 10;  // the busy finds spread over the turns
        }
    }
    ~Nodes() {
        for (Node& n : nodes_)
            if (n.fd >= 0) close(n.fd);
        close(ep_);
    }

    // Connects and identifies every node (bounded); the number that made it.
    int connect_all(Figures& f) {
        for (size_t i = 0; i < nodes_.size(); ++i) {
            Node& n = nodes_[i];
            n.fd = connect_loopback(port_, true);
            if (n.fd < 0) {
                ++f.failures;
                continue;
            }
            n.stage = protocol_ ? 0 : 2;
            if (!protocol_) ++f.connected;
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.u32 = uint32_t(i);
            epoll_ctl(ep_, EPOLL_CTL_ADD, n.fd, &e);
            // Keep the listen queue short: serve what has come.
            if (i % 100 == 99) pump(0, f, false);
        }
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (f.connected + f.failures < int(nodes_.size()) && Clock::now() < until)
            pump(100, f, false);
        return f.connected;
    }

    // The nodes start polling spread over one hold, as nodes that came up at
    // different times do (each pump starts those whose time has come).
    void start_polling(Figures& f) {
        start0_ = Clock::now();
        next_start_ = 0;
        starting_ = true;
        start_due(f);
    }
    void start_due(Figures& f) {
        if (!starting_) return;
        const auto now = Clock::now();
        while (next_start_ < nodes_.size()) {
            const auto due = start0_ + std::chrono::microseconds(int64_t(next_start_) * kHoldMs *
                                                                 1000 / int64_t(nodes_.size()));
            if (due > now) return;
            Node& n = nodes_[next_start_++];
            if (n.fd >= 0 && n.stage == 2) send_next(n, f);
        }
        starting_ = false;
    }

    // One round of the client loop.
    void pump(int timeout_ms, Figures& f, bool timed) {
        start_due(f);
        if (starting_) timeout_ms = std::min(timeout_ms, 1);
        epoll_event events[512];
        const int count = epoll_wait(ep_, events, 512, timeout_ms);
        for (int k = 0; k < count; ++k) {
            Node& n = nodes_[events[k].data.u32];
            if (n.fd < 0) continue;
            char buf[65536];
            for (;;) {
                const ssize_t got = recv(n.fd, buf, sizeof buf, 0);
                if (got > 0) {
                    n.in.append(buf, size_t(got));
                    continue;
                }
                if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    epoll_ctl(ep_, EPOLL_CTL_DEL, n.fd, nullptr);
                    close(n.fd);
                    n.fd = -1;
                    ++f.failures;
                    if (n.waiting && n.held) ++f.polls_lost;
                }
                break;
            }
            std::string message;
            while (n.fd >= 0 && take_message(n.in, &message)) {
                if (n.stage == 0) {
                    const std::string p = identification(n.name);
                    send(n.fd, p.data(), p.size(), MSG_NOSIGNAL);
                    n.stage = 1;
                } else if (n.stage == 1) {
                    n.stage = 2;
                    ++f.connected;
                } else if (n.waiting) {
                    n.waiting = false;
                    const double took = ms_since(n.sent);
                    if (fanout_armed_ && message.find(" dwc_rec_type=\"VB") != std::string::npos)
                        f.fanout_ms.push_back(
                            std::chrono::duration<double, std::milli>(Clock::now() - committed_)
                                .count());
                    else if (timed && n.held)
                        f.late_ms.push_back(took - kHoldMs);
                    else if (timed)
                        f.answered_ms.push_back(took);
                    if (polling_) send_next(n, f);
                }
                message.clear();
            }
        }
    }

    // Stops sending; waits (bounded) for the outstanding replies; those
    // still missing are lost.
    void drain(Figures& f) {
        polling_ = false;
        const auto until = Clock::now() + std::chrono::milliseconds(kHoldMs + 3000);
        while (outstanding() > 0 && Clock::now() < until) pump(10, f, true);
        for (const Node& n : nodes_)
            if (n.fd >= 0 && n.waiting && n.held) ++f.polls_lost;
    }

    void arm_fanout(Clock::time_point committed) {
        committed_ = committed;
        fanout_armed_ = true;
    }
    size_t polling() const {
        size_t k = 0;
        for (const Node& n : nodes_) k += n.fd >= 0 && n.stage == 2;
        return k;
    }

  private:
    long outstanding() const {
        long k = 0;
        for (const Node& n : nodes_) k += n.fd >= 0 && n.waiting;
        return k;
    }
    void send_next(Node& n, Figures& f) {
        // Every tenth turn a busy find first, answered at once.
        n.held = ++n.turn % 10 != 0;
        const std::string p = find_request(n.name, n.held);
        n.sent = Clock::now();
        n.waiting = true;
        if (n.held) ++f.polls_sent;
        if (send(n.fd, p.data(), p.size(), MSG_NOSIGNAL) != ssize_t(p.size())) ++f.failures;
    }

    int port_;
    bool protocol_;
    int ep_ = -1;
    std::vector<Node> nodes_;
    bool polling_ = true;
    bool starting_ = false;
    size_t next_start_ = 0;
    Clock::time_point start0_;
    bool fanout_armed_ = false;
    Clock::time_point committed_;
};

// Connects, identifies and drops, 15 times a second, until stopped.
void storm(int port, bool protocol, const std::atomic<bool>& stop, Figures& f) {
    int i = 0;
    auto next = Clock::now();
    while (!stop) {
        std::this_thread::sleep_until(next);
        next += std::chrono::microseconds(1000000 / 15);
        const int fd = connect_loopback(port, false);
        if (fd < 0) {
            ++f.storm_failed;
            continue;
        }
        timeval tv{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string in;
        bool ok = true;
        auto read_one = [&] {
            char buf[4096];
            while (!take_message(in)) {
                const ssize_t n = recv(fd, buf, sizeof buf, 0);
                if (n <= 0) return false;
                in.append(buf, size_t(n));
            }
            return true;
        };
        const std::string name = node_name(i++ % 100);
        if (protocol) {
            const std::string p = identification(name);
            ok = read_one() && send(fd, p.data(), p.size(), MSG_NOSIGNAL) > 0 && read_one();
        } else {
            const std::string p = find_request(name, false);
            ok = send(fd, p.data(), p.size(), MSG_NOSIGNAL) > 0 && read_one();
        }
        close(fd);
        ok ? ++f.storm_done : ++f.storm_failed;
    }
}

// The timed run of the load against a server process.
Figures run_load(int port, pid_t server, bool protocol, int clients, int seconds) {
    Figures f;
    long threads = 0;
    process_memory(server, &f.rss_before_kb, &threads);
    Nodes nodes(port, clients, protocol);
    nodes.connect_all(f);
    nodes.start_polling(f);
    // Two holds to settle into the rhythm, then the timed run.
    const auto settle = Clock::now() + std::chrono::milliseconds(2 * kHoldMs);
    while (Clock::now() < settle) nodes.pump(5, f, false);
    std::atomic<bool> stop{false};
    Figures storm_figures;
    std::thread stormer([&] { storm(port, protocol, stop, storm_figures); });
    const double cpu0 = serverbench::process_cpu_seconds(server);
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    while (Clock::now() < end) nodes.pump(5, f, true);
    const double cpu = serverbench::process_cpu_seconds(server) - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    process_memory(server, &f.rss_kb, &f.threads);
    stop = true;
    stormer.join();
    nodes.drain(f);
    f.cpu_pct = wall > 0 ? 100.0 * cpu / wall : 0;
    f.storm_done = storm_figures.storm_done;
    f.storm_failed = storm_figures.storm_failed;
    return f;
}

void report(benchmark::State& state, const Figures& f, int clients) {
    state.counters["nodes"] = f.connected;
    state.counters["failures"] = f.failures;
    state.counters["cpu_pct"] = f.cpu_pct;
    state.counters["rss_MB"] = double(f.rss_kb) / 1024.0;
    state.counters["kB_per_node"] =
        clients > 0 ? double(f.rss_kb - f.rss_before_kb) / double(clients) : 0;
    state.counters["threads"] = double(f.threads);
    state.counters["reply_p50_ms"] = serverbench::percentile(f.answered_ms, 50);
    state.counters["reply_p99_ms"] = serverbench::percentile(f.answered_ms, 99);
    state.counters["held_late_p50_ms"] = serverbench::percentile(f.late_ms, 50);
    state.counters["held_late_p99_ms"] = serverbench::percentile(f.late_ms, 99);
    state.counters["polls"] = double(f.polls_sent);
    state.counters["polls_lost"] = double(f.polls_lost);
    state.counters["storm_ok"] = f.storm_done;
    state.counters["storm_failed"] = f.storm_failed;
}

// A database with the nodes in its node list.
std::string make_database(int nodes) {
    const std::string root = serverbench::make_root();
    const std::string db = root + "/server.db";
    ServerStore store;
    std::string error;
    std::vector<std::string> names;
    for (int i = 0; i < nodes; ++i) names.push_back(node_name(i));
    if (!store.open(db, &error) || !store.add_nodes(names, &error))
        std::fprintf(stderr, "server_load_bench: %s\n", error.c_str());
    store.close();
    return db;
}

void BM_ServerLoad(benchmark::State& state) {
    serverbench::raise_fd_limit();
    const int clients = int(state.range(0));
    const int seconds = env_int("TG_LOAD_SECONDS", 10);
    const std::string db = make_database(clients);
    int port = 0;
    const pid_t server = serverbench::start_server(db, db + ".log", &port);
    if (port <= 0) {
        state.SkipWithError("tgserver did not start");
        return;
    }
    Figures f;
    for (auto _ : state) f = run_load(port, server, true, clients, seconds);
    serverbench::stop_server(server);
    report(state, f, clients);
}

void BM_EchoLoad(benchmark::State& state) {
    serverbench::raise_fd_limit();
    const int clients = int(state.range(0));
    const int seconds = env_int("TG_LOAD_SECONDS", 10);
    int port = 0;
    const pid_t echo = start_echo(&port);
    Figures f;
    for (auto _ : state) f = run_load(port, echo, false, clients, seconds);
    serverbench::stop_server(echo);
    report(state, f, clients);
}

// One alert for each of the nodes, queued in one transaction while they poll.
void BM_FanOut(benchmark::State& state) {
    serverbench::raise_fd_limit();
    const int clients = env_int("TG_FANOUT_CLIENTS", 10000);
    const std::string db = make_database(clients);
    int port = 0;
    const pid_t server = serverbench::start_server(db, db + ".log", &port);
    if (port <= 0) {
        state.SkipWithError("tgserver did not start");
        return;
    }
    Figures f;
    double commit_ms = 0;
    for (auto _ : state) {
        Nodes nodes(port, clients, true);
        nodes.connect_all(f);
        nodes.start_polling(f);
        const auto settle = Clock::now() + std::chrono::milliseconds(2 * kHoldMs);
        while (Clock::now() < settle) nodes.pump(5, f, false);
        std::vector<_wtc> alerts(static_cast<size_t>(clients));
        for (int i = 0; i < clients; ++i) {
            _wtc& w = alerts[size_t(i)];
            std::memcpy(w.dwc_msg_destin, "BB", 3);
            std::memcpy(w.dwc_msg_source, "BB", 3);
            std::memcpy(w.dwc_rec_type, "VB", 3);
            std::memcpy(w.dwc_priority, "998", 4);
            server_pad_name(w.dwc_node_name, node_name(i));
            std::snprintf(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer, "1Evacuate now");
        }
        ServerStore store;
        std::string error;
        store.open(db, &error);
        const auto before = Clock::now();
        const int queued = store.queue_all(alerts);
        const auto committed = Clock::now();
        commit_ms = std::chrono::duration<double, std::milli>(committed - before).count();
        store.close();
        if (queued != clients) std::fprintf(stderr, "fan-out: %d queued\n", queued);
        nodes.arm_fanout(committed);
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (f.fanout_ms.size() < nodes.polling() && Clock::now() < until)
            nodes.pump(5, f, false);
    }
    serverbench::stop_server(server);
    state.counters["nodes"] = f.connected;
    state.counters["received"] = double(f.fanout_ms.size());
    state.counters["commit_ms"] = commit_ms;
    state.counters["p50_ms"] = serverbench::percentile(f.fanout_ms, 50);
    state.counters["p99_ms"] = serverbench::percentile(f.fanout_ms, 99);
    state.counters["last_ms"] = serverbench::percentile(f.fanout_ms, 100);
}

void load_sizes(benchmark::internal::Benchmark* b) {
    for (int n : env_list("TG_LOAD_CLIENTS", "1000,5000,10000")) b->Arg(n);
}

BENCHMARK(BM_ServerLoad)->Apply(load_sizes)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_EchoLoad)->Apply(load_sizes)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FanOut)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
