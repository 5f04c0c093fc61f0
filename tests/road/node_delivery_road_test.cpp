// The road of a delivery from the server's side to a node's devices:
// tgserver on loopback serves node DESK1, whose engine runs on its banner
// thread here; the server's side is tg_deliver_tool, which opens the store
// tgserver serves and calls send_to_banner_node for a device of DESK1. What
// it queues is handed out by tgserver to the node and reaches the device's
// bytes exactly once: an Alpha sign on one pty ("VB" as its frame), and a
// pager on route 2 behind a TAP terminal on another pty ("VP" as a TAP block).
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "drivers/drivers.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/device_drivers.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/node_road_fixture.h"
#include "tests/server/server_harness.h"
#include "tests/support/child_wait.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_alpha_sign.h"
#include "tests/support/fake_tap_terminal.h"
#include "tests/support/pty_pair.h"

namespace {

// The lines the virtual sign showed (the desktop's display bridge).
std::mutex g_lock;
std::vector<std::string> g_shown;

void record_display(_hardware* device, const char* letters, int) {
    std::lock_guard g(g_lock);
    for (const char* p = letters; *p; ++p)
        if (const char* line = hardware_slot_line(device, *p - '0'); *p >= '0' && *p < 'K' && line)
            g_shown.emplace_back(line);
}

std::vector<std::string> shown() {
    std::lock_guard g(g_lock);
    return g_shown;
}

// A faulty display: it shows each text once more on the node's next pass,
// when the server's next keep-alive reaches it, as a late retry that should
// not happen would: on the engine's thread, after the node has confirmed
// the record and the server has taken it off its queue.
std::mutex g_late_lock;
struct LateRepeat {
    bool armed = false;
    _hardware* device = nullptr;
    std::string letters;
    int flags = 0;
} g_late;

void record_display_late_twice(_hardware* device, const char* letters, int flags) {
    record_display(device, letters, flags);
    std::lock_guard g(g_late_lock);
    g_late = {true, device, letters, flags};
}

void repeat_on_keep_alive(const char* line) {
    if (!std::strstr(line, "Client keep alive.")) return;
    LateRepeat repeat;
    {
        std::lock_guard g(g_late_lock);
        if (!g_late.armed) return;
        repeat = g_late;
        g_late.armed = false;
    }
    record_display(repeat.device, repeat.letters.c_str(), repeat.flags);
}

// Runs the delivery tool and answers its exit code.
int deliver(const std::vector<std::string>& args) {
    std::vector<std::string> all = {TG_DELIVER_TOOL_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = -1;
    testsupport::reap_child(pid, &status, "the delivery tool");
    return testsupport::exit_code(status);
}

class NodeDeliveryRoad : public roadtest::NodeRoad {
  protected:
    void SetUp() override {
        NodeRoad::SetUp();
        {
            std::lock_guard g(g_lock);
            g_shown.clear();
        }
        {
            std::lock_guard g(g_late_lock);
            g_late = {};
        }
        GuiBridge bridge{};
        bridge.virtual_sign_display = record_display;
        gui_bridge_register(bridge);
    }
    void start() { serve_and_sync(); }
    int send(const std::string& device, const std::string& text, int times = 1) {
        return deliver({"--db", db_, "--root", root.file("server_side"), "--device", device,
                        "--text", text, "--times", std::to_string(times)});
    }
};

TEST_F(NodeDeliveryRoad, ATextForANodesAlphaSignArrivesOnceAsItsFrame) {
    testsupport::PtyPair line;
    enginetest::write_config("COM1_DEVICE " + line.port_path() + "\n");
    testsupport::FakeAlphaSign alpha(line);
    tool({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "ALPHA215C ", "--set",
          "dhc_comm_port=00", "--set", "dhc_atch_dev_adr=x1C", "--set", "dhc_deviceid=LOBBY"});
    start();
    ASSERT_EQ(send("LOBBY",
                   "\x01Z00\x02"
                   "AAFIRE DRILL AT NOON\x04"),
              0);
    ASSERT_TRUE(testsupport::eventually([&] { return !alpha.frames_with("FIRE DRILL").empty(); }))
        << server_.log();
    EXPECT_TRUE(queue_empty()) << queue();
    settle();
    const auto frames = alpha.frames_with("FIRE DRILL");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].text,
              "Z1C\x02"
              "AAFIRE DRILL AT NOON");
}

TEST_F(NodeDeliveryRoad, APageForAPagerOnRoute2ArrivesOnceAsATapBlock) {
    testsupport::PtyPair line;
    enginetest::write_config("COM1_DEVICE " + line.port_path() + "\n");
    tool({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "MOTOR TRNS", "--set",
          "dhc_comm_port=00", "--set", "dhc_deviceid=TX1"});
    // A sign paged through the transmitter: pager id, phone and transmitter.
    tool({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "BETA-BRITE", "--set",
          "dhc_pager_id=1234", "--set", "dhc_pager_phone=5551234", "--set", "dhc_transmitter=TX1",
          "--set", "dhc_char_limit=80", "--set", "dhc_deviceid=PAGER1"});
    // The server answers the sync itself: the set-up the server's engine
    // sends a paged sign would travel as pages of their own.
    serve_and_sync({"--no-engine"});
    testsupport::FakeTapTerminal terminal(line);
    terminal.answer_by_default(testsupport::FakeTapTerminal::Answer::ack_cr);
    ASSERT_EQ(send("PAGER1", "HELLO"), 0);
    ASSERT_TRUE(testsupport::eventually([&] { return terminal.logoffs() == 1; })) << server_.log();
    EXPECT_TRUE(queue_empty()) << queue();
    settle([&] { return terminal.idle(); });
    const std::vector<std::string> blocks = terminal.blocks();
    ASSERT_EQ(blocks.size(), 1u) << testing::PrintToString(blocks);
    // The page head "7000" and the text, the control bytes between them in
    // the terminal's own escapes.
    EXPECT_EQ(blocks[0].rfind("\x02"
                              "1234\r7000",
                              0),
              0u)
        << testing::PrintToString(blocks[0]);
    EXPECT_NE(blocks[0].find("HELLO\r\x03"), std::string::npos)
        << testing::PrintToString(blocks[0]);
}

// The desktop's own virtual sign, an encrypted ticker display: its text
// travels scrambled behind its line letter and is shown once, in clear.
TEST_F(NodeDeliveryRoad, ATextForTheVirtualSignIsShownOnce) {
    tool({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN", "--set",
          "dhc_deviceid=DESKSIGN"});
    start();
    ASSERT_EQ(send("DESKSIGN", "1FIRE IN HALL B"), 0);
    ASSERT_TRUE(testsupport::eventually([] { return !shown().empty(); })) << server_.log();
    EXPECT_TRUE(queue_empty()) << queue();
    settle();
    EXPECT_EQ(shown(), std::vector<std::string>{"1FIRE IN HALL B"});
    EXPECT_TRUE(enginetest::logged("ENCRYPTED"));
}

// The exactly-once count itself: a duplicate that comes only on the node's
// pass after the record was confirmed (the server's queue is empty by then,
// the server holds the node's next poll and the node sleeps in it) is still
// counted, because the count waits until the node has come back with one
// more request.
TEST_F(NodeDeliveryRoad, ADuplicateOnTheNodesNextPassIsCaughtByTheExactlyOnceCount) {
    enginetest::write_config("BANNER_DEBUG 1\n");  // the node logs each keep-alive
    enginetest::on_log_line(repeat_on_keep_alive);
    GuiBridge bridge{};
    bridge.virtual_sign_display = record_display_late_twice;
    gui_bridge_register(bridge);
    tool({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN", "--set",
          "dhc_deviceid=DESKSIGN"});
    start();
    ASSERT_EQ(send("DESKSIGN", "1FIRE IN HALL B"), 0);
    ASSERT_TRUE(testsupport::eventually([] { return !shown().empty(); })) << server_.log();
    settle();
    EXPECT_EQ(shown(), (std::vector<std::string>{"1FIRE IN HALL B", "1FIRE IN HALL B"}));
}

}  // namespace
