// A sign that stops taking what it is sent while its line stays up, as the
// operator sees it: tgserver on loopback with its engine, node ROOM101
// running its engine here with the drivers' library, and a fake HX sign on
// COM2 that reads what it receives as the real sign does (sign_protocols.h)
// until it starts refusing every frame: it answers "JJJJ" (its error
// reply), a NAK, or nothing, and keeps nothing of what it refused. The
// node's clock is fake and moves with its waits (by half a second at most in
// a wait on its link or the line), so the node's seconds can be counted while
// tgserver keeps real time.
//
// Refusing, the sign is "2 Trouble" in `tgserver devices` at every look for
// a minute of the node's time, however often the node opens its port again
// and tries it, and a launch meanwhile says it is in trouble; once it takes
// frames again, every alert active on it (the one it showed before, those
// launched while it refused) is on it within ten seconds of the node's time
// and it is out of trouble.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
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

using testsupport::SignProtocol;

constexpr int64_t kStepMs = 500;
constexpr int64_t kWatchedMs = 60'000;
constexpr int64_t kBoundMs = 10'000;

// The alerts as the operator types them (UTF-8), each with a mark in ASCII
// that a page showing it holds whole.
struct Alert {
    const char* name;
    const char* text;
    const char* mark;
};
constexpr Alert kAlerts[] = {
    {"FIRE", "FIRE IN THE EAST WING: LEAVE BY THE NEAREST EXIT, NOT BY THE CAF\xC3\x89",
     "FIRE IN THE EAST WING"},
    {"GATE", "GATE B IS CLOSED: DELIVERIES TO GATE C (\xC3\x89QUIPE DE NUIT)", "GATE B IS CLOSED"},
    {"CALM", "STAY CALM AND WAIT FOR THE WARDENS IN SALLE B", "STAY CALM AND WAIT"},
};

// How the sign refuses.
enum class Refusal { jjjj, nak, silence };

struct RefusalCase {
    const char* name;
    Refusal refusal;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

// One HX sign: it reads its frames as the real sign does, or refuses each
// with the answer given, keeping nothing of it.
class RefusingSign {
  public:
    RefusingSign() : protocol_(SignProtocol::Family::hx, 0x1A), answer_(protocol_.responder()) {}
    roadtest::TerminalServer::Serve fakes() {
        return [this](int fd) -> std::unique_ptr<testsupport::LineFake> {
            return std::make_unique<testsupport::FakeSerialSign>(
                fd, protocol_.splitter(), [this](const std::string& frame) { return read(frame); });
        };
    }
    void refuse(Refusal how) {
        std::lock_guard g(lock_);
        refusing_ = true;
        how_ = how;
    }
    // Takes frames again; the node's time it first showed every alert
    // since is noted.
    void take_again() {
        std::lock_guard g(lock_);
        refusing_ = false;
        all_shown_at_ = 0;
    }
    int64_t all_shown_at() const {
        std::lock_guard g(lock_);
        return all_shown_at_;
    }
    int refused() const { return refused_; }
    bool shows_all() const {
        for (const Alert& a : kAlerts)
            if (!protocol_.shows(a.mark)) return false;
        return true;
    }
    const SignProtocol& protocol() const { return protocol_; }

  private:
    std::string read(const std::string& frame) {
        std::lock_guard g(lock_);
        if (refusing_) {
            ++refused_;
            return how_ == Refusal::jjjj ? "JJJJ" : how_ == Refusal::nak ? "\x15" : "";
        }
        const std::string reply = answer_(frame);
        if (all_shown_at_ == 0 && shows_all()) all_shown_at_ = platform::clock_monotonic_ms();
        return reply;
    }
    SignProtocol protocol_;
    testsupport::FakeSerialSign::Responder answer_;
    mutable std::mutex lock_;
    bool refusing_ = false;
    Refusal how_ = Refusal::jjjj;
    int64_t all_shown_at_ = 0;
    std::atomic<int> refused_{0};
};

class RefusingSignRoad : public roadtest::LineRoad,
                         public testing::WithParamInterface<RefusalCase> {
  protected:
    void add_sign() {
        line_ = std::make_unique<roadtest::DeviceLine>(2, root.file("com2"), sign_.fakes());
        enginetest::write_config(line_->config_line());
        add_lobby_sign(roadtest::kSigns[2], *line_);
        platform::clock_set_fake(1'797'260'645);
        clock_ = std::make_unique<testsupport::ClockDriver>(
            [this] { return line_->idle(); }, kStepMs, testsupport::ClockDriver::Pauses::whole);
    }
    servertest::ToolResult launch(const Alert& a) {
        tool(
            {"message", "add", "--db", db_, "--dir", "ALERTS", "--name", a.name, "--text", a.text});
        return servertest::run_tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", a.name});
    }
    std::string devices() {
        return servertest::run_tool({"devices", "--db", db_, "--node", "ROOM101"}).out;
    }
    std::string story() {
        return devices() + "refused frames: " + std::to_string(sign_.refused()) + "\n" +
               sign_story(sign_.protocol());
    }

    RefusingSign sign_;
};

TEST_P(RefusingSignRoad, InTroubleTheWholeTimeAndEveryAlertBackWithinTenSecondsOfItsReturn) {
    add_sign();
    serve_and_sync();
    settle([&] { return line_->idle(); });
    ASSERT_EQ(launch(kAlerts[0]).status, 0);
    ASSERT_TRUE(testsupport::eventually([&] { return sign_.protocol().shows(kAlerts[0].mark); }))
        << story();
    settle([&] { return line_->idle(); });
    ASSERT_EQ(alarm_status("ROOM101", "LOBBY"), 0) << story();

    // The sign refuses from now on; the next alert meets its refusal.
    sign_.refuse(GetParam().refusal);
    launch(kAlerts[1]);
    ASSERT_TRUE(testsupport::eventually([&] { return alarm_status("ROOM101", "LOBBY") == 2; }))
        << story();

    // A minute of the node's time: the node opens the port again and tries
    // the sign over and over, and the operator sees it in trouble at every
    // look. An alert launched meanwhile is said to be in trouble there.
    const int64_t from = platform::clock_monotonic_ms();
    bool launched = false;
    int looks = 0;
    while (platform::clock_monotonic_ms() < from + kWatchedMs) {
        const int status = alarm_status("ROOM101", "LOBBY");
        ++looks;
        ASSERT_EQ(status, 2) << "after " << platform::clock_monotonic_ms() - from
                             << " ms of the node's time\n"
                             << story();
        if (!launched && platform::clock_monotonic_ms() >= from + kWatchedMs / 2) {
            const servertest::ToolResult r = launch(kAlerts[2]);
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_NE(r.out.find("in trouble: 2 Trouble"), std::string::npos) << r.out;
            launched = true;
        }
    }
    ASSERT_TRUE(launched);
    EXPECT_GT(sign_.refused(), 2) << story();
    EXPECT_FALSE(sign_.protocol().shows(kAlerts[1].mark)) << story();

    // It takes frames again: every active alert is on it within ten seconds
    // of the node's time, and it is out of trouble.
    const int64_t back = platform::clock_monotonic_ms();
    sign_.take_again();
    ASSERT_TRUE(testsupport::eventually([&] { return sign_.all_shown_at() != 0; })) << story();
    EXPECT_LE(sign_.all_shown_at() - back, kBoundMs) << story();
    ASSERT_TRUE(testsupport::eventually([&] { return alarm_status("ROOM101", "LOBBY") == 0; }))
        << story();
    settle([&] { return line_->idle(); });
    EXPECT_TRUE(sign_.shows_all()) << story();
    EXPECT_TRUE(sign_.protocol().faults().empty()) << story();
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusingSignRoad,
                         testing::Values(RefusalCase{"Jjjj", Refusal::jjjj},
                                         RefusalCase{"Nak", Refusal::nak},
                                         RefusalCase{"Silence", Refusal::silence}),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
