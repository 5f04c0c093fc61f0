// Fake paging transmitters (see fake_transmitter.h).
#include "tests/support/fake_transmitter.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "tests/support/clock_driver.h"

namespace testsupport {

FakeTransmitter::FakeTransmitter(int fd, Responder responder, bool owns_fd)
    : fd_(fd), owns_fd_(owns_fd), responder_(std::move(responder)), thread_([this] { run(); }) {}

FakeTransmitter::~FakeTransmitter() {
    stop_ = true;
    thread_.join();
    if (owns_fd_) ::close(fd_);
}

std::string FakeTransmitter::received() const {
    std::lock_guard g(lock_);
    return received_;
}

void FakeTransmitter::send(const std::string& bytes) {
    (void)!::write(fd_, bytes.data(), bytes.size());
}

bool FakeTransmitter::idle() const {
    // The device end first: a byte it still holds is one the fake has not
    // taken; once taken, the fake is busy until its answer is written.
    return device_end_idle(fd_) && !busy_;
}

void FakeTransmitter::run() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        busy_ = true;
        char buf[1024];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            std::string answer;
            {
                std::lock_guard g(lock_);
                received_.append(buf, size_t(n));
                unread_.append(buf, size_t(n));
                answer = responder_(unread_);
            }
            if (!answer.empty()) (void)!::write(fd_, answer.data(), answer.size());
        } else if (n == 0) {
            busy_ = false;
            return;  // the port side closed: nothing more comes
        }
        busy_ = false;
    }
}

}  // namespace testsupport
