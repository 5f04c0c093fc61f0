// Sign clock setting: each sign that shows the time of day is sent the time
// (Adaptive signs also the day of the week, the time format and the date)
// in its family's frames. Called from the server's command processing.
//
// Threads: the thread of tgserver-engine (the database node's work of the
// server). The due times of the board clock are process-wide plain globals
// without a lock.
#pragma once

struct _hardware;

// Sends the device its clock for `seconds` since midnight, moved by the
// device's hour offset (rounded to whole hours; 86400 is none). The
// device's date texts give the day and date (today when they are empty),
// the day before or after where the offset moves the time past midnight.
void set_board_time(_hardware* device, long seconds);
// Makes the periodic clock setting due at the next turn of the server loop.
void set_board_time_reset();
// The two due times (dtsec) of the periodic clock setting.
extern long banner_board_time_due[2];
