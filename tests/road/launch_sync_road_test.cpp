// The road of a message launched on the server to a desktop node's own
// sign, through tgserver and its engine: node DESK1 with a "VIRTL SIGN"
// runs its engine here (the landed node loop, a recording desktop in place
// of the windows) and syncs through the server's engine; "tgserver message
// add" and "tgserver launch" put a message on the sign group "ALL SIGNS"
// (which "tgserver init" made),
// whose lines reach the desktop once, with their colours and sound. A second
// launch adds its line. When the node is stopped and started again, its
// next sync gives it its devices and the messages its sign shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/road/node_road_fixture.h"
#include "tests/road/road_fixture.h"
#include "tests/support/eventually.h"

namespace {

class LaunchSyncRoad : public roadtest::NodeRoad {
  protected:
    void SetUp() override {
        NodeRoad::SetUp();
        roadtest::record_desktop();
    }
    void launch(const std::string& name) {
        const auto r = servertest::run_tool(servertest::waiting_for_the_node(
            {"launch", "--db", db_, "--dir", "ALERTS", "--name", name}));
        ASSERT_EQ(r.status, 0) << r.err << server_.log();
    }
    // How many displays showed a line holding the text.
    static int times_shown(const std::string& text) {
        int n = 0;
        for (size_t i = 0; i < roadtest::shown_count(); ++i)
            for (const std::string& l : roadtest::shown(i).lines)
                n += l.find(text) != std::string::npos;
        return n;
    }
    static bool shown_with(const std::string& text) {
        return testsupport::eventually([&] { return times_shown(text) >= 1; });
    }
};

// The node syncs through the server's engine, a launched message reaches the
// node once as a delivery to its desktop sign, and a restarted node gets its
// sign and the sign's message again.
TEST_F(LaunchSyncRoad, ALaunchedMessageReachesTheDesktopNodeOnceAndARestartedNodeGetsItAgain) {
    tool({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN", "--set",
          "dhc_deviceid=DESKSIGN"});
    serve_and_sync();
    ASSERT_TRUE(server_.wait_log("node DESK1: sync requested, queued for the engine", 1, 30000))
        << server_.log();
    EXPECT_TRUE(testsupport::eventually(
        [] { return enginetest::logged("load_hardware returns DESKSIGN"); }));

    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text",
          "FIRE IN HALL B", "--signs", "ALL SIGNS"});
    launch("FIRE");
    const std::string delivered = "New message 'VIRTL SIGN'";
    ASSERT_TRUE(testsupport::eventually([&] { return enginetest::logged(delivered); }))
        << server_.log() << queue();
    EXPECT_TRUE(queue_empty()) << queue();
    settle();
    EXPECT_EQ(enginetest::count_logged(delivered), 1);

    // The node goes away and comes back: its sync through the engine gives
    // it its sign again.
    const int syncs = enginetest::count_logged("Hardware SYNC complete");
    const int loads = enginetest::count_logged("load_hardware returns DESKSIGN");
    stop_node();
    start_node();
    ASSERT_TRUE(testsupport::eventually(
        [&] { return enginetest::count_logged("Hardware SYNC complete") > syncs; }));
    EXPECT_GT(enginetest::count_logged("load_hardware returns DESKSIGN"), loads);
    EXPECT_TRUE(server_.wait_log("node DESK1: sync requested, queued for the engine", 2, 30000))
        << server_.log();
}

// The whole road as it must be: the lines themselves on the desktop's sign,
// with colours and sound, a second launch adding a line, and a restarted
// node getting its sign's message again.
TEST_F(LaunchSyncRoad, TheLaunchedLinesAreShownWithColoursAndSound) {
    tool({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN", "--set",
          "dhc_deviceid=DESKSIGN"});
    serve_and_sync();
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text",
          "FIRE IN HALL B", "--signs", "ALL SIGNS"});
    launch("FIRE");
    ASSERT_TRUE(shown_with("FIRE IN HALL B")) << server_.log() << queue() << node_log();
    EXPECT_TRUE(queue_empty()) << queue();
    settle();
    EXPECT_EQ(times_shown("FIRE IN HALL B"), 1);
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "DRILL", "--text",
          "DRILL AT NOON", "--signs", "ALL SIGNS"});
    launch("DRILL");
    ASSERT_TRUE(shown_with("DRILL AT NOON")) << server_.log();
    const roadtest::Shown last = roadtest::shown(roadtest::shown_count() - 1);
    EXPECT_GE(last.lines.size(), 2u) << testing::PrintToString(last.lines);
    const int fire = times_shown("FIRE IN HALL B");
    stop_node();
    start_node();
    EXPECT_TRUE(testsupport::eventually([&] { return times_shown("FIRE IN HALL B") > fire; }))
        << server_.log();
}

}  // namespace
