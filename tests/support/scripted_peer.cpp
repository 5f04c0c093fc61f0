// The scripted server of the link tests (see scripted_peer.h).
#include "tests/support/scripted_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "database/link/handshake.h"
#include "database/link/link_state.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/link/tio.h"
#include "tests/support/eventually.h"

namespace testsupport {

struct ScriptedPeer::Thread {
    std::thread thread;
};

ScriptedPeer::ScriptedPeer() : records_(std::make_unique<PeerRecords>()) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    const int one = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        listen(listen_fd_, 4) == 0) {
        socklen_t len = sizeof a;
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    stop_event_ = eventfd(0, EFD_CLOEXEC);
}

ScriptedPeer::~ScriptedPeer() {
    uint64_t one = 1;
    if (write(stop_event_, &one, sizeof one) < 0) {
    }
    if (conn_fd_ >= 0) shutdown(conn_fd_, SHUT_RDWR);
    if (thread_ && thread_->thread.joinable()) thread_->thread.join();
    if (conn_fd_ >= 0) ::close(conn_fd_);
    if (listen_fd_ >= 0) ::close(listen_fd_);
    if (stop_event_ >= 0) ::close(stop_event_);
}

std::vector<std::string> ScriptedPeer::client_args() const {
    return {"-server_ip", "127.0.0.1", "-port", std::to_string(port_)};
}

ScriptedPeer& ScriptedPeer::step(std::function<bool(ScriptedPeer&)> fn) {
    steps_.push_back(std::move(fn));
    return *this;
}

ScriptedPeer& ScriptedPeer::first_packet(const PeerHandshake& h) {
    return step([h](ScriptedPeer&) {
        if (talvik_current_head) talvik_current_head->replay_counter = int32_t(h.pid);
        return talvik_server_send_first_packet(h.version, h.pid, h.wpid, h.server_time) == 0;
    });
}

ScriptedPeer& ScriptedPeer::handshake(const PeerHandshake& h) {
    first_packet(h);
    return step([h](ScriptedPeer& p) {
        char text[1000];
        int mode = 0;
        char node[16], ip[16], user[50];
        talvik_server_recv_first_packet(text, sizeof text, &mode, node, ip, user);
        if (!text[0]) return false;
        PeerRequest r;
        r.data = text;
        {
            std::lock_guard<std::mutex> lock(p.mutex_);
            p.requests_.push_back(std::move(r));
        }
        return talvik_server_send_sync_timeouts(h.use_node_name, h.send_timeout, h.recv_timeout) >
               0;
    });
}

bool ScriptedPeer::record_message(bool text) {
    std::string data(kTioTextMessageSize + 1, '\0');
    int total = 0;
    for (;;) {
        int last = 0;
        const int n = tio_recv_packet(data.data() + total, kTioTextMessageSize - total, &last);
        if (n < 0) return false;
        total += n;
        if (last) break;
    }
    data.resize(size_t(total));
    PeerRequest r;
    r.data = data;
    if (text) {
        TioTextRecords recs;
        recs.syspa = reinterpret_cast<unsigned char*>(&records_->syspa);
        recs.hard = reinterpret_cast<unsigned char*>(&records_->hard);
        recs.wtc = reinterpret_cast<unsigned char*>(&records_->wtc);
        tio_parse_text_into(data.c_str(), int(strnlen(data.c_str(), data.size())), recs, r.parsed);
        tio_request_database = r.parsed.database;
        tio_request_command = r.parsed.command;
        tio_request_key = r.parsed.key;
        tio_request_record = r.parsed.record;
        r.records = *records_;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(std::move(r));
    return true;
}

ScriptedPeer& ScriptedPeer::read_message() {
    return step([](ScriptedPeer& p) { return p.record_message(false); });
}

ScriptedPeer& ScriptedPeer::answer(const PeerAnswer& a) {
    return step([a](ScriptedPeer& p) {
        if (!p.record_message(true)) return false;
        if (a.edit) a.edit(*p.records_);
        TioTextRecords recs;
        recs.syspa = reinterpret_cast<unsigned char*>(&p.records_->syspa);
        recs.hard = reinterpret_cast<unsigned char*>(&p.records_->hard);
        recs.wtc = reinterpret_cast<unsigned char*>(&p.records_->wtc);
        if (talvik_current_head) talvik_current_head->replay_counter += int32_t(a.replay_skew);
        const int rc = tio_send_text_message(recs, a.result, a.currency);
        if (talvik_current_head) talvik_current_head->replay_counter -= int32_t(a.replay_skew);
        return rc == 0;
    });
}

ScriptedPeer& ScriptedPeer::send_raw(std::string bytes) {
    return step([bytes](ScriptedPeer& p) {
        return send(p.conn_fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    });
}

ScriptedPeer& ScriptedPeer::send_packet(std::string data, bool last) {
    return step([data, last](ScriptedPeer&) {
        return tio_send_packet(data.data(), int(data.size()), last ? 1 : 0) > 0;
    });
}

ScriptedPeer& ScriptedPeer::close() {
    return step([](ScriptedPeer& p) {
        shutdown(p.conn_fd_, SHUT_RDWR);
        return true;
    });
}

ScriptedPeer& ScriptedPeer::next_connection() {
    return step([](ScriptedPeer& p) {
        pollfd fds[2] = {{p.listen_fd_, POLLIN, 0}, {p.stop_event_, POLLIN, 0}};
        while (poll(fds, 2, -1) < 0) {
        }
        if (!(fds[0].revents & POLLIN)) return false;
        const int next = accept4(p.listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (next < 0) return false;
        const int one = 1;
        setsockopt(next, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        shutdown(p.conn_fd_, SHUT_RDWR);
        ::close(p.conn_fd_);
        p.conn_fd_ = next;
        tio_stdin_fd = next;
        tio_stdout_fd = next;
        tio_clear_link_failed();
        tio_reader_reset();
        return true;
    });
}

void ScriptedPeer::start() {
    thread_ = std::make_unique<Thread>();
    thread_->thread = std::thread([this] { run(); });
}

void ScriptedPeer::run() {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_event_, POLLIN, 0}};
    while (poll(fds, 2, -1) < 0) {
    }
    if (fds[0].revents & POLLIN) {
        conn_fd_ = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (conn_fd_ >= 0) {
        const int one = 1;
        setsockopt(conn_fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // This thread is a server session: its connection is its standard
        // input and output, and its link state is its own.
        tio_stdin_fd = conn_fd_;
        tio_stdout_fd = conn_fd_;
        talvik_link_mode = 0;
        tio_clear_link_failed();
        talvik_get_head();
        for (auto& s : steps_) {
            if (!s(*this)) {
                failed_ = true;
                break;
            }
        }
        done_ = true;
        // Hold the connection until the peer is destroyed.
        pollfd stop = {stop_event_, POLLIN, 0};
        while (poll(&stop, 1, -1) < 0) {
        }
        talvik_free_head_and_close();
    } else {
        failed_ = true;
    }
    done_ = true;
}

bool ScriptedPeer::join(int timeout_ms) {
    return eventually([this] { return done_.load(); }, std::chrono::milliseconds(timeout_ms));
}

std::vector<PeerRequest> ScriptedPeer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

}  // namespace testsupport
