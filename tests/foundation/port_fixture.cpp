#include "tests/foundation/port_fixture.h"

#include <sched.h>

namespace porttest {

char thread_state(pid_t tid) {
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string s;
    std::getline(f, s);
    auto p = s.rfind(')');
    return p == std::string::npos || p + 2 >= s.size() ? '?' : s[p + 2];
}

bool asleep_or_ended(pid_t tid, const platform::Thread& thread) {
    for (int i = 0; i < 2'000'000; ++i) {
        if (thread.has_ended() || thread_state(tid) == 'S') return true;
        sched_yield();
    }
    return false;
}

}  // namespace porttest
