// A fake display for the display command layer, behind a network endpoint or
// on the device end of a pty pair (the serial line).
//
// On the network it listens on 127.0.0.1 with a port chosen by the system and
// serves each connection from its own thread; on a pty it serves the line
// from its thread until it stops. Either way it collects the command bytes until one
// of its table's commands is complete (or the line stays quiet a moment),
// records them, and answers with the table's reply for that command, then
// takes the next command on the same connection. A command without a row, or
// a row with an empty reply, gets silence and ends the conversation.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class PtyPair;

class FakeDisplay {
  public:
    using Row = std::pair<const std::string, std::string>;
    using Rows = std::initializer_list<Row>;
    FakeDisplay(std::initializer_list<Row> rows);
    FakeDisplay(PtyPair& line, std::initializer_list<Row> rows);
    ~FakeDisplay();
    FakeDisplay(const FakeDisplay&) = delete;
    FakeDisplay& operator=(const FakeDisplay&) = delete;

    std::string port() const { return std::to_string(port_); }
    // Serves the connection in hand to its end and stops (for commands that
    // expect no reply, before looking at what arrived).
    void stop();
    // Every command the display received, in order.
    std::vector<std::string> received() const;

  private:
    void run();
    void run_line(int fd);
    void serve(int fd);

    std::map<std::string, std::string> table_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
    std::thread thread_;
};

// Bytes from a list of values, for byte-exact commands and replies.
std::string bytes(std::initializer_list<int> values);

}  // namespace testsupport
