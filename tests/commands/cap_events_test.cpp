// CAP events: the switches (nothing with the defaults, buttons on and status
// off once the master switch is on), the intercom event's text written under
// the path root and a link planted at its name not followed, and the EA-CAP
// script started as an argument vector with names holding ".." or "/" refused.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/launch/cap_events.h"
#include "database/records/hardware_record.h"
#include "database/tables/devices/hard.h"
#include "database/tables/system/syspa.h"
#include "engine/messaging/message_stop.h"
#include "platform/paths.h"
#include "tests/commands/commands_fixture.h"
#include "tests/support/recording_spawner.h"

namespace commandstest {
namespace {

class CapEventsOff : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        cap_events_reset();
    }
    // The system message the events launch.
    static long change_state_message() {
        return file_message("SYSTEM CAP CHANGE STATE", [](_bann& b) {
            std::memcpy(b.dbn_kind, "LF", 3);
            devicetest::put(b.dbn_directory, 31, "SYSTEM.DEFAULT");
        });
    }
    // A launch is its request "LL", or, once the loop has carried that out,
    // the "BN" of the instance it became.
    size_t launches() { return queued("LL").size() + queued("BN").size(); }
    void TearDown() override {
        cap_events_reset();
        CommandsTest::TearDown();
    }
};

class CapEvents : public CapEventsOff {
  protected:
    std::string extra_config() override { return "TGBANNER_CAP_EVENTS_ANNOUNCE 1\n"; }
    static std::string read_file(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(CapEventsOff, NothingWithTheDefaultSwitches) {
    const long hw = hardware("IPSPEAKER ", "LOBBY", [](_hard&) {});
    change_state_message();
    for (int source : {93, 94, 151, 203, 7}) BannerCommonAlertProtocolEvent(hw, source);
    EXPECT_EQ(launches(), 0u);
}

TEST_F(CapEvents, SwitchesPerSource) {
    const long hw = hardware("IPSPEAKER ", "LOBBY", [](_hard&) {});
    change_state_message();
    BannerCommonAlertProtocolEvent(hw, 93);    // web buttons: on by default
    EXPECT_EQ(launches(), 1u);
    BannerCommonAlertProtocolEvent(hw, 151);   // status: off by default
    BannerCommonAlertProtocolEvent(9999, 93);  // no such device
    EXPECT_EQ(launches(), 1u);
}

TEST_F(CapEvents, IntercomTextWrittenUnderTheRootAndNoLinkFollowed) {
    const long hw = hardware("IPSPEAKER ", "LOBBY", [](_hard&) {});
    const long m = change_state_message();
    std::filesystem::create_directories(platform::rooted("/tmp"));

    // "ce" through the loop: the record goes first, its text is kept.
    const long c = queue("ce", "BB");
    db_wtc_setcur(int(c));
    db_wtc_record()->dwc_hard_recno = int32_t(hw);
    std::strcpy(db_wtc_record()->dwc_msg_buffer, "DOOR 3 OPENED");
    db_wtc_write();
    check_banner_commands();
    EXPECT_FALSE(exists(c));
    EXPECT_EQ(launches(), 1u);
    db_bann_setcur(int(m));
    const std::string launched(db_bann_record()->dbn_launch_dtsec,
                               strnlen(db_bann_record()->dbn_launch_dtsec, 12));
    const std::string path = cap_event_file_path(m, launched);
    EXPECT_EQ(path, platform::rooted("/tmp/cap." + std::to_string(m) + "." + launched + ".txt"));
    EXPECT_EQ(read_file(path), "DOOR 3 OPENED");

    // A link planted at the name is not written through.
    std::filesystem::remove(path);
    const std::string target = platform::rooted("/tmp/elsewhere.txt");
    std::ofstream(target) << "KEEP";
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    db_wtc_record()->dwc_hard_recno = int32_t(hw);
    std::strcpy(db_wtc_record()->dwc_msg_buffer, "PLANTED");
    BannerCommonAlertProtocolEvent(hw, 203);
    EXPECT_EQ(read_file(target), "KEEP");
    EXPECT_TRUE(enginetest::logged("BannerCommonAlertProtocolEvent() cannot write"));
}

// Two doors report at once, before the loop carries out either launch: each
// instance names its own device (an accented id in the records' code page).
TEST_F(CapEvents, TwoDevicesAtOnceEachLaunchNamesItsOwnDevice) {
    define_variable("#deviceid", "#text30");
    std::memcpy(db_syspa_record()->node_name, wtc_node_name, sizeof wtc_node_name);
    const long lobby = hardware("IPSPEAKER ", "PORTE HALL \xc9ST", [](_hard&) {});
    const long garage = hardware("IPSPEAKER ", "GARAGE", [](_hard&) {});
    const long m = change_state_message();
    BannerCommonAlertProtocolEvent(lobby, 93);
    BannerCommonAlertProtocolEvent(garage, 93);
    for (int pass = 0; pass < 6 && !answers("LL", "BB").empty(); ++pass) check_banner_commands();
    EXPECT_TRUE(answers("LL", "BB").empty());
    EXPECT_EQ(instance_values(m, "#deviceid"),
              (std::vector<std::string>{"GARAGE", "PORTE HALL \xc9ST"}));
}

TEST_F(CapEvents, GenerateRefusesDotsAndSlashes) {
    testsupport::RecordingSpawner spawner;
    for (const char* name : {"", "..", "a/b", "up..name", "/etc"}) {
        std::memset(db_hard_record()->epage, ' ', 60);
        std::memcpy(db_hard_record()->epage, name, std::strlen(name));
        EACAP_Generate();
    }
    EXPECT_TRUE(spawner.starts().empty());
    std::memset(db_hard_record()->epage, 0, 60);
    std::strcpy(db_hard_record()->epage, "north gate $(id)");
    EACAP_Generate();
    ASSERT_EQ(spawner.starts().size(), 1u);
    const auto argv = spawner.starts()[0].argv;
    ASSERT_EQ(argv.size(), 3u);
    EXPECT_EQ(argv[0], platform::rooted("/home/tollgar/bin/postinstall.sh"));
    EXPECT_EQ(argv[1], "-create_cap");
    EXPECT_EQ(argv[2], "north gate $(id)");
}

}  // namespace
}  // namespace commandstest
