// The engine tests' fixture (see engine_fixture.h): a temporary root, the
// recorded Sign Log, the desktop's bridge as recorders and a fake clock, and
// the sign families' drivers registered as every program registers them.
#include "tests/engine/engine_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>

#include "database/link/client_sock.h"
#include "database/link/handshake.h"
#include "database/link/tio.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "drivers/drivers.h"
#include "drivers/signs/sign_writers.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/hardware/hardware_list.h"
#include "engine/display/display_batch.h"
#include "engine/display/shown_slots.h"
#include "engine/node/banner_main.h"
#include "engine/node/banner_options.h"
#include "engine/node/banner_thread.h"
#include "engine/node/delivery_memory.h"
#include "engine/node/port_checks.h"
#include "engine/hardware/device_status.h"
#include "engine/paging/kept_pages.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_state.h"
#include "foundation/banner_events.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "tests/support/eventually.h"
#include "tests/support/thread_state.h"

namespace enginetest {

namespace {
std::mutex g_lines_lock;
std::vector<std::string> g_lines;

std::atomic<pid_t> g_banner_tid{0};
std::atomic<void (*)(const char*)> g_line_hook{nullptr};

void record(const char* line) {
    {
        std::lock_guard lock(g_lines_lock);
        g_lines.emplace_back(line);
    }
    if (auto hook = g_line_hook.load()) hook(line);
}

int recording_main(int argc, const char* const* argv) {
    g_banner_tid = pid_t(gettid());
    return tgbanner_main(argc, argv);
}
}  // namespace

pid_t banner_tid() {
    return g_banner_tid;
}

void on_log_line(void (*hook)(const char* line)) {
    g_line_hook = hook;
}

namespace {
// Lines holding the text, leaving out a copy of all the lines since the last
// was sent (joined with "[LF ]"), which the log once repeated at a stop.
int count_own_lines(const std::string& text) {
    int n = 0;
    for (const auto& l : log_lines())
        if (l.find(text) != std::string::npos && l.find("[LF ]") == std::string::npos) ++n;
    return n;
}
}  // namespace

int connects() {
    return count_own_lines("Attempting to open socket to ");
}

int disconnects() {
    return count_own_lines("talvik_close_io shutting down connection");
}

RefusingPort::RefusingPort() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port_ = ntohs(a.sin_port);
}

void RefusingPort::start_listening() {
    if (fd_ >= 0) listen(fd_, 8);
}

int RefusingPort::accept_connection(int wait_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (fd_ < 0 || poll(&p, 1, wait_ms) != 1) return -1;
    return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

RefusingPort::~RefusingPort() {
    if (fd_ >= 0) close(fd_);
}

std::vector<std::string> log_lines() {
    std::lock_guard lock(g_lines_lock);
    return g_lines;
}

bool logged(const std::string& text) {
    return count_logged(text) > 0;
}

int count_logged(const std::string& text) {
    int n = 0;
    for (const auto& l : log_lines())
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

NodeSteps& node_steps() {
    static NodeSteps s;
    return s;
}

void install_node_steps() {
    NodeSteps& n = node_steps();
    n.~NodeSteps();
    new (&n) NodeSteps{};
    BannerMainSteps& steps = banner_main_steps();
    steps.node_loop = [] {
        auto& s = node_steps();
        ++s.node_loops;
        if (s.node_loop_hook)
            s.node_loop_hook();
        else
            WaitForBannerEvent(2, 2000);  // the server's reply
        return s.node_loop_result;
    };
    steps.client_sync = [](long, int) {
        ++node_steps().syncs;
        return 0;
    };
    steps.show_lost_connection = [] { ++node_steps().lost_shown; };
    steps.multicast_start = [] {
        ++node_steps().multicast_starts;
        return 0;
    };
}

DesktopCalls& desktop() {
    static DesktopCalls d;
    return d;
}

std::vector<std::string>& driver_calls() {
    static std::vector<std::string> calls;
    return calls;
}

void record_display_debug() {
    DeviceDrivers d{};
    d.display_set_debug = [](DisplayDebug maker) {
        static const char* const kSetters[] = {
            "NECSetDebug",        "SunBrightSetDebug",      "SharpSetDebug",
            "LGSetDebug",         "SonySetDebug",           "SamsungSetDebug",
            "CECSetDebug",        "ClearTouchSetDebug",     "NewlineInteractiveSetDebug",
            "ClevertouchSetDebug", "ViewsonicSetDebug",     "Smartboard6000SetDebug",
            "EpsonSetDebug",      "PrometheanSetDebug",     "PelcoSetDebug",
            "AVerSetDebug"};
        driver_calls().emplace_back(kSetters[int(maker)]);
    };
    device_drivers_register(d);
}

void write_config(const std::string& text) {
    std::filesystem::path p = std::string(get_home_directory(nullptr, 0)) + "/tollgar.cfg";
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

void write_node_name(const std::string& name) {
    std::filesystem::path p = std::string(get_home_directory(nullptr, 0)) + "/HOSTNAME";
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << name << "\n";
}

bool eventually(const std::function<bool()>& condition) {
    return testsupport::eventually(condition);
}

bool asleep(pid_t tid) {
    return eventually([tid] { return testsupport::thread_state(tid) == 'S'; });
}

bool in_timed_wait() {
    return eventually([] { return platform::clock_watch_count() == 1; });
}

void reset_device_drivers() {
    device_drivers_reset();
    sign_writers_reset();
    devices_register_delivery_drivers();
}

void EngineTest::SetUp() {
    // Once per process: later tests reset the table themselves.
    static const bool families = (reset_device_drivers(), true);
    (void)families;
    delivery_memory_reset();
    shown_slots_reset();
    display_batch_reset();
    kept_pages_reset();
    hardware_status_reset_options();
    write_config("");
    write_node_name("ROOM101");
    {
        std::lock_guard lock(g_lines_lock);
        g_lines.clear();
    }
    log_set_sign_log_sink(record);
    CreateBannerEvents();
    CreateBannerMutex();
    ResetBannerEvents();
    ClearBannerWaitSets();
    BannerClearTerminating();
    driver_calls().clear();
    install_node_steps();
    port_checks_reset();
    banner_start_hooks_reset();
    // The table opening and the database node's device list are tested on
    // their own (banner_init_test); here the engine start passes them by.
    banner_start_hooks().open_table = [](int) { return 0; };
    banner_start_hooks().database_node_start = [] {};
    talvik_link_mode = 0;
    system_set_node_name("");
    system_clear_database_node();  // a client node: it runs the node loop
    ClientSockResetAlternate();
    g_banner_tid = 0;
    banner_set_thread_main_for_tests(recording_main);
    banner_version_mismatch_mode = 0;
    banner_sync_record = 0;
    banner_sync_mode = 0;
    banner_sync_device_id[0] = '\0';
    banner_node_name[0] = '\0';
    banner_debug_count = 0;
    banner_debug_level = 0;
    banner_config = BannerConfig{};
    banner_options_reset();
    config_set_file(nullptr);
    desktop().version_mismatch = 0;
    desktop().set_debug = 0;
    desktop().last_debug = -1;
    desktop().link_mode_at_mismatch = -1;
    gui_bridge_reset();
    GuiBridge b{};
    b.banner_version_mismatch = [] {
        desktop().link_mode_at_mismatch = talvik_link_mode;  // the banner thread's
        ++desktop().version_mismatch;
    };
    b.set_debug = [](int on) {
        ++desktop().set_debug;
        desktop().last_debug = on;
    };
    gui_bridge_register(b);
    platform::clock_set_fake(1'797'260'645);
}

void EngineTest::TearDown() {
    talvik_set_first_packet_timeout(kFirstPacketTimeoutSeconds);
    g_line_hook = nullptr;
    banner_set_thread_main_for_tests(nullptr);
    banner_main_steps() = BannerMainSteps{};
    log_set_sign_log_sink(nullptr);
    gui_bridge_reset();
    banner_set_process_exit(nullptr);
    platform::clock_use_real();
    config_set_file(nullptr);
    config_reset_home();
}

void VirtualDevice::SetUp() {
    EngineTest::SetUp();
    device_ = hardware_test_device_new(1);
    device_->slot_count = 26;
    device_->kind = 136;
    std::memcpy(wtc_node_name, "ROOM101        ", 16);
    std::memcpy(device_->node_name, "ROOM101", 8);
}

void VirtualDevice::TearDown() {
    hardware_test_device_free(device_);
    EngineTest::TearDown();
}

}  // namespace enginetest
