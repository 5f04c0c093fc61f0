// A media player's display start-up, power check, keys and supported models:
// the program choices under a temporary root (programs started through the
// recording spawner), the power lines by model, the CEC batch start, the power
// key's delay on the fake clock, and the "-detect_lcd" run through the
// engine's driver table.
#include "drivers/media/display_startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "drivers/signs/browser_sign.h"
#include "drivers/media/display_control.h"
#include "drivers/media/players.h"
#include "devices/hardware_names.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/state/device_drivers.h"
#include "platform/clock.h"
#include "tests/drivers/drivers_fixture.h"
#include "tests/support/fake_display.h"
#include "tests/support/recording_spawner.h"

namespace {

class DisplayStartup : public driverstest::DriversTest {
  protected:
    void SetUp() override {
        DriversTest::SetUp();
        display::reset();
    }
    void TearDown() override {
        display::reset();
        DriversTest::TearDown();
    }
    _hardware media(int model, int verify = 1) {
        _hardware d{};
        d.display_model = std::uint8_t(model);
        d.verify = std::uint8_t(verify);
        return d;
    }
    // Log lines from now on: since() counts those holding a text.
    void log_mark() { mark_ = enginetest::log_lines().size(); }
    int since(const std::string& text) const {
        const std::vector<std::string> lines = enginetest::log_lines();
        int n = 0;
        for (size_t i = mark_; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) ++n;
        return n;
    }
    size_t mark_ = 0;
    // A program file under the root (with bytes, runnable); its path.
    std::string program(const std::string& relative) {
        root.write(relative, "#!/bin/sh\n");
        ::chmod(root.file(relative).c_str(), 0755);
        return root.file(relative);
    }
};

TEST_F(DisplayStartup, KindWordAndPowerLinesByModel) {
    _hardware epson = media(45), lg = media(30);
    EXPECT_STREQ(LCDDisplayKindName(nullptr), "LCD");
    EXPECT_STREQ(LCDDisplayKindName(&epson), "Projector");
    EXPECT_STREQ(LCDDisplayKindName(&lg), "LCD");
    EXPECT_EQ(LCDGetPowerState(&lg, 0, 3, 0), 2);

    struct Row {
        const char* what;
        int model, verify;
        const char* line;  // nullptr: no power line
    } rows[] = {
        {"Epson", 45, 1, "Projector found to be ON (initial try)."},
        {"LG", 30, 1, "LCD found to be ON (initial try)."},
        {"verify 0", 45, 0, nullptr},
        {"LCD model", 8, 1, nullptr},
    };
    for (const Row& row : rows) {
        log_mark();
        _hardware d = media(row.model, row.verify);
        EXPECT_EQ(LCDCheckPower(&d, 1, 0), 0) << row.what;
        EXPECT_EQ(since("found to be"), row.line ? 1 : 0) << row.what;
        if (row.line) {
            EXPECT_EQ(since(row.line), 1) << row.what;
        }
    }
    EXPECT_EQ(LCDCheckPower(nullptr, 0, 0), 0);
}

TEST_F(DisplayStartup, CecBatchRunStartsOnceACecModelTestHasRun) {
    const std::string functions = program("home/tollgar/bin/tgfunctions");
    _hardware cec = media(53);
    for (int mode : {1, 0}) {
        display::reset();
        log_mark();
        configure("TGBANNER_CEC_BATCH_MODE " + std::to_string(mode) + "\n");
        testsupport::RecordingSpawner spawner;
        // Before any CEC model test the batch value is unread: the power line.
        EXPECT_EQ(LCDStartBatchCEC(&cec, 0), 0);
        LCDCheckPower(&cec, 0, 0);
        EXPECT_EQ(since("LCD found to be ON (initial try)."), 1);
        EXPECT_EQ(LCDIsSupportedModel(&cec), 1);  // reads the batch value
        log_mark();
        LCDCheckPower(&cec, 0, 0);
        if (mode == 1) {
            EXPECT_EQ(since("found to be"), 0) << mode;
            ASSERT_EQ(spawner.starts().size(), 1u);
            EXPECT_EQ(spawner.starts()[0].argv,
                      (std::vector<std::string>{functions, "-batch_cec"}));
            EXPECT_EQ(LCDStartBatchCEC(&cec, 0), 1);
            EXPECT_EQ(spawner.starts().size(), 1u);  // start flag 0 starts nothing
        } else {
            EXPECT_EQ(since("LCD found to be ON (initial try)."), 1) << mode;
            EXPECT_TRUE(spawner.starts().empty());
            EXPECT_EQ(LCDStartBatchCEC(&cec, 1), 0);
        }
    }
    EXPECT_EQ(LCDStartBatchCEC(nullptr, 1), 0);
}

TEST_F(DisplayStartup, SupportedModelsOverTheModelTable) {
    for (int i = 0; i < LCD_MODEL_COUNT; ++i) {
        const std::string name = lcd_model_table[i];
        // The table's own spellings "SmartBoard-6000" and "Sunbright" match no test.
        const bool expected = !name.empty() && name.rfind("LCD-", 0) != 0 && name != "VIZIO" &&
                              name != "SmartBoard-6000" && name != "Sunbright";
        _hardware d = media(i);
        EXPECT_EQ(LCDIsSupportedModel(&d), expected ? 1 : 0) << name;
    }
    EXPECT_EQ(LCDIsSupportedModel(nullptr), 0);
}

TEST_F(DisplayStartup, KeysRunTheModelTestsAndThePowerKeyWaits) {
    _hardware samsung = media(47), aver = media(57);
    EXPECT_EQ(LCDSendKey(&samsung, '-'), 0);  // no key: returns at once
    EXPECT_TRUE(display::samsung_single());
    EXPECT_EQ(LCDSendKey(&samsung, '('), 0);  // the model tests ran: MDC mode
    EXPECT_FALSE(display::samsung_single());
    EXPECT_EQ(LCDSendKey(&aver, '*'), 0);
    EXPECT_EQ(display::aver_variant(), 2);

    std::atomic<bool> done{false};
    std::thread key([&] {
        LCDSendKey(&samsung, ',');
        done = true;
    });
    ASSERT_TRUE(enginetest::in_timed_wait());
    platform::clock_advance_ms(17099);
    ASSERT_TRUE(enginetest::in_timed_wait());
    EXPECT_FALSE(done);
    platform::clock_advance_ms(1);
    key.join();
    EXPECT_TRUE(done);
}

TEST_F(DisplayStartup, PowerOnBlockFile) {
    LCDSetPowerOnBlock(1);
    EXPECT_EQ(file("tmp/Lumicaster/tgvideoplayer_power_on_block"), "1\n");
    LCDSetPowerOnBlock(0);
    EXPECT_EQ(file("tmp/Lumicaster/tgvideoplayer_power_on_block"), "<none>");
    EXPECT_EQ(LCDShowMessage(nullptr, "x"), 0);
}

TEST_F(DisplayStartup, ProgramChoicesWhileTheIrBlasterIsMissing) {
    const std::string electron = program("opt/electron-kiosk");
    const std::string chrome = program("opt/chrome");
    const std::string edge = program("opt/msedge");
    const std::string firefox = program("opt/firefox");
    struct Row {
        const char* what;
        std::string keys;
        bool skip_chrome;
        std::string kiosk, options;
    } rows[] = {
        {"electron first",
         "KIOSK_ELECTRON_PROGRAM " + electron + "\nKIOSK_CHROME_PROGRAM " + chrome + "\n", false,
         electron, ""},
        {"chrome", "KIOSK_CHROME_PROGRAM " + chrome + "\nKIOSK_EDGE_PROGRAM " + edge + "\n", false,
         chrome, "--kiosk "},
        {"chrome skipped", "KIOSK_CHROME_PROGRAM " + chrome + "\nKIOSK_EDGE_PROGRAM " + edge + "\n",
         true, edge, "--kiosk "},
        {"edge, no chrome", "KIOSK_EDGE_PROGRAM " + edge + "\n", false, edge, "--kiosk "},
        {"firefox", "KIOSK_MOZILLA_PROGRAM " + firefox + "\n", false, firefox, "-kiosk "},
        {"none", "", false, "kept", "kept options"},
    };
    for (const Row& row : rows) {
        configure(row.keys);
        std::remove(root.file("home/tollgar/skip_chrome").c_str());
        if (row.skip_chrome) root.write("home/tollgar/skip_chrome", "");
        std::snprintf(kiosk_launch_program, sizeof kiosk_launch_program, "kept");
        std::snprintf(kiosk_launch_options, sizeof kiosk_launch_options, "kept options");
        log_mark();
        _hardware d = media(45);
        EXPECT_STREQ(tgirblast_start(&d), "Epson") << row.what;
        EXPECT_EQ(d.display_state, 2);
        EXPECT_EQ(since("tgirblast_start() no winlirc found."), 1) << row.what;
        EXPECT_EQ(std::string(kiosk_launch_program), row.kiosk) << row.what;
        EXPECT_EQ(std::string(kiosk_launch_options), row.options) << row.what;
    }
}

TEST_F(DisplayStartup, ViewerChoices) {
    const std::string vnc = program("opt/vncviewer");
    const std::string first = program("opt/slides");
    const std::string second = program("opt/slides2");
    struct Row {
        std::string keys;
        std::string path, options;
    } rows[] = {
        {"TGBANNER_PRESENTATION_VIEWER_PROGRAM " + first +
             "\nTGBANNER_PRESENTATION_VIEWER_PROGRAM2 " + second + "\n",
         first, "/S /F"},
        {"TGBANNER_PRESENTATION_VIEWER_PROGRAM2 " + second + "\n", second, "/S"},
        {"TGBANNER_PRESENTATION_VIEWER_PROGRAM " + root.file("opt/none") + "\n",
         root.file("opt/none"), "/S"},
    };
    for (const Row& row : rows) {
        configure(row.keys + "TGBANNER_VNC_VIEWER_PROGRAM " + vnc + "\n");
        _hardware d = media(30);
        tgirblast_start(&d);
        EXPECT_EQ(std::string(presentation_viewer_path), row.path);
        EXPECT_EQ(std::string(presentation_viewer_options), row.options);
        EXPECT_EQ(std::string(vnc_viewer_path), vnc);
        EXPECT_STREQ(vnc_viewer_options, "-fullscreen ");
    }
}

TEST_F(DisplayStartup, IrBlasterIsStartedAndARunningOneChangesNothing) {
    const std::string blaster = program("opt/irblaster");
    const std::string edge = program("opt/msedge");
    configure("TGBANNER_IRBLASTER_PROGRAM " + blaster + "\nKIOSK_EDGE_PROGRAM " + edge + "\n");
    {
        testsupport::RecordingSpawner spawner;
        _hardware d = media(30);
        // The blaster never shows up: the start-up waits out its 5 s, 1100 ms at a time.
        std::thread start([&] { tgirblast_start(&d); });
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(enginetest::in_timed_wait());
            platform::clock_advance_ms(1100);
        }
        start.join();
        ASSERT_EQ(spawner.starts().size(), 1u);
        EXPECT_EQ(spawner.starts()[0].argv, std::vector<std::string>{blaster});
        EXPECT_EQ(std::string(kiosk_launch_program), edge);
    }
    // A blaster that runs (this test program stands in for it): no choice is made.
    configure("TGBANNER_IRBLASTER_PROGRAM /opt/" + std::string(program_invocation_short_name) +
              "\nKIOSK_EDGE_PROGRAM " + program("opt/other") + "\n");
    testsupport::RecordingSpawner spawner;
    _hardware d = media(30);
    EXPECT_STREQ(tgirblast_start(&d), "LG");
    EXPECT_EQ(d.display_state, 2);
    EXPECT_EQ(std::string(kiosk_launch_program), edge);
    EXPECT_TRUE(spawner.starts().empty());
}

TEST_F(DisplayStartup, RegisteredInTheEngineTable) {
    // No serial port and no cec-client: every probe fails at once, no maker.
    configure("COM1_DEVICE " + root.file("dev/none") + "\nTGBANNER_CEC_CLIENT_PROGRAM " +
              root.file("bin/none") + "\n");
    EXPECT_STREQ(device_drivers().display_detect(), "none");
    // An Epson projector behind the IR blaster answers its probe; the makers
    // asked before it get silence.
    testsupport::FakeDisplay fake({{"PWR?\r", "PWR=01\r"}});
    LCDSetIRBlasterAddress("127.0.0.1", fake.port().c_str());
    EXPECT_STREQ(device_drivers().display_detect(), "Epson");
    EXPECT_EQ(fake.received().back(), "PWR?\r");

    _hardware d = media(45);
    device_drivers().irblast_start(&d);
    EXPECT_EQ(d.display_state, 2);
}

TEST_F(DisplayStartup, OpeningAMediaPlayerRunsTheStartUp) {
    // A media player of this node with an Epson projector, as the server sends it.
    const std::string edge = program("opt/msedge");
    configure("KIOSK_EDGE_PROGRAM " + edge + "\n");
    testsupport::RecordingSpawner spawner;
    _hardware* d = add(devicetest::record("MMPC      ", "ROOM101", "PLAYER"), 21);
    d->display_model = 45;
    EXPECT_EQ(BannerOpenPort(d, 1), -1);  // reported connected; no port of its own
    EXPECT_EQ(d->display_state, 2);
    EXPECT_EQ(std::string(kiosk_launch_program), edge);
    EXPECT_EQ(since("tgirblast_start() no winlirc found."), 1);
}

}  // namespace
