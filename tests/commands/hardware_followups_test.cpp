// The hardware change follow-ups seen through the recording spawner: each
// script or utility start is an argument vector, one value per argument,
// and only for the kinds and nodes it concerns.
#include <cstring>
#include <string>
#include <vector>

#include "commands/hardware_followups.h"
#include "database/tables/hard.h"
#include "engine/hardware_list.h"
#include "foundation/company.h"
#include "tests/commands/commands_fixture.h"
#include "tests/support/recording_spawner.h"

namespace commandstest {
namespace {

using Argv = std::vector<std::string>;

class HardwareFollowups : public CommandsTest {
  protected:
    std::vector<Argv> starts() const {
        std::vector<Argv> out;
        for (const auto& s : spawner.starts()) out.push_back(s.argv);
        return out;
    }
    testsupport::RecordingSpawner spawner;
};

TEST_F(HardwareFollowups, RemovalScriptsTakeTheNodeAsOneArgument) {
    _hardware adc{};
    adc.kind = 160;
    devicetest::put(adc.node_name, 16, "DOOR; rm -rf x");
    hardware_delete_adc(&adc);
    hardware_delete_secondary(&adc);  // not a secondary server: nothing
    _hardware secondary{};
    secondary.kind = 159;
    devicetest::put(secondary.node_name, 16, "SERVER2");
    hardware_delete_secondary(&secondary);
    EXPECT_EQ(starts(), (std::vector<Argv>{
                            {kServerUtilityProgram, "-delete_adc", "DOOR; rm -rf x"},
                            {kServerUtilityProgram, "-delete_secondary", "SERVER2"},
                        }));
}

TEST_F(HardwareFollowups, ModemOfAnotherNodeStartsNothing) {
    _hardware modem{};
    modem.kind = 316;
    devicetest::put(modem.node_name, 16, "ELSEWHERE");
    EXPECT_EQ(hardware_tap_modem_setup(&modem), 0);
    _hardware sign{};
    sign.kind = 1;
    EXPECT_EQ(hardware_tap_modem_setup(&sign), 0);
    EXPECT_TRUE(starts().empty());
}

TEST_F(HardwareFollowups, CurrentRecordKindsChooseTheScript) {
    _hard* h = db_hard_record();
    std::memset(h, 0, sizeof *h);
    std::memcpy(h->device_type, "TOA N8000 ", 11);
    hardware_toa_reload();
    hardware_inovonics_setup();  // not an EN6080 receiver
    std::memcpy(h->device_type, "ECHOS 6080", 11);
    hardware_inovonics_setup();
    hardware_toa_reload();  // no longer a TOA gateway
    EXPECT_EQ(starts(), (std::vector<Argv>{
                            {kServerUtilityProgram, "-TOAReloadConfigs"},
                            {"/home/tollgar/bin/tginovonics.sh"},
                        }));
}

}  // namespace
}  // namespace commandstest
