// Opening device ports by kind: the desktop's virtual devices, serial signs
// on a pty pair, networked devices on loopback, shared and temporary ports.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "database/tables/system/syspa.h"
#include "foundation/serial.h"
#include "foundation/strings.h"

#include "database/tables/devices/hard.h"
#include "database/tables/system/wtc.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_status.h"
#include "engine/ports/device_ports.h"
#include "engine/ports/sign_checks.h"
#include "engine/state/banner_config.h"
#include "engine/state/engine_clock.h"
#include "foundation/company.h"
#include "foundation/serial.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/loopback_listen.h"
#include "tests/support/pty_pair.h"

namespace {

using devicetest::calls_of;
using devicetest::drivers;
using devicetest::put;
using devicetest::record;
using enginetest::count_logged;
using enginetest::logged;

std::atomic<int> g_signs_shown{0};

bool descriptor_open(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

// A loopback listener on a port the system chooses (or the first free one
// of a range), accepting one connection from its own thread.
class Listener {
  public:
    explicit Listener(int first = 0, int last = 0) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (int p = first; p <= last; ++p) {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(uint16_t(p));
            if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) break;
        }
        sockaddr_in a{};
        socklen_t len = sizeof a;
        listen(fd_, 4);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() {
        if (thread_.joinable()) thread_.join();
        if (peer_ >= 0) close(peer_);
        close(fd_);
    }
    int port() const { return port_; }
    // Accepts one connection, reads `expect` bytes into received() and
    // answers with `reply` (when not empty).
    void serve(size_t expect, std::string reply) {
        thread_ = std::thread([this, expect, reply] {
            peer_ = accept(fd_, nullptr, nullptr);
            if (peer_ < 0) return;
            char buf[512];
            while (received_.size() < expect) {
                const ssize_t n = read(peer_, buf, sizeof buf);
                if (n <= 0) break;
                received_.append(buf, size_t(n));
            }
            if (!reply.empty()) (void)!write(peer_, reply.data(), reply.size());
        });
    }
    std::string received() {
        if (thread_.joinable()) thread_.join();
        return received_;
    }
    // Accepts one connection and closes it at once, as a terminal server
    // whose channel is taken drops the caller.
    void drop() {
        thread_ = std::thread([this] {
            const int peer = accept(fd_, nullptr, nullptr);
            if (peer >= 0) close(peer);
        });
    }

  private:
    int fd_ = -1, peer_ = -1, port_ = 0;
    std::thread thread_;
    std::string received_;
};

class DeviceOpen : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        g_signs_shown = 0;
        GuiBridge b{};
        b.show_chosen_sign = [] { ++g_signs_shown; };
        gui_bridge_register(b);
    }
    // A device of this node on COM1 (the pty), not taking part in verification.
    _hardware* serial_device(const char* kind, const char* id, int record_number) {
        _hard h = record(kind, "ROOM101", id);
        _hardware* d = add(h, record_number);
        if (d) d->verify = 0;
        return d;
    }
    int reports(int state) {
        int n = 0;
        for (const _wtc& w : queued("us")) n += w.dwc_flag == state;
        return n;
    }
};

TEST_F(DeviceOpen, DesktopVirtualSignIsShownAndReportedWithoutAPort) {
    for (const int deactivated : {0, 1}) {
        SCOPED_TRACE(deactivated);
        banner_free_hardware();
        g_signs_shown = 0;
        banner_config.vantrel_deactivate = deactivated;
        _hardware* sign = add(record("VIRTL SIGN", "ROOM101", "DESK SIGN"), 7 + deactivated);
        ASSERT_NE(sign, nullptr);
        EXPECT_EQ(BannerOpenPort(sign, 1), -1);
        EXPECT_EQ(sign->port_handle, -1);
        EXPECT_EQ(g_signs_shown, deactivated ? 0 : 1);
        EXPECT_EQ(logged("Vantrel deactivated DESK SIGN"), deactivated == 1);
        // The status went to the server as connected, the record number with it.
        const std::vector<_wtc> us = queued("us");
        ASSERT_EQ(us.size(), size_t(deactivated + 1));
        EXPECT_EQ(us.back().dwc_flag, 1);
        EXPECT_EQ(us.back().dwc_hard_recno, 7 + deactivated);
        // Addressed to the node that keeps the tables, which records it.
        char server[17];
        system_node_name(server, int(sizeof server));
        EXPECT_EQ(string_compare_n_trimmed(us.back().dwc_node_name, server, 16), 0)
            << std::string(us.back().dwc_node_name, 16) << " / " << server;
    }
}

TEST_F(DeviceOpen, RefusedBeforeAnyPortIsTouched) {
    _hardware* other = add(record("VIRTL SIGN", "ROOM202", "OTHER SIGN"), 1);
    _hardware* camera = add(record("CAMERA    ", "ROOM101", "CAM"), 2);
    _hardware* gone = serial_device(" HX       ", "OLD HX", 3);
    gone->decommissioned = 1;
    EXPECT_EQ(BannerOpenPort(nullptr, 1), -1);
    EXPECT_EQ(BannerOpenPort(other, 1), -1);  // another node's device
    EXPECT_EQ(BannerOpenPort(camera, 1), -1);
    EXPECT_EQ(BannerOpenPort(gone, 1), -1);
    EXPECT_EQ(gone->connection_state, 3);
    EXPECT_EQ(BannerOpenPort(gone, 1), -1);
    EXPECT_EQ(count_logged("BannerOpenPort() (WARNING) device is decommissioned OLD HX"), 1);
    EXPECT_EQ(g_signs_shown, 0);
    EXPECT_TRUE(queued("us").empty());
    EXPECT_EQ(gone->port_handle, -1);
}

TEST_F(DeviceOpen, SerialPortsTakeTheLineSettingsOfTheirKind) {
    // A pty keeps the speed and the stop bits of a mode (it forces 8 data
    // bits without parity whatever is asked).
    struct Case {
        const char* kind;
        int baud;
        speed_t speed;
        bool two_stop;
        bool stays_open;
    } cases[] = {
        {"BETA-BRITE", 2400, B2400, true, true},    // "parity=E data=7 stop=2"
        {" HX       ", 4800, B4800, true, true},    // "parity=N data=8 stop=2"
        {"PROL TCII ", 9600, B9600, false, true},   // "parity=N data=8 stop=1"
        {"WIRED CC  ", 9600, B9600, false, true},   // a board that sent nothing yet stays open
    };
    int number = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        banner_free_hardware();
        _hardware* d = serial_device(c.kind, "SIGN", ++number);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->kind, 0u) << "unknown kind code";
        d->speed = c.baud;
        const int handle = BannerOpenPort(d, 1);
        if (!c.stays_open) {
            EXPECT_EQ(handle, -1);
            EXPECT_EQ(d->port_handle, -1);
            continue;
        }
        ASSERT_GE(handle, 0);
        EXPECT_EQ(d->port_handle, handle);
        termios t{};
        ASSERT_EQ(tcgetattr(handle, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop);
        // A second open finds it open and returns the same handle.
        EXPECT_EQ(BannerOpenPort(d, 1), handle);
        EXPECT_TRUE(logged("BannerOpenPort() already open for SIGN"));
        banner_free_hardware();
        EXPECT_FALSE(descriptor_open(handle));  // the list closed its port
    }
}

TEST_F(DeviceOpen, SignThatDoesNotAnswerIsClosedReportedAndAlerted) {
    for (const int reply : {0, -1}) {
        SCOPED_TRACE(reply);
        banner_free_hardware();
        drivers().data_reply = reply;
        _hardware* hx = serial_device(" HX       ", "HX SIGN", 20 - reply);
        hx->verify = 1;
        const int handle = BannerOpenPort(hx, 1);
        EXPECT_EQ(handle >= 0, reply == 0);
        EXPECT_EQ(hx->port_handle >= 0, reply == 0);
        EXPECT_EQ(hx->alert_raised, reply == 0 ? 0 : 1);
    }
    EXPECT_EQ(count_logged("board_verify_read timeout for HX SIGN"), 1);
    EXPECT_EQ(count_logged("HardwareDisablePort ID:'HX SIGN"), 1);
    EXPECT_EQ(reports(1), 1);
    EXPECT_EQ(reports(2), 1);
    const std::vector<_wtc> alerts = queued("sA");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_STREQ(alerts[0].dwc_msg_buffer, "SYSTEM ALERT SIGN             ");
    EXPECT_EQ(alerts[0].dwc_record_num, 21);
}

// A port that cannot be opened puts its device in trouble at once: its
// alert goes with the first failed open and not again with the next ones
// while the server shows it in trouble. A temporary device of a display
// command stands for no device and raises nothing.
TEST_F(DeviceOpen, PortThatCannotBeOpenedIsLoggedClosedAndAlerted) {
    configure("COM1_DEVICE /nonexistent/tty\n");
    _hardware* d = serial_device(" HX       ", "NO PORT", 5);
    EXPECT_EQ(BannerOpenPort(d, 1), -1);
    EXPECT_TRUE(logged("OPEN ERROR "));
    EXPECT_TRUE(logged(" ON COM1"));
    EXPECT_EQ(d->port_handle, -1);
    EXPECT_GT(d->next_connect, 0);
    EXPECT_EQ(BannerOpenPort(d, 1), -1);
    const std::vector<_wtc> alerts = queued("sA");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_STREQ(alerts[0].dwc_msg_buffer, "SYSTEM ALERT SIGN             ");
    EXPECT_EQ(alerts[0].dwc_record_num, 5);
    EXPECT_LT(BannerOpenTemporaryPort(341, 0, 9600, 0), 0);
    EXPECT_EQ(queued("sA").size(), 1u);
}

TEST_F(DeviceOpen, SecondDeviceOnAnOpenPortSharesItsHandle) {
    _hardware* first = serial_device("PROL TCII ", "FIRST", 1);
    const int handle = BannerOpenPort(first, 1);
    ASSERT_GE(handle, 0);
    _hardware* second = serial_device("PROL TCII ", "SECOND", 2);
    EXPECT_EQ(BannerOpenPort(second, 1), handle);
    EXPECT_TRUE(logged("Warning! BannerOpenPort using duplicate open from device FIRST"));
    // Closing one device's port leaves the line open for the other.
    HardwareDisablePort(first, 0, 0);
    EXPECT_EQ(first->port_handle, -1);
    EXPECT_TRUE(descriptor_open(handle));
    EXPECT_EQ(second->port_handle, handle);
    banner_free_hardware();
    EXPECT_FALSE(descriptor_open(handle));
}

TEST_F(DeviceOpen, TemporaryPortIsConfiguredAtItsCallersBaudRate) {
    const int handle = BannerOpenTemporaryPort(341, 0, 38400, 0);
    ASSERT_GE(handle, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(handle, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B38400));
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(banner_get_hardware_list(), nullptr);  // the record was not listed
    close(handle);
}

// A temporary port of one command (its caller closes it) is the caller's
// own: it never hands out the line of a listed device on the same port,
// which would be left with a closed descriptor (or, once the number is used
// again, another file's).
TEST_F(DeviceOpen, TemporaryPortIsNeverTheLineOfAListedDevice) {
    _hardware* lcd = serial_device("LG COM0   ", "LOBBY LCD", 3);
    const int handle = BannerOpenPort(lcd, 1);
    ASSERT_GE(handle, 0);
    const int temporary = BannerOpenTemporaryPort(341, lcd->port_number, 9600, 0);
    ASSERT_GE(temporary, 0);
    EXPECT_NE(temporary, handle);
    close(temporary);
    ASSERT_EQ(lcd->port_handle, handle);
    EXPECT_TRUE(descriptor_open(handle));
    pty.device_read();
    EXPECT_GE(SendDataToPort(lcd, lcd->port_handle, lcd->port_number, "ka 01 01\r", 9, 0), 0);
    EXPECT_EQ(pty.device_read(), "ka 01 01\r");
}

TEST_F(DeviceOpen, ReadComTakesOneByteAtATime) {
    _hardware* d = serial_device("PROL TCII ", "READER", 1);
    ASSERT_GE(BannerOpenPort(d, 1), 0);
    EXPECT_EQ(read_com(d), 0);
    pty.device_write("\xE9Z");
    EXPECT_EQ(read_com(d), 0xE9);
    EXPECT_EQ(read_com(d), 'Z');
    EXPECT_EQ(read_com(d), 0);
    HardwareDisablePort(d, 0, 0);
    EXPECT_LT(read_com(d), 0);
}

TEST_F(DeviceOpen, NetworkedSignBehindATerminalServerChannelGetsTheLineSettings) {
    Listener server(15500, 15999);
    ASSERT_GE(server.port(), 15500);
    server.serve(299, "");
    _hardware* d = serial_device(" HX       ", "NET HX", 9);
    string_copy_max(d->ip_address, "127.0.0.1", int(sizeof d->ip_address));
    d->ip_port = server.port();
    d->parity = 3;
    const int handle = BannerOpenPort(d, 1);
    ASSERT_GE(handle, 0);
    const std::string text = server.received();
    ASSERT_EQ(text.size(), 299u);
    EXPECT_STREQ(text.c_str(), "    BAUD=9600 DEVICETYPE=\" HX       \" PARITY=\"8,E,1\" ");
    EXPECT_EQ(reports(1), 1);
}

// A terminal-server channel that drops the connection before the line
// settings reach it: the sign behind it would refuse every frame, so the
// open fails, the sign is closed, reported disconnected and in trouble,
// never shown connected. The connect completes on a later pass, as a slow
// one does, after the drop has reached this end.
TEST_F(DeviceOpen, TerminalServerChannelThatDropsTheLineSettingsLeavesTheSignClosed) {
    Listener server(15500, 15999);
    ASSERT_GE(server.port(), 15500);
    _hardware* d = serial_device(" HX       ", "NET HX", 9);
    string_copy_max(d->ip_address, "127.0.0.1", int(sizeof d->ip_address));
    d->ip_port = server.port();
    d->parity = 3;
    server.drop();
    d->port_handle = socket_connect_start("127.0.0.1", std::to_string(server.port()).c_str());
    ASSERT_GE(d->port_handle, 0);
    d->connection_state = 1;
    d->connect_deadline = int32_t(banner_monotonic_seconds() + 30);
    const int socket = d->port_handle;
    ASSERT_TRUE(testsupport::eventually([socket] {
        pollfd p{socket, POLLRDHUP, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }));
    EXPECT_LT(BannerOpenPort(d, 1), 0);
    server.received();
    EXPECT_EQ(d->port_handle, -1);
    EXPECT_EQ(reports(2), 1);
    const std::vector<_wtc> alerts = queued("sA");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_STREQ(alerts[0].dwc_msg_buffer, "SYSTEM ALERT SIGN             ");
}

// Two signs behind one terminal-server port share its connection: closing
// one of them (its line judged down, its record gone) leaves the other's
// connection working, and the other is not reported disconnected.
TEST_F(DeviceOpen, ClosingOneDeviceOfASharedConnectionLeavesTheOtherConnected) {
    Listener server;
    server.serve(std::strlen("STILL HERE"), "");
    _hardware* hall = serial_device(" HX       ", "HALL", 21);
    _hardware* lobby = serial_device(" HX       ", "LOBBY", 22);
    for (_hardware* d : {hall, lobby}) {
        string_copy_max(d->ip_address, "127.0.0.1", int(sizeof d->ip_address));
        d->ip_port = server.port();
    }
    ASSERT_GE(BannerOpenPort(hall, 1), 0);
    ASSERT_GE(BannerOpenPort(lobby, 1), 0);
    HardwareDisablePort(lobby, 1, 1);
    EXPECT_EQ(lobby->port_handle, -1);
    ASSERT_GE(hall->port_handle, 0);
    EXPECT_GE(SendDataToPort(hall, hall->port_handle, hall->port_number, "STILL HERE", 10, 0), 0);
    EXPECT_EQ(server.received(), "STILL HERE");
    EXPECT_TRUE(descriptor_open(hall->port_handle));
    int hall_down = 0;
    for (const _wtc& w : queued("us")) hall_down += w.dwc_hard_recno == 21 && w.dwc_flag == 2;
    EXPECT_EQ(hall_down, 0);
}

TEST_F(DeviceOpen, RefusedConnectionLeavesTheDeviceClosed) {
    const int port = [] {
        Listener l;
        return l.port();
    }();
    _hardware* d = serial_device(" HX       ", "NET HX", 9);
    string_copy_max(d->ip_address, "127.0.0.1", int(sizeof d->ip_address));
    d->ip_port = port;
    EXPECT_EQ(BannerOpenPort(d, 1), -1);
    EXPECT_EQ(d->port_handle, -1);
    EXPECT_EQ(d->connection_state, 0);
}

TEST_F(DeviceOpen, XmlInputLogsInAndNeedsASuccessfulAnswer) {
    for (const bool good : {true, false}) {
        SCOPED_TRACE(good);
        banner_free_hardware();
        Listener server;
        const std::string expect = "<login>guard</login>";
        server.serve(expect.size(), good ? "<info>login successful</info>" : "<INFO>denied</INFO>");
        _hardware* d = serial_device("XML       ", "XML IN", 30);
        string_copy_max(d->ip_address, "127.0.0.1", int(sizeof d->ip_address));
        string_copy_max(d->user_name, "guard   ", int(sizeof d->user_name));
        d->ip_port = server.port();
        d->xml_type = 1;
        const int handle = BannerOpenPort(d, 1);
        EXPECT_EQ(server.received(), expect);
        EXPECT_EQ(handle >= 0, good);
        EXPECT_EQ(d->port_handle >= 0, good);
    }
    EXPECT_TRUE(logged("BannerOpenPort() error for XML device XML IN "));
    EXPECT_TRUE(logged(" '<INFO>denied</INFO>'"));
}

// A unit that takes the connection but refuses its set-up (a log-in denied)
// is closed: it is in trouble and reported disconnected, as a refused
// connect is, never left shown as connected.
TEST_F(DeviceOpen, NetworkedDeviceWhoseSetUpFailsIsReportedDisconnected) {
    Listener server;
    server.serve(std::strlen("<login>guard</login>"), "<INFO>denied</INFO>");
    _hardware* d = serial_device("XML       ", "XML IN", 30);
    string_copy_max(d->ip_address, "127.0.0.1", int(sizeof d->ip_address));
    string_copy_max(d->user_name, "guard   ", int(sizeof d->user_name));
    d->ip_port = server.port();
    d->xml_type = 1;
    d->reported_state = 1;  // shown connected, as after an earlier open
    EXPECT_EQ(BannerOpenPort(d, 1), -1);
    server.received();
    EXPECT_EQ(d->port_handle, -1);
    EXPECT_EQ(reports(1), 0);
    EXPECT_EQ(reports(2), 1);
    ASSERT_EQ(queued("sA").size(), 1u);
    EXPECT_STREQ(queued("sA")[0].dwc_msg_buffer, "SYSTEM ALERT XML INPUT        ");
}

// A sign behind a terminal server that takes every connection while the
// sign itself is unplugged: the connect goes through, the sign's check gets
// no answer. The server is told the sign is disconnected and in trouble,
// once, and at no open shown connected or out of trouble in between; once
// the sign answers again it is shown connected and cleared. A second sign
// on another channel is shown connected all along.
TEST_F(DeviceOpen, AConnectionToASignThatDoesNotAnswerIsNeverShownConnected) {
    int port = 0, other_port = 0;
    const int channel = testsupport::loopback_listen(&port);
    const int other_channel = testsupport::loopback_listen(&other_port);
    ASSERT_GE(channel, 0);
    ASSERT_GE(other_channel, 0);
    const auto networked = [&](const char* id, int record_number, int tcp_port) {
        _hardware* d = serial_device(" HX       ", id, record_number);
        string_copy_max(d->ip_address, "127.0.0.1", int(sizeof d->ip_address));
        d->ip_port = tcp_port;
        d->verify = 1;
        return d;
    };
    _hardware* lobby = networked("LOBBY ÉTAGE 2", 31, port);
    _hardware* yard = networked("YARD", 32, other_port);
    const auto seen = [&] {
        std::string s = reported_states();
        for (const _wtc& w : queued("sA"))
            s += std::string(w.dwc_msg_buffer, 18) + "#" + std::to_string(w.dwc_record_num) + " ";
        return s;
    };
    drivers().data_reply = 0;
    ASSERT_GE(BannerOpenPort(yard, 1), 0);
    drivers().data_reply = -1;  // the lobby sign is unplugged
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(BannerOpenPort(lobby, 1), -1);
        EXPECT_EQ(lobby->port_handle, -1);
        EXPECT_EQ(seen(), "32:1 31:2 SYSTEM ALERT SIGN #31 ");
    }
    drivers().data_reply = 0;  // plugged in again
    EXPECT_GE(BannerOpenPort(lobby, 1), 0);
    EXPECT_EQ(seen(), "32:1 31:2 31:1 SYSTEM ALERT SIGN #31 SYSTEM ALERT CLEAR#31 ");
    EXPECT_GE(yard->port_handle, 0);
    ::close(channel);
    ::close(other_channel);
}

// Signs on the node's own serial lines, COM1 and COM3, both answer their
// check at the open and are shown connected. The sign on COM3 is unplugged:
// its next check gets no answer, and the server is told it is disconnected
// (a sign never checks in as an input does, so it must not count as a
// device that never answered). The sign on COM1 stays shown connected. A
// sign whose line never opened is not reported lost.
TEST_F(DeviceOpen, AnUnpluggedSignOnALocalLineIsReportedDisconnected) {
    testsupport::PtyPair com3, com4;
    configure("COM3_DEVICE " + com3.port_path() + "\nCOM4_DEVICE /nonexistent/tty\n");
    _hardware* hall = serial_device(" HX       ", "HALL COM1", 41);
    _hardware* lobby = serial_device(" HX       ", "LOBBY ÉTAGE COM3", 43);
    _hardware* never = serial_device(" HX       ", "ANNEX COM4", 44);
    lobby->port_number = 2;
    never->port_number = 3;
    for (_hardware* d : {hall, lobby, never}) d->verify = 1;
    drivers().data_reply = 0;
    ASSERT_GE(BannerOpenPort(hall, 1), 0);
    ASSERT_GE(BannerOpenPort(lobby, 1), 0);
    EXPECT_EQ(BannerOpenPort(never, 1), -1);
    EXPECT_EQ(reported_states(), "41:1 43:1 ");

    drivers().data_reply = -1;  // the lobby sign is unplugged
    EXPECT_EQ(banner_sign_verify(lobby, 2), 0);
    EXPECT_EQ(lobby->port_handle, -1);
    EXPECT_GE(hall->port_handle, 0);
    EXPECT_EQ(reported_states(), "41:1 43:1 43:2 ");
}

TEST_F(DeviceOpen, PowerSwitchOverHttpReportsItsState) {
    for (const int answer : {-1, 1}) {
        SCOPED_TRACE(answer);
        banner_free_hardware();
        drivers().iboot = answer;
        _hardware* d = serial_device("DR IBOOT  ", "IBOOT", 40 + answer);
        EXPECT_EQ(BannerOpenPort(d, 1), answer);
        EXPECT_EQ(d->monitored_state, answer < 0 ? -1 : 1);
    }
    EXPECT_EQ(reports(2), 1);
    EXPECT_EQ(reports(1), 1);
}

// What the hardware sync does with each record the server sends: build the
// device from the current hardware record, then open it.
TEST_F(DeviceOpen, WorkstationListFromHardwareRecords) {
    static int pagers = 0;
    pagers = 0;
    GuiBridge b{};
    b.virtual_pager_show = [] { ++pagers; };
    gui_bridge_register(b);
    _hard sign = record("VIRTL SIGN", "ROOM101", "DESK SIGN");
    sign.sound_allow = 1;
    _hard hall = record("PROL TCII ", "ROOM101", "HALL");
    hall.baudrate = 19200;  // above the family's highest: capped at 9600
    const _hard records[] = {sign, hall, record("VIRTL PAGE", "ROOM101", "PAGER")};
    for (const _hard& r : records) {
        *db_hard_record() = r;
        const int number = db_hard_add();
        ASSERT_GT(number, 0);
        _hardware* d = load_hardware(GetHardwareLastRecord(), number, number, 1);
        ASSERT_NE(d, nullptr);
        d->verify = 0;
        BannerOpenPort(d, 1);
    }
    _hardware* desk = GetHardwareRecord(1);
    _hardware* prolite = GetHardwareRecord(2);
    ASSERT_NE(desk, nullptr);
    ASSERT_NE(prolite, nullptr);
    EXPECT_EQ(g_signs_shown, 1);
    EXPECT_EQ(pagers, 1);
    EXPECT_EQ(desk->sound_option, 1);
    // The virtual sign's 31 lines take 2,047 characters each.
    const std::string text(2100, 'x');
    for (int line = 0; line < HARDWARE_SLOT_COUNT; ++line) {
        hardware_set_slot_line(desk, line, text.c_str());
        EXPECT_EQ(std::strlen(hardware_slot_line(desk, line)), 2047u);
    }
    EXPECT_EQ(prolite->speed, 9600);
    const int handle = prolite->port_handle;
    ASSERT_GE(handle, 0);
    EXPECT_EQ(reports(1), 3);  // sign, line and pager all reported connected
    banner_free_hardware();
    EXPECT_EQ(banner_get_hardware_list(), nullptr);
    EXPECT_FALSE(descriptor_open(handle));
}

TEST_F(DeviceOpen, SkipSwitchOpensNothing) {
    banner_config.skip_opening_any_ports = 1;
    _hardware* sign = add(record("VIRTL SIGN", "ROOM101", "DESK SIGN"), 7);
    EXPECT_EQ(BannerOpenPort(sign, 1), -1);
    EXPECT_EQ(g_signs_shown, 0);
}

}  // namespace
