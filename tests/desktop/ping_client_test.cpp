// The Ping button end to end: echoes to loopback over the datagram socket and
// over the raw-socket fallback, sockets that never answer, a host with no
// address, and a second press while a run is active. No packet leaves the
// machine: real sockets only ever ping 127.0.0.1.
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "desktop/log_view.h"
#include "desktop/ping_client.h"
#include "tests/desktop/desktop_fixture.h"

namespace {

// Answers every echo at once from 127.0.0.1, or never.
class FakePingSocket : public PingSocket {
  public:
    explicit FakePingSocket(bool answers) : answers_(answers) {}
    bool send_echo(const sockaddr_in&, uint16_t, uint16_t, const uint8_t*, size_t size) override {
        sizes.push_back(size);
        return true;
    }
    int wait_reply(uint16_t, uint16_t, int64_t, int, sockaddr_in* from) override {
        if (!answers_) return 0;
        from->sin_family = AF_INET;
        from->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return 1;
    }
    std::vector<size_t> sizes;

  private:
    bool answers_;
};

class PingTest : public DesktopTest {
  protected:
    void TearDown() override {
        ping_set_socket_factory(nullptr);
        DesktopTest::TearDown();
    }

    std::vector<std::string> ping_lines(CTellmarDlg& d) {
        std::vector<std::string> v;
        for (const QString& l : d.ping_log_view()->lines()) {
            // Drop the stamp: date, time, AM/PM.
            const QStringList parts = l.split(QLatin1Char(' '));
            v.push_back(parts.mid(3).join(QLatin1Char(' ')).toStdString());
        }
        return v;
    }

    // Keeps the GUI going and moves the fake clock on (the interval between
    // echoes passes on it) until the condition holds.
    bool drive(const std::function<bool()>& done) {
        for (int i = 0; i < 600; ++i) {
            if (pump_until(done, 3)) return true;
            platform::clock_advance_ms(250);
        }
        return done();
    }

    bool run_ended(CTellmarDlg& d) { return d.last_ping_kind() == 2 && !d.ping_runner()->active(); }

    // A notice of no known kind only marks the last one, so that the end of
    // the coming run can be told from the end of the one before.
    void press_ping(CTellmarDlg& d) {
        d.send(desktop::kWmUser + 1, 99, 0);
        d.post(desktop::kWmCommand, 17);
    }
};

// A real echo over loopback takes whatever time the machine gives it, and the
// test moves the fake clock on while it waits: its time is not compared.
std::vector<std::string> times_cleared(std::vector<std::string> lines) {
    for (std::string& l : lines) {
        const size_t at = l.find(" Time ");
        if (at == std::string::npos) continue;
        const size_t end = l.find(' ', at + 6);
        if (end != std::string::npos) l.replace(at + 6, end - (at + 6), "0");
    }
    return lines;
}

std::string echo_line(int seq, const char* name = "NA") {
    return "PING (Echo Reply) ===> Sequence " + std::to_string(seq) +
           " Time 0 Address 127.0.0.1 Name " + name;
}

TEST_F(PingTest, LoopbackOverTheRawSocketFallback) {
    // The datagram socket refused: the run falls back to the raw socket.
    ping_set_socket_factory([](PingSocketKind kind, int* err) -> std::unique_ptr<PingSocket> {
        if (kind == PingSocketKind::datagram) {
            *err = EACCES;
            return nullptr;
        }
        return open_ping_socket(kind, err);
    });
    int probe = 0;
    if (!open_ping_socket(PingSocketKind::raw, &probe)) GTEST_SKIP() << "no raw socket here";
    CTellmarDlg& d = start({"-server_ip", "127.0.0.1"});
    press_ping(d);
    ASSERT_TRUE(drive([&] { return run_ended(d); }));
    EXPECT_EQ(d.last_ping_status(), 0);
    const std::vector<std::string> want = {echo_line(0), echo_line(1), echo_line(2), echo_line(3),
                                           echo_line(4)};
    EXPECT_EQ(times_cleared(ping_lines(d)), want);
    // Every line carries the stamp first.
    EXPECT_TRUE(d.ping_log_view()->lines()[0].contains(QStringLiteral(" AM PING")) ||
                d.ping_log_view()->lines()[0].contains(QStringLiteral(" PM PING")));
}

// Brings the loopback device of the calling thread's network namespace up.
bool loopback_up() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq ifr{};
    std::strcpy(ifr.ifr_name, "lo");
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    ::close(fd);
    return ok;
}

TEST_F(PingTest, LoopbackOverTheDatagramSocket) {
    // A datagram ICMP socket needs the group in net.ipv4.ping_group_range.
    // Where the machine's range leaves us out, a private network namespace
    // (its own loopback and range) gives one without touching the machine.
    int err = 0;
    std::unique_ptr<PingSocket> socket = open_ping_socket(PingSocketKind::datagram, &err);
    if (!socket) {
        std::thread t([&] {
            if (::unshare(CLONE_NEWNET) != 0 || !loopback_up()) return;
            const int fd = ::open("/proc/sys/net/ipv4/ping_group_range", O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            const char range[] = "0 2147483647";
            const bool wrote = ::write(fd, range, sizeof range - 1) == ssize_t(sizeof range - 1);
            ::close(fd);
            if (wrote) socket = open_ping_socket(PingSocketKind::datagram, &err);
        });
        t.join();
    }
    if (!socket) GTEST_SKIP() << "no datagram ICMP socket here";
    auto shared = std::make_shared<std::unique_ptr<PingSocket>>(std::move(socket));
    ping_set_socket_factory([shared](PingSocketKind kind, int* e) -> std::unique_ptr<PingSocket> {
        if (kind == PingSocketKind::datagram && *shared) return std::move(*shared);
        *e = EPERM;  // the fallback must not be what answers
        return nullptr;
    });
    CTellmarDlg& d = start({"-server_ip", "127.0.0.1"});
    press_ping(d);
    ASSERT_TRUE(drive([&] { return run_ended(d); }));
    EXPECT_EQ(d.last_ping_status(), 0);
    const std::vector<std::string> want = {echo_line(0), echo_line(1), echo_line(2), echo_line(3),
                                           echo_line(4)};
    EXPECT_EQ(times_cleared(ping_lines(d)), want);
}

TEST_F(PingTest, NoAnswerOnEitherPath) {
    // The datagram path reports time-outs as such.
    ping_set_socket_factory([](PingSocketKind kind, int* err) -> std::unique_ptr<PingSocket> {
        if (kind == PingSocketKind::datagram) return std::make_unique<FakePingSocket>(false);
        *err = EPERM;
        return nullptr;
    });
    CTellmarDlg& d = start({"-server_ip", "127.0.0.1"});
    press_ping(d);
    ASSERT_TRUE(drive([&] { return run_ended(d); }));
    std::vector<std::string> want(
        5, "PING (Response timeout) ===> Sequence 65535 Time 0 Address NA Name NA");
    EXPECT_EQ(ping_lines(d), want);

    // The fallback reports each echo's failure with its IP status.
    d.ping_log_view()->clear();
    ping_set_socket_factory([](PingSocketKind kind, int* err) -> std::unique_ptr<PingSocket> {
        if (kind == PingSocketKind::raw) return std::make_unique<FakePingSocket>(false);
        *err = EACCES;
        return nullptr;
    });
    press_ping(d);
    ASSERT_TRUE(drive([&] { return run_ended(d) && d.ping_log_view()->count() == 5; }));
    want.clear();
    for (int i = 0; i < 5; ++i)
        want.push_back(
            "PING (IcmpSendEcho() failed, err: IP_REQ_TIMED_OUT (11010)) ===> Sequence " +
            std::to_string(i) + " Time 0 Address 127.0.0.1 Name Not Applicable");
    EXPECT_EQ(ping_lines(d), want);

    // Neither socket: one line that says why.
    ping_set_socket_factory([](PingSocketKind, int* err) -> std::unique_ptr<PingSocket> {
        *err = EPERM;
        return nullptr;
    });
    d.ping_log_view()->clear();
    press_ping(d);
    ASSERT_TRUE(drive([&] { return run_ended(d) && d.ping_log_view()->count() == 1; }));
    EXPECT_EQ(ping_lines(d)[0],
              std::string("PING (IcmpCreateFile() failed, err: ") + std::strerror(EPERM) +
                  ") ===> Sequence 0 Time 0 Address Not Applicable Name Not Applicable");
}

TEST_F(PingTest, AHostWithoutAddress) {
    // The fallback names the host it could not resolve.
    ping_set_socket_factory([](PingSocketKind kind, int* err) -> std::unique_ptr<PingSocket> {
        if (kind == PingSocketKind::raw) return std::make_unique<FakePingSocket>(true);
        *err = EACCES;
        return nullptr;
    });
    CTellmarDlg& d = start({});  // no server address at all
    press_ping(d);
    ASSERT_TRUE(drive([&] { return run_ended(d) && d.ping_log_view()->count() == 1; }));
    EXPECT_EQ(
        d.ping_log_view()->lines()[0].section(QLatin1Char(' '), 3).toStdString(),
        "PING (Invalid address or hostname) ===> Sequence 0 Time 0 Address Not Applicable Name ");

    // The datagram path ends with its status and no line.
    ping_set_socket_factory([](PingSocketKind kind, int* err) -> std::unique_ptr<PingSocket> {
        if (kind == PingSocketKind::datagram) return std::make_unique<FakePingSocket>(true);
        *err = EPERM;
        return nullptr;
    });
    d.ping_log_view()->clear();
    press_ping(d);
    ASSERT_TRUE(drive([&] { return run_ended(d); }));
    EXPECT_NE(d.last_ping_status(), 0);
    EXPECT_EQ(d.ping_log_view()->count(), 0);
}

TEST_F(PingTest, PingWhileARunIsActiveEndsItAndStartsAFreshOne) {
    // Answers at once; the run then waits the interval (on the fake clock).
    ping_set_socket_factory([](PingSocketKind kind, int* err) -> std::unique_ptr<PingSocket> {
        if (kind == PingSocketKind::datagram) return std::make_unique<FakePingSocket>(true);
        *err = EPERM;
        return nullptr;
    });
    CTellmarDlg& d = start({"-server_ip", "127.0.0.1"});
    press_ping(d);
    ASSERT_TRUE(pump_until([&] { return d.ping_log_view()->count() == 1; }));
    EXPECT_TRUE(d.ping_runner()->active());
    // The first run waits its interval; the press ends it there.
    press_ping(d);
    ASSERT_TRUE(drive([&] { return run_ended(d) && d.ping_log_view()->count() == 6; }));
    const std::vector<std::string> want = {echo_line(0), echo_line(0), echo_line(1),
                                           echo_line(2), echo_line(3), echo_line(4)};
    EXPECT_EQ(ping_lines(d), want);
}

TEST_F(PingTest, CloseWaitsForTheRunAndJoinsIt) {
    ping_set_socket_factory([](PingSocketKind kind, int* err) -> std::unique_ptr<PingSocket> {
        if (kind == PingSocketKind::datagram) return std::make_unique<FakePingSocket>(true);
        *err = EPERM;
        return nullptr;
    });
    CTellmarDlg& d = start({"-server_ip", "127.0.0.1"});
    press_ping(d);
    ASSERT_TRUE(pump_until([&] { return d.ping_log_view()->count() == 1; }));
    d.OnClose();
    EXPECT_FALSE(d.ping_runner()->active());
    // Notices still queued are dropped with their lines.
    desktop::pump_messages();
    EXPECT_EQ(d.ping_log_view()->count(), 1);
    std::u16string line;
    EXPECT_FALSE(d.ping_runner()->TakeResult(&line));
}

// A real socket that sends nothing: its reply wait is the system's own
// and never ends by an answer.
class SilentSystemSocket : public PingSocket {
  public:
    explicit SilentSystemSocket(std::unique_ptr<PingSocket> real) : real_(std::move(real)) {}
    bool send_echo(const sockaddr_in&, uint16_t, uint16_t, const uint8_t*, size_t) override {
        return true;
    }
    int wait_reply(uint16_t id, uint16_t seq, int64_t deadline, int wake,
                   sockaddr_in* from) override {
        return real_->wait_reply(id, seq, deadline, wake, from);
    }

  private:
    std::unique_ptr<PingSocket> real_;
};

TEST_F(PingTest, StopEndsARunWaitingForAReply) {
    int probe = 0;
    if (!open_ping_socket(PingSocketKind::raw, &probe)) GTEST_SKIP() << "no raw socket here";
    ping_set_socket_factory([](PingSocketKind kind, int* err) -> std::unique_ptr<PingSocket> {
        if (kind != PingSocketKind::datagram) {
            *err = EPERM;
            return nullptr;
        }
        return std::make_unique<SilentSystemSocket>(open_ping_socket(PingSocketKind::raw, err));
    });
    CTellmarDlg& d = start({"-server_ip", "127.0.0.1"});
    press_ping(d);
    ASSERT_TRUE(pump_until([&] { return d.ping_runner()->active(); }));
    // The fake clock never reaches the reply's deadline: only the stop ends the wait.
    d.OnClose();
    EXPECT_FALSE(d.ping_runner()->active());
    EXPECT_EQ(d.ping_log_view()->count(), 0);
}

}  // namespace
