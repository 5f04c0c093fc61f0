// What a sign shows when what feeds it comes back: tgserver on loopback with
// its engine, node ROOM101 running its engine here with the drivers'
// library, and a fake sign on COM2 that reads what it receives as the real
// sign does (sign_protocols.h) and notes, after every frame, which alerts
// the pages of its run show and which alerts the frame wrote. The node's
// clock is fake and moves with its waits (by half a second at most in a
// wait on its link or the line), so the node's seconds can be counted while
// tgserver keeps real time.
//
// Alerts run on the sign (20 on an HX, which has 24 slots; 8 on the signs of
// 10 slots), the first few are stopped, and then:
// - the sign's line is down while they are stopped and comes back with the
//   sign powered afresh (it lost its pages): the node shows it again what
//   it was given;
// - the server's engine is killed (-9): serve starts another, which shows
//   the active alerts anew in slots of its own, and gives it the node's
//   sync again, which rewrites each sign;
// - serve is stopped and started again: the node syncs again.
// From then on no frame writes a stopped alert and no run shows one, not
// even for a moment (the sign kept the pages of the stopped alerts across
// the engine's and serve's restarts), and every running alert is shown
// within ten seconds of the node's time from the first frame.
//
// And a sign paged through the node's TAP terminal: an alert launched while
// the node is away reaches it once when the node syncs again.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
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

constexpr int64_t kStepMs = 500;
constexpr int64_t kBoundMs = 10'000;

// Alert i as the operator types it (UTF-8): its marker "Hnn" first, which a
// page showing it holds whole, then a long text with letters beyond ASCII.
std::string marker(int i) {
    char t[8];
    std::snprintf(t, sizeof t, "H%02d", i);
    return t;
}
std::string alert_text(int i) {
    return marker(i) + " \xC3\x89VACUATION AILE " + char('A' + i) +
           " : SORTEZ PAR L'ESCALIER NORD, PAS PAR LE CAF\xC3\x89";
}

// What one frame did: the alerts the pages of the sign's run show after it,
// the alerts whose text it wrote, at the node's time.
struct Frame {
    int64_t at;
    uint32_t shown;
    uint32_t written;
};

// One physical sign whose fake may lose its power (the sign that comes back
// has no pages); every frame it reads is noted.
class WatchedSign : public roadtest::PoweredSign {
  public:
    WatchedSign(SignProtocol::Family family, int address, int alerts)
        : PoweredSign(family, address), alerts_(alerts) {}
    std::vector<Frame> frames() const {
        std::lock_guard g(lock_);
        return frames_;
    }

  private:
    void frame_read(const SignProtocol& p, size_t before) override {
        Frame f{platform::clock_monotonic_ms(), 0, 0};
        const std::vector<std::string> written = p.written();
        for (int i = 0; i < alerts_; ++i) {
            if (p.shows(marker(i))) f.shown |= 1u << i;
            for (size_t w = before; w < written.size(); ++w)
                if (written[w].find(marker(i)) != std::string::npos) f.written |= 1u << i;
        }
        std::lock_guard g(lock_);
        frames_.push_back(f);
    }
    int alerts_;
    std::vector<Frame> frames_;
};

enum class Return { line, engine_kill, serve_restart };

struct ReturnCase {
    const char* name;
    SignRow sign;
    int alerts;
    int stopped;  // the first ones
    Return event;
};

void PrintTo(const ReturnCase& c, std::ostream* out) {
    *out << c.name;
}

// Made when the tests are registered, not among the statics: the sign rows
// are another file's, which may not be made yet when this file's are.
std::vector<ReturnCase> return_cases() {
    return {
        {"HxLineBack", roadtest::kSigns[2], 20, 5, Return::line},
        {"AlphaLineBack", roadtest::kSigns[0], 8, 3, Return::line},
        {"RcdLineBack", roadtest::kSigns[4], 8, 3, Return::line},
        {"HxEngineKilled", roadtest::kSigns[2], 20, 5, Return::engine_kill},
        {"HxServeRestarted", roadtest::kSigns[2], 20, 5, Return::serve_restart},
    };
}

class SignReturn : public roadtest::SignRoad, public testing::WithParamInterface<ReturnCase> {
  protected:
    void TearDown() override {
        SignRoad::TearDown();
        clock_.reset();
        line_.reset();
    }
    void add_sign() {
        const SignRow& row = GetParam().sign;
        sign_ = std::make_unique<WatchedSign>(row.family, row.address, GetParam().alerts);
        line_ = std::make_unique<roadtest::DeviceLine>(2, root.file("com2"), sign_->fakes());
        enginetest::write_config(line_->config_line());
        add_lobby_sign(row, *line_);
        platform::clock_set_fake(1'797'260'645);
        clock_ = std::make_unique<testsupport::ClockDriver>(
            [this] { return line_->idle(); }, kStepMs, testsupport::ClockDriver::Pauses::whole);
    }
    bool shows_all(uint32_t mask) const {
        const auto p = sign_->protocol();
        for (int i = 0; i < GetParam().alerts; ++i)
            if ((mask & (1u << i)) && !p->shows(marker(i))) return false;
        return true;
    }
    std::string story(size_t from = 0) {
        const auto p = sign_->protocol();
        std::string frames;
        const std::vector<Frame> all = sign_->frames();
        for (size_t i = from; i < all.size(); ++i) {
            char t[96];
            std::snprintf(t, sizeof t, "%lld ms: shows %05x, wrote %05x\n",
                          static_cast<long long>(all[i].at), all[i].shown, all[i].written);
            frames += t;
        }
        return "frames:\n" + frames + sign_story(*p);
    }

    std::unique_ptr<WatchedSign> sign_;
    std::unique_ptr<roadtest::DeviceLine> line_;
    std::unique_ptr<testsupport::ClockDriver> clock_;
};

TEST_P(SignReturn, NoStoppedAlertIsShownAndEveryRunningOneWithinTenSeconds) {
    const ReturnCase& c = GetParam();
    add_sign();
    serve_and_sync();
    settle([&] { return line_->idle(); });
    for (int i = 0; i < c.alerts; ++i) {
        const std::string name = marker(i);
        tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", name, "--text",
              alert_text(i)});
        tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", name});
    }
    const uint32_t all = (1u << c.alerts) - 1, stopped = (1u << c.stopped) - 1;
    const uint32_t running = all & ~stopped;
    ASSERT_TRUE(testsupport::eventually([&] { return shows_all(all); })) << story();
    settle([&] { return line_->idle(); });

    const auto stop_first = [&] {
        for (int i = 0; i < c.stopped; ++i)
            tool({"stop", "--db", db_, "--dir", "ALERTS", "--name", marker(i)});
        settle([&] { return line_->idle(); });
    };
    size_t mark = 0;
    const int syncs = enginetest::count_logged("Hardware SYNC complete");
    switch (c.event) {
        case Return::line:
            line_->down();
            stop_first();
            sign_->power_cycle();
            mark = sign_->frames().size();
            line_->up();
            break;
        case Return::engine_kill: {
            stop_first();
            mark = sign_->frames().size();
            const pid_t engine = server_.engine_pid();
            ASSERT_GT(engine, 0) << server_.log();
            ASSERT_EQ(kill(engine, SIGKILL), 0);
            ASSERT_TRUE(server_.wait_log("engine: started (pid ", 2, 60'000)) << server_.log();
            break;
        }
        case Return::serve_restart:
            stop_first();
            mark = sign_->frames().size();
            server_.kill_with(SIGTERM);
            ASSERT_TRUE(server_.restart()) << server_.log();
            break;
    }
    if (c.event != Return::line) {
        // The node's sync with the new engine, which rewrites the sign.
        ASSERT_TRUE(testsupport::eventually([&] {
            return enginetest::count_logged("Hardware SYNC complete") > syncs;
        })) << story(mark);
    }
    ASSERT_TRUE(testsupport::eventually(
        [&] { return sign_->frames().size() > mark && shows_all(running); }))
        << story(mark);
    settle([&] { return line_->idle(); });

    const std::vector<Frame> frames = sign_->frames();
    ASSERT_GT(frames.size(), mark) << story(mark);
    int64_t all_shown_at = -1;
    int stopped_frames = 0;  // frames that wrote or showed a stopped alert
    for (size_t i = mark; i < frames.size(); ++i) {
        if ((frames[i].written | frames[i].shown) & stopped) ++stopped_frames;
        if (all_shown_at < 0 && (frames[i].shown & running) == running) all_shown_at = frames[i].at;
    }
    EXPECT_EQ(stopped_frames, 0) << story(mark);
    ASSERT_GE(all_shown_at, 0) << story(mark);
    EXPECT_LE(all_shown_at - frames[mark].at, kBoundMs) << story(mark);
    EXPECT_TRUE(shows_all(running)) << story(mark);
    EXPECT_TRUE(sign_->protocol()->faults().empty()) << story(mark);
}

INSTANTIATE_TEST_SUITE_P(Events, SignReturn, testing::ValuesIn(return_cases()),
                         [](const testing::TestParamInfo<ReturnCase>& info) {
                             return std::string(info.param.name);
                         });

// A BetaBrite paged through the node's TAP terminal on COM5: an alert
// launched while the node is away (stopped) finds no node to page through,
// and reaches the sign once when the node syncs again; a later sync of the
// node (stopped and started again) pages it nothing more.
class PagedReturn : public roadtest::SignRoad {};

TEST_F(PagedReturn, AnAlertLaunchedWhileTheNodeIsAwayReachesThePagedSignOnceAtItsReturn) {
    roadtest::PagedSign paged(0x05);
    roadtest::DeviceLine line(5, root.file("com5"), paged.terminals());
    enginetest::write_config(line.config_line());
    add_paged_sign(line);
    const std::string text = alert_text(7);
    const auto story = [&] {
        return "sign runs: " + testing::PrintToString(paged.sign().runs()) +
               "\npages: " + testing::PrintToString(paged.sign().pages()) +
               "\nwritten: " + testing::PrintToString(paged.sign().written()) +
               "\nfaults: " + testing::PrintToString(paged.faults()) + "\nserver:\n" +
               server_.log() + "\nnode:\n" + node_log();
    };
    const auto synced = [&](int syncs) {
        return testsupport::eventually(
            [&] { return enginetest::count_logged("Hardware SYNC complete") > syncs; });
    };
    serve_and_sync();
    settle([&] { return line.idle(); });

    stop_node();
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "H07", "--text", text});
    // The launch says that no device shows it yet (its one sign's node is
    // away) and that it stays launched.
    const auto launched =
        servertest::run_tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "H07"});
    EXPECT_NE(launched.err.find("it stays launched"), std::string::npos)
        << launched.out << launched.err;
    ASSERT_TRUE(server_.wait_log("delivery not available", 1, 60'000)) << story();
    EXPECT_EQ(paged.sign().writes_of(marker(7)), 0) << story();

    int syncs = enginetest::count_logged("Hardware SYNC complete");
    start_node();
    ASSERT_TRUE(synced(syncs)) << story();
    ASSERT_TRUE(testsupport::eventually([&] { return paged.sign().shows(marker(7)); }))
        << story();
    settle([&] { return line.idle(); });
    EXPECT_EQ(paged.sign().writes_of(marker(7)), 1) << story();

    // Owed no more: the next sync of the node pages the sign nothing.
    stop_node();
    syncs = enginetest::count_logged("Hardware SYNC complete");
    start_node();
    ASSERT_TRUE(synced(syncs)) << story();
    settle([&] { return line.idle(); });
    EXPECT_EQ(paged.sign().writes_of(marker(7)), 1) << story();
    EXPECT_TRUE(paged.sign().shows(marker(7))) << story();
    EXPECT_TRUE(paged.faults().empty()) << story();
}

}  // namespace
