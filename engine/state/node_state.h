// The engine's shared state: what the banner main, its options and its
// start-up set and every part of the engine reads (versions, the node name,
// the sync request, the option switches, the start-up timeouts and test
// seams), and the banner thread's pause that a stop cuts short. It sits
// below every other part of the engine so that each can read it.
#pragma once

#include <atomic>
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

// Switches set by options (banner_options.h) and read elsewhere in the engine;
// banner_options_reset sets them back.
extern int banner_decommission_all;  // "-decommissionall": every device counts as decommissioned
extern int banner_decommission_ip;   // "-decommissionip": every IP device does
extern int banner_ignore_browser;    // "-ignore_browser": browser signs are not sent to a page
extern int banner_keypad_unlock;     // "-keypadunlock": read by the sign clear
extern int banner_soft_reset;        // "-soft_reset", read by the server's sync handling
extern int banner_hard_reset;        // "-hard_reset", read by the server's sync handling
extern int banner_visual;            // "-visual": signs get the visual frame code
extern int banner_multicast_debug;   // "-MulticastDebug": 1 prints the settings once, then 2
extern int banner_multicast_enable;  // "-MulticastEnable": multicast on when the key is absent
extern int banner_swap;              // "-swap<n>", default 300
extern int banner_message_reuse;     // "-msgi<n>" minutes, default 1440
extern int banner_ep;                // "-ep<n>", stored only
extern int banner_memory_report;     // "-memconfig..." modes 1, 2, 4, 8

// SIGN_VERIFY_TIMEOUT and TAP_ACK_TIMEOUT in seconds, as banner_init reads them.
extern int banner_sign_verify_seconds;
extern int banner_tap_ack_seconds;
// SIGN_VERIFY_TIMEOUT as the last banner_init read it (seconds).
int banner_sign_verify_timeout();

// Test seams and counters of the start-up routines.
struct BannerStartHooks {
    // Replaces the opening of the table at position `index` of the open list.
    int (*open_table)(int index) = nullptr;
    // Replaces the end of the process when a table cannot be opened.
    void (*exit_process)(int code) = nullptr;
    // Replaces the database node's work (device list, message purge).
    void (*database_node_start)() = nullptr;
    std::atomic<int> banner_inits{0}, databases_closed{0}, hardware_freed{0}, board_inits{0};
};
BannerStartHooks& banner_start_hooks();
void banner_start_hooks_reset();
// Zeroes the counters only, keeping the hooks.
void banner_start_counters_reset();

// Logs the text, after the last line logged once more when the diagnostic
// label "debug_output" is on (only that line of the kept text, which holds
// every line since it was last sent): the user's log holds each entry once.
// developer: the text is a developers' line (kind 2: standard error has it
// only at the debug level).
void banner_log_with_last_line(const char* text, bool developer = false);

// A pause of the banner thread that a stop request cuts short: the stop ends
// the thread at once. Without wait sets (no banner thread) a plain sleep.
void banner_pause_ms(int64_t ms);
// The stop request was seen: logs it and ends the banner thread.
void banner_stop_seen();

// The newer-first key of a dtsec text: 1999999999 minus its value, "%11ld".
char* banner_descending_key(char* output, const char* dtsec);
