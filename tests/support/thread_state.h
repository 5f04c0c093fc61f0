// The scheduler state of a thread of this process, read from /proc: a test
// that needs another thread to have reached its wait looks for 'S' (asleep in
// the kernel) instead of giving it time.
#pragma once

#include <sys/types.h>

namespace testsupport {

// 'R' running, 'S' asleep, 'D' in an uninterruptible wait, ...; '?' when the
// thread is not there. The thread is this process's unless a process is named
// (a child of this one: a server the test started).
char thread_state(pid_t tid, pid_t process = 0);

}  // namespace testsupport
