// A loopback proxy between a node and its server that breaks the link on
// command, for the tests of how both ends survive a bad link.
//
// The proxy forwards the packet stream of the server link in both directions
// and knows its framing ([flag][4-digit length][data][6-digit checksum]), so
// a fault lands on one chosen packet: the first one, in the chosen direction,
// that the test's matcher picks (the matcher knows the protocol's phases; the
// proxy does not). One fault is armed at a time and fires once. Listens on
// 127.0.0.1 with a port the system chose; one connection at a time (a new
// one from the node replaces the old pair, as a reconnecting node does).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FaultProxy {
  public:
    enum class Fault {
        none,              // forwarded as it is (the hook alone acts)
        corrupt_checksum,  // one digit of the packet's checksum changed
        replay_packet,     // an earlier packet of the same direction sent in its place
                           // (the first packet of a connection: sent twice)
        overlong_packet,   // a packet longer than the protocol allows sent in its place
        silence,           // from this packet on nothing more is forwarded that way
        close_mid_packet,  // half the packet forwarded, then both connections closed
    };
    enum class Direction { to_server, to_client };
    // Whether a packet is the one to break: its direction, its data, and its
    // number among the packets of that direction on this connection (from 0).
    using Matcher = std::function<bool(Direction, const std::string& data, int number)>;

    explicit FaultProxy(int server_port);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    int port() const { return port_; }
    // The hook, when given, runs on the proxy's thread right after the fault
    // (a test kills the server there, with the packet just delivered).
    void arm(Fault fault, Direction direction, Matcher matcher,
             std::function<void()> hook = nullptr);
    // Whether the armed fault has been applied.
    bool fired() const { return fired_; }
    // Closes both connections now, whatever flows (a network lost while
    // the node is silent: no packet comes for a fault to land on). The
    // next connection from the node is forwarded as before.
    void cut() { cut_ = true; }
    // Connections accepted from the node so far.
    int connections() const { return connections_; }
    // Every packet forwarded or broken, as "N>" (to the node's server) or
    // "S>" (to the node) and its data, for a failing test's message.
    std::string trace() const;

  private:
    struct Stream {
        std::string pending;              // bytes not yet forwarded
        std::vector<std::string> frames;  // whole packets seen on this connection
        bool silent = false;
    };
    void run();
    void close_pair();
    // Reads from one side and forwards whole packets; false when the pair must close.
    bool pump(int from, int to, Direction direction, Stream& stream);
    // Applies the armed fault to one packet; false when the pair must close.
    bool apply(int to, Direction direction, Stream& stream, const std::string& frame);

    int server_port_;
    int listen_fd_ = -1, port_ = 0, client_ = -1, server_ = -1;
    Stream to_server_, to_client_;
    mutable std::mutex lock_;
    Fault fault_ = Fault::none;
    Direction direction_ = Direction::to_server;
    Matcher matcher_;
    std::function<void()> hook_;
    std::vector<std::string> trace_;
    std::atomic<bool> fired_{false}, stop_{false}, cut_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

}  // namespace testsupport
