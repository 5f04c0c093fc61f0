// The restart of the server with messages active: node DESK1 (its engine
// here, a recording desktop in place of its windows) shows three launched
// messages; tgserver is stopped and started again from the operator's
// command, its new engine shows the active messages again at its start, and
// the node's next sync gives its sign each of them once more: one delivery
// each, and the sign holds each once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/road/node_road_fixture.h"
#include "tests/road/road_fixture.h"
#include "tests/support/eventually.h"

namespace {

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class RestartRedisplayRoad : public roadtest::NodeRoad {
  protected:
    void SetUp() override {
        NodeRoad::SetUp();
        roadtest::record_desktop();
    }
    // Whether a display showed a line holding the text.
    static bool shown_once(const std::string& text) {
        for (size_t i = 0; i < roadtest::shown_count(); ++i)
            for (const std::string& l : roadtest::shown(i).lines)
                if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(RestartRedisplayRoad, EachActiveMessageIsShownAgainOnceAfterTheServerRestarts) {
    tool({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN", "--set",
          "dhc_deviceid=DESKSIGN"});
    serve_and_sync();
    const std::vector<std::string> texts = {"FIRE IN HALL B", "LOCKDOWN WING C", "DRILL AT NOON"};
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string name = "MESSAGE" + std::to_string(i + 1);
        tool(
            {"message", "add", "--db", db_, "--dir", "ALERTS", "--name", name, "--text", texts[i]});
        tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", name});
        ASSERT_TRUE(testsupport::eventually([&] { return shown_once(texts[i]); })) << server_.log();
    }
    ASSERT_TRUE(queue_empty()) << queue();
    const std::string delivered = "New message 'VIRTL SIGN'";
    const int deliveries = enginetest::count_logged(delivered);
    ASSERT_EQ(deliveries, 3);

    // The server stops and starts again; the node then syncs with the new
    // engine.
    stop_node();
    server_.kill_with(SIGTERM);
    ASSERT_TRUE(server_.restart());
    const int syncs = count_of(server_.log(), "the engine's sync is complete");
    start_node();
    ASSERT_TRUE(server_.wait_log("board_init() reading in 3 active messages", 1, 30000))
        << server_.log();
    // Quiet: the new engine answered the node's sync and nothing is queued.
    ASSERT_TRUE(testsupport::eventually([&] {
        return count_of(server_.log(), "the engine's sync is complete") > syncs;
    })) << server_.log();
    ASSERT_TRUE(queue_empty()) << queue();
    // One delivery for each message, and the sign holds each once.
    EXPECT_EQ(enginetest::count_logged(delivered), deliveries + 3);
    ASSERT_GT(roadtest::shown_count(), 0u);
    const roadtest::Shown last = roadtest::shown(roadtest::shown_count() - 1);
    for (const std::string& t : texts) {
        int lines = 0;
        for (const std::string& l : last.lines) lines += l.find(t) != std::string::npos;
        EXPECT_EQ(lines, 1) << t << testing::PrintToString(last.lines);
    }
}

}  // namespace
