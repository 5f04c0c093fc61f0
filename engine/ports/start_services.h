// The steps the engine start and the database node's restart delegate:
// opening the devices of a workstation node, intervals and switches, the
// media players of the node, queued telephone calls and stale dial requests.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The intervals and the player
// switches are process-wide plain globals without a lock.
#pragma once

struct _hardware;

// Opens every device of the list (BannerOpenPort with 1), in list order.
void BannerOpenAllPorts();
// The engine start's step on a node that does not host the tables: the
// devices already listed are opened (BannerOpenAllPorts).
void banner_node_open_ports();

// The intervals and switches read at every engine start.
struct BannerIntervals {
    int sign_calibrate_seconds = 86400;  // the system parameters' calibration hours in seconds
    int wireless_time_adjust = 0;        // the system parameters' wireless time adjustment
    int tnpp_always_connect = 1;         // TNPP_ALWAYS_CONNECT
    int analog_call_progress = 0;        // ANALOG_CALL_PROGRESS
};
void BannerReadIntervals();
const BannerIntervals& banner_intervals();

// Notes whether GStreamer and VLC are installed (flags never cleared); the
// size of the VLC program, -1 when missing.
long BannerCheckVideoPlayers(_hardware* device, int unused);
int banner_gstreamer_present();
int banner_vlc_present();

// Marks the telephone calls queued when the database node stopped ("DC",
// "DS", "VS") free for another try. Returns how many were marked.
int BannerResetPhoneCalls();
// Deletes the dial requests of the current message (this node, "BB" to
// "VA"); returns how many were deleted.
int banner_remove_old_dial_record();
// A step of the restart for each active message; nothing to do.
int BannerRestartCheck();

// The next occurrence of a time of day ("1159pm", "0300am") as dtsec: today
// when still ahead, else tomorrow. 0 for a text that is not a time.
long GetDtsecForTime(const char* text);
