// Serial lines in trouble, as the operator sees them: tgserver on loopback
// with its engine, node ROOM101 running its engine here with the drivers'
// library, and fake signs that read what they receive as the real signs do
// (sign_protocols.h) on serial lines that go away and come back (a pty whose
// path the node's configuration names as its COMn port). The node's clock is
// fake and moves with its waits (by half a second at most in a wait on its
// link or a line), so the node's seconds can be counted while tgserver keeps
// real time.
//
// A sign of each serial family whose line drops while the node is idle is
// shown in trouble by `tgserver devices` ("2 Trouble"); when its line comes
// back (the sign powered afresh, so it lost what it showed) it shows the
// alert again within five seconds of the node's time, written once, and is
// shown out of trouble ("0 None"). A sign whose port only appears half a
// minute after the node started is in trouble meanwhile and shows the alert
// launched in between within ten seconds of its port's appearance. A TAP
// paging terminal on COM5 raises no alert at three node starts: the node
// opens its port before the paged sign's set-up page goes to it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/sign_road.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_serial_sign.h"
#include "tests/support/sign_protocols.h"

namespace {

using roadtest::SignRow;
using testsupport::SignProtocol;

// The node's clock moves by half a second at most in a wait on its link or
// a line (its own pauses, a driver pacing its writes, run whole): the walk
// over closed ports, due every three seconds after a line drops, comes
// within that of being due, and a bound of a few seconds of the node's time
// holds however slowly the machine runs.
constexpr int64_t kStepMs = 500;

// An alert as the operator types it (UTF-8), and two pieces of it in ASCII
// that a page showing it holds whole.
const char kAlert[] =
    "FIRE IN THE EAST WING: LEAVE BY THE NEAREST EXIT. CAF\xC3\x89 AND SALLE B USE THE "
    "GARDEN DOOR";
const char kHead[] = "FIRE IN THE EAST WING";
const char kTail[] = "USE THE GARDEN DOOR";

// One physical sign whose fake may lose its power (the sign that comes back
// starts empty); it notes the node's time when it first showed the alert
// since its power came.
class Sign : public roadtest::PoweredSign {
  public:
    using PoweredSign::PoweredSign;
    bool shows() const {
        const auto p = protocol();
        return p->shows(kHead) && p->shows(kTail);
    }
    // The node's time when the sign first showed the alert; 0 not yet.
    int64_t shown_at() const {
        std::lock_guard g(lock_);
        return shown_at_;
    }

  private:
    void powered() override { shown_at_ = 0; }
    void frame_read(const SignProtocol& p, size_t) override {
        std::lock_guard g(lock_);
        if (&p == protocol_.get() && shown_at_ == 0 && p.shows(kHead) && p.shows(kTail))
            shown_at_ = platform::clock_monotonic_ms();
    }
    int64_t shown_at_ = 0;
};

class LineTroubleRoad : public roadtest::SignRoad {
  protected:
    void TearDown() override {
        SignRoad::TearDown();
        clock_.reset();
        line_.reset();
    }
    // The sign of the row, LOBBY, on COMn, its line up; the node's clock fake.
    void add_sign(const SignRow& row, int com) {
        sign_ = std::make_unique<Sign>(row.family, row.address);
        line_ = std::make_unique<roadtest::DeviceLine>(com, root.file("com" + std::to_string(com)),
                                                       sign_->fakes());
        enginetest::write_config(line_->config_line());
        add_lobby_sign(row, *line_);
        platform::clock_set_fake(1'797'260'645);
        drive_clock(kStepMs);
    }
    // The node's clock moved by its waits, by the step at most in a wait on
    // its link or the line.
    void drive_clock(int64_t step_ms) {
        clock_.reset();
        clock_ = std::make_unique<testsupport::ClockDriver>(
            [this] { return line_->idle(); }, step_ms, testsupport::ClockDriver::Pauses::whole);
    }
    // Launches the alert; its answer, which says whether a device is known
    // to show it.
    servertest::ToolResult launch() {
        tool(
            {"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text", kAlert});
        return servertest::run_tool(servertest::waiting_for_the_node(
            {"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"}));
    }
    // The line comes up: the sign shows the alert within the bound (the
    // node's milliseconds) and the operator sees it out of trouble.
    void line_returns_showing_within(int64_t bound_ms) {
        line_->up();
        const int64_t back = platform::clock_monotonic_ms();
        ASSERT_TRUE(testsupport::eventually([&] { return sign_->shows(); })) << story();
        EXPECT_LE(sign_->shown_at() - back, bound_ms) << story();
        ASSERT_TRUE(testsupport::eventually([&] { return alarm_status("ROOM101", "LOBBY") == 0; }))
            << story();
    }
    std::string devices() {
        return servertest::run_tool({"devices", "--db", db_, "--node", "ROOM101"}).out;
    }
    std::string story() {
        const auto p = sign_->protocol();
        return devices() + sign_story(*p);
    }

    std::unique_ptr<Sign> sign_;
    std::unique_ptr<roadtest::DeviceLine> line_;
    std::unique_ptr<testsupport::ClockDriver> clock_;
};

class DroppedWhileIdle : public LineTroubleRoad, public testing::WithParamInterface<SignRow> {};

TEST_P(DroppedWhileIdle, TheSignIsInTroubleUntilItShowsTheAlertAgain) {
    add_sign(GetParam(), 2);
    serve_and_sync();
    settle([&] { return line_->idle(); });
    ASSERT_EQ(launch().status, 0);
    ASSERT_TRUE(testsupport::eventually([&] { return sign_->shows(); })) << story();
    settle([&] { return line_->idle(); });
    ASSERT_EQ(alarm_status("ROOM101", "LOBBY"), 0) << story();

    // The line drops while nothing is sent: the operator sees the sign in
    // trouble.
    line_->down();
    ASSERT_TRUE(testsupport::eventually([&] { return alarm_status("ROOM101", "LOBBY") == 2; }))
        << story();
    EXPECT_NE(devices().find("LOBBY                          COM2                  2 Trouble"),
              std::string::npos)
        << devices();

    // It comes back powered afresh: the alert is on it again within five
    // seconds of the node's time, written once, and the sign is out of
    // trouble.
    sign_->power_cycle();
    ASSERT_NO_FATAL_FAILURE(line_returns_showing_within(5'000));
    EXPECT_NE(devices().find("LOBBY                          COM2                  0 None"),
              std::string::npos)
        << devices();
    settle([&] { return line_->idle(); });
    EXPECT_TRUE(sign_->shows()) << story();
    EXPECT_EQ(sign_->protocol()->writes_of(kTail), 1) << story();
    EXPECT_TRUE(sign_->protocol()->faults().empty()) << story();
}

INSTANTIATE_TEST_SUITE_P(Families, DroppedWhileIdle, testing::ValuesIn(roadtest::kSigns),
                         [](const testing::TestParamInfo<SignRow>& info) {
                             return std::string(info.param.name);
                         });

// A Prolite sign on COM3, whose port appears only half a minute after the
// node started (its USB adapter plugged in late): in trouble meanwhile, and
// the alert launched in between is on it within ten seconds of the port's
// appearance.
TEST_F(LineTroubleRoad, APortThatAppearsLateShowsItsAlertWithinSeconds) {
    const SignRow& prolite = roadtest::kSigns[3];
    ASSERT_EQ(std::string(prolite.name), "Prolite");
    add_sign(prolite, 3);
    line_->down();
    const int64_t started = platform::clock_monotonic_ms();
    serve_and_sync();
    ASSERT_TRUE(testsupport::eventually([&] { return alarm_status("ROOM101", "LOBBY") == 2; }))
        << story();
    // Launched while its only sign is in trouble: the operator is told so,
    // and the alert stays launched for the sign's return.
    const servertest::ToolResult launched = launch();
    EXPECT_EQ(launched.status, 1) << launched.out << launched.err;
    EXPECT_NE(launched.out.find("in trouble: 2 Trouble"), std::string::npos) << launched.out;
    // Half a minute of the node's time passes in big steps.
    drive_clock(roadtest::kNodeClockStepMs);
    ASSERT_TRUE(testsupport::eventually(
        [&] { return platform::clock_monotonic_ms() >= started + 30'000; }));
    EXPECT_FALSE(sign_->shows());

    drive_clock(kStepMs);
    ASSERT_NO_FATAL_FAILURE(line_returns_showing_within(10'000));
    settle([&] { return line_->idle(); });
    EXPECT_EQ(sign_->protocol()->writes_of(kTail), 1) << story();
    EXPECT_TRUE(sign_->protocol()->faults().empty()) << story();
}

// A BetaBrite paged through a TAP terminal on COM5, at three starts of the
// node, each against a server started afresh: each time the sign's set-up
// goes through the terminal right after the node's sync. The terminal raises
// no alert at any start (the server logs each alert it receives), and the
// sign reads each page.
TEST_F(LineTroubleRoad, ATapTerminalOnCom5RaisesNoAlertAtANodesStart) {
    roadtest::PagedSign paged(0x05);
    roadtest::DeviceLine line(5, root.file("com5"), paged.terminals());
    enginetest::write_config(line.config_line());
    add_paged_sign(line);
    // The node's clock is the machine's here: the node is stopped and
    // started again, and a stop waits for the banner thread on the clock.
    std::string logs;  // the servers' logs, each before it was restarted
    const auto story = [&] {
        return devices() + "sign runs: " + testing::PrintToString(paged.sign().runs()) +
               "\npages: " + testing::PrintToString(paged.sign().pages()) +
               "\nfaults: " + testing::PrintToString(paged.faults()) + "\nserver:\n" + logs +
               server_.log() + "\nnode:\n" + node_log();
    };
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        const size_t runs = paged.sign().runs().size();
        const int syncs = enginetest::count_logged("Hardware SYNC complete");
        if (start == 0) {
            serve_and_sync();
        } else {
            stop_node();
            logs += server_.log();
            server_.kill_with(SIGTERM);
            ASSERT_TRUE(server_.restart()) << story();
            start_node();
        }
        ASSERT_TRUE(testsupport::eventually([&] {
            return enginetest::count_logged("Hardware SYNC complete") > syncs;
        })) << story();
        ASSERT_TRUE(testsupport::eventually([&] {
            return paged.sign().runs().size() > runs && paged.sign().shows("No messages.");
        })) << story();
        settle([&] { return line.idle(); });
        EXPECT_EQ(alarm_status("ROOM101", "TAP5"), 0) << story();
    }
    EXPECT_TRUE(paged.faults().empty()) << story();
    EXPECT_EQ((logs + server_.log()).find("system alert for device"), std::string::npos) << story();
}

}  // namespace
