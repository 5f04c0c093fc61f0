// Serial ports on pty pairs and the port layer's sends on sockets: open and
// configure, reads, whole writes, the write time-out and the stop inside a
// write, the link's short and refused sends, and a device line closed at
// its other end.
#include "foundation/serial.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "foundation/banner_events.h"
#include "foundation/serial_mode.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/thread.h"
#include "tests/foundation/port_fixture.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_root.h"

namespace {

using porttest::asleep_or_ended;

class SerialPort : public ::testing::Test {
  protected:
    void SetUp() override {
        porttest::install_port_fakes();
        porttest::write_config("COM1_DEVICE " + line.port_path() + "\nCOM2_DEVICE " +
                               line2.port_path() + "\nCOM3_DEVICE " + line3.port_path() +
                               "\nCOM4_DEVICE /dev/null\n");
        platform::event_reset(GetBannerEvent(8));
    }
    void TearDown() override {
        for (int h : opened) commport_close(h);
        platform::event_reset(GetBannerEvent(8));
        platform::clock_use_real();
    }
    int open_port(int index, const wchar_t* mode = L"baud=9600 parity=N data=8 stop=1") {
        char name[16];
        int h = commport_open(index, name);
        if (h >= 0) {
            opened.push_back(h);
            EXPECT_EQ(commport_configure(h, mode), 1);
        }
        return h;
    }

    testsupport::TempRoot root;
    testsupport::PtyPair line, line2, line3;
    std::vector<int> opened;
};

TEST_F(SerialPort, OpensConfiguresAndFindsItsPort) {
    char name[16] = "";
    const int h = commport_open(0, name);
    ASSERT_GE(h, 0);
    opened.push_back(h);
    EXPECT_STREQ(name, "COM1");
    EXPECT_EQ(commport_index(h), 0);
    EXPECT_EQ(commport_index(-1), -1);
    EXPECT_EQ(commport_index(h + 1000), -1);

    struct Case {
        const wchar_t* mode;
        int ok;
        speed_t speed;
        tcflag_t size, parity, stop;
    } cases[] = {
        {L"baud=9600 parity=E data=7 stop=2", 1, B9600, CS7, PARENB, CSTOPB},
        {L"baud=19200 parity=N data=8 stop=1", 1, B19200, CS8, 0, 0},
        {L"baud=38400 parity=O data=8 stop=1", 1, B38400, CS8, PARENB | PARODD, 0},
        {L"BAUD=1200 PARITY=n DATA=8 STOP=2", 1, B1200, CS8, 0, CSTOPB},
        {L"baud=9600 parity=X data=8 stop=1", 0, 0, 0, 0, 0},
        {L"baud=12345 parity=N data=8 stop=1", 0, 0, 0, 0, 0},
        {L"baud=9600 data=9", 0, 0, 0, 0, 0},
        {L"garbage", 0, 0, 0, 0, 0},
        {L"", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        porttest::install_port_fakes();
        EXPECT_EQ(commport_configure(h, c.mode), c.ok);
        termios want{};
        int baud = 0;
        EXPECT_EQ(serial_apply_mode(c.mode, &want, &baud), c.ok == 1);
        if (!c.ok) {
            EXPECT_EQ(porttest::port_calls().port_errors, 1);
            EXPECT_EQ(porttest::port_calls().last_port_error_index, 0);
            continue;
        }
        // Character size and parity: a pseudo terminal keeps none of them, so
        // they are checked on the settings the definition gives.
        EXPECT_EQ(want.c_cflag & CSIZE, c.size);
        EXPECT_EQ(want.c_cflag & (PARENB | PARODD), c.parity);
        EXPECT_EQ(cfgetospeed(&want), c.speed);
        termios t{};
        ASSERT_EQ(tcgetattr(h, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & CSTOPB, c.stop);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(t.c_lflag & ICANON, 0u);
    }
    EXPECT_EQ(commport_configure(-1, L"baud=9600"), 0);
    EXPECT_EQ(commport_set_handshake(h), 1);
    EXPECT_EQ(commport_set_handshake(-1), 0);
}

// A driver that cannot do a setting leaves it as it was and still reports
// success: a port is judged by what its line holds afterwards. A pseudo
// terminal keeps no character size or parity (its bytes pass as they are),
// so only its speed and stop bits count; the pty above took 7 bits, even
// parity as a line that took them.
TEST(SerialMode, WhatTheLineDidNotTakeIsNamed) {
    termios asked{};
    ASSERT_TRUE(serial_apply_mode(L"baud=19200 parity=M data=7 stop=2", &asked, nullptr));
    const auto slow = [](termios& t) {
        cfsetospeed(&t, B9600);
        cfsetispeed(&t, B9600);
    };
    const auto eight_none = [](termios& t) {
        t.c_cflag = (t.c_cflag & ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR)) | CS8;
    };
    const struct {
        const char* what;
        void (*change)(termios&);
        bool framing;
        const char* missing;
    } cases[] = {
        {"all taken", [](termios&) {}, true, ""},
        {"speed left as it was", slow, true, "baud"},
        {"mark parity made even", [](termios& t) { t.c_cflag &= ~tcflag_t(CMSPAR | PARODD); }, true,
         "parity"},
        {"eight bits, no parity, on a line", eight_none, true, "data parity"},
        {"eight bits, no parity, on a pseudo terminal", eight_none, false, ""},
        {"one stop bit", [](termios& t) { t.c_cflag &= ~tcflag_t(CSTOPB); }, false, "stop"},
        {"still editing lines", [](termios& t) { t.c_lflag |= ICANON | ECHO; }, false, "binary"},
        {"nothing taken", [](termios& t) {
             t.c_cflag = (t.c_cflag & ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB)) | CS8;
             cfsetospeed(&t, B9600);
         }, true, "baud data parity stop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        termios got = asked;
        c.change(got);
        EXPECT_EQ(serial_mode_not_taken(asked, got, c.framing), c.missing);
    }
}

TEST_F(SerialPort, RefusesUnsupportedBusyAndNonSerialPorts) {
    char name[16] = "";
    EXPECT_EQ(commport_open(8, name), -1);
    EXPECT_STREQ(name, "COM9");
    EXPECT_EQ(porttest::port_calls().port_errors, 1);
    EXPECT_EQ(porttest::port_calls().last_port_error_index, 8);
    EXPECT_EQ(porttest::port_calls().last_port_error_code, 0);

    const int h = open_port(0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(commport_open(0, name), -1);  // already open: exclusive
    EXPECT_EQ(porttest::port_calls().port_errors, 2);
    EXPECT_NE(porttest::port_calls().last_port_error_code, 0);

    porttest::install_port_fakes();
    EXPECT_EQ(commport_open(3, name), -1);  // /dev/null is no serial line
    EXPECT_EQ(porttest::port_calls().port_errors, 0);

    porttest::write_config("COM5_DEVICE /no/such/device\n");
    EXPECT_EQ(commport_open(4, name), -1);
    EXPECT_EQ(porttest::port_calls().port_errors, 1);
    EXPECT_EQ(porttest::port_calls().last_port_error_code, ENOENT);
}

TEST_F(SerialPort, ReadsWhatIsQueuedAndNoMore) {
    const int h = open_port(0);
    ASSERT_GE(h, 0);
    char buf[64] = "";
    EXPECT_EQ(commport_read(h, buf, sizeof buf), 0);  // nothing queued
    line.device_write("hello");
    EXPECT_EQ(commport_read(h, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "hel");
    EXPECT_EQ(commport_read(h, buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf, 2), "lo");
    EXPECT_EQ(commport_read(h, buf, sizeof buf), 0);
    EXPECT_EQ(commport_read(h + 1000, buf, sizeof buf), 0);  // not a port of the table
}

TEST_F(SerialPort, WriteGoesOutWhole) {
    const int h = open_port(0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(commport_write(h, "\x01ZA\x02text\x04", 9), 0);
    line.device_write("");  // let the line settle
    EXPECT_EQ(line.device_read(), std::string("\x01ZA\x02text\x04", 9));
    EXPECT_EQ(commport_write(-1, "x", 1), -1);
    EXPECT_EQ(commport_close(h), 0);
    opened.clear();
    EXPECT_EQ(commport_index(h), -1);
    EXPECT_EQ(commport_close(-1), 0);
}

// Runs commport_write on a platform thread and records what came of it.
struct Writer {
    int handle = -1;
    _hardware* device = nullptr;  // given: the write goes through SendDataToPort
    std::string data;
    std::atomic<pid_t> tid{0};
    std::atomic<int> result{99};
    std::atomic<bool> returned{false};
    std::atomic<int64_t> started{0}, ended{0};
    static int run(void* p) {
        auto* w = static_cast<Writer*>(p);
        w->tid = gettid();
        w->started = platform::clock_monotonic_ms();
        w->result = w->device ? SendDataToPort(w->device, w->handle, 0, w->data.data(),
                                               int(w->data.size()), 0)
                              : commport_write(w->handle, w->data.data(), int(w->data.size()));
        w->ended = platform::clock_monotonic_ms();
        w->returned = true;
        return 5;
    }
};

// A write to a full line waits on the port's own descriptor for its
// allowance plus a second, then gives up: on COM1 (with banner events) as on
// COM3 (without); a device's write that fails so is told to the engine (its
// system alert).
TEST_F(SerialPort, StalledWriteTimesOutAfterItsAllowance) {
    platform::clock_set_fake(1'700'000'000);
    struct Case {
        int index;
        testsupport::PtyPair* line;
        bool device;  // through SendDataToPort with a device record
    };
    for (const Case& c : {Case{0, &line, false}, Case{2, &line3, true}}) {
        SCOPED_TRACE(c.index);
        porttest::port_calls() = porttest::PortCalls{};
        const int h = open_port(c.index);
        ASSERT_GE(h, 0);
        ASSERT_GT(c.line->fill_from_port_side(), 0u);  // the device reads nothing: the line is full
        _hardware* sign = c.device ? porttest::fake_device("", h) : nullptr;

        Writer w;
        w.handle = h;
        w.device = sign;
        w.data.assign(120, 'x');  // 120 bytes at 9600 baud: 100 ms, plus one second
        auto t = platform::Thread::create(&Writer::run, &w, false);
        while (w.tid == 0) sched_yield();
        ASSERT_TRUE(asleep_or_ended(w.tid, *t));
        EXPECT_FALSE(w.returned);
        platform::clock_advance_ms(1099);
        ASSERT_TRUE(asleep_or_ended(w.tid, *t));
        EXPECT_FALSE(w.returned);
        platform::clock_advance_ms(1);
        ASSERT_TRUE(t->join());
        EXPECT_EQ(w.result, -1);
        EXPECT_GE(w.ended - w.started, 1100);
        EXPECT_EQ(porttest::port_calls().port_warnings, 1);
        EXPECT_EQ(porttest::port_calls().last_port_warning_index, c.index);
        EXPECT_EQ(porttest::port_calls().device_write_failures, c.device ? 1 : 0);
        if (sign) porttest::free_fake_device(sign);
    }
}

TEST_F(SerialPort, StopRequestDuringAWriteEndsTheThread) {
    platform::clock_set_fake(1'700'000'000);
    const int h = open_port(1);  // COM2: events 6 and 7
    ASSERT_GE(h, 0);
    line2.fill_from_port_side();
    Writer w;
    w.handle = h;
    w.data.assign(5000, 'y');
    auto t = platform::Thread::create(&Writer::run, &w, false);
    while (w.tid == 0) sched_yield();
    ASSERT_TRUE(asleep_or_ended(w.tid, *t));
    platform::event_set(GetBannerEvent(8));
    ASSERT_TRUE(t->join());
    int code = -1;
    ASSERT_TRUE(t->exit_code(&code));
    EXPECT_EQ(code, 0);        // ended by the stop, not by returning
    EXPECT_FALSE(w.returned);  // the write never reported
    EXPECT_EQ(porttest::port_calls().port_warnings, 0);
}

TEST_F(SerialPort, WriteThatFindsRoomAgainCompletes) {
    const int h = open_port(0);
    ASSERT_GE(h, 0);
    line.fill_from_port_side();
    Writer w;
    w.handle = h;
    w.data.assign(3000, 'z');
    auto t = platform::Thread::create(&Writer::run, &w, false);
    while (w.tid == 0) sched_yield();
    ASSERT_TRUE(asleep_or_ended(w.tid, *t));
    // The device now reads everything: the write finds room and finishes.
    std::string got;
    while (!w.returned) {
        got += line.device_read();
        sched_yield();
    }
    ASSERT_TRUE(t->join());
    EXPECT_EQ(w.result, 0);
    got += line.device_read();
    EXPECT_EQ(got.size() >= 3000u, true);
    EXPECT_EQ(got.substr(got.size() - 3000), std::string(3000, 'z'));
}

// Every port, COM1 to COM8, is written, not only the two with banner events.
TEST_F(SerialPort, EveryPortIsWritten) {
    std::vector<std::unique_ptr<testsupport::PtyPair>> lines;
    std::string config;
    for (int i = 0; i < 8; ++i) {
        lines.push_back(std::make_unique<testsupport::PtyPair>());
        config += "COM" + std::to_string(i + 1) + "_DEVICE " + lines.back()->port_path() + "\n";
    }
    porttest::write_config(config);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("COM" + std::to_string(i + 1));
        const int h = open_port(i);
        ASSERT_GE(h, 0);
        const std::string frame = "\x01Z00\x02" "AAFIRE IN HALL " + std::to_string(i) + "\x04";
        EXPECT_EQ(commport_write(h, frame.data(), int(frame.size())), 0);
        lines[size_t(i)]->device_write("");  // let the line settle
        EXPECT_EQ(lines[size_t(i)]->device_read(), frame);
    }
    EXPECT_EQ(porttest::port_calls().port_warnings, 0);
}

TEST_F(SerialPort, SendAndReadThroughTheDeviceLayer) {
    const int h = open_port(0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(SendDataToPort(nullptr, h, 1, "ping", 4, 0), 0);
    line.device_write("");
    EXPECT_EQ(line.device_read(), "ping");
    EXPECT_EQ(SendDataToPort(nullptr, -1, 1, "ping", 4, 0), -1);
    porttest::port_calls().link_failed = 1;
    EXPECT_EQ(SendDataToPort(nullptr, h, 1, "ping", 4, 0), -1);
    porttest::port_calls().link_failed = 0;

    _hardware* dev = porttest::fake_device("", h);
    char buf[16] = "";
    line.device_write("ok");
    EXPECT_EQ(ReadDataFromPort(dev, buf, sizeof buf), 2);
    EXPECT_EQ(ReadDataFromPort(dev, buf, sizeof buf), 0);
    EXPECT_EQ(ReadDataFromPort(nullptr, buf, sizeof buf), -1);
    porttest::free_fake_device(dev);
}

// ---- the server link and device sockets ----

class PortSockets : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sv), 0);
        int small = 4096;
        setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        porttest::install_port_fakes();
        platform::event_reset(GetBannerEvent(8));
    }
    void TearDown() override {
        if (sv[0] >= 0) close(sv[0]);
        if (sv[1] >= 0) close(sv[1]);
        platform::clock_use_real();
    }
    int sv[2] = {-1, -1};
};

struct Sender {
    int fd = -1;
    int mode = 2;
    _hardware* device = nullptr;
    std::string data;
    std::atomic<pid_t> tid{0};
    std::atomic<int> result{99};
    std::atomic<bool> returned{false};
    static int run(void* p) {
        auto* s = static_cast<Sender*>(p);
        s->tid = gettid();
        s->result =
            SendDataToPort(s->device, s->fd, 0, s->data.data(), int(s->data.size()), s->mode);
        s->returned = true;
        return 0;
    }
};

std::string drain_until(int fd, const std::atomic<bool>& done) {
    std::string got;
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, size_t(n));
            continue;
        }
        if (done) {
            n = read(fd, buf, sizeof buf);
            if (n > 0) {
                got.append(buf, size_t(n));
                continue;
            }
            return got;
        }
        sched_yield();
    }
}

TEST_F(PortSockets, LinkSendOfZeroBytesSendsNothing) {
    EXPECT_EQ(SendDataToPort(nullptr, sv[0], 0, "abc", 0, 2), 0);
    char c;
    EXPECT_EQ(read(sv[1], &c, 1), -1);
}

TEST_F(PortSockets, ShortSendsOnTheLinkAreCompletedNotReportedOrLost) {
    std::string data(1 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char('a' + i % 26);
    for (int mode : {2, 0}) {
        Sender s;
        s.fd = sv[0];
        s.mode = mode;
        s.data = data;
        _hardware* dev = mode == 0 ? porttest::fake_device("10.0.0.9", sv[0]) : nullptr;
        s.device = dev;
        auto t = platform::Thread::create(&Sender::run, &s, false);
        const std::string got = drain_until(sv[1], s.returned);
        ASSERT_TRUE(t->join());
        EXPECT_EQ(s.result, mode == 2 ? 0 : int(data.size()));
        EXPECT_TRUE(got == data) << "mode " << mode << " got " << got.size() << " bytes";
        porttest::free_fake_device(dev);
    }
}

TEST_F(PortSockets, LinkThatTakesNothingMoreFailsAfterItsSendTimeOut) {
    platform::clock_set_fake(1'700'000'000);
    Sender s;
    s.fd = sv[0];
    s.data.assign(1 << 20, 'q');
    auto t = platform::Thread::create(&Sender::run, &s, false);
    while (s.tid == 0) sched_yield();
    ASSERT_TRUE(porttest::asleep_or_ended(s.tid, *t));
    EXPECT_FALSE(s.returned);
    platform::clock_advance_ms(120'000);
    ASSERT_TRUE(t->join());
    EXPECT_EQ(s.result, -1);
}

TEST_F(PortSockets, PeerThatClosedGivesMinusTheErrorCode) {
    close(sv[1]);
    sv[1] = -1;
    EXPECT_EQ(SendDataToPort(nullptr, sv[0], 0, "abc", 3, 2), -EPIPE);
    port_send_quiet = 1;
    EXPECT_EQ(SendDataToPort(nullptr, sv[0], 0, "abc", 3, 2), -EPIPE);
    port_send_quiet = 0;
}

// A terminal server that closed a device's line: the system would still take
// bytes written on it (and lose them), so the write fails as the next one
// would, and nothing reaches the other end.
TEST_F(PortSockets, ADeviceLineWhoseOtherEndClosedTakesNoWrite) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t n = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
    const int line = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(line, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const int far_end = accept(listener, nullptr, nullptr);
    ASSERT_GE(far_end, 0);
    _hardware* dev = porttest::fake_device("127.0.0.1", line);
    EXPECT_EQ(SendDataToPort(dev, line, 0, "abc", 3, 0), 3);  // an open line takes it
    char got[8];
    EXPECT_EQ(read(far_end, got, sizeof got), 3);

    close(far_end);
    pollfd p{line, POLLRDHUP, 0};
    ASSERT_EQ(poll(&p, 1, 10'000), 1);  // the close has reached this end
    EXPECT_EQ(SendDataToPort(dev, line, 0, "abc", 3, 0), -1);
    porttest::free_fake_device(dev);
    close(line);
    close(listener);
}

TEST_F(PortSockets, ReadFromADeviceSocketTakesWhatWaits) {
    _hardware* dev = porttest::fake_device("10.0.0.9", sv[0]);
    char buf[8] = "";
    EXPECT_EQ(ReadDataFromPort(dev, buf, sizeof buf), 0);
    ASSERT_EQ(write(sv[1], "0123456789", 10), 10);
    EXPECT_EQ(ReadDataFromPort(dev, buf, sizeof buf), 8);
    EXPECT_EQ(ReadDataFromPort(dev, buf, sizeof buf), 2);
    porttest::free_fake_device(dev);
}

}  // namespace
