// Starting outside programs, and the small utilities of the user's session.
//
// A command line is read as an argument vector (platform::parse_command_line:
// quotes, a final "&", simple redirects) and started with posix_spawn, never
// through a shell; shell syntax beyond that is refused and logged. A caller
// that puts outside text into a command uses the argument-vector forms, so a
// blank, quote or semicolon in that text stays inside one argument.
//
// Threads: any for starting programs: the banner thread, the thread of
// tgserver-engine and the drop-folder monitor's thread all start programs
// here; a child nobody waits for is reaped by the one reaper thread of
// platform/process. The user-name override is kept under a lock.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"

// Log the command line (kind 3, as it stands), then start it hidden without
// waiting. The new process id, 0 when skipped or not started.
int run_command(const char* command_line, int skip);
// The same, started shown: the program keeps this process's session and
// terminal (a viewer that must come to the front, such as the kiosk's).
int run_command_shown(const char* command_line, int skip);
// The same without the log line.
int launch_process_hidden(const char* command_line, int skip);
int launch_process_shown(const char* command_line, int skip);
// In place of the command interpreter: starts the command line, waits, and
// returns the program's exit code (-1 when it could not be started or was refused).
int run_command_wait(const char* command_line);

// Argument-vector forms (argv ends with a null entry). run_program logs the
// arguments and starts them hidden without waiting (process id, 0 on failure);
// run_program_wait waits and returns the exit code (-1 when not started), with
// standard output going to output_file when one is given.
int run_program(const char* const argv[], int skip);
int run_program_wait(const char* const argv[], const char* output_file);
// The same with a limit: a program still running after limit_ms is killed
// (its exit code then reports the kill). On the banner thread the wait also
// takes the stop request: the program is killed and reaped, and the thread
// ends (ExitBannerThread).
int run_program_wait_limit(const char* const argv[], const char* output_file, int limit_ms);
// The limited wait with the caller's redirections (the path and descriptor
// fields of options; wait, limit and stop are set here).
int run_program_wait_options(const char* const argv[], platform::SpawnOptions options,
                             int limit_ms);

// platform::spawn_process, with the calling thread's stop in its wait (when
// options.wait): the child is killed and reaped, then the stop is acted on.
pid_t process_spawn(const std::vector<std::string>& argv, platform::SpawnOptions options,
                    int* exit_status = nullptr);

// Sleeps on the system clock (a fake clock in tests moves it on); the
// calling thread's stop cuts it short (foundation/banner_waits.h). Every wait
// for a program above takes that stop too: the program is killed and reaped.
void process_sleep_ms(long milliseconds);
void pause_briefly();
// Starts "/home/tollgar/bin/notify.sh" with "SYS ADMIN" and the text, output discarded.
int admin_notice(const char* text);

int WindowsGetUserName(char* buffer, int size);
int WindowsSetUserName(const char* name);
// mode 0 close a tab, 1 close the program, 2 the key '2'.
int WindowsSendCloseWindows(long process_id, int mode, int trace);
