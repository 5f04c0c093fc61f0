// Chaining steps of command lists: the lines that tie a message to message
// variables (SETVAR), compute with them (the arithmetic operations), launch
// other messages (LAUNCH) and reply to or terminate them (TERMIN), each for
// one trigger of the operation table. The executor runs them first at each
// moment of a message's life; the "ac" handler runs the launch-time
// set-variable and arithmetic steps itself.
//
// Every step reads the command-list context, walks the lines of the context's
// message and tests each line's condition. Launches are queued as "LL" and
// terminations as "TT" from "BB" to "BB", which the command loop then carries
// out; nothing here displays or stops a message itself.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command that defines messages. They work on the table modules' process-wide
// record buffers; the sleep hook is a plain global, set by tests. Nothing here
// holds a lock.
#pragma once

// Each returns the number of lines handled.
int check_chaining_setvar(int row);
int check_chaining_arithmatic(int moment);
int check_chaining_launch_launch();
int check_chaining_launch_expire();
int check_chaining_launch_terminate();
int check_chaining_launch_terminate_yes();
int check_chaining_launch_terminate_no();
int check_chaining_launch_terminate_dontknow();
int check_chaining_terminate_before_launch();
void check_chaining_terminate_yes();
void check_chaining_terminate_no();
void check_chaining_terminate_dontknow();
int check_chaining_terminate_pbx(int row);
// Serves the server's own pending update and terminate requests before a
// launch goes on, with a pause of 2,100 ms for the voice process.
void banner_wait_for_all_terminate_events();
// 1 when a device of the node shows the message record in a slot or holds it
// in its fifo.
int check_if_displayed(long record);
// The permission hook of the launch steps: 0 (a launch goes on when the
// result is not negative).
int command_list_launch_permission(int a, int b, const char* kind, const char* pin, int c, int d);

// Queues "TT" from "BB" to "BB" for the message record current in the message
// table (its record number and stream); 0 queued, 1 failed (logged).
int command_list_queue_terminate();

// The pause of banner_wait_for_all_terminate_events goes through this seam
// (tests record its length instead of sleeping); null restores the real sleep.
using command_list_sleep_fn = void (*)(int milliseconds);
void command_list_set_sleep(command_list_sleep_fn fn);
