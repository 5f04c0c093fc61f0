// Waiting in tests for a child program to end.
//
// Every wait for a program a test started has a limit: a program that does
// not end (a fault under test, a server that never answers) must fail its
// test, not hang the suite. At the limit the program is killed and reaped,
// so that no process outlives its test, and the wait says on standard error
// what it waited for. The limit is the machine's time and only bounds the
// wait (eventually.h): nothing is asserted about how long the program took.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace testsupport {

// Waits until the child ends and reaps it; true with its wait status in
// *status (when given). At the limit the child is killed (SIGKILL) and
// reaped, and the wait names `what` on standard error; false then.
bool reap_child(pid_t pid, int* status, const std::string& what,
                std::chrono::milliseconds limit = std::chrono::seconds(120));

// Waits until no process of the group lives (a process that ended and waits
// to be reaped counts as ended: its files are closed and its locks let go).
// The group's processes need not be children of this one: a grandchild the
// test's child started is reaped by someone else. At the limit the wait names
// `what` on standard error; false then.
bool await_group_end(pid_t group, const std::string& what,
                     std::chrono::milliseconds limit = std::chrono::seconds(120));

// What a child writes on the descriptor (a pipe's reading end) until it
// closes it or the limit passes.
std::string read_all(int fd, std::chrono::milliseconds limit);

// The exit code of a wait status, -1 for a program ended by a signal.
int exit_code(int status);

}  // namespace testsupport
