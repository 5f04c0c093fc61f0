// The server command loop: one pass of the server's banner process. Each
// pass checks the recording disks hourly (an alert and the purge of old sent
// messages when one runs low), runs the message processor, reads and carries
// out every work-queue record addressed to "BB" on this node, then does the
// loop's housekeeping.
//
// Threads: the thread of tgserver-engine only: the loop state, the disk-free,
// stop-check, queue-news and dispatch-watch hooks and the sync run are
// process-wide plain globals without a lock, and the hooks are set before
// the first pass.
#pragma once

#include <set>

struct _wtc;

// 1 when banner_process returned non-zero, else 0; -1 when the housekeeping
// removed old messages in this pass (more may remain).
int check_banner_commands();

// State kept from pass to pass.
struct ServerLoopState {
    long next_disk_check = 0;           // dtsec; 0: the first pass checks at once
    long pending_purge_days = -1;       // age of the purge started, -1 when none is pending
    int message_added = 0;              // cleared at every pass, set by a "BN" display
    long next_old_message_removal = 0;  // the housekeeping's removal time; 0: at this pass
    std::set<long> reported;            // records left queued, logged once each
    std::set<long> fixed_left;          // left queued by a code no read takes: not read again
    bool unfinished = true;             // the last read may have left work for the next
    bool disk_alert_raised = false;     // raised since a check last found every disk above
                                        // the threshold (one alert until that clears)
};
ServerLoopState& server_loop_state();
void server_loop_reset();

// The free space of a path as system_disk_free gives it (tests put a fake
// here; null restores it).
using disk_free_fn = int (*)(const char* path, char* output, int size);
void server_loop_set_disk_free(disk_free_fn fn);

// Asked before every record a pass reads: true ends the pass's read (the
// rest stays queued for the next pass). Null: the read is never cut short.
using stop_check_fn = bool (*)();
void server_loop_set_stop_check(stop_check_fn fn);

// Asked at the start of every pass: true when records may have been queued
// for this node since the last ask. A pass whose last read left only
// records that no read takes reads again only then. Null: every pass reads.
using queue_news_fn = bool (*)();
void server_loop_set_queue_news(queue_news_fn fn);

// Told when a pass begins carrying out a record it read (its record number
// and the record as read) and when it is done with it (the same number):
// what the engine queues in between is that record's doing. Null tells
// nothing.
using dispatch_watch_fn = void (*)(long record_number, const _wtc* record);
void server_loop_set_dispatch_watch(dispatch_watch_fn begin, dispatch_watch_fn end);

// The disk check of a pass (step of check_banner_commands, run when due).
void server_check_disks();
