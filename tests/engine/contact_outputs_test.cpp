// Relay and contact outputs: the frames of the serial boards and of the
// Dataprobe units byte for byte, the shared endpoint of several devices,
// the iBoot request, and a Dataprobe IPIO unit switched over loopback.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "database/tables/system/wtc.h"
#include "drivers/contacts/contact_boards.h"
#include "drivers/contacts/dataprobe.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/contact_outputs.h"
#include "engine/ports/device_ports.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_serial_sign.h"
#include "tests/support/fake_tcp_unit.h"
#include "tests/support/loopback_listen.h"

using namespace devicetest;
using enginetest::logged;
using testsupport::FakeTcpUnit;

namespace {

class ContactOutputs : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // The serial boards' frames, as the node registers them.
        DeviceDrivers d{};
        d.contact_board_frame = contact_board_frame;
        device_drivers_register(d);
    }
    _hardware* serial(const char* kind, const char* id, int record_number, const char* address,
                      int rest = 0) {
        _hard h = record(kind, "ROOM101", id);
        put(h.atch_dev_adr, int(sizeof h.atch_dev_adr), address);
        h.clock_format = static_cast<signed char>(rest);
        return add(h, record_number);
    }
    _hardware* networked(const char* kind, const char* id, int record_number, int port,
                         const char* address = "1") {
        _hard h = record(kind, "ROOM101", id);
        put(h.atch_dev_adr, int(sizeof h.atch_dev_adr), address);
        put(h.terminal_server_ip, int(sizeof h.terminal_server_ip), "127.0.0.1");
        put(h.terminal_server_port, int(sizeof h.terminal_server_port),
            std::to_string(port).c_str());
        return add(h, record_number);
    }
    // Switches the device of that record number as the node loop would.
    void request(int record_number, int state, const char* letter = "v", int initial = 0) {
        _wtc* w = db_wtc_record();
        w->dwc_hard_recno = record_number;
        w->dwc_flag = state;
        BannerContactClosureOutput(letter, initial);
    }
};

TEST_F(ContactOutputs, BoardFramesCarryTheBitsOfEveryOutputOfThePort) {
    _hardware* one = serial("WIRED CC O", "OUT1", 1, "1");
    _hardware* two = serial("WIRED CC O", "OUT2", 2, "2");
    _hardware* four = serial("WIRED CC O", "OUT4", 3, "4");
    ASSERT_GE(BannerOpenPort(one, 1), 0);
    ASSERT_GE(BannerOpenPort(two, 1), 0);
    ASSERT_GE(BannerOpenPort(four, 1), 0);
    pty.device_read();
    request(1, 1);
    request(2, 0);
    request(3, 1);
    EXPECT_EQ(pty.device_read(), std::string("!IO\x01\x01") + "!IO\x01\x01" + "!IO\x09\x09");
    EXPECT_EQ(contact_output_bits(one), 0x09);
    // A relay board takes "!0S" and one bits byte.
    banner_free_hardware();
    _hardware* relay = serial("WIRED DR  ", "RELAY", 4, "3");
    ASSERT_GE(BannerOpenPort(relay, 1), 0);
    pty.device_read();
    request(4, 1);
    EXPECT_EQ(pty.device_read(), std::string("!0S\x04"));
}

TEST_F(ContactOutputs, WithoutABoardDriverABoardIsSentNothing) {
    enginetest::reset_device_drivers();  // the delivery half only: no board driver
    _hardware* one = serial("WIRED CC O", "OUT1", 1, "1");
    _hardware* relay = serial("WIRED DR  ", "RELAY", 2, "3");
    ASSERT_GE(BannerOpenPort(one, 1), 0);
    ASSERT_GE(BannerOpenPort(relay, 1), 0);
    pty.device_read();
    request(1, 1);
    request(2, 1);
    EXPECT_EQ(pty.device_read(), "");
}

TEST_F(ContactOutputs, RestStateInvertsAndUnknownLettersSwitchNothing) {
    _hardware* closed = serial("WIRED CC O", "NC", 1, "1", 1);
    ASSERT_GE(BannerOpenPort(closed, 1), 0);
    pty.device_read();
    request(1, 1);
    EXPECT_EQ(closed->contact_state, 0);
    EXPECT_EQ(pty.device_read(), std::string("!IO") + char(0) + char(0));
    request(1, 0, "x");
    EXPECT_TRUE(logged("x unknown for NC"));
    EXPECT_EQ(pty.device_read(), "");
    request(99, 1);
    EXPECT_TRUE(logged(" no device found 99."));
}

TEST_F(ContactOutputs, DataprobeFrameHoldsLogInSequenceLowByteFirstAndOutlet) {
    _hardware* d = networked("DR IPIO8 O", "IPIO", 1, 1);
    std::memcpy(d->user_name, "user", 4);
    std::memcpy(d->password, "pw", 2);
    d->dataprobe_sequence = 0x1233;
    unsigned char frame[64];
    ASSERT_EQ(dataprobe_command_format(d, frame, int(sizeof frame), 3, 1, 5, 1), 49);
    std::string expected(1, '\x03');
    expected += std::string("user") + std::string(17, ' ');
    expected += std::string("pw") + std::string(19, ' ');
    expected += std::string{'\x01', '\0', '\x34', '\x12', '\x05', '\x01'};
    EXPECT_EQ(std::string(reinterpret_cast<char*>(frame), 49), expected);
    EXPECT_EQ(dataprobe_command_format(d, frame, int(sizeof frame), 3, 2, 5, 1), 47);
    EXPECT_EQ(dataprobe_command_format(d, frame, 10, 3, 1, 5, 1), 10);  // bounded
    const unsigned char reply[] = {0x78, 0x56};
    EXPECT_EQ(dataprobe_sequence_sync(d, reply, 2), 0x5678);
    EXPECT_EQ(dataprobe_sequence_sync(d, nullptr, 0), 0x5679);
}

TEST_F(ContactOutputs, EndpointLeaderAndFollowers) {
    _hardware* a = networked("DR IPIO8 I", "A", 1, 9100, "1");
    _hardware* b = networked("DR IPIO8 I", "B", 2, 9100, "2");
    _hardware* other = networked("DR IPIO8 I", "C", 3, 9101, "1");
    EXPECT_EQ(BannerSameEndpoint(a, b), 1);
    EXPECT_EQ(BannerSameEndpoint(a, a), 0);
    EXPECT_EQ(BannerSameEndpoint(a, other), 0);
    EXPECT_EQ(BannerSharedEndpointLeader(b, 1), a);
    EXPECT_EQ(a->follower, 0);
    EXPECT_EQ(b->follower, 1);
    EXPECT_EQ(BannerSharedEndpointLeader(other, 1), nullptr);  // alone on its port
    EXPECT_EQ(BannerSharedEndpointLeader(a, 0), nullptr);
    EXPECT_EQ(b->follower, 0);
}

TEST_F(ContactOutputs, IbootRequestUsesDefaultLogInAndNeverLogsThePassword) {
    FakeTcpUnit unit(
        FakeTcpUnit::http("HTTP/1.1 200 OK\r\n\r\n<html><status>1</status></html>\r\n"), true);
    configure("TGBANNER_IBOOT_PORT " + unit.port_text() + "\nTGBANNER_IBOOT_DEBUG 1\n");
    _hardware* d = networked("DR IBOOT  ", "IBOOT", 1, 80);
    EXPECT_EQ(tgbanner_iboot_http(d, 1), 1);
    ASSERT_EQ(unit.received().size(), 1u);
    EXPECT_EQ(
        unit.received()[0],
        "GET /?c=1&s=1&u=admin&p=pindrove HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n");
    EXPECT_TRUE(logged("POST GET /?c=1&s=1&u=admin&p=**** HTTP/1.1"));
    EXPECT_FALSE(logged("pindrove"));
    // The defaults are settings; a query asks for state 2.
    configure("TGBANNER_IBOOT_DEFAULT_PASSWORD other\n");
    char text[300];
    iboot_request_text(d, -1, 0, text, int(sizeof text));
    EXPECT_EQ(std::string(text).substr(0, 31), "GET /?c=1&s=2&u=admin&p=other H");
    // A device's own log-in is percent-encoded: it cannot end the query or
    // add a header line.
    std::memcpy(d->user_name, "op&s=0", 6);
    std::memcpy(d->password, "a b\r\nX: 1", 10);
    iboot_request_text(d, 1, 0, text, int(sizeof text));
    EXPECT_EQ(std::string(text).substr(0, 48), "GET /?c=1&s=1&u=op%26s%3D0&p=a%20b%0D%0AX%3A%201");
    EXPECT_EQ(std::string(text).find("\r\nX:"), std::string::npos);
    std::memset(d->user_name, 0, sizeof d->user_name);
    std::memset(d->password, 0, sizeof d->password);
    // A reply without a status fails.
    FakeTcpUnit bare(FakeTcpUnit::http("HTTP/1.1 200 OK\r\n\r\n<html></html>\r\n"), true);
    configure("TGBANNER_IBOOT_PORT " + bare.port_text() + "\n");
    EXPECT_EQ(tgbanner_iboot_http(d, 0), -1);
}

// An iBoot reached over HTTP holds no port: each request that it answers
// shows it connected and clear, each that fails disconnected and in trouble.
TEST_F(ContactOutputs, PowerSwitchOverHttpIsConnectedWhileItAnswers) {
    const auto states = [&] {
        std::string s;
        for (const _wtc& w : queued("us")) s += char('0' + w.dwc_flag);
        return s;
    };
    const auto alerts = [&] {
        std::string s;
        for (const _wtc& w : queued("sA")) s += std::strstr(w.dwc_msg_buffer, "CLEAR") ? 'c' : 'a';
        return s;
    };
    drivers().iboot = 1;
    _hardware* d = networked("DR IBOOT  ", "IBOOT", 1, 80);
    EXPECT_EQ(BannerOpenPort(d, 1), 1);
    request(1, 1);  // switched: still connected, nothing new to report
    EXPECT_EQ(states(), "1");
    drivers().iboot = -1;
    request(1, 0);  // the unit does not answer
    EXPECT_EQ(states(), "12");
    EXPECT_EQ(alerts(), "a");
    drivers().iboot = 1;
    request(1, 1);  // it answers again
    EXPECT_EQ(states(), "121");
    EXPECT_EQ(alerts(), "ac");
    EXPECT_EQ(d->port_handle, -1);
}

TEST_F(ContactOutputs, IpioUnitIsGreetedAndItsOutputSetOverLoopback) {
    FakeTcpUnit unit(FakeTcpUnit::dataprobe(0x0100), false);
    // The unit's answers are read until it falls silent, on the engine's
    // clock, moved by the engine's waits once the unit has answered.
    testsupport::ClockDriver clock([&] { return unit.idle(); });
    DeviceDrivers hello{};
    hello.power_switch_setup = [](_hardware* d) { return dataprobe_hello(d, 1); };
    hello.dataprobe_frame = dataprobe_switch_frame;
    device_drivers_register(hello);
    _hardware* out = networked("DR IPIO8 O", "IPIO OUT", 1, unit.port(), "5");
    std::memcpy(out->user_name, "admin", 5);
    std::memcpy(out->password, "secret", 6);
    // The connect is asynchronous: the first open starts it.
    EXPECT_EQ(BannerOpenPort(out, 1), -1);
    EXPECT_EQ(out->connection_state, 1);
    ASSERT_TRUE(testsupport::eventually([&] {
        BannerOpenPort(out, 1);
        return out->connection_state != 1;
    }));
    ASSERT_GE(out->port_handle, 0);
    EXPECT_EQ(out->connection_state, 2);
    ASSERT_TRUE(testsupport::eventually([&] { return unit.received().size() >= 2; }));
    const auto got = unit.received();
    EXPECT_EQ(got[0], "hello-000");
    // The output's initial state (off) went out with the next sequence number.
    ASSERT_EQ(got[1].size(), 49u);
    EXPECT_EQ(got[1][0], '\x03');
    EXPECT_EQ(got[1].substr(1, 5), "admin");
    EXPECT_EQ(got[1].substr(22, 6), "secret");
    EXPECT_EQ(got[1].substr(43), std::string({'\x01', '\0', '\x01', '\x01', '\x05', '\0'}));
    // Switched on: the next frame.
    request(1, 1);
    ASSERT_TRUE(testsupport::eventually([&] { return unit.received().size() >= 3; }));
    EXPECT_EQ(unit.received()[2].substr(47), std::string({'\x05', '\x01'}));
}

// A unit's connect that is never answered ends after its time-out as time
// passes, whatever the wall clock does meanwhile: set forward an hour (summer
// time, an operator's correction) it does not end a connect just begun; set
// back, it does not keep a silent unit out of trouble for the hour.
TEST_F(ContactOutputs, AnUnansweredConnectEndsAfterItsTimeOutWhateverTheWallClockDoes) {
    // The unit's port listens with a queue of one that a connection already
    // fills: every connect's opening is dropped.
    int port = 0;
    const int listener = testsupport::loopback_listen(&port, 0);
    const int filler = testsupport::loopback_connect(port);
    const auto alerts = [&] {
        std::string s;
        for (const _wtc& w : queued("sA")) s += std::strstr(w.dwc_msg_buffer, "CLEAR") ? 'c' : 'a';
        return s;
    };
    const int timeout = banner_config.socket_connect_timeout;
    ASSERT_GT(timeout, 0);
    _hardware* out = networked("DR IPIO8 O", "IPIO OUT", 1, port, "5");
    EXPECT_EQ(BannerOpenPort(out, 1), -1);
    ASSERT_EQ(out->connection_state, 1);
    const time_t wall = platform::clock_time();
    platform::clock_set_fake(wall + 3600);
    EXPECT_EQ(BannerOpenPort(out, 1), -1);
    EXPECT_EQ(out->connection_state, 1);
    EXPECT_FALSE(logged("Connect timeout error on"));
    EXPECT_EQ(alerts(), "");

    platform::clock_set_fake(wall - 3600);
    platform::clock_advance_ms((int64_t(timeout) + 1) * 1000);
    EXPECT_EQ(BannerOpenPort(out, 1), -1);
    EXPECT_EQ(out->connection_state, 0);
    EXPECT_EQ(out->port_handle, -1);
    EXPECT_TRUE(logged("Connect timeout error on"));
    EXPECT_EQ(alerts(), "a");
    ::close(filler);
    ::close(listener);
}

// Two outputs of one board behind a terminal server share its connection,
// which the first of them opened; a second board on another channel has its
// own. The first board's channel drops: switching its second output fails on
// the connection the frame went out on, and that connection is closed and
// reported lost with the output, so that it is opened afresh instead of
// every output of the board failing on it while the server shows the board
// connected. The other board goes on as it was.
TEST_F(ContactOutputs, AFailedSendClosesTheConnectionItWentOutOn) {
    int port = 0, other_port = 0;
    const int listener = testsupport::loopback_listen(&port);
    const int other_listener = testsupport::loopback_listen(&other_port);
    ASSERT_GE(listener, 0);
    ASSERT_GE(other_listener, 0);
    _hardware* first = networked("WIRED CC O", "DOOR RELAY ÉTAGE 1", 1, port, "1");
    _hardware* second = networked("WIRED CC O", "STROBE HALL B", 2, port, "2");
    _hardware* other = networked("WIRED CC O", "SIREN YARD", 3, other_port, "1");
    ASSERT_GE(BannerOpenPort(first, 1), 0);
    ASSERT_GE(BannerOpenPort(second, 1), 0);
    ASSERT_GE(BannerOpenPort(other, 1), 0);
    ASSERT_EQ(second->follower, 1);
    const int channel = accept(listener, nullptr, nullptr);
    const int other_channel = accept(other_listener, nullptr, nullptr);
    ASSERT_GE(channel, 0);
    ASSERT_GE(other_channel, 0);
    fcntl(other_channel, F_SETFL, O_NONBLOCK);
    EXPECT_EQ(reported_states(), "1:1 2:1 3:1 ");

    ::close(channel);  // the board's channel drops
    request(2, 1);
    EXPECT_EQ(first->port_handle, -1);
    EXPECT_EQ(second->port_handle, -1);
    EXPECT_EQ(reported_states(), "1:1 2:1 3:1 1:2 2:2 ");
    // The other board is switched as before.
    request(3, 1);
    char sent[16] = {};
    EXPECT_EQ(read(other_channel, sent, sizeof sent), 5);
    EXPECT_EQ(std::string(sent, 3), "!IO");
    EXPECT_GE(other->port_handle, 0);
    EXPECT_EQ(reported_states(), "1:1 2:1 3:1 1:2 2:2 ");
    ::close(other_channel);
    ::close(listener);
    ::close(other_listener);
}

// Another output of a unit whose connect is still under way waits for it:
// each try of its open leaves no descriptor behind.
TEST_F(ContactOutputs, AnOutputWaitingForItsUnitsConnectHoldsNoDescriptor) {
    FakeTcpUnit unit(FakeTcpUnit::dataprobe(0x0100), false);
    _hardware* one = networked("DR IPIO8 O", "IPIO ONE", 1, unit.port(), "5");
    _hardware* two = networked("DR IPIO8 O", "IPIO TWO", 2, unit.port(), "6");
    const auto descriptors = [] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) n += e.exists();
        return n;
    };
    EXPECT_EQ(BannerOpenPort(one, 1), -1);
    ASSERT_EQ(one->connection_state, 1);
    // The unit's end of that connection is a descriptor of this process too.
    ASSERT_TRUE(testsupport::eventually([&] { return unit.connections() == 1; }));
    const int before = descriptors();
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_EQ(BannerOpenPort(two, 1), -1);
        EXPECT_EQ(two->port_handle, -1);
    }
    EXPECT_EQ(descriptors(), before);
}

// The networked units' own commands come from the driver table: an Avigilon
// contact or Moxa output is written with the requested state (its rest state
// inverts only the recorded contact state), and a Dataprobe output sends
// nothing while no driver builds its command.
TEST_F(ContactOutputs, NetworkedUnitsAreSwitchedThroughTheDriverTable) {
    static std::vector<std::string> writes;
    writes.clear();
    DeviceDrivers table{};
    table.avigilon_write = [](_hardware* d, int state) {
        writes.push_back("avigilon " + std::to_string(d->record_number) + " " +
                         std::to_string(state));
        return 1;
    };
    table.moxa_write = [](_hardware* d, int state) {
        writes.push_back("moxa " + std::to_string(d->record_number) + " " + std::to_string(state));
        return 1;
    };
    device_drivers_register(table);
    // The units' connection: a pipe whose far end shows what was sent.
    int wire[2];
    ASSERT_EQ(pipe(wire), 0);
    fcntl(wire[0], F_SETFL, O_NONBLOCK);
    const struct {
        const char* kind;
        int record_number;
        const char* expected;
    } cases[] = {
        {"DD AVIOACM", 1, "avigilon 1 1"},
        {"DD AVIIACM", 2, "avigilon 2 1"},
        {"DD MOXAOUT", 3, "moxa 3 1"},
        {"DR MOXAOUT", 4, "moxa 4 1"},
    };
    for (const auto& c : cases) {
        _hardware* d = networked(c.kind, c.kind, c.record_number, 9200 + c.record_number);
        d->clock_format = 1;  // normally closed
        d->port_handle = dup(wire[1]);
        d->connection_state = 2;
        request(c.record_number, 1);
        ASSERT_FALSE(writes.empty()) << c.kind;
        EXPECT_EQ(writes.back(), c.expected);
        EXPECT_EQ(d->contact_state, 0) << c.kind;
    }
    EXPECT_EQ(writes.size(), std::size(cases));
    _hardware* probe = networked("DR IPIO8 O", "IPIO OUT", 5, 9205);
    probe->port_handle = dup(wire[1]);
    probe->connection_state = 2;
    device_drivers_reset();
    request(5, 1);
    char sent[64];
    EXPECT_EQ(read(wire[0], sent, sizeof sent), -1);
    close(wire[0]);
    close(wire[1]);
}

}  // namespace
