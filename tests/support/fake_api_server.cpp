// The fake command-API endpoint (see fake_api_server.h).
#include "tests/support/fake_api_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace testsupport {

struct FakeApiServer::State {
    std::string greeting;
    Script script;
    int listener = -1;
    int port = 0;
    int stop_pipe[2] = {-1, -1};
    mutable std::mutex mutex;
    std::string received;
    std::atomic<int> connections{0};
    std::thread thread;

    bool send_text(int fd, const std::string& text) {
        const std::string bytes = text + std::string(1, '\0');
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }

    // false when the server is stopping.
    bool wait_readable(int fd) {
        pollfd p[2] = {{fd, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
        for (;;) {
            const int r = ::poll(p, 2, -1);
            if (r < 0) continue;
            if (p[1].revents) return false;
            if (p[0].revents) return true;
        }
    }

    void serve(int fd) {
        if (!greeting.empty() && !send_text(fd, greeting)) return;
        std::string pending;
        for (;;) {
            if (!wait_readable(fd)) return;
            char buffer[512];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            {
                std::lock_guard<std::mutex> lock(mutex);
                received.append(buffer, size_t(n));
            }
            pending.append(buffer, size_t(n));
            size_t nul;
            while ((nul = pending.find('\0')) != std::string::npos) {
                const std::string text = pending.substr(0, nul);
                pending.erase(0, nul + 1);
                const ApiAnswer answer = script(text);
                for (const std::string& reply : answer.replies)
                    if (!send_text(fd, reply)) return;
                if (answer.close) return;
            }
        }
    }

    void run() {
        for (;;) {
            if (!wait_readable(listener)) return;
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) continue;
            ++connections;
            serve(fd);
            ::close(fd);
        }
    }
};

FakeApiServer::FakeApiServer(std::string greeting, Script script) : state_(new State) {
    state_->greeting = std::move(greeting);
    state_->script = std::move(script);
    state_->listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(state_->listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(state_->listener, 4);
    socklen_t len = sizeof a;
    ::getsockname(state_->listener, reinterpret_cast<sockaddr*>(&a), &len);
    state_->port = ntohs(a.sin_port);
    if (::pipe(state_->stop_pipe) != 0) state_->stop_pipe[0] = state_->stop_pipe[1] = -1;
    state_->thread = std::thread([s = state_.get()] { s->run(); });
}

FakeApiServer::~FakeApiServer() {
    if (state_->stop_pipe[1] >= 0) (void)!::write(state_->stop_pipe[1], "x", 1);
    state_->thread.join();
    ::close(state_->listener);
    ::close(state_->stop_pipe[0]);
    ::close(state_->stop_pipe[1]);
}

int FakeApiServer::port() const {
    return state_->port;
}

std::string FakeApiServer::received() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->received;
}

int FakeApiServer::connections() const {
    return state_->connections;
}

}  // namespace testsupport
