// The writers of the sign families the node drives over its own ports: the
// virtual sign's line table, another node's media player, Alpha and Phoenix
// signs reached through the node that owns them, the wait after a speaker
// frame on an Alpha sign's line, and the Color Cell writer: a text the line
// does not take, and two signs on two lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/wtc.h"
#include "drivers/signs/alpha_sign.h"
#include "drivers/signs/color_cell_sign.h"
#include "drivers/signs/phoenix_sign.h"
#include "drivers/signs/sign_writers.h"
#include "drivers/signs/virtual_sign.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "engine/sign/engine_services.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_serial_sign.h"
#include "tests/support/fake_alpha_sign.h"
#include "tests/support/pty_pair.h"

namespace {

using devicetest::calls_of;

const std::string SOH = "\x01", STX = "\x02", EOT = "\x04";

using enginetest::VirtualDevice;

TEST_F(VirtualDevice, LineTableTakesBoundedTextsOfItsSlotsOnly) {
    const std::string max(6000, 'x');
    send_to_virtual_device(device_, (max + "y").c_str(), 1, 4);
    EXPECT_TRUE(enginetest::logged("send_to_virtual_device() length to big (6001)"));
    EXPECT_STREQ(hardware_slot_line(device_, 1), "");
    send_to_virtual_device(device_, max.c_str(), 1, 4);
    // A virtual sign's line takes an operator's longest alert whole.
    EXPECT_EQ(std::string(hardware_slot_line(device_, 1)),
              std::string(HARDWARE_VIRTUAL_LINE_SIZE - 1, 'x'));
    send_to_virtual_device(device_, "2line one\r\nline two", 2, 4);
    EXPECT_STREQ(hardware_slot_line(device_, 2), "2line one  line two");
    send_to_virtual_device(device_, "Zoutside", 26, 4);  // slot == slot count
    EXPECT_STREQ(hardware_slot_line(device_, 26), "");
    std::memcpy(device_->node_name, "OTHER", 6);  // another node's device: nothing stored
    send_to_virtual_device(device_, "3elsewhere", 3, 4);
    EXPECT_STREQ(hardware_slot_line(device_, 3), "");
}

// The writers on the device fixture: the node's own deliveries are recorded.
class SignWriters : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        platform::clock_set_fake(1700000000);
    }
    // A device of another node whose client is active.
    _hardware* elsewhere(const char* kind, const char* id, int number) {
        _hardware* d = add(devicetest::record(kind, "ROOM202", id), number);
        d->client_connected = 1;
        d->client_pid = 42;
        return d;
    }
};

// The display step hands a media player its content with the virtual-device
// delivery: a player of another node gets it through that node's queue.
TEST_F(SignWriters, AMediaPlayerOfAnotherNodeIsForwardedItsContent) {
    _hardware* player = elsewhere("MMPC      ", "PLAYER", 8);
    db_bann_record()->dbn_display_code = 5;
    send_to_virtual_device(player, "/media/a.mp4", 0, 0x104);
    EXPECT_EQ(calls_of("node"), std::vector<std::string>{"/media/a.mp4"});
    // A desktop's ticker of another node gets only the notices here.
    _hardware* ticker = elsewhere("VIRTL SIGN", "TICK", 9);
    send_to_virtual_device(ticker, "0FIRE", 0, 4);
    EXPECT_EQ(calls_of("node").size(), 1u);
}

// Another node's sign is written by the node that owns it: the frame goes to
// that node's work queue with the sign's address in place, and only while
// that node's client is active.
TEST_F(SignWriters, AnotherNodesSignGetsItsFrameThroughThatNode) {
    _hardware* alpha = elsewhere("ALPHA215C ", "LOBBY", 8);
    _hardware* phoenix = elsewhere("PHOENX3035", "HALL", 9);
    alpha->device_address = 0x1C;
    send_to_banb_device(alpha, (SOH + "Z00" + STX + "AAHI" + EOT).c_str(), 0, 4);
    send_to_phoenix_device(phoenix, "\xAF" "BHI", 1, 4);
    EXPECT_EQ(calls_of("node"),
              (std::vector<std::string>{SOH + "Z1C" + STX + "AAHI" + EOT, "\xAF" "BHI"}));
    alpha->client_connected = phoenix->client_connected = 0;
    send_to_banb_device(alpha, (SOH + "Z00" + STX + "AAHI" + EOT).c_str(), 0, 4);
    send_to_phoenix_device(phoenix, "\xAF" "BHI", 1, 4);
    EXPECT_EQ(calls_of("node").size(), 2u);
}

// A desktop's sign of another node is told the lines it still shows once a
// stop changed them, through that node's work queue (the real delivery). A
// run whose request the queue refused told the node nothing: the next run
// tells it again, and so on until the queue takes it; a run after that
// changes nothing and tells nothing.
TEST_F(SignWriters, ADesktopSignIsToldItsLinesAgainUntilItsNodesQueueTakesThem) {
    engine_services_reset();
    _hardware* desk = elsewhere("VIRTL SIGN", "DESK", 4711);
    desk->banner_pid = 4242;
    ASSERT_NE(desk->display_slots, nullptr);
    const auto shows = [&](int slot, int32_t record, int32_t start) {
        desk->display_slots[slot].record = record;
        desk->display_slots[slot].start_time = start;
    };
    // Each record queued for the node: its text and message type.
    using Told = std::pair<std::string, int>;
    const auto told = [&] {
        std::vector<Told> out;
        for (const _wtc& w : queued("VB"))
            out.push_back({std::string(w.dwc_msg_buffer, strnlen(w.dwc_msg_buffer, 6000)),
                           int(w.dwc_message_type)});
        return out;
    };
    const auto refused = [&](const char* sequence) {
        isam_sqlite_inject_error_on("_WTC", ISAM_ERR_IO, 1);
        ticker_display_run_sequence(desk, sequence);
        isam_sqlite_inject_error_on("_WTC", 0, 0);
    };

    // Two alerts on the desktop, then a stop of the older one's line.
    shows(0, 101, 1700000000);
    shows(1, 102, 1700000060);
    ticker_display_run_sequence(desk, "10");
    shows(0, 0, 0);
    refused("1");
    EXPECT_EQ(told(), (std::vector<Told>{{"10", kDeliverSequence}}));
    ticker_display_run_sequence(desk, "1");
    ticker_display_run_sequence(desk, "1");
    EXPECT_EQ(told(), (std::vector<Told>{{"10", kDeliverSequence}, {"1", kDeliverSequence}}));

    // The last alert stopped: line 0 emptied and shown alone, its clear.
    shows(1, 0, 0);
    refused("");
    refused("");
    ticker_display_run_sequence(desk, "");
    ticker_display_run_sequence(desk, "");
    EXPECT_EQ(told(),
              (std::vector<Told>{{"10", kDeliverSequence}, {"1", kDeliverSequence}, {"0", 2}}));
}

// On a sign's line: after a frame holding the speaker command the next
// write to the sign waits 3 seconds of the clock.
TEST_F(SignWriters, TheWriteAfterASpeakerFrameWaitsThreeSeconds) {
    _hard rec = devicetest::record("ALPHA215C ", "ROOM101", "LOBBY");
    std::memcpy(rec.atch_dev_adr, "07", 3);
    _hardware* d = add(rec, 3);
    ASSERT_GE(BannerOpenPort(d, 1), 0);
    testsupport::FakeAlphaSign alpha(pty);
    alpha.frames();  // whatever the opening wrote
    const size_t before = alpha.frames().size();

    send_to_banb_device(d, (SOH + "Z00" + STX + "E(1" + EOT).c_str(), 0, 1);
    ASSERT_TRUE(alpha.wait_frames(before + 1, 5000));
    const int64_t sounded = alpha.frames().back().at_ms;
    EXPECT_EQ(alpha.frames().back().text, "Z07" + STX + "E(1");

    const int watching = platform::clock_watch_count();
    std::thread second(
        [&] { send_to_banb_device(d, (SOH + "Z00" + STX + "AAHELLO" + EOT).c_str(), 0, 1); });
    // The writer is asleep on the clock; nothing reaches the sign yet.
    while (platform::clock_watch_count() == watching) std::this_thread::yield();
    EXPECT_EQ(alpha.frames().size(), before + 1);
    platform::clock_advance_ms(3000);
    second.join();
    ASSERT_TRUE(alpha.wait_frames(before + 2, 5000));
    EXPECT_EQ(alpha.frames().back().text, "Z07" + STX + "AAHELLO");
    EXPECT_EQ(alpha.frames().back().at_ms - sounded, 3000);
}

// The Color Cell writer on the sign's own line, and what that line's sign
// read.
class ColorCellLines : public SignWriters {
  protected:
    void SetUp() override {
        SignWriters::SetUp();
        ::SignWriters real{};
        real.send_to_banc = send_to_banc_device;
        sign_writers_register(real);
        // The writer waits 200 ms of the fake clock after each byte: the
        // driver moves the clock through those waits.
        clock_.emplace();
    }
    void TearDown() override {
        clock_.reset();
        SignWriters::TearDown();
    }
    std::optional<testsupport::ClockDriver> clock_;
    // A Color Cell sign on COM1 or COM2 (index 0 or 1), open, its line's
    // last text ended: the writer starts its next text afresh, whatever a
    // test before this one in the process left.
    _hardware* sign(const char* id, int record_number, int port_index) {
        _hardware* d = add(devicetest::record("COLOR-CELL", "ROOM101", id), record_number);
        d->port_number = port_index;
        EXPECT_GE(BannerOpenPort(d, 1), 0);
        string_copy_max(color_cell_sign_text(), "\r", 2);
        send_to_banc_device(d);
        return d;
    }
    // What the sign at the device end read, until nothing more is on its way.
    static std::string drain(int device_end) {
        std::string got;
        char buffer[4096];
        for (;;) {
            const bool idle = testsupport::device_end_idle(device_end);
            const ssize_t n = ::read(device_end, buffer, sizeof buffer);
            if (n > 0) got.append(buffer, size_t(n));
            if (idle && n <= 0) return got;
        }
    }
    static SignRecordText record_of(std::vector<char>& message, char* sequence) {
        return SignRecordText{message.data(), sequence, "COLOR-CELL", 0, kDeliverMessage, 0};
    }
};

// Two Color Cell signs on two lines: a text starts with its start byte on
// its own line, whatever the other sign's line is in the middle of. The
// clear hands its texts to the node that owns the sign; the first (the
// memory configuration, which has no end yet) goes on one sign's line, the
// other sign's message then goes with its own start byte, and the first
// sign's default message goes on its line without a second one.
TEST_F(ColorCellLines, TwoSignsOnTwoLinesEachStartTheirOwnText) {
    testsupport::PtyPair com2;
    configure("COM2_DEVICE " + com2.port_path() + "\n");
    _hardware* first = sign("CELL1", 3, 0);
    _hardware* second = sign("CELL2", 4, 1);
    drain(pty.device());
    drain(com2.device());

    // The node's display of a text of the clear, as its record carries it.
    char sequence[32] = "0";
    const auto node_shows = [&](_hardware* d, const std::string& text) {
        std::vector<char> message(text.begin(), text.end());
        message.push_back('\0');
        color_cell_sign_record(d, record_of(message, sequence));
    };
    const std::string configure_memory = "\t0\x0E";
    const std::string default_message = "\t0\x0E...\x04" "0\r";
    color_cell_sign_clear(first, SignClear{kClearMemory});
    color_cell_sign_clear(first, SignClear{kClearDefaultMessage});
    ASSERT_EQ(calls_of("node"), (std::vector<std::string>{configure_memory, default_message}));
    // Nothing on the line before the node shows it.
    EXPECT_EQ(drain(pty.device()), "");

    node_shows(first, configure_memory);
    const std::string text = std::string("\t0\x0E") + "FIRE IN HALL B" + "\x04" + "0\r";
    node_shows(second, text);
    node_shows(first, default_message);

    EXPECT_EQ(testsupport::spelled_out(drain(com2.device())),
              testsupport::spelled_out("\x01" + text));
    EXPECT_EQ(testsupport::spelled_out(drain(pty.device())),
              testsupport::spelled_out("\x01" + configure_memory + default_message));
}

// A Color Cell sign that takes nothing more (it holds its line): the node's
// display of its record stops at the first byte the line does not take and
// closes the port, as every sign's writer does, so that the port walk opens
// it again and the sign is shown its text again; the node is held for that
// one byte's time-out, not for one of each byte of the text. Opened again,
// the sign gets the text whole, its start byte first.
TEST_F(ColorCellLines, ATextTheLineDoesNotTakeClosesThePortAndGoesWholeAfterTheReopen) {
    _hardware* d = sign("CELL", 3, 0);
    drain(pty.device());

    std::string words;
    while (words.size() < 330) words += "EVACUATE HALL B BY THE EAST STAIRS. ";
    const std::string text = std::string("\t0\x0E") + words + "\x04" + "0\r";
    std::vector<char> message(text.begin(), text.end());
    message.push_back('\0');
    char sequence[32] = "0";

    // The sign reads nothing: the line is full, to its last byte.
    ASSERT_GT(pty.fill_from_port_side(), 0u);
    while (::write(d->port_handle, "f", 1) == 1) {
    }
    // The line's last byte went long ago: what follows is the wait of this
    // text alone.
    platform::clock_advance_ms(1000);
    const int64_t before = platform::clock_monotonic_ms();
    color_cell_sign_record(d, record_of(message, sequence));
    const int64_t held = platform::clock_monotonic_ms() - before;
    EXPECT_LT(d->port_handle, 0);
    EXPECT_LE(held, 1100);

    // The sign reads its line again: nothing of the text reached it, no
    // text cut from its start. The walk opens the port again.
    EXPECT_EQ(drain(pty.device()).find("EVACUATE"), std::string::npos);
    ASSERT_GE(BannerOpenPort(d, 1), 0);
    drain(pty.device());
    color_cell_sign_record(d, record_of(message, sequence));
    EXPECT_EQ(drain(pty.device()), "\x01" + text);
}

}  // namespace
