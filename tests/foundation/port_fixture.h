// Shared helpers of the serial and socket tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/config.h"
#include "platform/thread.h"
#include "tests/support/temp_root.h"

namespace porttest {

// Writes the configuration file of the home directory.
inline void write_config(const std::string& text) {
    std::filesystem::path p = std::string(get_home_directory(nullptr, 0)) + "/tollgar.cfg";
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// The scheduler state of a thread of this process ('S' while it sleeps in the kernel).
char thread_state(pid_t tid);

// Waits (yielding, bounded) until the thread sleeps in the kernel or has ended.
bool asleep_or_ended(pid_t tid, const platform::Thread& thread);

}  // namespace porttest
