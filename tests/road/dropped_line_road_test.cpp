// A sign whose line is down for a while when an alert is launched: tgserver
// on loopback with its engine, node ROOM101 running its engine here with the
// drivers' library, and a fake sign of each family that reads what it
// receives as the real sign does (sign_protocols.h), on a line that really
// goes away: a serial line whose pty is gone and whose port cannot be opened
// again, or a terminal server that closes its connections and refuses every
// connect. The node's clock is fake and moves with its waits, so the line
// stays down for twenty seconds of the node's time and the minutes after it
// pass in a few seconds of the machine's.
//
// When the line returns the sign shows the alert, written once, and keeps
// showing it while the node's periodic work (the walk over closed ports, the
// re-sync the reopen asks for, the sign checks) runs for two more minutes; a
// second message then joins the first without emptying its page.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/sign_road.h"
#include "tests/server/server_harness.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_serial_sign.h"
#include "tests/support/sign_protocols.h"

namespace {

using roadtest::SignRow;
using testsupport::SignProtocol;
using Line = roadtest::LineKind;

struct DroppedCase {
    SignRow sign;
    Line line;
    bool paged = false;  // the sign is paged through a TAP terminal on the line
};

void PrintTo(const DroppedCase& c, std::ostream* out) {
    *out << c.sign.name
         << (c.line == Line::serial ? " on a serial line" : " behind a terminal server");
}

std::string case_name(const testing::TestParamInfo<DroppedCase>& info) {
    return std::string(info.param.sign.name) +
           (info.param.line == Line::serial ? "OnASerialLine" : "BehindATerminalServer");
}

const SignRow kPagedBetaBrite = {
    "PagedBetaBrite", "BETA-BRITE", 0x05, SignProtocol::Family::alpha, {}};

std::vector<DroppedCase> all_cases() {
    std::vector<DroppedCase> cases;
    for (Line line : {Line::serial, Line::terminal_server}) {
        for (const SignRow& row : roadtest::kSigns) cases.push_back({row, line});
        cases.push_back({kPagedBetaBrite, line, true});
    }
    return cases;
}

constexpr int64_t kDownMs = 20'000;
constexpr int64_t kWatchedMs = 120'000;

class DroppedLineRoad : public roadtest::LineRoad, public testing::WithParamInterface<DroppedCase> {
  protected:
    // The sign of the row on its line (or paged through the terminal on
    // it), the server and the node, with the node's clock moved by its waits.
    void start() {
        const DroppedCase& c = GetParam();
        std::vector<std::string> args = {"device", "add", "--db", db_, "--node", "ROOM101"};
        const auto set = [&](const std::string& field) {
            args.push_back("--set");
            args.push_back(field);
        };
        roadtest::TerminalServer::Serve fakes;
        if (c.paged) {
            paged_ = std::make_unique<roadtest::PagedSign>(c.sign.address);
            fakes = paged_->terminals();
            args.insert(args.end(), {"--kind", "MOTOR TRNS"});
            set("dhc_deviceid=TX1");
        } else {
            protocol_ = std::make_unique<SignProtocol>(c.sign.family, c.sign.address);
            fakes = roadtest::fake_signs(protocol_->splitter(), protocol_->responder());
            args.insert(args.end(), {"--kind", c.sign.kind});
            set("dhc_atch_dev_adr=" + roadtest::hex_address(c.sign.address));
            set("dhc_deviceid=LOBBY");
            for (const std::string& s : c.sign.sets) set(s);
        }
        start_line(c.line, fakes, args);
        // A sign that cannot answer (the RCD) is rewritten every two minutes
        // by default, which would write the alert a second time within the
        // watch below: here it comes after it (the burst and return road
        // test shows the rewrite).
        enginetest::write_config(line_->config_line() + "TGBANNER_SIGN_REWRITE_SECONDS 600\n");
        tool(args);
        if (c.paged)
            tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", c.sign.kind, "--set",
                  "dhc_atch_dev_adr=" + roadtest::hex_address(c.sign.address), "--set",
                  "dhc_pager_id=1234", "--set", "dhc_transmitter=TX1", "--set",
                  "dhc_deviceid=LOBBY"});
        serve_and_sync();
    }
    const SignProtocol& sign() const { return paged_ ? paged_->sign() : *protocol_; }
    std::vector<std::string> faults() const {
        return paged_ ? paged_->faults() : protocol_->faults();
    }
    // The message launched; what the launch said.
    servertest::ToolResult launch(const std::string& name, const std::string& text) {
        tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", name, "--text", text});
        return servertest::run_tool(servertest::waiting_for_the_node(
            {"launch", "--db", db_, "--dir", "ALERTS", "--name", name}));
    }
    std::string story() {
        return "faults:\n" + roadtest::joined(faults()) +
               "runs: " + testing::PrintToString(sign().runs()) +
               "\npages: " + testing::PrintToString(sign().pages()) + "\nserver:\n" +
               server_.log() + "\nnode:\n" + roadtest::joined(enginetest::log_lines());
    }

    std::unique_ptr<SignProtocol> protocol_;
    std::unique_ptr<roadtest::PagedSign> paged_;
};

TEST_P(DroppedLineRoad, AnAlertLaunchedWhileTheLineIsDownIsShownOnceItReturns) {
    const std::string fire = "FIRE IN HALL B", gate = "GATE B IS CLOSED";
    start();
    // The sign's first state (cleared, its page running) is there before the line drops.
    ASSERT_TRUE(queue_empty()) << queue();
    settle([&] { return line_idle(); });
    line_down();

    // Launched all the same. (Whether the launch finds the sign in trouble,
    // and fails as no device is known to show the alert, depends on whether
    // the node has met the dropped line by then.)
    launch("FIRE", fire);
    // The node finds the line down: the sign's port is reported closed, or
    // the page to the terminal fails.
    if (GetParam().paged)
        ASSERT_TRUE(testsupport::eventually([] { return enginetest::logged("PAGE ERROR"); }))
            << story();
    else
        ASSERT_TRUE(server_.wait_log("device 1 is not connected", 1, 60000)) << story();
    ASSERT_TRUE(roadtest::node_time_passes(kDownMs));
    EXPECT_EQ(sign().writes_of(fire), 0) << story();
    line_up();

    // The walk over closed ports opens it again within its minute.
    ASSERT_TRUE(testsupport::eventually([&] { return sign().shows(fire); })) << story();
    // Quiet after two minutes more of the node's periodic work.
    ASSERT_TRUE(roadtest::node_time_passes(kWatchedMs));
    EXPECT_TRUE(queue_empty()) << queue();
    settle([&] { return line_idle(); });
    EXPECT_EQ(sign().writes_of(fire), 1) << story();
    EXPECT_TRUE(sign().shows(fire)) << story();

    // A second message joins the first: both pages run, neither empty.
    const auto gate_launch = launch("GATE", gate);
    EXPECT_EQ(gate_launch.status, 0) << gate_launch.out << gate_launch.err;
    ASSERT_TRUE(testsupport::eventually([&] { return sign().shows(gate); })) << story();
    EXPECT_TRUE(queue_empty()) << queue();
    settle([&] { return line_idle(); });
    EXPECT_TRUE(sign().shows(fire)) << story();
    EXPECT_TRUE(sign().shows(gate)) << story();
    EXPECT_TRUE(faults().empty()) << story();
}

INSTANTIATE_TEST_SUITE_P(Families, DroppedLineRoad, testing::ValuesIn(all_cases()), case_name);

}  // namespace
