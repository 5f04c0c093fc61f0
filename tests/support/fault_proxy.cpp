// The fault proxy of the link tests (see fault_proxy.h).
#include "tests/support/fault_proxy.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "tests/support/loopback_listen.h"

namespace testsupport {

namespace {

constexpr size_t kHead = 5;   // flag and length
constexpr size_t kTail = 6;   // checksum
constexpr int kOverlong = 9999;  // the length field's largest value, above any packet's

void send_all(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += size_t(n);
    }
}

// The data length of the packet at the front, -1 when its head is not a
// packet head (the bytes are then forwarded as they are).
long frame_length(const std::string& bytes) {
    long n = 0;
    for (size_t i = 1; i < kHead; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(bytes[i]))) return -1;
        n = n * 10 + (bytes[i] - '0');
    }
    return n;
}

std::string overlong_frame(char flag) {
    std::string frame(1, flag);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", kOverlong);
    frame += digits;
    frame.append(size_t(kOverlong), 'A');
    std::snprintf(digits, sizeof digits, "%06d", (kOverlong * 'A') % 1000000);
    frame += digits;
    return frame;
}

}  // namespace

FaultProxy::FaultProxy(int server_port) : server_port_(server_port) {
    listen_fd_ = loopback_listen(&port_);
    thread_ = std::thread([this] { run(); });
}

FaultProxy::~FaultProxy() {
    stop_ = true;
    thread_.join();
    close_pair();
    if (listen_fd_ >= 0) close(listen_fd_);
}

void FaultProxy::arm(Fault fault, Direction direction, Matcher matcher,
                     std::function<void()> hook) {
    std::lock_guard g(lock_);
    fault_ = fault;
    direction_ = direction;
    matcher_ = std::move(matcher);
    hook_ = std::move(hook);
    fired_ = false;
}

std::string FaultProxy::trace() const {
    std::lock_guard g(lock_);
    std::string out;
    for (const std::string& line : trace_) {
        for (const char c : line) out += c == '\0' ? '~' : c;  // a text packet ends with a NUL
        out += '\n';
    }
    return out;
}

void FaultProxy::close_pair() {
    for (int* fd : {&client_, &server_})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    to_server_ = Stream{};
    to_client_ = Stream{};
}

bool FaultProxy::apply(int to, Direction direction, Stream& stream, const std::string& frame) {
    std::string shown;
    switch (fault_) {
        case Fault::none:
            send_all(to, frame);
            shown = "forwarded";
            break;
        case Fault::corrupt_checksum: {
            std::string bad = frame;
            bad.back() = bad.back() == '9' ? '0' : char(bad.back() + 1);
            send_all(to, bad);
            shown = "checksum changed";
            break;
        }
        case Fault::replay_packet:
            // The packet before this one in the same direction; the first
            // packet of a connection has none, and is sent twice.
            if (stream.frames.empty()) {
                send_all(to, frame + frame);
                shown = "sent twice";
            } else {
                send_all(to, stream.frames.back());
                shown = "an earlier packet sent instead";
            }
            break;
        case Fault::overlong_packet:
            send_all(to, overlong_frame(frame[0]));
            shown = "an over-long packet sent instead";
            break;
        case Fault::silence:
            stream.silent = true;
            shown = "silent from here";
            break;
        case Fault::close_mid_packet:
            send_all(to, frame.substr(0, frame.size() / 2));
            shown = "closed in the middle";
            break;
    }
    if (hook_) hook_();
    fired_ = true;
    trace_.push_back(std::string(direction == Direction::to_server ? "N> " : "S> ") + "FAULT (" +
                     shown + ") on: " + frame.substr(kHead, 1200));
    return fault_ != Fault::close_mid_packet;
}

bool FaultProxy::pump(int from, int to, Direction direction, Stream& stream) {
    char buf[65536];
    const ssize_t n = recv(from, buf, sizeof buf, 0);
    if (n <= 0) return false;
    if (stream.silent) return true;
    stream.pending.append(buf, size_t(n));
    std::lock_guard g(lock_);
    while (stream.pending.size() >= kHead && !stream.silent) {
        const long length = frame_length(stream.pending);
        if (length < 0) {
            trace_.push_back(std::string(direction == Direction::to_server ? "N> " : "S> ") +
                             "(unframed) " + stream.pending.substr(0, 160));
            send_all(to, stream.pending);
            stream.pending.clear();
            break;
        }
        const size_t total = kHead + size_t(length) + kTail;
        if (stream.pending.size() < total) break;
        const std::string frame = stream.pending.substr(0, total);
        stream.pending.erase(0, total);
        const std::string data = frame.substr(kHead, size_t(length));
        const int number = int(stream.frames.size());
        if (!fired_ && direction == direction_ && matcher_ &&
            matcher_(direction, data, number)) {
            const bool open = apply(to, direction, stream, frame);
            stream.frames.push_back(frame);
            if (!open) return false;
            continue;
        }
        trace_.push_back(std::string(direction == Direction::to_server ? "N> " : "S> ") +
                         data.substr(0, 1200));
        send_all(to, frame);
        stream.frames.push_back(frame);
    }
    return true;
}

void FaultProxy::run() {
    while (!stop_) {
        if (cut_.exchange(false)) close_pair();
        pollfd p[3] = {{listen_fd_, POLLIN, 0}, {client_, POLLIN, 0}, {server_, POLLIN, 0}};
        if (poll(p, 3, 20) <= 0) continue;
        if (p[0].revents & POLLIN) {
            const int accepted = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted < 0) continue;
            close_pair();
            ++connections_;
            client_ = accepted;
            server_ = loopback_connect(server_port_);
            if (server_ < 0) close_pair();
            continue;
        }
        bool open = true;
        if (p[1].revents & (POLLIN | POLLHUP | POLLERR))
            open = pump(client_, server_, Direction::to_server, to_server_);
        if (open && (p[2].revents & (POLLIN | POLLHUP | POLLERR)))
            open = pump(server_, client_, Direction::to_client, to_client_);
        if (!open) close_pair();
    }
}

}  // namespace testsupport
