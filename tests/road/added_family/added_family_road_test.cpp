// A sign family joins the product as one module with its kind: every program
// it is linked into knows it, and nothing else of the product learns of it.
//
// The tally sign (tally_sign.h) is a family only the tests know: its module
// brings a kind no table of the product holds ("TALLY SIGN") and a row that
// starts from the text signs' steps, with frames of its own on a serial line
// (a pty). This program (the node) and the builds of tgserver and
// tgserver-engine it runs link the module, as a product family module is
// linked into the product's programs. The alert starts as the operator
// starts it, "tgserver message add" and "tgserver launch", with a long text
// beyond ASCII; the server's engine hands the sign the sign markup of the
// text signs, the node hands the module each record, and the fake sign at
// the other end reads each frame as the sign would (no byte outside a frame,
// the address, the escapes, the check).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/kind_predicates.h"
#include "engine/state/device_drivers.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/added_family/tally_sign.h"
#include "tests/road/sign_road.h"
#include "tests/support/alert_texts.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_serial_sign.h"

namespace {

constexpr char STX = 0x02, ETX = 0x03, ESC = 0x1B;

std::string hex2(unsigned value) {
    char t[3];
    std::snprintf(t, sizeof t, "%02X", value & 0xFF);
    return t;
}

// What the sign read: its frames as they came, the text of each, every fault.
class TallySign {
  public:
    // A frame runs from STX to the two check digits after ETX; any other
    // byte first is a frame of its own, a fault.
    static size_t split(const std::string& pending) {
        if (pending.empty()) return 0;
        if (pending[0] != STX) return 1;
        const size_t end = pending.find(ETX);
        return end == std::string::npos || pending.size() < end + 3 ? 0 : end + 3;
    }
    std::string read(const std::string& frame) {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.push_back(frame);
        if (frame.size() < 6 || frame[0] != STX || frame[frame.size() - 3] != ETX) {
            faults_.push_back("not a frame: " + frame);
            return "";
        }
        const std::string body = frame.substr(1, frame.size() - 4);
        unsigned check = 0;
        for (unsigned char c : body) check ^= c;
        if (frame.substr(frame.size() - 2) != hex2(check)) faults_.push_back("check: " + frame);
        if (body.substr(0, 2) != hex2(tally::kAddress)) faults_.push_back("address: " + frame);
        std::string text;
        for (size_t i = 2; i < body.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(body[i]);
            if (c < 0x20 && c != ESC) faults_.push_back("bare control byte: " + frame);
            if (c == ESC) {
                if (++i == body.size()) {
                    faults_.push_back("escape at the end: " + frame);
                    break;
                }
                text += char(body[i] ^ 0x40);
            } else {
                text += char(c);
            }
        }
        texts_.push_back(text);
        return "";  // the sign answers nothing
    }
    std::vector<std::string> frames() {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }
    std::vector<std::string> texts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }
    std::vector<std::string> faults() {
        std::lock_guard<std::mutex> lock(mutex_);
        return faults_;
    }
    int shown(const std::string& part) {
        int n = 0;
        for (const std::string& t : texts()) n += t.find(part) != std::string::npos;
        return n;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> frames_, texts_, faults_;
};

class AddedFamilyRoad : public roadtest::LineRoad {
  protected:
    void SetUp() override {
        LineRoad::SetUp();
        tally::forget();
    }
    std::string story() {
        return "sign: " + testing::PrintToString(sign_.frames()) +
               "\nfaults: " + testing::PrintToString(sign_.faults()) + "\nserver:\n" +
               server_.log() + "\nnode:\n" + roadtest::joined(enginetest::log_lines());
    }
    // The tally sign LOBBY on the node's COM1, a pty whose other end the
    // fake reads.
    void add_tally_sign() {
        std::vector<std::string> args = {
            "device", "add",
            "--db",   db_,
            "--node", "ROOM101",
            "--kind", tally::kCode,
            "--set",  "dhc_deviceid=LOBBY",
            "--set",  "dhc_atch_dev_adr=" + roadtest::hex_address(tally::kAddress)};
        start_line(
            roadtest::LineKind::serial,
            [this](int fd) -> std::unique_ptr<testsupport::LineFake> {
                return std::make_unique<testsupport::FakeSerialSign>(
                    fd, TallySign::split,
                    [this](const std::string& frame) { return sign_.read(frame); });
            },
            args);
        tool(args);
    }
    TallySign sign_;
};

TEST_F(AddedFamilyRoad, TheModulesKindIsKnownByItsCodeAndItsRowTakesIt) {
    // No row of the product's kinds table holds the code; the module's kind
    // is a sign of its own, and its row is the family of that kind alone.
    for (int k = 0; k < DEVICE_KIND_COUNT; ++k)
        ASSERT_NE(std::string(device_kind_table[k].code), tally::kCode) << k;
    ASSERT_GE(tally::kind(), DEVICE_KIND_COUNT);
    EXPECT_EQ(HardwareKindIndex(tally::kCode), unsigned(tally::kind()));
    EXPECT_TRUE(HardwareIsSign(tally::kCode));
    const SignFamily* row = sign_family_of(tally::kind());
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row, &sign_families().back()) << "the fallback took the module's kind";
    EXPECT_EQ(row->speed, tally::kSpeed);
    EXPECT_NE(row->show, nullptr);
}

TEST_F(AddedFamilyRoad, ALaunchedAlertReachesTheAddedSignThroughTheServerInItsOwnFrames) {
    add_tally_sign();
    // The node's desktop sign beside it.
    tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "VIRTL SIGN", "--set",
          "dhc_deviceid=DESK"});
    serve_and_sync();

    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "GAS", "--text",
          testsupport::kLongAlertUtf8});
    tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "GAS"});
    const std::string end = "VALVE 3 NOW";
    ASSERT_TRUE(testsupport::eventually([&] { return sign_.shown(end) > 0; })) << story();
    EXPECT_TRUE(queue_empty()) << queue();
    settle([&] { return line_idle(); });

    // The module was handed, through the node, what the server's engine
    // hands a text sign: the first clear (the memory, the default message),
    // the clock, the clear of the slot and the alert in sign markup, whole,
    // its letters beyond ASCII in the records' code page. Alpha's frames
    // would have come had the engine taken the kind by the fallback row.
    const std::string alert = std::string("\x1BM \x1BMF\x1B" "F3\x1Bs1\x1B" "BK\x1BJ0\x1B" "F \x1B" "C ") +
                              testsupport::kLongAlertCp1252;
    const tally::Handed h = tally::handed();
    ASSERT_EQ(h.texts.size(), 5u) << story();
    EXPECT_EQ(h.texts[0], "\x1B" "c");
    EXPECT_EQ(h.texts[1], "");
    EXPECT_TRUE(std::regex_match(h.texts[2], std::regex("\x1BT[01][0-9]:[0-5][0-9] [ap]m,"
                                                         "[0-2][0-9][0-5][0-9],20[0-9]{6}")))
        << h.texts[2];
    EXPECT_EQ(h.texts[3], "");
    EXPECT_EQ(h.texts[4], alert);

    // The sign read exactly the module's frames of those texts, each once,
    // without a fault, and no byte of another family.
    std::vector<std::string> frames;
    for (const std::string& text : h.texts) frames.push_back(tally::frame(tally::kAddress, text));
    EXPECT_EQ(sign_.frames(), frames) << story();
    EXPECT_EQ(sign_.texts(), h.texts) << story();
    EXPECT_TRUE(sign_.faults().empty()) << story();
    for (const std::string& text : sign_.texts())
        EXPECT_EQ(text.find("\x01Z00"), std::string::npos) << testing::PrintToString(text);

    // The engine took the row's line settings, kept the sign's slot lines
    // and watches its connection.
    EXPECT_EQ(h.speed, tally::kSpeed);
    EXPECT_TRUE(h.lines);
    EXPECT_TRUE(h.watched);
    const int port = ::open(root.file("com1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(port, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(port, &t), 0);
    ::close(port);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B4800));
    // A pty drops the parity-enable bit it is given; the odd bit stays, and
    // no other mode of the engine sets it.
    EXPECT_EQ(t.c_cflag & PARODD, tcflag_t(PARODD));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & CSTOPB, tcflag_t(0));
}

// The module's row names its kinds' system alert as every sign family's
// does: the tally sign whose line is down is in trouble as the operator
// sees it, a launch to it says so and fails, and the sign back shows the
// alert and is out of trouble.
TEST_F(AddedFamilyRoad, TheAddedSignWhoseLineIsDownIsInTrouble) {
    add_tally_sign();
    serve_and_sync();
    settle([&] { return line_idle(); });
    ASSERT_EQ(alarm_status("ROOM101", "LOBBY"), 0) << story();

    line_down();
    ASSERT_TRUE(testsupport::eventually([&] { return alarm_status("ROOM101", "LOBBY") == 2; }))
        << story();
    const std::string devices =
        servertest::run_tool({"devices", "--db", db_, "--node", "ROOM101"}).out;
    EXPECT_NE(devices.find("2 Trouble"), std::string::npos) << devices;
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "GAS", "--text",
          testsupport::kLongAlertUtf8});
    const servertest::ToolResult launched =
        servertest::run_tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "GAS"});
    EXPECT_EQ(launched.status, 1) << launched.out << launched.err;
    EXPECT_NE(launched.out.find("in trouble: 2 Trouble"), std::string::npos) << launched.out;

    line_up();
    ASSERT_TRUE(testsupport::eventually([&] { return sign_.shown("VALVE 3 NOW") > 0; })) << story();
    ASSERT_TRUE(testsupport::eventually([&] { return alarm_status("ROOM101", "LOBBY") == 0; }))
        << story();
    EXPECT_TRUE(sign_.faults().empty()) << story();
}

// A row that cannot show (silent_sign.cpp: no show step) would have the
// server's display pass its devices by without a word: the server's engine
// names it with its kind when it starts, once (the node's registration says
// the same, family_modules_test).
TEST_F(AddedFamilyRoad, EachProgramNamesTheRowThatCannotShowWithItsKindAtItsStart) {
    const std::string line =
        "sign family 'silent' has no show step: the server's display hands its kinds nothing "
        "('SILENT SGN')";
    const auto count = [](const std::string& log, const std::string& text) {
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    serve_and_sync();
    ASSERT_TRUE(testsupport::eventually([&] { return count(server_.log(), line) > 0; }))
        << story();
    EXPECT_EQ(count(server_.log(), line), 1) << story();
    // The tally sign's row shows: only the silent row is named.
    EXPECT_EQ(count(server_.log(), "has no show step"), 1) << story();
}

}  // namespace
