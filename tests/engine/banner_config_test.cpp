// The engine's configuration switches: defaults without a file, the keys read,
// the debug level on top of the options, and the "-config" file read instead.
#include "engine/state/banner_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/state/device_drivers.h"
#include "foundation/config.h"
#include "tests/engine/engine_fixture.h"

namespace {

class BannerConfigTest : public enginetest::EngineTest {};

TEST_F(BannerConfigTest, FileWithoutTheKeysGivesTheDefaults) {
    banner_config.dial_token = 99;
    banner_load_config();
    const BannerConfig defaults;
    const BannerConfig& c = banner_config;
    EXPECT_EQ(c.pbx_events_monitor, 0);  // no /etc/asterisk in the test root
    EXPECT_EQ(c.screen_template_server_control, 1);
    EXPECT_EQ(c.camera_playlist_wait, 5);
    EXPECT_EQ(c.flash_background, 10);
    EXPECT_EQ(c.iboot_use_http, 1);
    EXPECT_EQ(c.dial_token, 1);
    EXPECT_EQ(c.socket_connect_timeout, 5);
    EXPECT_EQ(c.single_page_queue, 0);
    EXPECT_EQ(c.hx_debug, defaults.hx_debug);
    EXPECT_EQ(banner_debug_level, 0);
    EXPECT_TRUE(enginetest::driver_calls().empty());
    EXPECT_EQ(banner_route_line_allows(5, "3175551234", 0), 1);  // no rules configured
}

TEST_F(BannerConfigTest, PbxMonitorFollowsTheTelephonyFolder) {
    enginetest::write_config("TGBANNER_PBX_EVENTS_MONITOR 1\n");
    banner_load_config();
    // "/etc/asterisk" is not one of the rooted folders: the machine's own counts.
    EXPECT_EQ(banner_config.pbx_events_monitor, std::filesystem::exists("/etc/asterisk") ? 1 : 0);
}

TEST_F(BannerConfigTest, KeysAreRead) {
    enginetest::write_config(
        "HX_DEBUG 2\nTGBANNER_SKIP_OPENING_ANY_PORTS 1\nTGBANNER_IBOOT_USE_HTTP 0\n"
        "DIAL_TOKEN 0\nTGBANNER_SOCKET_CONNECT_TIMEOUT 9\nBANNER_VANTREL_DEACTIVATE 1\n"
        "TGBANNER_USE_FIFO 1\nBANNER_USE_MANAGER_API_OR_FILE x1F\nANALOG_PRE_DIAL_DELAY 3,5\n"
        "TGBANNER_EN6040_RAW_DATA_READ 1\n");
    banner_load_config();
    const BannerConfig& c = banner_config;
    EXPECT_EQ(c.hx_debug, 2);
    EXPECT_EQ(c.skip_opening_any_ports, 1);
    EXPECT_EQ(c.iboot_use_http, 0);
    EXPECT_EQ(c.dial_token, 0);
    EXPECT_EQ(c.socket_connect_timeout, 9);
    EXPECT_EQ(c.vantrel_deactivate, 1);
    EXPECT_EQ(c.use_fifo, 1);
    EXPECT_EQ(c.use_manager_api_or_file_value, 31);
    EXPECT_STREQ(c.analog_pre_dial_delay, "3,5");
    EXPECT_EQ(c.en6040_raw_data_read, 1);
}

TEST_F(BannerConfigTest, DebugLevelCountsBannerDebugTwiceOnTopOfTheOptions) {
    enginetest::write_config("BANNER_DEBUG 2\n");
    banner_debug_count = 1;
    banner_load_config();
    EXPECT_EQ(banner_debug_level, 5);
}

TEST_F(BannerConfigTest, SinglePageQueueCountsByPresence) {
    enginetest::write_config("BANNER_SINGLE_PAGE_QUEUE 0\n");
    banner_load_config();
    EXPECT_EQ(banner_config.single_page_queue, 1);
    enginetest::write_config("");
    banner_load_config();
    EXPECT_EQ(banner_config.single_page_queue, 0);
}

TEST_F(BannerConfigTest, DriverDebugKeysOnlySwitchOn) {
    enginetest::write_config("TGBANNER_CEC_DEBUG 0\nTGBANNER_NEC_DEBUG 1\nTGBANNER_AVER_DEBUG 3\n");
    enginetest::record_display_debug();
    banner_load_config();
    enginetest::reset_device_drivers();
    EXPECT_EQ(enginetest::driver_calls(),
              (std::vector<std::string>{"NECSetDebug", "AVerSetDebug"}));
}

TEST_F(BannerConfigTest, EverySignFamilyReadsItsOwnKeysAtEachLoad) {
    // Two rows with keys of their own and one without: each row's step runs
    // once per load, in the rows' order.
    const SignFamily rows[] = {
        {.is = [](int kind) { return kind == 1 ? 1 : 0; },
         .load_settings = [] { enginetest::driver_calls().push_back("first"); }},
        {.is = [](int kind) { return kind == 2 ? 1 : 0; }},
        {.is = [](int) { return 1; },
         .load_settings = [] { enginetest::driver_calls().push_back("last"); }},
    };
    ASSERT_TRUE(sign_families_register(rows, 3));
    banner_load_config();
    banner_load_config();
    enginetest::reset_device_drivers();
    EXPECT_EQ(enginetest::driver_calls(),
              (std::vector<std::string>{"first", "last", "first", "last"}));
}

TEST_F(BannerConfigTest, ConfigOptionFileIsReadInstead) {
    const std::string other = root.file("etc/tollgar/other.cfg");
    root.write("etc/tollgar/other.cfg", "DIAL_TOKEN 7\n");
    config_set_file("/etc/tollgar/other.cfg");
    banner_load_config();
    EXPECT_EQ(banner_config.dial_token, 7);
}

}  // namespace
