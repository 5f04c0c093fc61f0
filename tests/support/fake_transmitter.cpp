// Fake paging transmitters and the clock pusher (see fake_transmitter.h).
#include "tests/support/fake_transmitter.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>

#include "platform/clock.h"

namespace testsupport {

int bytes_waiting(int fd) {
    int n = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &n) != 0) return 0;
    return n;
}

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
    return !busy_ && bytes_waiting(fd_) == 0;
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
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        busy_ = false;
    }
}

ClockPusher::ClockPusher(std::function<bool()> idle)
    : idle_(std::move(idle)), thread_([this] {
          int quiet = 0;
          while (!stop_) {
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
              if (platform::clock_watch_count() >= 1 && idle_()) {
                  // Quiet for a few checks: what was written has landed.
                  if (++quiet >= 5) {
                      platform::clock_advance_ms(1000);
                      quiet = 0;
                  }
              } else {
                  quiet = 0;
              }
          }
      }) {}

ClockPusher::~ClockPusher() {
    stop_ = true;
    thread_.join();
}

}  // namespace testsupport
