// What the road tests of physical signs share: the node fixture of a node
// whose signs are devices on its ports (ROOM101, no desktop windows, the sign
// drivers' kept settings reset around each test), a terminal server on
// loopback whose every connection is one fake sign's line, and the server's
// display tool started as its own process.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/road/node_road_fixture.h"
#include "tests/support/fake_serial_sign.h"

namespace roadtest {

// The node's clock is fake while tgserver keeps real time: each wait of the
// node moves it by ten seconds at most (a ClockDriver's step), well inside
// the link's time-outs, so that a poll the server holds for a second never
// looks like a dead link.
inline constexpr int64_t kNodeClockStepMs = 10000;

class SignRoad : public NodeRoad {
  protected:
    std::string node() const override { return "ROOM101"; }
    void SetUp() override;
    void TearDown() override;
};

// A terminal server on loopback: it takes every connection the node makes
// and serves it with a fake sign that cuts and answers as given, until the
// line drops.
class TerminalServer {
  public:
    TerminalServer(testsupport::FakeSerialSign::Splitter split,
                   testsupport::FakeSerialSign::Responder answer);
    ~TerminalServer();
    TerminalServer(const TerminalServer&) = delete;
    TerminalServer& operator=(const TerminalServer&) = delete;

    std::string port() const { return std::to_string(port_); }
    // The connections taken so far.
    int connections() const { return connections_; }
    // Whether a frame holding the part reached a line still connected.
    bool any_frame(const std::string& part);
    // Every line's sign has answered what reached it (for a ClockDriver).
    bool idle();
    // The line drops: every connection is closed.
    void drop();

  private:
    void serve();
    testsupport::FakeSerialSign::Splitter split_;
    testsupport::FakeSerialSign::Responder answer_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> accepting_{0};
    std::mutex lock_;
    std::vector<std::pair<int, std::unique_ptr<testsupport::FakeSerialSign>>> lines_;
    std::thread thread_;
};

// tg_display_tool, started without waiting, its output to a file.
struct DisplayTool {
    pid_t pid = -1;
    int status = -1;
    bool start(std::vector<std::string> args, const std::string& out = "/dev/null");
    // Another program of the tests' own, its path first in argv.
    bool start_program(std::vector<std::string> argv, const std::string& out = "/dev/null");
    int wait();
    ~DisplayTool();
};

// Lines joined, for a failure's message.
std::string joined(const std::vector<std::string>& lines);

}  // namespace roadtest
