// The link-fault matrix: the engine on its banner thread against a real
// tgserver, through a proxy that breaks the link once, at a chosen phase of
// the protocol and in a chosen direction. For every fault the side that sees
// it drops the link once, the node connects again by itself, every alert
// queued before and during the fault is delivered exactly once and in order
// (a sign showing again, once the link is back, what it showed before is
// the node's own and recorded as such), and a second node of the same
// server is served throughout. The server is also killed with a record in
// flight and started again.
//
// The link's time-outs are the server's settings, shortened here (a silent
// link is given up after two seconds); waits are for recorded events with
// generous deadlines.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/road/road_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/fault_proxy.h"
#include "tests/support/loopback_listen.h"

namespace {

using testsupport::FaultProxy;
using Fault = FaultProxy::Fault;
using Direction = FaultProxy::Direction;

enum class Phase { handshake, sync, idle_poll, delivery };

struct Case {
    Fault fault;
    Direction direction;
    Phase phase;
};

const char* name_of(Fault f) {
    switch (f) {
        case Fault::none: return "Kill";
        case Fault::corrupt_checksum: return "Checksum";
        case Fault::replay_packet: return "Replay";
        case Fault::overlong_packet: return "Overlong";
        case Fault::silence: return "Silence";
        case Fault::close_mid_packet: return "CloseMidPacket";
    }
    return "?";
}
const char* name_of(Phase p) {
    switch (p) {
        case Phase::handshake: return "Handshake";
        case Phase::sync: return "Sync";
        case Phase::idle_poll: return "IdlePoll";
        case Phase::delivery: return "Delivery";
    }
    return "?";
}

bool holds(const std::string& data, const char* text) {
    return data.find(text) != std::string::npos;
}

// The packets of each phase, as the protocol shows them: the first packets
// of a connection (the server's greeting and its SYNC; the node's
// identification); the node's "SY" request and the "HS" hardware records
// answering it; a poll for the next record when nothing is queued; a "VB"
// display record handed to the node, and the node's update of it.
FaultProxy::Matcher matcher_of(Phase phase) {
    switch (phase) {
        case Phase::handshake:
            return [](Direction d, const std::string& data, int number) {
                return d == Direction::to_server ? number == 0 : number <= 1 && holds(data, "SYNC");
            };
        case Phase::sync:
            return [](Direction d, const std::string& data, int) {
                return holds(data, d == Direction::to_server ? " dwc_rec_type=\"SY"
                                                             : " dwc_rec_type=\"HS");
            };
        case Phase::idle_poll:
            return [](Direction, const std::string& data, int) {
                return holds(data, " kcommand=14 ") && !holds(data, " dwc_rec_type=\"VB");
            };
        case Phase::delivery:
            return [](Direction, const std::string& data, int) {
                return holds(data, " dwc_rec_type=\"VB");
            };
    }
    return nullptr;
}

// One framed text packet, as the link sends a text (its NUL included).
std::string text_packet(const std::string& text) {
    const std::string data = text + '\0';
    unsigned sum = 0;
    for (const char c : data) sum += static_cast<unsigned char>(c);
    char head[8], tail[8];
    std::snprintf(head, sizeof head, "\x01%04zu", data.size());
    std::snprintf(tail, sizeof tail, "%06u", sum % 1000000);
    return head + data + tail;
}

// A second node of the same server that connects straight to it again and
// again: each visit reads the greeting, identifies itself as ROOM102 and
// reads the SYNC packet.
class SecondNode {
  public:
    explicit SecondNode(int port) : port_(port) {
        thread_ = std::thread([this] {
            while (!stop_) {
                (visit() ? served_ : failed_)++;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~SecondNode() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int served() const { return served_; }
    int failed() const { return failed_; }
    // While the server is down on purpose a failed visit is expected.
    void pause(bool paused) { paused_ = paused; }

  private:
    // Reads one whole packet (5 s at most); its data, or empty.
    static std::string read_packet(int fd) {
        std::string bytes;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            if (bytes.size() >= 5) {
                const size_t total = 11 + size_t(std::atoi(bytes.substr(1, 4).c_str()));
                if (bytes.size() >= total) return bytes.substr(5, total - 11);
            }
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            bytes.append(buf, size_t(n));
        }
        return {};
    }
    bool visit() {
        if (paused_) return true;
        const int fd = testsupport::loopback_connect(port_);
        if (fd < 0) return paused_;
        bool ok = holds(read_packet(fd), " SOFTWARE=");
        if (ok) {
            const std::string id = text_packet(
                " COMPRESSION=2  NODENAME=ROOM102 NODENAMEIP=127.0.0.1 ~SOFTWARE=05.00.32 "
                "~WINCLIENT");
            ok = send(fd, id.data(), id.size(), MSG_NOSIGNAL) == ssize_t(id.size()) &&
                 holds(read_packet(fd), "SYNC");
        }
        close(fd);
        return ok || paused_;
    }

    std::atomic<int> port_;
    std::atomic<int> served_{0}, failed_{0};
    std::atomic<bool> stop_{false}, paused_{false};
    std::thread thread_;
};

// The node's own time-outs until the server's SYNC tells it others (in the
// link's 2-second steps). Short, so a silent link is found quickly, but not
// so short that a loaded machine (sanitizer builds, parallel tests) trips
// them by itself and rebuilds a healthy link.
const std::vector<std::string> kClientTimeouts = {"-send_data_timeout", "3", "-recv_data_timeout",
                                                  "3"};

class LinkFaultMatrix : public roadtest::Road, public ::testing::WithParamInterface<Case> {
  protected:
    std::vector<std::string> server_arguments() const override {
        // The server answers the syncs itself: the second node here is a bare
        // client that reads no device records.
        return {"--hold-ms", "200", "--link-timeouts", "3,3", "--identify-timeout", "2",
                "--no-engine"};
    }
    void SetUp() override {
        Road::SetUp();
        // A node whose connection failed waits this long before it tries again.
        enginetest::write_config("TGBANNER_ERROR_DELAY_RECONNECT 1\n");
        tool({"node", "add", "--db", db_, "ROOM102"});
    }
    void alert(const std::string& text, int slot) {
        tool({"alert", "--db", db_, "--node", "ROOM101", "--text", text, "--slot",
              std::to_string(slot)});
    }
    bool queue_empty() {
        const auto q = servertest::run_tool({"queue", "--db", db_});
        return q.out.find("0 record(s) queued") != std::string::npos;
    }
    // How many deliveries showed the line: displays of what the server
    // handed over. The sign showing again what it showed before the link
    // was lost is the node's own and is not one.
    static int times_shown(const std::string& line) {
        int n = 0;
        for (size_t i = 0; i < roadtest::shown_count(); ++i) {
            const roadtest::Shown s = roadtest::shown(i);
            if (s.again) continue;
            for (const std::string& l : s.lines) n += l == line;
        }
        return n;
    }
    bool synced() { return server_.wait_log("node ROOM101: sync requested", 1, 30000); }
};

TEST_P(LinkFaultMatrix, TheLinkIsRebuiltAndEveryAlertIsShownOnceInOrder) {
    const Case c = GetParam();
    const bool kill = c.fault == Fault::none;
    FaultProxy proxy(server_.port());
    ASSERT_GT(proxy.port(), 0);
    SecondNode second(server_.port());
    std::atomic<bool> killed{false};
    std::function<void()> hook;
    if (kill)
        hook = [&] {
            second.pause(true);
            server_.kill_with(SIGKILL);
            killed = true;
        };

    const std::string first = "Evacuate wing A", later = "Wing A is clear";
    // Before the fault: queued before the node starts (the handshake and
    // sync phases), or shown before the fault is armed (an idle poll).
    if (c.phase == Phase::handshake || c.phase == Phase::sync) {
        proxy.arm(c.fault, c.direction, matcher_of(c.phase), hook);
        alert(first, 1);
        start_engine(proxy.port(), kClientTimeouts);
    } else {
        start_engine(proxy.port(), kClientTimeouts);
        ASSERT_TRUE(synced()) << server_.log();
        if (c.phase == Phase::idle_poll) {
            alert(first, 1);
            ASSERT_TRUE(wait_shown(1)) << proxy.trace();
            ASSERT_TRUE(testsupport::eventually([&] { return queue_empty(); }));
            proxy.arm(c.fault, c.direction, matcher_of(c.phase), hook);
        } else {
            proxy.arm(c.fault, c.direction, matcher_of(c.phase), hook);
            alert(first, 1);
        }
    }
    ASSERT_TRUE(testsupport::eventually([&] { return proxy.fired(); })) << proxy.trace();
    const int served_at_fault = second.served();
    // During the fault.
    alert(later, 2);
    if (kill) {
        ASSERT_TRUE(killed.load());
        ASSERT_TRUE(server_.restart()) << server_.log();
        second.pause(false);
    }

    // The node connects again by itself and both alerts arrive.
    ASSERT_TRUE(testsupport::eventually([&] { return proxy.connections() >= 2; }))
        << proxy.trace();
    ASSERT_TRUE(testsupport::eventually([&] {
        return times_shown("1" + first) >= 1 && times_shown("2" + later) >= 1 && queue_empty();
    })) << proxy.trace()
        << server_.log();
    // A few more polls, so that a record handed out again would have come.
    const std::string trace_then = proxy.trace();
    ASSERT_TRUE(testsupport::eventually([&] {
        return proxy.trace().size() > trace_then.size() + 2000;
    }));
    EXPECT_EQ(times_shown("1" + first), 1) << proxy.trace();
    EXPECT_EQ(times_shown("2" + later), 1) << proxy.trace();
    // In order: the first alert's delivery came before the later one's.
    // Whatever the sign showed again after the link came back, it had been
    // delivered before, and the sign did so at most once per link rebuilt.
    size_t at_first = 0, at_later = 0;
    int again = 0;
    std::vector<std::string> delivered;
    for (size_t i = 0; i < roadtest::shown_count(); ++i) {
        const roadtest::Shown s = roadtest::shown(i);
        if (s.again) {
            ++again;
            for (const std::string& l : s.lines)
                EXPECT_NE(std::find(delivered.begin(), delivered.end(), l), delivered.end())
                    << "shown again, never delivered: " << l;
            continue;
        }
        for (const std::string& l : s.lines) {
            delivered.push_back(l);
            if (l == "1" + first) at_first = i + 1;
            if (l == "2" + later) at_later = i + 1;
        }
    }
    EXPECT_LT(at_first, at_later);
    EXPECT_LE(again, proxy.connections() - 1);

    // The link was dropped once, by the side that saw the fault, and built
    // again once (while the server is down the node's tries reach the proxy).
    // A node has one client: a new connection that identifies itself before
    // the server has seen the old one close (the close and the new connect
    // cross on a busy machine) is told that another client serves the node,
    // and the node comes again after its pause; only such refusals add to
    // the count.
    if (!kill) {
        const std::string trace = proxy.trace();
        int refused = 0;
        for (size_t at = trace.find("NODESERVED=1"); at != std::string::npos;
             at = trace.find("NODESERVED=1", at + 1))
            ++refused;
        EXPECT_LE(refused, 1) << trace;
        EXPECT_EQ(proxy.connections(), 2 + refused) << trace;
    }
    const std::string log = server_.log();
    int drops = 0;
    for (size_t at = log.find("node ROOM101: dropped"); at != std::string::npos;
         at = log.find("node ROOM101: dropped", at + 1))
        ++drops;
    EXPECT_LE(drops, 1) << log;
    // A damaged request is the server's to see (a request sent again may show
    // first at the node, in a reply that answers another request).
    if (c.direction == Direction::to_server && c.fault != Fault::silence &&
        c.fault != Fault::replay_packet && !kill && c.phase != Phase::handshake) {
        EXPECT_EQ(drops, 1) << log;
    }

    // The second node was served throughout.
    ASSERT_TRUE(testsupport::eventually([&] { return second.served() > served_at_fault + 1; }));
    second.stop();
    EXPECT_EQ(second.failed(), 0) << server_.log();
}

std::vector<Case> matrix() {
    std::vector<Case> cases;
    for (Fault f : {Fault::corrupt_checksum, Fault::replay_packet, Fault::overlong_packet,
                    Fault::silence, Fault::close_mid_packet})
        for (Direction d : {Direction::to_server, Direction::to_client})
            for (Phase p : {Phase::handshake, Phase::sync, Phase::idle_poll, Phase::delivery})
                cases.push_back({f, d, p});
    // The server killed with a record in flight, then started again.
    cases.push_back({Fault::none, Direction::to_client, Phase::delivery});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Matrix, LinkFaultMatrix, ::testing::ValuesIn(matrix()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(name_of(info.param.fault)) +
                                    (info.param.direction == Direction::to_server ? "ToServer"
                                                                                  : "ToNode") +
                                    "At" + name_of(info.param.phase);
                         });

}  // namespace
