// Alerts that come in a burst and go again, from the operator's commands:
// tgserver on loopback with its engine; node ROOM101 running its engine here
// with the drivers' library, an Alpha sign on COM1, an HX sign on COM2, an
// RCD sign behind a terminal server (each a fake that reads its frames as
// the sign does, sign_protocols.h) and the desktop's virtual sign. The
// node's clock is fake and moves with its waits: its pacing of the serial
// lines runs whole, a wait on its link or a line moves it by five
// milliseconds at most, as a quick local network answers.
//
// KEEP runs. Twenty-six alerts are launched while the node is busy (the
// desktop holds its virtual sign's display), so that every one of them
// waits for the node at once: once the node goes on, each sign shows the
// newest alerts it holds (the Alpha and the RCD their ten slots, the HX its
// twenty-four, the virtual sign all twenty-six) within ten seconds of the
// node's time. KEEP, pushed off every sign by the burst, is back on each
// within ten seconds once the twenty-six are stopped. Then the RCD sign,
// which cannot answer, and the Alpha, which its record leaves out of the
// sign checks (no dhc_verify), each lose their memory with the line up (a
// power blip): the walk rewrites each, its pages first, and it shows KEEP
// again within the rewrite interval.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/bridge/gui_bridge.h"
#include "engine/hardware/hardware_list.h"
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
using Family = SignProtocol::Family;
using Marks = std::set<std::string>;

// An alert as the operator types it, and the part of it (ASCII: each family
// spells a letter beyond it its own way) that a page showing it holds.
std::string alert_text(int n) {
    char t[96];
    std::snprintf(t, sizeof t, "ALERT %02d: CLOSE THE FIRE DOORS OF WING %c, CAF\xC3\x89 SIDE", n,
                  'A' + n % 5);
    return t;
}
std::string alert_mark(int n) {
    char t[40];
    std::snprintf(t, sizeof t, "ALERT %02d: CLOSE THE FIRE DOORS", n);
    return t;
}
const char* kKeepText = "KEEP OUT OF THE EAST WING: GAS WORKS UNTIL 18:00 (CAF\xC3\x89 CLOSED)";
const char* kKeepMark = "KEEP OUT OF THE EAST WING";

// Every mark a text holds.
Marks marks_in(const std::function<bool(const std::string&)>& holds) {
    Marks m;
    if (holds(kKeepMark)) m.insert(kKeepMark);
    for (int n = 1; n <= 26; ++n)
        if (holds(alert_mark(n))) m.insert(alert_mark(n));
    return m;
}
Marks alerts(int first, int last, bool keep = false) {
    Marks m;
    if (keep) m.insert(kKeepMark);
    for (int n = first; n <= last; ++n) m.insert(alert_mark(n));
    return m;
}

// What a sign is to show, and the node's time at which it first did (0:
// not yet).
struct Want {
    Marks marks;
    int64_t reached = 0;
    bool set = false;
    void see(const Marks& shown) {
        if (set && reached == 0 && shown == marks) reached = platform::clock_monotonic_ms();
    }
};

// One physical sign on its line. Its power may fail with the line up: it
// then holds nothing, and reads on.
class Sign {
  public:
    Sign(Family family, int address)
        : family_(family),
          address_(address),
          protocol_(std::make_shared<SignProtocol>(family, address)),
          split_(protocol_->splitter()) {}
    roadtest::TerminalServer::Serve fakes() {
        return [this](int fd) -> std::unique_ptr<testsupport::LineFake> {
            return std::make_unique<testsupport::FakeSerialSign>(
                fd, split_, [this](const std::string& frame) { return read(frame); });
        };
    }
    void power_blip() {
        std::lock_guard g(lock_);
        protocol_ = std::make_shared<SignProtocol>(family_, address_);
    }
    std::shared_ptr<SignProtocol> protocol() const {
        std::lock_guard g(lock_);
        return protocol_;
    }
    Marks shown() const {
        const std::shared_ptr<SignProtocol> p = protocol();
        return marks_in([&](const std::string& m) { return p->shows(m); });
    }
    void want(const Marks& marks) {
        std::lock_guard g(lock_);
        want_ = Want{marks, 0, true};
        want_.see(marks_in([&](const std::string& m) { return protocol_->shows(m); }));
    }
    int64_t reached() const {
        std::lock_guard g(lock_);
        return want_.reached;
    }

  private:
    std::string read(const std::string& frame) {
        const std::shared_ptr<SignProtocol> p = protocol();
        const std::string answer = p->responder()(frame);
        std::lock_guard g(lock_);
        if (p == protocol_) want_.see(marks_in([&](const std::string& m) { return p->shows(m); }));
        return answer;
    }
    Family family_;
    int address_;
    mutable std::mutex lock_;
    std::shared_ptr<SignProtocol> protocol_;
    testsupport::FakeSerialSign::Splitter split_;
    Want want_;
};

// The desktop's virtual sign: the lines its last display showed, what it
// is to show, and a hold: its next display waits until the test lets it
// go (bounded), which holds the node as a busy desktop would.
struct VirtualSign {
    std::mutex lock;
    std::condition_variable changed;
    std::string shown;
    Want want;
    bool hold_next = false, holding = false;
};
VirtualSign g_virtual;

void virtual_sign_display(_hardware* device, const char* letters, int) {
    const std::string shown = roadtest::virtual_sign_lines(device, letters);
    std::unique_lock g(g_virtual.lock);
    g_virtual.shown = shown;
    g_virtual.want.see(marks_in([&](const std::string& m) { return shown.find(m) != shown.npos; }));
    if (!g_virtual.hold_next) return;
    g_virtual.hold_next = false;
    g_virtual.holding = true;
    g_virtual.changed.notify_all();
    g_virtual.changed.wait_for(g, std::chrono::minutes(2), [] { return !g_virtual.holding; });
    g_virtual.holding = false;
}

Marks virtual_marks() {
    std::lock_guard g(g_virtual.lock);
    const std::string shown = g_virtual.shown;
    return marks_in([&](const std::string& m) { return shown.find(m) != shown.npos; });
}

// A wait of the node on its link or a line moves its clock by this much at
// most.
constexpr int64_t kLinkStepMs = 5;
// The bound of the issue: a burst, or a return, on every sign within ten
// seconds of the node's time.
constexpr int64_t kWithinMs = 10'000;

class BurstAndReturnRoad : public roadtest::SignRoad {
  protected:
    // The node is held while the operator launches: the server keeps its
    // connection however long that takes on a busy machine.
    std::vector<std::string> server_arguments() const override { return {"--idle-timeout", "600"}; }
    void SetUp() override {
        SignRoad::SetUp();
        GuiBridge bridge{};
        bridge.virtual_sign_display = virtual_sign_display;
        gui_bridge_register(bridge);
        std::lock_guard g(g_virtual.lock);
        g_virtual.shown.clear();
        g_virtual.want = Want{};
        g_virtual.hold_next = g_virtual.holding = false;
    }
    void TearDown() override {
        let_go();
        SignRoad::TearDown();
        clock_.reset();
        lines_.clear();
    }
    // A sign on COMn, or behind a terminal server for com 0.
    void sign_on(int com, Sign& sign, const char* kind, int address, const std::string& id) {
        auto line = com > 0 ? std::make_unique<roadtest::DeviceLine>(
                                  com, root.file("com" + std::to_string(com)), sign.fakes())
                            : std::make_unique<roadtest::DeviceLine>(sign.fakes());
        config_ += line->config_line();
        std::vector<std::string> sets = line->record_fields();
        sets.push_back("dhc_atch_dev_adr=" + roadtest::hex_address(address));
        add_device(kind, id, sets);
        lines_.push_back(std::move(line));
    }
    void start() {
        sign_on(1, alpha_, "ALPHA BIG ", 0x1C, "ALPHA_COM1");
        sign_on(2, hx_, " HX", 0x1A, "HX_COM2");
        sign_on(0, rcd_, "RC8196    ", 0x01, "RCD_TS");
        add_device("VIRTL SIGN", "DESK_SIGN", {});
        enginetest::write_config(config_);
        platform::clock_set_fake(1'797'260'645);
        drive_clock(kLinkStepMs);
        serve_and_sync();
        settle([&] { return lines_idle(); });
        tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "KEEP", "--text",
              kKeepText});
        for (int n = 1; n <= 26; ++n)
            tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name",
                  "ALERT " + std::to_string(n), "--text", alert_text(n)});
    }
    // The node's clock moved by its waits: a pacing wait whole, a wait on
    // the link or a line by the step at most.
    void drive_clock(int64_t step_ms) {
        clock_.reset();
        clock_ = std::make_unique<testsupport::ClockDriver>(
            [this] { return lines_idle(); }, step_ms, testsupport::ClockDriver::Pauses::whole);
    }
    bool lines_idle() {
        for (const auto& l : lines_)
            if (!l->idle()) return false;
        return true;
    }
    void launch(const std::string& name) {
        tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", name});
    }
    void stop(const std::string& name) {
        tool({"stop", "--db", db_, "--dir", "ALERTS", "--name", name});
    }
    // Each sign is to show the marks given from now on.
    void want(const Marks& alpha, const Marks& hx, const Marks& rcd, const Marks& desk) {
        alpha_.want(alpha);
        hx_.want(hx);
        rcd_.want(rcd);
        std::lock_guard g(g_virtual.lock);
        g_virtual.want = Want{desk, 0, true};
    }
    bool all_reached() {
        std::lock_guard g(g_virtual.lock);
        return alpha_.reached() && hx_.reached() && rcd_.reached() && g_virtual.want.reached;
    }
    // The node's time each sign took to show what it is to, from `from`.
    std::map<std::string, int64_t> took(int64_t from) {
        std::lock_guard g(g_virtual.lock);
        return {{"Alpha", alpha_.reached() - from},
                {"HX", hx_.reached() - from},
                {"RCD", rcd_.reached() - from},
                {"virtual", g_virtual.want.reached - from}};
    }
    // The node's next display of the virtual sign waits until let go.
    void hold_the_node() {
        std::lock_guard g(g_virtual.lock);
        g_virtual.hold_next = true;
    }
    bool node_held() {
        std::unique_lock g(g_virtual.lock);
        return g_virtual.changed.wait_for(g, std::chrono::seconds(60),
                                          [] { return g_virtual.holding; });
    }
    void let_go() {
        std::lock_guard g(g_virtual.lock);
        g_virtual.hold_next = false;
        g_virtual.holding = false;
        g_virtual.changed.notify_all();
    }
    // Each sign shows exactly the marks given, each on one page, framed as
    // the sign reads it.
    void each_shows(const Marks& alpha, const Marks& hx, const Marks& rcd, const Marks& desk) {
        const std::pair<Sign*, const Marks*> signs[] = {
            {&alpha_, &alpha}, {&hx_, &hx}, {&rcd_, &rcd}};
        for (const auto& [sign, marks] : signs) {
            EXPECT_EQ(sign->shown(), *marks) << story();
            for (const std::string& m : *marks)
                EXPECT_EQ(sign->protocol()->pages_showing(m), 1) << m << "\n" << story();
            EXPECT_TRUE(sign->protocol()->faults().empty()) << story();
        }
        EXPECT_EQ(virtual_marks(), desk) << story();
    }
    std::string story() {
        std::string s;
        const std::pair<const char*, Sign*> signs[] = {
            {"Alpha", &alpha_}, {"HX", &hx_}, {"RCD", &rcd_}};
        for (const auto& [name, sign] : signs) {
            const auto p = sign->protocol();
            s += std::string(name) + ": runs " + testing::PrintToString(p->runs()) + " pages " +
                 testing::PrintToString(p->pages()) + " faults " +
                 testing::PrintToString(p->faults()) + "\n";
        }
        {
            std::lock_guard g(g_virtual.lock);
            s += "virtual sign: " + g_virtual.shown + "\n";
        }
        return s + "server:\n" + server_.log() + "\nnode:\n" +
               roadtest::joined(enginetest::log_lines());
    }

    Sign alpha_{Family::alpha, 0x1C}, hx_{Family::hx, 0x1A}, rcd_{Family::rcd, 0x01};
    std::vector<std::unique_ptr<roadtest::DeviceLine>> lines_;
    std::unique_ptr<testsupport::ClockDriver> clock_;
    std::string config_;
};

TEST_F(BurstAndReturnRoad, ABurstShowsAtOnceAndWhatItPushedOffComesBack) {
    start();
    const Marks keep = {kKeepMark};
    want(keep, keep, keep, keep);
    launch("KEEP");
    ASSERT_TRUE(testsupport::eventually([&] { return all_reached(); })) << story();

    // The burst: the first launch reaches the node, which its desktop then
    // holds while the other twenty-five are launched; they all wait for it.
    want(alerts(17, 26), alerts(3, 26), alerts(17, 26), alerts(1, 26));
    hold_the_node();
    launch("ALERT 1");
    ASSERT_TRUE(node_held()) << story();
    for (int n = 2; n <= 26; ++n) launch("ALERT " + std::to_string(n));
    const int64_t released = platform::clock_monotonic_ms();
    let_go();
    ASSERT_TRUE(testsupport::eventually([&] { return all_reached(); })) << story();
    for (const auto& [sign, ms] : took(released))
        EXPECT_LE(ms, kWithinMs) << sign << " showed the burst " << ms << " ms after it came\n"
                                 << story();
    settle([&] { return lines_idle(); });
    each_shows(alerts(17, 26), alerts(3, 26), alerts(17, 26), alerts(1, 26));

    // The twenty-six stopped: KEEP, which runs on, is back on every sign.
    want(keep, keep, keep, keep);
    for (int n = 1; n <= 26; ++n) stop("ALERT " + std::to_string(n));
    const int64_t stopped = platform::clock_monotonic_ms();
    ASSERT_TRUE(testsupport::eventually([&] { return all_reached(); })) << story();
    for (const auto& [sign, ms] : took(stopped))
        EXPECT_LE(ms, kWithinMs) << sign << " showed KEEP again " << ms
                                 << " ms after the last stop\n"
                                 << story();
    settle([&] { return lines_idle(); });
    each_shows(keep, keep, keep, keep);

    // The power of a sign the node does not ask whether it holds its pages
    // blips, its line up (the RCD, which cannot answer; the Alpha, whose
    // record leaves it out of the sign checks): it is empty, and the walk
    // gives it KEEP again within the rewrite interval (two minutes by
    // default), the page before the run sequence that names it.
    drive_clock(roadtest::kNodeClockStepMs);
    for (const auto& [name, sign] :
         {std::pair<const char*, Sign*>{"RCD", &rcd_}, {"Alpha", &alpha_}}) {
        SCOPED_TRACE(name);
        sign->power_blip();
        sign->want(keep);
        const int64_t blip = platform::clock_monotonic_ms();
        ASSERT_TRUE(testsupport::eventually([&] { return sign->reached() != 0; })) << story();
        EXPECT_LE(sign->reached() - blip, 120'000 + roadtest::kNodeClockStepMs) << story();
        EXPECT_TRUE(sign->protocol()->faults().empty()) << story();
        EXPECT_EQ(sign->protocol()->pages_showing(kKeepMark), 1) << story();
    }
}

}  // namespace
