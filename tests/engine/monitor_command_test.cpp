// The monitor connection command "mC" and the camera monitor: a device's
// change of state is reported once each way, kinds without a check are not
// reported, a pending contact device whose opening fails ends the pass, and
// a camera on a loopback port is checked in steps on the fake clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/tables/devices/hard.h"
#include "database/tables/system/wtc.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/inputs/device_monitors.h"
#include "engine/inputs/monitor_command.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_tcp_unit.h"
#include "tests/support/http_server.h"

using namespace devicetest;
using testsupport::FakeTcpUnit;

namespace {

class MonitorCommand : public DeviceTest {
  protected:
    int request(long record_number, long return_pid = 0) {
        _wtc* w = db_wtc_record();
        *w = _wtc{};
        std::memcpy(w->dwc_rec_type, "mC", 3);
        w->dwc_hard_recno = int32_t(record_number);
        w->dwc_return_pid = int32_t(return_pid);
        return banner_monitor_connection_command();
    }
    // The states of the "mC" reports queued so far.
    std::vector<int> reports() {
        std::vector<int> out;
        for (const _wtc& w : queued("mC")) out.push_back(w.dwc_flag);
        return out;
    }
};

TEST_F(MonitorCommand, ChangesAreReportedOnceEachWay) {
    _hardware* relay = add(record("WIRED DR  ", "ROOM101", "RELAY"), 5);
    ASSERT_NE(relay, nullptr);
    EXPECT_EQ(request(5), 1);  // opened: answering
    EXPECT_EQ(reports(), std::vector<int>({1}));
    EXPECT_EQ(queued("mC")[0].dwc_hard_recno, 5);
    // The port is lost and cannot be opened again: reported once, then only
    // the alert is raised.
    HardwareDisablePort(relay, 0, 0);
    configure("COM1_DEVICE /nonexistent/tty\n");
    EXPECT_EQ(request(5), 1);
    EXPECT_EQ(request(5), 1);
    EXPECT_EQ(reports(), std::vector<int>({1, 2}));
    // It answers again: reported connected once, the alert cleared.
    configure("");
    relay->next_connect = 0;
    EXPECT_EQ(request(5), 1);
    EXPECT_EQ(request(5), 1);
    EXPECT_EQ(reports(), std::vector<int>({1, 2, 1}));
}

TEST_F(MonitorCommand, UnknownRecordsUncheckedKindsAndTheEndOfACycle) {
    EXPECT_EQ(request(777), 1);  // consumed
    EXPECT_TRUE(reports().empty());
    // A kind without a check of its own: its port is opened (reported), and
    // once open it is not reported failed on every request.
    _hardware* intercom = add(record("AIPHONECCI", "ROOM101", "INTERCOM"), 6);
    ASSERT_NE(intercom, nullptr);
    EXPECT_EQ(request(6), 1);
    ASSERT_GE(intercom->port_handle, 0);
    EXPECT_EQ(request(6), 1);
    EXPECT_EQ(request(6), 1);
    EXPECT_EQ(reports(), std::vector<int>({1}));
    // Record 0 ends a cycle: answered to the requester.
    EXPECT_EQ(request(0, 4321), 1);
    const auto answers = queued("mC");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(std::string(answers[1].dwc_pid, 10), "      4321");
}

// A projector is checked by a connect that is closed again at once: one
// that answers is connected for the server, every check, and one that stops
// answering is disconnected once.
TEST_F(MonitorCommand, ProjectorThatAnswersItsCheckStaysConnected) {
    std::string port;
    {
        FakeTcpUnit projector(FakeTcpUnit::http(""), true);
        _hard h = record("EPSON PROJ", "ROOM101", "PROJ");
        put(h.terminal_server_ip, int(sizeof h.terminal_server_ip), "127.0.0.1");
        port = projector.port_text();
        put(h.terminal_server_port, int(sizeof h.terminal_server_port), port.c_str());
        _hardware* d = add(h, 9);
        ASSERT_NE(d, nullptr);
        for (int check = 0; check < 3; ++check) EXPECT_EQ(request(9), 1);
        EXPECT_EQ(d->port_handle, -1);
    }
    std::string states;
    for (const _wtc& w : queued("us")) states += char('0' + w.dwc_flag);
    EXPECT_EQ(states, "1");
    // Gone (nothing listens on its port any more).
    for (int check = 0; check < 2; ++check) EXPECT_EQ(request(9), 1);
    states.clear();
    for (const _wtc& w : queued("us")) states += char('0' + w.dwc_flag);
    EXPECT_EQ(states, "12");
    EXPECT_EQ(reports(), std::vector<int>({1, 2}));
}

TEST_F(MonitorCommand, PendingContactDeviceWhoseOpeningFailsEndsThePass) {
    _hard h = record("DR IPIO8 I", "ROOM101", "IPIO IN");
    put(h.terminal_server_ip, int(sizeof h.terminal_server_ip), "127.0.0.1");
    put(h.terminal_server_port, int(sizeof h.terminal_server_port),
        std::to_string(FakeTcpUnit(FakeTcpUnit::http(""), true).port()).c_str());
    _hardware* d = add(h, 7);
    ASSERT_NE(d, nullptr);
    d->connection_state = 1;
    d->port_handle = -1;
    EXPECT_EQ(request(7), -1);
    EXPECT_TRUE(reports().empty());
}

TEST_F(MonitorCommand, CameraTimeoutsReportOnceAndAnAnswerReportsAgain) {
    FakeTcpUnit camera(FakeTcpUnit::http("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"), true);
    _hard h = record("CAMERA    ", "ROOM101", "CAM1");
    put(h.terminal_server_ip, int(sizeof h.terminal_server_ip), "127.0.0.1");
    put(h.terminal_server_port, int(sizeof h.terminal_server_port), camera.port_text().c_str());
    _hardware* cam = add(h, 8);
    ASSERT_NE(cam, nullptr);
    const auto answer = [&] {
        BannerMonitorCamera(cam);
        ASSERT_EQ(cam->connection_state, 1);
        ASSERT_TRUE(testsupport::eventually([&] {
            BannerMonitorCamera(cam);
            return cam->connection_state == 0;
        }));
    };
    const auto time_out = [&] {
        BannerMonitorCamera(cam);
        ASSERT_EQ(cam->connection_state, 1);
        platform::clock_advance_ms(6000);
        BannerMonitorCamera(cam);
        EXPECT_EQ(cam->connection_state, 0);
        EXPECT_EQ(cam->port_handle, -1);
    };
    answer();
    EXPECT_EQ(reports(), std::vector<int>({1}));
    time_out();
    time_out();
    EXPECT_EQ(reports(), std::vector<int>({1, 2}));
    answer();
    EXPECT_EQ(reports(), std::vector<int>({1, 2, 1}));
    EXPECT_EQ(queued("mC")[2].dwc_hard_recno, 8);
}

// A media player's camera without an alternative address takes the media
// address of the player whose node name is the camera's address, and keeps
// it; one with an alternative address of its own keeps that.
TEST_F(MonitorCommand, MediaPlayerCameraTakesThePlayersMediaAddress) {
    _hard player = record("MMPC      ", "10.20.30.40", "PLAYER");
    put(player.multicast_ip, int(sizeof player.multicast_ip), "239.1.2.3");
    *db_hard_record() = player;
    ASSERT_GT(db_hard_add(), 0);
    _hard h = record("CAM USB   ", "ROOM101", "USBCAM");
    put(h.terminal_server_ip, int(sizeof h.terminal_server_ip), "10.20.30.40");
    _hardware* cam = add(h, 9);
    ASSERT_NE(cam, nullptr);
    BannerMonitorCamera(cam);
    EXPECT_EQ(std::string(cam->camera_address).substr(0, 9), "239.1.2.3");

    _hard other = record("CAM USB   ", "ROOM101", "USBCAM2");
    put(other.terminal_server_ip, int(sizeof other.terminal_server_ip), "10.20.30.41");
    _hardware* cam2 = add(other, 10);
    ASSERT_NE(cam2, nullptr);
    string_copy_max(cam2->camera_address, "10.1.1.1", int(sizeof cam2->camera_address));
    BannerMonitorCamera(cam2);
    EXPECT_STREQ(cam2->camera_address, "10.1.1.1");
    // No player on that node: none is taken.
    _hard third = record("CAM USB   ", "ROOM101", "USBCAM3");
    put(third.terminal_server_ip, int(sizeof third.terminal_server_ip), "10.20.30.42");
    _hardware* cam3 = add(third, 11);
    BannerMonitorCamera(cam3);
    EXPECT_STREQ(cam3->camera_address, "");
}

}  // namespace

namespace {

TEST(CapPage, OnlyAnHttpPageThatHoldsHtmlAnswers) {
    testsupport::HttpServer page([](const std::string&) {
        return testsupport::HttpReply::make(200, "<HTML><body>CAP</body></HTML>");
    });
    testsupport::HttpServer empty(
        [](const std::string&) { return testsupport::HttpReply::make(200, "{}"); });
    EXPECT_TRUE(cap_page_answers(("http://" + page.host() + "/cap").c_str()));
    EXPECT_FALSE(cap_page_answers(("http://" + empty.host() + "/cap").c_str()));
    EXPECT_FALSE(cap_page_answers(
        ("http://127.0.0.1:" + std::to_string(testsupport::HttpServer::unused_port())).c_str()));
    EXPECT_FALSE(cap_page_answers("file:///etc/passwd"));  // no other scheme is fetched
}

}  // namespace
