// A sign family joins the node with its own module and one row: nothing else
// of the node learns of it.
//
// The serial family here, the "tally" sign, is a kind of its own ("TEST
// SIGN", a kind number no other family or predicate knows) on a serial line
// (a pty). Its row gives the line's speed and mode, keeps the sign's slot
// lines and has its connection watched; its module frames each record the
// node shows on it (STX, the address in two hex digits, the text with every
// control byte escaped, ETX and an XOR check in two hex digits) and writes it
// on the port; the fake sign at the other end reads each frame as the sign
// would (no byte outside a frame, the address, the escapes, the check). The
// alert starts as the operator starts it, "tgserver message add" and
// "tgserver launch", with a long text beyond ASCII; the server hands the
// sign the text it hands any kind no family of its own takes.
//
// A screen of the "Digital Signage" kind (DIGITALS, kind 118), which no row
// takes, reaches an added row's step in the same way, with no port at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "database/tables/devices/device_kinds.h"
#include "devices/type_predicates.h"
#include "drivers/signs/sign_driver_support.h"
#include "engine/hardware/hardware_list.h"
#include "engine/inputs/server_monitors.h"
#include "engine/state/device_drivers.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/sign_road.h"
#include "tests/support/alert_texts.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_serial_sign.h"

namespace {

// --- The tally sign's module ----------------------------------------------------

constexpr char STX = 0x02, ETX = 0x03, ESC = 0x1B;
constexpr int kTallyAddress = 0x1A;
constexpr int kTallySpeed = 4800;
constexpr const char* kTallyCode = "TEST SIGN ";

int g_tally_kind = -1;  // the kind number of kTallyCode, looked up once

int is_tally(int kind) {
    return kind == g_tally_kind ? 1 : 0;
}

std::string hex2(unsigned value) {
    char t[3];
    std::snprintf(t, sizeof t, "%02X", value & 0xFF);
    return t;
}

// What the module was handed and saw of its device, for the test to read
// (the node's banner thread writes it).
struct Handed {
    std::vector<std::string> texts;
    int speed = -1;
    bool lines = false, watched = false;
};
std::mutex g_handed_mutex;
Handed g_handed;

// A record to the sign: one frame of its text.
void tally_record(_hardware* device, const SignRecordText& record) {
    const std::string text = record.message ? record.message : "";
    std::string body = hex2(unsigned(signdriver::address_or(device, kTallyAddress)));
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            body += ESC;
            body += char(c ^ 0x40);
        } else {
            body += char(c);
        }
    }
    unsigned check = 0;
    for (unsigned char c : body) check ^= c;
    signdriver::port_write(device, STX + body + ETX + hex2(check),
                           signdriver::WriteFailure::logged);
    std::lock_guard<std::mutex> lock(g_handed_mutex);
    g_handed.texts.push_back(text);
    g_handed.speed = device->speed;
    g_handed.lines = device->lines != nullptr;
    g_handed.watched = banner_monitor_watches_kind(device);
}

// Its row: the node shows it what the server hands it, at 4800 baud, odd
// parity; the engine keeps its lines and the server watches it.
constexpr SignFamily kTallyFamily{.is = is_tally,
                                  .by_record_kind = tally_record,
                                  .speed = kTallySpeed,
                                  .serial_mode = "baud=%d parity=O data=8 stop=1",
                                  .keeps_lines = true,
                                  .monitored = true};

// --- The fake tally sign ------------------------------------------------------

// What the sign read: the texts of its frames and every fault.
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
        if (frame.size() < 6 || frame[0] != STX || frame[frame.size() - 3] != ETX) {
            faults_.push_back("not a frame: " + frame);
            return "";
        }
        const std::string body = frame.substr(1, frame.size() - 4);
        unsigned check = 0;
        for (unsigned char c : body) check ^= c;
        if (frame.substr(frame.size() - 2) != hex2(check)) faults_.push_back("check: " + frame);
        if (body.substr(0, 2) != hex2(kTallyAddress)) faults_.push_back("address: " + frame);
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
    std::vector<std::string> texts_, faults_;
};

// The table the drivers' library registered, the row given first.
void add_family(const SignFamily& row) {
    std::vector<SignFamily> rows{row};
    for (const SignFamily& r : sign_families()) rows.push_back(r);
    ASSERT_TRUE(sign_families_register(rows.data(), int(rows.size())));
}

class AddedSerialFamilyRoad : public roadtest::LineRoad {
  protected:
    void SetUp() override {
        LineRoad::SetUp();
        g_tally_kind = int(HardwareKindIndex(kTallyCode));
        std::lock_guard<std::mutex> lock(g_handed_mutex);
        g_handed = Handed{};
    }
    Handed handed() {
        std::lock_guard<std::mutex> lock(g_handed_mutex);
        return g_handed;
    }
    std::string story() {
        return "sign: " + testing::PrintToString(sign_.texts()) +
               "\nfaults: " + testing::PrintToString(sign_.faults()) + "\nserver:\n" +
               server_.log() + "\nnode:\n" + roadtest::joined(enginetest::log_lines());
    }
    TallySign sign_;
};

TEST_F(AddedSerialFamilyRoad, ALaunchedAlertReachesTheAddedSerialSignOnTheLineItsRowSets) {
    // A kind of its own: no row of the drivers' library but the fallback,
    // the last, takes it.
    ASSERT_GT(g_tally_kind, 0) << "the kinds table names no " << kTallyCode;
    EXPECT_EQ(sign_family_of(g_tally_kind), &sign_families().back());
    add_family(kTallyFamily);

    std::vector<std::string> args = {
        "device", "add",
        "--db",   db_,
        "--node", "ROOM101",
        "--kind", kTallyCode,
        "--set",  "dhc_deviceid=LOBBY",
        "--set",  "dhc_atch_dev_adr=" + roadtest::hex_address(kTallyAddress)};
    start_line(
        roadtest::LineKind::serial,
        [this](int fd) -> std::unique_ptr<testsupport::LineFake> {
            return std::make_unique<testsupport::FakeSerialSign>(
                fd, TallySign::split,
                [this](const std::string& frame) { return sign_.read(frame); });
        },
        args);
    tool(args);
    // The node's desktop sign beside it.
    tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "VIRTL SIGN", "--set",
          "dhc_deviceid=DESK"});
    serve_and_sync();

    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "GAS", "--text",
          testsupport::kLongAlertUtf8});
    tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "GAS"});
    const std::string head = "GAS LEAK IN WEST WING. EVACUATE NOW.", end = "VALVE 3 NOW";
    ASSERT_TRUE(testsupport::eventually([&] { return sign_.shown(end) > 0; })) << story();
    EXPECT_TRUE(queue_empty()) << queue();
    settle([&] { return line_idle(); });

    // The sign read the alert once, whole, in frames without a fault, and
    // each frame's text is the very text the module was handed.
    EXPECT_EQ(sign_.shown(end), 1) << story();
    EXPECT_EQ(sign_.shown(head), 1) << story();
    EXPECT_TRUE(sign_.faults().empty()) << story();
    const Handed h = handed();
    EXPECT_EQ(sign_.texts(), h.texts) << story();

    // The engine took the row's line settings, kept the sign's slot lines
    // and watches its connection.
    EXPECT_EQ(h.speed, kTallySpeed);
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

// --- The screen ---------------------------------------------------------------

// The screen: the lines it was given, device and record slot first. The
// node's banner thread writes them while the test reads.
std::mutex g_screen_mutex;
std::vector<std::string> g_screen;

std::vector<std::string> screen_lines() {
    std::lock_guard<std::mutex> lock(g_screen_mutex);
    return g_screen;
}

// The added family's module: one line per record.
void screen_record(_hardware* device, const SignRecordText& record) {
    std::lock_guard<std::mutex> lock(g_screen_mutex);
    g_screen.push_back(std::string(device->device_id, strnlen(device->device_id, 5)) + " " +
                       std::to_string(record.slot) + " " + record.message);
}

// Its row: no display or clear step of its own.
constexpr SignFamily kScreenFamily{TypeIsDigitalSignage, nullptr, screen_record, 0, nullptr};

class AddedFamilyRoad : public roadtest::SignRoad {
  protected:
    void SetUp() override {
        SignRoad::SetUp();
        std::lock_guard<std::mutex> lock(g_screen_mutex);
        g_screen.clear();
    }
    std::string story() {
        return "screen: " + testing::PrintToString(screen_lines()) + "\nserver:\n" + server_.log() +
               "\nnode:\n" + roadtest::joined(enginetest::log_lines());
    }
};

TEST_F(AddedFamilyRoad, ALaunchedAlertReachesTheAddedFamilysStep) {
    add_family(kScreenFamily);
    tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "DIGITALS", "--set",
          "dhc_deviceid=LOBBY"});
    serve_and_sync();
    tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text",
          "FIRE IN HALL B"});
    tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    const auto alerts = [&] {
        int n = 0;
        for (const std::string& line : screen_lines())
            n += line.find("FIRE IN HALL B") != std::string::npos;
        return n;
    };
    ASSERT_TRUE(testsupport::eventually([&] { return alerts() > 0; })) << story();
    EXPECT_TRUE(queue_empty()) << queue();
    settle();
    // The screen was given the alert once, as the record of LOBBY's slot.
    EXPECT_EQ(alerts(), 1) << story();
    const std::vector<std::string> lines = screen_lines();
    ASSERT_EQ(lines.size(), 1u) << story();
    EXPECT_EQ(lines[0].rfind("LOBBY ", 0), 0u) << story();
}

}  // namespace
