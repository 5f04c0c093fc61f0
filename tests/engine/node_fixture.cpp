// The node-loop tests' fixture (see node_fixture.h).
#include "tests/engine/node_fixture.h"

#include <cstring>

#include "database/link/handshake.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/link/tio.h"
#include "database/system_switches.h"
#include "database/tables/system/sign_settings.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/hardware/hardware_list.h"
#include "engine/hardware/node_sync.h"
#include "engine/media/sound_queue.h"
#include "engine/node/banner_main.h"
#include "engine/node/node_loop.h"
#include "engine/state/banner_config.h"
#include "engine/state/lost_connection_texts.h"
#include "engine/state/node_identity.h"
#include "foundation/banner_events.h"
#include "foundation/log.h"
#include "foundation/strings.h"

namespace nodetest {

Desktop& desktop() {
    static Desktop d;
    return d;
}

namespace {

void record_display(_hardware* device, const char* letters, int flags) {
    Shown s;
    s.device_id = device ? device->device_id : "";
    s.letters = letters ? letters : "";
    s.flags = flags;
    for (const char* p = letters; p && *p; ++p)
        if (const char* line = hardware_slot_line(device, *p - '0'); line && *p < 'K')
            s.lines.emplace_back(line);
    desktop().shown.push_back(s);
}

}  // namespace

void NodeTest::SetUp() {
    DeviceTest::SetUp();
    // The log keeps its lines until the node loop sends them; what earlier
    // tests of this process left would crowd out this test's lines.
    log_clear_last_line();
    desktop() = Desktop{};
    GuiBridge b{};
    b.virtual_sign_display = record_display;
    b.sign_set_title = [](const char* text) { desktop().titles.emplace_back(text ? text : ""); };
    b.virtual_pager_show = [] { ++desktop().pager_shown; };
    b.virtual_pager_page = [](const char* page) {
        if (!desktop().pager_takes) return 0;
        desktop().pages.push_back(page);
        return 1;
    };
    b.show_chosen_sign = [] { ++desktop().chosen_sign_shown; };
    b.sign_log_alert = [](const char* line) { desktop().alert_lines.emplace_back(line); };
    gui_bridge_register(b);
    // The display settings the display command applies (the banner main
    // hands them to the desktop).
    system_register_sign_settings_store(
        [](const char*, int, int background, int text, int, int, int, int) {
            desktop().background = background;
            desktop().text_colour = text;
            return 1;
        });
    platform::sound_set_player(&sink);
    BannerClearSoundQueue();
    sound_interrupt_flag = 0;
    node_loop_state = NodeLoopState{};
    for (camera_view_slot& s : camera_view_table) s = camera_view_slot{};
    banner_free_lost_connection_texts();
    banner_client_sync_forget();  // a first negative sync carries no earlier time
    own_pid = own_wpid = 0;
}

void NodeTest::TearDown() {
    if (talvik_link_mode != 0 || talvik_current_head) talvik_client_disconnect();
    talvik_link_mode = 0;
    tio_clear_link_failed();
    platform::sound_set_player(nullptr);
    system_register_sign_settings_store(nullptr);
    BannerClearSoundQueue();
    banner_free_lost_connection_texts();
    node_loop_state = NodeLoopState{};
    DeviceTest::TearDown();
}

_wtc& NodeTest::command(const char* code, const char* node) {
    _wtc& w = *db_wtc_record();
    w = _wtc{};
    std::memcpy(w.res_id, "ABC", 4);
    fill(w.dwc_rec_type, code);
    fill(w.dwc_msg_destin, "BB");
    fill(w.dwc_msg_source, "BB");
    fill(w.dwc_node_name, node);
    fill(w.dwc_priority, "998");
    wtc_format_pid(w.dwc_pid, int(sizeof w.dwc_pid), own_pid);
    wtc_format_pid(w.dwc_windows_pid, int(sizeof w.dwc_windows_pid), own_wpid);
    return w;
}

int NodeTest::queue_current() {
    return db_wtc_add();
}

int NodeTest::queued_count(const char* code) {
    return int(queued(code).size());
}

void NodeTest::as_server_node() {
    banner_set_this_node_name("server__bclient");
}

void connect_client(testsupport::ScriptedPeer& peer, long* pid, long* wpid, char* clock_text) {
    // The client's arguments stay alive with the link.
    static std::vector<std::string> args;
    static std::vector<const char*> argv;
    for (int i = 0; i <= kBannerStopEvent; ++i) platform::event_reset(GetBannerEvent(i));
    peer.start();
    args = peer.client_args();
    argv.clear();
    for (auto& a : args) argv.push_back(a.c_str());
    ASSERT_EQ(talvik_client_connect(int(argv.size()), argv.data()), 0);
    char version[9] = "";
    ASSERT_EQ(talvik_client_recv_first_packet(version, sizeof version, pid, wpid, clock_text, 12),
              0);
    ASSERT_EQ(talvik_client_send_first_packet(2), 0);
    ASSERT_EQ(talvik_client_recv_sync(), 0);
}

void NodeTest::link(testsupport::ScriptedPeer& peer) {
    char clock_text[12] = "";
    ASSERT_NO_FATAL_FAILURE(connect_client(peer, &own_pid, &own_wpid, clock_text));
    // What the banner main keeps of the first packet.
    system_set_server_time(clock_text);
    ASSERT_NE(talvik_current_head, nullptr);
    wtc_format_pid(talvik_current_head->pid_text, int(sizeof talvik_current_head->pid_text),
                   own_pid);
    wtc_format_pid(talvik_current_head->wpid_text, int(sizeof talvik_current_head->wpid_text),
                   own_wpid);
}

}  // namespace nodetest
