// The dial schedule of a message: the records of the date table ("d") that
// say when the system may place telephone calls for it, the decision the
// server's dial check asks for, and the weekday window that the server's
// schedule events compute as well.
//
// A schedule is filed under the message's source record when it has one,
// else under its own record number. Its entries: periods ("P") from start to
// end; at most one date range ("P" with the range marker 'D'; the last one
// read counts) that bounds every weekly window; weekly day windows ("D")
// whose weekday flags (Sunday first, a blank excludes the day) say on which
// days the time of day of start to that of end applies (an end before the
// start ends on the next day).
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command); they work on the table modules' process-wide record
// buffers, which hold no lock.
#pragma once

// 1 when the message may be dialled at the dtsec time, 0 when not. Record 0
// and a message without a schedule are allowed; a record that cannot be read
// is refused. A blank side of the date range leaves it open on that side.
// Leaves key 0 of the date table selected and the message record current.
int BannerMessageDialScheduleAllows(long time, long record_number);
// Writes the next window on the weekday (0 Sunday to 6 Saturday) from the
// time on as two dtsec texts of 12 bytes: today's when it has not ended yet,
// else a week later. The start and end texts give their time of day; an end
// before the start (22:00 to 06:00) is on the day after the start, and such
// a window opened today has not ended today. 0 written; -1 for a weekday
// outside 0 to 6 (nothing is written).
int BannerScheduleWeekdayWindow(long time, char* start_out, char* end_out, const char* start,
                                const char* end, int weekday);
// Record number of the date record of kind "B" and entry kind "P" of the
// message, or 0. Leaves key 0 of the date table selected.
long BannerFindDateKindBPeriod(long record_number);
