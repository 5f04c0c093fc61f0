// A recording spawner for tests: while one exists, every program the system
// would start (platform::spawn_process, and so run_command, run_program and
// their kin) is recorded instead of started. A start answers a process id no
// real process can have (above the kernel's largest), so a test never signals
// a real process; a waited start answers the scripted exit code.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/process.h"

namespace testsupport {

struct SpawnRecord {
    std::vector<std::string> argv;
    platform::SpawnOptions options;
    int64_t at_ms = 0;  // the seam's monotonic clock when it was started
};

class RecordingSpawner {
  public:
    RecordingSpawner();
    ~RecordingSpawner();
    RecordingSpawner(const RecordingSpawner&) = delete;
    RecordingSpawner& operator=(const RecordingSpawner&) = delete;

    // Every start so far, in order (a copy).
    std::vector<SpawnRecord> starts() const;
    // The first argument of every start, joined by blanks ("prog a b").
    std::vector<std::string> command_lines() const;
    // The exit code waited starts report; 0 by default.
    void set_exit_code(int code);
    // Starts answer 0 (nothing started) while set.
    void set_failing(bool failing);

    // Above /proc/sys/kernel/pid_max's highest value (2^22).
    static constexpr pid_t kFirstPid = 0x40000000;
};

}  // namespace testsupport
