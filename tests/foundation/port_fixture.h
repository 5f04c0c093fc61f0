// Shared helpers of the serial and socket tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/config.h"
#include "platform/thread.h"
#include "tests/support/temp_root.h"

struct _hardware;

namespace porttest {

// What the recording fakes of the desktop and the link saw.
struct PortCalls {
    int port_errors = 0;
    int last_port_error_index = -100;
    int last_port_error_code = -100;
    int port_warnings = 0;
    int last_port_warning_index = -100;
    int link_failed = 0;  // what the fake link reports
    int device_write_failures = 0;  // serial writes of a device the engine was told of
};
PortCalls& port_calls();

// Registers the recording fakes of the port services (a link that sends on
// the socket as it is, device accessors over fake_device records), clears the
// recorded calls and readies the banner events and wait sets.
void install_port_fakes();

// A device record the fake accessors understand.
_hardware* fake_device(const char* ip_address, int handle);
void free_fake_device(_hardware* device);

// Writes the configuration file of the home directory.
inline void write_config(const std::string& text) {
    std::filesystem::path p = std::string(get_home_directory(nullptr, 0)) + "/tollgar.cfg";
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// The scheduler state of a thread of this process ('S' while it sleeps in the kernel).

// Waits (yielding, bounded) until the thread sleeps in the kernel or has ended.
bool asleep_or_ended(pid_t tid, const platform::Thread& thread);

}  // namespace porttest
