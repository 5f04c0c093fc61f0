// The loopback HTTP server of the tests (see http_server.h).
#include "tests/support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

std::string headers(int status, size_t length) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
           "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
           std::to_string(length) + "\r\n\r\n";
}

}  // namespace

HttpReply HttpReply::make(int status, const std::string& body) {
    return {{{headers(status, body.size()) + body, 0}}};
}

HttpReply HttpReply::slow(int status, const std::string& body, size_t piece, int pause_ms) {
    HttpReply r{{{headers(status, body.size()), 0}}};
    for (size_t i = 0; i < body.size(); i += piece)
        r.steps.push_back({body.substr(i, piece), pause_ms});
    return r;
}

HttpReply HttpReply::truncated(int status, const std::string& body, size_t sent) {
    return {{{headers(status, body.size()) + body.substr(0, sent), 0}}};
}

HttpReply HttpReply::raw(const std::string& bytes) {
    return {{{bytes, 0}}};
}

struct HttpServer::State {
    Handler handler;
    int listen_fd = -1;
    int stop_fd = -1;
    int port = 0;
    std::thread thread;
    mutable std::mutex lock;
    std::vector<std::string> targets;
    std::vector<std::string> uploads;

    // The body a Content-Length header announces (a POST), read after the
    // headers already in `request`.
    std::string read_body(int fd, const std::string& request) {
        const size_t end = request.find("\r\n\r\n") + 4;
        std::string head = request.substr(0, end);
        for (char& c : head) c = char(std::tolower(static_cast<unsigned char>(c)));
        const size_t at = head.find("\r\ncontent-length:");
        if (at == std::string::npos) return {};
        const size_t length = std::strtoul(head.c_str() + at + 17, nullptr, 10);
        std::string body = request.substr(end);
        char buf[4096];
        while (body.size() < length) {
            if (!wait(fd, POLLIN, 5000)) break;
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            body.append(buf, size_t(n));
        }
        return body.substr(0, length);
    }

    // Waits for fd to become ready; false when the server is stopping or time is up.
    bool wait(int fd, short events, int timeout_ms) {
        pollfd p[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
        if (poll(p, 2, timeout_ms) <= 0) return false;
        return !(p[1].revents & POLLIN) && (p[0].revents & (events | POLLHUP | POLLERR));
    }

    void serve(int fd) {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            if (!wait(fd, POLLIN, 5000)) return;
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, size_t(n));
        }
        std::string line = request.substr(0, request.find("\r\n"));
        size_t a = line.find(' '), b = line.rfind(' ');
        std::string target =
            (a != std::string::npos && b > a) ? line.substr(a + 1, b - a - 1) : line;
        const std::string body = read_body(fd, request);
        {
            std::lock_guard<std::mutex> g(lock);
            targets.push_back(target);
            if (line.rfind("POST ", 0) == 0) uploads.push_back(body);
        }
        HttpReply reply = handler(target);
        for (const HttpStep& step : reply.steps) {
            if (step.pause_ms > 0) {
                pollfd p{stop_fd, POLLIN, 0};
                if (poll(&p, 1, step.pause_ms) > 0) return;
            }
            size_t done = 0;
            while (done < step.bytes.size()) {
                ssize_t n =
                    send(fd, step.bytes.data() + done, step.bytes.size() - done, MSG_NOSIGNAL);
                if (n <= 0) return;
                done += size_t(n);
            }
        }
    }

    void run() {
        for (;;) {
            if (!wait(listen_fd, POLLIN, -1)) return;
            int fd = accept(listen_fd, nullptr, nullptr);
            if (fd < 0) continue;
            serve(fd);
            shutdown(fd, SHUT_RDWR);
            close(fd);
        }
    }
};

HttpServer::HttpServer(Handler handler) : state_(std::make_unique<State>()) {
    state_->handler = std::move(handler);
    state_->listen_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (state_->listen_fd < 0 ||
        bind(state_->listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(state_->listen_fd, 16) != 0 ||
        getsockname(state_->listen_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("HttpServer: cannot listen on loopback");
    state_->port = ntohs(addr.sin_port);
    state_->stop_fd = eventfd(0, EFD_CLOEXEC);
    state_->thread = std::thread([s = state_.get()] { s->run(); });
}

std::vector<std::string> HttpServer::uploads() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->uploads;
}

HttpServer::~HttpServer() {
    uint64_t one = 1;
    if (write(state_->stop_fd, &one, sizeof one) < 0) {
    }
    state_->thread.join();
    close(state_->listen_fd);
    close(state_->stop_fd);
}

int HttpServer::port() const {
    return state_->port;
}

std::string HttpServer::host() const {
    return "127.0.0.1:" + std::to_string(state_->port);
}

std::vector<std::string> HttpServer::targets() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->targets;
}

int HttpServer::unused_port() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace testsupport
