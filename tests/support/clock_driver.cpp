// The fake clock moved by the code's waits (see clock_driver.h).
#include "tests/support/clock_driver.h"

#include <dirent.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "tests/support/eventually.h"

namespace testsupport {

ClockDriver::ClockDriver(std::function<bool()> answered, int64_t step_ms)
    : answered_(std::move(answered)), step_ms_(step_ms) {
    platform::clock_set_wait_hook(&ClockDriver::on_wait, this);
}

ClockDriver::~ClockDriver() {
    platform::clock_set_wait_hook(nullptr, nullptr);
}

int64_t ClockDriver::on_wait(void* self) {
    const auto* d = static_cast<ClockDriver*>(self);
    // A fake still busy after the bound is a broken fake: the clock moves
    // on anyway and the test's own checks show what went wrong.
    const auto settled = [d] { return tcp_sent_all() && (!d->answered_ || d->answered_()); };
    if (!eventually(settled, std::chrono::seconds(10)))
        std::fprintf(stderr, "ClockDriver: the fakes did not go quiet; the clock moves on\n");
    return d->step_ms_;
}

bool tcp_sent_all() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return true;
    bool all = true;
    while (const dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || fd == ::dirfd(dir)) continue;
        struct stat st {};
        int protocol = 0, unsent = 0;
        socklen_t n = sizeof protocol;
        if (::fstat(int(fd), &st) != 0 || !S_ISSOCK(st.st_mode) ||
            ::getsockopt(int(fd), SOL_SOCKET, SO_PROTOCOL, &protocol, &n) != 0 ||
            protocol != IPPROTO_TCP)
            continue;
        if (::ioctl(int(fd), SIOCOUTQ, &unsent) == 0 && unsent > 0) {
            all = false;
            break;
        }
    }
    ::closedir(dir);
    return all;
}

bool device_end_idle(int fd) {
    pollfd p{fd, POLLIN, 0};
    int unread = 0;
    // Readable with nothing to read: the other end has gone, nothing more comes.
    if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) && ::ioctl(fd, FIONREAD, &unread) == 0 &&
        unread > 0)
        return false;
    int unsent = 0;
    // A socket's own answer not yet taken by the other end (a pty has none).
    if (::ioctl(fd, TIOCOUTQ, &unsent) == 0 && unsent > 0) return false;
    return true;
}

}  // namespace testsupport
