// Engine start-up: opening and closing the engine's tables and the start of
// each engine run after a connection to the server.
#pragma once

#include <atomic>

// Opens every table the engine uses; 0, or the failing open's result (the
// table that failed is logged).
int banner_open_databases();
// Closes them in the fixed order; the result of the last close.
int banner_close_databases();
// Resets the engine's lists, opens the tables and, on the database node,
// builds the device list. 0; -1 when the tables could not be opened because
// the link to the server failed (the caller cleans up and connects again);
// any other open failure ends the process with exit code 1.
int banner_init(int ignore_delete_broadcast, int purge, long sync_record, int api_only);

// The engine's current time in seconds, read once per pass.
void banner_update_current_time();
long banner_current_time();

// Test seams and counters of the start-up routines.
struct BannerStartHooks {
    // Replaces the opening of the table at position `index` of the open list.
    int (*open_table)(int index) = nullptr;
    // Replaces the end of the process when a table cannot be opened.
    void (*exit_process)(int code) = nullptr;
    // Replaces the database node's work (device list, message purge).
    void (*database_node_start)() = nullptr;
    std::atomic<int> banner_inits{0}, databases_closed{0}, hardware_freed{0};
};
BannerStartHooks& banner_start_hooks();
void banner_start_hooks_reset();
// Zeroes the counters only, keeping the hooks.
void banner_start_counters_reset();
