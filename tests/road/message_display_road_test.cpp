// The road of a launched message from the server's display to a node's sign
// and back off it: tgserver on loopback serves node DESK1, whose engine runs
// on its banner thread here with an Alpha sign on a pty; the server's side is
// tg_display_tool, which opens the store tgserver serves, files a message for
// a visual group holding the sign and runs display_message. The "VB" it
// queues reaches the node, which writes the message's frame to the sign; when
// the tool then stops the message, the server clears the sign, whose file then
// holds the default text in its place.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "drivers/drivers.h"
#include "engine/state/device_drivers.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/node_road_fixture.h"
#include "tests/road/sign_road.h"
#include "tests/server/server_harness.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_alpha_sign.h"
#include "tests/support/pty_pair.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class MessageDisplayRoad : public roadtest::NodeRoad {
  protected:
    void start() { serve_and_sync(); }
};

TEST_F(MessageDisplayRoad, ALaunchedMessageReachesTheGroupsAlphaSignAndItsStopClearsIt) {
    testsupport::PtyPair line;
    enginetest::write_config("COM1_DEVICE " + line.port_path() + "\n");
    testsupport::FakeAlphaSign alpha(line);
    tool({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "ALPHA215C ", "--set",
          "dhc_comm_port=00", "--set", "dhc_atch_dev_adr=x1C", "--set", "dhc_deviceid=LOBBY"});
    start();
    const std::string stop_file = root.file("stop_now");
    const std::string out = root.file("display_tool.out");
    roadtest::DisplayTool display;
    ASSERT_TRUE(display.start({"--db", db_, "--root", root.file("server_side"), "--group",
                               "EAST WING", "--member", "LOBBY", "--message", "FIRE DRILL",
                               "--text", "FIRE DRILL AT NOON", "--stop-file", stop_file},
                              out));
    ASSERT_TRUE(testsupport::eventually([&] {
        return !alpha.frames_with("FIRE DRILL AT NOON").empty();
    })) << read_file(out)
        << server_.log();
    // The tool says what display_message counted once the call returns; the
    // node may show the frame before that line is written.
    EXPECT_TRUE(testsupport::eventually([&] {
        return read_file(out).find("shown 1") != std::string::npos;
    })) << read_file(out);
    EXPECT_TRUE(queue_empty()) << queue();
    const auto shown = alpha.frames_with("FIRE DRILL AT NOON");
    ASSERT_EQ(shown.size(), 1u);
    // The message's file label: the letter of the slot it took.
    const std::string& frame = shown[0].text;
    const size_t stx = frame.find('\x02');
    ASSERT_NE(stx, std::string::npos);
    ASSERT_GT(frame.size(), stx + 2);
    EXPECT_EQ(frame.substr(0, stx), "Z1C");
    const char label = frame[stx + 2];

    // The node may clear its own sign at start-up: count what came before.
    const size_t defaults = alpha.frames_with("No messages.").size();
    std::ofstream(stop_file) << "stop\n";
    EXPECT_EQ(display.wait(), 0) << read_file(out);
    EXPECT_NE(read_file(out).find("stopped"), std::string::npos) << read_file(out);
    // With no message left the server clears the sign: its file gets the
    // default text and the running order shows that file alone.
    ASSERT_TRUE(testsupport::eventually([&] {
        return alpha.frames_with("No messages.").size() > defaults;
    })) << server_.log();
    EXPECT_TRUE(queue_empty()) << queue();
    const auto cleared = alpha.frames_with("No messages.");
    ASSERT_EQ(cleared.size(), defaults + 1);
    EXPECT_EQ(cleared.back().text.rfind(std::string("Z1C\x02"
                                                    "A") +
                                            label + "No messages.",
                                        0),
              0u)
        << testing::PrintToString(cleared.back().text);
    EXPECT_EQ(alpha.frames_with("FIRE DRILL AT NOON").size(), 1u);
}

}  // namespace
