// Fake serial signs (see fake_serial_sign.h).
#include "tests/support/fake_serial_sign.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"

namespace testsupport {

FakeSerialSign::FakeSerialSign(int fd, Splitter split, Responder answer)
    : fd_(fd), split_(std::move(split)), answer_(std::move(answer)) {
    thread_ = std::thread([this] { run(); });
}

FakeSerialSign::~FakeSerialSign() {
    stop_ = true;
    thread_.join();
}

void FakeSerialSign::run() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0) continue;
        busy_ = true;
        char buf[4096];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) {
            busy_ = false;
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) return;  // the line went
            continue;
        }
        std::vector<std::string> replies;
        {
            std::lock_guard g(lock_);
            pending_.append(buf, size_t(n));
            all_.append(buf, size_t(n));
            for (size_t len; (len = split_(pending_)) > 0;) {
                frames_.push_back(pending_.substr(0, len));
                pending_.erase(0, len);
                if (answer_) replies.push_back(answer_(frames_.back()));
            }
        }
        for (const std::string& r : replies)
            if (!r.empty()) {
                // A terminal server's line may be closed by the node at any
                // time: answering it must not raise SIGPIPE in the test.
                ssize_t w = ::send(fd_, r.data(), r.size(), MSG_NOSIGNAL);
                if (w < 0 && errno == ENOTSOCK) w = ::write(fd_, r.data(), r.size());
                (void)w;
            }
        busy_ = false;
    }
}

bool FakeSerialSign::idle() const {
    // The line first: a byte still on it is one the sign has not taken.
    return device_end_idle(fd_) && !busy_;
}

std::vector<std::string> FakeSerialSign::frames() {
    std::lock_guard g(lock_);
    return frames_;
}

std::string FakeSerialSign::bytes() {
    std::lock_guard g(lock_);
    return all_;
}

bool FakeSerialSign::wait_frames(size_t n) {
    return eventually([&] { return frames().size() >= n; });
}

void FakeSerialSign::answer_with(Responder answer) {
    std::lock_guard g(lock_);
    answer_ = std::move(answer);
}

FakeSerialSign::Splitter FakeSerialSign::ends_with_any(std::vector<std::string> ends) {
    return [ends](const std::string& pending) -> size_t {
        size_t best = std::string::npos;
        for (const std::string& e : ends) {
            const size_t at = pending.find(e);
            if (at != std::string::npos && (best == std::string::npos || at + e.size() < best))
                best = at + e.size();
        }
        return best == std::string::npos ? 0 : best;
    };
}

FakeSerialSign::Splitter FakeSerialSign::rcd_frames() {
    // 0xB1, address, 0x80, count, count bytes, checksum.
    return [](const std::string& pending) -> size_t {
        if (pending.size() < 4) return 0;
        const size_t total = 4 + static_cast<unsigned char>(pending[3]) + 1;
        return pending.size() >= total ? total : 0;
    };
}

std::string spelled_out(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char t[8];
            std::snprintf(t, sizeof t, "<%02X>", c);
            out += t;
        }
    }
    return out;
}

}  // namespace testsupport
