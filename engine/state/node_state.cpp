// The engine's shared state and the banner thread's pause (see node_state.h).
#include "engine/state/node_state.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "foundation/banner_events.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "platform/event.h"
#include "platform/wait.h"

int banner_version_mismatch_mode = 0;
char banner_server_version[9] = "";
char banner_node_name[17] = "";
char banner_sync_device_id[31] = "";
char banner_sync_device_type[11] = "";
long banner_sync_record = 0;
int banner_sync_mode = 0;

int banner_decommission_all = 0;
int banner_decommission_ip = 0;
int banner_ignore_browser = 0;
int banner_keypad_unlock = 0;
int banner_soft_reset = 0;
int banner_hard_reset = 0;
int banner_visual = 0;
int banner_multicast_debug = 0;
int banner_multicast_enable = 0;
int banner_swap = 300;
int banner_message_reuse = 1440;
int banner_ep = 0;
int banner_memory_report = 0;

int banner_sign_verify_seconds = 10;
int banner_tap_ack_seconds = 10;

namespace {

BannerStartHooks* g_hooks = new BannerStartHooks;

}  // namespace

int banner_sign_verify_timeout() {
    return banner_sign_verify_seconds;
}

BannerStartHooks& banner_start_hooks() {
    return *g_hooks;
}

void banner_start_hooks_reset() {
    g_hooks->~BannerStartHooks();
    new (g_hooks) BannerStartHooks{};
}

void banner_start_counters_reset() {
    g_hooks->banner_inits = 0;
    g_hooks->databases_closed = 0;
    g_hooks->hardware_freed = 0;
    g_hooks->board_inits = 0;
}

void banner_log_with_last_line(const char* text, bool developer) {
    constexpr int kDeveloper = 2;
    if (diagnostic_label_enabled("debug_output")) {
        // The kept text ends every line with a line end: its last line is
        // what follows the line end before the final one.
        std::string kept = log_get_last_line();
        while (!kept.empty() && kept.back() == '\n') kept.pop_back();
        const size_t cut = kept.rfind('\n');
        log_printf(kDeveloper, 1, "", "%s",
                   (cut == std::string::npos ? kept : kept.substr(cut + 1)).c_str());
    }
    log_printf(developer ? kDeveloper : 3, 1, "", "%s", text);
}

void banner_stop_seen() {
    // The stop itself is logged by whoever asked for it ("Signalling banner
    // thread to terminate"); this wait's own name for it is for the developers.
    banner_log_with_last_line("WAIT_OBJECT_O received", true);
    ExitBannerThread();
}

void banner_pause_ms(int64_t ms) {
    const platform::Handle stop = GetBannerWaitEvent(kBannerStopEvent);
    if (stop == platform::kNoHandle) {
        platform::sleep_ms(ms);
        return;
    }
    const platform::WaitItem item{stop, platform::WaitOn::stop};
    if (platform::wait_any(&item, 1, ms) == 0) banner_stop_seen();
}

char* banner_descending_key(char* output, const char* dtsec) {
    char text[32];
    std::snprintf(text, sizeof text, "%11ld", 1999999999L - std::atol(dtsec ? dtsec : "0"));
    string_copy_max(output, text, 12);
    return output;
}
