// The scheduler state of a thread (see thread_state.h).
#include "tests/support/thread_state.h"

#include <fstream>
#include <string>

namespace testsupport {

char thread_state(pid_t tid) {
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string s;
    std::getline(f, s);
    // The state follows the name, which is in parentheses and may hold blanks.
    const auto p = s.rfind(')');
    return p == std::string::npos || p + 2 >= s.size() ? '?' : s[p + 2];
}

}  // namespace testsupport
