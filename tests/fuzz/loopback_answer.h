// A loopback TCP peer for the fuzz targets of readers that fetch their bytes
// over the network (an HTTP reply, a client API's answers): every connection
// it accepts is answered with the current input, then closed once the other
// side has nothing more to say. Listens on 127.0.0.1 with a port the system
// chose; answers on its own thread.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/loopback_listen.h"

namespace fuzz {

class LoopbackAnswer {
  public:
    LoopbackAnswer() {
        listen_fd_ = testsupport::loopback_listen(&port_);
        thread_ = std::thread([this] { run(); });
        thread_.detach();  // lives as long as the fuzzing process
    }
    int port() const { return port_; }
    // The bytes every following connection is answered with.
    void set_answer(std::string bytes) {
        std::lock_guard g(lock_);
        answer_ = std::move(bytes);
    }

  private:
    void run() {
        for (;;) {
            const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (listen_fd_ < 0) return;
                continue;
            }
            std::string answer;
            {
                std::lock_guard g(lock_);
                answer = answer_;
            }
            // What the reader sends first (a request line and headers, a
            // greeting's wait) is read while it comes, then the answer goes.
            char buf[4096];
            pollfd p{fd, POLLIN, 0};
            while (poll(&p, 1, 5) > 0 && recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
            }
            size_t sent = 0;
            while (sent < answer.size()) {
                const ssize_t n = send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += size_t(n);
            }
            shutdown(fd, SHUT_WR);
            // Until the reader closes (it may still write its command).
            while (poll(&p, 1, 2000) > 0 && recv(fd, buf, sizeof buf, 0) > 0) {
            }
            close(fd);
        }
    }

    int listen_fd_ = -1;
    int port_ = 0;
    std::mutex lock_;
    std::string answer_;
    std::thread thread_;
};

}  // namespace fuzz
