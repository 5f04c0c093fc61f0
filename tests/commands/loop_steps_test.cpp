// Small steps of the server loop: the ADC export (an argument vector per
// node, its output through a descriptor into a temporary file renamed over
// the export, a failed run leaving the old export, a node name that would
// leave the folder refused), the staff export line, the dial-string test,
// the automatic stop of what a sign shows, the user-list notices, the
// Lumicaster marks, the active mark of a message and the chat message's
// stamps.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/executors/loop_steps.h"
#include "database/tables/core/field_util.h"
#include "database/tables/devices/hard.h"
#include "database/tables/system/syspa.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "messages/web_state.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "tests/commands/commands_fixture.h"
#include "tests/support/recording_spawner.h"

namespace commandstest {
namespace {

namespace fs = std::filesystem;

class LoopSteps : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        loop_steps_reset();
        fs::create_directories(platform::rooted("/home/tollgar/public_html"));
    }
    void TearDown() override {
        loop_steps_reset();
        CommandsTest::TearDown();
    }
    static void adc_export(int32_t on) {
        std::memcpy(reinterpret_cast<unsigned char*>(db_syspa_record()) + 1372, &on, sizeof on);
    }
    static std::string read(const std::string& path) {
        std::ifstream in(platform::rooted(path));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static int temporaries() {
        int n = 0;
        for (const auto& e : fs::directory_iterator(platform::rooted("/home/tollgar/public_html")))
            if (e.path().filename().string().rfind(".adc.", 0) == 0) ++n;
        return n;
    }
};

TEST_F(LoopSteps, AdcExportRunsTheToolPerNodeIntoATemporaryFileThenRenames) {
    hardware("ADC", "DOOR1", [](_hard& h) { tables::put(h.node_name, "LOBBY"); });
    hardware("ADC", "DOOR2", [](_hard& h) { tables::put(h.node_name, "../../etc"); });
    testsupport::RecordingSpawner spawner;

    adc_export(0);
    BannerExportAdcDevices();
    EXPECT_TRUE(spawner.starts().empty());

    adc_export(1);
    BannerExportAdcDevices();
    loop_steps_wait_exports();
    const auto starts = spawner.starts();
    ASSERT_EQ(starts.size(), 1u);  // the second node name is refused
    EXPECT_EQ(starts[0].argv,
              (std::vector<std::string>{
                  "/home/tollgar/bin/dbsift", "-nodename", "LOBBY", "-columns",
                  "NODENAME,DEVICETYPE,DEVICEID,CONTACTNUMBER,COMMPORT,IP,IPPORT,LFID,DESCRIPTION",
                  "-csvformat", "hard"}));
    EXPECT_TRUE(starts[0].options.wait);
    EXPECT_GE(starts[0].options.stdout_fd, 0);  // written through a descriptor
    EXPECT_TRUE(starts[0].options.stdout_path.empty());
    EXPECT_TRUE(fs::exists(platform::rooted("/home/tollgar/public_html/adc.LOBBY.csv")));
    EXPECT_EQ(temporaries(), 0);
    EXPECT_TRUE(enginetest::logged("BannerExportAdcDevices() refused the node name '../../etc'"));
    EXPECT_FALSE(fs::exists(platform::rooted("/home/tollgar/public_html/adc.../../etc.csv")));

    // A failed run leaves the export it had and no temporary file.
    { std::ofstream(platform::rooted("/home/tollgar/public_html/adc.LOBBY.csv")) << "old"; }
    spawner.set_exit_code(3);
    BannerExportAdcDevices();
    loop_steps_wait_exports();
    EXPECT_EQ(read("/home/tollgar/public_html/adc.LOBBY.csv"), "old");
    EXPECT_EQ(temporaries(), 0);
    EXPECT_TRUE(enginetest::logged("export of 'LOBBY' failed (3)"));
}

TEST_F(LoopSteps, AdcStaffExportLine) {
    testsupport::RecordingSpawner spawner;
    BannerExportAdcStaff();
    EXPECT_TRUE(spawner.starts().empty());
    adc_export(1);
    BannerExportAdcStaff();
    ASSERT_EQ(spawner.starts().size(), 1u);
    EXPECT_EQ(spawner.starts()[0].argv,
              (std::vector<std::string>{"/home/tollgar/bin/tgfunctions", "-ADCExportStaff"}));
}

TEST_F(LoopSteps, DialStrings) {
    for (const auto& [text, answer] : {std::pair{"", 1}, {"555-1234", 1}, {" [12] 3 ", 1},
                                       {"555a", 0}, {"12#", 0}, {"+1 555", 0}})
        EXPECT_EQ(BannerTextIsDialString(text), answer) << text;
}

TEST_F(LoopSteps, HardwareFollowUpsOfAlcatrazBacnetAndSonitorRecords) {
    fs::create_directories(platform::rooted("/etc/tollgar"));
    hardware("ALCATRAZ", "CELL1", [](_hard& h) { tables::put(h.epage, "10.0.0.1"); });
    hardware("ALCATRAZ", "CELL2", [](_hard&) {});  // no address: no line
    const int cell3 = hardware("ALCATRAZ", "CELL3", [](_hard& h) { tables::put(h.epage, "10.0.0.3"); });
    ASSERT_EQ(db_hard_setcur(cell3), cell3);
    BannerWriteAlcatrazDevices();
    EXPECT_EQ(read("/etc/tollgar/alcatraz_devices.txt"), "CELL1,10.0.0.1\nCELL3,10.0.0.3\n");
    EXPECT_EQ(db_hard_getcur(), cell3);  // the current record is kept

    testsupport::RecordingSpawner spawner;
    const int bacnet = hardware("BACNET", "BMS", [](_hard& h) { tables::put(h.node_name, "SERVER1"); });
    tables::put(db_syspa_record()->node_name, "SERVER1");
    ASSERT_EQ(db_hard_setcur(bacnet), bacnet);
    BannerBacnetNewServer();  // the setting is off
    const int32_t on = 1;
    std::memcpy(reinterpret_cast<unsigned char*>(db_syspa_record()) + 1392, &on, sizeof on);
    ASSERT_EQ(db_hard_setcur(bacnet), bacnet);
    BannerBacnetNewServer();
    ASSERT_EQ(spawner.starts().size(), 1u);
    EXPECT_EQ(spawner.starts()[0].argv,
              (std::vector<std::string>{"/home/tollgar/bin/tgbacnet.sh", "-NewServer"}));

    const int sonitor = hardware("SONITOR", "SON1", [](_hard&) {});
    ASSERT_EQ(db_hard_setcur(sonitor), sonitor);
    BannerActivateSonitor();
    ASSERT_EQ(db_hard_setcur(sonitor), sonitor);
    EXPECT_EQ(db_hard_record()->device_activity_state, 1);
    EXPECT_EQ(db_hard_record()->device_alarm_status, 3);
}

class AutoStop : public LoopSteps {
  protected:
    std::string extra_config() override { return "TGBANNER_AUTO_STOP_MESSAGE 1\n"; }
};

TEST_F(AutoStop, ANewMessageStopsWhatItsSignShows) {
    _hardware* sign = device("VIRTL SIGN", "LOBBYSIGN");
    ASSERT_NE(sign->display_slots, nullptr);
    const long old_one = file_message("OLD");
    sign->display_slots[0].record = int32_t(old_one);
    const long fresh = file_message("NEW", [](_bann& b) { tables::put(b.dbn_sign_group, "LOBBYSIGN"); });
    BannerAutoStopMessages();
    EXPECT_TRUE(enginetest::logged("TGBANNER_AUTO_STOP_MESSAGE mode 1"));
    EXPECT_TRUE(enginetest::logged(
        "TGBANNER_AUTO_STOP_MESSAGE stopping dir='ALERTS' msg='OLD' destin='LOBBYSIGN'"));
    EXPECT_EQ(db_bann_getcur(), fresh);  // the new message is current again

    file_message("ELSEWHERE", [](_bann& b) { tables::put(b.dbn_sign_group, "NOSUCHSIGN"); });
    BannerAutoStopMessages();
    EXPECT_TRUE(enginetest::logged("TGBANNER_AUTO_STOP_MESSAGE not found dir='ALERTS' "
                                   "msg='ELSEWHERE' destin='NOSUCHSIGN'"));
    file_message("EVERYWHERE", [](_bann& b) { tables::put(b.dbn_sign_group, "ALL SIGNS"); });
    BannerAutoStopMessages();
    EXPECT_FALSE(enginetest::logged("msg='EVERYWHERE'"));
}

TEST_F(LoopSteps, WithoutTheKeyNothingIsStopped) {
    _hardware* sign = device("VIRTL SIGN", "LOBBYSIGN");
    sign->display_slots[0].record = int32_t(file_message("OLD"));
    file_message("NEW", [](_bann& b) { tables::put(b.dbn_sign_group, "LOBBYSIGN"); });
    BannerAutoStopMessages();
    EXPECT_FALSE(enginetest::logged("TGBANNER_AUTO_STOP_MESSAGE"));
    EXPECT_EQ(sign->display_slots[0].record, db_bann_getcur() - 1);
}

TEST_F(LoopSteps, AChatMessageStampsTheStopChangeAndNothingElseDoes) {
    platform::clock_set_fake(1700000000);  // dtsec 1384467200
    banner_update_current_time();
    BannerResetChangeStamps();
    const std::string summary = "/home/tollgar/public_html/device_state/last_change.txt";
    fs::create_directories(platform::rooted("/home/tollgar/public_html/device_state"));
    for (const char* pin : {"DR SMITH", "QRVCHATX", "qrvchat", ""}) {
        file_message("PAGE", [&](_bann& b) { tables::put(b.dbn_pin, pin); });
        EXPECT_NE(banner_is_chat_message(), 0) << pin;
    }
    EXPECT_FALSE(fs::exists(platform::rooted(summary)));
    file_message("CHAT", [](_bann& b) { tables::put(b.dbn_pin, "QRVCHAT"); });
    EXPECT_EQ(banner_is_chat_message(), 0);
    // The summary: now, the reload stamp, then the stop change first of the stamps.
    EXPECT_EQ(read(summary), " 1384467200,0, 1384467200,0,0,0,0,0,0");
    EXPECT_EQ(BannerNowPlusSeconds(90), 1384467200L + 90);
    EXPECT_EQ(BannerNowPlusSeconds(-3600), 1384467200L - 3600);
    platform::clock_use_real();
    banner_update_current_time();
}

TEST_F(LoopSteps, MarkAsActive) {
    const long r = file_message("MSG", [](_bann& b) { tables::put(b.dbn_status, "NOTACTIVE"); });
    BannerMarkAsActive();
    ASSERT_EQ(db_bann_setcur(int(r)), r);
    EXPECT_TRUE(tables::same_as(db_bann_record()->dbn_status, "ACTIVE"));
    EXPECT_EQ(db_bann_record()->dbn_flag_letter[0], 'N');
    EXPECT_EQ(db_bann_record()->dbn_role, 'O');
}

}  // namespace
}  // namespace commandstest
