#include <gtest/gtest.h>
#include <cstdio>
#include "devices/drivers/hx_sign.h"
#include "devices/drivers/prolite_sign.h"
#include "engine/gui_bridge.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/node_road_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_serial_sign.h"
#include "tests/support/pty_pair.h"

namespace {
using testsupport::FakeSerialSign;
class Probe : public roadtest::NodeRoad {
  protected:
    std::string node() const override { return "ROOM101"; }
    void SetUp() override { hx_sign_reset(); prolite_sign_reset(); NodeRoad::SetUp(); gui_bridge_register(GuiBridge{}); }
    testsupport::PtyPair line;
};
TEST_F(Probe, HX) {
    FakeSerialSign hx(line.device(), FakeSerialSign::ends_with_any({"\x04"}),
                      [](const std::string&) { return std::string("\x04"); });
    enginetest::write_config("COM1_DEVICE " + line.port_path() + "\n");
    tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", " HX", "--set", "dhc_atch_dev_adr=01", "--set", "dhc_deviceid=LOBBY", "--set", "dhc_comm_port=00"});
    tool({"list", "add", "--db", db_, "--kind", "1", "--name", "ALL SIGNS"});
    serve_and_sync();
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text", "FIRE IN HALL B"});
    auto r = servertest::run_tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    ASSERT_EQ(r.status, 0) << r.err;
    testsupport::eventually([&] { return hx.bytes().find("FIRE") != std::string::npos; });
    settle(); settle();
    std::string b = hx.bytes();
    for (unsigned char c : b) { if (c < 32 || c > 126) std::printf("<%02X>", c); else std::printf("%c", c); }
    std::printf("\n%s\n", server_.log().c_str());
}
}
