// Engine start-up: opening and closing the engine's tables, the start of each
// engine run after a connection to the server, and the database node's
// redisplay after a restart.
//
// Threads: the banner thread in tgsign, the thread of tgserver-engine (which
// opens the tables through it at its start). The failed table, the daily jobs
// and the board-show hook are process-wide plain globals without a lock.
#pragma once

#include <atomic>

#include "engine/state/engine_clock.h"  // refreshed at every start

// Opens every table the engine uses; 0, or the failing open's result (the
// table that failed is logged).
int banner_open_databases();
// Closes them in the fixed order; the result of the last close.
int banner_close_databases();
// Resets the engine's lists, opens the tables and, on the database node,
// builds the device list; on any other node opens the devices already listed.
// 0; -1 when the tables could not be opened because the link to the server
// failed (the caller cleans up and connects again); any other open failure
// ends the process with exit code 1.
int banner_init(int ignore_delete_broadcast, int purge, long sync_record, int api_only);
// The database node after a restart: the schedule and launch messages that
// were running are stopped, and the active messages are shown again through
// the registered display step (expired ones are ended with "LT", the dial
// requests of the others removed, the devices of their groups marked).
void board_init();
// Shows the current (active) message again on its devices; non-zero asks for
// a second pass over the active messages. The library has none (nothing is
// shown); the server's engine registers its display step.
using board_show_fn = int (*)();
void board_init_register_show(board_show_fn show);
// Stops the current message everywhere and ends its record (not active
// any more); the record is current again for the caller to write back.
void BannerStopMessageRecord();

// When the engine's daily jobs run next (dtsec), set by banner_init.
struct BannerDailyJobs {
    long late_evening[2] = {};   // the next 11:59 pm
    long hourly = 0;             // an hour after the start
    long early_morning[8] = {};  // the next 3:00 am
    long soon = 0;               // 30 seconds after the start
};
const BannerDailyJobs& banner_daily_jobs();
