// Load on tgserver as real nodes give it, beside a plain server under the same
// load in the same run.
//
// Held polls. Every simulated node connects, identifies itself and then polls
// as an idle node loop does: the vectored find, which the server holds for a
// second and answers with a keep-alive; every tenth turn it first sends the
// busy find, which is answered at once. The nodes start in one of two ways:
// spread (their first polls spread over a second, as nodes that came up at
// different times) or in step (all connected at once and their first polls
// sent together, as after a power cut or a network outage: their holds then
// end in the same tick, second after second). Meanwhile another client
// connects, identifies itself and drops, 15 times a second (a connect storm).
// The same load runs against an echo server of the same shape (one thread,
// epoll, each vectored find held for the same second, everything else
// answered at once), speaking tgserver's own bytes recorded from a real
// exchange (its handshake, its answer to a busy find, its keep-alive), so
// that the two put the same bytes on the wire; a process of its own so that
// its CPU and memory are its own; tgserver and the echo server take turns
// within each run.
//
// Each case runs TG_LOAD_RUNS times; printed, for tgserver beside the echo
// server, the median and the worst run: the lateness of held polls past
// their hold (p50, p99), the CPU share of one core, the memory each node adds,
// the reply time of the busy finds, and the polls lost (never answered, or
// their connection dropped); with the goals: held polls p99 within 5 ms of
// their second or within twice the echo server's, whichever is larger; CPU
// within three times the echo server's; under 64 kB per node; none lost.
//
// Loaded and quiet: a loaded case runs beside the connect storm and a fixed
// load the bench starts itself (TG_BENCH_LOAD spinning processes, 4 unless
// set), so that its figures can be repeated on a shared machine; a quiet case
// (1,000 and 3,000 nodes, TG_QUIET_CLIENTS) has the idle nodes and nothing
// else, where a hold that ends on a coarse tick would show.
//
// Fan-out: the nodes connect and poll, then one alert for each node is queued
// in one transaction; timed from the start of the transaction (and from its
// commit) until each node has its record; the held polls' lateness from the
// transaction on against their lateness before it (goal: within 2x), and
// the operator's alert for one node 0.3 s after the commit against its
// usual time before the fan-out (goal: within 2x its p99); the last node
// within 0.5 s of the commit; the log file's largest size (what the
// fan-out's adds and removals put through it). Quiet and beside the fixed
// load.
//
// Handshakes: 10,000 nodes (TG_HANDSHAKE_CLIENTS) connect and identify at
// once; the server's CPU for each handshake and the memory each admitted
// node holds, against the plain server speaking tgserver's own handshake
// bytes (goal: within twice its CPU), beside the fixed load.
//
// Sync storm: every node has a virtual sign; the nodes connect to a server
// whose engine answers syncs, then all send their sync request at once, as
// desktops do when their server comes back, and poll. Timed from the storm's
// start to each node's closing device record; counted: nodes never answered
// and nodes given their devices twice (both goals 0); alerts queued for a
// tenth of the nodes 100 ms into the storm, timed from their node's sync
// (goal: within a second). Beside the fixed load (TG_BENCH_LOAD), 1,000, 5,000
// and 10,000 nodes (TG_SYNC_CLIENTS).
//
// Lost clients: every node (each with a virtual sign) syncs, then loses its
// client at once, as in an outage: serve queues an "ID" for each, and the
// engine marks the node's devices and raises its alert. The engine's CPU for
// each, against its CPU for each sync in the same run (goal: no more).
// 10,000 nodes (TG_LOST_CLIENTS).
//
// The simulated nodes are served by TG_LOAD_THREADS threads (4), so that the
// client's own work is not what the figures measure. The bench raises its
// open-files limit (and so the servers', which inherit it) to what the nodes
// need, within the hard limit, and prints it; a case that does not fit is
// skipped with the limit. Where the hard limit is 20,000 (a container that
// may not raise it), 19,900 nodes stand for twenty thousand: the server needs
// a descriptor for each node and a few of its own.
//
// Environment: TG_LOAD_CLIENTS (a comma list, "10000,19900"), TG_QUIET_CLIENTS
// ("1000,3000"), TG_SYNC_CLIENTS ("1000,5000,10000"), TG_LOAD_SECONDS (10),
// TG_LOAD_RUNS (3), TG_LOAD_THREADS (4), TG_FANOUT_CLIENTS (10000),
// TG_BENCH_LOAD (4), TG_SERVER_CPUS (the server's side on cores of its own,
// the nodes on the bench's: server_bench_support.h).
// Everything is bounded: the handshakes (60 s), the run, and the wait for the
// last replies.
//
// Divisions, in order: the servers under load (tgserver's start, the echo
// server); the simulated nodes (Crowd); printing, median and worst over the
// runs, with the held polls and the fan-out; the sync storm; lost clients;
// the cost of a handshake; the cases' registration.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <deque>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "bench/server_bench_support.h"
#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/records/wtc_record.h"
#include "database/tables/devices/device_kinds.h"
#include "foundation/datetime.h"
#include "server/store.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHoldMs = 1000;
// The text of the records a fan-out (and a sync storm) queues: a display
// record without it is another's (the operator's alert after a fan-out).
constexpr const char* kFanOutText = "1Evacuate now";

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

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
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

// The descriptors a case needs beyond one per node: the server's own (its
// listener, database, log, engine) and the client's (its epolls, the storm).
constexpr int kOwnDescriptors = 64;

// Every node and the servers' own descriptors: the soft and hard limits go
// up to what the case needs (a privileged run may raise the hard limit too).
// The limit reached, which the servers inherit.
long raise_open_files(int clients) {
    rlimit r{};
    getrlimit(RLIMIT_NOFILE, &r);
    const rlim_t want = rlim_t(clients) + kOwnDescriptors;
    if (r.rlim_max < want) {
        rlimit higher{want, want};
        if (setrlimit(RLIMIT_NOFILE, &higher) == 0) r = higher;
    }
    if (r.rlim_cur < want) {
        r.rlim_cur = std::min(want, r.rlim_max);
        setrlimit(RLIMIT_NOFILE, &r);
    }
    getrlimit(RLIMIT_NOFILE, &r);
    return long(r.rlim_cur);
}

// Raises the open-files limit for the nodes; false (the case skipped with
// the reason) when they do not fit under it.
bool nodes_fit(benchmark::State& state, int clients) {
    if (raise_open_files(clients) >= clients + kOwnDescriptors) return true;
    state.SkipWithError("the open-files limit is too low for the nodes");
    return false;
}

double load_average() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// ---- the servers under load ----

// tgserver's own bytes, taken from a real exchange: its first packet, its
// SYNC packet after the node identified itself, and (when asked for) its
// answer to a busy find and to a held poll that ends with nothing queued
// (the keep-alive).
struct ServerBytes {
    std::string first, sync, busy, held;
};

// One handshake with tgserver as a node does it, keeping the server's bytes;
// with `finds`, then one busy find and one held poll (a hold long). Empty
// fields where the server did not answer.
ServerBytes record_server_bytes(int port, bool finds) {
    ServerBytes h;
    const int fd = connect_loopback(port, false);
    if (fd < 0) return h;
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string in;
    auto read_one = [&](std::string* raw) {
        char buf[4096];
        for (;;) {
            std::string copy = in;
            if (take_message(copy)) {
                raw->assign(in, 0, in.size() - copy.size());
                in = copy;
                return true;
            }
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            in.append(buf, size_t(n));
        }
    };
    auto ask = [&](const std::string& request, std::string* raw) {
        return send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                   ssize_t(request.size()) &&
               read_one(raw);
    };
    const std::string node = node_name(0);
    if (!read_one(&h.first) || !ask(identification(node), &h.sync))
        h = {};
    else if (finds && (!ask(find_request(node, false), &h.busy) ||
                       !ask(find_request(node, true), &h.held))) {
        h.busy.clear();
        h.held.clear();
    }
    close(fd);
    return h;
}

// The plain server of the same shape, in a process of its own: one thread,
// epoll, a vectored find held for the hold (a queue of deadlines), anything
// else answered at once. A turn reads at most kEchoTurn events and answers
// at most kEchoTurn due holds, the rest in the next turns: a server that
// answers every due hold at once falls behind its reads when thousands of
// nodes poll in step, and as a baseline it would hide that fault in the
// server it stands beside. Given tgserver's bytes, it speaks them: the first
// packet on connect, the SYNC packet to an identification, tgserver's answer
// to a busy find and its keep-alive when a hold ends, so that the bytes on
// the wire, and the kernel's work for them, are tgserver's own; what it is
// not given it echoes (the request itself). Ends on SIGTERM.
constexpr int kEchoTurn = 128;

pid_t start_echo(int* port_out, const ServerBytes& speak = {}) {
    const int lfd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(lfd, 4096);
    socklen_t len = sizeof a;
    getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
    *port_out = ntohs(a.sin_port);
    const serverbench::OnServerCpus on_server;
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
    // A held poll: its answer is tgserver's keep-alive when given, shared by
    // every hold, else the request's own bytes.
    struct Held {
        Clock::time_point due;
        int fd;
        std::string request;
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
        epoll_event events[kEchoTurn];
        const int n = epoll_wait(ep, events, kEchoTurn, timeout);
        for (int k = 0; k < n; ++k) {
            const int fd = events[k].data.fd;
            if (fd == lfd) {
                for (;;) {
                    const int c = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                    if (c < 0) break;
                    const int one = 1;
                    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    if (!speak.first.empty())
                        send(c, speak.first.data(), speak.first.size(), MSG_NOSIGNAL);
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
                const std::string_view bytes(buf, size_t(got));
                auto answer = [&](const std::string& given) {
                    if (given.empty())
                        send(fd, buf, size_t(got), MSG_NOSIGNAL);
                    else
                        send(fd, given.data(), given.size(), MSG_NOSIGNAL);
                };
                if (bytes.find("kcommand=14 ") != std::string_view::npos)
                    held.push_back({Clock::now() + std::chrono::milliseconds(kHoldMs), fd,
                                    speak.held.empty() ? std::string(bytes) : std::string()});
                else if (!speak.sync.empty() && bytes.find(" NODENAME=") != std::string_view::npos)
                    answer(speak.sync);
                else if (bytes.find("kcommand=8 ") != std::string_view::npos)
                    answer(speak.busy);
                else
                    answer({});
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
                close(fd);
                for (Held& h : held)
                    if (h.fd == fd) h.fd = -1;
            }
        }
        for (int answered = 0;
             answered < kEchoTurn && !held.empty() && held.front().due <= Clock::now();
             ++answered) {
            const Held& h = held.front();
            const std::string& out = h.request.empty() ? speak.held : h.request;
            if (h.fd >= 0) send(h.fd, out.data(), out.size(), MSG_NOSIGNAL);
            held.pop_front();
        }
    }
}

// Resident memory (kB) of a process, from /proc.
long process_rss_kb(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f) return 0;
    char line[256];
    long rss = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) rss = std::atol(line + 6);
    std::fclose(f);
    return rss;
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
    Clock::time_point first_poll;  // when its polling starts
    bool started = false;
    Clock::time_point sent;
    // A node that syncs first (the sync storm): its add of the sync request
    // is outstanding; the device records and closing records it received;
    // when the first closing record and its alert came.
    bool sync_pending = false;
    int devices = 0, closings = 0;
    Clock::time_point synced_at, alert_at;
};

// What a syncing node saw, for the storm's figures.
struct SyncSeen {
    int index = 0;  // the node's number (node_name)
    int devices = 0, closings = 0;
    Clock::time_point synced_at, alert_at;
};

struct Figures {
    int connected = 0;
    int failures = 0;  // connections that failed or dropped
    std::vector<double> answered_ms;
    std::vector<double> late_ms;  // held polls: reply time minus the hold
    std::vector<Clock::time_point> late_at;  // and when each came
    long polls_sent = 0;
    long polls_lost = 0;
    long held_bytes = 0;  // the bytes of the held polls' answers (late_ms's)
    // Fan-out: when each node had its record.
    std::vector<Clock::time_point> alert_at;
    std::vector<SyncSeen> syncs;

    void add(const Figures& o) {
        connected += o.connected;
        failures += o.failures;
        answered_ms.insert(answered_ms.end(), o.answered_ms.begin(), o.answered_ms.end());
        late_ms.insert(late_ms.end(), o.late_ms.begin(), o.late_ms.end());
        late_at.insert(late_at.end(), o.late_at.begin(), o.late_at.end());
        polls_sent += o.polls_sent;
        polls_lost += o.polls_lost;
        held_bytes += o.held_bytes;
        alert_at.insert(alert_at.end(), o.alert_at.begin(), o.alert_at.end());
        syncs.insert(syncs.end(), o.syncs.begin(), o.syncs.end());
    }
};

// What the threads of a crowd share: the time window whose replies count
// (nanoseconds of the steady clock; 0 before it is set) and the stop.
struct Window {
    std::atomic<int64_t> from{0}, to{0};
    std::atomic<bool> polling{true};
    // One node's display records other than the fan-out's (an operator's
    // alert): the node's number and when the last came (nanoseconds of the
    // steady clock, 0 before one came).
    std::atomic<int> watched{-1};
    mutable std::atomic<int64_t> watched_at{0};

    bool counts(Clock::time_point t) const {
        const int64_t ns = t.time_since_epoch().count();
        return from.load() > 0 && ns >= from.load() && ns < to.load();
    }
};

// One thread's share of the nodes, with its own epoll.
class Shard {
  public:
    Shard(int port, bool protocol, const Window& window, bool syncing = false)
        : port_(port), protocol_(protocol), syncing_(syncing), window_(window) {
        ep_ = epoll_create1(EPOLL_CLOEXEC);
    }
    ~Shard() {
        for (Node& n : nodes_)
            if (n.fd >= 0) close(n.fd);
        close(ep_);
    }
    void add_node(const std::string& name, int index) {
        Node n;
        n.name = name;
        indexes_.push_back(index);
        n.turn = int(nodes_.size()) % 10;  // the busy finds spread over the turns
        nodes_.push_back(std::move(n));
    }

    // Connects and identifies every node (bounded).
    void connect_all() {
        for (size_t i = 0; i < nodes_.size(); ++i) {
            Node& n = nodes_[i];
            n.fd = connect_loopback(port_, true);
            if (n.fd < 0) {
                ++f_.failures;
                continue;
            }
            n.stage = protocol_ ? 0 : 2;
            if (!protocol_) ++f_.connected;
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.u32 = uint32_t(i);
            epoll_ctl(ep_, EPOLL_CTL_ADD, n.fd, &e);
            // Keep the listen queue short: serve what has come.
            if (i % 100 == 99) pump(0);
        }
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (f_.connected + f_.failures < int(nodes_.size()) && Clock::now() < until) pump(100);
    }

    // Each node's first poll: all at `start` (in step), or node i of the
    // whole crowd at start + i/total of the hold (spread).
    void plan(Clock::time_point start, bool in_step, int first_index, int stride, int total) {
        for (size_t i = 0; i < nodes_.size(); ++i) {
            const int64_t index = first_index + int64_t(i) * stride;
            nodes_[i].first_poll =
                in_step ? start
                        : start + std::chrono::microseconds(index * kHoldMs * 1000 / total);
        }
        next_start_ = 0;
    }

    // Polls until the window closes and stopped, then waits (bounded) for
    // the outstanding replies; those still missing are lost.
    void run(const std::atomic<bool>& stop) {
        while (!stop) pump(5);
        const auto until = Clock::now() + std::chrono::milliseconds(kHoldMs + 3000);
        while (outstanding() > 0 && Clock::now() < until) pump(10);
        for (const Node& n : nodes_)
            if (n.fd >= 0 && n.waiting && n.held) ++f_.polls_lost;
    }

    size_t polling() const {
        size_t k = 0;
        for (const Node& n : nodes_) k += n.fd >= 0 && n.stage == 2;
        return k;
    }
    const Figures& figures() {
        if (syncing_ && f_.syncs.empty())
            for (size_t i = 0; i < nodes_.size(); ++i)
                f_.syncs.push_back({indexes_[i], nodes_[i].devices, nodes_[i].closings,
                                    nodes_[i].synced_at, nodes_[i].alert_at});
        return f_;
    }

  private:
    void start_due() {
        const auto now = Clock::now();
        while (next_start_ < nodes_.size()) {
            Node& n = nodes_[next_start_];
            if (n.first_poll > now || n.first_poll == Clock::time_point()) return;
            ++next_start_;
            if (n.fd >= 0 && n.stage == 2 && syncing_)
                send_sync(n);
            else if (n.fd >= 0 && n.stage == 2)
                send_next(n);
        }
    }

    // One round of the client loop.
    void pump(int timeout_ms) {
        start_due();
        if (next_start_ < nodes_.size() && nodes_[next_start_].first_poll != Clock::time_point())
            timeout_ms = std::min(timeout_ms, 1);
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
                    ++f_.failures;
                    if (n.waiting && n.held) ++f_.polls_lost;
                }
                break;
            }
            std::string message;
            size_t buffered = n.in.size();
            while (n.fd >= 0 && take_message(n.in, &message)) {
                const size_t wire = buffered - n.in.size();  // the message's bytes as sent
                buffered = n.in.size();
                if (n.stage == 0) {
                    const std::string p = identification(n.name);
                    send(n.fd, p.data(), p.size(), MSG_NOSIGNAL);
                    n.stage = 1;
                } else if (n.stage == 1) {
                    n.stage = 2;
                    ++f_.connected;
                } else if (n.waiting) {
                    n.waiting = false;
                    const auto now = Clock::now();
                    const double took = ms_between(n.sent, now);
                    const bool hs = message.find(" dwc_rec_type=\"HS") != std::string::npos;
                    if (n.sync_pending) {
                        n.sync_pending = false;  // the add of the sync request answered
                    } else if (hs && message.find(" dwc_flag=73 ") != std::string::npos) {
                        ++n.devices;
                    } else if (hs) {
                        if (n.closings++ == 0) {
                            n.synced_at = now;
                            ++synced_;
                        }
                    } else if (message.find(" dwc_rec_type=\"VB") != std::string::npos) {
                        if (message.find(kFanOutText) != std::string::npos) {
                            f_.alert_at.push_back(now);
                            n.alert_at = now;
                        } else if (indexes_[events[k].data.u32] == window_.watched) {
                            window_.watched_at = now.time_since_epoch().count();
                        }
                    } else if (window_.counts(now) && n.held) {
                        f_.late_ms.push_back(took - kHoldMs);
                        f_.late_at.push_back(now);
                        f_.held_bytes += long(wire);
                    }
                    else if (window_.counts(now))
                        f_.answered_ms.push_back(took);
                    if (window_.polling) send_next(n);
                }
                message.clear();
            }
        }
    }

    long outstanding() const {
        long k = 0;
        for (const Node& n : nodes_) k += n.fd >= 0 && n.waiting;
        return k;
    }
    // The node's sync request, as the desktop client queues it when it has
    // connected: the whole node's ("SY", record 0).
    void send_sync(Node& n) {
        char padded[16];
        std::snprintf(padded, sizeof padded, "%-15s", n.name.c_str());
        std::string text = std::string(
                               " kdatabase=12 kcommand=0 kreplay_index=0 kkey=0 krecord=0 "
                               "dwc_msg_destin=\"BB\" dwc_msg_source=\"BB\" dwc_rec_type=\"SY\" "
                               "dwc_priority=\"997\" dwc_record_num=0 dwc_node_name=\"") +
                           padded + "\" dwc_return_node=\"" + padded + "\" return=0  db_currency=0 ";
        text.push_back('\0');
        const std::string p = packet(text);
        n.sent = Clock::now();
        n.waiting = true;
        n.sync_pending = true;
        if (send(n.fd, p.data(), p.size(), MSG_NOSIGNAL) != ssize_t(p.size())) ++f_.failures;
    }
    void send_next(Node& n) {
        // Every tenth turn a busy find first, answered at once.
        n.held = ++n.turn % 10 != 0;
        const std::string p = find_request(n.name, n.held);
        n.sent = Clock::now();
        n.waiting = true;
        if (n.held) ++f_.polls_sent;
        if (send(n.fd, p.data(), p.size(), MSG_NOSIGNAL) != ssize_t(p.size())) ++f_.failures;
    }

    int port_;
    bool protocol_;
    bool syncing_;
    const Window& window_;
    int ep_ = -1;
    std::vector<Node> nodes_;
    std::vector<int> indexes_;
    std::atomic<int> synced_{0};

  public:
    int synced() const { return synced_; }
    size_t next_start_ = 0;
    Figures f_;
};

// The nodes, spread over threads: each connects its share, then (once the
// start is planned) polls until stopped.
class Crowd {
  public:
    Crowd(int port, int clients, bool protocol, int threads, bool syncing = false)
        : connected_(threads) {
        for (int t = 0; t < threads; ++t)
            shards_.push_back(std::make_unique<Shard>(port, protocol, window_, syncing));
        for (int i = 0; i < clients; ++i) shards_[size_t(i % threads)]->add_node(node_name(i), i);
        total_ = clients;
        for (auto& shard : shards_)
            threads_.emplace_back([this, s = shard.get()] {
                s->connect_all();
                connected_.count_down();
                planned_.wait();
                s->run(stop_);
            });
    }
    ~Crowd() {
        release();
        stop_ = true;
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }
    // Waits until every thread has connected its nodes; how many are polling.
    size_t connected() {
        connected_.wait();
        size_t k = 0;
        for (auto& s : shards_) k += s->polling();
        return k;
    }
    // The first polls (or syncs), from now on; when they begin.
    Clock::time_point start(bool in_step) {
        const auto start = Clock::now() + std::chrono::milliseconds(20);
        for (size_t t = 0; t < shards_.size(); ++t)
            shards_[t]->plan(start, in_step, int(t), int(shards_.size()), total_);
        release();
        return start;
    }
    // Nodes whose sync has been answered (its closing record came).
    int synced() const {
        int k = 0;
        for (auto& s : shards_) k += s->synced();
        return k;
    }
    void count_from(Clock::time_point from, Clock::time_point to) {
        window_.to = to.time_since_epoch().count();
        window_.from = from.time_since_epoch().count();
    }
    // The node whose other display records (an operator's alert) are
    // watched, and when the last came (the epoch of the clock before one).
    void watch(int index) { window_.watched = index; }
    Clock::time_point watched_at() const {
        return Clock::time_point(Clock::duration(window_.watched_at.load()));
    }

    // Stops polling, waits for the last replies; the figures of all threads.
    Figures finish() {
        window_.polling = false;
        stop_ = true;
        release();
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
        Figures f;
        for (auto& s : shards_) f.add(s->figures());
        return f;
    }

  private:
    // The threads go on to poll (or, stopped, to their end) once.
    void release() {
        if (released_) return;
        released_ = true;
        planned_.count_down();
    }

    Window window_;
    std::vector<std::unique_ptr<Shard>> shards_;
    std::vector<std::thread> threads_;
    std::latch connected_;
    std::latch planned_{1};
    std::atomic<bool> stop_{false};
    bool released_ = false;
    int total_ = 0;
};

// Connects, identifies and drops, 15 times a second, until stopped.
void storm(int port, bool protocol, const std::atomic<bool>& stop, int* done, int* failed) {
    int i = 0;
    auto next = Clock::now();
    while (!stop) {
        std::this_thread::sleep_until(next);
        next += std::chrono::microseconds(1000000 / 15);
        const int fd = connect_loopback(port, false);
        if (fd < 0) {
            ++*failed;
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
        ok ? ++*done : ++*failed;
    }
}

// One server's figures of one run.
struct RunFigures {
    double late_p50 = 0, late_p99 = 0;
    double reply_p50 = 0, reply_p99 = 0;
    double cpu_pct = 0;
    double kb_per_node = 0;
    double held_answer_bytes = 0;  // a held poll's answer (a keep-alive) on the wire
    long polls = 0, lost = 0;
    int connected = 0, failures = 0, storm_failed = 0;
};

// The timed run of the load against a server process.
RunFigures run_load(int port, pid_t server, bool protocol, int clients, int seconds, bool in_step,
                    int threads, bool with_storm) {
    const long rss_before = process_rss_kb(server);
    Crowd crowd(port, clients, protocol, threads);
    crowd.connected();
    crowd.start(in_step);
    // Two holds to settle into the rhythm, then the timed run.
    const auto from = Clock::now() + std::chrono::milliseconds(2 * kHoldMs);
    const auto to = from + std::chrono::seconds(seconds);
    crowd.count_from(from, to);
    std::this_thread::sleep_until(from);
    std::atomic<bool> stop{false};
    int storm_done = 0, storm_failed = 0;
    std::thread stormer([&] {
        if (with_storm) storm(port, protocol, stop, &storm_done, &storm_failed);
    });
    const double cpu0 = serverbench::process_cpu_seconds(server);
    const auto start = Clock::now();
    std::this_thread::sleep_until(to);
    const double cpu = serverbench::process_cpu_seconds(server) - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const long rss = process_rss_kb(server);
    stop = true;
    stormer.join();
    const Figures f = crowd.finish();
    RunFigures r;
    r.late_p50 = serverbench::percentile(f.late_ms, 50);
    r.late_p99 = serverbench::percentile(f.late_ms, 99);
    r.reply_p50 = serverbench::percentile(f.answered_ms, 50);
    r.reply_p99 = serverbench::percentile(f.answered_ms, 99);
    r.cpu_pct = wall > 0 ? 100.0 * cpu / wall : 0;
    r.kb_per_node = clients > 0 ? double(rss - rss_before) / double(clients) : 0;
    r.held_answer_bytes =
        f.late_ms.empty() ? 0 : double(f.held_bytes) / double(f.late_ms.size());
    r.polls = f.polls_sent;
    r.lost = f.polls_lost;
    r.connected = f.connected;
    r.failures = f.failures;
    r.storm_failed = storm_failed;
    return r;
}

// A database (tgserver init) with the nodes in its node list.
std::string make_database(int nodes) {
    const std::string root = serverbench::make_root();
    setenv("TOLLGAR_ROOT", root.c_str(), 1);
    const std::string db = root + "/server.db";
    serverbench::run_tool({"init", "--db", db});
    ServerStore store;
    std::string error;
    std::vector<std::string> names;
    for (int i = 0; i < nodes; ++i) names.push_back(node_name(i));
    if (!store.open(db, &error) || !store.add_nodes(names, &error))
        std::fprintf(stderr, "server_load_bench: %s\n", error.c_str());
    store.close();
    return db;
}

// tgserver on the database, its cap above the nodes (and the connect
// storm's client); its pid, the port in *port.
pid_t start_for_nodes(const std::string& db, const std::string& log, int clients, int* port) {
    return serverbench::start_server(db, log, port,
                                     {"--max-clients", std::to_string(clients + 100)});
}

// ---- printing: median and worst over the runs ----

double median_of(std::vector<double> v) {
    return serverbench::percentile(std::move(v), 50);
}
double worst_of(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

template <class Field>
std::vector<double> each(const std::vector<RunFigures>& runs, Field field) {
    std::vector<double> v;
    for (const RunFigures& r : runs) v.push_back(double(field(r)));
    return v;
}

void print_row(const char* what, const std::vector<double>& ours, const std::vector<double>& base,
               const std::string& goal) {
    std::printf("  %-22s %9.2f %9.2f   %9.2f %9.2f   %s\n", what, median_of(ours), worst_of(ours),
                median_of(base), worst_of(base), goal.c_str());
}

void BM_HeldPolls(benchmark::State& state) {
    const int clients = int(state.range(0));
    const bool in_step = state.range(1) != 0;
    // A quiet case: the idle nodes and nothing else (no connect storm, no
    // load beside); a loaded one runs beside the connect storm and the fixed
    // load the bench starts.
    const bool quiet = state.range(2) != 0;
    const int seconds = env_int("TG_LOAD_SECONDS", 10);
    const int runs = env_int("TG_LOAD_RUNS", 3);
    const int threads = env_int("TG_LOAD_THREADS", 4);
    const long limit = raise_open_files(clients);
    if (limit < clients + kOwnDescriptors) {
        const std::string why = "the open-files limit " + std::to_string(limit) +
                                " is too low for " + std::to_string(clients) + " nodes";
        state.SkipWithError(why.c_str());
        return;
    }
    std::vector<RunFigures> ours, base;
    serverbench::FixedLoad beside(quiet ? 0 : serverbench::FixedLoad::configured(4));
    const double load = load_average();
    for (auto _ : state) {
        const std::string db = make_database(clients);
        // tgserver's bytes for the echo server to speak, from a server of
        // their own so that no run starts with the recording's node in it.
        ServerBytes speak;
        {
            int port = 0;
            const pid_t server = start_for_nodes(db, db + ".rec.log", clients, &port);
            if (port > 0) speak = record_server_bytes(port, true);
            serverbench::stop_server(server);
        }
        if (speak.held.empty()) {
            state.SkipWithError("tgserver's answers could not be recorded");
            return;
        }
        for (int run = 0; run < runs; ++run) {
            int port = 0;
            const pid_t server = start_for_nodes(db, db + ".log", clients, &port);
            if (port <= 0) {
                state.SkipWithError("tgserver did not start");
                return;
            }
            ours.push_back(
                run_load(port, server, true, clients, seconds, in_step, threads, !quiet));
            serverbench::stop_server(server);
            const pid_t echo = start_echo(&port, speak);
            base.push_back(run_load(port, echo, true, clients, seconds, in_step, threads, !quiet));
            serverbench::stop_server(echo);
        }
    }
    const int spinning = beside.size();
    beside.stop();
    auto late99 = [](const RunFigures& r) { return r.late_p99; };
    // The goal of each run: 5 ms, or twice the echo server's p99 when larger.
    std::vector<double> goals;
    for (const RunFigures& b : base) goals.push_back(std::max(5.0, 2 * b.late_p99));
    const double goal = median_of(goals);
    const double cpu_goal = 3 * median_of(each(base, [](const RunFigures& r) { return r.cpu_pct; }));
    const double ours_p99 = median_of(each(ours, late99));
    const double ours_cpu = median_of(each(ours, [](const RunFigures& r) { return r.cpu_pct; }));
    char text[160];
    std::printf(
        "\n%d nodes, first polls %s; %d runs of %d s; %s; load average %.1f at the start; "
        "open files %ld; %d client threads\n",
        clients, in_step ? "in step" : "spread over a second", runs, seconds,
        quiet ? "quiet (no connect storm, no load beside)"
              : ("connect storm and " + std::to_string(spinning) + " spinning processes beside")
                    .c_str(),
        load, limit, threads);
    serverbench::print_cores();
    std::printf("  %-22s %9s %9s   %9s %9s   %s\n", "", "tgserver", "(worst)", "echo", "(worst)",
                "goal (medians)");
    print_row("held late p50 ms", each(ours, [](const RunFigures& r) { return r.late_p50; }),
              each(base, [](const RunFigures& r) { return r.late_p50; }), "");
    std::snprintf(text, sizeof text, "<= %.1f ms (5 ms or 2x echo): %s", goal,
                  ours_p99 <= goal ? "met" : "NOT met");
    print_row("held late p99 ms", each(ours, late99), each(base, late99), text);
    std::snprintf(text, sizeof text, "<= %.1f %% (3x echo): %s", cpu_goal,
                  ours_cpu <= cpu_goal ? "met" : "NOT met");
    print_row("CPU % of a core", each(ours, [](const RunFigures& r) { return r.cpu_pct; }),
              each(base, [](const RunFigures& r) { return r.cpu_pct; }), text);
    const double kb = median_of(each(ours, [](const RunFigures& r) { return r.kb_per_node; }));
    std::snprintf(text, sizeof text, "< 64 kB: %s", kb < 64 ? "met" : "NOT met");
    print_row("kB per node", each(ours, [](const RunFigures& r) { return r.kb_per_node; }),
              each(base, [](const RunFigures& r) { return r.kb_per_node; }), text);
    const double answer_bytes =
        median_of(each(ours, [](const RunFigures& r) { return r.held_answer_bytes; }));
    std::snprintf(text, sizeof text, "one a second to 100,000 nodes: %.0f MB/s",
                  answer_bytes * 100000 / 1e6);
    print_row("bytes a held answer", each(ours, [](const RunFigures& r) { return r.held_answer_bytes; }),
              each(base, [](const RunFigures& r) { return r.held_answer_bytes; }), text);
    print_row("busy find p50 ms", each(ours, [](const RunFigures& r) { return r.reply_p50; }),
              each(base, [](const RunFigures& r) { return r.reply_p50; }), "");
    print_row("busy find p99 ms", each(ours, [](const RunFigures& r) { return r.reply_p99; }),
              each(base, [](const RunFigures& r) { return r.reply_p99; }), "");
    const double lost = worst_of(each(ours, [](const RunFigures& r) { return r.lost; }));
    print_row("polls lost", each(ours, [](const RunFigures& r) { return r.lost; }),
              each(base, [](const RunFigures& r) { return r.lost; }),
              lost == 0 ? "none: met" : "NOT met");
    print_row("nodes connected", each(ours, [](const RunFigures& r) { return r.connected; }),
              each(base, [](const RunFigures& r) { return r.connected; }), "");
    print_row("storm connects failed", each(ours, [](const RunFigures& r) { return r.storm_failed; }),
              each(base, [](const RunFigures& r) { return r.storm_failed; }), "");
    std::fflush(stdout);
    state.counters["late_p99_ms"] = ours_p99;
    state.counters["echo_late_p99_ms"] = median_of(each(base, late99));
    state.counters["goal_ms"] = goal;
    state.counters["cpu_pct"] = ours_cpu;
    state.counters["polls_lost"] = lost;
}

// The moment a transaction of the table engine's connection committed.
// SQLite calls the log's hook right after the commit, before anything else;
// the engine's copy of the log into the file (its wal_autocheckpoint, which
// is that hook) follows it, here as there, so the copy is counted where it
// falls: after the commit, while the server delivers.
struct CommitClock {
    Clock::time_point at{};
    int checkpoint_pages = 0;
    bool seen = false;

    void watch(sqlite3* db) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA wal_autocheckpoint", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            checkpoint_pages = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_wal_hook(
            db,
            [](void* self, sqlite3* conn, const char* name, int pages) -> int {
                auto* clock = static_cast<CommitClock*>(self);
                clock->at = Clock::now();
                clock->seen = true;
                if (clock->checkpoint_pages > 0 && pages >= clock->checkpoint_pages)
                    sqlite3_wal_checkpoint_v2(conn, name, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                              nullptr);
                return SQLITE_OK;
            },
            this);
    }
};

// The operator's alert for one node of the crowd, as an operator runs it:
// the command's time from its start to its exit, and to the record in the
// node's hands (the crowd watches the node).
struct AlertTimes {
    double exit_ms = 0, record_ms = 0;
    bool ok = false;
};

AlertTimes operator_alert(const std::string& db, const Crowd& crowd, int index) {
    AlertTimes t;
    const auto start = Clock::now();
    const pid_t pid = serverbench::spawn_tool(
        {"alert", "--db", db, "--node", node_name(index), "--text", "Shelter in place"});
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return t;
    t.exit_ms = ms_between(start, Clock::now());
    const auto bound = start + std::chrono::seconds(10);
    while (crowd.watched_at() <= start && Clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    t.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && crowd.watched_at() > start;
    t.record_ms = ms_between(start, crowd.watched_at());
    return t;
}

// The held polls' lateness of the replies that came within [from, to).
std::vector<double> late_between(const Figures& f, Clock::time_point from, Clock::time_point to) {
    std::vector<double> out;
    for (size_t i = 0; i < f.late_ms.size(); ++i)
        if (f.late_at[i] >= from && f.late_at[i] < to) out.push_back(f.late_ms[i]);
    return out;
}

// One alert for each of the nodes, queued in one transaction while they
// poll, quiet or beside the fixed load (the case's argument). Before it, in
// the same run: the held polls' lateness for two holds, and the operator's
// alert for node 0 (which has a virtual sign) 20 times, its usual time;
// after it: the held polls for three holds from the transaction's start,
// and the operator's alert 0.3 s after the commit.
void BM_FanOut(benchmark::State& state) {
    const bool loaded = state.range(0) != 0;
    const int clients = env_int("TG_FANOUT_CLIENTS", 10000);
    const int runs = env_int("TG_LOAD_RUNS", 3);
    const int threads = env_int("TG_LOAD_THREADS", 4);
    constexpr int kUsualAlerts = 20;
    if (!nodes_fit(state, clients)) return;
    serverbench::FixedLoad beside(loaded ? serverbench::FixedLoad::configured(4) : 0);
    const double load = load_average();
    std::vector<double> begin_p50, begin_p99, begin_last, commit_p99, commit_last, commit_ms,
        checkpoint_ms, received, before_late_p99, during_late_p99, server_mb, log_mb,
        usual_exit_p99, usual_record_p99, after_exit, after_record, fan_cpu_ms;
    int alerts_failed = 0;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            // A database of its own for each run: alerts a run's server left
            // unconfirmed when it stopped would be delivered in the next run
            // too, and counted there twice.
            const std::string db = make_database(clients);
            serverbench::run_tool(
                {"device", "add", "--db", db, "--node", node_name(0), "--kind", "VIRTL SIGN"});
            int port = 0;
            const pid_t server = serverbench::start_server(db, db + ".log", &port);
            if (port <= 0) {
                state.SkipWithError("tgserver did not start");
                return;
            }
            Crowd crowd(port, clients, true, threads);
            const size_t polling = crowd.connected();
            crowd.watch(0);
            crowd.start(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * kHoldMs));
            // The held polls before the fan-out, then the operator's usual alert.
            const auto quiet_from = Clock::now();
            const double quiet_cpu0 = serverbench::process_cpu_seconds(server);
            crowd.count_from(quiet_from, quiet_from + std::chrono::seconds(60));
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * kHoldMs));
            const auto quiet_to = Clock::now();
            const double quiet_cpu = serverbench::process_cpu_seconds(server) - quiet_cpu0;
            std::vector<double> usual_exit, usual_record;
            for (int i = 0; i < kUsualAlerts; ++i) {
                const AlertTimes t = operator_alert(db, crowd, 0);
                if (!t.ok) ++alerts_failed;
                usual_exit.push_back(t.exit_ms);
                usual_record.push_back(t.record_ms);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            std::vector<_wtc> alerts(static_cast<size_t>(clients));
            for (int i = 0; i < clients; ++i) {
                _wtc& w = alerts[size_t(i)];
                std::memcpy(w.dwc_msg_destin, "BB", 3);
                std::memcpy(w.dwc_msg_source, "BB", 3);
                std::memcpy(w.dwc_rec_type, "VB", 3);
                std::memcpy(w.dwc_priority, "998", 4);
                server_pad_name(w.dwc_node_name, node_name(i));
                std::snprintf(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer, "%s", kFanOutText);
            }
            ServerStore store;
            std::string error;
            store.open(db, &error);
            CommitClock commit_clock;
            if (sqlite3* conn = isam_sqlite_connection()) commit_clock.watch(conn);
            const double fan_cpu0 = serverbench::process_cpu_seconds(server);
            const auto begun = Clock::now();
            const int queued = store.queue_all(alerts);
            const auto returned = Clock::now();
            // From the commit itself; the end of queue_all when no hook ran.
            const auto committed = commit_clock.seen ? commit_clock.at : returned;
            store.close();
            checkpoint_ms.push_back(ms_between(committed, returned));
            if (queued != clients) std::fprintf(stderr, "fan-out: %d queued\n", queued);
            // The operator's alert 0.3 s after the commit, while the nodes
            // take and confirm the fan-out's records.
            std::this_thread::sleep_until(committed + std::chrono::milliseconds(300));
            const AlertTimes after = operator_alert(db, crowd, 0);
            if (!after.ok) ++alerts_failed;
            after_exit.push_back(after.exit_ms);
            after_record.push_back(after.record_ms);
            // Every node has its record within the hold after the commit and
            // polls on; a bounded wait covers a slow one.
            std::this_thread::sleep_until(begun + std::chrono::milliseconds(3 * kHoldMs));
            const auto during_to = Clock::now();
            // serve's CPU for the fan-out: its CPU over the three holds from
            // the transaction's start, less what the polls alone took in as
            // long before it.
            const double fan_cpu = serverbench::process_cpu_seconds(server) - fan_cpu0;
            fan_cpu_ms.push_back(
                1000.0 * (fan_cpu - quiet_cpu * ms_between(begun, during_to) /
                                        ms_between(quiet_from, quiet_to)));
            Figures f = crowd.finish();
            server_mb.push_back(double(process_rss_kb(server)) / 1024.0);
            // The log file keeps its largest size when it starts over: what
            // the fan-out's adds and their removals wrote through it at most.
            std::error_code no_log;
            const auto log_bytes = std::filesystem::file_size(db + "-wal", no_log);
            log_mb.push_back(no_log ? 0.0 : double(log_bytes) / (1024.0 * 1024.0));
            std::vector<double> from_begin, from_commit;
            for (Clock::time_point t : f.alert_at) {
                from_begin.push_back(ms_between(begun, t));
                from_commit.push_back(ms_between(committed, t));
            }
            serverbench::stop_server(server);
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(db).parent_path(), ignored);
            begin_p50.push_back(serverbench::percentile(from_begin, 50));
            begin_p99.push_back(serverbench::percentile(from_begin, 99));
            begin_last.push_back(serverbench::percentile(from_begin, 100));
            commit_p99.push_back(serverbench::percentile(from_commit, 99));
            commit_last.push_back(serverbench::percentile(from_commit, 100));
            before_late_p99.push_back(
                serverbench::percentile(late_between(f, quiet_from, quiet_to), 99));
            during_late_p99.push_back(
                serverbench::percentile(late_between(f, begun, during_to), 99));
            usual_exit_p99.push_back(serverbench::percentile(usual_exit, 99));
            usual_record_p99.push_back(serverbench::percentile(usual_record, 99));
            commit_ms.push_back(ms_between(begun, committed));
            received.push_back(double(f.alert_at.size()) / double(std::max<size_t>(1, polling)));
        }
    }
    const int spinning = beside.size();
    beside.stop();
    std::printf(
        "\nfan-out of one alert to each of %d nodes, one transaction; %d runs; %s; load "
        "average %.1f at the start\n",
        clients, runs,
        spinning ? (std::to_string(spinning) + " spinning processes beside").c_str()
                 : "quiet (nothing beside)",
        load);
    serverbench::print_cores();
    std::printf("  %-40s %9s %9s   %s\n", "", "median", "worst", "goal (medians)");
    auto row = [](const char* what, const std::vector<double>& v, const std::string& goal = "") {
        std::printf("  %-40s %9.1f %9.1f   %s\n", what, median_of(v), worst_of(v), goal.c_str());
    };
    auto within = [](double ours, double bound, const char* what) {
        char text[96];
        std::snprintf(text, sizeof text, "<= %.1f (%s): %s", bound, what,
                      ours <= bound ? "met" : "NOT met");
        return std::string(text);
    };
    row("transaction (start to commit) ms", commit_ms);
    row("from its start: p50 ms", begin_p50);
    row("from its start: p99 ms", begin_p99);
    row("from its start: last node ms", begin_last);
    row("commit to queue_all's return ms", checkpoint_ms);
    row("from the commit: p99 ms", commit_p99);
    row("from the commit: last node ms", commit_last,
        within(median_of(commit_last), 500, "0.5 s"));
    row("held polls before, late p99 ms", before_late_p99);
    row("held polls from its start, late p99 ms", during_late_p99,
        within(median_of(during_late_p99), 2 * median_of(before_late_p99), "2x before"));
    row("operator's alert usually: exit p99 ms", usual_exit_p99);
    row("operator's alert 0.3 s after: exit ms", after_exit,
        within(median_of(after_exit), 2 * median_of(usual_exit_p99), "2x usual p99"));
    row("operator's alert usually: record p99 ms", usual_record_p99);
    row("operator's alert 0.3 s after: record ms", after_record,
        within(median_of(after_record), 2 * median_of(usual_record_p99), "2x usual p99"));
    std::printf("  %-40s %9d\n", "operator's alerts failed or not shown", alerts_failed);
    row("serve's CPU for the fan-out ms", fan_cpu_ms);
    row("tgserver's memory afterwards MB", server_mb);
    row("the log file at its largest MB", log_mb);
    std::printf("  %-40s %9.3f %9.3f\n", "share of the nodes that had it", median_of(received),
                *std::min_element(received.begin(), received.end()));
    std::fflush(stdout);
    state.counters["start_p99_ms"] = median_of(begin_p99);
    state.counters["start_last_ms"] = median_of(begin_last);
    state.counters["commit_ms"] = median_of(commit_ms);
    state.counters["commit_last_ms"] = median_of(commit_last);
    state.counters["late_p99_ms"] = median_of(during_late_p99);
    state.counters["alert_after_ms"] = median_of(after_record);
}

// ---- the sync storm ----

// Each node of the database gets one virtual sign, all in one transaction
// (the operator's device add looks each new id up in the whole table).
bool add_signs(const std::string& db, int nodes) {
    ServerStore store;
    std::string error;
    if (!store.open(db, &error)) return false;
    isam_table* hard = isam_find_open_table("HARDISAM");
    const unsigned kind = HardwareKindIndex("VIRTL SIGN");
    bool ok = hard && kind != 0 && isam_lockmode(hard, ISAM_LOCK_TABLE) == 0;
    for (int i = 0; ok && i < nodes; ++i) {
        _hard h{};
        server_pad_name(h.node_name, node_name(i));
        std::memcpy(h.device_type, device_kind_table[kind].code, sizeof h.device_type);
        std::memcpy(h.comm_port, "00", 3);
        datetime_now_dtsec(h.dtsec);
        std::snprintf(h.deviceid, sizeof h.deviceid, "%s_VIRTL_SIGN_1", node_name(i).c_str());
        h.sound_allow = 1;
        h.winclient = 1;
        h.min_priority = 1;
        ok = isam_add(hard, &h) > 0;
    }
    ok = hard && isam_lockmode(hard, ISAM_UNLOCK_TABLE) == 0 && ok;
    store.close();
    return ok;
}

// How often the log holds a text.
int log_count(const std::string& log, const char* text) {
    FILE* f = std::fopen(log.c_str(), "r");
    if (!f) return 0;
    char line[1024];
    int k = 0;
    while (std::fgets(line, sizeof line, f)) k += std::strstr(line, text) != nullptr;
    std::fclose(f);
    return k;
}

// The engine answers syncs: one node syncs (again and again, bounded) until
// the log says the engine's answer came. An engine that has just started
// loads every device first, and meanwhile the server answers itself.
bool engine_answers(int port, const std::string& log) {
    const auto until = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < until) {
        {
            Crowd probe(port, 1, true, 1, true);
            probe.connected();
            probe.start(true);
            const auto bound = Clock::now() + std::chrono::seconds(5);
            while (probe.synced() == 0 && Clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            probe.finish();
        }
        if (log_count(log, "the engine's sync is complete") > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return false;
}

// The children of a process (the engine of a serve), from /proc.
std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> out;
    const std::string path =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        long child = 0;
        while (std::fscanf(f, "%ld", &child) == 1) out.push_back(pid_t(child));
        std::fclose(f);
    }
    return out;
}

double engine_cpu_seconds(pid_t server) {
    double cpu = 0;
    for (pid_t child : children_of(server)) cpu += serverbench::process_cpu_seconds(child);
    return cpu;
}

struct StormFigures {
    double serve_cpu_s = 0, engine_cpu_s = 0;  // CPU the storm took
    double last_ms = 0, p50_ms = 0;  // sync answered, from the storm's start
    int synced = 0, missing = 0, duplicates = 0, server_answered = 0;
    double alert_after_sync_ms = 0;  // worst: alert shown after its node's sync
    double alert_ms = 0;             // worst: alert shown after it was queued
    double serve_mb = 0;             // serve's resident memory after the storm
    int alerts_shown = 0, alerts = 0;
};

// Every node connected and identified, then every node's sync at once (as
// desktops do when their server comes back); alerts for some nodes are
// queued 100 ms into the storm.
StormFigures run_storm(const std::string& db, int clients, int threads) {
    StormFigures r;
    const std::string log = db + ".storm.log";
    std::remove(log.c_str());
    int port = 0;
    const pid_t server = start_for_nodes(db, log, clients, &port);
    if (port <= 0 || !engine_answers(port, log)) {
        serverbench::stop_server(server);
        r.missing = clients;
        return r;
    }
    const int took_over_before = log_count(log, "did not answer the sync within");
    Crowd crowd(port, clients, true, threads, true);
    crowd.connected();
    const double serve_cpu0 = serverbench::process_cpu_seconds(server);
    const double engine_cpu0 = engine_cpu_seconds(server);
    const auto storm = crowd.start(true);
    // One alert for every tenth of the crowd, queued during the storm.
    std::this_thread::sleep_until(storm + std::chrono::milliseconds(100));
    std::vector<_wtc> alerts;
    std::vector<int> alerted;
    for (int i = clients / 20; i < clients; i += std::max(1, clients / 10)) {
        _wtc w{};
        std::memcpy(w.dwc_msg_destin, "BB", 3);
        std::memcpy(w.dwc_msg_source, "BB", 3);
        std::memcpy(w.dwc_rec_type, "VB", 3);
        std::memcpy(w.dwc_priority, "998", 4);
        server_pad_name(w.dwc_node_name, node_name(i));
        std::snprintf(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer, "%s", kFanOutText);
        alerts.push_back(w);
        alerted.push_back(i);
    }
    {
        ServerStore store;
        std::string error;
        if (store.open(db, &error)) store.queue_all(alerts);
    }
    const auto queued = Clock::now();
    const auto bound = storm + std::chrono::seconds(90);
    while (crowd.synced() < clients && Clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    r.serve_cpu_s = serverbench::process_cpu_seconds(server) - serve_cpu0;
    r.engine_cpu_s = engine_cpu_seconds(server) - engine_cpu0;
    // The alerts follow their nodes' syncs.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kHoldMs));
    const Figures f = crowd.finish();
    r.server_answered = log_count(log, "did not answer the sync within") - took_over_before;
    r.serve_mb = double(process_rss_kb(server)) / 1024.0;
    serverbench::stop_server(server);
    std::vector<double> synced_ms;
    std::vector<const SyncSeen*> by_index(size_t(clients), nullptr);
    for (const SyncSeen& n : f.syncs) {
        by_index[size_t(n.index)] = &n;
        if (n.closings == 0) {
            ++r.missing;
            continue;
        }
        ++r.synced;
        synced_ms.push_back(ms_between(storm, n.synced_at));
        if (n.closings > 1 || n.devices != 1) ++r.duplicates;
    }
    r.last_ms = serverbench::percentile(synced_ms, 100);
    r.p50_ms = serverbench::percentile(synced_ms, 50);
    r.alerts = int(alerted.size());
    for (int i : alerted) {
        const SyncSeen* n = by_index[size_t(i)];
        if (!n || n->alert_at == Clock::time_point()) continue;
        ++r.alerts_shown;
        const auto after = std::max(n->synced_at, queued);
        r.alert_after_sync_ms = std::max(r.alert_after_sync_ms, ms_between(after, n->alert_at));
        r.alert_ms = std::max(r.alert_ms, ms_between(queued, n->alert_at));
    }
    return r;
}

void BM_SyncStorm(benchmark::State& state) {
    const int clients = int(state.range(0));
    const int runs = env_int("TG_LOAD_RUNS", 3);
    const int threads = env_int("TG_LOAD_THREADS", 4);
    if (!nodes_fit(state, clients)) return;
    std::vector<StormFigures> out;
    const std::string db = make_database(clients);
    if (!add_signs(db, clients)) {
        state.SkipWithError("the nodes' signs could not be added");
        return;
    }
    serverbench::FixedLoad load(serverbench::FixedLoad::configured(4));
    const double load_at_start = load_average();
    for (auto _ : state)
        for (int run = 0; run < runs; ++run) out.push_back(run_storm(db, clients, threads));
    load.stop();
    auto col = [&](auto field) {
        std::vector<double> v;
        for (const StormFigures& r : out) v.push_back(double(field(r)));
        return v;
    };
    std::printf(
        "\nsync storm: %d nodes, each with a virtual sign, sync at once; %d runs; beside %d "
        "spinning processes, load average %.1f at the start\n",
        clients, runs, load.size() ? load.size() : serverbench::FixedLoad::configured(4),
        load_at_start);
    serverbench::print_cores();
    std::printf("  %-40s %9s %9s   %s\n", "", "median", "worst", "goal");
    auto row = [](const char* what, const std::vector<double>& v, const char* goal) {
        std::printf("  %-40s %9.1f %9.1f   %s\n", what, median_of(v), worst_of(v), goal);
    };
    const std::vector<double> last = col([](const StormFigures& r) { return r.last_ms; });
    const std::vector<double> dup = col([](const StormFigures& r) { return r.duplicates; });
    const std::vector<double> miss = col([](const StormFigures& r) { return r.missing; });
    const std::vector<double> alert = col([](const StormFigures& r) { return r.alert_after_sync_ms; });
    row("last sync answered ms", last, worst_of(last) <= 5000 ? "<= 5000: met" : "<= 5000: NOT met");
    row("half the syncs answered ms", col([](const StormFigures& r) { return r.p50_ms; }), "");
    row("nodes whose sync was not answered", miss, worst_of(miss) == 0 ? "0: met" : "0: NOT met");
    row("nodes sent their devices twice", dup, worst_of(dup) == 0 ? "0: met" : "0: NOT met");
    row("syncs the server answered (time limit)",
        col([](const StormFigures& r) { return r.server_answered; }), "");
    row("alert after its node's sync, worst ms", alert,
        worst_of(alert) <= 1000 ? "<= 1000: met" : "<= 1000: NOT met");
    row("alert after it was queued, worst ms", col([](const StormFigures& r) { return r.alert_ms; }),
        "");
    row("alerts shown (of those queued)", col([](const StormFigures& r) { return r.alerts_shown; }),
        "");
    row("alerts queued", col([](const StormFigures& r) { return r.alerts; }), "");
    row("serve's CPU until the last sync, s", col([](const StormFigures& r) { return r.serve_cpu_s; }),
        "");
    row("engine's CPU until the last sync, s",
        col([](const StormFigures& r) { return r.engine_cpu_s; }), "");
    row("serve's memory afterwards, MB", col([](const StormFigures& r) { return r.serve_mb; }), "");
    std::fflush(stdout);
    state.counters["last_sync_ms"] = median_of(last);
    state.counters["duplicates"] = worst_of(dup);
    state.counters["alert_after_sync_ms"] = worst_of(alert);
}

// ---- lost clients ----

// The "ID" records queued now (what serve queues for the engine when a
// node's last session ends); -1 when the file cannot be read.
long queued_lost_clients(const std::string& db) {
    sqlite3* conn = nullptr;
    long n = -1;
    if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT count(*) FROM t_WTCISAM WHERE substr(rec, " +
                                std::to_string(offsetof(_wtc, dwc_rec_type) + 1) + ", 2) = X'4944'";
        if (sqlite3_prepare_v2(conn, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = long(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(conn);
    return n;
}

// The engine's CPU for each node whose client went away, against its CPU
// for each sync, in the same run: every node (each with a virtual sign)
// syncs at once, as in a storm, and once all are answered every client
// goes away at once, as in an outage; serve queues an "ID" for each node
// (Session::client_gone). The syncs' CPU is the engine's until the last is
// answered; the lost clients' from the outage until the engine has taken
// the last "ID".
void BM_LostClients(benchmark::State& state) {
    const int clients = int(state.range(0));
    const int runs = env_int("TG_LOAD_RUNS", 3);
    const int threads = env_int("TG_LOAD_THREADS", 4);
    if (!nodes_fit(state, clients)) return;
    const std::string db = make_database(clients);
    if (!add_signs(db, clients)) {
        state.SkipWithError("the nodes' signs could not be added");
        return;
    }
    const double load = load_average();
    std::vector<double> lost_ms, sync_ms, total_ms;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            const std::string log = db + ".lost.log";
            std::remove(log.c_str());
            int port = 0;
            const pid_t server = start_for_nodes(db, log, clients, &port);
            if (port <= 0 || !engine_answers(port, log)) {
                serverbench::stop_server(server);
                state.SkipWithError("the engine did not answer");
                return;
            }
            const int told_before = log_count(log, "its engine is told");
            double lost0 = 0;
            Clock::time_point outage;
            {
                Crowd crowd(port, clients, true, threads, true);
                crowd.connected();
                const double sync0 = engine_cpu_seconds(server);
                const auto storm = crowd.start(true);
                while (crowd.synced() < clients && Clock::now() < storm + std::chrono::seconds(120))
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                sync_ms.push_back((engine_cpu_seconds(server) - sync0) * 1000.0 /
                                  std::max(1, crowd.synced()));
                crowd.finish();
                lost0 = engine_cpu_seconds(server);
                outage = Clock::now();
            }  // every connection closes
            const auto until = outage + std::chrono::seconds(600);
            while (log_count(log, "its engine is told") - told_before < clients &&
                   Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            while (queued_lost_clients(db) != 0 && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            lost_ms.push_back((engine_cpu_seconds(server) - lost0) * 1000.0 / clients);
            total_ms.push_back(ms_between(outage, Clock::now()));
            serverbench::stop_server(server);
        }
    }
    std::printf(
        "\nlost clients: %d nodes, each with a virtual sign, sync at once, then all lose their "
        "client at once; %d runs; load average %.1f at the start\n",
        clients, runs, load);
    serverbench::print_cores();
    std::printf("  %-40s %9s %9s   %s\n", "", "median", "worst", "goal");
    const double lost = median_of(lost_ms), sync = median_of(sync_ms);
    std::printf("  %-40s %9.3f %9.3f   <= a sync's: %s\n", "engine CPU for each lost client, ms",
                lost, worst_of(lost_ms), lost <= sync ? "met" : "NOT met");
    std::printf("  %-40s %9.3f %9.3f\n", "engine CPU for each sync, ms", sync, worst_of(sync_ms));
    std::printf("  %-40s %9.0f %9.0f\n", "the last taken, ms from the outage", median_of(total_ms),
                worst_of(total_ms));
    std::fflush(stdout);
    state.counters["engine_ms_per_lost_client"] = lost;
    state.counters["engine_ms_per_sync"] = sync;
}

// ---- the cost of a handshake ----

// Many nodes connect and identify themselves at once (a mass connect after
// an outage): the server's CPU for each handshake, against the plain server
// that sends tgserver's own handshake bytes and does nothing else; and the
// memory each admitted node holds, against the plain server's. Beside the
// fixed load. Goal: within twice the plain server's CPU a handshake.
void BM_Handshakes(benchmark::State& state) {
    const int clients = int(state.range(0));
    const int runs = env_int("TG_LOAD_RUNS", 3);
    const int threads = env_int("TG_LOAD_THREADS", 4);
    if (!nodes_fit(state, clients)) return;
    struct Figures2 {
        double us_each = 0, kb_each = 0, wall_ms = 0;
        int connected = 0;
    };
    std::vector<Figures2> ours, base;
    auto measure = [&](int port, pid_t server, bool protocol) {
        Figures2 f;
        const long rss0 = process_rss_kb(server);
        const double cpu0 = serverbench::process_cpu_seconds(server);
        const auto t0 = Clock::now();
        Crowd crowd(port, clients, protocol, threads);
        f.connected = int(crowd.connected());
        f.wall_ms = ms_between(t0, Clock::now());
        // The server's last writes (the rows of who is connected) settle.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double cpu = serverbench::process_cpu_seconds(server) - cpu0;
        f.us_each = f.connected ? cpu * 1e6 / f.connected : 0;
        f.kb_each = f.connected ? double(process_rss_kb(server) - rss0) / f.connected : 0;
        crowd.finish();
        return f;
    };
    serverbench::FixedLoad beside(serverbench::FixedLoad::configured(4));
    const double load = load_average();
    for (auto _ : state) {
        const std::string db = make_database(clients);
        for (int run = 0; run < runs; ++run) {
            int port = 0;
            const pid_t server = start_for_nodes(db, db + ".log", clients, &port);
            if (port <= 0) {
                state.SkipWithError("tgserver did not start");
                return;
            }
            const ServerBytes bytes = record_server_bytes(port, false);
            ours.push_back(measure(port, server, true));
            serverbench::stop_server(server);
            if (bytes.sync.empty()) {
                state.SkipWithError("no handshake could be recorded");
                return;
            }
            const pid_t plain = start_echo(&port, bytes);
            base.push_back(measure(port, plain, true));
            serverbench::stop_server(plain);
        }
    }
    const int spinning = beside.size();
    beside.stop();
    auto col = [](const std::vector<Figures2>& v, auto field) {
        std::vector<double> out;
        for (const Figures2& f : v) out.push_back(field(f));
        return out;
    };
    const double goal = 2 * median_of(col(base, [](const Figures2& f) { return f.us_each; }));
    const double us = median_of(col(ours, [](const Figures2& f) { return f.us_each; }));
    std::printf(
        "\nhandshakes: %d nodes connect and identify at once; %d runs; %d spinning processes "
        "beside; load average %.1f at the start\n",
        clients, runs, spinning, load);
    serverbench::print_cores();
    std::printf("  %-26s %9s %9s   %9s %9s   %s\n", "", "tgserver", "(worst)", "plain", "(worst)",
                "goal (medians)");
    auto row = [&](const char* what, auto field, const std::string& goal_text) {
        const std::vector<double> a = col(ours, field), b = col(base, field);
        std::printf("  %-26s %9.1f %9.1f   %9.1f %9.1f   %s\n", what, median_of(a), worst_of(a),
                    median_of(b), worst_of(b), goal_text.c_str());
    };
    char text[96];
    std::snprintf(text, sizeof text, "<= %.1f us (2x plain): %s", goal,
                  us <= goal ? "met" : "NOT met");
    row("server CPU a handshake us", [](const Figures2& f) { return f.us_each; }, text);
    row("kB a node", [](const Figures2& f) { return f.kb_each; }, "");
    row("all connected, ms", [](const Figures2& f) { return f.wall_ms; }, "");
    row("nodes connected", [](const Figures2& f) { return double(f.connected); }, "");
    std::fflush(stdout);
    state.counters["handshake_us"] = us;
    state.counters["plain_handshake_us"] = goal / 2;
}

void held_poll_cases(benchmark::internal::Benchmark* b) {
    for (int n : env_list("TG_QUIET_CLIENTS", "1000,3000")) b->Args({n, 0, 1});
    for (int in_step : {1, 0})
        for (int n : env_list("TG_LOAD_CLIENTS", "10000,19900")) b->Args({n, in_step, 0});
}

BENCHMARK(BM_HeldPolls)
    ->Apply(held_poll_cases)
    ->ArgNames({"nodes", "in_step", "quiet"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_FanOut)
    ->ArgNames({"loaded"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_Handshakes)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int n : env_list("TG_HANDSHAKE_CLIENTS", "10000")) b->Arg(n);
    })
    ->ArgNames({"nodes"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_LostClients)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int n : env_list("TG_LOST_CLIENTS", "10000")) b->Arg(n);
    })
    ->ArgNames({"nodes"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_SyncStorm)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int n : env_list("TG_SYNC_CLIENTS", "1000,5000,10000")) b->Arg(n);
    })
    ->ArgNames({"nodes"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
