// The scheduler state of a thread of this process, read from /proc: a test
// that needs another thread to have reached its wait looks for 'S' (asleep in
// the kernel) instead of giving it time.
#pragma once

#include <sys/types.h>

namespace testsupport {

// 'R' running, 'S' asleep, 'D' in an uninterruptible wait, ...; '?' when the
// thread is not there.
char thread_state(pid_t tid);

}  // namespace testsupport
