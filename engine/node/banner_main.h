// The banner main: the body of the banner thread. It reads the options, then
// runs the connection states: connect and first-packet exchange (1), engine
// start (2) and the node loop (3), cleaning up and reconnecting on every
// failure of the link, until the thread is stopped from outside.
#pragma once

#include <cstdint>

// Runs on the banner thread. 0 when it returned (a one-shot option, or the
// loop ended); -1 when an option lacked its value (logged). It does not return
// when the thread is stopped: the thread ends inside it.
int tgbanner_main(int argc, const char* const* argv);

// Hands the engine's services to the foundation's port layer
// (foundation/port_services.h); tgbanner_main does at its start.
void banner_register_port_services();

void banner_dump_monitor_logs();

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
