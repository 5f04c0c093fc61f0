// The driver-library fixture (see drivers_fixture.h).
#include "tests/drivers/drivers_fixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "drivers/links/device_files.h"
#include "drivers/drivers.h"
#include "drivers/media/players.h"
#include "database/tables/devices/device_kinds.h"
#include "engine/hardware/device_status.h"
#include "engine/state/device_drivers.h"
#include "engine/state/lost_connection_texts.h"
#include "platform/process.h"
#include "tests/support/eventually.h"

extern char** environ;

namespace driverstest {

void DriversTest::SetUp() {
    DeviceTest::SetUp();
    devices_register_drivers();
    players_reset();
    device_files_reset();
    hardware_status_reset_options();
    hardware_shared_text[0] = 0;
}

void DriversTest::TearDown() {
    players_reset();
    DeviceTest::TearDown();
}

_hard& DriversTest::current(const char* kind, const char* id) {
    _hard& r = *db_hard_record();
    r = devicetest::record(kind, "ROOM101", id);
    return r;
}

int DriversTest::store(const _hard& rec) {
    *db_hard_record() = rec;
    return db_hard_add();
}

std::string DriversTest::file(const std::string& path) const {
    if (!std::filesystem::exists(root.file(path))) return "<none>";
    return root.read(path);
}

int DriversTest::mode(const std::string& path) const {
    struct stat st {};
    if (stat(root.file(path).c_str(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

void set_numbered_lost_texts(const std::string& prefix) {
    // The code of a kind of each family, and the family's number.
    const struct {
        const char* code;
        int number;
    } families[] = {
        {"BETA-BRITE", 0}, {"ASERIES", 1},    {" HX", 2},        {"PRXP 2020", 2},
        {"RC880", 3},      {"PHOENX3035", 4}, {"PHOENX5010", 5}, {"COLOR-CELL", 6},
        {"VIRTL SIGN", 7}, {"EXL-3000", 9},
    };
    for (const auto& f : families)
        banner_set_lost_connection_text(sign_family_of(int(HardwareKindIndex(f.code))),
                                        (prefix + std::to_string(f.number)).c_str());
}

pid_t start_named_player(const char* name) {
    std::string first = name;
    char seconds[] = "600";
    char* argv[] = {first.data(), seconds, nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, environ) != 0) return -1;
    if (!testsupport::eventually([&] { return platform::process_running(first, getuid()); })) {
        end_player(pid);
        return -1;
    }
    return pid;
}

void end_player(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace driverstest
