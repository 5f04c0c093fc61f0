// The banner program's options: one table of rows read once per thread run
// over the argument vector (options only, no program name), and the one-shot
// service tools some of them start.
//
// Every entry is compared with every row, in the table's order; a row that
// takes values moves the pass on to its last value, and the rows after it
// compare that value entry. So a value equal to a later option's name also
// switches that option, and the order of the rows is part of what they do.
#pragma once

#include <span>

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

// What a row is.
enum class BannerOptionKind {
    value,   // copies its one value into a stored text
    flag,    // sets a switch or a field of BannerOptions (or counts it up)
    number,  // prefix option: the number joined to it goes into a switch
    tool,    // runs a routine after taking its values; no routine: an empty hook
};
// How a row ends the options once it has run.
enum class BannerOptionEnd {
    go_on,   // the pass goes on
    thread,  // kOptionsReturn: only the banner thread ends
    exit0,   // the whole process ends with this code
    exit1,
    exit2,
    exit_found,  // the process ends with 0 when the tool found or did what it was for, else 1
};
inline constexpr int kBannerOptionAddOne = -1000;  // a flag's set value: count up instead

struct BannerOptionRow {
    const char* text;  // the option, compared whole; a prefix row compares its own length
    BannerOptionKind kind;
    BannerOptionEnd end = BannerOptionEnd::go_on;
    bool prefix = false;
    int sizes[4] = {};                      // sizes of the values that follow it; 0 ends the list
    char* store = nullptr;                  // value: where its value goes (sizes[0] bytes)
    int* target = nullptr;                  // flag, number: the switch it sets
    int BannerOptions::*setting = nullptr;  // flag: else the field of the options it sets
    int set = 0;                            // flag: the value set, or kBannerOptionAddOne
    void (*run)(const char* const values[]) = nullptr;  // tool: the routine, given its values
};
// The rows in the order an entry is compared with them.
std::span<const BannerOptionRow> banner_option_rows();

// Resets every option value to its start value (a new thread run, tests).
void banner_options_reset();

// Ends the whole process with the exit code (stdout flushed first). Tests
// replace it to see the code instead.
void banner_exit_process(int code);
void banner_set_process_exit(void (*exit_function)(int code));

// The serial debug reader of "-comm1" and "-comm2": logs what the port
// delivers until the thread is stopped; returns when the port cannot be opened.
void banner_serial_debug_reader(int port);
