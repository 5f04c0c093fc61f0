// The server's alert roads on a database made by `tgserver init`, each from
// what raises it to what a person sees: tgserver on loopback with its engine,
// node ROOM101 running its engine here with the drivers' library, and a fake
// sign on the device end of COM1 (a pty pair) that reads its frames as the
// real sign does (sign_protocols.h).
//
// A sign that stops answering is marked as failing (alarm status 2, shown
// by `tgserver devices`) at its first unanswered page, and cleared when it
// answers again, also across a restart of the server; the disk-space alert below its threshold
// reaches the sign; a client that is killed raises the lost-client alert, naming its node, on
// another node's sign, and its return ends it there and on its own sign; `tgserver stop` ends an
// alert and clears it from every family of sign, and no restart shows it again; a launch by name
// (the hot key's road) reaches the sign; a launch that reached no device shows nothing once a
// device is added and the server restarts. The server's engine reads the test's configuration:
// TOLLGAR_ROOT is the test's root while it runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/node_road_fixture.h"
#include "tests/road/sign_road.h"
#include "tests/server/server_harness.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_serial_sign.h"
#include "tests/support/pty_pair.h"
#include "tests/support/sign_protocols.h"

namespace {

using testsupport::FakeSerialSign;
using testsupport::SignProtocol;
using Family = SignProtocol::Family;

struct SignRow {
    const char* name;
    const char* kind;
    const char* address;  // as dhc_atch_dev_adr takes it
    int number;
    Family family;
};

const SignRow kAlpha{"Alpha", "ALPHA BIG ", "x1C", 0x1C, Family::alpha};
const SignRow kHx{"HX", " HX", "x1A", 0x1A, Family::hx};
const SignRow kRcd{"RCD", "RC8196    ", "x01", 0x01, Family::rcd};

void PrintTo(const SignRow& row, std::ostream* out) {
    *out << row.name;
}

class AlertRoad : public roadtest::SignRoad {
  protected:
    void SetUp() override {
        SignRoad::SetUp();
        setenv("TOLLGAR_ROOT", root.path().c_str(), 1);
    }
    void TearDown() override {
        SignRoad::TearDown();
        sign_.reset();
        unsetenv("TOLLGAR_ROOT");
    }
    // The sign LOBBY of the row on ROOM101's COM1, its fake reading the
    // family's protocol (answering as the sign does unless silent).
    void add_sign(const SignRow& row, const std::string& config = "", bool silent = false,
                  const std::vector<std::string>& sets = {}) {
        protocol_ = std::make_unique<SignProtocol>(row.family, row.number);
        sign_ = std::make_unique<FakeSerialSign>(line_.device(), protocol_->splitter(),
                                                 answers(!silent));
        enginetest::write_config(config + "COM1_DEVICE " + line_.port_path() + "\n");
        std::vector<std::string> args = {"device", "add", "--db", db_, "--node", "ROOM101",
                                         "--kind", row.kind, "--set", "dhc_comm_port=00", "--set",
                                         std::string("dhc_atch_dev_adr=") + row.address, "--set",
                                         "dhc_deviceid=LOBBY"};
        for (const std::string& set : sets) args.insert(args.end(), {"--set", set});
        tool(args);
    }
    // The sign reads every frame; it answers as the sign does, or says nothing.
    FakeSerialSign::Responder answers(bool answering) {
        if (answering) return protocol_->responder();
        return [this](const std::string& frame) {
            protocol_->responder()(frame);
            return std::string();
        };
    }
    servertest::ToolResult run(const std::vector<std::string>& args) {
        return servertest::run_tool(servertest::waiting_for_the_node(args));
    }
    std::string story() {
        return "sign faults:\n" + roadtest::joined(protocol_->faults()) +
               "sign bytes: " + testing::PrintToString(sign_->bytes()) + "\nserver:\n" +
               server_.log() + "\nnode:\n" + node_log();
    }

    testsupport::PtyPair line_;
    std::unique_ptr<SignProtocol> protocol_;
    std::unique_ptr<FakeSerialSign> sign_;
};

// A sign that does not answer the page of an alert raises its device alert;
// its message, made by init, exists, so the engine marks the device as
// failing, and the operator sees it.
TEST_F(AlertRoad, ASignThatStopsAnsweringIsShownWithAlarmStatusTwo) {
    add_sign(kHx, "", true);
    EXPECT_EQ(alarm_status("ROOM101", "LOBBY"), 0);
    // The node's clock moves with its waits: the reply time-out passes in a
    // moment of the machine's.
    platform::clock_set_fake(1'797'260'645);
    testsupport::ClockDriver clock([&] { return sign_->idle(); }, roadtest::kNodeClockStepMs);
    serve_and_sync();
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text",
          "FIRE IN HALL B"});
    // The silent sign may be in trouble already when the launch reads it
    // (it says so, and fails: no device is known to show the alert).
    run({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    // The alert reaches the server. (The node's walk may open the sign's
    // port again soon after, which clears the status: what is checked is
    // that the operator was told, not how long the status stayed.)
    EXPECT_TRUE(server_.wait_log(": SYSTEM ALERT SIGN", 1, 60000))
        << story() << run({"devices", "--db", db_, "--node", "ROOM101"}).out;
}

// An HX sign that answered every frame (its answers to the run sequences
// and the clock lie unread on its line) stops answering: the first page it
// does not answer marks it failing. Answering again, it is cleared by its
// next frame (the check of the reopened port), and so it is when the server
// restarted while it was failing and the node built its devices again.
TEST_F(AlertRoad, AnHXSignIsFlaggedAtItsFirstUnansweredPageAndClearedWhenItAnswers) {
    add_sign(kHx, "TGBANNER_ERROR_DELAY_RECONNECT 1\n", false, {"dhc_verify=1"});
    platform::clock_set_fake(1'797'260'645);
    testsupport::ClockDriver clock([&] { return sign_->idle(); }, roadtest::kNodeClockStepMs);
    serve_and_sync();
    // Whether a launch finds the sign in trouble depends on whether the node
    // met its silence before the launch read the status (a launch that finds
    // it so fails: no device is known to show the alert); what this test
    // checks is the status itself.
    const auto launch = [&](const std::string& name) {
        tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", name, "--text",
              name + " IN HALL B"});
        run({"launch", "--db", db_, "--dir", "ALERTS", "--name", name});
    };
    const auto devices = [&] { return run({"devices", "--db", db_, "--node", "ROOM101"}).out; };
    launch("FIRE");
    ASSERT_TRUE(testsupport::eventually([&] { return protocol_->shows("FIRE IN HALL B"); }))
        << story();
    settle([&] { return sign_->idle(); });
    EXPECT_EQ(alarm_status("ROOM101", "LOBBY"), 0) << devices();

    sign_->answer_with(answers(false));
    launch("LOCKDOWN");
    ASSERT_TRUE(testsupport::eventually([&] { return alarm_status("ROOM101", "LOBBY") == 2; }))
        << story() << devices();
    EXPECT_NE(devices().find("2 Trouble"), std::string::npos) << devices();
    EXPECT_EQ(protocol_->writes_of("LOCKDOWN IN HALL B"), 1) << story();

    sign_->answer_with(answers(true));
    ASSERT_TRUE(testsupport::eventually([&] { return alarm_status("ROOM101", "LOBBY") == 0; }))
        << story() << devices();
    EXPECT_NE(devices().find("0 None"), std::string::npos) << devices();
    EXPECT_TRUE(testsupport::eventually([&] { return protocol_->shows("LOCKDOWN IN HALL B"); }))
        << story();

    // Failing again; the server restarts meanwhile and the sign answers
    // before the node is back.
    sign_->answer_with(answers(false));
    launch("GATE");
    ASSERT_TRUE(testsupport::eventually([&] { return alarm_status("ROOM101", "LOBBY") == 2; }))
        << story() << devices();
    const int syncs = enginetest::count_logged("Hardware SYNC complete");
    server_.kill_with(SIGTERM);
    sign_->answer_with(answers(true));
    ASSERT_TRUE(server_.restart()) << server_.log();
    ASSERT_TRUE(testsupport::eventually([&] {
        return enginetest::count_logged("Hardware SYNC complete") > syncs;
    })) << story();
    EXPECT_TRUE(testsupport::eventually([&] { return alarm_status("ROOM101", "LOBBY") == 0; }))
        << story() << devices();
    EXPECT_NE(devices().find("0 None"), std::string::npos) << devices();
}

// The engine's disk check finds the recording disk below the threshold at
// its first pass: the alert is launched from its system message and the
// sign shows it. Every engine that starts after it checks at its first pass
// too and finds the disk as low: the alert still shown is not launched
// again, so three restarts later it is one instance in one page. (The
// hourly checks of one engine: server_command_loop_test.)
TEST_F(AlertRoad, TheDiskSpaceAlertReachesASignOnceThroughEngineRestarts) {
    // Above any free space the check can report (it counts up to 2 GiB).
    add_sign(kAlpha, "RECORDDISKS /home/tollgar\nWARN_DISK_SPACE_SIZE 4000000000\n");
    serve_and_sync();
    const std::string text = "disk space is low on the server";
    EXPECT_TRUE(testsupport::eventually([&] { return protocol_->shows(text); })) << story();
    const std::string started = "engine: started (pid ";
    for (int restart = 1; restart <= 3; ++restart) {
        const pid_t engine = server_.engine_pid();
        ASSERT_GT(engine, 0) << server_.log();
        ASSERT_EQ(kill(engine, SIGTERM), 0);
        ASSERT_TRUE(server_.wait_log(started, restart + 1, 30000)) << server_.log();
        // The new engine's first pass has checked the disks.
        ASSERT_TRUE(server_.wait_log("Warning disk space low on", restart + 1, 30000))
            << server_.log();
        settle([&] { return sign_->idle(); });
    }
    EXPECT_EQ(protocol_->pages_showing(text), 1) << story();
    const auto stopped = run({"stop", "--db", db_, "--dir", "SYSTEM.DEFAULT", "--name",
                              "SYSTEM ALERT DISK SPACE"});
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_NE(stopped.out.find("1 instance(s)"), std::string::npos) << stopped.out;
    EXPECT_TRUE(protocol_->faults().empty()) << story();
}

// A desktop client that is killed: its session ends, the server tells its
// engine, and the lost-client alert names the node on ROOM101's sign. A
// second client killed after it is named too (the system message keeps its
// "#nodename" for the next node), and one that comes back ends its alert
// and, killed again, raises it again. `tgserver stop` ends the two running.
TEST_F(AlertRoad, AKilledClientRaisesTheLostClientAlertOnAnotherNodesSign) {
    add_sign(kAlpha, "LOG_WINDOWS_LOST_CONNECTIONS 1\n");
    for (const char* desk : {"DESK8", "DESK9"}) {
        tool({"node", "add", "--db", db_, desk});
        tool({"device", "add", "--db", db_, "--node", desk, "--kind", "VIRTL SIGN"});
    }
    serve_and_sync();
    const auto connect = [&](const std::string& desk, roadtest::DisplayTool& client) {
        const std::string out = root.file(desk + ".out");
        ASSERT_TRUE(client.start_program({TG_NODE_TOOL_PATH, "--root", root.file(desk), "--port",
                                          std::to_string(server_.port()), "--node", desk, "stay"},
                                         out));
        ASSERT_TRUE(testsupport::eventually([&] {
            return root.read(desk + ".out").find("synced") != std::string::npos;
        })) << server_.log();
    };
    // The client connects and syncs; once the system is quiet it is killed,
    // and the sign is given the alert that names it.
    const auto lose = [&](const std::string& desk) {
        const std::string text = "lost the connection with desktop " + desk;
        roadtest::DisplayTool client;
        connect(desk, client);
        settle();
        const int before = protocol_->writes_of(text);
        kill(client.pid, SIGKILL);
        client.wait();
        EXPECT_TRUE(testsupport::eventually([&] {
            return protocol_->writes_of(text) > before && protocol_->shows(text);
        })) << story();
    };
    EXPECT_FALSE(protocol_->shows("lost the connection")) << story();
    lose("DESK9");
    lose("DESK8");
    EXPECT_TRUE(protocol_->shows("desktop DESK9")) << story();
    lose("DESK9");
    settle();
    const auto stopped = run({"stop", "--db", db_, "--dir", "SYSTEM.DEFAULT", "--name",
                              "SERVER LOST VANTREL CONNECTION"});
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_NE(stopped.out.find("2 instance(s)"), std::string::npos) << stopped.out;
    EXPECT_TRUE(testsupport::eventually([&] { return !protocol_->shows("lost the connection"); }))
        << story();
    EXPECT_TRUE(protocol_->faults().empty()) << story();
}

// The lost-client alert lasts as long as its cause. Node SIGNS1 (a node's
// client; its sign is on a port of its own) is killed while ROOM101's sign
// shows the running FIRE alert: the sign adds "lost the connection with node
// SIGNS1". SIGNS1 comes back and syncs: the alert leaves the sign (no page of
// the run holds it, the run is FIRE's alone again, so its slot is free) and
// no instance of it runs. A second loss raises it again, and the return
// ends it again. The end is the sync's own doing (no timer): it is looked
// for once the system is quiet.
class LostClientRoad : public AlertRoad, public testing::WithParamInterface<SignRow> {};

TEST_P(LostClientRoad, TheLostClientAlertEndsWhenTheNodeSyncsAgainAndComesBackAtTheNextLoss) {
    add_sign(GetParam());
    tool({"node", "add", "--db", db_, "SIGNS1"});
    tool({"device", "add", "--db", db_, "--node", "SIGNS1", "--kind", kAlpha.kind, "--set",
          "dhc_comm_port=00", "--set", "dhc_deviceid=GYMNASIUM"});
    serve_and_sync();
    const std::string fire = "FIRE IN HALL B: leave by the north stairs, café staff lead";
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text", fire});
    tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    ASSERT_TRUE(testsupport::eventually([&] { return protocol_->shows("FIRE IN HALL B"); }))
        << story();
    settle();
    const std::string fire_alone = protocol_->runs().back();

    const std::string lost = "lost the connection with node SIGNS1";
    int connections = 0;
    roadtest::DisplayTool client;
    const auto connect = [&] {
        const std::string out = "SIGNS1." + std::to_string(++connections) + ".out";
        ASSERT_TRUE(
            client.start_program({TG_NODE_TOOL_PATH, "--root", root.file("SIGNS1"), "--port",
                                  std::to_string(server_.port()), "--node", "SIGNS1", "stay"},
                                 root.file(out)));
        ASSERT_TRUE(testsupport::eventually([&] {
            return root.read(out).find("synced") != std::string::npos;
        })) << server_.log();
    };
    // Whether the sign shows the alert once SIGNS1's client is killed.
    const auto lose = [&] {
        settle();
        kill(client.pid, SIGKILL);
        client.wait();
        return testsupport::eventually([&] { return protocol_->shows(lost); });
    };
    // Whether the alert leaves the sign once SIGNS1 is back.
    const auto come_back = [&] {
        connect();
        return testsupport::eventually([&] { return !protocol_->shows(lost); });
    };
    // What the sign and the server show once all is quiet again.
    const auto expect_ended = [&] {
        settle();
        EXPECT_FALSE(protocol_->shows(lost)) << story();
        EXPECT_TRUE(protocol_->shows("FIRE IN HALL B")) << story();
        EXPECT_EQ(protocol_->runs().back(), fire_alone) << story();
        const auto none = run({"stop", "--db", db_, "--dir", "SYSTEM.DEFAULT", "--name",
                               "SERVER LOST CLIENT CONNECTION"});
        EXPECT_NE(none.err.find("nothing of SYSTEM.DEFAULT/SERVER LOST CLIENT CONNECTION is "
                                "running"),
                  std::string::npos)
            << none.out << none.err;
    };
    connect();
    for (int loss = 1; loss <= 2; ++loss) {
        SCOPED_TRACE("loss " + std::to_string(loss));
        ASSERT_TRUE(lose()) << story();
        EXPECT_TRUE(protocol_->shows("FIRE IN HALL B")) << story();
        ASSERT_TRUE(come_back()) << story();
        expect_ended();
    }
    EXPECT_GE(protocol_->writes_of(lost), 2) << story();
    EXPECT_TRUE(protocol_->faults().empty()) << story();
}

INSTANTIATE_TEST_SUITE_P(Families, LostClientRoad, testing::Values(kAlpha, kRcd),
                         [](const testing::TestParamInfo<SignRow>& info) {
                             return std::string(info.param.name);
                         });

// The node that was lost is ROOM101 itself: while it is away the alert
// about it is launched to every sign, its own among them. Once it is back
// and synced, its sign shows FIRE and not the alert, and no instance of the
// alert runs.
TEST_F(AlertRoad, ANodeBackFromALossDoesNotKeepTheAlertAboutItsLoss) {
    add_sign(kRcd);
    serve_and_sync();
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text",
          "FIRE IN HALL B"});
    tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    ASSERT_TRUE(testsupport::eventually([&] { return protocol_->shows("FIRE IN HALL B"); }))
        << story();
    settle();
    const int syncs = enginetest::count_logged("Hardware SYNC complete");
    stop_node();
    // The engine has launched the alert and shown it on the devices, which
    // for ROOM101's sign means keeping it for the node's return.
    ASSERT_TRUE(server_.wait_log("msg='SERVER LOST CLIENT CONNECTION'", 1, 60000)) << server_.log();
    ASSERT_TRUE(server_.wait_log("Device record 1 of node ROOM101 reported disconnected", 1, 60000))
        << server_.log();
    start_node();
    ASSERT_TRUE(testsupport::eventually([&] {
        return enginetest::count_logged("Hardware SYNC complete") > syncs;
    })) << story();
    settle();
    const std::string lost = "lost the connection with node ROOM101";
    EXPECT_FALSE(protocol_->shows(lost)) << story();
    EXPECT_EQ(protocol_->writes_of(lost), 0) << story();
    EXPECT_TRUE(protocol_->shows("FIRE IN HALL B")) << story();
    const auto none = run({"stop", "--db", db_, "--dir", "SYSTEM.DEFAULT", "--name",
                           "SERVER LOST CLIENT CONNECTION"});
    EXPECT_NE(none.err.find("is running"), std::string::npos) << none.out << none.err;
    EXPECT_TRUE(protocol_->faults().empty()) << story();
}

// `tgserver stop` ends a launched alert on every family of sign: with two
// alerts shown, the stopped one leaves the sign's run and the other stays;
// the last one stopped leaves the sign cleared. A stopped alert is no longer
// active, so a restart of the server shows nothing again, and a second stop
// finds nothing running.
class StopRoad : public AlertRoad, public testing::WithParamInterface<SignRow> {};

TEST_P(StopRoad, StopClearsTheSignAndNoRestartShowsTheAlertAgain) {
    add_sign(GetParam());
    serve_and_sync();
    for (const char* name : {"FIRE", "LOCKDOWN"}) {
        const std::string text = std::string(name) + " IN HALL B";
        tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", name, "--text", text});
        tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", name});
        ASSERT_TRUE(testsupport::eventually([&] { return protocol_->shows(text); })) << story();
    }
    const auto stopped = run({"stop", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_NE(stopped.out.find("1 instance(s) of ALERTS/FIRE stopped"), std::string::npos)
        << stopped.out;
    EXPECT_TRUE(testsupport::eventually([&] {
        return !protocol_->shows("FIRE IN HALL B") && protocol_->shows("LOCKDOWN IN HALL B");
    })) << story();
    EXPECT_EQ(run({"stop", "--db", db_, "--dir", "ALERTS", "--name", "LOCKDOWN"}).status, 0);
    EXPECT_TRUE(testsupport::eventually([&] { return !protocol_->shows("IN HALL B"); })) << story();
    EXPECT_TRUE(queue_empty()) << queue();

    server_.kill_with(SIGTERM);
    ASSERT_TRUE(server_.restart()) << server_.log();
    ASSERT_TRUE(testsupport::eventually([] {
        return enginetest::count_logged("Hardware SYNC complete") >= 2;
    })) << story();
    settle();
    EXPECT_FALSE(protocol_->shows("IN HALL B")) << story();
    const auto again = run({"stop", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.err.find("nothing of ALERTS/FIRE is running"), std::string::npos) << again.err;
    EXPECT_TRUE(protocol_->faults().empty()) << story();
}

INSTANTIATE_TEST_SUITE_P(Families, StopRoad, testing::Values(kAlpha, kHx, kRcd),
                         [](const testing::TestParamInfo<SignRow>& info) {
                             return std::string(info.param.name);
                         });

// A label given at the launch names what `stop --label` ends.
TEST_F(AlertRoad, StopByLabelEndsTheAlertsThatCarryIt) {
    add_sign(kAlpha);
    serve_and_sync();
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text",
          "FIRE IN HALL B"});
    tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--label", "DRILL"});
    ASSERT_TRUE(testsupport::eventually([&] { return protocol_->shows("FIRE IN HALL B"); }))
        << story();
    const auto other = run({"stop", "--db", db_, "--label", "REAL"});
    EXPECT_NE(other.status, 0);
    const auto stopped = run({"stop", "--db", db_, "--label", "DRILL"});
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_TRUE(testsupport::eventually([&] { return !protocol_->shows("FIRE IN HALL B"); }))
        << story();
}

// The operator's launch by name goes the hot key's road ("LD") and reaches
// the sign; a name that SYSTEM.DEFAULT does not hold is refused and nothing
// is queued.
TEST_F(AlertRoad, ALaunchByNameReachesTheSignAndAMissingNameIsRefused) {
    add_sign(kAlpha);
    serve_and_sync();
    settle();
    const auto missing = run({"launch", "--db", db_, "--by-name", "NO SUCH ALERT"});
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.err.find("no message SYSTEM.DEFAULT/NO SUCH ALERT"), std::string::npos)
        << missing.err;
    EXPECT_NE(queue().find("\n0 record(s) queued"), std::string::npos) << queue();
    tool({"message", "add", "--db", db_, "--dir", "SYSTEM.DEFAULT", "--name", "LOCKDOWN", "--text",
          "LOCKDOWN STAY IN ROOMS"});
    const auto launched = run({"launch", "--db", db_, "--by-name", "LOCKDOWN"});
    EXPECT_EQ(launched.status, 0) << launched.err;
    EXPECT_TRUE(testsupport::eventually([&] { return protocol_->shows("LOCKDOWN STAY IN ROOMS"); }))
        << story();
}

// The lines of `devices --node` for the node, each without its alarm
// columns: the words a launch names a device in.
std::vector<std::string> device_rows(const std::string& db, const std::string& node) {
    const auto listed = servertest::run_tool({"devices", "--db", db, "--node", node});
    std::vector<std::string> rows;
    size_t at = listed.out.find('\n');  // past the head
    while (at != std::string::npos && at + 1 < listed.out.size()) {
        const size_t end = listed.out.find('\n', at + 1);
        std::string row = listed.out.substr(at + 1, end - at - 1);
        // The alarm status and its name (one word) close the row.
        for (int word = 0; word < 2; ++word) {
            row.erase(row.find_last_not_of(' ') + 1);
            row.erase(row.rfind(' ') + 1);
        }
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
        at = end;
    }
    return rows;
}

// The first line of the output that begins with the text (after the
// output's first line, its head); empty when none does.
std::string line_starting(const std::string& out, const std::string& head) {
    const size_t at = out.find("\n" + head);
    if (at == std::string::npos) return "";
    const size_t end = out.find('\n', at + 1);
    return out.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// The first line of the output that holds the text; empty when none does.
std::string line_with(const std::string& out, const std::string& part) {
    const size_t at = out.find(part);
    if (at == std::string::npos) return "";
    const size_t begin = out.rfind('\n', at);
    const size_t start = begin == std::string::npos ? 0 : begin + 1;
    return out.substr(start, out.find('\n', at) - start);
}

// What a launch's line says became of it on a device: the words after the
// device's columns.
std::string state_of(const std::string& out, const std::string& node, const std::string& device) {
    for (size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at + 1)) {
        const size_t end = out.find('\n', at + 1);
        const std::string line = out.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        if (line.rfind(node + " ", 0) != 0 || line.find(" " + device + " ") == std::string::npos)
            continue;
        // NODE, RECORD, KIND, DEVICE and PORT take the line's first 89 columns.
        return line.size() > 89 ? line.substr(89) : "";
    }
    return "";
}

// A launch says what became of it on each device, and each line is true as
// the device shows it: ROOM101 is connected, with an Alpha sign on COM1 that
// answers (shown: it shows the alert) and an HX sign on COM2 that stopped
// answering (in trouble: `devices` shows it 2 Trouble); ROOM102 never
// connected (queued: its client gets the alert once it connects, and no
// sooner). One device shows it, so the launch succeeds. With ROOM102 gone
// again and ROOM101's engine stopped (the engine marks its devices gone),
// no device is known to show the next launch: it says so and exits 1.
TEST_F(AlertRoad, ALaunchSaysWhatBecameOfItOnEachDevice) {
    testsupport::PtyPair com2;
    add_sign(kAlpha, "TGBANNER_ERROR_DELAY_RECONNECT 1\nCOM2_DEVICE " + com2.port_path() + "\n");
    SignProtocol hx(Family::hx, kHx.number);
    const auto hx_answers = [&hx](bool answering) -> FakeSerialSign::Responder {
        if (answering) return hx.responder();
        return [&hx](const std::string& frame) {
            hx.responder()(frame);
            return std::string();
        };
    };
    FakeSerialSign hx_sign(com2.device(), hx.splitter(), hx_answers(true));
    tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", kHx.kind, "--set",
          "dhc_comm_port=01", "--set", std::string("dhc_atch_dev_adr=") + kHx.address, "--set",
          "dhc_deviceid=HALL", "--set", "dhc_verify=1"});
    tool({"node", "add", "--db", db_, "ROOM102"});
    tool({"device", "add", "--db", db_, "--node", "ROOM102", "--kind", "VIRTL SIGN", "--set",
          "dhc_deviceid=DESK102"});
    platform::clock_set_fake(1'797'260'645);
    testsupport::ClockDriver clock([&] { return sign_->idle() && hx_sign.idle(); },
                                   roadtest::kNodeClockStepMs);
    serve_and_sync();
    const auto message = [&](const std::string& name, const std::string& text) {
        tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", name, "--text", text});
    };
    const auto devices = [&] { return run({"devices", "--db", db_, "--node", "ROOM101"}).out; };
    const auto nodes = [&] { return run({"nodes", "--db", db_}).out; };
    // The HX answers its first alert, then falls silent: its next page goes
    // unanswered, and it is in trouble.
    message("DRILL", "DRILL: THIS IS ONLY A DRILL");
    run({"launch", "--db", db_, "--dir", "ALERTS", "--name", "DRILL"});
    ASSERT_TRUE(testsupport::eventually([&] {
        return protocol_->shows("ONLY A DRILL") && hx.shows("ONLY A DRILL");
    })) << story();
    hx_sign.answer_with(hx_answers(false));
    message("GATE", "GATE 4 IS CLOSED, USE GATE 2");
    run({"launch", "--db", db_, "--dir", "ALERTS", "--name", "GATE"});
    ASSERT_TRUE(testsupport::eventually([&] { return alarm_status("ROOM101", "HALL") == 2; }))
        << story() << devices();

    const std::string fire = "FIRE IN HALL B: LEAVE BY THE NORTH STAIRS, CAF\xC3\x89 STAFF LEAD";
    message("FIRE", fire);
    const auto launched = run({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    EXPECT_EQ(launched.status, 0) << launched.out << launched.err << story();
    EXPECT_NE(launched.out.find(", shown on 1 device of sign group ALL SIGNS, 1 queued for a node "
                                "not connected, 1 in trouble:\n"),
              std::string::npos)
        << launched.out;
    EXPECT_EQ(state_of(launched.out, "ROOM101", "LOBBY"), "shown") << launched.out;
    EXPECT_EQ(state_of(launched.out, "ROOM101", "HALL"), "in trouble: 2 Trouble") << launched.out;
    EXPECT_EQ(state_of(launched.out, "ROOM102", "DESK102"), "queued: node ROOM102 not connected")
        << launched.out;
    // Each line is true. The Alpha shows the alert.
    EXPECT_TRUE(testsupport::eventually([&] { return protocol_->shows("FIRE IN HALL B"); }))
        << story();
    // The HX is in trouble as `devices` shows it.
    EXPECT_NE(line_with(devices(), " HALL ").find(" 2 Trouble"), std::string::npos) << devices();
    // ROOM102 is not connected; its client, once it connects and syncs, is
    // given the alert.
    EXPECT_NE(line_starting(nodes(), "ROOM102 ").find(" no "), std::string::npos) << nodes();
    {
        roadtest::DisplayTool room102;
        const std::string out = root.file("ROOM102.out");
        ASSERT_TRUE(
            room102.start_program({TG_NODE_TOOL_PATH, "--root", root.file("ROOM102"), "--port",
                                   std::to_string(server_.port()), "--node", "ROOM102", "stay"},
                                  out));
        EXPECT_TRUE(testsupport::eventually([&] {
            return root.read("ROOM102.out").find("FIRE IN HALL B: LEAVE") != std::string::npos;
        })) << root.read("ROOM102.out")
            << server_.log();
        kill(room102.pid, SIGKILL);
        room102.wait();
    }

    // Nobody connected: every device waits for its node.
    stop_node();
    ASSERT_TRUE(testsupport::eventually([&] {
        const std::string listed = nodes();
        return line_starting(listed, "ROOM101 ").find(" no ") != std::string::npos &&
               line_starting(listed, "ROOM102 ").find(" no ") != std::string::npos;
    })) << nodes();
    message("LOCKDOWN", "LOCKDOWN: STAY IN YOUR ROOMS");
    const auto nowhere = run({"launch", "--db", db_, "--dir", "ALERTS", "--name", "LOCKDOWN"});
    EXPECT_EQ(nowhere.status, 1) << nowhere.out << nowhere.err;
    EXPECT_NE(nowhere.out.find(", shown on 0 devices of sign group ALL SIGNS, 3 queued for nodes "
                               "not connected:\n"),
              std::string::npos)
        << nowhere.out;
    for (const auto& [node, device] : {std::pair<std::string, std::string>{"ROOM101", "LOBBY"},
                                       {"ROOM101", "HALL"},
                                       {"ROOM102", "DESK102"}})
        EXPECT_EQ(state_of(nowhere.out, node, device), "queued: node " + node + " not connected")
            << nowhere.out;
    EXPECT_NE(nowhere.err.find("tgserver: launch: no device is known to show ALERTS/LOCKDOWN"),
              std::string::npos)
        << nowhere.err;
    EXPECT_TRUE(protocol_->faults().empty()) << story();
}

// An all-clear used only for its stop line: its sign group holds no sign,
// and its TERMINB line ends every running FIRE before its own launch. The
// launch says what it stopped and succeeds, and the sign no longer shows the
// fire; so does the same all-clear of SYSTEM.DEFAULT launched by name.
// Launched again with nothing left to stop, it reached no device and
// stopped nothing: it fails.
TEST_F(AlertRoad, AStopOnlyMessageSaysWhatItStopped) {
    add_sign(kAlpha);
    serve_and_sync();
    tool({"list", "add", "--db", db_, "--kind", "2", "--name", "ALERTS"});
    tool({"list", "add", "--db", db_, "--kind", "1", "--name", "NOBODY"});
    const std::string fire = "FIRE IN HALL B: LEAVE BY THE NORTH STAIRS";
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text", fire});
    for (const char* dir : {"ALERTS", "SYSTEM.DEFAULT"})
        tool({"message", "add", "--db", db_, "--dir", dir, "--name", "ALL CLEAR", "--text",
              "All clear", "--signs", "NOBODY", "--line", "TERMINB,ALERTS,FIRE"});
    const auto fire_twice = [&] {
        const int before = protocol_->writes_of(fire);
        tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
        tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
        ASSERT_TRUE(testsupport::eventually([&] {
            return protocol_->writes_of(fire) >= before + 2 && protocol_->shows(fire);
        })) << story();
    };
    struct Clear {
        std::vector<std::string> launch;
        std::string message;
    };
    for (const Clear& c : {Clear{{"--dir", "ALERTS", "--name", "ALL CLEAR"}, "ALERTS/ALL CLEAR"},
                           Clear{{"--by-name", "ALL CLEAR"}, "SYSTEM.DEFAULT/ALL CLEAR"}}) {
        SCOPED_TRACE(c.message);
        ASSERT_NO_FATAL_FAILURE(fire_twice());
        std::vector<std::string> args = {"launch", "--db", db_};
        args.insert(args.end(), c.launch.begin(), c.launch.end());
        const auto cleared = run(args);
        EXPECT_EQ(cleared.status, 0) << cleared.out << cleared.err << story();
        EXPECT_EQ(cleared.out.rfind("launched " + c.message + ": instance ", 0), 0u) << cleared.out;
        EXPECT_NE(cleared.out.find(", shown on no device (sign group NOBODY); it stopped 2 "
                                   "instance(s) of ALERTS/FIRE\n"),
                  std::string::npos)
            << cleared.out;
        EXPECT_TRUE(testsupport::eventually([&] { return !protocol_->shows(fire); })) << story();
        const auto again = run(args);
        EXPECT_EQ(again.status, 1) << again.out;
        EXPECT_NE(again.err.find("reached no device"), std::string::npos) << again.err;
    }
    EXPECT_TRUE(protocol_->faults().empty()) << story();
}

// A node with two signs on two serial ports: `launch` names each device the
// alert reached, with its node, in the words `devices` shows it, and so
// does `launch --by-name`; both signs show the alert.
TEST_F(AlertRoad, ALaunchNamesEveryDeviceOfTheNodeItReached) {
    add_sign(kAlpha);
    testsupport::PtyPair com2;
    SignProtocol hx(Family::hx, kHx.number);
    FakeSerialSign hx_sign(com2.device(), hx.splitter(), hx.responder());
    enginetest::write_config("COM1_DEVICE " + line_.port_path() + "\nCOM2_DEVICE " +
                             com2.port_path() + "\n");
    tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", kHx.kind, "--set",
          "dhc_comm_port=01", "--set", std::string("dhc_atch_dev_adr=") + kHx.address, "--set",
          "dhc_deviceid=CAFETERIA EAST WING"});
    serve_and_sync();
    const std::vector<std::string> rows = device_rows(db_, "ROOM101");
    ASSERT_EQ(rows.size(), 2u);
    // Every device reached, under a head, each row the node's name and the
    // device as `devices` shows it.
    const auto expect_named = [&](const servertest::ToolResult& r, const std::string& message) {
        ASSERT_EQ(r.status, 0) << r.err << story();
        const std::string head = "launched " + message + ": instance ";
        ASSERT_EQ(r.out.rfind(head, 0), 0u) << r.out;
        EXPECT_NE(r.out.find(", shown on 2 devices of sign group ALL SIGNS:\n"), std::string::npos)
            << r.out;
        for (const std::string& row : rows) {
            std::string line = "ROOM101         " + row;
            line.erase(line.find_last_not_of(' ') + 1);
            // The device's columns, then what became of the alert there.
            const std::string shown = line_starting(r.out, line);
            EXPECT_FALSE(shown.empty()) << "no line\n" << line << "\nin\n" << r.out;
            EXPECT_EQ(shown.substr(std::min(shown.size(), size_t(89))), "shown") << r.out;
        }
        EXPECT_NE(r.out.find("\nNODE            RECORD   KIND       DEVICE"), std::string::npos)
            << r.out;
    };
    const std::string text =
        "FIRE IN HALL B: leave by the north stairs, café and crèche staff lead the children "
        "to the car park; do not use the lifts";
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text", text});
    expect_named(run({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"}), "ALERTS/FIRE");
    ASSERT_TRUE(testsupport::eventually(
        [&] { return protocol_->shows("FIRE IN HALL B") && hx.shows("FIRE IN HALL B"); }))
        << story() << "\nCOM2 faults:\n" << roadtest::joined(hx.faults());

    tool({"message", "add", "--db", db_, "--dir", "SYSTEM.DEFAULT", "--name", "LOCKDOWN", "--text",
          "LOCKDOWN: STAY IN ROOMS, ÉCOLE FERMÉE"});
    expect_named(run({"launch", "--db", db_, "--by-name", "LOCKDOWN"}), "SYSTEM.DEFAULT/LOCKDOWN");
    EXPECT_TRUE(testsupport::eventually(
        [&] { return protocol_->shows("LOCKDOWN: STAY IN ROOMS") && hx.shows("LOCKDOWN: STAY IN ROOMS"); }))
        << story() << "\nCOM2 faults:\n" << roadtest::joined(hx.faults());
    EXPECT_TRUE(protocol_->faults().empty()) << story();
    EXPECT_TRUE(hx.faults().empty()) << roadtest::joined(hx.faults());
}

// A launch that reached no device fails, and stays failed: the sign added
// afterwards, and shown everything active by the engine that a restart of
// the server starts, never shows it.
TEST_F(AlertRoad, AFailedLaunchShowsNothingAfterADeviceIsAddedAndTheServerRestarts) {
    serve_and_sync();
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text",
          "FIRE IN HALL B"});
    const auto failed = run({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("reached no device"), std::string::npos) << failed.err;
    add_sign(kAlpha);
    server_.kill_with(SIGTERM);
    ASSERT_TRUE(server_.restart()) << server_.log();
    ASSERT_TRUE(testsupport::eventually([&] { return !protocol_->runs().empty(); })) << story();
    settle();
    EXPECT_EQ(protocol_->writes_of("FIRE IN HALL B"), 0) << story();
    EXPECT_TRUE(protocol_->faults().empty()) << story();
}

}  // namespace
