// The fake display on loopback or a pty (see fake_display.h).
#include "tests/support/fake_display.h"

#include "tests/support/pty_pair.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(char(v));
    return s;
}

FakeDisplay::FakeDisplay(std::initializer_list<Row> rows) : table_(rows) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_fd_, 8);
    socklen_t len = sizeof a;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

FakeDisplay::FakeDisplay(PtyPair& line, std::initializer_list<Row> rows) : table_(rows) {
    const int fd = line.device();
    thread_ = std::thread([this, fd] { run_line(fd); });
}

FakeDisplay::~FakeDisplay() {
    stop();
    if (listen_fd_ >= 0) ::close(listen_fd_);
}

void FakeDisplay::run_line(int fd) {
    // A command already on the line is served even after stop().
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) {
            if (stop_) break;
            continue;
        }
        serve(fd);
    }
}

void FakeDisplay::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

std::vector<std::string> FakeDisplay::received() const {
    std::lock_guard<std::mutex> g(mutex_);
    return received_;
}

void FakeDisplay::run() {
    // A connection already waiting is served even after stop().
    for (;;) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) {
            if (stop_) break;
            continue;
        }
        const int fd = ::accept(listen_fd_, nullptr, nullptr);
        if (fd < 0) continue;
        serve(fd);
        ::close(fd);
    }
}

void FakeDisplay::serve(int fd) {
    // Commands on one connection are answered in turn; a command without a
    // reply (silence) ends the conversation.
    for (bool first = true;; first = false) {
        std::string got;
        for (;;) {
            if (table_.count(got)) break;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, !got.empty() ? 200 : first ? 2000 : 500) <= 0) break;
            char c;
            if (::read(fd, &c, 1) != 1) break;
            got.push_back(c);
        }
        if (got.empty() && !first) return;  // the sender closed after its last reply
        {
            std::lock_guard<std::mutex> g(mutex_);
            received_.push_back(got);
        }
        auto row = table_.find(got);
        if (row == table_.end() || row->second.empty()) break;
        (void)!::write(fd, row->second.data(), row->second.size());
    }
    // Hold the line until the sender closes it, or a short while for a
    // silent display (the reply wait runs on the fake clock).
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 300) <= 0) break;
        char c;
        if (::read(fd, &c, 1) != 1) break;
    }
}

}  // namespace testsupport
