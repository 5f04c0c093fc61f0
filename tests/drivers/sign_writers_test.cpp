// The writers of the sign families the node drives over its own ports: the
// virtual sign's line table, another node's media player, Alpha and Phoenix
// signs reached through the node that owns them, and the wait after a
// speaker frame on an Alpha sign's line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/wtc.h"
#include "drivers/signs/alpha_sign.h"
#include "drivers/signs/phoenix_sign.h"
#include "drivers/signs/virtual_sign.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/fake_alpha_sign.h"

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

}  // namespace
