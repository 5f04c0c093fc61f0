// The node-on-a-real-server fixture of the road tests: a node (DESK1 unless a
// test names another) whose engine runs on its banner thread here, with the
// real tables over the link, against tgserver on loopback serving a fresh
// store. Tests add the node's devices with the server's command line, then
// start the server and the node and wait for the node's first sync.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"
#include "tests/server/server_harness.h"

namespace roadtest {

class NodeRoad : public enginetest::EngineTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The node the engine runs as and the store knows.
    virtual std::string node() const { return "DESK1"; }
    // Whether the drivers' library is registered for the node's devices.
    virtual bool register_drivers() const { return true; }
    // Arguments given to "tgserver serve" besides the database and port.
    virtual std::vector<std::string> server_arguments() const { return {}; }

    // Runs the server's command line; it must succeed.
    void tool(const std::vector<std::string>& args);
    // Starts tgserver (with the extra arguments), then the node's engine
    // against it, and waits for the node's first sync to complete.
    void serve_and_sync(const std::vector<std::string>& extra = {});
    // Starts the node's engine alone (the server already runs).
    void start_node();
    // Stops the node's engine and waits for its thread to end.
    void stop_node();
    // The alarm status `tgserver devices` shows for a device of the node (2
    // once it raised its system alert), -1 when it lists no such device.
    int alarm_status(const std::string& node, const std::string& device_id);
    // What the server still holds in its queue, and whether it drains.
    std::string queue();
    bool queue_empty();
    // Waits (bounded) until the system has gone quiet, so that a count taken
    // after it is final: the server's queue is empty (every record delivered
    // and confirmed by the node's next request, which it sends only once it
    // has acted on the record), the server holds the node's poll with
    // nothing on its way in either direction, the node's thread sleeps in
    // that poll, and the fakes (when given) have taken what the node wrote;
    // and then once more after the node's next request (the end of the pass
    // that the server's answer to that poll starts). Whatever the node still
    // does for a record, a duplicate on its next pass too, comes before
    // this. Fails with the server's and the node's logs.
    void settle(const std::function<bool()>& fakes = nullptr);
    // The node's log, for a failure's message.
    static std::string node_log();

    std::string db_;
    servertest::ServerProcess server_;
};

}  // namespace roadtest
