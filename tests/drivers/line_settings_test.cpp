// The line settings the engine gives a device by its kind, with the drivers'
// family rows registered as every program that runs the engine has them: the
// speed of a record that gives none and the family's highest speed, the
// serial port's mode text, whether a display device on this node keeps slot
// lines, and whether the server watches its connections. golden/
// line_settings.txt holds one line per kind of the kinds table; a family row
// that takes a kind, or a change of the engine's own choices, that moves any
// of them fails here.
#include <gtest/gtest.h>

#include <string>

#include "database/tables/devices/device_kinds.h"
#include "drivers/drivers.h"
#include "engine/hardware/hardware_list.h"
#include "engine/inputs/server_monitors.h"
#include "engine/ports/device_ports.h"
#include "engine/state/device_drivers.h"
#include "tests/drivers/drivers_fixture.h"
#include "tests/support/wire_recorder.h"

namespace {

class LineSettings : public driverstest::DriversTest {};

std::string settings_of(int kind) {
    char code[17] = {};
    HardwareKindCode(code, kind);
    _hardware device{};
    device.kind = decltype(device.kind)(kind);
    const char* mode = device_serial_mode_text(&device);
    return "speed=" + std::to_string(hardware_default_speed(kind)) +
           " highest=" + std::to_string(hardware_highest_speed(kind)) +
           " mode=" + (mode ? std::string(mode) : "-") +
           " lines=" + (hardware_keeps_slot_lines(kind, code) ? "1" : "0") +
           " watched=" + (banner_monitor_watches_kind(&device) ? "1" : "0") + "\n";
}

TEST_F(LineSettings, EveryKindKeepsItsSpeedModeLinesAndWatch) {
    devices_register_delivery_drivers();
    testsupport::GoldenFile golden(
        std::string(TG_GOLDEN_DIR) + "/line_settings.txt",
        "The line settings of each device kind: line_settings_test.cpp.\n"
        "Regenerate only with TG_UPDATE_GOLDEN=1, and say why in the commit.",
        testsupport::GoldenFile::Wrap::lines);
    for (int kind = 0; kind < DEVICE_KIND_COUNT; ++kind) {
        char code[17] = {};
        HardwareKindCode(code, kind);
        golden.add(std::to_string(kind) + " " + code, settings_of(kind));
    }
    EXPECT_EQ(golden.check(), "");
    if (testsupport::golden_update()) GTEST_SKIP() << "golden file written";
}

}  // namespace
