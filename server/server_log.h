// The server's log: one line per event on standard error, stamped in UTC.
#pragma once

// printf-style; a newline is added.
void server_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
