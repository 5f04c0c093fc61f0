// The road fixture (see road_fixture.h).
#include "tests/road/road_fixture.h"

#include <signal.h>

#include "database/link/handshake.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/display/shown_slots.h"
#include "engine/hardware/hardware_list.h"
#include "engine/node/banner_main.h"
#include "engine/node/banner_thread.h"
#include "engine/state/node_state.h"
#include "foundation/banner_events.h"
#include "platform/clock.h"
#include "tests/support/eventually.h"

namespace roadtest {

Desktop g_desktop;

namespace {

void record_display(_hardware* device, const char* letters, int flags) {
    Shown s;
    s.letters = letters;
    s.flags = flags;
    s.sound_option = hardware_sound_option(device);
    s.again = banner_showing_virtual_again();
    for (const char* p = letters; *p; ++p) {
        const char* line = hardware_slot_line(device, *p - '0');
        if (*p >= '0' && *p < 'K' && line) s.lines.emplace_back(line);
    }
    s.at_ms = platform::clock_monotonic_ms();
    std::lock_guard g(g_desktop.lock);
    s.text_colour = g_desktop.text_colour;
    s.background = g_desktop.background;
    g_desktop.shown.push_back(s);
}

void record_notice(const char* line) {
    Notice n{line ? line : "", platform::clock_monotonic_ms()};
    std::lock_guard g(g_desktop.lock);
    g_desktop.notices.push_back(std::move(n));
}

}  // namespace

size_t shown_count() {
    std::lock_guard g(g_desktop.lock);
    return g_desktop.shown.size();
}

Shown shown(size_t i) {
    std::lock_guard g(g_desktop.lock);
    return g_desktop.shown.at(i);
}

std::vector<Notice> notices() {
    std::lock_guard g(g_desktop.lock);
    return g_desktop.notices;
}

std::vector<Shown> deliveries() {
    std::lock_guard g(g_desktop.lock);
    std::vector<Shown> out;
    for (const Shown& s : g_desktop.shown)
        if (!s.again) out.push_back(s);
    return out;
}

void record_desktop() {
    {
        std::lock_guard g(g_desktop.lock);
        g_desktop.shown.clear();
        g_desktop.notices.clear();
        g_desktop.chosen_sign = 0;
    }
    GuiBridge b{};
    b.show_chosen_sign = [] {
        std::lock_guard g(g_desktop.lock);
        ++g_desktop.chosen_sign;
    };
    b.virtual_sign_display = record_display;
    b.server_notice = record_notice;
    b.sign_settings_store = [](const char*, int, long background, long text, int, int, int, int) {
        std::lock_guard g(g_desktop.lock);
        g_desktop.background = background;
        g_desktop.text_colour = text;
        return 1;
    };
    gui_bridge_register(b);
}

void Road::SetUp() {
    EngineTest::SetUp();
    platform::clock_use_real();
    banner_start_hooks().open_table = nullptr;  // the real tables, over the link
    banner_main_steps() = BannerMainSteps{};    // the engine's own node loop and sync
    record_desktop();
    db_ = root.file("suite.db");
    tool({"init", "--db", db_});
    tool({"node", "add", "--db", db_, "ROOM101"});
    tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "VIRTL SIGN"});
    ASSERT_TRUE(server_.start(db_, root.file("server.log"), server_arguments()));
}

void Road::TearDown() {
    if (BannerThreadExists()) RequestBannerThreadExit(GetBannerEvent(kBannerStopEvent), nullptr);
    server_.kill_with(SIGTERM);
    EngineTest::TearDown();
}

void Road::tool(const std::vector<std::string>& args) {
    const auto r = servertest::run_tool(servertest::waiting_for_the_node(args));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
}

void Road::start_engine(int port_number, const std::vector<std::string>& extra) {
    const std::string port = std::to_string(port_number ? port_number : server_.port());
    std::vector<const char*> entries = {"-server_ip", "127.0.0.1", "-port", port.c_str()};
    for (const std::string& e : extra) entries.push_back(e.c_str());
    // A node on the fake clock, which its waits move by a step as long as
    // the first packet's own limit, waits for the real server's first packet
    // as long as the link's time-out says.
    if (platform::clock_is_fake()) talvik_set_first_packet_timeout(0);
    ASSERT_EQ(CreateBannerThread(int(entries.size()), entries.data()), 1);
    ASSERT_EQ(ResumeBannerThread(), 1);
}

bool Road::wait_shown(size_t n) {
    return testsupport::eventually([n] { return shown_count() >= n; });
}

bool Road::wait_delivered(size_t n) {
    return testsupport::eventually([n] { return deliveries().size() >= n; });
}

}  // namespace roadtest
