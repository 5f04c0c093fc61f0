// Hands a fuzz input to a reader the way a device or a peer delivers it: as
// the bytes waiting on one end of a socket pair whose other end has closed.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace fuzz {

class SocketInput {
  public:
    // fd() is -1 when the bytes could not all be queued (the input is skipped).
    SocketInput(const uint8_t* data, size_t size) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return;
        const int buffer_size = 1 << 17;
        setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &buffer_size, sizeof buffer_size);
        const ssize_t n = size ? write(sv[1], data, size) : 0;
        close(sv[1]);
        if (n != ssize_t(size)) {
            close(sv[0]);
            return;
        }
        fd_ = sv[0];
    }
    ~SocketInput() {
        if (fd_ >= 0) close(fd_);
    }
    SocketInput(const SocketInput&) = delete;
    SocketInput& operator=(const SocketInput&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
};

}  // namespace fuzz
