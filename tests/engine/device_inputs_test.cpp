// Device inputs: the framing rules over byte buffers, and the polling of a
// pass end to end over a pty (a 232IOEXT contact board, an RS-232 text
// input, an ACU), checked by what lands in the work queue.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/link/tio.h"
#include "database/tables/system/wtc.h"
#include "drivers/contacts/contact_boards.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/inputs/input_reader.h"
#include "engine/node/input_polling.h"
#include "engine/node/node_loop.h"
#include "engine/ports/device_ports.h"
#include "engine/ports/sign_checks.h"
#include "engine/state/device_drivers.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/fake_tcp_unit.h"

using namespace devicetest;

namespace {

const unsigned char* u(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

TEST(InputFraming, EchoStreamAndAcuPacketsAndContactBits) {
    std::string echo = {19, 10};
    echo += std::string(8, '\x01');
    EXPECT_EQ(echostream_frame(u(echo), 10), InputFrame::more);
    echo.push_back('\x02');
    EXPECT_EQ(echostream_frame(u(echo), 11), InputFrame::complete);
    EXPECT_EQ(echostream_frame(u("A"), 1), InputFrame::drop_first);  // a stray "A"
    EXPECT_EQ(echostream_frame(u(std::string{3, 1, 2}), 3), InputFrame::more);
    EXPECT_EQ(echostream_frame(u(std::string{3, 1, 2, 3}), 4), InputFrame::complete);

    EXPECT_EQ(acu_frame(u("V"), 1), InputFrame::drop_first);
    const std::string packet = "S" + std::string(51, 'x');
    EXPECT_EQ(acu_frame(u(packet), 51), InputFrame::more);
    EXPECT_EQ(acu_frame(u(packet), 52), InputFrame::complete);

    EXPECT_EQ(contact_changed_input(0x04, 0x05), 1);
    EXPECT_EQ(contact_changed_input(0x05, 0x05), 0);
    EXPECT_EQ(contact_changed_input(0x00, 0x80), 8);
}

TEST(InputFraming, TextXmlAndSoundMeterReadings) {
    EXPECT_TRUE(text_input_complete("abc\r", 4, 0, 0, false));
    EXPECT_FALSE(text_input_complete("abc", 3, 0, 0, false));
    EXPECT_FALSE(text_input_complete("a\rb\r", 4, 0, 3, false));  // multi mode: three lines
    EXPECT_TRUE(text_input_complete("a\rb\rc\r", 6, 0, 3, false));
    EXPECT_TRUE(text_input_complete("shot$", 5, 0, 0, true));
    EXPECT_TRUE(text_input_complete("call~", 5, '~', 0, false));
    EXPECT_FALSE(text_input_complete("call\r", 5, '~', 0, false));
    EXPECT_TRUE(xml_input_complete("<event>x</EVENT>"));
    EXPECT_FALSE(xml_input_complete("<info>a</info>"));
    EXPECT_TRUE(xml_input_complete("<info>a</info><info>b</INFO>"));
    char text[] = "\x1b  line\bone\r\n";
    text_input_clean(text);
    EXPECT_STREQ(text, "line one");
    unsigned char digits[4];
    ASSERT_TRUE(sound_meter_digits("72.5", digits));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(digits), 4), "0725");
    EXPECT_FALSE(sound_meter_digits("1234.5", digits));
    EXPECT_FALSE(sound_meter_digits("72", digits));
}

class DeviceInputs : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // The contact boards' blocks, as the node registers them.
        DeviceDrivers d{};
        d.contact_board_input = contact_board_input;
        device_drivers_register(d);
    }
    _hardware* serial(const char* kind, const char* id, int record_number, const char* address) {
        _hard h = record(kind, "ROOM101", id);
        put(h.atch_dev_adr, int(sizeof h.atch_dev_adr), address);
        _hardware* d = add(h, record_number);
        if (d) d->verify = 0;
        return d;
    }
};

TEST_F(DeviceInputs, ContactBoardBlockChangingInputOneQueuesOneWB) {
    _hardware* one = serial("WIRED CC  ", "DOOR1", 11, "1");
    _hardware* two = serial("WIRED CC  ", "DOOR2", 12, "2");
    ASSERT_GE(BannerOpenPort(one, 1), 0);
    ASSERT_GE(BannerOpenPort(two, 1), 0);
    one->contact_startup = 5;  // past its start-up readings
    one->contact_state = 0x04;
    pty.device_write(testsupport::contact_input_block(0, 0x05));
    banner_poll_inputs(1);
    const auto blocks = queued("WB");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].dwc_record_num, 11);
    unsigned char expected[60] = {};
    expected[5] = 1;      // a wired contact closure
    expected[14] = 0x05;  // the board's input bits
    EXPECT_EQ(std::memcmp(blocks[0].dwc_msg_buffer, expected, 60), 0);
    EXPECT_EQ(one->contact_state, 0x05);
    // The same bits again: nothing new.
    pty.device_write(testsupport::contact_input_block(0, 0x05));
    banner_poll_inputs(1);
    EXPECT_EQ(queued("WB").size(), 1u);
}

// Two contacts of one board that change in the same block are two inputs:
// one that returns to rest beside one that closes hides nothing, and two that
// close together are both queued (the second with the board's next block).
TEST_F(DeviceInputs, TwoContactsChangingInOneBlockAreBothQueued) {
    struct Case {
        int stored, present;  // the board's input bits before and in the block
        std::vector<int> records;
    };
    const Case cases[] = {
        {0x01, 0x02, {12}},      // DOOR1 back to rest while DOOR2 closes
        {0x00, 0x03, {11, 12}},  // both close at once
        {0x00, 0x06, {12, 13}},  // DOOR2 and DOOR3 close at once
        {0x03, 0x00, {}},        // both back to rest: nothing to report
    };
    _hardware* one = serial("WIRED CC  ", "DOOR1", 11, "1");
    _hardware* two = serial("WIRED CC  ", "DOOR2", 12, "2");
    _hardware* three = serial("WIRED CC  ", "DOOR3", 13, "3");
    ASSERT_TRUE(one && two && three);
    ASSERT_GE(BannerOpenPort(one, 1), 0);
    one->contact_startup = 5;  // past its start-up readings
    size_t before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.present);
        one->contact_state = std::uint8_t(c.stored);
        for (_hardware* d : {one, two, three}) d->busy_until = 0;
        // The board reports its bits three times, as it does while they stand.
        for (int block = 0; block < 3; ++block) {
            pty.device_write(testsupport::contact_input_block(0, c.present));
            banner_poll_inputs(1);
        }
        const auto blocks = queued("WB");
        ASSERT_EQ(blocks.size() - before, c.records.size());
        for (size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(blocks[before + i].dwc_record_num, c.records[i]);
            EXPECT_EQ(static_cast<unsigned char>(blocks[before + i].dwc_msg_buffer[14]), c.present);
        }
        before = blocks.size();
        EXPECT_EQ(one->contact_state, c.present);
    }
}

TEST_F(DeviceInputs, WithoutABoardDriverAContactBlockIsNoInput) {
    enginetest::reset_device_drivers();  // the delivery half only: no board driver
    _hardware* one = serial("WIRED CC  ", "DOOR1", 11, "1");
    ASSERT_GE(BannerOpenPort(one, 1), 0);
    one->contact_startup = 5;
    one->contact_state = 0x04;
    pty.device_write(testsupport::contact_input_block(0, 0x05));
    banner_poll_inputs(1);
    EXPECT_TRUE(queued("WB").empty());
    EXPECT_EQ(one->contact_state, 0x04);
}

TEST_F(DeviceInputs, FiveLinesOnAnRs232InputGiveFiveRsInOnePass) {
    _hardware* in = serial("RS232 IN  ", "PANEL", 21, "1");
    ASSERT_GE(BannerOpenPort(in, 1), 0);
    pty.device_write("ONE\r\nTWO\r\nTHREE\r\nFOUR\r\nFIVE\r\n");
    banner_poll_inputs(1);
    const auto lines = queued("RS");
    ASSERT_EQ(lines.size(), 5u);
    const char* texts[] = {"ONE", "TWO", "THREE", "FOUR", "FIVE"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(lines[size_t(i)].dwc_msg_buffer, texts[i]);
        EXPECT_EQ(lines[size_t(i)].dwc_record_num, 21);
    }
}

// A text longer than the reader's buffer cannot go to the server whole: it is
// dropped up to its line end, never cut to its last characters and sent as
// if they were the input. The accented lines around it come as they are.
TEST_F(DeviceInputs, ATextLongerThanTheBufferIsNeverSentAsItsTail) {
    _hardware* in = serial("FIREP IN  ", "PANEL", 21, "1");
    ASSERT_GE(BannerOpenPort(in, 1), 0);
    const std::string before = "ALARME ZONE 3 \xc9TAGE 2";  // Windows-1252 accents
    std::string report = "REPORT ";
    while (report.size() < 6100) report += "DETECTOR LOOP 1 DEVICE 12 NORMAL; ";
    report += "TAIL OF THE REPORT";
    const std::string after = "ALARM ZONE 4 H\xd4TEL";
    pty.device_write(before + "\r\n" + report + "\r\n" + after + "\r\n");
    for (int pass = 0; pass < 4; ++pass) banner_poll_inputs(1);
    const auto lines = queued("RS");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(std::string(lines[0].dwc_msg_buffer), before);
    EXPECT_EQ(std::string(lines[1].dwc_msg_buffer), after);
    for (const auto& line : lines)
        EXPECT_EQ(std::string(line.dwc_msg_buffer).find("TAIL OF THE REPORT"), std::string::npos);
}

TEST_F(DeviceInputs, AnXmlEventLongerThanTheBufferIsDroppedWholeAndTheNextComes) {
    _hardware* in = serial("XML       ", "FEED", 22, "1");
    ASSERT_GE(BannerOpenPort(in, 1), 0);
    std::string big = "<info>";
    while (big.size() < 6100) big += "<area>Building A floor 2</area>";
    big += "</info><info>TAIL</info>";
    const std::string next = "<event><text>Evacuate H\xd4TEL</text></event>";
    pty.device_write(big + next);
    for (int pass = 0; pass < 2; ++pass) banner_poll_inputs(1);
    const auto events = queued("RS");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::string(events[0].dwc_msg_buffer), next);
}

// An input read while its record cannot be queued (the work queue out of
// reach, as when the server's link drops) is kept and goes first once the
// queue takes records again: once, whole, and before what came after it.
TEST_F(DeviceInputs, AnInputThatCouldNotBeQueuedGoesOnceTheQueueIsBack) {
    _hardware* in = serial("FIREP IN  ", "PANEL", 21, "1");
    ASSERT_GE(BannerOpenPort(in, 1), 0);
    const std::string first = "FEU ZONE 3 \xc9TAGE 2 D\xc9TECTEUR 14";
    pty.device_write(first + "\r\n");
    db_wtc_close();
    banner_poll_inputs(1);
    ASSERT_EQ(db_wtc_init(), 0);
    EXPECT_EQ(queued("RS").size(), 0u);  // nothing reached the queue while it was away
    pty.device_write("SECOND LINE\r\n");
    banner_poll_inputs(1);
    banner_poll_inputs(1);
    const auto lines = queued("RS");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(std::string(lines[0].dwc_msg_buffer), first);
    EXPECT_EQ(lines[0].dwc_record_num, 21);
    EXPECT_EQ(std::string(lines[1].dwc_msg_buffer), "SECOND LINE");
}

// A device that sends and sends without a line end holds one call for a
// buffer's worth of bytes at most; a line that ends after it still comes.
TEST_F(DeviceInputs, ALineThatNeverEndsIsReadABufferAtATime) {
    _hardware* in = serial("RS232 IN  ", "PANEL", 21, "1");
    ASSERT_GE(BannerOpenPort(in, 1), 0);
    pty.device_write(std::string(1000, 'x'));
    char buffer[300];
    long record = 0;
    int count = 0, flag = 0, bytes = 0;
    EXPECT_EQ(BannerCheckNewData(int(in->kind), buffer, sizeof buffer, &record, 0, &count, &flag,
                                 &bytes, 0),
              0);
    EXPECT_EQ(bytes, 300 + 64 + 1);
    EXPECT_TRUE(enginetest::logged("no complete input in 364 bytes."));
    // The rest of the chatter, then a line: the line is the next input.
    pty.device_write("\r\nALARM ZONE 4\r\n");
    bool found = false;
    for (int call = 0; call < 5 && !found; ++call)
        found = BannerCheckNewData(int(in->kind), buffer, sizeof buffer, &record, 0, &count, &flag,
                                   &bytes, 0) == 1 &&
                std::string(buffer) == "ALARM ZONE 4";
    EXPECT_TRUE(found);
}

TEST_F(DeviceInputs, AcuVerifyEchoIsNeverForwardedAndAPacketIs) {
    _hardware* acu = serial("ACU       ", "ACU1", 31, "1");
    ASSERT_GE(BannerOpenPort(acu, 1), 0);
    pty.device_write("VERIFYONLY\r\n~");
    banner_poll_inputs(1);
    EXPECT_TRUE(queued("cu").empty());
    const std::string packet = "S" + std::string(50, '1') + "~";
    pty.device_write(packet);
    banner_poll_inputs(1);
    const auto texts = queued("cu");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(std::string(texts[0].dwc_msg_buffer), packet);
}

}  // namespace

namespace {

TEST_F(DeviceInputs, OneReadOfAnIpio8ModuleServesBothOfItsInputs) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    _hard h = record("DR IPIO8 I", "ROOM101", "IN2");
    put(h.atch_dev_adr, int(sizeof h.atch_dev_adr), "2");
    put(h.terminal_server_ip, int(sizeof h.terminal_server_ip), "127.0.0.1");
    put(h.terminal_server_port, int(sizeof h.terminal_server_port), "9100");
    _hardware* two = add(h, 41);
    put(h.deviceid, int(sizeof h.deviceid), "IN5");
    put(h.atch_dev_adr, int(sizeof h.atch_dev_adr), "5");
    _hardware* five = add(h, 42);
    ASSERT_TRUE(two && five);
    two->port_handle = sv[0];
    link_register_port_services();  // the link's byte count of a socket, as at start-up
    // Nothing sent yet: the read finds nothing and the module is passed over.
    char reply[8];
    EXPECT_EQ(BannerReadDigitalRelay(two, reply, 8, 0), 0);
    node_loop_state.contact_polling = 1;
    node_loop_state.contact_devices = 1;
    banner_poll_contacts();
    EXPECT_TRUE(queued("WB").empty());
    const char module[8] = {0, 1, 0, 0, 1, 0, 0, 0};
    ASSERT_EQ(write(sv[1], module, 8), 8);
    banner_poll_contacts();
    const auto blocks = queued("WB");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].dwc_record_num, 41);
    EXPECT_EQ(blocks[1].dwc_record_num, 42);
    EXPECT_EQ(static_cast<unsigned char>(blocks[0].dwc_msg_buffer[5]), 4);   // a contact input
    EXPECT_EQ(static_cast<unsigned char>(blocks[0].dwc_msg_buffer[14]), 1);  // closed
    EXPECT_EQ(five->last_input_state, 1);
    node_loop_state = NodeLoopState{};
    // A closed port is an error, not silence.
    close(sv[1]);
    two->port_handle = -1;
    EXPECT_EQ(BannerReadDigitalRelay(two, reply, 8, 0), -1);
    close(sv[0]);
}

// An I/O module whose read failed is closed and passed over for a minute,
// then polled again: a door contact that closes after the module came back
// reaches the server. (Its next connect was set in seconds since 1970 and
// compared with seconds since 1980: the module was never polled again.)
TEST_F(DeviceInputs, AModuleClosedAfterAFailedReadIsPolledAgainAfterItsMinute) {
    platform::clock_set_fake(1'700'000'000);
    _hard h = record("DR IPIO8 I", "ROOM101", "DOOR2");
    put(h.atch_dev_adr, int(sizeof h.atch_dev_adr), "2");
    put(h.terminal_server_ip, int(sizeof h.terminal_server_ip), "127.0.0.1");
    put(h.terminal_server_port, int(sizeof h.terminal_server_port), "9100");
    _hardware* door = add(h, 41);
    ASSERT_TRUE(door);
    link_register_port_services();
    node_loop_state.contact_polling = 1;
    node_loop_state.contact_devices = 1;
    // The module's read fails: it is closed, its next connect a minute on.
    HardwareDisablePort(door, 1, 1);
    // It answers again (its connection made afresh), the door closed.
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    door->port_handle = sv[0];
    const char module[8] = {0, 1, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(write(sv[1], module, 8), 8);
    banner_poll_contacts();
    EXPECT_TRUE(queued("WB").empty()) << "polled within its minute";
    platform::clock_advance_ms(61'000);
    banner_poll_contacts();
    const auto blocks = queued("WB");
    ASSERT_EQ(blocks.size(), 1u) << "never polled again";
    EXPECT_EQ(blocks[0].dwc_record_num, 41);
    EXPECT_EQ(static_cast<unsigned char>(blocks[0].dwc_msg_buffer[14]), 1);  // closed
    node_loop_state = NodeLoopState{};
    close(sv[1]);
    platform::clock_use_real();
}

TEST_F(DeviceInputs, ANetworkReceiverThatClosesInTheMiddleOfAPacketIsAnErrorNotASpin) {
    link_register_port_services();  // a network device's waiting bytes, as at a connect
    _hard h = record("ECHOS RECV", "ROOM101", "RX");
    put(h.terminal_server_ip, int(sizeof h.terminal_server_ip), "127.0.0.1");
    _hardware* d = add(h, 21);
    ASSERT_NE(d, nullptr);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    d->port_handle = sv[0];
    ASSERT_EQ(write(sv[1], "\x13\x0a\x01", 3), 3);  // header 19, length 10: 8 bytes short
    close(sv[1]);
    char buffer[300];
    long record = 0;
    int count = 0, flag = 0, bytes = 0;
    EXPECT_EQ(BannerCheckNewData(321, buffer, int(sizeof buffer), &record, -1, &count, &flag,
                                 &bytes, 0),
              0);
    EXPECT_EQ(bytes, 3);
    EXPECT_TRUE(enginetest::logged("BannerCheckNewData error deviceid='RX"));
    d->port_handle = -1;
    close(sv[0]);
}

}  // namespace
