// The EchoStream receivers: a table of packets decoded byte for byte
// (security messages, status and check-in headers, trace messages, an
// aggregated packet walked by its index, false data, bad lengths and a bad
// checksum), the duplicate filter on the fake clock, the information lines,
// and the initialisation bytes an EN6040 and an EN6080 receive.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "database/system_switches.h"
#include "database/tables/system/wtc.h"
#include "drivers/contacts/inovonics.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/device_ports.h"
#include "platform/clock.h"
#include "tests/drivers/drivers_fixture.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/clock_driver.h"
#include "tests/support/fake_serial_sign.h"

namespace {

using Bytes = std::vector<unsigned char>;

class Inovonics : public driverstest::DriversTest {
  protected:
    void SetUp() override {
        DriversTest::SetUp();
        inovonics_reset();
        platform::clock_set_fake(1700000000);
    }
    void TearDown() override {
        inovonics_reset();
        DriversTest::TearDown();
    }
    struct Out {
        int result = -1, index = 0, button = -1, status = -1, msg_class = 0;
        unsigned char id[4] = {9, 9, 9, 9};
    };
    static Out decode(_hardware* d, const Bytes& b, int index = 0) {
        Out o;
        o.index = index;
        o.result = InovonicsEchostreamDecode(d, &o.index, b.data(), o.id, &o.button, &o.status,
                                             int(b.size()), &o.msg_class);
        return o;
    }
    static std::string id_of(const Out& o) {
        char b[16];
        std::snprintf(b, sizeof b, "%02x%02x%02x%02x", o.id[0], o.id[1], o.id[2], o.id[3]);
        return b;
    }
};

TEST_F(Inovonics, DecoderTable) {
    struct Case {
        const char* name;
        Bytes bytes;
        int result, button, status;
        const char* id;
    };
    const std::vector<Case> cases = {
        {"button 1 in alarm",
         {0x13, 0x0F, 0xB2, 1, 2, 3, 0, 0, 0, 0, 0, 0x02, 0, 0, 0}, 1, 1, 0x80, "00010203"},
        {"two keys in alarm: false data",
         {0x13, 0x0F, 0xB2, 1, 2, 3, 0, 0, 0, 0, 0, 0x05, 0, 0, 0}, 0, 0, 0x80, "00010203"},
        {"s1 0x11 with s0 4: false data",
         {0x13, 0x0F, 0xB2, 1, 2, 3, 0, 0, 0, 0, 0, 0x11, 0x04, 0, 0}, 0, 0, 0x80, "00010203"},
        {"short tamper message still decoded",
         {0x13, 0x0D, 0xB2, 4, 5, 6, 0, 0, 0, 0, 0, 0x00, 0x20}, 1, 0, 0x20, "00040506"},
        {"short alarm message ignored",
         {0x13, 0x0D, 0xB2, 4, 5, 6, 0, 0, 0, 0, 0, 0x01, 0x00}, 0, 0, 0, "09090909"},
        {"leading garbage and a zero length skipped one byte at a time",
         {0xFF, 0x13, 0x00, 0x13, 0x0F, 0xB2, 1, 2, 3, 0, 0, 0, 0, 0, 0x08, 0x40, 0, 0}, 1, 3,
         0xC0, "00010203"},
        {"packet cut short by the read", {0x13, 0x0F, 0xB2, 1}, 0, -1, -1, "09090909"},
        {"trace message, class '>' button 2",
         {0x72, 20, 0, 7, 8, 9, 0, 0, 0, 0, 1, 0xA, 0xB, 0xC, 0xD, 0x11, 0x3E, 0x00, 0x04, 0x00},
         1, 2, 0x80, "00070809"},
        {"trace message, class 37 transmitter",
         {0x72, 16, 0, 7, 8, 9, 0, 0, 0, 0, 0, 0x11, 0x3E, 0x25, 0x02, 0x04}, 1, 0, 0xC2,
         "00070809"},
        // A repeater's and a temperature sensor's reports are their own
        // events, never events of originator 0.
        {"trace message, class 'A' repeater",
         {0x72, 16, 0, 7, 8, 9, 0, 0, 0, 0, 0, 0x11, 0x41, 0, 0, 0}, 1, -1, 0, "00070809"},
        {"trace message, class '<' temperature, low battery",
         {0x72, 24, 0, 5, 6, 7, 0, 0, 0, 0, 0, 0x11, 0x3C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40},
         1, -1, 0x40, "00050607"},
        {"receiver status and check-in headers count nothing",
         {0x11, 0x04, 0x00, 0x10, 0x1F, 0x04, 0, 0, 0x1C, 0x05, 0, 0, 0}, 0, -1, -1, "09090909"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Out o = decode(nullptr, c.bytes);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.button, c.button);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(id_of(o), c.id);
    }
    EXPECT_EQ(decode(nullptr, {0x72, 16, 0, 7, 8, 9, 0, 0, 0, 0, 0, 0x11, 0x3E, 0x25, 2, 4})
                  .msg_class,
              37);
}

TEST_F(Inovonics, CheckInsAndStatusBitsAreLogged) {
    _hardware* d = add(devicetest::record("ECHOS 6040", "ROOM101", "RECV1"), 7);
    d->last_checkin = 0;
    decode(d, {0x11, 0x04, 0x00, 0xB9});
    EXPECT_EQ(d->last_checkin, 1700000000);
    for (const char* line : {"Receiver jammed reported s0=b9", "Receiver case tamper s0=b9",
                             "Receiver check in deviceid='RECV1", "Receiver reset",
                             "Receiver link failure s0=b9"})
        EXPECT_TRUE(enginetest::logged(line)) << line;
    decode(d, {0x11, 0x05, 0, 0, 0});
    EXPECT_TRUE(enginetest::logged("Receiver supervisory packet but invalid length 5"));
    decode(d, {0x42, 0x43});
    EXPECT_TRUE(enginetest::logged("InovonicsEchostreamDecode() unknown packet length=2"));
}

TEST_F(Inovonics, AggregatedPacketWalkedByItsIndex) {
    const Bytes agg = {0x72, 32, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0x11, 0x02, 2, 0, 0,
                       8, 0x0A, 0x0B, 0x0C, 0x3E, 0x00, 0x01, 0x00,
                       8, 0x0D, 0x0E, 0x0F, 0x3E, 0x00, 0x02, 0x40};
    Out o = decode(nullptr, agg, 0);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(id_of(o), "000a0b0c");
    EXPECT_EQ(o.button, 0);
    EXPECT_EQ(o.status, 0x80);
    EXPECT_EQ(o.index, 1);
    o = decode(nullptr, agg, o.index);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(id_of(o), "000d0e0f");
    EXPECT_EQ(o.button, 1);
    EXPECT_EQ(o.status, 0xC0);
    EXPECT_EQ(o.index, 0);  // the walk is done
}

TEST_F(Inovonics, ChecksumWhenSwitchedOn) {
    Bytes good = {0x72, 16, 0, 7, 8, 9, 0, 0, 0, 0, 0, 0x11, 0x3E, 0x00, 0x01, 0x00};
    unsigned sum = 0;
    for (unsigned char b : good) sum += b;
    good.push_back(uint8_t(sum));
    // Off by default: a wrong sum byte is not looked at.
    Bytes bad = good;
    bad.back() ^= 0xFF;
    EXPECT_EQ(decode(nullptr, bad).result, 1);
    configure("TGBANNER_USE_INOVONICS_CHECKSUM 1\n");
    inovonics_reset();
    EXPECT_EQ(decode(nullptr, good).result, 1);
    Out o = decode(nullptr, bad, 3);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.index, 0);
    EXPECT_TRUE(enginetest::logged("InovonicsCheckSum() error sum="));
    // A packet whose checksum byte lies past the read is bad, not read beyond.
    Bytes cut(good.begin(), good.end() - 1);
    EXPECT_EQ(InovonicsCheckSum(cut.data(), int(cut.size())), -1);
}

// The main process's log marker is looked for once; a reset asks again. An
// empty marker file counts: it is there.
TEST_F(Inovonics, MainProcessLogMarkerIsDecidedOnce) {
    const std::string marker = "etc/tollgar/tgbanner_echostream_log_main_process";
    EXPECT_EQ(InovonicsNoMainProcessLog(), 1);
    root.write(marker, "");
    EXPECT_EQ(InovonicsNoMainProcessLog(), 1);
    inovonics_reset();
    EXPECT_EQ(InovonicsNoMainProcessLog(), 0);
    std::filesystem::remove(root.file(marker));
    EXPECT_EQ(InovonicsNoMainProcessLog(), 0);
    inovonics_reset();
    EXPECT_EQ(InovonicsNoMainProcessLog(), 1);
}

TEST_F(Inovonics, DuplicatesWithinFourSeconds) {
    EXPECT_EQ(InovonicsDuplicateCheck(1, 2, 3, 1), 1);
    EXPECT_EQ(InovonicsDuplicateCheck(1, 2, 3, 1), 0);
    EXPECT_EQ(InovonicsDuplicateCheck(1, 2, 4, 1), 1);
    platform::clock_advance_ms(4000);
    EXPECT_EQ(InovonicsDuplicateCheck(1, 2, 3, 1), 0);
    platform::clock_advance_ms(1000);
    EXPECT_EQ(InovonicsDuplicateCheck(1, 2, 3, 1), 1);
    EXPECT_EQ(InovonicsDuplicateCheck(0, 0, 0, 0), 1);  // empties the table
    EXPECT_EQ(InovonicsDuplicateCheck(1, 2, 3, 1), 1);
}

TEST_F(Inovonics, InformationLines) {
    int o[7];
    auto reset = [&] { std::fill(std::begin(o), std::end(o), -1); };
    reset();
    EXPECT_EQ(InovonicsDecodeInformation("T0A1002FFF", &o[0], &o[1], &o[2], &o[3], &o[4], &o[5],
                                         &o[6], 10),
              1);
    EXPECT_EQ(std::vector<int>(o, o + 7), (std::vector<int>{0xA1, 0, 2, 0xFFF, -1, -1, -1}));
    reset();
    EXPECT_EQ(InovonicsDecodeInformation("B111222333444555666", &o[0], &o[1], &o[2], &o[3], &o[4],
                                         &o[5], &o[6], 19),
              1);
    EXPECT_EQ(std::vector<int>(o, o + 7), (std::vector<int>{0, 0, 0x333, 0x444, 0x555, 0, 0}));
    reset();
    EXPECT_EQ(InovonicsDecodeInformation("B111222333444555666777888", &o[0], &o[1], &o[2], &o[3],
                                         &o[4], &o[5], &o[6], 25),
              1);
    EXPECT_EQ(std::vector<int>(o, o + 7),
              (std::vector<int>{0, 0, 0x333, 0x444, 0x777, 0x555, 0x666}));
    EXPECT_EQ(InovonicsDecodeInformation("B12", &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], 3),
              0);
    EXPECT_EQ(InovonicsDecodeInformation("Zxy", &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], 3),
              0);
    reset();
    InovonicsDecodeInformation("Tz01", &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], 4);
    EXPECT_EQ(o[0], 0);  // a non-hex first character counts as 0
}

TEST_F(Inovonics, InitialisationBytes) {
    // EN6040 on a socket pair standing in for its connection.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    auto sent = [&] {
        char b[512];
        const ssize_t n = ::read(pair[1], b, sizeof b);
        return std::string(b, n > 0 ? size_t(n) : 0);
    };
    _hardware* d = add(devicetest::record("ECHOS 6040", "ROOM101", "RECV1"), 7);
    std::snprintf(d->ip_address, sizeof d->ip_address, "127.0.0.1");
    d->ip_port = 10001;
    d->port_handle = pair[0];
    EXPECT_EQ(InovonicsInitialize(d), 1);
    EXPECT_EQ(sent(), std::string("\x1f\x04\x00\x00\x23", 5));
    EXPECT_EQ(d->last_checkin, 1700000000);

    _hardware* e = add(devicetest::record("ECHOS 6080", "ROOM101", "RECV2"), 8);
    std::snprintf(e->ip_address, sizeof e->ip_address, "127.0.0.1");
    e->ip_port = 10002;
    e->port_handle = pair[0];
    std::snprintf(e->user_name, sizeof e->user_name, "admin  ");
    std::snprintf(e->password, sizeof e->password, "secret");
    EXPECT_EQ(InovonicsInitialize(e), 1);
    EXPECT_EQ(sent(),
              "GET /PSIA/Metadata/stream?AreaControlEvents=true HTTP/1.1\r\n"
              "Authorization: Basic YWRtaW46c2VjcmV0\r\n\r\n");
    // Without a log-in of its own: the configured default, never logged.
    e->user_name[0] = 0;
    EXPECT_EQ(InovonicsInitialize(e), 1);
    EXPECT_EQ(sent(),
              "GET /PSIA/Metadata/stream?AreaControlEvents=true HTTP/1.1\r\n"
              "Authorization: Basic S292ZWw6VGFyYnU=\r\n\r\n");
    EXPECT_FALSE(enginetest::logged("Tarbu"));
    d->port_handle = e->port_handle = -1;
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST_F(Inovonics, KeepAliveByKind) {
    _hardware* d = add(devicetest::record("ECHOS 6040", "ROOM101", "RECV1"), 7);
    d->last_checkin = 1700000000 - 305;
    EXPECT_EQ(InovonicsCheckAlive(d), 1);
    d->last_checkin = 1700000000 - 306;
    EXPECT_EQ(InovonicsCheckAlive(d), -1);
    _hardware* e = add(devicetest::record("ECHOS 6080", "ROOM101", "RECV2"), 8);
    EXPECT_EQ(InovonicsCheckAlive(e), 1);
    _hardware* f = add(devicetest::record("FA403 RECV", "ROOM101", "RECV3"), 9);
    f->port_handle = -1;
    EXPECT_EQ(InovonicsCheckAlive(f), 0);
}

// The check-in of a receiver on an open port leaves the port layer's read
// alarm at 0 on its way out, here a write its gone peer refuses.
TEST_F(Inovonics, CheckInLeavesTheReadAlarmClear) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ::close(pair[1]);
    _hardware* f = add(devicetest::record("FA403 RECV", "ROOM101", "RECV3"), 9);
    f->port_handle = pair[0];
    port_set_alarm(7);
    EXPECT_EQ(InovonicsCheckAlive(f), 1);
    EXPECT_TRUE(enginetest::logged("missed button keep alive"));
    EXPECT_EQ(port_alarm_seconds(), 0);
    f->port_handle = -1;
    ::close(pair[0]);
}

// The wait watches the ports of receivers and inputs only; a port with data
// is left alone, and one that signals without data (the peer went away) is
// closed and opened again on the receiver's own address.
TEST_F(Inovonics, VectoredWaitResetsASilentPort) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);

    EXPECT_FALSE(InovonicsVectoredWait(0));  // nothing open
    _hardware* d = add(devicetest::record("ECHOS 6040", "ROOM101", "RECV1"), 7);
    std::snprintf(d->ip_address, sizeof d->ip_address, "127.0.0.1");
    d->ip_port = ntohs(a.sin_port);
    d->port_number = 0;
    d->port_handle = pair[0];
    d->decommissioned = 1;
    EXPECT_FALSE(InovonicsVectoredWait(0));
    d->decommissioned = 0;

    ASSERT_EQ(::write(pair[1], "x", 1), 1);
    EXPECT_TRUE(InovonicsVectoredWait(5));
    EXPECT_EQ(d->port_handle, pair[0]);
    EXPECT_FALSE(enginetest::logged("no data found"));
    EXPECT_NE(wtc_get_vectored_flag(), 0);
    char b;
    ASSERT_EQ(::read(pair[0], &b, 1), 1);

    ::close(pair[1]);
    // The wait for the ready port and the settling pause after the reset
    // both run on the clock, moved by those waits themselves.
    {
        testsupport::ClockDriver clock;
        EXPECT_TRUE(InovonicsVectoredWait(5));
    }
    EXPECT_TRUE(enginetest::logged("indicates data available but no data found - resetting"));
    // Opened again on its address (the descriptor number itself may be reused).
    ASSERT_GE(d->port_handle, 0);
    sockaddr_in peer{};
    socklen_t peer_len = sizeof peer;
    ASSERT_EQ(::getpeername(d->port_handle, reinterpret_cast<sockaddr*>(&peer), &peer_len), 0);
    EXPECT_EQ(peer.sin_port, a.sin_port);
    ::close(listener);
}

}  // namespace
