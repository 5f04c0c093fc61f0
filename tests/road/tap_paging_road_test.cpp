// The road of a page to a TAP paging terminal: tgserver on loopback, the
// engine on its banner thread, and a fake TAP terminal on the device end of
// COM1 (a pty pair). A page ("VP") queued with the server's command line for
// the transmitter reaches the terminal as a checksummed block between one
// log-on and one log-off; a second page waiting for the same node when the
// first is acknowledged is taken over while the terminal is still logged on,
// so that one log-on carries both, and neither page is sent twice.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/bridge/gui_bridge.h"
#include "engine/state/device_drivers.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/node_road_fixture.h"
#include "tests/road/sign_road.h"
#include "tests/server/server_harness.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_tap_terminal.h"
#include "tests/support/pty_pair.h"

namespace {

using testsupport::FakeTapTerminal;

// A TAP block as the terminal sees it: STX, pager id CR, text CR, ETX and
// the three checksum characters, CR.
std::string tap_block(const std::string& pager, const std::string& text,
                      const std::string& checksum) {
    return "\x02" + pager + "\r" + text + "\r\x03" + checksum + "\r";
}

class TapPagingRoad : public roadtest::SignRoad {
  protected:
    bool register_drivers() const override { return false; }
    // A single-page TAP transmitter on COM1 (open without verifying); the
    // server started and the engine running with it loaded.
    void start() {
        enginetest::write_config("COM1_DEVICE " + line.port_path() + "\n");
        tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "MOTOR TRNS", "--set",
              "dhc_comm_port=00", "--set", "dhc_deviceid=TX1"});
        serve_and_sync();
    }
    // A page for a numeric pager (kind 301) with the id 1234.
    void page(const std::string& text, const std::string& pin) {
        tool({"send", "--db", db_, "--code", "VP", "--device", "TX1", "--text", text, "--set",
              "dwc_data=" + pin, "--set", "dwc_guon_table=1234", "--set", "dwc_pid_or_pin=301"});
    }

    testsupport::PtyPair line;
};

TEST_F(TapPagingRoad, APageReachesATapTerminal) {
    start();
    FakeTapTerminal terminal(line);
    terminal.answer_by_default(FakeTapTerminal::Answer::ack_cr);
    page("HI", "PIN1");
    ASSERT_TRUE(testsupport::eventually([&] { return terminal.logoffs() == 1; })) << server_.log();
    EXPECT_TRUE(
        testsupport::eventually([] { return enginetest::logged("PAGE OK           PIN=PIN1"); }));
    EXPECT_TRUE(queue_empty()) << queue();
    settle([&] { return terminal.idle(); });
    EXPECT_EQ(terminal.logons(), 1);
    EXPECT_EQ(terminal.logoffs(), 1);
    EXPECT_EQ(terminal.blocks(), std::vector<std::string>{tap_block("1234", "HI", "17:")});
    EXPECT_EQ(enginetest::count_logged("PAGE OK           PIN=PIN1"), 1);
}

// Both pages are queued before the terminal answers: the node takes the
// first from its poll and, once the terminal has acknowledged it, asks the
// server for the next record and pages it on the same log-on.
TEST_F(TapPagingRoad, ASecondQueuedPageIsTakenOverWhileLoggedOn) {
    start();
    page("ONE", "PIN1");
    page("TWO", "PIN2");
    FakeTapTerminal terminal(line);
    terminal.answer_by_default(FakeTapTerminal::Answer::ack_cr);
    ASSERT_TRUE(testsupport::eventually([&] { return terminal.logoffs() >= 1; })) << server_.log();
    EXPECT_TRUE(testsupport::eventually([] {
        return enginetest::logged("PAGE OK           PIN=PIN1") &&
               enginetest::logged("PAGE OK           PIN=PIN2");
    })) << server_.log();
    EXPECT_TRUE(queue_empty()) << queue();
    settle([&] { return terminal.idle(); });
    EXPECT_EQ(terminal.logons(), 1);
    EXPECT_EQ(terminal.logoffs(), 1);
    const std::vector<std::string> blocks = terminal.blocks();
    ASSERT_EQ(blocks.size(), 2u) << testing::PrintToString(blocks);
    EXPECT_NE(blocks[0].find("\x02"
                             "1234\rONE\r\x03"),
              std::string::npos);
    EXPECT_NE(blocks[1].find("\x02"
                             "1234\rTWO\r\x03"),
              std::string::npos);
    EXPECT_EQ(enginetest::count_logged("PAGE OK           PIN=PIN1"), 1);
    EXPECT_EQ(enginetest::count_logged("PAGE OK           PIN=PIN2"), 1);
}

}  // namespace

namespace {

// A record of another kind that the next-page look-up reaches is not lost:
// the server counts it as delivered, so the node keeps it and carries it out
// at the start of its next pass.
TEST_F(TapPagingRoad, AnotherRecordReachedDuringAPageCallIsCarriedOutNext) {
    start();
    page("ONE", "PIN1");
    tool({"send", "--db", db_, "--code", "ZZ", "--node", "ROOM101"});
    FakeTapTerminal terminal(line);
    terminal.answer_by_default(FakeTapTerminal::Answer::ack_cr);
    ASSERT_TRUE(testsupport::eventually([&] { return terminal.logoffs() >= 1; })) << server_.log();
    EXPECT_TRUE(testsupport::eventually([] {
        return enginetest::logged("kept from the last command is carried out now");
    })) << server_.log();
    EXPECT_TRUE(queue_empty()) << queue();
    settle([&] { return terminal.idle(); });
    EXPECT_EQ(terminal.logons(), 1);
    EXPECT_EQ(terminal.blocks().size(), 1u);
    EXPECT_EQ(enginetest::count_logged("kept from the last command is carried out now"), 1);
}

}  // namespace
