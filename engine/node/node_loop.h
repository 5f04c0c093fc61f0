// The node loop: one turn of the node's work, called again and again by the
// banner main in its node-loop state. Each pass serves the node's own duties
// (camera viewers whose time is up, the queued alert sound), fetches the next
// work-queue record for this node's banner process and carries out its
// command.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server (through the drivers it registers).
// The loop state, the camera viewer table and the deferred record are
// process-wide plain globals without a lock.
#pragma once

#include <cstdint>

// Node-wide state of the loop and its commands, kept for the life of the
// process.
struct NodeLoopState {
    int contact_polling = 0;  // set at the end of a hardware sync cycle
    int contact_devices = 0;  // contact devices present
    int contact_skip = 0;     // the contact polling skips this pass
    int serial_input = -1;    // -1 not yet known, 0 none, 1 present
    int receiver = -1;        // likewise
    int camera_starts = 0;    // camera streams the appliance should run
    int media_timeout = 0;    // media player time-out (seconds)
    int last_find_mode = 0;   // 0 idle find, 1 busy find
};
extern NodeLoopState node_loop_state;

// Camera viewers started by the camera command: the viewer's process id (0:
// free slot), its stop time (seconds since 1970, UTC) and the record number
// of the request.
struct camera_view_slot {
    std::int32_t pid;
    std::int32_t stop_time;
    std::int32_t record_number;
};
inline constexpr int kCameraViewSlots = 10;
extern camera_view_slot camera_view_table[kCameraViewSlots];

// One call of the node loop: 0 when a pass found nothing more to do, -1 when
// the link failed or an update was asked for, 1 when an announced sound file
// did not arrive, kNodeLoopResync when a display came for a node without
// its device list: the record is left unconfirmed, so the server keeps it
// queued, and the node gives up the link, waits its pause and connects and
// syncs again.
inline constexpr int kNodeLoopResync = -2;
int check_banner_node_commands();

// A record of this node that a look-up made in the middle of a command (the
// next-page look-up of a page call) reached but could not use: the server
// counts it as delivered once the node sends its next request, so the node
// keeps it and carries it out at the start of its next pass instead of
// asking the server, also when the link failed meanwhile and the node
// connected again under new process ids. One record at most; a second one
// replaces nothing and answers false, so a look-up asks node_loop_record_held
// first and leaves the server's next record where it is while one is held.
bool node_loop_defer_record(long recno, const struct _wtc& record);
// Whether the node holds a record for its next pass (node_loop_defer_record).
bool node_loop_record_held();
