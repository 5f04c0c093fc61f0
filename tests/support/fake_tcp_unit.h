// A fake network unit for the relay, contact and camera tests: a Dataprobe
// IPIO or iBoot, a Moxa module's REST interface, a camera's web port.
//
// It listens on 127.0.0.1 with a port chosen by the system and serves each
// connection from its own thread. A handler looks at the bytes of the
// connection not yet taken and says how many of them make one message (0:
// wait for more) and what to answer; every message is recorded. A unit can
// keep the connection (a Dataprobe unit serves many commands on one) or
// close it after each answer (HTTP).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FakeTcpUnit {
  public:
    // The bytes not yet taken; returns the count that makes one message (0
    // when more must come) and sets the reply (empty: none).
    using Handler = std::function<size_t(const std::string& pending, std::string& reply)>;
    FakeTcpUnit(Handler handler, bool close_after_reply);
    ~FakeTcpUnit();
    FakeTcpUnit(const FakeTcpUnit&) = delete;
    FakeTcpUnit& operator=(const FakeTcpUnit&) = delete;
    int port() const { return port_; }
    std::string port_text() const { return std::to_string(port_); }
    // Every message taken, in order; the connections accepted.
    std::vector<std::string> received() const;
    int connections() const { return connections_; }
    // Nothing unread on any connection and no answer being written (for a
    // ClockDriver, clock_driver.h).
    bool idle() const;

    // A Dataprobe unit: "hello-000" and each 47- or 49-byte command are
    // answered with the sequence number (two bytes, low first) starting at
    // `sequence`, rising by one per answer.
    static Handler dataprobe(int sequence);
    // An HTTP unit: each request (headers and Content-Length body) gets the
    // reply as it stands.
    static Handler http(const std::string& reply);

  private:
    void run();
    void serve(int fd);
    Handler handler_;
    bool close_after_reply_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> busy_{0};  // connections between a read and its answers
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
    std::vector<int> open_;  // the connections being served
    std::vector<std::thread> servers_;
    std::thread thread_;
};

// An "!IO" input block of a 232IOEXT board: outputs and inputs.
std::string contact_input_block(int outputs, int inputs);

}  // namespace testsupport
