// The desktop's virtual sign across a lost link, from the operator's
// commands: node ROOM101 (its engine here, a recording desktop in place of
// its windows) shows an alert sent once with `tgserver alert`; the server is
// killed and started again. With nothing sent meanwhile the sign shows the
// alert again, once, without its sound, and that showing is the node's own
// (no delivery of the server). What the operator replaced or cleared while
// the node was away is never shown again, not even before the server's
// newer display: an alert sent meanwhile, a clear of the sign, a launched
// message stopped with `tgserver stop`.
//
// The node reaches the server through a proxy that only forwards: its
// trace of the node's polls is the sign that the node is quiet.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/road/road_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/fault_proxy.h"

namespace {

using Fault = testsupport::FaultProxy::Fault;
using Direction = testsupport::FaultProxy::Direction;

// The alert as the operator types it (UTF-8) and as the sign's line holds
// it (the wire's Windows-1252).
const std::string kTyped = "Evacuate wing A, \u00e9tage 2, by the north stairs";
const std::string kAlert = "Evacuate wing A, \xe9tage 2, by the north stairs";

class VirtualSignRelink : public roadtest::Road {
  protected:
    void SetUp() override {
        Road::SetUp();
        // A node whose connection failed tries again after a second.
        enginetest::write_config("TGBANNER_ERROR_DELAY_RECONNECT 1\n");
    }
    static int occurrences(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    int syncs() { return occurrences(server_.log(), "node ROOM101: sync requested"); }
    // The node took its sync again, the queue is empty and the node polled
    // on idle: the server answered two of its polls with a keep-alive since.
    // A pass of the node ends at a keep-alive, and what the node shows of its
    // own it shows there, before it polls again. A keep-alive in the trace is
    // no pass by itself (the server's answer to a sync ends with one too, and
    // under load several answers pass before the node is through with its
    // first pass), so a test that expects the node's own showing waits for it
    // first, and the keep-alives after it say that nothing more follows.
    // (The bytes of the trace are no such sign either: a sync's records alone
    // are thousands.)
    static constexpr const char* kShownAgain = "shows again what it showed before the server";
    struct Syncs {
        int server;  // syncs the server was asked for
        int node;    // syncs the node took
        int again;   // the node's own showings of a virtual sign
    };
    Syncs sync_counts() {
        return {syncs(), enginetest::count_logged("Hardware SYNC complete"),
                enginetest::count_logged(kShownAgain)};
    }
    void wait_quiet(testsupport::FaultProxy& proxy, Syncs before, bool shown_again = false) {
        ASSERT_TRUE(testsupport::eventually([&] { return syncs() > before.server; }))
            << server_.log();
        ASSERT_TRUE(testsupport::eventually([&] {
            return enginetest::count_logged("Hardware SYNC complete") > before.node;
        })) << server_.log();
        if (shown_again) {
            ASSERT_TRUE(testsupport::eventually([&] {
                return enginetest::count_logged(kShownAgain) > before.again;
            })) << server_.log();
        }
        ASSERT_TRUE(testsupport::eventually([&] { return queue_empty(); }));
        const int idle = keep_alives(proxy);
        ASSERT_TRUE(testsupport::eventually([&] { return keep_alives(proxy) >= idle + 2; }))
            << proxy.trace();
    }
    static int keep_alives(const testsupport::FaultProxy& proxy) {
        return occurrences(proxy.trace(), " dwc_rec_type=\"BK");
    }
    bool queue_empty() {
        const auto q = servertest::run_tool({"queue", "--db", db_});
        return q.out.find("0 record(s) queued") != std::string::npos;
    }
    // The id of the node's virtual sign, as `tgserver devices` lists it.
    std::string sign_id() {
        const auto r = servertest::run_tool({"devices", "--db", db_, "--node", "ROOM101"});
        std::istringstream lines(r.out);
        std::string line, recno, kind, id;
        std::getline(lines, line);  // the heading
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            words >> recno >> kind;
            if (kind != "VIRTL") continue;
            words >> kind >> id;  // the kind's second word, then the id
            return id;
        }
        return {};
    }
    // The displays from the nth on.
    static std::vector<roadtest::Shown> shown_from(size_t n) {
        std::vector<roadtest::Shown> out;
        for (size_t i = n; i < roadtest::shown_count(); ++i) out.push_back(roadtest::shown(i));
        return out;
    }
    static bool shows(const roadtest::Shown& s, const std::string& line) {
        for (const std::string& l : s.lines)
            if (l == line) return true;
        return false;
    }
    // The node, through the proxy, shows the alert sent once with its sound.
    void show_alert(testsupport::FaultProxy& proxy) {
        start_engine(proxy.port());
        tool({"alert", "--db", db_, "--node", "ROOM101", "--text", kTyped, "--slot", "1",
              "--sound", "N"});
        ASSERT_TRUE(wait_shown(1));
        ASSERT_TRUE(shows(roadtest::shown(0), "1" + kAlert));
    }
    // Kills the server with the alert shown; runs what the operator does
    // while the node is away; starts the server again and waits until the
    // node is quiet. The displays after the kill.
    std::vector<roadtest::Shown> lose_and_rebuild(testsupport::FaultProxy& proxy,
                                                  const std::function<void()>& meanwhile,
                                                  bool shown_again = false) {
        const size_t before = roadtest::shown_count();
        const Syncs synced = sync_counts();
        server_.kill_with(SIGKILL);
        if (meanwhile) meanwhile();
        EXPECT_TRUE(server_.restart()) << server_.log();
        wait_quiet(proxy, synced, shown_again);
        return shown_from(before);
    }
};

TEST_F(VirtualSignRelink, AnAlertSentOnceIsShownAgainOnceWithoutItsSound) {
    // The server has its display settings given to the signs at every sync
    // (`tgserver display`), as run.sh runs it.
    tool({"display", "--db", db_, "--sign", "scrolling"});
    testsupport::FaultProxy proxy(server_.port());
    ASSERT_NO_FATAL_FAILURE(show_alert(proxy));
    EXPECT_FALSE(roadtest::shown(0).again);

    const std::vector<roadtest::Shown> after = lose_and_rebuild(proxy, nullptr, true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after[0].again);
    EXPECT_EQ(after[0].letters, "1");  // the line, not the sound letter
    EXPECT_TRUE(shows(after[0], "1" + kAlert));
    // In the alert's own colours (red on black), not in those the sync gave
    // the signs meanwhile.
    EXPECT_EQ(roadtest::shown(0).text_colour, 255);
    EXPECT_EQ(after[0].text_colour, 255);
    EXPECT_EQ(after[0].background, 0);
}

// The server dies the moment it has handed the alert over, so the node's
// confirmation never reaches it: once back it hands the alert over again,
// the node knows it and skips it, and the sign still shows the alert again,
// once, as its own.
TEST_F(VirtualSignRelink, AnAlertWhoseConfirmationWasLostIsShownAgainOnce) {
    testsupport::FaultProxy proxy(server_.port());
    start_engine(proxy.port());
    ASSERT_TRUE(server_.wait_log("node ROOM101: sync requested", 1, 30000)) << server_.log();
    ASSERT_TRUE(testsupport::eventually([&] { return queue_empty(); })) << server_.log();
    const size_t before = roadtest::shown_count();
    const Syncs synced = sync_counts();
    proxy.arm(
        Fault::none, Direction::to_client,
        [](Direction d, const std::string& data, int) {
            return d == Direction::to_client &&
                   data.find(" dwc_rec_type=\"VB") != std::string::npos;
        },
        [this] { server_.kill_with(SIGKILL); });
    tool({"alert", "--db", db_, "--node", "ROOM101", "--text", kTyped, "--slot", "1", "--sound",
          "N"});
    ASSERT_TRUE(testsupport::eventually([&] { return proxy.fired(); })) << proxy.trace();
    ASSERT_TRUE(wait_shown(before + 1));
    EXPECT_TRUE(shows(roadtest::shown(before), "1" + kAlert));
    ASSERT_TRUE(server_.restart()) << server_.log();
    ASSERT_TRUE(testsupport::eventually([] { return enginetest::logged("already carried out"); }))
        << server_.log();
    ASSERT_NO_FATAL_FAILURE(wait_quiet(proxy, synced, true));
    const std::vector<roadtest::Shown> after = shown_from(before + 1);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after[0].again);
    EXPECT_TRUE(shows(after[0], "1" + kAlert));
}

// The server comes back with an engine slow to answer the node's sync (a
// loaded machine, a large database): the server holds the node's polls
// meanwhile, and the node's passes find nothing. The sign still shows the
// alert again, once, when the sync's devices have come, not never.
TEST_F(VirtualSignRelink, AnAlertIsShownAgainWhenASlowEngineHasAnsweredTheSync) {
    testsupport::FaultProxy proxy(server_.port());
    ASSERT_NO_FATAL_FAILURE(show_alert(proxy));
    const size_t before = roadtest::shown_count();
    const Syncs synced = sync_counts();
    server_.kill_with(SIGKILL);
    // The new server's engine is stopped before the node can ask for its
    // sync: the node's first packet to the new server is held here until it is.
    const int connected = proxy.connections();
    std::atomic<bool> stopped{false};
    pid_t engine = 0;
    proxy.arm(
        Fault::none, Direction::to_server,
        [&](Direction d, const std::string&, int number) {
            return d == Direction::to_server && number == 0 && proxy.connections() > connected;
        },
        [&] {
            if (!server_.wait_log("engine: started (pid ", 2, 60000)) return;
            engine = server_.engine_pid();
            stopped = servertest::stop_engine_between_passes(engine);
        });
    ASSERT_TRUE(server_.restart()) << server_.log();
    ASSERT_TRUE(testsupport::eventually([&] { return proxy.fired(); })) << proxy.trace();
    ASSERT_TRUE(stopped) << server_.log();
    // The sync waits for the engine; the node's polls are answered with
    // keep-alives, each the end of a pass that found nothing.
    ASSERT_TRUE(testsupport::eventually([&] { return syncs() > synced.server; }))
        << server_.log();
    const int idle = keep_alives(proxy);
    ASSERT_TRUE(testsupport::eventually([&] { return keep_alives(proxy) >= idle + 2; }))
        << proxy.trace();
    EXPECT_EQ(enginetest::count_logged(kShownAgain), synced.again);
    ASSERT_EQ(::kill(engine, SIGCONT), 0);
    ASSERT_NO_FATAL_FAILURE(wait_quiet(proxy, synced, true));
    const std::vector<roadtest::Shown> after = shown_from(before);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after[0].again);
    EXPECT_TRUE(shows(after[0], "1" + kAlert));
}

// What the operator does while the node is away, and what the sign must
// show last once the node is back (empty: a clear, its line 0 blank).
struct Meanwhile {
    const char* name;
    std::vector<std::vector<std::string>> commands;  // each a tgserver command
    std::string last_line;
};

void PrintTo(const Meanwhile& m, std::ostream* out) {
    *out << m.name;
}

class VirtualSignReplaced : public VirtualSignRelink,
                            public ::testing::WithParamInterface<Meanwhile> {};

TEST_P(VirtualSignReplaced, WhatTheServerReplacedOrClearedIsNotShownAgain) {
    const Meanwhile m = GetParam();
    testsupport::FaultProxy proxy(server_.port());
    start_engine(proxy.port());
    tool({"alert", "--db", db_, "--node", "ROOM101", "--text", kTyped, "--slot", "1"});
    ASSERT_TRUE(wait_shown(1));
    const std::string id = sign_id();
    ASSERT_FALSE(id.empty());

    const std::vector<roadtest::Shown> after = lose_and_rebuild(proxy, [&] {
        for (std::vector<std::string> command : m.commands) {
            for (std::string& word : command)
                if (word == "$DB")
                    word = db_;
                else if (word == "$SIGN")
                    word = id;
            if (command[0] != "send") {
                tool(command);
                continue;
            }
            // A record for the sign is queued for its node, which is away:
            // the sign is not known to have taken it (exit 1).
            const auto r = servertest::run_tool(command);
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_NE(r.err.find("send: device " + id + " is not known to have taken it"),
                      std::string::npos)
                << r.err;
        }
    });
    ASSERT_FALSE(after.empty());
    for (const roadtest::Shown& s : after) {
        EXPECT_FALSE(s.again) << s.letters;
        EXPECT_FALSE(shows(s, "1" + kAlert)) << s.letters;
    }
    if (m.last_line.empty())
        EXPECT_EQ(after.back().letters, "0");
    else
        EXPECT_TRUE(shows(after.back(), m.last_line)) << after.back().letters;
}

INSTANTIATE_TEST_SUITE_P(
    Operator, VirtualSignReplaced,
    ::testing::Values(Meanwhile{"AnotherAlert",
                                {{"alert", "--db", "$DB", "--node", "ROOM101", "--text",
                                  "Wing A is clear", "--slot", "1"}},
                                "1Wing A is clear"},
                      Meanwhile{"ACleared",
                                {{"send", "--db", "$DB", "--code", "VB", "--device", "$SIGN",
                                  "--set", "dwc_message_type=2"}},
                                ""}),
    [](const ::testing::TestParamInfo<Meanwhile>& info) { return std::string(info.param.name); });

// A launched message stopped while the node is away: the server is back and
// takes the stop at once, while the node's first connection gets no answer
// (the proxy holds the server's greeting back) and the node tries again.
TEST_F(VirtualSignRelink, AMessageStoppedWhileTheNodeIsAwayIsNotShownAgain) {
    testsupport::FaultProxy proxy(server_.port());
    // The node gives up a silent link after 3 seconds.
    start_engine(proxy.port(), {"-send_data_timeout", "3", "-recv_data_timeout", "3"});
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text",
          "FIRE IN HALL B"});
    // Launched once the node has synced: a launch before that is sent to
    // the node with its sync, and reports its sign as not sent yet.
    ASSERT_TRUE(server_.wait_log("node ROOM101: sync requested", 1, 30000)) << server_.log();
    ASSERT_TRUE(testsupport::eventually([&] { return queue_empty(); })) << server_.log();
    tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    const auto fire = [](const roadtest::Shown& s) {
        for (const std::string& l : s.lines)
            if (l.find("FIRE IN HALL B") != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(testsupport::eventually([&] {
        return roadtest::shown_count() > 0 && fire(roadtest::shown(roadtest::shown_count() - 1));
    })) << server_.log();

    servertest::ToolResult stopped;
    proxy.arm(
        Fault::silence, Direction::to_client,
        [](Direction d, const std::string&, int number) {
            return d == Direction::to_client && number == 0;
        },
        [&] {
            // The node cannot take the stop while the proxy holds it here:
            // the command looks once.
            stopped = servertest::run_tool(
                {"stop", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--node-wait", "0"});
        });
    const size_t before = roadtest::shown_count();
    const Syncs synced = sync_counts();
    server_.kill_with(SIGKILL);
    ASSERT_TRUE(server_.restart()) << server_.log();
    ASSERT_TRUE(testsupport::eventually([&] { return proxy.fired(); })) << proxy.trace();
    ASSERT_NO_FATAL_FAILURE(wait_quiet(proxy, synced));
    // Carried out, and no sign is known to have taken it off yet (exit 1).
    EXPECT_EQ(stopped.status, 1) << stopped.out << stopped.err << server_.log();
    EXPECT_NE(stopped.out.find("1 instance(s) of ALERTS/FIRE stopped, taken off 0 devices"),
              std::string::npos)
        << stopped.out;
    EXPECT_NE(stopped.err.find("stop: no device is known to have taken ALERTS/FIRE off"),
              std::string::npos)
        << stopped.err;
    for (const roadtest::Shown& s : shown_from(before)) {
        EXPECT_FALSE(s.again) << s.letters;
        EXPECT_FALSE(fire(s)) << s.letters;
    }
}

}  // namespace
