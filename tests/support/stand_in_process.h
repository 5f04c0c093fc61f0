// A stand-in for a suite program in tests: a small shell script under the
// program's name, started with the arguments a test gives, that says
// "ready" once it listens and "woke" when SIGINT (the suite's wake-up)
// reaches it, then ends. A test reads those lines, so it waits on the
// stand-in's own word rather than on time.
//
// The script's own file name is the process's short name in /proc (what a
// look-up by name finds); names longer than the kernel keeps (15) are cut
// there.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

class StandInProcess {
  public:
    // Writes the script as folder/name and starts it with the arguments.
    StandInProcess(const std::string& folder, const std::string& name,
                   const std::vector<std::string>& arguments = {});
    ~StandInProcess();  // ends the stand-in when it still runs
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;

    pid_t pid() const { return pid_; }
    // True once the stand-in has said the line (within a minute, as the
    // machine's time goes; a loaded machine only makes it slower).
    bool said(const std::string& line);

  private:
    pid_t pid_ = 0;
    int output_ = -1;
    std::string heard_;
};

// While one lives, the process look-ups see only the stand-ins started since
// it was made. A test that asks whether a program of some name runs then
// gets the same answer whatever else this user runs beside it: another
// test's stand-in of that name, or the short-lived fork of a stand-in's own
// shell (it bears the script's name until it becomes "sleep", and ignores
// the wake-up, being a background job of a script).
class OnlyStandInsSeen {
  public:
    OnlyStandInsSeen();
    ~OnlyStandInsSeen();
    OnlyStandInsSeen(const OnlyStandInsSeen&) = delete;
    OnlyStandInsSeen& operator=(const OnlyStandInsSeen&) = delete;
};

}  // namespace testsupport
