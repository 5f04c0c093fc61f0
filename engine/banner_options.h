// The banner program's options: one fixed chain of tests run once per thread
// run over the argument vector (options only, no program name), and the
// one-shot service tools some of them start.
#pragma once

// What the states of the banner main read.
struct BannerOptions {
    int purge = 0;                    // "-p"
    int api_only = 0;                 // "-api_only"
    int ignore_delete_broadcast = 0;  // "-ignore_delete_broadcast"
    int skip_active = 0;              // "-skip_active"
    int serial_debug_port = 0;        // "-comm1" or "-comm2": 1 or 2
};

// Results of banner_read_options.
inline constexpr int kOptionsGoOn = 0;     // settings taken: connect
inline constexpr int kOptionsReturn = 1;   // a one-shot tool ran: the banner main returns
inline constexpr int kOptionsFailed = -1;  // an option lacked its value (logged)

int banner_read_options(int argc, const char* const* argv, BannerOptions* options);

// Module switches set by options and read elsewhere in the engine.
extern int banner_decommission_all;
extern int banner_decommission_ip;
extern int banner_ignore_browser;
extern int banner_keypad_unlock;
extern int banner_soft_reset;
extern int banner_hard_reset;
extern int banner_visual;
extern int banner_multicast_debug;
extern int banner_multicast_enable;
extern int banner_swap;           // "-swap<n>", default 300
extern int banner_message_reuse;  // "-msgi<n>" minutes, default 1440
extern int banner_ep;             // "-ep<n>", stored only
extern int banner_memory_report;  // "-memconfig..." modes 1, 2, 4, 8
// Resets every option value to its start value (a new thread run, tests).
void banner_options_reset();

// Ends the whole process with the exit code (stdout flushed first). Tests
// replace it to see the code instead.
void banner_exit_process(int code);
void banner_set_process_exit(void (*exit_function)(int code));

// The serial debug reader of "-comm1" and "-comm2": logs what the port
// delivers until the thread is stopped; returns when the port cannot be opened.
void banner_serial_debug_reader(int port);
