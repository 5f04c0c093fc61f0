// The display command layer against a fake display on loopback: the exact
// bytes each maker's sender writes, how replies are read back, the probes,
// the model tests and the port lock.
#include "devices/drivers/display_control.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "devices/hardware_names.h"
#include "tests/drivers/drivers_fixture.h"
#include "tests/support/fake_display.h"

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
