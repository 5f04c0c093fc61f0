// The road of a device added and removed while a node is connected: tgserver
// serves node DESK1 (its engine answers the node's sync, so it knows the
// node's client), the operator adds a second virtual sign with "tgserver
// device add" and the engine's "HN" tells the node with an "HS", which builds
// the sign; "tgserver device remove" deletes it again, and the engine's "HD"
// has the node remove it.
#include <gtest/gtest.h>

#include <string>

#include "engine/hardware_list.h"
#include "tests/road/node_road_fixture.h"
#include "tests/support/eventually.h"

namespace {

class DeviceChangesRoad : public roadtest::NodeRoad {
  protected:
    // Whether the node's list holds a device of the record. Read while the
    // node is idle: after the queue drained and the node settled.
    static bool node_has(long record) {
        for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
            if (d->record_number == record) return true;
        return false;
    }
};

TEST_F(DeviceChangesRoad, AnAddedSignReachesTheConnectedNodeAndItsRemovalTakesItAway) {
    tool({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN"});
    serve_and_sync();
    ASSERT_TRUE(queue_empty()) << queue();
    settle();
    ASSERT_TRUE(node_has(1)) << server_.log();
    ASSERT_FALSE(node_has(2));

    tool({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN"});
    ASSERT_TRUE(testsupport::eventually(
        [] { return enginetest::logged("load_hardware returns DESK1_VIRTL_SIGN_2"); }))
        << server_.log();
    // The engine's own line reaches the server's log on its own way.
    EXPECT_TRUE(server_.wait_log("execute_hardware_new() DESK1_VIRTL_SIGN_2", 1, 60000))
        << server_.log();
    ASSERT_TRUE(queue_empty()) << queue();
    settle();
    EXPECT_TRUE(node_has(2));

    tool({"device", "remove", "--db", db_, "--device", "DESK1_VIRTL_SIGN_2"});
    ASSERT_TRUE(testsupport::eventually([&] {
        return server_.log().find("execute_hardware_delete() DESK1_VIRTL_SIGN_2") !=
               std::string::npos;
    })) << server_.log();
    ASSERT_TRUE(queue_empty()) << queue();
    settle();
    EXPECT_FALSE(node_has(2));
    EXPECT_TRUE(node_has(1));
}

}  // namespace
