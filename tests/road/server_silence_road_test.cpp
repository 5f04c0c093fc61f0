// A server lost from the desk's side, from the operator's commands: node
// ROOM101 (its engine here, a recording desktop in place of its windows)
// shows an alert sent with `tgserver alert`, then loses its server.
//
// A server that stops answering (serve stopped with SIGSTOP, as a hung
// server): the desk shows its lost-server notice, and a notice saying that
// the server stopped answering, within 15 s of the node's clock (its answer
// time-out is 12 s), not at the link's four-minute time-out; serve resumed,
// the node syncs again and shows the alert again, once, as its own.
//
// The node's clock is fake and moved by its waits, while serve keeps real
// time: a wait on the node's link to a running serve moves the clock only
// once serve's answer has come (and then the wait ends on it instead), so
// serve's real-time hold of a poll never counts on the node's clock; with
// serve stopped a wait moves the clock to its deadline at once. The stopped
// server's silence is so measured on the node's clock alone, and no wait of
// the test is bounded by the machine's time but the support's own bounds.
//
// A server killed: the notice's reason is the server gone, also when the
// node's first reconnect is taken by what is left of the killed server's
// socket (here a proxy in front of serve, which takes the connection and,
// with serve gone, closes it before the first byte, as that socket does).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/road/road_fixture.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/fault_proxy.h"

namespace {

const char* const kAlert = "Shelter in place: stay in the rooms";
const char* const kLostNotice = "Connection to the server lost";

// Whether the descriptor is a TCP connection to the loopback port.
bool link_to(int fd, int port) {
    sockaddr_in peer{};
    socklen_t n = sizeof peer;
    return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &n) == 0 &&
           peer.sin_family == AF_INET && ntohs(peer.sin_port) == port;
}

// Whether a read of the descriptor would not wait: bytes, or the peer's close.
bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

bool holds(const roadtest::Shown& s, const std::string& text) {
    for (const std::string& line : s.lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

class ServerSilence : public roadtest::Road {
  protected:
    void SetUp() override {
        Road::SetUp();
        // The server's sync gives the virtual sign its lost-connection
        // notice (as run.sh runs it); read when the server starts.
        server_.kill_with(SIGTERM);
        enginetest::write_config(config());
        ASSERT_TRUE(server_.restart()) << server_.log();
    }
    virtual std::string config() const { return "LOST_CONNECTION_NOTIFY 1\n"; }

    // The node connected through the port, its sync done, and the alert
    // shown and confirmed.
    void show_alert(int port = 0) {
        start_engine(port);
        ASSERT_TRUE(testsupport::eventually(
            [] { return enginetest::logged("Hardware SYNC complete"); }))
            << server_.log();
        tool({"alert", "--db", db_, "--node", "ROOM101", "--text", kAlert, "--slot", "1",
              "--sound", "N"});
        ASSERT_TRUE(wait_delivered(1)) << server_.log();
        ASSERT_TRUE(holds(roadtest::deliveries()[0], kAlert));
        ASSERT_TRUE(testsupport::eventually([&] {
            return servertest::run_tool({"queue", "--db", db_}).out.find("\n0 record(s) queued") !=
                   std::string::npos;
        }));
    }
    // The displays from the nth on that show the text.
    static std::vector<roadtest::Shown> shown_from(size_t n, const std::string& text) {
        std::vector<roadtest::Shown> out;
        for (size_t i = n; i < roadtest::shown_count(); ++i)
            if (holds(roadtest::shown(i), text)) out.push_back(roadtest::shown(i));
        return out;
    }
    // The notices told so far that hold the text.
    static std::vector<roadtest::Notice> notices_with(const std::string& text) {
        std::vector<roadtest::Notice> out;
        for (const roadtest::Notice& n : roadtest::notices())
            if (n.text.find(text) != std::string::npos) out.push_back(n);
        return out;
    }
    static std::string notices_told() {
        std::string all;
        for (const roadtest::Notice& n : roadtest::notices())
            all += std::to_string(n.at_ms) + " [" + n.text + "]\n";
        return all;
    }
    static std::string node_log() {
        std::string all;
        for (const std::string& l : enginetest::log_lines()) all += l + "\n";
        return all;
    }
};

TEST_F(ServerSilence, AStoppedServerIsToldWithinFifteenSecondsAndOnceBackTheAlertIsShownOnce) {
    platform::clock_set_fake(1'797'260'645);
    std::atomic<bool> stopped{false};
    const int port = server_.port();
    testsupport::ClockDriver clock;
    clock.check_waits([&](const int* handles, int count) {
        if (stopped) return true;
        for (int i = 0; i < count; ++i)
            if (link_to(handles[i], port) && !readable(handles[i])) return false;
        return true;
    });
    ASSERT_NO_FATAL_FAILURE(show_alert());
    const size_t before = roadtest::shown_count();

    const int64_t stopped_at = platform::clock_monotonic_ms();
    stopped = true;
    ASSERT_EQ(kill(server_.pid(), SIGSTOP), 0);
    // A test that fails while serve is stopped lets it go on, so that it
    // can be ended.
    struct Resume {
        pid_t pid;
        ~Resume() { kill(pid, SIGCONT); }
    } resume{server_.pid()};
    // The lost-server notice on the sign, and the notice of why.
    ASSERT_TRUE(testsupport::eventually([&] { return !shown_from(before, kLostNotice).empty(); }))
        << node_log();
    ASSERT_TRUE(testsupport::eventually(
        [] { return !notices_with("Cannot reach the server").empty(); }))
        << notices_told();
    const roadtest::Shown lost = shown_from(before, kLostNotice)[0];
    EXPECT_LE(lost.at_ms - stopped_at, 15'000);
    const roadtest::Notice told = notices_with("Cannot reach the server")[0];
    EXPECT_NE(told.text.find("(the server stopped answering)"), std::string::npos) << told.text;
    EXPECT_LE(told.at_ms - stopped_at, 15'000);

    // Resumed: the node is served again and shows the alert again, once, as
    // its own; the server delivered it once.
    const size_t lost_at = roadtest::shown_count();
    stopped = false;
    ASSERT_EQ(kill(server_.pid(), SIGCONT), 0);
    ASSERT_TRUE(testsupport::eventually(
        [] { return enginetest::count_logged("Hardware SYNC complete") >= 2; }))
        << server_.log() << node_log();
    ASSERT_TRUE(testsupport::eventually([&] { return !shown_from(lost_at, kAlert).empty(); }))
        << node_log();
    ASSERT_TRUE(testsupport::eventually([&] {
        const std::vector<roadtest::Notice> all = roadtest::notices();
        return !all.empty() && all.back().text.empty();
    })) << notices_told();
    // Quiet again: the queue empty and the node back in its poll.
    ASSERT_TRUE(testsupport::eventually([&] {
        return servertest::run_tool({"queue", "--db", db_}).out.find("\n0 record(s) queued") !=
               std::string::npos;
    }));
    ASSERT_TRUE(testsupport::eventually([&] { return server_.idle(); }));
    const std::vector<roadtest::Shown> again = shown_from(lost_at, kAlert);
    ASSERT_EQ(again.size(), 1u) << node_log();
    EXPECT_TRUE(again[0].again);
    int delivered = 0;
    for (const roadtest::Shown& s : roadtest::deliveries()) delivered += holds(s, kAlert);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(shown_from(before, kLostNotice).size(), 1u);
    EXPECT_EQ(notices_with("Cannot reach the server").size(), 1u) << notices_told();
}

// Killed, the server's port refuses the node, or, in the moment the server
// dies, its socket takes the node's reconnect and resets it before the first
// byte: the proxy does the latter every time.
class KilledServer : public ServerSilence {
  protected:
    std::string config() const override {
        return "LOST_CONNECTION_NOTIFY 1\nTGBANNER_ERROR_DELAY_RECONNECT 1\n";
    }
};

TEST_F(KilledServer, TheNoticeSaysTheServerWentAwayNotAnotherServiceOnThePort) {
    testsupport::FaultProxy proxy(server_.port());
    ASSERT_NO_FATAL_FAILURE(show_alert(proxy.port()));
    server_.kill_with(SIGKILL);
    const std::string told =
        "Cannot reach the server 127.0.0.1:" + std::to_string(proxy.port()) + " (";
    ASSERT_TRUE(testsupport::eventually([&] { return !notices_with(told).empty(); }))
        << notices_told() << node_log();
    EXPECT_EQ(notices_with(told)[0].text.find(told + "the server went away): "), 0u)
        << notices_told();
    // Told once, however often the node tries again.
    ASSERT_TRUE(testsupport::eventually([&] { return proxy.connections() >= 4; }));
    EXPECT_EQ(notices_with(told).size(), 1u) << notices_told();
    EXPECT_TRUE(notices_with("as a suite server").empty()) << notices_told();

    // The server back: the notice goes, the alert is shown again.
    ASSERT_TRUE(server_.restart()) << server_.log();
    ASSERT_TRUE(testsupport::eventually([&] {
        const std::vector<roadtest::Notice> all = roadtest::notices();
        return !all.empty() && all.back().text.empty();
    })) << notices_told();
}

}  // namespace
