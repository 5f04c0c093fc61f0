// The display command layer against a fake display on loopback: the exact
// bytes each maker's sender writes, how replies are read back, the probes,
// the model tests and the port lock.
#include "drivers/media/display_control.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devices/hardware_names.h"
#include "tests/drivers/drivers_fixture.h"
#include "platform/clock.h"
#include "tests/support/child_wait.h"
#include "tests/support/fake_display.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_spawner.h"

using testsupport::bytes;
using testsupport::FakeDisplay;

namespace {

class DisplayControl : public driverstest::DriversTest {
  protected:
    void SetUp() override {
        DriversTest::SetUp();
        display::reset();
    }
    void TearDown() override {
        display::reset();
        DriversTest::TearDown();
    }
    void use(const FakeDisplay& fake) { LCDSetIRBlasterAddress("127.0.0.1", fake.port().c_str()); }
};

TEST_F(DisplayControl, NECFrameIsCompletedWithLengthAndCheckCode) {
    const std::string probe = bytes({0x01, '0', 'A', '0', 'A', '0', '6', 0x02, '0', '1', 'D', '6',
                                     0x03, 0x74, 0x0D});
    FakeDisplay fake({{probe, bytes({0x03})}});
    use(fake);
    EXPECT_EQ(NECProbeDisplay(), 1);
    ASSERT_EQ(fake.received().size(), 1u);
    EXPECT_EQ(fake.received()[0], probe);
}

TEST_F(DisplayControl, SamsungSingleDisplayFrameAndNoRead) {
    FakeDisplay fake({{bytes({0x08, 0x22, 0x0D, 0x00, 0x00, 0x2D, 0x9C}), ""}});
    use(fake);
    const unsigned char cmd[6] = {0x08, 0x22, 0x0D, 0x00, 0x00, 0x2D};
    char reply[100];
    EXPECT_EQ(SamsungSendCommand("status", cmd, 6, reply, 100), 1);
    EXPECT_STREQ(reply, "OK");
    fake.stop();
    ASSERT_EQ(fake.received().size(), 1u);
    EXPECT_EQ(fake.received()[0], bytes({0x08, 0x22, 0x0D, 0x00, 0x00, 0x2D, 0x9C}));
}

TEST_F(DisplayControl, SamsungMDCAcknowledgementAndShortReplies) {
    SamsungSetMDC();
    ASSERT_EQ(SamsungDetectLCD("Samsung"), 1);
    ASSERT_FALSE(display::samsung_single());
    const std::string frame = bytes({0xAA, 0x00, 0x01, 0x00, 0x01});
    const unsigned char cmd[4] = {0xAA, 0x00, 0x01, 0x00};
    char reply[100];
    {
        FakeDisplay fake({{frame, bytes({0xAA, 0xFF, 0x01, 0x03, 0x41, 0x00, 0x01, 0x45})}});
        use(fake);
        EXPECT_EQ(SamsungSendCommand("status", cmd, 4, reply, 100), 1);
        EXPECT_EQ(reply[0], 0x01);
        EXPECT_EQ(fake.received()[0], frame);
    }
    {
        // An acknowledgement cut before its data byte is refused.
        FakeDisplay fake({{frame, bytes({0xAA, 0xFF, 0x01, 0x03, 0x41, 0x00})}});
        use(fake);
        EXPECT_EQ(SamsungSendCommand("status", cmd, 4, reply, 100), -1);
        EXPECT_STREQ(reply, "ERR");
    }
    {
        FakeDisplay fake({{frame, bytes({0xAA, 0xFF, 0x01, 0x03, 0x4E, 0x00, 0x01, 0x45})}});
        use(fake);
        EXPECT_EQ(SamsungSendCommand("status", cmd, 4, reply, 100), -1);
        EXPECT_STREQ(reply, "ERR");
    }
    // Command 0x13 carries its value in the ninth byte.
    const unsigned char ack13[9] = {0xAA, 0xFF, 0x01, 0x04, 0x41, 0x13, 0x00, 0x00, 0x07};
    EXPECT_EQ(display::samsung_mdc_data(0x13, ack13, 9), 7);
    EXPECT_EQ(display::samsung_mdc_data(0x13, ack13, 8), -1);
    EXPECT_EQ(display::samsung_mdc_data(0x12, ack13, 9), 0);
    EXPECT_EQ(display::samsung_mdc_data(0x20, ack13, 9), -1);
}

TEST_F(DisplayControl, LGReplyBecomesItsDataOrZero) {
    struct Row {
        const char* answer;
        int result;
        const char* reply;
    } rows[] = {{"a 01 OK01x", 1, "01"}, {"a 01 NG00x", 1, "0"}, {"", -1, ""}};
    // The silent display ends by dropping the line: a read failure, no reply.
    for (const Row& row : rows) {
        FakeDisplay fake({{"ka 01 ff\r", row.answer}});
        use(fake);
        char reply[100];
        EXPECT_EQ(LGSendCommand("ka 01 ff\r", reply, 100), row.result) << row.answer;
        EXPECT_STREQ(reply, row.reply) << row.answer;
        EXPECT_EQ(fake.received()[0], "ka 01 ff\r");
    }
}

TEST_F(DisplayControl, SonyPowerQueryReadsTheFourthByteSigned) {
    const std::string cmd = bytes({0x83, 0, 0, 0, 0, 0});
    const unsigned char raw[6] = {0x83, 0, 0, 0, 0, 0};
    char reply[100];
    {
        FakeDisplay fake({{cmd, bytes({0x70, 0x00, 0x02, 0xFF, 0x71})}});
        use(fake);
        EXPECT_EQ(SonySendCommand(raw, reply, 100), 1);
        EXPECT_STREQ(reply, "-1");
        EXPECT_EQ(fake.received()[0], cmd);
    }
    {
        FakeDisplay fake({{cmd, bytes({0x70, 0x00, 0x02, 0x01, 0x73})}});
        use(fake);
        EXPECT_EQ(SonySendCommand(raw, reply, 100), 1);
        EXPECT_STREQ(reply, "1");
        EXPECT_EQ(SonyProbeDisplay(), 1);
    }
}

TEST_F(DisplayControl, AVerFramesByVariant) {
    const std::string probe = bytes({0x00, 0x52, 0x04, 0x10, 0x02, 0x00, 0x00, 0x50});
    {
        // Variant 2 appends the exclusive-or of the command bytes.
        AVerDetectLCD("AVer CP3");
        FakeDisplay fake({{probe + bytes({0x14}), bytes({1, 2, 3, 4, 5, 6, 7, 8})}});
        use(fake);
        char reply[100];
        EXPECT_EQ(AVer(reinterpret_cast<const unsigned char*>(probe.data()), 8, reply, 100), 8);
        EXPECT_EQ(fake.received()[0], probe + bytes({0x14}));
    }
    {
        // Variant 1 sends the probe's eight bytes as they are and reads nothing.
        AVerDetectLCD("AVer CP");
        FakeDisplay fake({{probe, ""}});
        use(fake);
        EXPECT_EQ(AVerProbeDisplay(), 0);
        fake.stop();
        ASSERT_EQ(fake.received().size(), 1u);
        EXPECT_EQ(fake.received()[0], probe);
    }
}

TEST_F(DisplayControl, ProbesAnswerOnlyWhenTheirDisplayReplies) {
    struct Row {
        const char* maker;
        int (*probe)();
        std::string command;
        std::string answer;
    } rows[] = {
        {"Sharp", SharpProbeDisplay, "IAVD?   \r", "1\r"},
        {"SunBright", SunBrightProbeDisplay, "IAVD?   \r", "ERR\r"},
        {"LG", LGProbeDisplay, "ka 01 ff\r", "a 01 OK01x"},
        {"Viewsonic", ViewsonicProbeDisplay, "801gl000\r", "801rl001\r"},
        {"Smart Board", Smartboard6000ProbeDisplay, "get contrast\n\r", "contrast=50\r"},
        {"Epson", EpsonProbeDisplay, "PWR?\r", "PWR=01\r"},
        {"Pelco", PelcoProbeDisplay, "iu!", "ERR\r"},
        {"Clevertouch Impact", ClevertouchImpactProbeDisplay, ":01G:000\n", "401+\n"},
        {"Clevertouch", ClevertouchProbeDisplay,
         bytes({0xAA, 0xBB, 0xCC, 0x02, 0x00, 0x00, 0x02, 0xDD, 0xEE, 0xFF}),
         bytes({0xAA, 0xBB, 0xCC, 0x82, 0x00, 0x01, 0x83, 0xDD, 0xEE, 0xFF})},
    };
    for (const Row& row : rows) {
        {
            FakeDisplay fake({{row.command, row.answer}});
            use(fake);
            EXPECT_EQ(row.probe(), 1) << row.maker;
            ASSERT_EQ(fake.received().size(), 1u) << row.maker;
            EXPECT_EQ(fake.received()[0], row.command) << row.maker;
        }
        {
            FakeDisplay silent({{row.command, ""}});
            use(silent);
            EXPECT_EQ(row.probe(), 0) << row.maker << " (silent)";
        }
    }
    EXPECT_EQ(PlanarProbeDisplay(), 0);
}

TEST_F(DisplayControl, ModelTestsOverEveryModelName) {
    struct Row {
        const char* name;
        int (*test)(const char*);
    } tests[] = {
        {"CEC", CECDetectLCD}, {"ClearTouch", ClearTouchDetectLCD},
        {"Clevertouch", ClevertouchDetectLCD}, {"Clevertouch Impact", ClevertouchImpactDetectLCD},
        {"Epson", EpsonDetectLCD}, {"LCD", GenericDetectLCD}, {"LG", LGDetectLCD},
        {"NEC", NECDetectLCD}, {"Newline Interactive", NewlineInteractiveDetectLCD},
        {"Pelco", PelcoDetectLCD}, {"Planar", PlanarDetectLCD},
        {"Promethean", PrometheanDetectLCD}, {"Samsung", SamsungDetectLCD},
        {"Sharp", SharpDetectLCD}, {"Smart Board 6000", Smartboard6000DetectLCD},
        {"Sony", SonyDetectLCD}, {"SunBright", SunBrightDetectLCD},
        {"Viewsonic", ViewsonicDetectLCD},
    };
    for (int i = 0; i < LCD_MODEL_COUNT; ++i) {
        const char* model = lcd_model_table[i];
        for (const Row& t : tests)
            EXPECT_EQ(t.test(model), std::strstr(model, t.name) ? 1 : 0)
                << model << " / " << t.name;
    }
    // The table's own spellings that the tests do not match.
    EXPECT_EQ(Smartboard6000DetectLCD("SmartBoard-6000"), 0);
    EXPECT_EQ(SunBrightDetectLCD("Sunbright"), 0);
    struct AVerRow {
        const char* model;
        int variant;
    } aver[] = {{"AVer CP3", 2}, {"AVerCP3", 2}, {"AVer CP", 1}, {"Sony", 0}};
    for (const AVerRow& a : aver) {
        AVerDetectLCD(a.model);
        EXPECT_EQ(display::aver_variant(), a.variant) << a.model;
    }
}

TEST_F(DisplayControl, SamsungModeFromTheMultipleFileAndTheModelName) {
    EXPECT_EQ(SamsungDetectLCD("Samsung"), 1);
    EXPECT_TRUE(display::samsung_single());
    EXPECT_EQ(SamsungDetectLCD("Samsung-MDC"), 1);
    EXPECT_FALSE(display::samsung_single());
    display::reset();
    root.write("etc/tollgar/samsung_multiple", "0a\n");
    EXPECT_EQ(SamsungDetectLCD("Samsung"), 1);
    EXPECT_FALSE(display::samsung_single());
    EXPECT_EQ(display::samsung_id(), 0x0a);
}

TEST_F(DisplayControl, PortLockTakesOverADeadHoldersLockAndReleasesOnlyItsOwn) {
    // A process that has ended: a child that exits at once.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    root.write("tmp/LCK.ttyS0", std::to_string(child));
    tgirblast_block_port("LCK.ttyS0", 2);
    EXPECT_EQ(file("tmp/LCK.ttyS0"), std::to_string(getpid()));
    tgirblast_block_port("LCK.ttyS0", 3);
    EXPECT_EQ(file("tmp/LCK.ttyS0"), "<none>");
}

TEST_F(DisplayControl, NoEndpointGivesAnOpenErrorAndReleasesTheLock) {
    LCDSetIRBlasterAddress("127.0.0.1", "1");  // nothing listens on port 1
    char reply[100];
    const unsigned char cmd[10] = {0xAA, 0xBB, 0xCC, 0x01, 0x02, 0x00, 0x03, 0xDD, 0xEE, 0xFF};
    EXPECT_EQ(ClearTouchSendCommand(cmd, 10, reply, 100), -1);
    EXPECT_STREQ(reply, "ERR");
    EXPECT_EQ(EpsonSendCommand("PWR?\r", reply, 100), -1);
    EXPECT_STREQ(reply, "");
    EXPECT_EQ(file("tmp/LCK.ttyS0"), "<none>");
}

}  // namespace

// ---- transport, CEC, Promethean, Samsung over HTTPS, the lock across processes ----

namespace {

class DisplayTransport : public DisplayControl {
  protected:
    testsupport::PtyPair second;  // the node's second serial port (COM2, ttyS1)
};

TEST_F(DisplayTransport, AddressKeysAndFlagFileChooseTheLine) {
    const std::string command = "ka 01 ff\r", answer = "a 01 OK01x";
    struct Row {
        const char* what;
        bool blaster;     // LCDSetIRBlasterAddress
        bool ip, port;    // USE_IRBLAST_IP / USE_IRBLAST_PORT present
        bool ttys1;       // the use_lcd_ttyS1 flag file
        int where;        // 0 TCP, 1 first serial port, 2 second serial port
    } rows[] = {
        {"IR-blaster address", true, false, false, true, 0},
        {"both keys", false, true, true, false, 0},
        {"port key missing", false, true, false, false, 1},
        {"address key missing", false, false, true, false, 1},
        {"ttyS1 flag", false, false, false, true, 2},
    };
    for (const Row& row : rows) {
        FakeDisplay fake({{command, answer}});
        std::string keys = "COM2_DEVICE " + second.port_path() + "\n";
        if (row.ip) keys += "USE_IRBLAST_IP 127.0.0.1\n";
        if (row.port) keys += "USE_IRBLAST_PORT " + fake.port() + "\n";
        configure(keys);
        if (row.blaster) use(fake);
        if (row.ttys1) root.write("etc/tollgar/use_lcd_ttyS1", "");
        std::unique_ptr<FakeDisplay> serial;
        if (row.where > 0)
            serial = std::make_unique<FakeDisplay>(row.where == 1 ? pty : second,
                                                   FakeDisplay::Rows{{command, answer}});
        char reply[100];
        EXPECT_EQ(LGSendCommand(command.c_str(), reply, 100), 1) << row.what;
        EXPECT_STREQ(reply, "01") << row.what;
        fake.stop();
        if (row.where == 0) {
            ASSERT_EQ(fake.received().size(), 1u) << row.what;
            EXPECT_EQ(fake.received()[0], command) << row.what;
        } else {
            EXPECT_TRUE(fake.received().empty()) << row.what;
            serial->stop();
            EXPECT_EQ(serial->received(), std::vector<std::string>{command}) << row.what;
        }
        display::reset();
        std::remove(root.file("etc/tollgar/use_lcd_ttyS1").c_str());
    }
}

TEST_F(DisplayTransport, SerialNECProbeAndTheNoReplyFlag) {
    const std::string probe = bytes({0x01, '0', 'A', '0', 'A', '0', '6', 0x02, '0', '1', 'D', '6',
                                     0x03, 0x74, 0x0D});
    {
        FakeDisplay display(pty, {{probe, bytes({0x01, '0', '0', 0x02, 'x', 0x03})}});
        EXPECT_EQ(NECProbeDisplay(), 1);
        display.stop();
        EXPECT_EQ(display.received(), std::vector<std::string>{probe});
    }
    // With "lcd_no_reply" the frame goes out and nothing is read.
    root.write("etc/tollgar/lcd_no_reply", "");
    FakeDisplay display(pty, {{probe, ""}});
    char command[32], reply[100];
    std::snprintf(command, sizeof command, "%c0A0ALL%c01D6%cB\r", 1, 2, 3);
    EXPECT_EQ(NECSendCommand(command, reply, 100), -1);
    display.stop();
    EXPECT_EQ(display.received(), std::vector<std::string>{probe});
}

// A cec-client stand-in under the test root: it records its arguments and
// the line it read, and prints a scan.
class DisplayCEC : public DisplayControl {
  protected:
    void SetUp() override {
        DisplayControl::SetUp();
        program = root.file("bin/cec-client");
        root.write("bin/cec-client",
                   "#!/bin/sh\n"
                   "dir=$(dirname \"$0\")\n"
                   "printf '%s|' \"$@\" > \"$dir/cec_args\"\n"
                   "read line\n"
                   "printf '%s' \"$line\" > \"$dir/cec_input\"\n"
                   "echo 'opening a connection to the CEC adapter...'\n"
                   "echo 'requesting CEC bus information ...'\n"
                   "echo 'device #0: TV'\n"
                   "echo 'address:       0.0.0.0'\n"
                   "echo 'vendor:        Samsung'\n"
                   "echo 'power status:  on\r'\n"
                   "echo 'language:      eng'\n"
                   "echo 'device #4: Playback 1'\n"
                   "echo 'power status:  standby'\n");
        ::chmod(program.c_str(), 0755);
        configure("TGBANNER_CEC_CLIENT_PROGRAM " + program + "\n");
    }
    std::string program;
};

TEST_F(DisplayCEC, ScanGivesThePowerStatusOfTheTV) {
    char reply[100];
    EXPECT_EQ(CECSendCommand("scan", reply, 100), 1);
    EXPECT_STREQ(reply, "power status:  on");
    EXPECT_EQ(file("bin/cec_args"), "-d|1|-s|");
    EXPECT_EQ(file("bin/cec_input"), "scan");
    EXPECT_EQ(CECProbeDisplay(), 1);

    // Any other command: the whole output, bounded by the reply's size.
    EXPECT_EQ(CECSendCommand("standby 0; rm -rf /", reply, 40), 1);
    EXPECT_STREQ(reply, "opening a connection to the CEC adapter");
    EXPECT_EQ(file("bin/cec_input"), "standby 0; rm -rf /");  // one line of input, no shell
}

TEST_F(DisplayCEC, ScanFilterKeepsTheTVLinesAndTheFiveAfter) {
    EXPECT_EQ(display::cec_scan_filter("a\nTV 1\nb\nc\nd\ne\nf\ng\nh\nTV 2\ni"),
              "TV 1\nb\nc\nd\ne\nf\n--\nTV 2\ni\n");
    EXPECT_EQ(display::cec_scan_filter("nothing here\n"), "");
}

TEST_F(DisplayCEC, StartedWithItsArgumentsAndNeverThroughAShell) {
    testsupport::RecordingSpawner spawner;
    char reply[100];
    EXPECT_EQ(CECSendCommand("scan", reply, 100), 1);  // no output: no power status
    EXPECT_STREQ(reply, "");
    ASSERT_EQ(spawner.starts().size(), 1u);
    EXPECT_EQ(spawner.starts()[0].argv, (std::vector<std::string>{program, "-d", "1", "-s"}));
    EXPECT_EQ(CECProbeDisplay(), 0);
}

TEST_F(DisplayCEC, MissingProgramIsAnOpenError) {
    configure("TGBANNER_CEC_CLIENT_PROGRAM " + root.file("bin/none") + "\n");
    char reply[100];
    EXPECT_EQ(CECSendCommand("scan", reply, 100), -1);
    EXPECT_STREQ(reply, "ERR");
    EXPECT_TRUE(enginetest::logged("CECSendCommand() open error errono="));
    EXPECT_EQ(CECProbeDisplay(), 0);
}

TEST_F(DisplayControl, PrometheanSettingsAreReadOnce) {
    struct Row {
        const char* set_file;  // nullptr: absent
        bool baud_file;
        int set, baud;
    } rows[] = {
        {nullptr, false, 3, 0}, {"7", false, 3, 0}, {"0\n", true, 0, 1}, {"2", false, 2, 0}};
    for (const Row& row : rows) {
        display::reset();
        std::remove(root.file("etc/tollgar/promethean_command_set").c_str());
        std::remove(root.file("etc/tollgar/promethean_baud_115200").c_str());
        if (row.set_file) root.write("etc/tollgar/promethean_command_set", row.set_file);
        if (row.baud_file) root.write("etc/tollgar/promethean_baud_115200", "");
        EXPECT_EQ(PrometheanDetectLCD("Promethean"), 1);
        EXPECT_EQ(display::promethean_command_set(), row.set) << row.set_file;
        EXPECT_EQ(display::promethean_baud(), row.baud);
        root.write("etc/tollgar/promethean_command_set", "1");
        PrometheanLoadSettings();  // never read again
        EXPECT_EQ(display::promethean_command_set(), row.set);
    }
}

TEST_F(DisplayControl, PrometheanProbeByCommandSet) {
    const std::string six = bytes({0xF6, 0x01, 0x02, 0x00, 0xF9, 0x6F});
    {
        FakeDisplay fake({{six, "o"}});
        use(fake);
        EXPECT_EQ(PrometheanProbeDisplay(), 1);
        EXPECT_EQ(fake.received(), std::vector<std::string>{six});
    }
    {
        FakeDisplay silent({{six, ""}});
        use(silent);
        EXPECT_EQ(PrometheanProbeDisplay(), 0);
    }
    // Set 0 wakes the panel with "i4b" twice, then sends its text.
    display::reset();
    root.write("etc/tollgar/promethean_command_set", "0");
    FakeDisplay fake({{"i4b", "OK"}, {"\x69\x19\x7d", "OK"}});
    use(fake);
    EXPECT_EQ(PrometheanProbeDisplay(), 1);
    EXPECT_EQ(fake.received(), (std::vector<std::string>{"i4b", "i4b", "\x69\x19\x7d"}));
}

TEST_F(DisplayControl, SamsungOverHttpsStartsTheFunctionsProgramWithItsArguments) {
    configure("USE_HTTPS_IRBLAST_IP 10.0.0.9'; reboot; '\n");
    root.write("home/tollgar/bin/tgfunctions", "#!/bin/sh\n");
    ::chmod(root.file("home/tollgar/bin/tgfunctions").c_str(), 0755);
    testsupport::RecordingSpawner spawner;
    SamsungSetMDC();
    SamsungDetectLCD("Samsung");
    const unsigned char cmd[4] = {0xAA, 0x11, 0x01, 0x01};
    char reply[100];
    EXPECT_EQ(SamsungSendCommand("power on", cmd, 4, reply, 100), -1);
    EXPECT_STREQ(reply, "");
    ASSERT_EQ(spawner.starts().size(), 1u);
    EXPECT_EQ(spawner.starts()[0].argv,
              (std::vector<std::string>{root.file("home/tollgar/bin/tgfunctions"), "-outfile",
                                        root.file("home/tollgar/samsung_return.txt"),
                                        "-SamsungHttps", "10.0.0.9'; reboot; '", "power on"}));
    EXPECT_EQ(file("tmp/LCK.ttyS0"), "<none>");
}

TEST_F(DisplayControl, PortLockKeepsTwoThreadsApart) {
    std::atomic<int> inside{0}, overlaps{0};
    auto worker = [&] {
        for (int i = 0; i < 50; ++i) {
            tgirblast_block_port("LCK.ttyS0", 2);
            if (inside.fetch_add(1) != 0) ++overlaps;
            if (file("tmp/LCK.ttyS0") != std::to_string(getpid())) ++overlaps;
            inside.fetch_sub(1);
            tgirblast_block_port("LCK.ttyS0", 3);
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(file("tmp/LCK.ttyS0"), "<none>");
}

TEST_F(DisplayControl, PortLockAcrossProcessesLiveHolderKeepsIt) {
    int held[2], go[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = fork();
    if (child == 0) {
        tgirblast_block_port("LCK.ttyS0", 2);
        char c = 'h';
        (void)!::write(held[1], &c, 1);
        (void)!::read(go[0], &c, 1);
        tgirblast_block_port("LCK.ttyS0", 3);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(held[0], &c, 1), 1);
    EXPECT_EQ(file("tmp/LCK.ttyS0"), std::to_string(child));
    std::atomic<bool> acquired{false};
    std::string held_by;  // the lock file while the waiter held it (read after the join)
    // The waiter releases the lock itself: the threads' mutex is its to unlock.
    std::thread waiter([&] {
        tgirblast_block_port("LCK.ttyS0", 2);
        acquired = true;
        held_by = file("tmp/LCK.ttyS0");
        tgirblast_block_port("LCK.ttyS0", 3);
    });
    // Three seconds pass on the clock while the holder lives: the lock stays its.
    for (int step = 0; step < 15; ++step) {
        ASSERT_TRUE(enginetest::in_timed_wait());
        platform::clock_advance_ms(200);
    }
    ASSERT_TRUE(enginetest::in_timed_wait());
    EXPECT_FALSE(acquired);
    EXPECT_EQ(file("tmp/LCK.ttyS0"), std::to_string(child));
    // The holder releases and ends: the waiter takes its turn.
    (void)!::write(go[1], "g", 1);
    testsupport::reap_child(child, nullptr, "the lock's holder");
    platform::clock_advance_ms(200);
    waiter.join();
    EXPECT_TRUE(acquired);
    EXPECT_EQ(held_by, std::to_string(getpid()));
    for (int fd : {held[0], held[1], go[0], go[1]}) ::close(fd);
}

TEST_F(DisplayControl, ByteSendersShowTheirTrafficByTheirSwitch) {
    const std::string clever = bytes({0xAA, 0xBB, 0xCC, 0x02, 0x00, 0x00, 0x02, 0xDD, 0xEE, 0xFF});
    const std::string answer = bytes({0xAA, 0xBB, 0xCC, 0x82, 0x00, 0x01, 0x83, 0xDD, 0xEE, 0xFF});
    auto shown = [&](const std::string& command, auto send) {
        FakeDisplay fake({{command, command == clever ? answer : "ok\r"}});
        use(fake);
        char reply[100];
        testing::internal::CaptureStdout();
        send(reinterpret_cast<const unsigned char*>(command.data()), int(command.size()), reply,
             100);
        return testing::internal::GetCapturedStdout();
    };
    // The ClearTouch and Planar switches switch nothing; the Clevertouch one
    // also shows ClearTouch.
    ClearTouchSetDebug();
    PlanarSetDebug();
    EXPECT_EQ(shown("ct?\r", ClearTouchSendCommand), "");
    ClevertouchSetDebug();
    EXPECT_EQ(shown("ct?\r", ClearTouchSendCommand).substr(0, 5), "ct?\r\n");
    const std::string out = shown(clever, ClevertouchSendCommand);
    EXPECT_EQ(out.substr(0, 31), "aa bb cc 02 00 00 02 dd ee ff \n");
    EXPECT_NE(out.find("Return: errno="), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 31), "aa bb cc 82 00 01 83 dd ee ff \n");
    NewlineInteractiveSetDebug();
    const std::string newline = bytes({0x7F, 0x08, 0xCF});
    FakeDisplay fake({{newline, bytes({0x7F, 0x09, 0xCF})}});
    use(fake);
    char reply[100];
    testing::internal::CaptureStdout();
    NewlineInteractiveSendCommand(reinterpret_cast<const unsigned char*>(newline.data()), 3, reply,
                                  100);
    const std::string indexed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(indexed.substr(indexed.size() - 18), " 0 7f\n 1 09\n 2 cf\n");
}

TEST_F(DisplayCEC, AClientThatDoesNotEndIsStoppedAfterItsTimeOut) {
    root.write("bin/cec-client", "#!/bin/sh\necho 'power status:  on'\nexec sleep 600\n");
    std::atomic<int> result{0};
    char reply[100];
    std::thread send([&] { result = CECSendCommand("scan", reply, 100); });
    // The output came, the end did not: the wait runs out on the clock.
    ASSERT_TRUE(enginetest::in_timed_wait());
    platform::clock_advance_ms(14000);
    ASSERT_TRUE(enginetest::in_timed_wait());
    EXPECT_EQ(result, 0);
    platform::clock_advance_ms(1000);
    send.join();
    EXPECT_EQ(result, -1);
    EXPECT_STREQ(reply, "ERR");
    EXPECT_TRUE(enginetest::logged("CECSendCommand() no answer from"));
}

}  // namespace
