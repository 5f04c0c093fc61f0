// A full disk for plain file writes in the test's own process: while a
// FileSizeLimit lives, every write beyond its size of any file fails (EFBIG)
// as a full disk would refuse it, and the signal such a write raises is
// ignored. Databases meet their faults through disk_faults.h instead.
//
// Threads: the limit is the process's; make one where no other thread of the
// test writes files it does not mean to be refused.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace testsupport {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &old_action_);
        getrlimit(RLIMIT_FSIZE, &old_limit_);
        rlimit small = old_limit_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_limit_);
        sigaction(SIGXFSZ, &old_action_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    struct sigaction old_action_ {};
    rlimit old_limit_{};
};

}  // namespace testsupport
