// The driver-library fixture (see drivers_fixture.h).
#include "tests/drivers/drivers_fixture.h"

#include <sys/stat.h>

#include <filesystem>

#include "drivers/device_files.h"
#include "drivers/drivers.h"
#include "drivers/players.h"
#include "engine/hardware/device_status.h"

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

}  // namespace driverstest
