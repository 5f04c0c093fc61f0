// The fake network unit (see fake_tcp_unit.h).
#include "tests/support/fake_tcp_unit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/clock_driver.h"

namespace testsupport {

FakeTcpUnit::FakeTcpUnit(Handler handler, bool close_after_reply)
    : handler_(std::move(handler)), close_after_reply_(close_after_reply) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

FakeTcpUnit::~FakeTcpUnit() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (std::thread& t : servers_)
        if (t.joinable()) t.join();
    ::close(listen_fd_);
}

std::vector<std::string> FakeTcpUnit::received() const {
    std::lock_guard<std::mutex> g(mutex_);
    return received_;
}

void FakeTcpUnit::run() {
    while (!stop_) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        // Busy from the connection's arrival until it is among the open ones.
        ++busy_;
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            --busy_;
            continue;
        }
        ++connections_;
        {
            std::lock_guard<std::mutex> g(mutex_);
            open_.push_back(fd);
        }
        --busy_;
        servers_.emplace_back([this, fd] {
            serve(fd);
            std::lock_guard<std::mutex> g(mutex_);
            std::erase(open_, fd);
            ::close(fd);
        });
    }
}

void FakeTcpUnit::serve(int fd) {
    std::string pending;
    while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, 20);
        if (r < 0) return;
        if (r == 0) continue;
        // Busy from before the read until the answers are written.
        struct Busy {
            std::atomic<int>& n;
            explicit Busy(std::atomic<int>& count) : n(count) { ++n; }
            ~Busy() { --n; }
        } busy(busy_);
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return;
        pending.append(buffer, size_t(n));
        for (;;) {
            std::string reply;
            const size_t taken = handler_(pending, reply);
            if (taken == 0) break;
            {
                std::lock_guard<std::mutex> g(mutex_);
                received_.push_back(pending.substr(0, taken));
            }
            pending.erase(0, taken);
            if (!reply.empty()) (void)!::write(fd, reply.data(), reply.size());
            if (close_after_reply_) return;
        }
    }
}

bool FakeTcpUnit::idle() const {
    // A connection not yet taken is one the unit has still to serve.
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) return false;
    {
        // The lines first: a byte still on one is one the unit has not taken.
        std::lock_guard<std::mutex> g(mutex_);
        for (const int fd : open_)
            if (!device_end_idle(fd)) return false;
    }
    return busy_ == 0;
}

FakeTcpUnit::Handler FakeTcpUnit::dataprobe(int sequence) {
    auto next = std::make_shared<int>(sequence);
    return [next](const std::string& pending, std::string& reply) -> size_t {
        size_t taken = 0;
        if (pending.compare(0, 9, "hello-000") == 0 && pending.size() >= 9)
            taken = 9;
        else if (pending.size() >= 47 && pending[43] != 1)
            taken = 47;
        else if (pending.size() >= 49)
            taken = 49;
        if (taken == 0) return 0;
        reply = {char(*next & 0xff), char((*next >> 8) & 0xff)};
        ++*next;
        return taken;
    };
}

FakeTcpUnit::Handler FakeTcpUnit::http(const std::string& answer) {
    return [answer](const std::string& pending, std::string& reply) -> size_t {
        const size_t end = pending.find("\r\n\r\n");
        if (end == std::string::npos) return 0;
        size_t body = 0;
        const size_t at = pending.find("Content-Length: ");
        if (at != std::string::npos && at < end)
            body = size_t(std::atol(pending.c_str() + at + 16));
        if (pending.size() < end + 4 + body) return 0;
        reply = answer;
        return end + 4 + body;
    };
}

std::string contact_input_block(int outputs, int inputs) {
    return std::string("!IO") + char(outputs) + char(inputs);
}

}  // namespace testsupport
