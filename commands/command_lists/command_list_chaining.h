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
// The lines of the row's code for a message the telephone exchange closed
// (the context's telephone pair and instance): a line naming that pair
// terminates that instance ("TT" with the stream of the context's instance;
// its record number becomes the telephone result), any other line the
// launched instances of its target. A line the label reply handles is
// passed over. The number of lines for which "TT" was queued.
int check_chaining_terminate_pbx(int row);
// 1 when a device of the node shows the message record in a slot or holds it
// in its fifo.
int check_if_displayed(long record);
// The permission hook of the launch steps: 0 (a launch goes on when the
// result is not negative).
int command_list_launch_permission(int a, int b, const char* kind, const char* pin, int c, int d);

// Queues "TT" from "BB" to "BB" for the message record current in the message
// table (its record number and stream); 0 queued, 1 failed (logged).
int command_list_queue_terminate();
// Queues "TT" for every running (ACTIVE) instance of the message whose
// instance is current in the message table, as the operator's stop ends
// them all: a message launched twice shows twice, and a terminate that
// ended one instance left the other up. With none ACTIVE (the current
// instance has ended but is still shown), for the current one. 0 when
// every request was queued, 1 when one failed (logged).
int command_list_queue_terminate_running();

// Command-list launches of another message. They return the record found, or
// 0 when the message is missing or a copy of it is already active.
long BannerLaunchOnLaunch(const char* directory, const char* kind, const char* name,
                          int caller_kind, int no_queue, int api, long flag_value);
long BannerLaunchOnAnswer(const char* directory, const char* kind, const char* name,
                          int caller_kind, int no_queue, int api);
long BannerLaunchOnNoAnswer(const char* directory, const char* kind, const char* name,
                            int caller_kind, int no_queue, int api);

// Starts the voice launch of the current "VL" message.
void spawn_vl();

// The one log line of a launch the activation control refused.
void BannerReportActivationControl(const char* global_value);
