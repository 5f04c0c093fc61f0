// Load on tgserver: 1,000 simulated clients on loopback, each sending one
// table request a second (the node loop's busy find, answered at once) for a
// bounded time. Reported: the server's CPU share (of one core) and the reply
// latency (median, p99), beside the same load against a plain TCP echo
// server that sends every packet straight back.
//
// The simulated clients run in one thread of this process on non-blocking
// sockets (epoll). Environment: TG_LOAD_CLIENTS (1000), TG_LOAD_SECONDS (20).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/server_bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

std::string packet(const std::string& data) {
    unsigned sum = 0;
    for (unsigned char c : data) sum += c;
    char head[8], tail[8];
    std::snprintf(head, sizeof head, "%04d", int(data.size()));
    std::snprintf(tail, sizeof tail, "%06u", sum);
    return std::string(1, '\x01') + head + data + tail;
}

struct Conn {
    int fd = -1;
    int stage = 0;  // tgserver: 0 first packet, 1 SYNC, 2 requests; echo: 2
    std::string in;
    std::string name;
    Clock::time_point next_send;
    Clock::time_point sent;
    bool waiting = false;
};

// Takes whole packets off the buffer: true when one flagged last was taken.
bool take_message(std::string& in) {
    bool done = false;
    for (;;) {
        if (in.size() < 5) return done;
        const int len = std::atoi(in.substr(1, 4).c_str());
        const size_t total = size_t(1 + 4 + len + 6);
        if (in.size() < total) return done;
        const bool last = in[0] & 1;
        in.erase(0, total);
        if (last) return true;
    }
}

struct LoadResult {
    std::vector<double> latency_ms;
    int connected = 0;
    int failures = 0;
    double wall_s = 0;
};

// Runs the clients against the port: handshake first when handshake is set.
LoadResult run_clients(int port, int clients, int seconds, bool handshake,
                       const std::function<void()>& on_start) {
    LoadResult r;
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    std::vector<Conn> conns(static_cast<size_t>(clients));
    for (int i = 0; i < clients; ++i) {
        Conn& c = conns[size_t(i)];
        char name[16];
        std::snprintf(name, sizeof name, "LOAD%04d", i);
        c.name = name;
        c.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(c.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ++r.failures;
            close(c.fd);
            c.fd = -1;
            continue;
        }
        const int one = 1;
        setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        fcntl(c.fd, F_SETFL, O_NONBLOCK);
        c.stage = handshake ? 0 : 2;
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u32 = uint32_t(i);
        epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &e);
    }
    char padded[16];
    auto request_for = [&](const Conn& c) {
        std::snprintf(padded, sizeof padded, "%-15s", c.name.c_str());
        std::string text = " kdatabase=12 kcommand=8 kreplay_index=0 kkey=2 krecord=0 "
                           "dwc_msg_destin=\"  \" dwc_msg_source=\"  \" dwc_rec_type=\"  \" "
                           "dwc_node_name=\"";
        text += padded;
        text += "\" return=0  db_currency=0 ";
        text.push_back('\0');
        return packet(text);
    };
    // Handshakes (bounded), then the timed run.
    auto pump = [&](int timeout_ms, bool timed) {
        epoll_event events[256];
        const int n = epoll_wait(ep, events, 256, timeout_ms);
        for (int k = 0; k < n; ++k) {
            Conn& c = conns[events[k].data.u32];
            char buf[65536];
            for (;;) {
                const ssize_t got = recv(c.fd, buf, sizeof buf, 0);
                if (got > 0) {
                    c.in.append(buf, size_t(got));
                    continue;
                }
                if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
                    close(c.fd);
                    c.fd = -1;
                    ++r.failures;
                }
                break;
            }
            while (c.fd >= 0 && take_message(c.in)) {
                if (c.stage == 0) {
                    std::string first = " COMPRESSION=2  NODENAME=" + c.name + " ~SOFTWARE=05.00.32";
                    first.push_back('\0');
                    const std::string p = packet(first);
                    send(c.fd, p.data(), p.size(), MSG_NOSIGNAL);
                    c.stage = 1;
                } else if (c.stage == 1) {
                    c.stage = 2;
                    ++r.connected;
                } else if (c.waiting) {
                    c.waiting = false;
                    if (timed)
                        r.latency_ms.push_back(
                            std::chrono::duration<double, std::milli>(Clock::now() - c.sent)
                                .count());
                }
            }
        }
    };
    const auto hs_until = Clock::now() + std::chrono::seconds(30);
    if (handshake) {
        while (r.connected + r.failures < clients && Clock::now() < hs_until) pump(100, false);
    } else {
        r.connected = clients - r.failures;
    }
    const auto start = Clock::now();
    for (int i = 0; i < clients; ++i)
        conns[size_t(i)].next_send = start + std::chrono::microseconds(int64_t(i) * 1000000 / clients);
    on_start();
    const auto end = start + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        const auto now = Clock::now();
        for (Conn& c : conns) {
            if (c.fd < 0 || c.stage != 2 || c.waiting || c.next_send > now) continue;
            const std::string p = request_for(c);
            c.sent = Clock::now();
            c.waiting = true;
            c.next_send += std::chrono::seconds(1);
            if (send(c.fd, p.data(), p.size(), MSG_NOSIGNAL) != ssize_t(p.size())) ++r.failures;
        }
        pump(1, true);
    }
    r.wall_s = std::chrono::duration<double>(Clock::now() - start).count();
    for (Conn& c : conns)
        if (c.fd >= 0) close(c.fd);
    close(ep);
    return r;
}

void report(benchmark::State& state, const LoadResult& r, double cpu_s) {
    state.counters["clients"] = r.connected;
    state.counters["replies"] = double(r.latency_ms.size());
    state.counters["failures"] = r.failures;
    state.counters["cpu_pct"] = r.wall_s > 0 ? 100.0 * cpu_s / r.wall_s : 0;
    state.counters["median_ms"] = serverbench::percentile(r.latency_ms, 50);
    state.counters["p99_ms"] = serverbench::percentile(r.latency_ms, 99);
}

void BM_ServerLoad(benchmark::State& state) {
    serverbench::raise_fd_limit();
    const int clients = env_int("TG_LOAD_CLIENTS", 1000);
    const int seconds = env_int("TG_LOAD_SECONDS", 20);
    const std::string root = serverbench::make_root();
    const std::string db = root + "/server.db";
    int port = 0;
    const pid_t server = serverbench::start_server(db, root + "/server.log", &port);
    if (port <= 0) {
        state.SkipWithError("tgserver did not start");
        return;
    }
    LoadResult r;
    double cpu0 = 0;
    for (auto _ : state) {
        r = run_clients(port, clients, seconds, true,
                        [&] { cpu0 = serverbench::process_cpu_seconds(server); });
    }
    const double cpu = serverbench::process_cpu_seconds(server) - cpu0;
    serverbench::stop_server(server);
    report(state, r, cpu);
}

double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void BM_EchoLoad(benchmark::State& state) {
    serverbench::raise_fd_limit();
    const int clients = env_int("TG_LOAD_CLIENTS", 1000);
    const int seconds = env_int("TG_LOAD_SECONDS", 20);
    const int lfd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(lfd, 2048);
    socklen_t len = sizeof a;
    getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    std::atomic<bool> stop{false};
    std::atomic<double> cpu_now{0};
    // The echo server: one thread, epoll, every byte straight back.
    std::thread echo([&] {
        const int ep = epoll_create1(EPOLL_CLOEXEC);
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = lfd;
        epoll_ctl(ep, EPOLL_CTL_ADD, lfd, &e);
        std::vector<int> fds;
        while (!stop) {
            epoll_event events[256];
            const int n = epoll_wait(ep, events, 256, 10);
            for (int k = 0; k < n; ++k) {
                const int fd = events[k].data.fd;
                if (fd == lfd) {
                    const int c = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                    if (c < 0) continue;
                    const int one = 1;
                    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    epoll_event ce{};
                    ce.events = EPOLLIN;
                    ce.data.fd = c;
                    epoll_ctl(ep, EPOLL_CTL_ADD, c, &ce);
                    fds.push_back(c);
                    continue;
                }
                char buf[65536];
                const ssize_t got = recv(fd, buf, sizeof buf, 0);
                if (got > 0) {
                    send(fd, buf, size_t(got), MSG_NOSIGNAL);
                } else if (got == 0) {
                    epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
                }
            }
            cpu_now = thread_cpu_seconds();
        }
        for (int fd : fds) close(fd);
        close(ep);
    });
    LoadResult r;
    double cpu0 = 0;
    for (auto _ : state) {
        r = run_clients(port, clients, seconds, false, [&] { cpu0 = cpu_now.load(); });
    }
    const double cpu = cpu_now.load() - cpu0;
    stop = true;
    echo.join();
    close(lfd);
    report(state, r, cpu);
}

BENCHMARK(BM_ServerLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_EchoLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
