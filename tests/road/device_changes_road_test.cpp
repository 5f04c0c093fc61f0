// The road of a device added and removed while a node is connected: tgserver
// serves node DESK1 (its engine answers the node's sync, so it knows the
// node's client), the operator adds a second virtual sign with "tgserver
// device add" and the engine's "HN" tells the node with an "HS", which builds
// the sign; "tgserver device remove" deletes it again, and the engine's "HD"
// has the node remove it. The node's list is read on its own thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/hardware/hardware_list.h"
#include "platform/process.h"
#include "tests/road/node_road_fixture.h"
#include "tests/support/eventually.h"

namespace {

// The device list belongs to the banner thread, so the test asks the node
// itself: an "Ec" record's program start runs on the banner thread, where
// this stand-in for the system's start notes the list's record numbers.
constexpr const char* kProbe = "note-devices";
std::mutex g_lock;
std::vector<long> g_records;
std::atomic<int> g_probes{0};

pid_t note_devices(const std::vector<std::string>& argv, const platform::SpawnOptions&, int*) {
    if (argv.empty() || argv[0] != kProbe) return 0;  // nothing else is started here
    std::vector<long> records;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        records.push_back(d->record_number);
    {
        std::lock_guard g(g_lock);
        g_records = records;
    }
    ++g_probes;
    return 1;
}

class DeviceChangesRoad : public roadtest::NodeRoad {
  protected:
    void SetUp() override {
        NodeRoad::SetUp();
        platform::set_spawn_hook(note_devices);
    }
    void TearDown() override {
        NodeRoad::TearDown();
        platform::set_spawn_hook(nullptr);
    }
    // Whether the node's list holds a device of the record, as the node
    // notes it when the probe queued after everything else comes.
    bool node_has(long record) {
        const int before = g_probes;
        tool({"send", "--db", db_, "--node", "DESK1", "--code", "Ec", "--text", kProbe});
        if (!testsupport::eventually([&] { return g_probes > before; })) return false;
        std::lock_guard g(g_lock);
        return std::find(g_records.begin(), g_records.end(), record) != g_records.end();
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
