// A sign family joins the drivers' table with one row and its own module:
// nothing else of the node learns of it. The family here is a screen of the
// "Digital Signage" kind (DIGITALS, kind 118), which no family of the table
// takes (the display slots of a sign, no serial port); the screen it drives
// keeps the lines it is given. The alert starts as the operator starts it,
// "tgserver message add" and "tgserver launch"; the server hands the screen
// the text it hands any kind no family of its own takes, and the node's
// display of the record reaches the added family's step.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "devices/type_predicates.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/device_drivers.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/sign_road.h"
#include "tests/support/eventually.h"

namespace {

// The screen: the lines it was given, device and record slot first. The
// node's banner thread writes them while the test reads.
std::mutex g_screen_mutex;
std::vector<std::string> g_screen;

std::vector<std::string> screen_lines() {
    std::lock_guard<std::mutex> lock(g_screen_mutex);
    return g_screen;
}

// The added family's module: one line per record.
void screen_record(_hardware* device, const SignRecordText& record) {
    std::lock_guard<std::mutex> lock(g_screen_mutex);
    g_screen.push_back(std::string(device->device_id, strnlen(device->device_id, 5)) + " " +
                       std::to_string(record.slot) + " " + record.message);
}

// Its row: no display or clear step of its own.
constexpr SignFamily kScreenFamily{TypeIsDigitalSignage, nullptr, screen_record, 0, nullptr};

class AddedFamilyRoad : public roadtest::SignRoad {
  protected:
    void SetUp() override {
        SignRoad::SetUp();
        std::lock_guard<std::mutex> lock(g_screen_mutex);
        g_screen.clear();
    }
    // The table the drivers' library registered, the screen's row first.
    static void add_screen_family() {
        std::vector<SignFamily> rows{kScreenFamily};
        for (const SignFamily& row : sign_families()) rows.push_back(row);
        sign_families_register(rows.data(), int(rows.size()));
    }
    std::string story() {
        return "screen: " + testing::PrintToString(screen_lines()) + "\nserver:\n" +
               server_.log() + "\nnode:\n" + roadtest::joined(enginetest::log_lines());
    }
};

TEST_F(AddedFamilyRoad, ALaunchedAlertReachesTheAddedFamilysStep) {
    add_screen_family();
    tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "DIGITALS", "--set",
          "dhc_deviceid=LOBBY"});
    serve_and_sync();
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text",
          "FIRE IN HALL B"});
    tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    const auto alerts = [&] {
        int n = 0;
        for (const std::string& line : screen_lines())
            n += line.find("FIRE IN HALL B") != std::string::npos;
        return n;
    };
    ASSERT_TRUE(testsupport::eventually([&] { return alerts() > 0; })) << story();
    EXPECT_TRUE(queue_empty()) << queue();
    settle();
    // The screen was given the alert once, as the record of LOBBY's slot.
    EXPECT_EQ(alerts(), 1) << story();
    const std::vector<std::string> lines = screen_lines();
    ASSERT_EQ(lines.size(), 1u) << story();
    EXPECT_EQ(lines[0].rfind("LOBBY ", 0), 0u) << story();
}

}  // namespace
