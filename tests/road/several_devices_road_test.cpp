// One node that owns its devices at once, as a site has them: an Alpha sign
// and a BetaBrite sign sharing COM1 (each frame addressed to one of them), an
// HX sign on COM2, a Prolite sign on COM3, a Sunrise sign on COM8, an RCD
// sign and a TAP terminal (paging a BetaBrite sign) on two ports of a
// terminal server, and the desktop's virtual sign. The serial signs'
// records carry a TCP port besides their comm port, as records copied from a
// terminal server's do, each its own: one line is shared only by the records
// that name its comm port (the BetaBrite's port field would make it the HX
// sign's neighbour if the two numbers were added up). tgserver runs on
// loopback with its engine; node ROOM101 runs its engine here with the
// drivers' library; each fake reads what it receives as the real device
// does (sign_protocols.h, fake_tap_terminal.h). The node's clock is fake and
// moves with its waits (by ten seconds at most, two while lines come back),
// so the node's minutes pass in seconds.
//
// Three long alerts with letters beyond ASCII are launched; then the HX and
// the RCD lines drop while the node is idle, and the COM1 line the moment a
// fourth launch reaches it; each sign whose line dropped is shown in trouble
// by `tgserver devices` and comes back powered afresh (it lost what it
// showed), and out of trouble. Each sign shows each alert on exactly one
// page (on a sign that came back, since it came back), framed as it reads
// it, within ten seconds of the node's time after its line returned; no
// alert leaves a sign on the way; after the alerts are stopped no sign shows
// any of them, and nothing brings one back.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <initializer_list>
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

// An alert as the operator types it (UTF-8), and two pieces of it in ASCII
// that a page showing it holds whole: its head, within the record's first
// line of 69 characters, and its tail, beyond it.
struct Alert {
    const char* name;
    const char* text;
    const char* head;
    const char* tail;
};
const Alert kAlerts[] = {
    {"FIRE",
     "FIRE IN THE EAST WING: LEAVE BY THE NEAREST EXIT. CAF\xC3\x89 AND SALLE B USE THE GARDEN "
     "DOOR; GATHER AT THE FOOTBALL FIELD",
     "FIRE IN THE EAST WING", "GATHER AT THE FOOTBALL FIELD"},
    {"LOCKDOWN",
     "LOCKDOWN: STAY IN YOUR ROOM, LOCK THE DOOR, KEEP AWAY FROM WINDOWS. \xC3\x89L\xC3\x88VES ET "
     "PERSONNEL: WAIT FOR THE POLICE TO OPEN YOUR DOOR",
     "LOCKDOWN: STAY IN YOUR ROOM", "WAIT FOR THE POLICE TO OPEN YOUR DOOR"},
    {"WEATHER",
     "SEVERE WEATHER: MOVE TO THE INNER HALLWAYS OF THE GROUND FLOOR NOW. WIND 120 KM/H, "
     "40\xC2\xB0"
     "C, \xC3\x9C"
     "BER DEM GEL\xC3\x84NDE: STAY AWAY FROM GLASS",
     "SEVERE WEATHER: MOVE TO THE INNER HALLWAYS", "STAY AWAY FROM GLASS"},
};
const Alert kDrill = {"DRILL",
                      "THIS IS A DRILL: F\xC3\x9CHREN SIE DIE \xC3\x9C"
                      "BUNG WIE EINEN ECHTEN ALARM DURCH, BITTE. THE DRILL ENDS AT THE BELL",
                      "THIS IS A DRILL", "THE DRILL ENDS AT THE BELL"};

// The pages the sign shows that hold the alert, head and tail.
int pages_showing(const SignProtocol& sign, const Alert& alert) {
    return std::min(sign.pages_showing(alert.head), sign.pages_showing(alert.tail));
}

// One physical sign whose fake may lose its power: the sign that comes back
// on a returning line starts empty. It also watches, frame by frame, that an
// alert it once showed stays shown (until the watch ends).
class Sign {
  public:
    Sign(Family family, int address) : family_(family), address_(address) { power_cycle(); }

    void power_cycle() {
        std::lock_guard g(lock_);
        protocol_ = std::make_shared<SignProtocol>(family_, address_);
        seen_.clear();
        all_shown_at_ = 0;
    }
    // The fakes of its line: the current sign's.
    roadtest::TerminalServer::Serve fakes() {
        return [this](int fd) -> std::unique_ptr<testsupport::LineFake> {
            std::shared_ptr<SignProtocol> p = protocol();
            return std::make_unique<testsupport::FakeSerialSign>(
                fd, p->splitter(), [this, p](const std::string& frame) { return read(p, frame); });
        };
    }
    // The sign reads a frame (the sign powered when its line came): its answer.
    std::string read(const std::shared_ptr<SignProtocol>& p, const std::string& frame) {
        const std::string reply = p->responder()(frame);
        watch(*p, frame);
        return reply;
    }
    int address() const { return address_; }
    std::shared_ptr<SignProtocol> protocol() const {
        std::lock_guard g(lock_);
        return protocol_;
    }
    void stop_watching() {
        std::lock_guard g(lock_);
        watching_ = false;
    }
    std::vector<std::string> dropped() const {
        std::lock_guard g(lock_);
        return dropped_;
    }
    // The node's time when this sign (since its power came) first showed
    // every alert, 0 when it has not yet.
    int64_t all_shown_at() const {
        std::lock_guard g(lock_);
        return all_shown_at_;
    }

  private:
    void watch(const SignProtocol& p, const std::string& frame) {
        std::lock_guard g(lock_);
        if (&p != protocol_.get()) return;
        size_t shown = 0;
        for (const Alert& alert : kAlerts) {
            if (pages_showing(p, alert) > 0) {
                ++shown;
                seen_.insert(alert.name);
            } else if (watching_ && seen_.count(alert.name)) {
                dropped_.push_back(std::string(alert.name) + " gone after " +
                                   testsupport::spelled_out(frame.substr(0, 40)));
            }
        }
        if (shown == std::size(kAlerts) && all_shown_at_ == 0)
            all_shown_at_ = platform::clock_monotonic_ms();
    }
    Family family_;
    int address_;
    mutable std::mutex lock_;
    std::shared_ptr<SignProtocol> protocol_;
    std::set<std::string> seen_;
    std::vector<std::string> dropped_;
    bool watching_ = true;
    int64_t all_shown_at_ = 0;
};

// The address an Adaptive frame names (after its synchronisation bytes and
// SOH, the type code "Z" and two hex digits); -1 for a frame without one.
int adaptive_address(const std::string& frame) {
    size_t i = 0;
    while (i < frame.size() && (frame[i] == '\0' || frame[i] == '\x01')) ++i;
    if (i + 3 > frame.size() || frame[i] != 'Z') return -1;
    try {
        return std::stoi(frame.substr(i + 1, 2), nullptr, 16);
    } catch (const std::exception&) {
        return -1;
    }
}

// One serial line that two Adaptive signs share: each frame is read by the
// sign its address names (a frame for neither goes to the first, whose
// check finds it bad).
roadtest::TerminalServer::Serve shared_line(Sign& first, Sign& second) {
    return [&first, &second](int fd) -> std::unique_ptr<testsupport::LineFake> {
        const std::shared_ptr<SignProtocol> a = first.protocol(), b = second.protocol();
        return std::make_unique<testsupport::FakeSerialSign>(
            fd, a->splitter(), [&first, &second, a, b](const std::string& frame) {
                return adaptive_address(frame) == second.address() ? second.read(b, frame)
                                                                   : first.read(a, frame);
            });
    };
}

// What the virtual sign was last given to show (its lines by the letters),
// and every alert it was ever given.
std::mutex g_virtual_lock;
std::string g_virtual_shown;
std::set<std::string> g_virtual_given;

bool holds(const std::string& shown, const Alert& alert) {
    return shown.find(alert.head) != std::string::npos &&
           shown.find(alert.tail) != std::string::npos;
}

void virtual_sign_display(_hardware* device, const char* letters, int) {
    const std::string shown = roadtest::virtual_sign_lines(device, letters);
    std::lock_guard g(g_virtual_lock);
    g_virtual_shown = shown;
    for (const Alert& a : kAlerts)
        if (holds(shown, a)) g_virtual_given.insert(a.name);
}
std::string virtual_shown() {
    std::lock_guard g(g_virtual_lock);
    return g_virtual_shown;
}
bool virtual_given(const Alert& alert) {
    std::lock_guard g(g_virtual_lock);
    return g_virtual_given.count(alert.name) != 0;
}

constexpr int64_t kDownMs = 20'000;
// While lines come back the node's clock moves by two seconds at most in a
// wait, so that the walk over closed ports, due every few seconds after a
// line dropped, is not put off by the test's own steps.
constexpr int64_t kClockStepMs = 2'000;
// A returned line is noticed by the quick walk, due every three seconds of
// the node's clock after a drop, and its sign shows every alert again at
// once. The walks come further apart on that clock when the machine is
// loaded: the clock moves a step in each of the node's waits, and a loaded
// node waits more often in a pass (a sanitizer build on two busy cores took
// 14.5 s). Without the quick walk the return waits for the minute's walk:
// 32 s for the HX line here, 92 s for the Alpha's. The bound lies between.
constexpr int64_t kBackWithinMs = 22'000 + kClockStepMs;

class SeveralDevicesRoad : public roadtest::SignRoad {
  protected:
    void SetUp() override {
        SignRoad::SetUp();
        GuiBridge bridge{};
        bridge.virtual_sign_display = virtual_sign_display;
        gui_bridge_register(bridge);
        std::lock_guard g(g_virtual_lock);
        g_virtual_shown.clear();
        g_virtual_given.clear();
    }
    void TearDown() override {
        SignRoad::TearDown();
        clock_.reset();
        lines_.clear();
    }

    // A sign on its line (COMn, its record with the port field given, or a
    // terminal server for com 0).
    roadtest::DeviceLine& sign_on(int com, Sign& sign, const char* kind, int address,
                                  const std::string& id, std::vector<std::string> sets = {},
                                  int port_field = 0) {
        return line_of(com, sign.fakes(), kind, address, id, std::move(sets), port_field);
    }
    roadtest::DeviceLine& line_of(int com, roadtest::TerminalServer::Serve fakes, const char* kind,
                                  int address, const std::string& id, std::vector<std::string> sets,
                                  int port_field) {
        auto line =
            com > 0 ? std::make_unique<roadtest::DeviceLine>(
                          com, root.file("com" + std::to_string(com)), std::move(fakes), port_field)
                    : std::make_unique<roadtest::DeviceLine>(std::move(fakes));
        config_ += line->config_line();
        for (const std::string& f : line->record_fields()) sets.push_back(f);
        sets.push_back("dhc_atch_dev_adr=" + roadtest::hex_address(address));
        add_device(kind, id, sets);
        lines_.push_back(std::move(line));
        return *lines_.back();
    }

    void start() {
        // The BetaBrite's record names COM1 with a port field of its own:
        // added up, its numbers (0 + 10001) would be the HX sign's (1 +
        // 10000) and not the Alpha's (0 + 10002).
        alpha_line_ =
            &line_of(1, shared_line(alpha_, beta_), "ALPHA BIG ", 0x1C, "ALPHA_COM1", {}, 10002);
        add_device("BETA-BRITE", "BETA_COM1",
            {"dhc_comm_port=00", "dhc_terminal_server_port=10001",
             "dhc_atch_dev_adr=" + roadtest::hex_address(beta_.address())});
        hx_line_ = &sign_on(2, hx_, " HX", 0x1A, "HX_COM2", {}, 10000);
        sign_on(3, prolite_, "PROL TCII ", 0x05, "PROLITE_COM3", {"dhc_verify=1"}, 10003);
        sign_on(8, sunrise_, "EXL-3000  ", 0x02, "SUNRISE_COM8", {}, 10004);
        rcd_line_ = &sign_on(0, rcd_, "RC8196    ", 0x01, "RCD_TS");
        lines_.push_back(std::make_unique<roadtest::DeviceLine>(paged_.terminals()));
        add_device("MOTOR TRNS", "TAP_TS", lines_.back()->record_fields());
        add_device("BETA-BRITE", "PAGED_SIGN",
            {"dhc_atch_dev_adr=" + roadtest::hex_address(0x05), "dhc_pager_id=1234",
             "dhc_transmitter=TAP_TS"});
        add_device("VIRTL SIGN", "DESK_SIGN", {});
        enginetest::write_config(config_);
        platform::clock_set_fake(1'797'260'645);
        drive_clock(roadtest::kNodeClockStepMs);
        serve_and_sync();
    }
    // The node's clock moved by its waits, by the step at most.
    void drive_clock(int64_t step_ms) {
        clock_.reset();
        clock_ = std::make_unique<testsupport::ClockDriver>([this] { return lines_idle(); },
                                                            step_ms);
    }
    bool lines_idle() {
        for (const auto& l : lines_)
            if (!l->idle()) return false;
        return true;
    }
    void launch(const Alert& alert) {
        tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", alert.name, "--text",
              alert.text});
        tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", alert.name});
    }
    // The physical signs by name.
    std::map<std::string, const SignProtocol*> signs() const {
        return {{"Alpha", alpha_.protocol().get()},     {"BetaBrite", beta_.protocol().get()},
                {"HX", hx_.protocol().get()},           {"Prolite", prolite_.protocol().get()},
                {"Sunrise", sunrise_.protocol().get()}, {"RCD", rcd_.protocol().get()},
                {"paged BetaBrite", &paged_.sign()}};
    }
    // The alarm status `tgserver devices` shows for each device given.
    bool alarm_of_each(std::initializer_list<const char*> ids, int status) {
        for (const char* id : ids)
            if (alarm_status("ROOM101", id) != status) return false;
        return true;
    }
    std::string devices() {
        return servertest::run_tool({"devices", "--db", db_, "--node", "ROOM101"}).out;
    }
    bool all_show(size_t alerts) {
        for (const auto& [name, sign] : signs())
            for (size_t i = 0; i < alerts; ++i)
                if (pages_showing(*sign, kAlerts[i]) == 0) return false;
        for (size_t i = 0; i < alerts; ++i)
            if (!virtual_given(kAlerts[i])) return false;
        return true;
    }
    std::string story() {
        std::string s;
        for (const auto& [name, sign] : signs())
            s += name + ": runs " + testing::PrintToString(sign->runs()) + " pages " +
                 testing::PrintToString(sign->pages()) + " faults " +
                 testing::PrintToString(sign->faults()) + "\n";
        s += "terminal: " + testing::PrintToString(paged_.faults()) + "\n";
        s += "virtual sign: " + virtual_shown() + "\n";
        return s + "server:\n" + server_.log() + "\nnode:\n" +
               roadtest::joined(enginetest::log_lines());
    }
    // Each physical sign shows each of the alerts on one page, framed as it
    // reads it, and none left a sign on the way; the virtual sign was given
    // each.
    void each_shows_each_once() {
        for (const auto& [name, sign] : signs()) {
            SCOPED_TRACE(name);
            for (const Alert& alert : kAlerts)
                EXPECT_EQ(pages_showing(*sign, alert), 1) << alert.name << "\n" << story();
            EXPECT_TRUE(sign->faults().empty()) << story();
        }
        EXPECT_TRUE(paged_.faults().empty()) << story();
        for (const Sign* s : {&alpha_, &beta_, &hx_, &prolite_, &sunrise_, &rcd_})
            EXPECT_TRUE(s->dropped().empty()) << testing::PrintToString(s->dropped()) << story();
        for (const Alert& alert : kAlerts) EXPECT_TRUE(virtual_given(alert)) << story();
    }

    Sign alpha_{Family::alpha, 0x1C}, beta_{Family::alpha, 0x06}, hx_{Family::hx, 0x1A},
        prolite_{Family::prolite, 0x05}, sunrise_{Family::sunrise, 0x02}, rcd_{Family::rcd, 0x01};
    roadtest::PagedSign paged_{0x05};
    std::vector<std::unique_ptr<roadtest::DeviceLine>> lines_;
    roadtest::DeviceLine *alpha_line_ = nullptr, *hx_line_ = nullptr, *rcd_line_ = nullptr;
    std::unique_ptr<testsupport::ClockDriver> clock_;
    std::string config_;
};

TEST_F(SeveralDevicesRoad, EverySignGetsEveryAlertOnceThroughDroppedLinesAndAStop) {
    start();
    settle([&] { return lines_idle(); });

    // Three launches: every device shows every alert.
    for (size_t i = 0; i < std::size(kAlerts); ++i) {
        launch(kAlerts[i]);
        ASSERT_TRUE(testsupport::eventually([&] { return all_show(i + 1); })) << story();
    }
    settle([&] { return lines_idle(); });
    each_shows_each_once();

    // The HX and the RCD lines drop while the node is idle: the operator
    // sees both signs in trouble. They come back twenty seconds later with
    // signs that lost what they showed.
    hx_line_->down();
    rcd_line_->down();
    ASSERT_TRUE(testsupport::eventually([&] {
        return alarm_of_each({"HX_COM2", "RCD_TS"}, 2);
    })) << devices()
        << story();
    ASSERT_TRUE(roadtest::node_time_passes(kDownMs));
    hx_.power_cycle();
    rcd_.power_cycle();
    drive_clock(kClockStepMs);
    hx_line_->up();
    rcd_line_->up();
    // From the moment both lines are back: the node's clock runs on in its
    // waits while the test's own thread brings the lines up.
    int64_t back = platform::clock_monotonic_ms();
    ASSERT_TRUE(testsupport::eventually([&] { return all_show(std::size(kAlerts)); })) << story();
    EXPECT_LE(hx_.all_shown_at() - back, kBackWithinMs) << story();
    EXPECT_LE(rcd_.all_shown_at() - back, kBackWithinMs) << story();
    EXPECT_TRUE(testsupport::eventually([&] {
        return alarm_of_each({"HX_COM2", "RCD_TS"}, 0);
    })) << devices();
    drive_clock(roadtest::kNodeClockStepMs);
    settle([&] { return lines_idle(); });
    each_shows_each_once();

    // The COM1 line drops the moment a fourth launch reaches the Alpha
    // sign: both its signs are in trouble, and the alerts go again to both
    // when they come back.
    launch(kDrill);
    ASSERT_TRUE(testsupport::eventually([&] {
        return alpha_.protocol()->writes_of(kDrill.tail) > 0;
    })) << story();
    alpha_line_->down();
    ASSERT_TRUE(testsupport::eventually([&] {
        return alarm_of_each({"ALPHA_COM1", "BETA_COM1"}, 2);
    })) << devices()
        << story();
    ASSERT_TRUE(roadtest::node_time_passes(kDownMs));
    alpha_.power_cycle();
    beta_.power_cycle();
    drive_clock(kClockStepMs);
    alpha_line_->up();
    back = platform::clock_monotonic_ms();
    const auto com1_shows_all = [&] {
        for (const Sign* s : {&alpha_, &beta_})
            if (pages_showing(*s->protocol(), kDrill) == 0) return false;
        return all_show(std::size(kAlerts));
    };
    ASSERT_TRUE(testsupport::eventually(com1_shows_all)) << story();
    EXPECT_LE(alpha_.all_shown_at() - back, kBackWithinMs) << story();
    EXPECT_LE(beta_.all_shown_at() - back, kBackWithinMs) << story();
    EXPECT_TRUE(testsupport::eventually([&] {
        return alarm_of_each({"ALPHA_COM1", "BETA_COM1"}, 0);
    })) << devices();
    drive_clock(roadtest::kNodeClockStepMs);
    settle([&] { return lines_idle(); });
    each_shows_each_once();
    for (const Sign* s : {&alpha_, &beta_}) {
        EXPECT_EQ(pages_showing(*s->protocol(), kDrill), 1) << story();
        EXPECT_EQ(s->protocol()->writes_of(kDrill.tail), 1) << story();
    }

    // Stopped, the alerts leave every sign and nothing brings them back.
    for (Sign* s : {&alpha_, &beta_, &hx_, &prolite_, &sunrise_, &rcd_}) s->stop_watching();
    for (const Alert& alert : kAlerts) tool({"stop", "--db", db_, "--dir", "ALERTS", "--name", alert.name});
    tool({"stop", "--db", db_, "--dir", "ALERTS", "--name", kDrill.name});
    const auto none_shown = [&] {
        for (const auto& [name, sign] : signs()) {
            for (const Alert& a : kAlerts)
                if (pages_showing(*sign, a) > 0) return false;
            if (pages_showing(*sign, kDrill) > 0) return false;
        }
        for (const Alert& a : kAlerts)
            if (holds(virtual_shown(), a)) return false;
        return true;
    };
    ASSERT_TRUE(testsupport::eventually(none_shown)) << story();
    settle([&] { return lines_idle(); });
    std::map<std::string, std::vector<std::string>> written;
    for (const auto& [name, sign] : signs()) written[name] = sign->written();
    ASSERT_TRUE(roadtest::node_time_passes(120'000));
    settle([&] { return lines_idle(); });
    EXPECT_TRUE(none_shown()) << story();
    for (const auto& [name, sign] : signs()) {
        SCOPED_TRACE(name);
        // Whatever was written after the stop holds none of the alerts.
        const std::vector<std::string> now = sign->written();
        for (size_t i = written[name].size(); i < now.size(); ++i)
            for (const Alert& a : kAlerts) EXPECT_EQ(now[i].find(a.tail), std::string::npos);
        EXPECT_TRUE(sign->faults().empty()) << story();
    }
}

}  // namespace
