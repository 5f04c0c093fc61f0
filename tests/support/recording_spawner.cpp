// The recording spawner (see recording_spawner.h).
#include "tests/support/recording_spawner.h"

#include <mutex>

#include "platform/clock.h"

namespace testsupport {

namespace {

std::mutex g_lock;
std::vector<SpawnRecord> g_starts;
int g_exit_code = 0;
bool g_failing = false;

pid_t record(const std::vector<std::string>& argv, const platform::SpawnOptions& options,
             int* exit_status) {
    std::lock_guard g(g_lock);
    g_starts.push_back({argv, options, platform::clock_monotonic_ms()});
    if (g_failing) return 0;
    if (options.wait && exit_status) *exit_status = g_exit_code;
    return RecordingSpawner::kFirstPid + pid_t(g_starts.size());
}

}  // namespace

RecordingSpawner::RecordingSpawner() {
    std::lock_guard g(g_lock);
    g_starts.clear();
    g_exit_code = 0;
    g_failing = false;
    platform::set_spawn_hook(record);
}

RecordingSpawner::~RecordingSpawner() {
    platform::set_spawn_hook(nullptr);
}

std::vector<SpawnRecord> RecordingSpawner::starts() const {
    std::lock_guard g(g_lock);
    return g_starts;
}

std::vector<std::string> RecordingSpawner::command_lines() const {
    std::vector<std::string> out;
    for (const SpawnRecord& s : starts()) {
        std::string line;
        for (const std::string& a : s.argv) line += (line.empty() ? "" : " ") + a;
        out.push_back(line);
    }
    return out;
}

void RecordingSpawner::set_exit_code(int code) {
    std::lock_guard g(g_lock);
    g_exit_code = code;
}

void RecordingSpawner::set_failing(bool failing) {
    std::lock_guard g(g_lock);
    g_failing = failing;
}

}  // namespace testsupport
