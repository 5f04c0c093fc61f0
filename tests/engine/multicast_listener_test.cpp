// The multicast listener: its thread waits on its socket and its own stop
// together, the minute between tries is a wait on the stop, the stop returns
// with the fake clock unmoved, the banner run that owns it stops and joins it
// as the banner thread ends, and its drain keeps its own deadline instead of
// the banner thread's device time-out (a TAP exchange beside it).
//
// The listener's socket joins the group on the machine's default interface;
// on a machine without one the cases that need the socket open are skipped.
// Datagrams reach it by unicast on loopback (it is bound to any address).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devices/tap_protocol.h"
#include "engine/media/announcements.h"
#include "engine/node/banner_main.h"
#include "engine/node/banner_thread.h"
#include "engine/state/node_state.h"
#include "foundation/banner_events.h"
#include "foundation/config.h"
#include "foundation/serial.h"
#include "foundation/timeouts.h"
#include "platform/clock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_tap_terminal.h"
#include "tests/support/pty_pair.h"
#include "tests/support/scripted_peer.h"

namespace {

using enginetest::eventually;
using enginetest::in_timed_wait;
using enginetest::logged;

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    return a;
}

// A UDP socket of the test bound on loopback (port 0: any); -1 on failure.
int bound_udp(int port = 0) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(port);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

int local_port(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// A UDP port nobody holds now.
int free_udp_port() {
    const int fd = bound_udp();
    const int port = local_port(fd);
    close(fd);
    return port;
}

// Whether a UDP socket of this machine is bound to the port on any address,
// read from the kernel's table (a probe that bound the port itself could
// take it from the listener at the moment it binds).
bool port_held(int port) {
    std::ifstream table("/proc/net/udp");
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "00000000:%04X", unsigned(port));
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        if (fields >> slot >> local && local == wanted) return true;
    }
    return false;
}

// Whether this machine lets a socket join a group on its default interface.
bool group_joinable() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ip_mreq group{};
    group.imr_interface.s_addr = htonl(INADDR_ANY);
    inet_pton(AF_INET, "239.192.0.0", &group.imr_multiaddr);
    const bool ok = setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) == 0;
    close(fd);
    return ok;
}

void send_datagrams(int port, int count) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in to = loopback(port);
    const char data[] = "announcement";
    for (int i = 0; i < count; ++i)
        (void)!sendto(fd, data, sizeof data, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to),
                      sizeof to);
    close(fd);
}

// Datagrams sent until the listener has received one: it waits on its socket.
bool drains(const MulticastListener& listener, int port) {
    return eventually([&] {
        send_datagrams(port, 1);
        return listener.datagrams() > 0;
    });
}

class MulticastListenerTest : public enginetest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        port_ = free_udp_port();
        configure("239.192.0.0");
    }
    void TearDown() override {
        if (BannerThreadExists())
            RequestBannerThreadExit(GetBannerEvent(kBannerStopEvent), nullptr);
        EngineTest::TearDown();
    }
    void configure(const std::string& address, const std::string& extra = "") {
        enginetest::write_config("MULTICAST_ENABLE 0\nMULTICAST_ADDRESS " + address +
                                 "\nMULTICAST_PORT " + std::to_string(port_) + "\n" + extra);
    }
    // Stops the listener on another thread, bounded in real time: a stop the
    // listener missed fails the case instead of hanging it (the clock is then
    // moved on until the listener's waits end).
    bool stop_returns(MulticastListener& listener) {
        std::atomic<bool> stopped{false};
        std::thread stopper([&] {
            listener.stop();
            stopped = true;
        });
        const bool in_time =
            testsupport::eventually([&] { return stopped.load(); }, std::chrono::seconds(20));
        for (int i = 0; !stopped && i < 100; ++i) {
            platform::clock_advance_ms(60'000);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        stopper.join();
        return in_time;
    }
    int port_ = 0;
};

TEST_F(MulticastListenerTest, TheStopEndsTheMinuteBetweenTriesWithoutTheClockMoving) {
    configure("not.a.group");  // the group cannot be joined: the socket is not opened
    MulticastListener listener;
    ASSERT_EQ(MulticastListenerStart(listener), 0);
    ASSERT_TRUE(listener.started());
    ASSERT_TRUE(in_timed_wait());  // the minute's wait, its deadline taken
    EXPECT_TRUE(logged("Multicast listener socket error -14"));
    const int64_t before = platform::clock_monotonic_ms();
    EXPECT_TRUE(stop_returns(listener));
    EXPECT_EQ(platform::clock_monotonic_ms(), before);
    EXPECT_FALSE(listener.started());
    EXPECT_EQ(platform::clock_watch_count(), 0);
}

TEST_F(MulticastListenerTest, ASocketThatCannotBeOpenedIsTriedAgainAMinuteLater) {
    if (!group_joinable()) GTEST_SKIP() << "no interface here joins a multicast group";
    configure("not.a.group");
    MulticastListener listener;
    MulticastListenerStart(listener);
    ASSERT_TRUE(in_timed_wait());
    configure("239.192.0.0");  // the configuration mended meanwhile
    platform::clock_advance_ms(59'999);
    ASSERT_TRUE(in_timed_wait());  // still in the same wait
    EXPECT_FALSE(port_held(port_));
    platform::clock_advance_ms(1);
    ASSERT_TRUE(drains(listener, port_));
    EXPECT_TRUE(port_held(port_));
    EXPECT_EQ(enginetest::count_logged("Multicast listener socket error"), 1);
    EXPECT_TRUE(stop_returns(listener));
}

// Settings that do not enable multicast start no thread; once they stop
// enabling it the thread ends by itself at its next try, and the run does
// not start it again until it was stopped.
TEST_F(MulticastListenerTest, OnlyEnablingSettingsStartTheThreadAndItEndsWhenTheyGo) {
    enginetest::write_config("MULTICAST_ADDRESS 239.192.0.0\nMULTICAST_PORT " +
                             std::to_string(port_) + "\n");
    MulticastListener listener;
    EXPECT_EQ(MulticastListenerStart(listener), 0);
    EXPECT_FALSE(listener.started());

    configure("not.a.group");
    MulticastListenerStart(listener);
    ASSERT_TRUE(in_timed_wait());
    enginetest::write_config("");
    platform::clock_advance_ms(60'000);
    ASSERT_TRUE(eventually([] { return logged("MULTICAST_ADDRESS not found."); }));
    ASSERT_TRUE(eventually([] { return platform::clock_watch_count() == 0; }));
    EXPECT_TRUE(listener.started());  // ended, not yet joined
    configure("239.192.0.0");
    EXPECT_FALSE(listener.start());
    EXPECT_TRUE(stop_returns(listener));
}

TEST_F(MulticastListenerTest, TheStopEndsAListenerWaitingOnItsSocketEvenInABurst) {
    if (!group_joinable()) GTEST_SKIP() << "no interface here joins a multicast group";
    MulticastListener listener;
    MulticastListenerStart(listener);
    ASSERT_TRUE(drains(listener, port_));
    EXPECT_EQ(platform::clock_watch_count(), 0);  // its socket wait has no deadline
    send_datagrams(port_, 500);
    const int64_t before = platform::clock_monotonic_ms();
    EXPECT_TRUE(stop_returns(listener));
    EXPECT_EQ(platform::clock_monotonic_ms(), before);
    EXPECT_FALSE(port_held(port_));  // its socket went with it
}

// The banner thread's device time-out is the thread's own: the listener's
// drain leaves it as the thread set it, and TAP exchanges of the banner
// thread (here the test's thread) run while a listener opens its socket and
// drains beside them, nothing ordering the two threads. Under
// ThreadSanitizer a write of the listener to the time-out shows as a race.
TEST_F(MulticastListenerTest, TheDrainLeavesTheDeviceTimeOutToATapExchangeBesideIt) {
    if (!group_joinable()) GTEST_SKIP() << "no interface here joins a multicast group";
    testsupport::PtyPair line;
    configure("239.192.0.0", "COM1_DEVICE " + line.port_path() + "\n");
    char name[16];
    const int port = commport_open(0, name);
    ASSERT_GE(port, 0);
    testsupport::FakeTapTerminal terminal(line);

    MulticastListener listener;
    TimeoutSetTimeout(7);
    MulticastListenerStart(listener);
    ASSERT_TRUE(drains(listener, port_));
    EXPECT_EQ(TimeoutRestartTimeout(), 7);
    EXPECT_TRUE(stop_returns(listener));

    MulticastListenerStart(listener);  // a new thread, on its way to its drain
    for (int i = 0; i < 3; ++i) {
        char block[300];
        ASSERT_GT(TAPProtocolBuildBlock(block, int(sizeof block), 256, "1234", "HI"), 0);
        ASSERT_EQ(commport_write(port, block, int(std::strlen(block))), 0);
        char answer[32];
        EXPECT_EQ(TAPProtocolGetAck(answer, int(sizeof answer), 0, port), 0);
        send_datagrams(port_, 20);
    }
    EXPECT_TRUE(drains(listener, port_));
    EXPECT_TRUE(stop_returns(listener));
    commport_close(port);
    EXPECT_EQ(terminal.blocks().size(), 3u);
}

// "-MulticastDebug" prints the settings once. Asked for defaults without a
// MULTICAST_ENABLE key, multicast counts as enabled and its text stays "0".
TEST_F(MulticastListenerTest, TheDebugPrintoutShowsTheDefaultsOnce) {
    enginetest::write_config("");
    banner_multicast_debug = 1;
    char address[20], port[10], ttl[10];
    testing::internal::CaptureStdout();
    EXPECT_EQ(MulticastGetSettings(address, port, ttl, 1), 1);
    EXPECT_EQ(MulticastGetSettings(address, port, ttl, 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "MulticastAddress=239.192.0.0 MulticastPort=6550 MulticastEnabled=0 ttl=3\n");
    EXPECT_EQ(banner_multicast_debug, 2);
    banner_multicast_debug = 0;
}

// The test's side of a drain's waits on the fake clock (a wait hook): the
// first time the drain waits on its socket, datagrams come and the clock
// stands; after that the socket stays silent and the clock may move as far
// as the drain's own deadline. Other threads' waits are left alone.
struct DrainScript {
    int fd = -1;
    int waits = 0;
    static int64_t on_wait(void* self, const int* handles, int count) {
        auto* s = static_cast<DrainScript*>(self);
        if (count < 1 || handles[0] != s->fd) return 0;
        if (++s->waits == 1) {
            send_datagrams(local_port(s->fd), 3);
            return 0;
        }
        return INT64_MAX;
    }
};

// A drain with a link mode waits for datagrams until twenty seconds after
// the call, on its own deadline, whether datagrams come or not; the device
// time-out of the calling thread stays as it was. A receive that fails
// ends a drain with 0 at once (no spin on a socket that stays readable).
TEST_F(MulticastListenerTest, ADrainWithALinkModeGivesUpAtItsOwnDeadline) {
    DrainScript script;
    script.fd = bound_udp();
    ASSERT_GE(script.fd, 0);
    TimeoutSetTimeout(5);
    const int64_t start = platform::clock_monotonic_ms();
    platform::clock_set_wait_hook(DrainScript::on_wait, &script);
    const int result = RecvFileFromPort(script.fd, 0, nullptr, 0);
    platform::clock_set_wait_hook(nullptr, nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(platform::clock_monotonic_ms() - start, 20'000);
    EXPECT_EQ(script.waits, 2);  // the datagrams were received: the drain waited again
    int pending = -1;
    EXPECT_EQ(ioctl(script.fd, FIONREAD, &pending), 0);
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(TimeoutRestartTimeout(), 5);
    close(script.fd);

    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    ASSERT_EQ(write(pipe_fds[1], "x", 1), 1);  // readable, but no socket to receive from
    EXPECT_EQ(RecvFileFromPort(pipe_fds[0], -1, nullptr, 0), 0);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
}

// The run of the banner main owns its listener: started after the
// connection when the settings enable multicast, stopped and joined as the
// banner thread ends on the desktop's stop. So is the "-MulticastListen"
// tool's listener.
TEST_F(MulticastListenerTest, TheBannerThreadsEndStopsAndJoinsItsListener) {
    if (!group_joinable()) GTEST_SKIP() << "no interface here joins a multicast group";
    banner_main_steps().multicast_start = nullptr;  // the engine's own start
    for (const bool tool : {false, true}) {
        SCOPED_TRACE(tool ? "-MulticastListen" : "after the connection");
        testsupport::ScriptedPeer peer;
        std::vector<std::string> entries;
        if (tool) {
            entries = {"-MulticastListen"};
        } else {
            peer.handshake().start();
            entries = peer.client_args();
        }
        std::vector<const char*> e;
        for (const auto& a : entries) e.push_back(a.c_str());
        ASSERT_EQ(CreateBannerThread(int(e.size()), e.data()), 1);
        ASSERT_EQ(ResumeBannerThread(), 1);
        ASSERT_TRUE(eventually([this] { return port_held(port_); }));
        const int64_t before = platform::clock_monotonic_ms();
        ASSERT_EQ(RequestBannerThreadExit(GetBannerEvent(kBannerStopEvent), nullptr), 1);
        EXPECT_EQ(platform::clock_monotonic_ms(), before);
        EXPECT_FALSE(port_held(port_));  // joined: its socket is closed
    }
}

}  // namespace
