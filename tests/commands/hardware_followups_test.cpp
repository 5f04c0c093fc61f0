// The hardware change follow-ups seen through the recording spawner: each
// script or utility start is an argument vector, one value per argument,
// and only for the kinds and nodes it concerns.
#include <cstring>
#include <string>
#include <vector>

#include "commands/executors/hardware_followups.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "engine/hardware/hardware_list.h"
#include "foundation/company.h"
#include "messages/lists.h"
#include "messages/message_lookups.h"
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

// A Vocera badge change starts the set-up, except under a time-share company;
// the company's utility commands carry "-company" and its name as two words.
TEST_F(HardwareFollowups, VoceraSetUpIsLeftOutForACompany) {
    _hard* h = db_hard_record();
    std::memset(h, 0, sizeof *h);
    std::memcpy(h->device_type, "VOCERA BDG", 11);
    hardware_vocera_setup();
    TimeShareSetName("ACME CO");
    hardware_vocera_setup();
    std::memcpy(h->device_type, "TOA N8000 ", 11);
    hardware_toa_reload();
    TimeShareSetName("");
    EXPECT_EQ(starts(), (std::vector<Argv>{
                            {"/home/tollgar/bin/strtpelmod.sh", "-VoceraSetup"},
                            {kServerUtilityProgram, "-company", "ACME CO", "-TOAReloadConfigs"},
                        }));
}

// A second EN6080 change finds the directory and both messages and only runs
// the script again.
TEST_F(HardwareFollowups, TheButtonReceiverGetsItsDirectoryAndMessagesOnce) {
    _hard* h = db_hard_record();
    std::memset(h, 0, sizeof *h);
    std::memcpy(h->device_type, "ECHOS 6080", 11);
    hardware_inovonics_setup();
    const char* dir = "INOVONICS EN6080              ";
    EXPECT_GT(ListFindDirectory(dir), 0);
    const long alert = BannerFindMessage(dir, "LF", "BUTTON ALERT                  ");
    ASSERT_GT(alert, 0);
    ASSERT_EQ(db_bann_setcur(int(alert)), alert);
    const _bann* b = db_bann_record();
    EXPECT_EQ(std::string(b->dbn_text, 69),
              "#deviceowner has pressed a button on device #deviceid or button numbe");
    EXPECT_EQ(std::string(b->dbn_sign_group, 8), "NO SIGNS");
    EXPECT_EQ(std::string(b->dbn_pin, 8), "SYSALERT");
    EXPECT_EQ(b->dbn_limit_1196, 999);
    EXPECT_EQ(b->dbn_duration, 300);
    EXPECT_EQ(b->dbn_role, 'T');
    EXPECT_EQ(std::string(b->dbn_text2, 69), std::string(69, 'R'));
    const long battery = BannerFindMessage(dir, "LF", "BUTTON LOW BATTERY            ");
    EXPECT_GT(battery, alert);
    std::memcpy(db_hard_record()->device_type, "ECHOS 6080", 11);
    hardware_inovonics_setup();
    // Nothing added the second time: the next record follows the battery one.
    EXPECT_EQ(file_message("PROBE"), battery + 1);
    EXPECT_EQ(starts().size(), 2u);
}

// The notice for a file monitor goes to the client of the first device of
// its node, and only while that client is active.
TEST_F(HardwareFollowups, TheFileMonitorNoticeGoesToTheNodesActiveClient) {
    _hardware* first = add(devicetest::record("VIRTL SIGN", "DESK1", "DESK1-A"), 0);
    (void)first;
    _hard rec = devicetest::record("FILE MONTR", "DESK1", "DESK1-WATCH");
    *db_hard_record() = rec;
    const int record = db_hard_add();
    ASSERT_GT(record, 0);
    _hardware monitor{};
    monitor.kind = 137;
    monitor.record_number = record;
    hardware_notify_file_monitor(&monitor, 72);
    EXPECT_TRUE(queued("HS").empty());  // the node's first device has no client

    _hardware* d = banner_get_hardware_list();
    d->client_connected = 1;
    d->client_pid = d->banner_pid = 555;
    hardware_notify_file_monitor(&monitor, 72);
    const auto hs = queued("HS");
    ASSERT_EQ(hs.size(), 1u);
    EXPECT_EQ(hs[0].dwc_flag, 72);
    EXPECT_EQ(hs[0].dwc_parent_recno, record);
    EXPECT_EQ(std::string(hs[0].dwc_guon_table), "FILE MONTR");
    EXPECT_EQ(std::atol(hs[0].dwc_pid), 555);
    // Another kind: nothing.
    monitor.kind = 1;
    hardware_notify_file_monitor(&monitor, 72);
    EXPECT_EQ(queued("HS").size(), 1u);
}

}  // namespace
}  // namespace commandstest
