// The road of an alert, without windows: the engine runs on its own banner
// thread against a real tgserver on loopback, with a recording desktop. The
// node connects, syncs, builds its virtual sign from the hardware sync, and
// alerts queued with the server's command line reach the desktop with their
// lines, letters, colours and sound. Time here is the machine's (a real
// server): waits are for recorded events against generous deadlines.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/banner_init.h"
#include "engine/banner_main.h"
#include "engine/banner_thread.h"
#include "engine/gui_bridge.h"
#include "engine/hardware_list.h"
#include "foundation/banner_events.h"
#include "foundation/config.h"
#include "platform/clock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/road/road_fixture.h"
#include "tests/server/server_harness.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_alpha_sign.h"
#include "tests/support/pty_pair.h"

namespace {

using roadtest::g_desktop;
using roadtest::Road;
using roadtest::shown;
using roadtest::shown_count;
using roadtest::Shown;


// A loopback proxy between the node and tgserver that cuts in right after the
// server has delivered a display record ("VB"): the reply goes through to the
// node, then the server is killed, or the node's next request is corrupted
// on its way (its last checksum digit changed). Either way the server never
// learns that the record arrived.
class CuttingProxy {
  public:
    enum class Cut { kill_server, corrupt_next };

    CuttingProxy(int server_port, Cut cut, std::function<void()> kill)
        : server_port_(server_port), cut_(cut), kill_(std::move(kill)) {
        listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            listen(listen_fd_, 16) == 0 &&
            getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~CuttingProxy() {
        stop_ = true;
        thread_.join();
        close_pair();
        close(listen_fd_);
    }
    int port() const { return port_; }
    bool fired() const { return fired_; }

  private:
    void close_pair() {
        for (int* fd : {&client_, &server_})
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
    }
    static bool delivers_vb(const std::string& bytes) {
        const size_t at = bytes.find(" dwc_rec_type=");
        return at != std::string::npos && bytes.substr(at + 14, 4).find("VB") != std::string::npos;
    }
    // Forwards what one side has; false when that side closed.
    bool forward(int from, int to, bool from_server) {
        char buf[65536];
        const ssize_t n = recv(from, buf, sizeof buf, 0);
        if (n <= 0) return false;
        std::string bytes(buf, size_t(n));
        if (!from_server && corrupt_pending_) {
            bytes.back() = bytes.back() == '9' ? '0' : char(bytes.back() + 1);
            corrupt_pending_ = false;
        }
        send(to, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (from_server && !fired_ && delivers_vb(bytes)) {
            // Fired only once the cut is made: the test restarts the server
            // after it, on the same port.
            if (cut_ == Cut::kill_server) {
                kill_();
                fired_ = true;
                return false;
            }
            corrupt_pending_ = true;
            fired_ = true;
        }
        return true;
    }
    void run() {
        while (!stop_) {
            pollfd p[3] = {{listen_fd_, POLLIN, 0}, {client_, POLLIN, 0}, {server_, POLLIN, 0}};
            if (poll(p, 3, 50) <= 0) continue;
            if (p[0].revents & POLLIN) {
                close_pair();
                client_ = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
                server_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(uint16_t(server_port_));
                if (connect(server_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) close_pair();
                continue;
            }
            bool open = true;
            if (p[1].revents & (POLLIN | POLLHUP)) open = forward(client_, server_, false);
            if (open && (p[2].revents & (POLLIN | POLLHUP))) open = forward(server_, client_, true);
            if (!open) close_pair();
        }
    }

    int server_port_;
    Cut cut_;
    std::function<void()> kill_;
    int listen_fd_ = -1, port_ = 0, client_ = -1, server_ = -1;
    bool corrupt_pending_ = false;
    std::atomic<bool> fired_{false}, stop_{false};
    std::thread thread_;
};


TEST_F(Road, AnAlertReachesTheVirtualSignOnceAndLaterAlertsAddOrReplaceLines) {
    start_engine();
    // The hardware sync built the virtual sign and opened it: the desktop
    // shows the sign window chosen last.
    ASSERT_TRUE(testsupport::eventually([] {
        std::lock_guard g(g_desktop.lock);
        return g_desktop.chosen_sign >= 1;
    }));
    EXPECT_TRUE(server_.wait_log("node ROOM101: sync requested", 1, 30000)) << server_.log();

    tool({"alert", "--db", db_, "--node", "ROOM101", "--text", "LOCKDOWN: stay in your room",
          "--sound", "O", "--fg", "65280", "--bg", "16777215"});
    ASSERT_TRUE(wait_shown(1));
    const Shown first = shown(0);
    EXPECT_EQ(first.letters, "1O");  // line 1, then the sound letter
    EXPECT_EQ(first.flags, 1 | 4);
    EXPECT_EQ(first.lines, std::vector<std::string>{"1LOCKDOWN: stay in your room"});
    EXPECT_GT(first.sound_option, 0);
    {
        std::lock_guard g(g_desktop.lock);
        EXPECT_EQ(g_desktop.text_colour, 65280);
        EXPECT_EQ(g_desktop.background, 16777215);
    }

    // A second slot adds a line; the first line is kept in the table.
    tool({"alert", "--db", db_, "--node", "ROOM101", "--text", "Hall B is clear", "--slot", "2"});
    ASSERT_TRUE(wait_shown(2));
    // The first alert came once: the next display is the second alert's.
    const Shown second = shown(1);
    EXPECT_EQ(second.letters, "2");
    EXPECT_EQ(second.lines, std::vector<std::string>{"2Hall B is clear"});

    // The same slot again replaces its line; a colour outside the palette
    // falls back to red on black.
    tool({"alert", "--db", db_, "--node", "ROOM101", "--text", "All clear", "--slot", "1", "--fg",
          "123"});
    ASSERT_TRUE(wait_shown(3));
    const Shown third = shown(2);
    EXPECT_EQ(third.letters, "1");
    EXPECT_EQ(third.lines, std::vector<std::string>{"1All clear"});
    {
        std::lock_guard g(g_desktop.lock);
        EXPECT_EQ(g_desktop.text_colour, 255);
        EXPECT_EQ(g_desktop.background, 0);
    }
    EXPECT_EQ(shown_count(), 3u);
    EXPECT_TRUE(enginetest::logged("ENCRYPTED"));
    EXPECT_FALSE(enginetest::logged("UNKNOWN command"));

    // Stopping the thread ends it while it waits on the server.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(RequestBannerThreadExit(GetBannerEvent(kBannerStopEvent), nullptr), 1);
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, std::chrono::seconds(5));  // generous: the stop cuts the held poll short
    EXPECT_EQ(BannerThreadExists(), 0);
    std::printf("stop took %lld ms\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

// The server learns that a record arrived only from the node's next request.
// When that request never reaches it (the server killed in between, or the
// request corrupted on its way), the record is handed out again after the
// reconnect: the node recognises it and shows it once; nothing is lost.
class RoadCut : public Road, public ::testing::WithParamInterface<CuttingProxy::Cut> {};

TEST_P(RoadCut, ARecordDeliveredAgainAfterALostConfirmationIsShownOnce) {
    const bool kill = GetParam() == CuttingProxy::Cut::kill_server;
    CuttingProxy proxy(server_.port(), GetParam(), [this] { server_.kill_with(SIGKILL); });
    ASSERT_GT(proxy.port(), 0);
    start_engine(proxy.port());
    ASSERT_TRUE(server_.wait_log("node ROOM101: sync requested", 1, 30000)) << server_.log();

    tool({"alert", "--db", db_, "--node", "ROOM101", "--text", "Evacuate wing A"});
    ASSERT_TRUE(wait_shown(1));
    ASSERT_TRUE(testsupport::eventually([&] { return proxy.fired(); }));
    if (kill) ASSERT_TRUE(server_.restart());
    // The record comes again and is recognised.
    ASSERT_TRUE(testsupport::eventually([] { return enginetest::logged("already carried out"); }))
        << server_.log();
    if (!kill)
        EXPECT_NE(server_.log().find("not confirmed, it stays queued"), std::string::npos)
            << server_.log();

    // Nothing lost: a later alert arrives, and the queue empties.
    tool({"alert", "--db", db_, "--node", "ROOM101", "--text", "Wing A is clear", "--slot", "2"});
    ASSERT_TRUE(wait_shown(2));
    EXPECT_EQ(shown(1).lines, std::vector<std::string>{"2Wing A is clear"});
    EXPECT_TRUE(testsupport::eventually([&] {
        const auto q = servertest::run_tool({"queue", "--db", db_});
        return q.out.find("0 record(s) queued") != std::string::npos;
    }));
    EXPECT_EQ(shown_count(), 2u);
    EXPECT_EQ(shown(0).lines, std::vector<std::string>{"1Evacuate wing A"});
}

INSTANTIATE_TEST_SUITE_P(Cuts, RoadCut,
                         ::testing::Values(CuttingProxy::Cut::kill_server,
                                           CuttingProxy::Cut::corrupt_next));

// A node's Alpha sign on a serial line (a pty standing in for COM1): a run
// sequence queued with the operator's send command reaches the sign through
// the running engine as one "E.SL" frame.
TEST_F(Road, ARunSequenceSentToANodesAlphaSignReachesItsLine) {
    testsupport::PtyPair line;
    enginetest::write_config("COM1_DEVICE " + line.port_path() + "\n");
    testsupport::FakeAlphaSign alpha(line);
    tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "ALPHA215C ", "--set",
          "dhc_comm_port=00", "--set", "dhc_atch_dev_adr=05", "--set", "dhc_deviceid=LOBBY"});
    start_engine();
    EXPECT_TRUE(server_.wait_log("node ROOM101: sync requested", 1, 30000)) << server_.log();
    ASSERT_TRUE(
        testsupport::eventually([] { return enginetest::logged("load_hardware returns LOBBY"); }));

    tool({"send", "--db", db_, "--code", "VB", "--device", "LOBBY", "--set", "dwc_message_type=8",
          "--set", "dwc_sequence=ABC"});
    ASSERT_TRUE(testsupport::eventually([&] { return !alpha.frames_with("E.SL").empty(); }))
        << server_.log();
    const auto frames = alpha.frames_with("E.SL");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].text,
              "Z05\x02"
              "E.SLABC");
    EXPECT_FALSE(enginetest::logged("UNKNOWN command"));
}

// A sign behind a terminal-server port where nothing listens yet: the
// node's connect fails, the server hears the sign's system alert and that it
// is not connected; a failure within the alert interval raises no second
// alert; once the port listens, the node's retry a minute later (on the
// engine's clock) opens it and the server hears it is connected.
TEST_F(Road, ASignThatCannotBeReachedAlertsOnceAndIsReopenedAMinuteLater) {
    enginetest::RefusingPort terminal_server;
    const auto added = servertest::run_tool(
        {"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "ALPHA215C ", "--set",
         "dhc_terminal_server_ip=127.0.0.1", "--set",
         "dhc_terminal_server_port=" + terminal_server.port(), "--set", "dhc_deviceid=LOBBY"});
    ASSERT_EQ(added.status, 0) << added.err;
    long recno = 0;
    ASSERT_EQ(std::sscanf(added.out.c_str(), "device %ld", &recno), 1) << added.out;
    const std::string device = "device " + std::to_string(recno);

    // The port layer's closing of the sign's port is logged under this label:
    // each failed connect shows as one line.
    std::ofstream(std::string(get_home_directory(nullptr, 0)) + "/tgbanner.diagnostic.level")
        << "LABEL=device_status\n";
    const std::string closed = "HardwareDisablePort() deviceid=LOBBY";
    platform::clock_set_fake(1'797'260'645);
    start_engine();
    ASSERT_TRUE(server_.wait_log(device + ": SYSTEM ALERT SIGN             ", 1, 30000))
        << server_.log();
    ASSERT_TRUE(server_.wait_log(device + " is not connected", 1, 30000)) << server_.log();

    // Another minute with the port still refused: the retry fails again,
    // quietly (the alert stays raised; the state is unchanged).
    const int failures = enginetest::count_logged(closed);
    EXPECT_GE(failures, 1);
    platform::clock_advance_ms(61'000);
    ASSERT_TRUE(
        testsupport::eventually([&] { return enginetest::count_logged(closed) > failures; }));

    terminal_server.start_listening();
    platform::clock_advance_ms(61'000);
    ASSERT_TRUE(server_.wait_log(device + " is connected", 1, 30000)) << server_.log();
    EXPECT_TRUE(
        testsupport::eventually([] { return enginetest::logged("Port now active on ID:'LOBBY"); }));
    EXPECT_FALSE(server_.wait_log(device + ": SYSTEM ALERT", 2, 200)) << server_.log();
    EXPECT_FALSE(server_.wait_log(device + " is not connected", 2, 50)) << server_.log();

    // The reopened sign takes the next command: a run sequence sent to it
    // by its id reaches the terminal server's line as one frame. (The sync
    // the reopen asked for rebuilds the device, which connects afresh: every
    // connection that comes in is read.)
    tool({"send", "--db", db_, "--code", "VB", "--device", "LOBBY", "--set", "dwc_message_type=8",
          "--set", "dwc_sequence=ABC"});
    std::vector<int> lines;
    std::string received;
    EXPECT_TRUE(testsupport::eventually([&] {
        if (const int fd = terminal_server.accept_connection(0); fd >= 0) lines.push_back(fd);
        for (int fd : lines) {
            char buf[512];
            const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) received.append(buf, size_t(n));
        }
        return received.find("E.SLABC") != std::string::npos;
    })) << received;
    for (int fd : lines) close(fd);
}

// A "VB" text frame built once with address "00" reaches the node's Alpha
// sign with the sign's own address in its head.
TEST_F(Road, AnAlphaTextFrameArrivesWithTheSignsAddress) {
    testsupport::PtyPair line;
    enginetest::write_config("COM1_DEVICE " + line.port_path() + "\n");
    testsupport::FakeAlphaSign alpha(line);
    tool({"device", "add", "--db", db_, "--node", "ROOM101", "--kind", "ALPHA215C ", "--set",
          "dhc_comm_port=00", "--set", "dhc_atch_dev_adr=x1C", "--set", "dhc_deviceid=LOBBY"});
    start_engine();
    ASSERT_TRUE(
        testsupport::eventually([] { return enginetest::logged("load_hardware returns LOBBY"); }));
    tool({"send", "--db", db_, "--code", "VB", "--device", "LOBBY", "--text",
          "\x01Z00\x02"
          "AAFIRE DRILL AT NOON\x04",
          "--set", "dwc_message_type=4"});
    ASSERT_TRUE(testsupport::eventually([&] { return !alpha.frames_with("FIRE DRILL").empty(); }))
        << server_.log();
    EXPECT_EQ(alpha.frames_with("FIRE DRILL")[0].text,
              "Z1C\x02"
              "AAFIRE DRILL AT NOON");
}

}  // namespace
