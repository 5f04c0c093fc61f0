// The server's log: one line per event on standard error, stamped in UTC.
#pragma once

// printf-style; a newline is added.
void server_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// While the server's loop runs, its lines are written by a thread of their
// own, in order, so that a log on a slow pipe or disk never holds the loop;
// a line is never dropped (a writer that falls a megabyte behind holds the
// loggers back instead). Stop writes what waits, then ends the thread.
void server_log_start_writer();
void server_log_stop_writer();
