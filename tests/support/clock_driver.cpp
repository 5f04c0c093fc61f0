// The fake clock moved by the code's waits (see clock_driver.h).
#include "tests/support/clock_driver.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "tests/support/eventually.h"

namespace testsupport {

namespace {

// Whether the descriptor is an event (eventfd), not a line or a socket.
bool is_event(int fd) {
    char link[64];
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
    return n > 0 && std::string(link, size_t(n)) == "anon_inode:[eventfd]";
}

}  // namespace

ClockDriver::ClockDriver(std::function<bool()> answered, int64_t step_ms, Pauses pauses)
    : answered_(std::move(answered)), step_ms_(step_ms), pauses_(pauses) {
    platform::clock_set_wait_hook(&ClockDriver::on_wait, this);
}

ClockDriver::~ClockDriver() {
    platform::clock_set_wait_hook(nullptr, nullptr);
}

int64_t ClockDriver::on_wait(void* self, const int* handles, int count) {
    const auto* d = static_cast<ClockDriver*>(self);
    // What the code sent on the descriptors it waits on must have been taken
    // by the other end (a small write held back until the other end's
    // delayed acknowledgement is a byte still on its way, though no fake can
    // see it), and a connect under way must have been answered by the other
    // end's system; then the fakes must have answered. A fake still busy after the
    // bound is a broken fake: the clock moves on anyway and the test's own
    // checks show what went wrong.
    const auto settled = [&] {
        for (int i = 0; i < count; ++i)
            if (unsent_bytes(handles[i]) > 0 || connecting(handles[i])) return false;
        return (!d->answered_ || d->answered_()) && (!d->check_ || d->check_(handles, count));
    };
    if (!eventually(settled, std::chrono::seconds(10)))
        std::fprintf(stderr, "ClockDriver: the fakes did not go quiet; the clock moves on\n");
    if (d->pauses_ == Pauses::whole) {
        bool pause = true;
        for (int i = 0; i < count && pause; ++i) pause = is_event(handles[i]);
        if (pause) return INT64_MAX;
    }
    return d->step_ms_;
}

bool connecting(int fd) {
    tcp_info info{};
    socklen_t n = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &n) == 0 &&
           info.tcpi_state == TCP_SYN_SENT;
}

int unsent_bytes(int fd) {
    int unsent = 0;
    // A socket's bytes not yet taken by the other end; a pty keeps none.
    return ::ioctl(fd, TIOCOUTQ, &unsent) == 0 ? unsent : 0;
}

bool device_end_idle(int fd) {
    pollfd p{fd, POLLIN, 0};
    int unread = 0;
    if (::poll(&p, 1, 0) > 0) {
        if ((p.revents & POLLIN) && ::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0) return false;
        // The other end has gone: nothing more comes, and nothing the fake
        // still holds for it will ever be taken.
        if (p.revents & (POLLHUP | POLLERR)) return true;
    }
    // A socket's own answer not yet taken by the other end.
    return unsent_bytes(fd) == 0;
}

}  // namespace testsupport
