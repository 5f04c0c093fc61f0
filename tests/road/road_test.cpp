// The road of an alert, without windows: the engine runs on its own banner
// thread against a real tgserver on loopback, with a recording desktop. The
// node connects, syncs, builds its virtual sign from the hardware sync, and
// alerts queued with the server's command line reach the desktop with their
// lines, letters, colours and sound. Time here is the machine's (a real
// server): waits are for recorded events against generous deadlines.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/bridge/gui_bridge.h"
#include "engine/hardware/hardware_list.h"
#include "engine/node/banner_init.h"
#include "engine/node/banner_main.h"
#include "engine/node/banner_thread.h"
#include "foundation/banner_events.h"
#include "foundation/config.h"
#include "platform/clock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/road_fixture.h"
#include "tests/server/server_harness.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_alpha_sign.h"
#include "tests/support/fault_proxy.h"
#include "tests/support/pty_pair.h"

namespace {

using roadtest::g_desktop;
using roadtest::Road;
using roadtest::shown;
using roadtest::shown_count;
using roadtest::Shown;


// The server learns that a record arrived only from the node's next request.
// When that request never reaches it (the server killed in between, or the
// request corrupted on its way), the record is handed out again after the
// reconnect: the node recognises it and shows it once; nothing is lost.
// The cut is made by the fault proxy right after the server delivered a
// display record ("VB"): the server is killed there, or the node's next
// request (its update of the record) reaches the server with a bad checksum.
enum class Cut { kill_server, corrupt_next };

class RoadCut : public Road, public ::testing::WithParamInterface<Cut> {};

TEST_P(RoadCut, ARecordDeliveredAgainAfterALostConfirmationIsShownOnce) {
    const bool kill = GetParam() == Cut::kill_server;
    using testsupport::FaultProxy;
    FaultProxy proxy(server_.port());
    ASSERT_GT(proxy.port(), 0);
    const auto vb = [](FaultProxy::Direction, const std::string& data, int) {
        return data.find(" dwc_rec_type=\"VB") != std::string::npos;
    };
    start_engine(proxy.port());
    ASSERT_TRUE(server_.wait_log("node ROOM101: sync requested", 1, 30000)) << server_.log();
    // The engine's answer to the sync sets the node's sign up with display
    // records of its own: the cut is armed once all of them are through, so
    // that it falls on the alert's delivery.
    ASSERT_TRUE(
        testsupport::eventually([] { return enginetest::logged("Hardware SYNC complete"); }))
        << server_.log();
    ASSERT_TRUE(testsupport::eventually([&] {
        const auto q = servertest::run_tool({"queue", "--db", db_});
        return q.out.find("0 record(s) queued") != std::string::npos;
    })) << server_.log();
    if (kill)
        proxy.arm(FaultProxy::Fault::none, FaultProxy::Direction::to_client, vb,
                  [this] { server_.kill_with(SIGKILL); });
    else
        proxy.arm(FaultProxy::Fault::corrupt_checksum, FaultProxy::Direction::to_server, vb);

    tool({"alert", "--db", db_, "--node", "ROOM101", "--text", "Evacuate wing A"});
    ASSERT_TRUE(wait_shown(1));
    ASSERT_TRUE(testsupport::eventually([&] { return proxy.fired(); }));
    if (kill) {
        ASSERT_TRUE(server_.restart());
    }
    // The record comes again and is recognised.
    ASSERT_TRUE(testsupport::eventually([] { return enginetest::logged("already carried out"); }))
        << server_.log();
    if (!kill) {
        EXPECT_NE(server_.log().find("not confirmed, it stays queued"), std::string::npos)
            << server_.log();
    }

    // Nothing lost: a later alert arrives, and the queue empties.
    // The sign may show its line again once the link is back (the node's
    // own, not a delivery): what is counted is what the server handed over.
    tool({"alert", "--db", db_, "--node", "ROOM101", "--text", "Wing A is clear", "--slot", "2"});
    ASSERT_TRUE(wait_delivered(2));
    EXPECT_EQ(roadtest::deliveries().at(1).lines, std::vector<std::string>{"2Wing A is clear"});
    EXPECT_TRUE(testsupport::eventually([&] {
        const auto q = servertest::run_tool({"queue", "--db", db_});
        return q.out.find("0 record(s) queued") != std::string::npos;
    }));
    const std::vector<roadtest::Shown> delivered = roadtest::deliveries();
    EXPECT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered.at(0).lines, std::vector<std::string>{"1Evacuate wing A"});
    EXPECT_LE(shown_count() - delivered.size(), 1u);  // shown again at most once
}

INSTANTIATE_TEST_SUITE_P(Cuts, RoadCut,
                         ::testing::Values(Cut::kill_server, Cut::corrupt_next));

// A node's Alpha sign on a serial line (a pty standing in for COM1): a run
// sequence queued with the operator's send command reaches the sign through
// the running engine as one "E.SL" frame.
TEST_F(Road, ARunSequenceSentToANodesAlphaSignReachesItsLine) {
    testsupport::PtyPair line;
    enginetest::write_config("COM1_DEVICE " + line.port_path() + "\n");
    testsupport::FakeAlphaSign alpha(line);
    tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "ALPHA215C ", "--set",
          "dhc_comm_port=00", "--set", "dhc_atch_dev_adr=05", "--set", "dhc_deviceid=LOBBY"});
    start_engine();
    EXPECT_TRUE(server_.wait_log("node ROOM101: sync requested", 1, 30000)) << server_.log();
    ASSERT_TRUE(
        testsupport::eventually([] { return enginetest::logged("load_hardware returns LOBBY"); }));

    tool({"send", "--db", db_, "--code", "VB", "--device", "LOBBY", "--set", "dwc_message_type=8",
          "--set", "dwc_sequence=ABC"});
    ASSERT_TRUE(testsupport::eventually([&] { return !alpha.frames_with("E.SLABC").empty(); }))
        << server_.log();
    // The node's sync clears the sign first (its own run sequence "A"); the
    // sequence sent arrives once.
    const auto frames = alpha.frames_with("E.SLABC");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].text,
              "Z05\x02"
              "E.SLABC");
    EXPECT_FALSE(enginetest::logged("UNKNOWN command"));
}

// A sign behind a terminal-server port where nothing listens yet: the
// node's connect fails, the server hears the sign's system alert and that it
// is not connected; a failure within the alert interval raises no second
// alert; once the port listens, the node's retry a minute later (on the
// engine's clock) opens it and the server hears it is connected; the
// alert clears once the sign takes a write, not at the open.
// The node's port handling alone: the server answers the syncs itself, so
// that no sign set-up of the server's engine travels to the sign meanwhile.
class RoadWithoutEngine : public Road {
  protected:
    std::vector<std::string> server_arguments() const override { return {"--no-engine"}; }
};

TEST_F(RoadWithoutEngine, ASignThatCannotBeReachedAlertsOnceAndIsReopenedAMinuteLater) {
    enginetest::RefusingPort terminal_server;
    const auto added = servertest::run_tool(
        {"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "ALPHA215C ", "--set",
         "dhc_terminal_server_ip=127.0.0.1", "--set",
         "dhc_terminal_server_port=" + terminal_server.port(), "--set", "dhc_deviceid=LOBBY"});
    ASSERT_EQ(added.status, 0) << added.err;
    long recno = 0;
    ASSERT_EQ(std::sscanf(added.out.c_str(), "device %ld", &recno), 1) << added.out;
    const std::string device = "device " + std::to_string(recno);

    // The port layer's closing of the sign's port is logged under this label:
    // each failed connect shows as one line.
    std::ofstream(std::string(get_home_directory(nullptr, 0)) + "/tgbanner.diagnostic.level")
        << "LABEL=device_status\n";
    const std::string closed = "HardwareDisablePort() deviceid=LOBBY";
    platform::clock_set_fake(1'797'260'645);
    start_engine();
    ASSERT_TRUE(server_.wait_log(device + ": SYSTEM ALERT SIGN             ", 1, 30000))
        << server_.log();
    ASSERT_TRUE(server_.wait_log(device + " is not connected", 1, 30000)) << server_.log();

    // Another minute with the port still refused: the retry fails again,
    // quietly (the alert stays raised; the state is unchanged).
    // The node logs the close on its own thread, maybe after the server heard.
    ASSERT_TRUE(testsupport::eventually([&] { return enginetest::count_logged(closed) >= 1; }));
    const int failures = enginetest::count_logged(closed);
    platform::clock_advance_ms(61'000);
    ASSERT_TRUE(
        testsupport::eventually([&] { return enginetest::count_logged(closed) > failures; }));

    terminal_server.start_listening();
    platform::clock_advance_ms(61'000);
    ASSERT_TRUE(server_.wait_log(device + " is connected", 1, 30000)) << server_.log();
    EXPECT_TRUE(
        testsupport::eventually([] { return enginetest::logged("Port now active on ID:'LOBBY"); }));
    // The open alone says nothing of the sign behind the port: the alert
    // stays until the sign takes a write.
    EXPECT_FALSE(server_.wait_log(device + ": SYSTEM ALERT CLEAR", 1, 200)) << server_.log();

    // The reopened sign takes the next command: a run sequence sent to it
    // by its id reaches the terminal server's line as one frame. (The sync
    // the reopen asked for rebuilds the device, which connects afresh: every
    // connection that comes in is read.)
    tool({"send", "--db", db_, "--code", "VB", "--device", "LOBBY", "--set", "dwc_message_type=8",
          "--set", "dwc_sequence=ABC"});
    std::vector<int> lines;
    std::string received;
    EXPECT_TRUE(testsupport::eventually([&] {
        if (const int fd = terminal_server.accept_connection(0); fd >= 0) lines.push_back(fd);
        for (int fd : lines) {
            char buf[512];
            const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) received.append(buf, size_t(n));
        }
        return received.find("E.SLABC") != std::string::npos;
    })) << received;
    // The sign works again: its alert is cleared, once, and not raised again.
    EXPECT_TRUE(server_.wait_log(device + ": SYSTEM ALERT CLEAR", 1, 30000)) << server_.log();
    EXPECT_FALSE(server_.wait_log(device + ": SYSTEM ALERT CLEAR", 2, 200)) << server_.log();
    EXPECT_FALSE(server_.wait_log(device + ": SYSTEM ALERT SIGN", 2, 50)) << server_.log();
    EXPECT_FALSE(server_.wait_log(device + " is not connected", 2, 50)) << server_.log();
    for (int fd : lines) close(fd);
}

// The operator's "send" of a display command whose text carries an Alpha
// frame's control bytes is refused: nothing is queued, and the node's Alpha
// sign never gets the frame. (A frame the server builds with address "00"
// reaches the sign with its own address: NodeDeliveryRoad and
// MessageDisplayRoad.)
TEST_F(Road, AnOperatorsTextWithAFramesControlBytesNeverReachesTheAlphaSign) {
    testsupport::PtyPair line;
    enginetest::write_config("COM1_DEVICE " + line.port_path() + "\n");
    testsupport::FakeAlphaSign alpha(line);
    tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "ALPHA215C ", "--set",
          "dhc_comm_port=00", "--set", "dhc_atch_dev_adr=x1C", "--set", "dhc_deviceid=LOBBY"});
    start_engine();
    ASSERT_TRUE(
        testsupport::eventually([] { return enginetest::logged("load_hardware returns LOBBY"); }));
    const auto r =
        servertest::run_tool({"send", "--db", db_, "--code", "VB", "--device", "LOBBY", "--text",
                              "\x01Z00\x02"
                              "AAFIRE DRILL AT NOON\x04",
                              "--set", "dwc_message_type=4"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("send: the text holds a control character"), std::string::npos) << r.err;
    // Nothing of it was queued (the engine's own set-up of the sign may be).
    const auto q = servertest::run_tool({"queue", "--db", db_});
    EXPECT_EQ(q.status, 0) << q.err;
    EXPECT_EQ(q.out.find("FIRE DRILL"), std::string::npos) << q.out;
    EXPECT_TRUE(alpha.frames_with("FIRE DRILL").empty());
}

}  // namespace
