// The banner main: the body of the banner thread. It reads the options, then
// runs the connection states: connect and first-packet exchange (1), engine
// start (2) and the node loop (3), cleaning up and reconnecting on every
// failure of the link, until the thread is stopped from outside.
#pragma once

#include <cstdint>

inline constexpr const char* kBannerSoftwareVersion = "05.00.32";
// The page "-vectorhtml" redirects to.
inline constexpr const char* kBannerMakerWebAddress = "https://www.quorvane.com/";

// 0 none; 1 the next connection runs the version-mismatch tail whatever the
// versions; 2 the node loop was told to uninstall: the tail runs at once.
extern int banner_version_mismatch_mode;
extern char banner_server_version[9];
extern char banner_node_name[17];
extern char banner_sync_device_id[31];
extern char banner_sync_device_type[11];
extern long banner_sync_record;
extern int banner_sync_mode;

// Runs on the banner thread. 0 when it returned (a one-shot option, or the
// loop ended); -1 when an option lacked its value (logged). It does not return
// when the thread is stopped: the thread ends inside it.
int tgbanner_main(int argc, const char* const* argv);

// Hands the engine's services to the foundation's port layer
// (foundation/port_services.h); tgbanner_main does at its start.
void banner_register_port_services();

void banner_log_with_last_line(const char* text);
void banner_dump_monitor_logs();

// A pause of the banner thread that a stop request cuts short: the stop ends
// the thread at once. Without wait sets (no banner thread) a plain sleep.
void banner_pause_ms(int64_t ms);
// The stop request was seen: logs it and ends the banner thread.
void banner_stop_seen();

// The steps of the connection states that tests may replace (null: the
// engine's own): the node loop, the sync request, the lost-connection
// display and the start of the multicast listener.
struct BannerMainSteps {
    int (*node_loop)() = nullptr;
    int (*client_sync)(long sync_record, int flag) = nullptr;
    void (*show_lost_connection)() = nullptr;
    int (*multicast_start)() = nullptr;
};
BannerMainSteps& banner_main_steps();

// The newer-first key of a dtsec text: 1999999999 minus its value, "%11ld".
char* banner_descending_key(char* output, const char* dtsec);
