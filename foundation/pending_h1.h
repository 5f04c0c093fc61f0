// Temporary declarations of routines that other modules of the library provide
// (date/time, logging and process launch, helper h3). Removed when those land.
#pragma once

// Provided by foundation/datetime (h3): now as dtsec text "%11ld" in a 12-byte buffer.
char* datetime_now_dtsec(char* output);
// Provided by foundation/log (h3): 1 when the diagnostic label is switched on.
int diagnostic_label_enabled(const char* label);
// Provided by foundation/log (h3): keep, point and restore the log name around a special log.
void log_save_name();
int log_set_name(const char* name);
int log_restore_name();
// Provided by foundation/process (h3): logs the argument vector and starts argv[0]
// hidden with posix_spawn, without a shell and without waiting (the child is
// reaped by that module); standard output goes to output_path when it is given.
// Returns the process id, 0 when skipped or when it could not be started.
long run_command_argv(const char* const argv[], const char* output_path, int skip);
// Provided by foundation/process (h3): the user-name override or the log-on name; 0.
int WindowsGetUserName(char* buffer, int size);
