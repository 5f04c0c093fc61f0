// Sign verification (good, late, split and garbage replies from a sign on a
// pty), the Adaptive frames and the sign commands.
#include "engine/ports/sign_checks.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "database/tables/messages/bann.h"
#include "database/tables/system/wtc.h"
#include "engine/node/banner_options.h"
#include "engine/ports/device_ports.h"
#include "engine/state/node_state.h"
#include "engine/text/sign_buffers.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"

namespace {

using devicetest::calls_of;
using devicetest::drivers;
using devicetest::record;
using enginetest::count_logged;
using enginetest::logged;

// What the sign on the pty answers to the next request.
std::string g_answer;
testsupport::PtyPair* g_line = nullptr;

class SignChecks : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        g_answer.clear();
        g_line = &pty;
        drivers().on_banb = [](_hardware*, const char*) {
            if (!g_answer.empty()) g_line->device_write(g_answer);
        };
    }
    void TearDown() override {
        g_line = nullptr;
        DeviceTest::TearDown();
    }
    // An Adaptive sign of this node on the pty, its port open.
    _hardware* open_sign(int address = 1) {
        _hardware* d = add(record("BETA-BRITE", "ROOM101", "LOBBY"), 5);
        d->verify = 0;
        d->device_address = address;
        EXPECT_GE(BannerOpenPort(d, 1), 0);
        d->verify = 1;
        return d;
    }
    // Runs the call with the clock moved by its own waits.
    template <class F>
    int drive(F call) {
        testsupport::ClockDriver clock;
        return call();
    }
};

// "-detect_ams" against a sign on the pty: it opens COM1, asks the sign,
// writes what it found to "detect.txt" and sends the test message in the
// mode, font and colour given; a silent sign and a port that cannot be
// opened are told apart. A sign that answered ends the process with 0; a
// detection that found none ends it with 1, so a script can tell.
int g_exit = -1;
std::vector<const char*> detection(const char* message = "HELLO") {
    return {"-detect_message", message, "-detect_mode", "FL", "-detect_color", "R",
            "-detect_font",    "3",     "-detect_ams",  "x"};
}

TEST_F(SignChecks, DetectionFindsTheSignAndSendsItsTestMessage) {
    banner_set_process_exit([](int code) { g_exit = code; });
    g_exit = -1;
    g_answer = "\002F*ok\004";
    const auto argv = detection();
    BannerOptions options;
    EXPECT_EQ(banner_read_options(int(argv.size()), argv.data(), &options), kOptionsReturn);
    EXPECT_EQ(g_exit, 0);
    EXPECT_EQ(root.read("home/tollgar/detect.txt"), "Device found on  \n");
    const auto frames = calls_of("banb");
    ASSERT_EQ(frames.size(), 3u);  // the question, the test message, the run sequence
    EXPECT_EQ(frames[0].substr(frames[0].size() - 4), "\002F*\004");
    EXPECT_NE(frames[2].find("E.SLA\x04"), std::string::npos);
    const std::string& test = frames[1];
    EXPECT_EQ(test.substr(0, 5), "\x01Z00\x02");
    EXPECT_NE(test.find("\x1b c"), std::string::npos) << "the flash mode";
    EXPECT_NE(test.find("\0341"), std::string::npos) << "red";
    EXPECT_NE(test.find("HELLO"), std::string::npos);
    EXPECT_EQ(test.back(), '\x04');
    EXPECT_EQ(banner_get_hardware_list(), nullptr);  // the sign's record is gone again
    banner_set_process_exit(nullptr);
}

TEST_F(SignChecks, DetectionTellsASilentSignFromAPortThatDoesNotOpen) {
    banner_set_process_exit([](int code) { g_exit = code; });
    const auto argv = detection("");
    g_exit = -1;
    EXPECT_EQ(drive([&] {
                  BannerOptions options;
                  return banner_read_options(int(argv.size()), argv.data(), &options);
              }),
              kOptionsReturn);
    EXPECT_EQ(g_exit, 1);
    EXPECT_EQ(root.read("home/tollgar/detect.txt"), "Device NOT verified on  \n");
    EXPECT_EQ(calls_of("banb").size(), 1u);  // asked, and no test message without one

    configure("COM1_DEVICE " + root.file("no-such-port") + "\n");
    g_exit = -1;
    BannerOptions options;
    EXPECT_EQ(banner_read_options(int(argv.size()), argv.data(), &options), kOptionsReturn);
    EXPECT_EQ(g_exit, 1);
    EXPECT_EQ(root.read("home/tollgar/detect.txt"), "No device on  \n");
    // The log names the configured device that did not open, never a host port.
    EXPECT_TRUE(logged("No device on   " + root.file("no-such-port")));
    banner_set_process_exit(nullptr);
}

TEST_F(SignChecks, AdaptiveFramesCarryTypeCodeAndAddress) {
    struct Case {
        int address;
        const char* digits;
    } cases[] = {{1, "01"}, {10, "0A"}, {255, "FF"}, {300, "00"}, {-1, "00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        _hardware* d = add(record("BETA-BRITE", "ROOM101", "SIGN"), 1);
        d->device_address = c.address;
        drivers().calls.clear();
        banner_software_reset_sign(d);
        const auto frames = calls_of("banb");
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], std::string("\x01Z") + c.digits +
                                 "\x02"
                                 "E,\x04");
        banner_free_hardware();
    }
    banner_visual = 1;
    _hardware* d = add(record("BETA-BRITE", "ROOM101", "SIGN"), 1);
    d->device_address = 2;
    drivers().calls.clear();
    banner_software_reset_sign(d);
    EXPECT_EQ(calls_of("banb").at(0),
              "\x01!02\x02"
              "E,\x04");
    EXPECT_EQ(BannerHexDigit(9), '9');
    EXPECT_EQ(BannerHexDigit(15), 'F');
}

TEST_F(SignChecks, AdaptiveSignAnswersAtOnce) {
    _hardware* d = open_sign();
    g_answer = std::string(
        "\0\0\x01"
        "000\x02"
        "F*status\x04",
        17);
    EXPECT_EQ(banner_sign_verify(d, 2), 1);
    EXPECT_EQ(calls_of("banb").at(0),
              "\x01Z01\x02"
              "F*\x04");
    EXPECT_EQ(d->verify, 1);  // the pending and silent bits are clear
    EXPECT_GE(d->port_handle, 0);
}

TEST_F(SignChecks, ReplySplitOverReadsIsCollected) {
    _hardware* d = open_sign();
    g_answer =
        "\x02"
        "AB";
    std::atomic<int> result{-1000};
    std::thread t([&] { result = banner_sign_verify(d, 2); });
    ASSERT_TRUE(testsupport::eventually([] { return platform::clock_watch_count() > 0; }));
    EXPECT_EQ(result, -1000);  // still waiting for the end of the answer
    pty.device_write("C\x04");
    platform::clock_advance_ms(101);
    t.join();
    EXPECT_EQ(result, 1);
}

TEST_F(SignChecks, LateOrGarbledAnswerClosesThePort) {
    for (const char* answer : {"", "garbage without frame bytes"}) {
        SCOPED_TRACE(answer);
        banner_free_hardware();
        _hardware* d = open_sign();
        g_answer = answer;
        EXPECT_EQ(drive([&] { return banner_sign_verify(d, 2); }), 0);
        EXPECT_EQ(d->port_handle, -1);
        EXPECT_TRUE(d->verify & 0x20);
        pty.device_read();
    }
    EXPECT_EQ(count_logged("board_verify() read ERROR timeout ("), 2);
    EXPECT_TRUE(logged("R=garbage without frame bytes"));
    EXPECT_TRUE(queued("SE").empty());  // only the walk tells the banner process
}

// The wait for a sign's answer is a duration: a wall clock set back an hour
// while it runs (summer time ending, an operator's correction) does not hold
// the node on a silent sign for that hour; it is judged silent after the
// check's time-out as before.
TEST_F(SignChecks, ASilentSignIsJudgedAfterTheTimeOutThoughTheWallClockWentBack) {
    _hardware* d = open_sign();
    const time_t wall = platform::clock_time();
    std::atomic<int> result{-1000};
    std::thread t([&] { result = banner_sign_verify(d, 2); });
    ASSERT_TRUE(testsupport::eventually([] { return platform::clock_watch_count() > 0; }));
    platform::clock_set_fake(wall - 3600);
    // The check's time-out passes while it pauses between its reads.
    platform::clock_advance_ms((int64_t(banner_sign_verify_timeout()) + 1) * 1000);
    testsupport::eventually([&] { return result != -1000; });
    const int judged = result;
    // A wait still running is let go, so the thread ends either way.
    platform::clock_set_fake(wall + 7200);
    while (result == -1000) {
        testsupport::eventually([&] { return platform::clock_watch_count() > 0 || result != -1000; });
        platform::clock_advance_ms(101);
    }
    t.join();
    EXPECT_EQ(judged, 0);
    EXPECT_EQ(d->port_handle, -1);
    EXPECT_TRUE(logged("board_verify() read ERROR timeout ("));
}

TEST_F(SignChecks, SilentSignIsReportedOncePerOutage) {
    _hardware* d = open_sign();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(board_verify_write(nullptr, 0), nullptr);  // the walk went through the list
        EXPECT_EQ(d->verify & 0x10, 0x10);
        EXPECT_EQ(board_verify(nullptr, 1, 0), 0);  // waiting for the answer
        platform::clock_advance_ms(11000);
        EXPECT_EQ(board_verify(nullptr, 1, 0), -1);
        EXPECT_EQ(d->verify & 0x30, 0x20);
        EXPECT_GE(d->port_handle, 0);  // the walk does not close the port
    }
    const auto errors = queued("SE");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(std::string(errors[0].dwc_data, 7), "ROOM101");

    // It answers again: logged as active, the mark is cleared.
    board_verify_write(nullptr, 0);
    pty.device_write(
        "\x02"
        "OK\x04");
    EXPECT_EQ(board_verify(nullptr, 0, 0), 1);
    EXPECT_TRUE(logged("board_verify read SIGN NOW ACTIVE ID:'LOBBY"));
    EXPECT_EQ(d->verify & 0x30, 0);
    EXPECT_EQ(queued("SE").size(), 1u);
}

TEST_F(SignChecks, TextSignsAreVerifiedThroughTheirDrivers) {
    for (const int reply : {0, -1}) {
        SCOPED_TRACE(reply);
        banner_free_hardware();
        drivers().calls.clear();
        drivers().data_reply = reply;
        _hardware* d = add(record("PROL TCII ", "ROOM101", "PROLITE"), 3);
        d->verify = 0;
        ASSERT_GE(BannerOpenPort(d, 1), 0);
        d->verify = 1;
        EXPECT_EQ(banner_sign_verify(d, 0), reply == 0 ? 1 : 0);
        EXPECT_EQ(calls_of("prolite").size(), 1u);
        EXPECT_GE(d->port_handle, 0);  // mode 0 keeps the port
    }
    EXPECT_EQ(count_logged("board_verify_read timeout for PROLITE"), 1);
}

TEST_F(SignChecks, SignsOutsideVerificationAreNotAsked) {
    _hardware* sign = add(record("VIRTL SIGN", "ROOM101", "DESK"), 1);
    _hardware* hx = add(record(" HX       ", "ROOM101", "HX"), 2);
    hx->verify = 0;
    EXPECT_EQ(banner_sign_verify(sign, 2), 0);
    EXPECT_EQ(banner_sign_verify(hx, 2), 0);  // verify byte 0
    hx->verify = 1;
    EXPECT_EQ(banner_sign_verify(hx, 2), 0);  // port closed
    EXPECT_TRUE(drivers().calls.empty());
}

TEST_F(SignChecks, ClockTextAndResetByKind) {
    _hardware* hx = add(record(" HX       ", "ROOM101", "HX"), 1);
    EXPECT_EQ(set_board_time_text(hx, "123456"), 45296);
    EXPECT_EQ(set_board_time_text(hx, "1234"), 45240);
    EXPECT_EQ(calls_of("time"), (std::vector<std::string>{"45296", "45240"}));
    banner_software_reset_sign(hx);
    EXPECT_EQ(calls_of("node"), std::vector<std::string>{"\x1br"});
    _hardware* printer = add(record("PRINT OUT ", "ROOM101", "PRINTER"), 2);
    drivers().calls.clear();
    banner_software_reset_sign(printer);
    EXPECT_TRUE(drivers().calls.empty());
    EXPECT_EQ(BannerReadDigitalRelay(hx, nullptr, 0, 0), -1);
    EXPECT_EQ(BannerHasAddressAndPort("10.0.0.5", "80"), 1);
    EXPECT_EQ(BannerHasAddressAndPort("   ", "80"), 0);
    EXPECT_EQ(BannerHasAddressAndPort("10.0.0.5", ""), 0);
}

// The test message is formatted like a message in its mode, font and
// colour, in slot 0's file, which then holds it; the records it was
// formatted from were its own.
TEST_F(SignChecks, DetectionTestMessageHoldsSlotZero) {
    _hardware* d = add(record("BETA-BRITE", "ROOM101", "SIGN"), 1);
    const _bann table_record = *db_bann_record();
    banner_detect_test_message(d, "HELLO", "ROT", "1", "G", 0);
    ASSERT_EQ(calls_of("banb").size(), 2u);  // the text, then the run sequence
    const std::string text = calls_of("banb")[0];
    EXPECT_EQ(text.substr(0, 7), "\001Z00\002AA") << "slot 0's file";
    EXPECT_NE(text.find("\x1b q"), std::string::npos) << "roll out";
    EXPECT_NE(text.find("\0321"), std::string::npos) << "font 1";
    EXPECT_NE(text.find("\0342HELLO\004"), std::string::npos) << "green";
    EXPECT_EQ(d->display_slots[0].record, 1);
    EXPECT_EQ(calls_of("banb")[1], std::string(6, '\x01') +
                                       "Z00\x02"
                                       "E.SLA\x04");
    EXPECT_EQ(std::memcmp(db_bann_record(), &table_record, sizeof table_record), 0);
    // Blank: every character 127 in the blank font.
    _hardware* hx = add(record(" HX       ", "ROOM101", "HX"), 2);
    banner_detect_test_message(hx, "AB", "ROT", "1", "2", 1);
    ASSERT_EQ(calls_of("hx").size(), 1u);
    const std::string blank = calls_of("hx")[0];
    EXPECT_NE(blank.find("\033F9"), std::string::npos) << blank;
    EXPECT_EQ(blank.substr(blank.size() - 2), "\x7f\x7f");
}

}  // namespace
