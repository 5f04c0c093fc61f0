// The road of a page to a TAP paging terminal: tgserver on loopback, the
// engine on its banner thread, and a fake TAP terminal on the device end of
// COM1 (a pty pair) that refuses what a terminal refuses (bytes before a
// block, a bad checksum). A page ("VP") queued with the server's command
// line for the transmitter reaches the terminal as a checksummed block
// between one log-on and one log-off; a second page waiting for the same
// node when the first is acknowledged is taken over while the terminal is
// still logged on, so that one log-on carries both, and neither page is sent
// twice, also when the terminal's acknowledgement comes in two pieces. Pages
// that fail because the terminal's line dropped during the call go, once
// each, when it returns. Pages for a second terminal that the look-ups of
// one pass reach each reach that terminal once, none lost.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/bridge/gui_bridge.h"
#include "engine/state/device_drivers.h"
#include "platform/clock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/node_road_fixture.h"
#include "tests/road/sign_road.h"
#include "tests/server/server_harness.h"
#include "tests/support/clock_driver.h"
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
        add_transmitter();
        serve_and_sync();
    }
    void add_transmitter() {
        enginetest::write_config("COM1_DEVICE " + line.port_path() + "\n");
        tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "MOTOR TRNS", "--set",
              "dhc_comm_port=00", "--set", "dhc_deviceid=TX1"});
    }
    // A page for a numeric pager (kind 301) with the id 1234.
    void page(const std::string& text, const std::string& pin) { page_to("TX1", text, pin); }
    void page_to(const std::string& device, const std::string& text, const std::string& pin) {
        tool(page_arguments(device, text, pin));
    }
    // A page queued before the node connects: it waits for the node, and
    // the command says so (exit 1: no device is known to have it yet).
    void page_before_the_node(const std::string& device, const std::string& text,
                              const std::string& pin) {
        const servertest::ToolResult r = servertest::run_tool(page_arguments(device, text, pin));
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find(" " + device + " "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(" queued: node ROOM101 not connected\n"), std::string::npos) << r.out;
    }
    std::vector<std::string> page_arguments(const std::string& device, const std::string& text,
                                            const std::string& pin) {
        std::vector<std::string> args = {"send", "--db", db_, "--code", "VP", "--device", device};
        args.insert(args.end(), {"--text", text, "--set", "dwc_data=" + pin, "--set",
                                 "dwc_guon_table=1234", "--set", "dwc_pid_or_pin=301"});
        return args;
    }

    // TX1 and TX2 on COM1 (the line) and COM3, both ports named in the
    // node's configuration: TX1 on COM1 and TX2 on COM3, or the other way.
    void add_two_transmitters(testsupport::PtyPair& com3, bool tx1_on_com1) {
        enginetest::write_config("COM1_DEVICE " + line.port_path() + "\nCOM3_DEVICE " +
                                 com3.port_path() + "\n");
        tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "MOTOR TRNS", "--set",
              tx1_on_com1 ? "dhc_comm_port=00" : "dhc_comm_port=02", "--set",
              "dhc_deviceid=TX1"});
        tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "MOTOR TRNS", "--set",
              tx1_on_com1 ? "dhc_comm_port=02" : "dhc_comm_port=00", "--set",
              "dhc_deviceid=TX2"});
    }
    // The page texts of the blocks a terminal took, in order.
    static std::vector<std::string> texts(const FakeTapTerminal& t) {
        std::vector<std::string> out;
        for (const std::string& b : t.blocks()) out.push_back(b.substr(6, b.find('\x03') - 7));
        return out;
    }

    void two_pages_on_one_logon(FakeTapTerminal::Answer acknowledgement);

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
    EXPECT_TRUE(terminal.faults().empty()) << testing::PrintToString(terminal.faults());
}

// Both pages are queued before the node starts: the node takes the first
// from its poll and, once the terminal has acknowledged it, asks the server
// for the next record and pages it on the same log-on. Whatever the
// terminal's acknowledgement is, each page goes once. The node's clock moves
// with its waits, so a wait for the terminal's answer ends on the terminal's
// silence however slowly this machine runs: an acknowledgement whose CR comes
// late is read in two pieces.
void TapPagingRoad::two_pages_on_one_logon(FakeTapTerminal::Answer acknowledgement) {
    FakeTapTerminal terminal(line);
    terminal.answer_by_default(acknowledgement);
    platform::clock_set_fake(1'797'260'645);
    testsupport::ClockDriver clock([&] { return terminal.idle(); }, roadtest::kNodeClockStepMs);
    add_transmitter();
    page_before_the_node("TX1", "ONE", "PIN1");
    page_before_the_node("TX1", "TWO", "PIN2");
    serve_and_sync();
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
    EXPECT_FALSE(enginetest::logged("TAP error retry"))
        << roadtest::joined(enginetest::log_lines());
    EXPECT_TRUE(terminal.faults().empty()) << testing::PrintToString(terminal.faults());
}

TEST_F(TapPagingRoad, ASecondQueuedPageIsTakenOverWhileLoggedOn) {
    two_pages_on_one_logon(FakeTapTerminal::Answer::ack_cr);
}

// The terminal writes its acknowledgement in two pieces, the CR after the
// node's wait for it has ended on the terminal's silence: still one
// acknowledgement, and no page goes twice.
TEST_F(TapPagingRoad, AnAcknowledgementWhoseReturnComesLateSendsEachPageOnce) {
    two_pages_on_one_logon(FakeTapTerminal::Answer::ack_late_cr);
}

}  // namespace

namespace {

// The terminal's line drops while the first of two queued pages waits for
// its acknowledgement: the page fails, and so does the second, which the
// call took over from the queue but could no longer send (its port closed).
// Both are kept; when the line returns the walk over closed ports opens the
// port and each goes once, in order. The node's clock moves with its waits,
// so the minute of the walk passes at once.
TEST_F(TapPagingRoad, PagesThatFailedWhenTheLineDroppedGoOnceWhenItReturns) {
    std::mutex lock;
    std::vector<std::string> blocks, faults;
    bool first_line = true;
    roadtest::SerialLine com1(root.file("com1"), [&](int fd) {
        FakeTapTerminal::Listener listener;
        listener.block = [&](const std::string& b) {
            std::lock_guard g(lock);
            blocks.push_back(b);
        };
        listener.fault = [&](const std::string& f) {
            std::lock_guard g(lock);
            faults.push_back(f);
        };
        auto terminal = std::make_unique<FakeTapTerminal>(fd, listener);
        terminal->answer_by_default(FakeTapTerminal::Answer::ack_cr);
        // The first line's terminal answers no block: it goes before it can.
        if (std::exchange(first_line, false))
            terminal->script(
                std::vector<FakeTapTerminal::Answer>(10, FakeTapTerminal::Answer::none));
        return std::unique_ptr<testsupport::LineFake>(std::move(terminal));
    });
    const auto texts = [&] {
        std::lock_guard g(lock);
        std::vector<std::string> out;
        for (const std::string& b : blocks) out.push_back(b.substr(6, b.find('\x03') - 7));
        return out;
    };
    platform::clock_set_fake(1'797'260'645);
    testsupport::ClockDriver clock([&] { return com1.idle(); }, roadtest::kNodeClockStepMs);
    enginetest::write_config("COM1_DEVICE " + com1.path() + "\n");
    tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "MOTOR TRNS", "--set",
          "dhc_comm_port=00", "--set", "dhc_deviceid=TX1"});
    page_before_the_node("TX1", "ONE", "PIN1");
    page_before_the_node("TX1", "TWO", "PIN2");
    serve_and_sync();
    ASSERT_TRUE(testsupport::eventually([&] { return !texts().empty(); })) << server_.log();
    com1.down();
    ASSERT_TRUE(testsupport::eventually([] {
        return enginetest::logged("PAGE KEPT for TX1 until its line is back, 2 waiting (TWO)");
    })) << roadtest::joined(enginetest::log_lines());
    const int64_t dropped = platform::clock_monotonic_ms();
    ASSERT_TRUE(
        testsupport::eventually([&] { return platform::clock_monotonic_ms() > dropped + 20'000; }));
    const size_t before = texts().size();
    com1.up();

    ASSERT_TRUE(testsupport::eventually([] {
        return enginetest::logged("PAGE OK           PIN=PIN1") &&
               enginetest::logged("PAGE OK           PIN=PIN2");
    })) << roadtest::joined(enginetest::log_lines());
    EXPECT_TRUE(queue_empty()) << queue();
    settle([&] { return com1.idle(); });
    const std::vector<std::string> all = texts();
    EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()),
              (std::vector<std::string>{"ONE", "TWO"}));
    EXPECT_EQ(enginetest::count_logged("PAGE OK           PIN=PIN1"), 1);
    EXPECT_EQ(enginetest::count_logged("PAGE OK           PIN=PIN2"), 1);
    std::lock_guard g(lock);
    EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
}

// A record of another kind that the next-page look-up reaches is not lost:
// the server counts it as delivered, so the node keeps it and carries it out
// at the start of its next pass. Whether the look-up reaches it depends on
// whether the server has looked at the file since the record was queued (on
// a loaded machine its look can come after the page call has ended); if it
// has not, the record goes at the node's next poll. Either way it is carried
// out once, after the page, and the page goes once.
TEST_F(TapPagingRoad, AnotherRecordReachedDuringAPageCallIsCarriedOutNext) {
    start();
    // Both are queued while the node is to be busy with the call: the
    // commands look once and return (what they say of the node depends on
    // how far it got, which this test does not ask), and the terminal
    // answers only from here on.
    std::vector<std::string> one = page_arguments("TX1", "ONE", "PIN1");
    one.insert(one.end(), {"--node-wait", "0"});
    const servertest::ToolResult paged = servertest::run_tool(one);
    EXPECT_EQ(paged.out.rfind("VP ", 0), 0u) << paged.out << paged.err;
    const servertest::ToolResult other = servertest::run_tool(
        {"send", "--db", db_, "--code", "ZZ", "--node", "ROOM101", "--node-wait", "0"});
    EXPECT_EQ(other.out.rfind("ZZ ", 0), 0u) << other.out << other.err;
    FakeTapTerminal terminal(line);
    terminal.answer_by_default(FakeTapTerminal::Answer::ack_cr);
    ASSERT_TRUE(testsupport::eventually([&] { return terminal.logoffs() >= 1; })) << server_.log();
    EXPECT_TRUE(queue_empty()) << queue();
    settle([&] { return terminal.idle(); });
    EXPECT_EQ(terminal.logons(), 1);
    EXPECT_EQ(terminal.blocks().size(), 1u);
    EXPECT_EQ(enginetest::count_logged("PAGE OK           PIN=PIN1"), 1);
    EXPECT_LE(enginetest::count_logged("kept from the last command is carried out now"), 1);
    EXPECT_FALSE(enginetest::logged("reached during a page call was not kept"));
}

// Two terminals: TX1 on COM1, whose first two pages go unanswered, and TX2
// on COM3, in one burst of pages queued before the node starts: ONE and TWO
// for TX1, A for TX2, THREE for TX1, B and C for TX2. The call of ONE takes
// TWO over; both fail and are kept, and the next-page look-up reaches A,
// which the node keeps for its next pass; the call of A reaches THREE, kept
// likewise. THREE's command first sends TX1's kept pages again, each in a
// call of its own: the first of those calls reaches B, and from then on the
// node holds B. A later call must not take C from the server while B is
// held, or C, counted as delivered, is lost. Each terminal gets each of its
// pages once, in order.
TEST_F(TapPagingRoad, PagesReachedWhileAnotherRecordIsHeldAreNotLost) {
    testsupport::PtyPair com3;
    FakeTapTerminal tx1(line), tx2(com3);
    tx1.script(std::vector<FakeTapTerminal::Answer>(12, FakeTapTerminal::Answer::none));
    tx1.answer_by_default(FakeTapTerminal::Answer::ack_cr);
    tx2.answer_by_default(FakeTapTerminal::Answer::ack_cr);
    platform::clock_set_fake(1'797'260'645);
    testsupport::ClockDriver clock([&] { return tx1.idle() && tx2.idle(); },
                                   roadtest::kNodeClockStepMs);
    add_two_transmitters(com3, true);
    const std::string a = "EVACUATE HALL A - USE THE STAIRS", b = "EVACUATE HALL B - USE EXIT 4",
                      c = "HALL C: SHELTER IN PLACE";
    page_before_the_node("TX1", "ONE", "PIN1");
    page_before_the_node("TX1", "TWO", "PIN2");
    page_before_the_node("TX2", a, "PIN3");
    page_before_the_node("TX1", "THREE", "PIN4");
    page_before_the_node("TX2", b, "PIN5");
    page_before_the_node("TX2", c, "PIN6");
    serve_and_sync();

    ASSERT_TRUE(testsupport::eventually([&] {
        return enginetest::logged("PAGE OK           PIN=PIN4") && tx2.logoffs() >= 2;
    })) << node_log();
    settle([&] { return tx1.idle() && tx2.idle(); });
    EXPECT_TRUE(queue_empty()) << queue();
    EXPECT_EQ(texts(tx2), (std::vector<std::string>{a, b, c})) << node_log();
    const std::vector<std::string> on_tx1 = texts(tx1);
    ASSERT_EQ(on_tx1.size(), 15u) << testing::PrintToString(on_tx1);
    EXPECT_EQ(std::vector<std::string>(on_tx1.end() - 3, on_tx1.end()),
              (std::vector<std::string>{"ONE", "TWO", "THREE"}));
    EXPECT_TRUE(tx1.faults().empty()) << testing::PrintToString(tx1.faults());
    EXPECT_TRUE(tx2.faults().empty()) << testing::PrintToString(tx2.faults());
}

}  // namespace

namespace {

// Two TAP terminals on two ports of the node, COM3 and COM1: the operator's
// page through `send --device` carries the port of the device's record, by
// which the node finds the transmitter, so each page reaches its own
// terminal's line and no other. A page the node could not route (the port
// given is another, no device at all) is refused with the reason and nothing
// is queued: no terminal is dialled, the queue stays empty. (A device that
// is no transmitter: device_commands_test.)
TEST_F(TapPagingRoad, APageThroughSendReachesTheTransmitterOnItsOwnPort) {
    testsupport::PtyPair com3;
    add_two_transmitters(com3, false);
    FakeTapTerminal on_com3(com3), on_com1(line);
    on_com3.answer_by_default(FakeTapTerminal::Answer::ack_cr);
    on_com1.answer_by_default(FakeTapTerminal::Answer::ack_cr);
    serve_and_sync();
    const auto idle = [&] { return on_com3.idle() && on_com1.idle(); };

    const std::string east = "FIRE ALARM EAST WING 2ND FLOOR - LEAVE BY STAIR B";
    const std::string west = "WATER LEAK WEST WING BASEMENT - CALL FACILITIES";
    page_to("TX1", east, "PIN3");
    page_to("TX2", west, "PIN1");
    ASSERT_TRUE(testsupport::eventually([&] {
        return on_com3.logoffs() == 1 && on_com1.logoffs() == 1;
    })) << "COM3 blocks: "
        << testing::PrintToString(on_com3.blocks()) << "\nnode:\n"
        << node_log();
    settle(idle);
    EXPECT_EQ(texts(on_com3), std::vector<std::string>{east});
    EXPECT_EQ(texts(on_com1), std::vector<std::string>{west});
    EXPECT_FALSE(enginetest::logged("NO TRANSMITTER FOUND"));

    // Pages the node could not route: each refused, nothing queued.
    struct Unroutable {
        std::vector<std::string> arguments;
        const char* reason;
    };
    std::vector<std::string> other_port = page_arguments("TX1", east, "PIN3");
    other_port.insert(other_port.end(), {"--set", "dwc_comm_port=4"});
    const Unroutable cases[] = {
        {other_port, "has no paging transmitter of record number 1 and dhc_comm_port 04"},
        {{"send", "--db", db_, "--code", "VP", "--node", "ROOM101", "--text", east},
         "has no paging transmitter of record number 0"},
    };
    for (const Unroutable& c : cases) {
        const servertest::ToolResult r = servertest::run_tool(c.arguments);
        EXPECT_EQ(r.status, 1) << testing::PrintToString(c.arguments) << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing was queued"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(queue_empty()) << queue();
    settle(idle);
    EXPECT_EQ(on_com3.logons() + on_com1.logons(), 2);
    EXPECT_EQ(texts(on_com3).size() + texts(on_com1).size(), 2u);
    EXPECT_TRUE(on_com3.faults().empty()) << testing::PrintToString(on_com3.faults());
    EXPECT_TRUE(on_com1.faults().empty()) << testing::PrintToString(on_com1.faults());
}

}  // namespace
