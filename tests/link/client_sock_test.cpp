// The client socket: which server an open goes to, the port text, and the
// notifications that set the banner events and the state word.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "database/link/client_sock.h"
#include "foundation/config.h"
#include "foundation/banner_events.h"
#include "foundation/log.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "tests/support/clock_driver.h"
#include "tests/support/temp_root.h"

namespace {

struct Listener {
    int fd = -1;
    int port = 0;
    Listener() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 4);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { close(fd); }
    // Whether a connection waits here (taken and closed).
    bool took() {
        const int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return false;
        close(c);
        return true;
    }
};

class ClientSock : public ::testing::Test {
  protected:
    void SetUp() override {
        // What the desktop makes at start-up: the banner events, the link mutex
        // and the socket's notifications (which need no window here: every
        // test below sees its notifications come from the waits).
        CreateBannerEvents();
        CreateBannerMutex();
        ASSERT_EQ(ClientSockCreateNotifyWindow(), 0);
        for (int i = 0; i <= 8; ++i) platform::event_reset(GetBannerEvent(i));
        ClientSockResetAlternate();
    }
    void TearDown() override { talvik_close_io(-1); }
    int open(int port_value, const char* default_port = "6520") {
        const std::string p = std::to_string(port_value);
        const char* argv[] = {"-server_ip", "127.0.0.1", "-port", p.c_str(), "-recv_data_timeout"};
        return ClientSockOpen(5, argv, default_port, &send_, &recv_);
    }
    testsupport::TempRoot root_;
    int send_ = 60, recv_ = 120;
};

TEST_F(ClientSock, OpensAlternateBetweenTheServerAndTheConfiguredAlternate) {
    Listener normal, alternate;
    root_.write("home/tollgar/tollgar.cfg", "ALT_WINRSH_SERVER 127.0.0.1   \nALT_WINTCPIP_PORT " +
                                                std::to_string(alternate.port) + "\n");
    config_reset_home();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_GE(open(normal.port), 0);
        EXPECT_EQ(ClientSockGetState(), 1);
        talvik_close_io(-1);
        EXPECT_EQ(ClientSockGetState(), 0);
        EXPECT_EQ(normal.took(), i != 1);
        EXPECT_EQ(alternate.took(), i == 1);
    }
    // The option without a value (last entry) is ignored.
    EXPECT_EQ(recv_, 120);
}

TEST_F(ClientSock, PortTextIsCutTo16BitsAndTheDefaultServes) {
    Listener server;
    ASSERT_GE(open(server.port + 65536), 0);
    talvik_close_io(-1);
    EXPECT_TRUE(server.took());
    const char* argv[] = {"-server_ip", "127.0.0.1", "-send_data_timeout", "7"};
    const std::string port = std::to_string(server.port);
    ClientSockResetAlternate();
    ASSERT_GE(ClientSockOpen(4, argv, port.c_str(), &send_, &recv_), 0);
    EXPECT_EQ(send_, 7);
    char ip[16];
    ClientSockCopyLocalIP(ip);
    EXPECT_STREQ(ip, "127.0.0.1");
    talvik_close_io(-1);
    EXPECT_TRUE(server.took());
}

TEST_F(ClientSock, NotificationsSetEventsAndOnlyConnectSetsTheState) {
    Listener server;
    ASSERT_GE(open(server.port), 0);
    EXPECT_TRUE(platform::event_is_set(GetBannerEvent(0)));
    // A close notification sets event 3 and leaves the state word alone.
    ClientSockHandleEvent(32, 0);
    EXPECT_TRUE(platform::event_is_set(GetBannerEvent(3)));
    EXPECT_EQ(ClientSockGetState(), 1);
    // Read and write notifications count only while connected.
    ClientSockSetState(0);
    ClientSockHandleEvent(1, 0);
    EXPECT_FALSE(platform::event_is_set(GetBannerEvent(2)));
    ClientSockSetState(1);
    ClientSockHandleEvent(1, 0);
    EXPECT_TRUE(platform::event_is_set(GetBannerEvent(2)));
    // A failed connect notification changes nothing.
    talvik_close_io(-1);
    ClientSockHandleEvent(16, 111);
    EXPECT_FALSE(platform::event_is_set(GetBannerEvent(0)));
    EXPECT_EQ(ClientSockGetState(), 0);
    // Closing reset every event.
    EXPECT_FALSE(platform::event_is_set(GetBannerEvent(3)));
}

// A Stop that comes while the link closes (a lost server) outlives the
// close: the banner thread ends instead of connecting again.
TEST_F(ClientSock, ClosingKeepsAStopRequest) {
    Listener server;
    ASSERT_GE(open(server.port), 0);
    platform::event_set(GetBannerEvent(1));
    platform::event_set(GetBannerEvent(8));
    talvik_close_io(-1);
    EXPECT_TRUE(platform::event_is_set(GetBannerEvent(8)));
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(platform::event_is_set(GetBannerEvent(i))) << i;
    platform::event_reset(GetBannerEvent(8));
}

TEST_F(ClientSock, NobodyListeningGivesMinusOne) {
    int port;
    {
        Listener gone;
        port = gone.port;
    }
    EXPECT_EQ(open(port), -1);
    EXPECT_EQ(ClientSockGetState(), 0);
}

std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
}
bool logged(const std::string& text) {
    for (const std::string& l : lines())
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// A refused connect is told as a refusal, in the log and to the caller that
// tells the user; never as a server that did not answer in time.
TEST_F(ClientSock, ARefusalIsLoggedAsARefusal) {
    int port;
    {
        Listener gone;
        port = gone.port;
    }
    lines().clear();
    log_set_sign_log_sink([](const char* line) { lines().push_back(line); });
    EXPECT_EQ(open(port), -1);
    log_set_sign_log_sink(nullptr);
    EXPECT_EQ(ClientSockLastFailure(), ClientSockFailure::refused);
    EXPECT_TRUE(logged("Connection refused by 127.0.0.1 port " + std::to_string(port) + ".") ||
                logged("Error Connection refused"));
    EXPECT_FALSE(logged("Timeout connecting"));
}

// What the first exchange meets after the connect, told apart for the user:
// the peer closed without a byte, or said nothing within the read's time.
TEST_F(ClientSock, AReadTellsAClosedPeerFromASilentOne) {
    Listener peer;
    const int fd = open(peer.port);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ClientSockLastFailure(), ClientSockFailure::none);
    char buffer[16];
    platform::clock_set_fake(1700000000);
    {
        testsupport::ClockDriver clock;  // the read's 2-second step passes on the fake clock
        EXPECT_EQ(ClientSockRecv(fd, buffer, int(sizeof buffer), 1), -1);
    }
    platform::clock_use_real();
    EXPECT_EQ(ClientSockLastFailure(), ClientSockFailure::read_timeout);
    ASSERT_TRUE(peer.took());  // taken and closed at once
    EXPECT_EQ(ClientSockRecv(fd, buffer, int(sizeof buffer), 1), -1);
    EXPECT_EQ(ClientSockLastFailure(), ClientSockFailure::closed);
}

// Writable while the peer takes bytes; a socket whose peer has stopped
// reading fills up and is not; drained, it is writable again.
TEST_F(ClientSock, WaitWritableFollowsTheRoomOnTheSocket) {
    Listener peer;
    const int fd = open(peer.port);
    ASSERT_GE(fd, 0);
    const int served = accept4(peer.fd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(served, 0);
    EXPECT_EQ(ClientSockWaitWritable(1), 1);
    const std::string block(65536, 'x');
    int sent = 0;
    while (ClientSockSend(fd, block.data(), int(block.size())) > 0 && sent < 4096) ++sent;
    EXPECT_EQ(ClientSockWaitWritable(0), 0);  // no step to wait: one look
    char sink[65536];
    while (recv(served, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
    EXPECT_EQ(ClientSockWaitWritable(1), 1);
    close(served);
}

}  // namespace
