// The option table and the tools: the tests that walk the rows cover every
// option of a kind at once, so an option added later is tested as one row.
#include "engine/node/banner_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/hardware/hardware_list.h"
#include "engine/media/announcements.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_state.h"
#include "foundation/config.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/http_server.h"

namespace {

using enginetest::desktop;
using enginetest::logged;
using testsupport::HttpReply;
using testsupport::HttpServer;

int g_exit_code = -1;

class BannerOptionsTest : public enginetest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_exit_code = -1;
        banner_set_process_exit([](int code) { g_exit_code = code; });
    }
    int read(std::vector<const char*> entries) {
        options = BannerOptions{};
        return banner_read_options(int(entries.size()), entries.data(), &options);
    }
    std::string printed(std::vector<const char*> entries, int expected = kOptionsReturn) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(read(entries), expected);
        return testing::internal::GetCapturedStdout();
    }
    BannerOptions options;
};

TEST_F(BannerOptionsTest, SettingsForTheStatesAndModuleSwitches) {
    EXPECT_EQ(read({"-p", "-api_only", "-ignore_delete_broadcast", "-skip_active", "-comm2",
                    "-decommissionall", "-visual", "-keypadunlock", "-memconfigfull", "unknown",
                    "-server_ip", "10.1.1.1"}),
              kOptionsGoOn);
    EXPECT_EQ(options.purge, 1);
    EXPECT_EQ(options.api_only, 1);
    EXPECT_EQ(options.ignore_delete_broadcast, 1);
    EXPECT_EQ(options.skip_active, 1);
    EXPECT_EQ(options.serial_debug_port, 2);
    EXPECT_EQ(banner_decommission_all, 1);
    EXPECT_EQ(banner_decommission_ip, 0);
    EXPECT_EQ(banner_visual, 1);
    EXPECT_EQ(banner_keypad_unlock, 1);
    EXPECT_EQ(banner_memory_report, 4);
}

TEST_F(BannerOptionsTest, ValueEqualToALaterOptionAlsoSwitchesIt) {
    EXPECT_EQ(read({"-config", "-debug"}), kOptionsGoOn);
    EXPECT_STREQ(config_get_file(), "-debug");
    EXPECT_EQ(banner_debug_count, 1);
    EXPECT_EQ(banner_debug_level, 1);
    EXPECT_EQ(desktop().last_debug, 1);
}

TEST_F(BannerOptionsTest, NumbersJoinedToSwapMessageReuseAndEp) {
    struct Case {
        const char* entry;
        int* value;
        int expected;
    };
    for (const Case& c :
         {Case{"-swap15", &banner_swap, 15}, Case{"-swap", &banner_swap, 0},
          Case{"-msgi30", &banner_message_reuse, 30}, Case{"-ep7", &banner_ep, 7}}) {
        SCOPED_TRACE(c.entry);
        banner_options_reset();
        EXPECT_EQ(read({c.entry}), kOptionsGoOn);
        EXPECT_EQ(*c.value, c.expected);
    }
    banner_options_reset();
    EXPECT_EQ(banner_swap, 300);
    EXPECT_EQ(banner_message_reuse, 1440);
}

TEST_F(BannerOptionsTest, MissingValueStopsTheOptionsWithAFailureAndNoExit) {
    for (const char* option :
         {"-config", "-send_to", "-detect_ip", "-ir_command", "-testcompare", "-date_to_dtsec"}) {
        SCOPED_TRACE(option);
        testing::internal::CaptureStdout();
        EXPECT_EQ(read({"-p", option}), kOptionsFailed);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string("Invalid arguments for ") + option), std::string::npos);
        EXPECT_EQ(options.purge, 1);
    }
    // A two-value option with only one value fails too, and nothing after it is read.
    testing::internal::CaptureStdout();
    EXPECT_EQ(read({"-testcompare", "1"}), kOptionsFailed);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_exit_code, -1);
}

TEST_F(BannerOptionsTest, ExitOptionsEndTheThreadOrTheProcess) {
    struct Case {
        const char* option;
        int exit_code;  // -1: only the thread ends
    };
    for (const Case& c : {Case{"-exit0", -1}, Case{"-exit1", 1}, Case{"-exit2", 2},
                          Case{"-test_file_monitor", 0}}) {
        SCOPED_TRACE(c.option);
        g_exit_code = -1;
        EXPECT_EQ(read({c.option, "-p"}), kOptionsReturn);
        EXPECT_EQ(g_exit_code, c.exit_code);
        EXPECT_EQ(options.purge, 0);  // nothing after it was read
    }
}

TEST_F(BannerOptionsTest, PrintingTools) {
    EXPECT_EQ(printed({"-version"}), "tgbanner version 05.00.32\n");
    EXPECT_EQ(printed({"-maxdtsec"}), "19999999991999999999\n");
    EXPECT_EQ(printed({"-testcompare", "05.00.31", "05.00.32"}), "same\n");
    EXPECT_EQ(printed({"-ed"}), "14-DEC-26\n");
    // 2026-12-14 15:04:05 UTC on the fake clock.
    const std::string dtsec = printed({"-dtsec"});
    long now = 0, today = 0, nines = 0;
    ASSERT_EQ(std::sscanf(dtsec.c_str(), "DTSEC=%ld TODAY=%ld NINES=%ld", &now, &today, &nines), 3)
        << dtsec;
    EXPECT_EQ(nines, 1999999999L - now);
    EXPECT_EQ(now - today, 15 * 3600 + 4 * 60 + 5);
    const std::string when = printed({"-date_to_dtsec", "12/14/2026", "15:04:05"});
    EXPECT_EQ(when, "DTSEC=" + std::string(dtsec.substr(6, 11)) +
                        " NINES=" + std::string(dtsec.substr(dtsec.find("NINES=") + 6)));
}

TEST_F(BannerOptionsTest, DetectLcdPrintsTheAnsweringMakerAndEnds) {
    EXPECT_EQ(printed({"-detect_lcd"}, kOptionsReturn), "none\n");  // no display layer carried
    EXPECT_EQ(g_exit_code, 0);
}

// "-test_daily_ppt" hands the daily presentation to the command API: the
// process ends with 0 only when the command API took it, with 1 when it
// printed "Error" (no command API answered, or none in this build).
TEST_F(BannerOptionsTest, TestDailyPptEndsWithOneWhenThePresentationWasNotSent) {
    static std::vector<std::string> handed;
    static int answer = 0;
    struct Case {
        int answer;  // the command API's: above 0 sent, 0 not taken, -1 none in this build
        const char* printed;
        int exit_code;
    };
    for (const Case& c : {Case{1, "OK\n", 0}, Case{0, "Error\n", 1}, Case{-1, "Error\n", 1}}) {
        SCOPED_TRACE(c.answer);
        handed.clear();
        answer = c.answer;
        DeviceDrivers d{};
        d.client_api_daily = [](const char* pin, const char* folder, const char* message,
                                const char* address) {
            handed.push_back(std::string(pin) + "|" + folder + "|" + message + "|" + address);
            return answer;
        };
        device_drivers_register(d);
        g_exit_code = -1;
        EXPECT_EQ(printed({"-test_daily_ppt", "1234", "MORNING BRIEF", "R\xC9UNION \xC9" "COLE",
                           "127.0.0.1", "-p"}),
                  c.printed);
        EXPECT_EQ(handed,
                  std::vector<std::string>{"1234|MORNING BRIEF|R\xC9UNION \xC9" "COLE|127.0.0.1"});
        EXPECT_EQ(g_exit_code, c.exit_code);
        EXPECT_EQ(options.purge, 0);  // nothing after it was read
    }
    enginetest::reset_device_drivers();
}

TEST_F(BannerOptionsTest, TestRouteAsksTheRulesForTenRoutes) {
    const std::string out = printed({"-test_route", "5551234"});
    // Without any ROUTE_LINE rule every route may dial.
    EXPECT_EQ(out.substr(0, 14), "Route yes  0\nR");
    EXPECT_NE(out.find("Route yes  9\n"), std::string::npos);
}

TEST_F(BannerOptionsTest, DriverDebugOptionsSwitchTheirDrivers) {
    enginetest::record_display_debug();
    EXPECT_EQ(read({"-cec_debug", "-clevertouchimpact_debug", "-clevertouch_debug", "-lg_debug"}),
              kOptionsGoOn);
    EXPECT_EQ(enginetest::driver_calls(),
              (std::vector<std::string>{"CECSetDebug", "ClevertouchSetDebug", "ClevertouchSetDebug",
                                        "LGSetDebug"}));
    enginetest::reset_device_drivers();
}

TEST_F(BannerOptionsTest, UpdateRequestUnlessDevicesAreForked) {
    EXPECT_EQ(read({"-tgupdate"}), kOptionsGoOn);
    EXPECT_EQ(banner_version_mismatch_mode, 1);
    banner_version_mismatch_mode = 0;
    enginetest::write_config("FORK_DEVICES 1\n");
    EXPECT_EQ(read({"-tgupdate"}), kOptionsGoOn);
    EXPECT_EQ(banner_version_mismatch_mode, 0);
}

TEST_F(BannerOptionsTest, HardwareSizeIsTheDeviceRecordsSize) {
    EXPECT_EQ(printed({"-hardware_size"}),
              "sizeof(struct _hardware) = " + std::to_string(sizeof(_hardware)) + "\n");
}

// The intercom's contact at the address, through its HTTP interface: only
// the read prints, and an intercom that cannot be reached is an error.
TEST_F(BannerOptionsTest, AiphoneContactToolsAskTheIntercom) {
    HttpServer server([](const std::string&) { return HttpReply::make(200, "OK"); });
    root.write("etc/tollgar/translate/translate_127.0.0.1:80.txt", server.host() + "\n");
    EXPECT_EQ(printed({"-aiphone_contact_read", "127.0.0.1"}), "Aiphone contact active\n");
    EXPECT_EQ(printed({"-aiphone_contact_make", "127.0.0.1"}), "");
    EXPECT_EQ(printed({"-aiphone_contact_break", "127.0.0.1"}), "");
    const auto targets = server.targets();
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0].rfind("/GetContact.cgi?", 0), 0u);
    EXPECT_NE(targets[1].find("Status=Make"), std::string::npos);
    EXPECT_NE(targets[2].find("Status=Break"), std::string::npos);
    root.write("etc/tollgar/translate/translate_127.0.0.1:80.txt",
               "127.0.0.1:" + std::to_string(HttpServer::unused_port()) + "\n");
    EXPECT_EQ(printed({"-aiphone_contact_read", "127.0.0.1"}), "Aiphone error\n");
    EXPECT_EQ(g_exit_code, -1);  // they end only the thread
}

TEST_F(BannerOptionsTest, OrbitonAudioGroupLooksUpTheDeviceAndEndsTheProcess) {
    EXPECT_EQ(read({"-OrbitonAudioGroup", "LOBBY SPEAKER"}), kOptionsReturn);
    EXPECT_EQ(g_exit_code, 0);
}

// ---- the rules of each kind of row, over the whole table ----

using Kind = BannerOptionKind;
using End = BannerOptionEnd;

// The entries that give a row the values it takes, each as long as its size.
std::vector<std::string> with_values(const BannerOptionRow& row, char fill = 'x') {
    std::vector<std::string> entries{row.text};
    for (int size : row.sizes)
        if (size) entries.push_back(std::string(size_t(size) + 5, fill));
    return entries;
}

int read_entries(const std::vector<std::string>& entries, BannerOptions& options) {
    options = BannerOptions{};
    std::vector<const char*> argv;
    for (const std::string& e : entries) argv.push_back(e.c_str());
    return banner_read_options(int(argv.size()), argv.data(), &options);
}

int expected_exit(End end) {
    return end == End::exit0 ? 0 : end == End::exit1 ? 1 : end == End::exit2 ? 2 : -1;
}

TEST_F(BannerOptionsTest, EveryRowThatTakesValuesFailsWithoutThem) {
    for (const BannerOptionRow& row : banner_option_rows()) {
        if (!row.sizes[0]) continue;
        SCOPED_TRACE(row.text);
        testing::internal::CaptureStdout();
        EXPECT_EQ(read({row.text}), kOptionsFailed);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string("Invalid arguments for ") + row.text), std::string::npos);
        EXPECT_EQ(g_exit_code, -1);
    }
}

TEST_F(BannerOptionsTest, EveryValueRowStoresItsValueBoundedToItsSize) {
    for (const BannerOptionRow& row : banner_option_rows()) {
        if (row.kind != Kind::value) continue;
        SCOPED_TRACE(row.text);
        EXPECT_EQ(read_entries(with_values(row, 'v'), options), kOptionsGoOn);
        EXPECT_EQ(std::string(row.store), std::string(size_t(row.sizes[0] - 1), 'v'));
        EXPECT_EQ(read_entries({row.text, "-blank"}, options), kOptionsGoOn);
        EXPECT_EQ(row.store[0], '\0');
    }
}

TEST_F(BannerOptionsTest, EveryFlagRowSetsOrCountsItsSwitch) {
    for (const BannerOptionRow& row : banner_option_rows()) {
        if (row.kind != Kind::flag) continue;
        SCOPED_TRACE(row.text);
        banner_options_reset();
        const bool counts = row.set == kBannerOptionAddOne;
        std::vector<std::string> entries{row.text};
        if (counts) entries.push_back(row.text);
        EXPECT_EQ(read_entries(entries, options), kOptionsGoOn);
        const int value = row.target ? *row.target : options.*row.setting;
        EXPECT_EQ(value, counts ? 2 : row.set);
    }
    banner_options_reset();
}

// The multicast options run their hooks: this node sends nothing to the
// group (-1) and receives nothing from it (0); each option ends as its row
// says, "-MulticastListenPort" letting the pass go on, and none prints.
TEST_F(BannerOptionsTest, MulticastOptionsRunTheirHooks) {
    const struct {
        std::vector<const char*> entries;
        int (*hook)();
        int answer;
        int result;
    } cases[] = {
        {{"-MulticastSendPort", "-p"}, MulticastSendPortHook, -1, kOptionsReturn},
        {{"-MulticastListenPort", "-p"}, MulticastListenPortHook, 0, kOptionsGoOn},
        {{"-MulticastSend", "\xC9vacuation g\xE9n\xE9rale, b\xE2timent B", "-p"},
         [] { return MulticastSendHook("\xC9vacuation g\xE9n\xE9rale, b\xE2timent B"); }, -1,
         kOptionsReturn},
        {{"-MulticastSyncVideoSend", "-p"}, MulticastSyncVideoSendHook, -1, kOptionsReturn},
        {{"-MulticastSyncVideoReceive", "-p"}, MulticastSyncVideoReceiveHook, 0, kOptionsReturn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries[0]);
        g_exit_code = -1;
        EXPECT_EQ(printed(c.entries, c.result), "");
        EXPECT_EQ(options.purge, c.result == kOptionsGoOn ? 1 : 0);
        EXPECT_EQ(g_exit_code, -1);
        EXPECT_EQ(c.hook(), c.answer);
    }
    EXPECT_EQ(MulticastSendHook(nullptr), -1);
}

TEST_F(BannerOptionsTest, EveryEmptyHookEndsAsItsRowSays) {
    for (const BannerOptionRow& row : banner_option_rows()) {
        if (row.kind != Kind::tool || row.run) continue;
        SCOPED_TRACE(row.text);
        g_exit_code = -1;
        testing::internal::CaptureStdout();
        std::vector<std::string> entries = with_values(row);
        entries.push_back("-p");
        const int r = read_entries(entries, options);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(r, row.end == End::go_on ? kOptionsGoOn : kOptionsReturn);
        EXPECT_EQ(g_exit_code, expected_exit(row.end));
        EXPECT_EQ(options.purge, row.end == End::go_on ? 1 : 0);
    }
}

}  // namespace
