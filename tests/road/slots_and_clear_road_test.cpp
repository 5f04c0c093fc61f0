// What a sign keeps when alerts come and go, from the operator's commands:
// tgserver on loopback with its engine, node ROOM101 running its engine here
// with the drivers' library, a fake sign of each serial family on COM1 (a
// pty pair) that reads what it receives as the real sign does
// (sign_protocols.h), and on the same node the desktop's own virtual sign,
// whose displays a recording desktop keeps.
//
// An alert launched twice shows twice; the all-clear whose command list ends
// it before its own launch (a TERMINB line) leaves the all-clear alone on
// every sign, the virtual sign included. More alerts than a sign has slots:
// the sign ends showing the newest, each older one having given way in
// turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"
#include "tests/road/node_road_fixture.h"
#include "tests/road/road_fixture.h"
#include "tests/road/sign_road.h"
#include "tests/server/server_harness.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_serial_sign.h"
#include "tests/support/pty_pair.h"
#include "tests/support/sign_protocols.h"

namespace {

using roadtest::hex_address;
using roadtest::kSigns;
using roadtest::SignRow;
using testsupport::FakeSerialSign;
using testsupport::SignProtocol;

class SignSlotsRoad : public roadtest::SignRoad, public testing::WithParamInterface<SignRow> {
  protected:
    void SetUp() override {
        SignRoad::SetUp();
        roadtest::record_desktop();
    }
    void TearDown() override {
        SignRoad::TearDown();
        sign_.reset();
    }
    // The row's sign on COM1 and the desktop's virtual sign, both of
    // ROOM101; then the server and the node.
    void start() {
        const SignRow& row = GetParam();
        protocol_ = std::make_unique<SignProtocol>(row.family, row.address);
        sign_ = std::make_unique<FakeSerialSign>(line_.device(), protocol_->splitter(),
                                                 protocol_->responder());
        enginetest::write_config("COM1_DEVICE " + line_.port_path() + "\n");
        std::vector<std::string> args = {"device", "add", "--db", db_, "--node", "ROOM101",
                                         "--kind", row.kind, "--set", "dhc_comm_port=00",
                                         "--set", "dhc_atch_dev_adr=" + hex_address(row.address),
                                         "--set", "dhc_deviceid=LOBBY"};
        for (const std::string& s : row.sets) {
            args.push_back("--set");
            args.push_back(s);
        }
        tool(args);
        tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "VIRTL SIGN", "--set",
              "dhc_deviceid=DESKSIGN"});
        serve_and_sync();
    }
    void launch(const std::string& name) {
        const auto r = servertest::run_tool(servertest::waiting_for_the_node(
            {"launch", "--db", db_, "--dir", "ALERTS", "--name", name}));
        ASSERT_EQ(r.status, 0) << r.err << story();
    }
    // The texts of the lines the virtual sign's last display showed.
    static std::vector<std::string> desktop_lines() {
        std::vector<std::string> out;
        const size_t n = roadtest::shown_count();
        if (n == 0) return out;
        for (const std::string& l : roadtest::shown(n - 1).lines)
            if (l.size() > 1) out.push_back(l.substr(1));
        return out;
    }
    static bool desktop_shows(const std::string& text) {
        for (const std::string& l : desktop_lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::string story() {
        return "sign faults:\n" + roadtest::joined(protocol_->faults()) +
               "sign pages shown: " + (protocol_->runs().empty() ? "" : protocol_->runs().back()) +
               "\ndesktop: " + testing::PrintToString(desktop_lines()) + "\nserver:\n" +
               server_.log() + "\nnode:\n" + node_log();
    }

    testsupport::PtyPair line_;
    std::unique_ptr<SignProtocol> protocol_;
    std::unique_ptr<FakeSerialSign> sign_;
};

const char* kFire = "FIRE IN HALL B. LEAVE BY THE EAST STAIRS AND MEET AT GATE 12";
const char* kClear = "ALL CLEAR: HALL B IS SAFE, RETURN TO WORK";

// The alert launched twice is shown twice (two pages of a sign, two lines of
// the virtual sign); the all-clear's TERMINB line ends both instances, as
// `tgserver stop` would, and every sign shows the all-clear alone.
TEST_P(SignSlotsRoad, AnAllClearEndsEveryInstanceOfTheAlertItNames) {
    start();
    tool({"list", "add", "--db", db_, "--kind", "2", "--name", "ALERTS"});
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text", kFire});
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "ALL CLEAR", "--text",
          kClear, "--line", "TERMINB,ALERTS,FIRE"});
    launch("FIRE");
    launch("FIRE");
    ASSERT_TRUE(testsupport::eventually([&] {
        return protocol_->writes_of(kFire) >= 2 && protocol_->shows(kFire) &&
               desktop_lines().size() == 2;
    })) << story();
    launch("ALL CLEAR");
    EXPECT_TRUE(testsupport::eventually([&] {
        return protocol_->shows(kClear) && !protocol_->shows(kFire) && desktop_shows(kClear);
    })) << story();
    EXPECT_TRUE(queue_empty()) << queue();
    settle([&] { return sign_->idle(); });
    EXPECT_EQ(protocol_->pages_showing(kClear), 1) << story();
    EXPECT_FALSE(protocol_->shows(kFire)) << story();
    EXPECT_EQ(desktop_lines(), std::vector<std::string>{kClear}) << story();
    const auto stopped = servertest::run_tool(servertest::waiting_for_the_node(
        {"stop", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"}));
    EXPECT_NE(stopped.err.find("nothing of ALERTS/FIRE is running"), std::string::npos)
        << stopped.out << stopped.err;
    EXPECT_TRUE(protocol_->faults().empty()) << story();
}

// `tgserver stop` takes the stopped alert off the virtual sign as it does
// off the family's sign: the other alert stays, and the last one stopped
// leaves both signs without an alert.
TEST_P(SignSlotsRoad, StopClearsTheVirtualSignLikeEveryOtherSign) {
    start();
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text", kFire});
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "LOCKDOWN", "--text",
          "LOCKDOWN: STAY IN YOUR ROOMS"});
    launch("FIRE");
    launch("LOCKDOWN");
    ASSERT_TRUE(testsupport::eventually([&] {
        return protocol_->shows(kFire) && protocol_->shows("LOCKDOWN") &&
               desktop_lines().size() == 2;
    })) << story();
    const auto fire = servertest::run_tool(servertest::waiting_for_the_node(
        {"stop", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"}));
    ASSERT_EQ(fire.status, 0) << fire.err << story();
    EXPECT_TRUE(testsupport::eventually([&] {
        return !protocol_->shows(kFire) && !desktop_shows(kFire) && desktop_shows("LOCKDOWN");
    })) << story();
    const auto lockdown = servertest::run_tool(servertest::waiting_for_the_node(
        {"stop", "--db", db_, "--dir", "ALERTS", "--name", "LOCKDOWN"}));
    ASSERT_EQ(lockdown.status, 0) << lockdown.err << story();
    EXPECT_TRUE(testsupport::eventually([&] {
        return !protocol_->shows("LOCKDOWN") && roadtest::shown_count() > 0 &&
               desktop_lines().empty();
    })) << story();
    settle([&] { return sign_->idle(); });
    EXPECT_TRUE(desktop_lines().empty()) << story();
    EXPECT_TRUE(protocol_->faults().empty()) << story();
}

INSTANTIATE_TEST_SUITE_P(Families, SignSlotsRoad, testing::ValuesIn(kSigns),
                         [](const testing::TestParamInfo<SignRow>& info) {
                             return std::string(info.param.name);
                         });

// Twenty-six alerts launched one after another to a sign of ten slots: each
// one past the tenth displaces the oldest shown, and the sign ends showing
// the newest ten.
class FullSignRoad : public SignSlotsRoad {};

TEST_P(FullSignRoad, TwentySixAlertsOnTenSlotsEndShowingTheNewestTen) {
    start();
    const auto text = [](int n) {
        char t[64];
        std::snprintf(t, sizeof t, "ALERT %02d: CLOSE THE DOORS OF WING %c", n, 'A' + n % 5);
        return std::string(t);
    };
    for (int n = 1; n <= 26; ++n) {
        const std::string name = "ALERT " + std::to_string(n);
        tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", name, "--text", text(n)});
        launch(name);
    }
    ASSERT_TRUE(testsupport::eventually([&] { return protocol_->shows(text(26)); })) << story();
    EXPECT_TRUE(queue_empty()) << queue();
    settle([&] { return sign_->idle(); });
    std::string wrong;
    for (int n = 1; n <= 26; ++n)
        if (protocol_->shows(text(n)) != (n > 16)) wrong += " " + std::to_string(n);
    EXPECT_EQ(wrong, "") << "alerts shown or not shown against their turn" << story();
    EXPECT_TRUE(protocol_->faults().empty()) << story();
}

INSTANTIATE_TEST_SUITE_P(TenSlotSigns, FullSignRoad, testing::Values(kSigns[0], kSigns[4]),
                         [](const testing::TestParamInfo<SignRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
