// The road of an alert to the serial signs: tgserver on loopback, the engine
// on its banner thread with the drivers' library registered, and a fake sign
// of each kind on the device end of COM1 (a pty pair). An alert queued with
// the server's command line reaches the sign through the node as the sign's
// own frames; a Prolite sign that reports full memory is reset and the node
// asks the server for its messages again; a verifying Prolite sign that
// falls silent gets its port closed, the system alert raised and a reopen
// on the closed-port walk, after which the next alert reaches it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "drivers/drivers.h"
#include "drivers/signs/hx_sign.h"
#include "drivers/signs/prolite_sign.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/state/device_drivers.h"
#include "platform/clock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/node_road_fixture.h"
#include "tests/road/sign_road.h"
#include "tests/server/server_harness.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_serial_sign.h"
#include "tests/support/http_server.h"
#include "tests/support/pty_pair.h"
#include "tests/support/sign_protocols.h"

namespace {

using testsupport::FakeSerialSign;

const std::string ESC = "\x1b";

using roadtest::kNodeClockStepMs;

bool frame_came(FakeSerialSign& sign, const std::string& frame) {
    return testsupport::eventually([&] {
        for (const std::string& f : sign.frames())
            if (f.find(frame) != std::string::npos) return true;
        return false;
    });
}

class SignDriversRoad : public roadtest::SignRoad {
  protected:
    // The sign on COM1 at the address; the server started and the engine
    // running with it loaded.
    void start(const std::string& kind, const std::string& address, const std::string& extra = "",
               std::vector<std::string> sets = {"dhc_comm_port=00"},
               const std::vector<std::string>& serve = {}) {
        enginetest::write_config(extra + "COM1_DEVICE " + line.port_path() + "\n");
        std::vector<std::string> args = {"device", "add",  "--db", db_,
                                         "--node", "ROOM101", "--kind", kind,
                                         "--set",  "dhc_atch_dev_adr=" + address, "--set",
                                         "dhc_deviceid=LOBBY"};
        for (const std::string& s : sets) {
            args.push_back("--set");
            args.push_back(s);
        }
        tool(args);
        serve_and_sync(serve);
    }
    // Sends LOBBY a display command and waits for the node to take it; the
    // report must say it shown.
    void send(const std::string& text, int type, const std::string& sequence) {
        tool(send_arguments(text, type, sequence));
    }
    // The same, the report as it came: a sign in trouble is not shown it.
    servertest::ToolResult sent(const std::string& text, int type, const std::string& sequence) {
        return servertest::run_tool(
            servertest::waiting_for_the_node(send_arguments(text, type, sequence)));
    }
    std::vector<std::string> send_arguments(const std::string& text, int type,
                                            const std::string& sequence) {
        return {"send",  "--db",   db_,  "--code",
                "VB",    "--device", "LOBBY", "--text",
                text,    "--set",  "dwc_message_type=" + std::to_string(type),
                "--set", "dwc_sequence=" + sequence};
    }

    testsupport::PtyPair line;
};

TEST_F(SignDriversRoad, AnAlertReachesAnHXSign) {
    FakeSerialSign hx(line.device(), FakeSerialSign::ends_with_any({"\x04"}),
                      [](const std::string&) { return std::string("\x04"); });
    start(" HX", "x1A");
    send("HI", 4, "0");
    EXPECT_TRUE(frame_came(hx, std::string(5, '\0') +
                                   "\x01" "FF1A\x02" "AAI27F00000000HI\x03" "0390\x04"))
        << testing::PrintToString(hx.bytes()) << server_.log();
    EXPECT_TRUE(frame_came(hx, "\x01" "FF1A\x02" "WFFA\x03" "0129\x04"));
}

TEST_F(SignDriversRoad, AnAlertReachesAProliteSignAndAFullSignIsResetAndResynced) {
    int pages = 0;
    FakeSerialSign pro(line.device(), FakeSerialSign::ends_with_any({"\r\n"}),
                       [&](const std::string& frame) {
                           // Full memory at the first page write, then taken.
                           if (frame.find("<PA>") != std::string::npos && pages++ == 0)
                               return std::string("<ID05>F\r\n");
                           return std::string("<ID05>S\r\n");
                       });
    start("PROL TCII ", "05", "", {"dhc_comm_port=00", "dhc_verify=1"});
    send("HELLO", 4, "0");
    EXPECT_TRUE(frame_came(pro, "<ID05><PA>HELLO<FZ>A\r\n")) << server_.log();
    EXPECT_TRUE(frame_came(pro, "<ID05><RST>\r\n"));
    EXPECT_TRUE(frame_came(pro, "<ID05><RPA>\r\n"));
    EXPECT_TRUE(server_.wait_log("node ROOM101: sync requested", 2, 30000)) << server_.log();
}

TEST_F(SignDriversRoad, AnAlertReachesAnRcdSign) {
    FakeSerialSign rcd(line.device(), FakeSerialSign::rcd_frames(), nullptr);
    start("RC8196    ", "01");
    send("AB", 4, "0");
    EXPECT_TRUE(frame_came(rcd, "\xB1\x01\x80\x07\x0B\x48\x09\x41\x42\x0C\x48\x33"))
        << server_.log();
}

// A clear (message type 2) of an RCD sign whose record names several slots
// writes page H empty and runs it alone: the sign, which checks what it
// receives, shows nothing of the alert it had.
TEST_F(SignDriversRoad, AnRcdClearRunsItsEmptyPageAlone) {
    testsupport::SignProtocol rcd(testsupport::SignProtocol::Family::rcd, 1);
    FakeSerialSign sign(line.device(), rcd.splitter(), rcd.responder());
    start("RC8196    ", "01");
    send("AB", 4, "0");
    ASSERT_TRUE(testsupport::eventually([&] { return rcd.shows("AB"); }))
        << testing::PrintToString(rcd.runs()) << server_.log();
    send(" ", 2, "01");
    EXPECT_TRUE(testsupport::eventually([&] {
        return !rcd.runs().empty() && rcd.runs().back() == "H" && !rcd.shows("AB");
    })) << testing::PrintToString(rcd.runs()) << testing::PrintToString(rcd.faults());
    settle([&] { return sign.idle(); });
    EXPECT_TRUE(rcd.faults().empty()) << testing::PrintToString(rcd.faults());
}

TEST_F(SignDriversRoad, AnAlertReachesASunriseSignWithTheRunSequence) {
    FakeSerialSign exl(line.device(), FakeSerialSign::ends_with_any({"\x1A", "EXIT\r"}),
                       [](const std::string&) { return std::string("EXL>>>"); });
    start("EXL-3000  ", "02");
    send("HELLO", 4, "0");
    send(" ", 8, "0");
    EXPECT_TRUE(frame_came(exl, std::string("\x10\x08\x09\x0B\x02") +
                                    "\rRECEIVE\r\x01^L65534^n^iHELLO^^E^B\x1A"))
        << server_.log();
}

// A Daktronics sign cannot be given alerts: not a byte reaches its line,
// and the operators learn it from the sign's system alert, raised at its
// first write (the node's clear): `tgserver devices` shows the sign in alarm
// (status 2).
TEST_F(SignDriversRoad, ADaktronicsSignGetsNothingAndTheServerHearsItsSystemAlert) {
    start(" DAK GAL  ", "01");
    // The node took it, and the sign's report says it cannot show it.
    const servertest::ToolResult hello = sent("HELLO", 4, "0");
    EXPECT_EQ(hello.status, 1) << hello.out << hello.err;
    EXPECT_NE(hello.out.find(" LOBBY "), std::string::npos) << hello.out;
    EXPECT_NE(hello.out.find(" in trouble: 2 Trouble"), std::string::npos) << hello.out;
    EXPECT_EQ(hello.out.find(" shown"), std::string::npos) << hello.out;
    EXPECT_TRUE(testsupport::eventually([&] { return alarm_status("ROOM101", "LOBBY") == 2; }))
        << servertest::run_tool({"devices", "--db", db_, "--node", "ROOM101"}).out
        << server_.log() << node_log();
    settle();
    EXPECT_EQ(alarm_status("ROOM101", "LOBBY"), 2);
    EXPECT_EQ(line.device_read(), "");
}

// A verifying Prolite sign that falls silent: after PROLITE_TIMEOUT the
// port is closed and the system alert goes to the server; the closed-port
// walk a minute later (the engine's clock, moved by its waits) opens it again and the
// next alert reaches the sign.
TEST_F(SignDriversRoad, ASilentProliteSignIsClosedAlertedReopenedAndServedAgain) {
    std::atomic<bool> silent{false};  // the sign's thread reads it
    FakeSerialSign pro(line.device(), FakeSerialSign::ends_with_any({"\r\n"}),
                       [&](const std::string&) {
                           return silent ? std::string() : std::string("<ID05>S\r\n");
                       });
    platform::clock_set_fake(1'797'260'645);
    testsupport::ClockDriver clock([&] { return pro.idle(); }, kNodeClockStepMs);
    // The server answers the sync itself: the sign set-up of the server's
    // engine would reach the sign after it fell silent.
    start("PROL TCII ", "05", "PROLITE_TIMEOUT 2\n", {"dhc_comm_port=00", "dhc_verify=1"},
          {"--no-engine"});
    ASSERT_TRUE(server_.wait_log("node ROOM101: sync requested", 1, 30000)) << server_.log();
    silent = true;
    // The node took FIRST, wrote it and heard nothing: the sign is in
    // trouble, not shown it.
    const servertest::ToolResult first = sent("FIRST", 4, "0");
    EXPECT_EQ(first.status, 1) << first.out << first.err;
    EXPECT_NE(first.out.find(" in trouble: 2 Trouble"), std::string::npos) << first.out;
    ASSERT_TRUE(frame_came(pro, "<ID05><PA>FIRST<FZ>A\r\n"));
    ASSERT_TRUE(testsupport::eventually(
        [] { return enginetest::logged("prolite_read_response() Timeout"); }));
    // Without an engine the server keeps the alert queued for its node.
    EXPECT_TRUE(testsupport::eventually([&] {
        const std::string q = queue();
        return q.find("TGSERVER        sA") != std::string::npos &&
               q.find("SYSTEM ALERT SIGN") != std::string::npos;
    })) << queue()
        << server_.log();
    silent = false;
    ASSERT_TRUE(testsupport::eventually(
        [] { return enginetest::logged("Port now active on ID:'LOBBY"); }));
    // The reopen asks for a sync, which rebuilds the device.
    ASSERT_TRUE(testsupport::eventually(
        [] { return enginetest::count_logged("Hardware SYNC complete") >= 2; }));
    send("SECOND", 4, "0");
    EXPECT_TRUE(frame_came(pro, "<ID05><PA>SECOND<FZ>A\r\n")) << server_.log();
}

// An HX sign behind a terminal server that drops the connection: the next
// delivery fails to write, the port is closed and the system alert raised;
// the closed-port walk connects again and the next alert reaches the sign.
TEST_F(SignDriversRoad, AnHXSignWhoseTerminalServerDropsIsReconnectedAndServedAgain) {
    roadtest::TerminalServer ts(FakeSerialSign::ends_with_any({"\x04"}),
                                [](const std::string&) { return std::string("\x04"); });
    platform::clock_set_fake(1'797'260'645);
    testsupport::ClockDriver clock([&] { return ts.idle(); }, kNodeClockStepMs);
    start(" HX", "01", "",
          {"dhc_terminal_server_ip=127.0.0.1", "dhc_terminal_server_port=" + ts.port()});
    ASSERT_TRUE(testsupport::eventually([&] { return ts.connections() >= 1; }));
    send("ONE", 4, "0");
    ASSERT_TRUE(testsupport::eventually([&] { return ts.any_frame("AAI27F00000000ONE"); }));
    const int connections = ts.connections();
    ts.drop();
    // The node notices the drop (a write or a wait for the sign's answer
    // fails, or its watch over open lines sees the hang-up first), closes
    // the line and connects again.
    // Whether a TWO met the line down (the sign in trouble) or a new
    // connection is the race of the drop, so its report is not asked.
    ASSERT_TRUE(testsupport::eventually([&] {
        sent("TWO", 4, "0");
        return testsupport::eventually([&] { return ts.connections() > connections; },
                                       std::chrono::seconds(2));
    })) << server_.log();
    // The server heard of it: the operator sees the sign's line lost.
    EXPECT_TRUE(server_.wait_log(" is not connected", 1, 60000)) << server_.log();
    ASSERT_TRUE(testsupport::eventually(
        [] { return enginetest::count_logged("Hardware SYNC complete") >= 2; }));
    // The reopen's sync rebuilds the device, which may connect afresh:
    // every connection that comes in is served.
    EXPECT_TRUE(testsupport::eventually([&] {
        sent("THREE", 4, "0");
        return testsupport::eventually([&] { return ts.any_frame("THREE"); },
                                       std::chrono::seconds(3));
    }));
}

// An AND IP speaker sign on loopback: the slot text is kept, the run
// sequence sends the page and then the flashers, over HTTP. The node's clock
// is moved by its own waits: a request that a loaded machine let time out is
// sent again by the retry walk a minute later on that clock, not on the
// machine's, so the test's bound never races the product's minute.
TEST_F(SignDriversRoad, AnAlertReachesAnIPSpeakerSign) {
    testsupport::HttpServer speaker(
        [](const std::string&) { return testsupport::HttpReply::make(200, "OK"); });
    platform::clock_set_fake(1'797'260'645);
    testsupport::ClockDriver clock(nullptr, kNodeClockStepMs);
    start("AND IP SGN", "00", "",
          {"dhc_terminal_server_ip=127.0.0.1",
           "dhc_terminal_server_port=" + std::to_string(speaker.port())});
    send("Hello World", 4, "0");
    send(" ", 8, "0");
    const auto reached = [&](const std::string& part) {
        return testsupport::eventually([&] {
            for (const std::string& t : speaker.targets())
                if (t.find(part) != std::string::npos) return true;
            return false;
        });
    };
    EXPECT_TRUE(reached("&text={color=red}{bgcolor=black}Hello+World")) << server_.log();
    EXPECT_TRUE(reached("/setflashers?&password=&val=000&brightness=full"));
}

}  // namespace
