// The pseudo-terminal pair standing in for a serial line (see pty_pair.h).
#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace testsupport {

PtyPair::PtyPair() {
    char name[256] = "";
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    path_ = name;
    // A raw line in both directions, so bytes pass unchanged.
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(slave_, F_SETFL, fcntl(slave_, F_GETFL) | O_NONBLOCK);
    // Never inherited by a program the test starts (tgserver and its
    // engine): a copy of the device end there would keep the line up after
    // the test closed it.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PtyPair::~PtyPair() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

std::string PtyPair::device_read() {
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, size_t(n));
    }
    return out;
}

void PtyPair::device_write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += size_t(n);
        else if (errno != EAGAIN && errno != EINTR)
            throw std::runtime_error("pty write failed");
    }
    // The line hands bytes over asynchronously: wait until all of them are queued.
    for (int i = 0; i < 500; ++i) {
        int queued = 0;
        ioctl(slave_, FIONREAD, &queued);
        if (queued >= int(bytes.size())) return;
        pollfd p{slave_, POLLIN, 0};
        poll(&p, 1, 10);
    }
}

size_t PtyPair::fill_from_port_side() {
    std::vector<char> block(4096, 'f');
    size_t total = 0;
    for (;;) {
        ssize_t n = write(slave_, block.data(), block.size());
        if (n > 0) {
            total += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Full for now; the line may still be moving bytes along, so look again briefly.
        pollfd p{slave_, POLLOUT, 0};
        if (poll(&p, 1, 50) <= 0) break;
    }
    return total;
}

}  // namespace testsupport
