// The engine's clock: one time for a whole pass of the node loop or of a
// server command, so that every record written in the pass carries the same
// dtsec.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The time and its text are
// process-wide plain globals without a lock.
#pragma once

// The current dtsec as text and number, refreshed by banner_update_current_time
// (the node loop does on every pass) and read by everything that must see one
// time for a whole pass.
long banner_update_current_time();
const char* banner_current_dtsec_text();
long banner_current_time();

// The current time as dtsec seconds and the microseconds of the clock's
// milliseconds (each output may be null); returns the microseconds.
long banner_now_dtsec(long* seconds, long* microseconds);

// Seconds of the monotonic clock: the base of a deadline that is a duration
// (a pending connect's time-out), which a change of the wall clock (summer
// time, an operator setting the time) must neither bring forward nor put off.
long banner_monotonic_seconds();
