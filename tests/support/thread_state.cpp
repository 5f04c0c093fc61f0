// The scheduler state of a thread (see thread_state.h).
#include "tests/support/thread_state.h"

#include <fstream>
#include <string>

namespace testsupport {

char thread_state(pid_t tid, pid_t process) {
    const std::string owner = process > 0 ? std::to_string(process) : "self";
    std::ifstream f("/proc/" + owner + "/task/" + std::to_string(tid) + "/stat");
    std::string s;
    std::getline(f, s);
    // The state follows the name, which is in parentheses and may hold blanks.
    const auto p = s.rfind(')');
    return p == std::string::npos || p + 2 >= s.size() ? '?' : s[p + 2];
}

}  // namespace testsupport
