// Every wait of the banner thread ends on the desktop's Stop: one row per
// wait, each against a fake that never answers (or never stops talking), the
// Stop coming at once and once the thread sleeps in the wait; the thread
// ends inside the wait while the engine's clock stands still.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "database/tables/system/wtc.h"
#include "drivers/contacts/contact_modules.h"
#include "drivers/paging/transmitter_paging.h"
#include "engine/hardware/hardware_list.h"
#include "engine/inputs/device_monitors.h"
#include "engine/inputs/input_reader.h"
#include "engine/inputs/monitor_command.h"
#include "engine/node/node_dispatch.h"
#include "engine/node/node_loop.h"
#include "engine/node/port_checks.h"
#include "engine/paging/paging_command.h"
#include "engine/ports/contact_outputs.h"
#include "engine/ports/device_ports.h"
#include "engine/state/banner_config.h"
#include "engine/state/engine_clock.h"
#include "foundation/sockets.h"
#include "tests/engine/banner_stop.h"
#include "tests/engine/node_fixture.h"
#include "tests/support/fake_tcp_unit.h"
#include "tests/support/fake_transmitter.h"
#include "tests/support/loopback_listen.h"

namespace {

using stoptest::Moment;
using testsupport::FakeTcpUnit;

// What a row's body works on, set by its set-up on the test's thread.
_hardware* g_device = nullptr;
int g_fd = -1;
std::string g_port;

// A device end that keeps sending bytes without a line end until it goes.
class Chatter {
  public:
    explicit Chatter(int fd)
        : thread_([this, fd] {
              const std::string bytes(32, 'x');
              while (!stop_) {
                  (void)!::write(fd, bytes.data(), bytes.size());
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          }) {}
    ~Chatter() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class BannerStop : public nodetest::NodeTest {
  protected:
    void SetUp() override {
        NodeTest::SetUp();
        moxa_script_mode_reset();
        transmitter_paging_reset();
        g_device = nullptr;
    }
    void TearDown() override {
        for (int fd : sockets_) ::close(fd);
        moxa_script_mode_reset();
        NodeTest::TearDown();
    }
    // A program under the test root that never ends by itself.
    std::string endless(const std::string& path) {
        root.write(path, "#!/bin/sh\nexec sleep 600\n");
        ::chmod(root.file(path).c_str(), 0755);
        return root.file(path);
    }
    // The work-queue record of a node command, queued for the banner thread.
    void queue_command(const char* code) {
        command(code);
        ASSERT_GT(queue_current(), 0);
    }
    _hardware* unit(const char* kind, const char* id, const char* address) {
        _hard h = devicetest::record(kind, "ROOM101", id);
        devicetest::put(h.atch_dev_adr, int(sizeof h.atch_dev_adr), address);
        devicetest::put(h.terminal_server_ip, int(sizeof h.terminal_server_ip), "127.0.0.1");
        return add(h, 1);
    }
    // A socket whose peer stays silent (both ends closed at the end).
    int silent_socket() {
        int pair[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        sockets_.push_back(pair[1]);
        return pair[0];
    }
    std::vector<int> sockets_;
    void check(void (*body)(),
               std::initializer_list<Moment> moments = {Moment::at_once, Moment::in_the_wait}) {
        for (Moment m : moments) {
            SCOPED_TRACE(stoptest::moment_name(m));
            stoptest::expect_stopped_inside(stoptest::run_and_stop(body, m));
        }
    }
};

// The waits of the node commands and the device checks, against fakes that
// never answer: each row is one wait that a silent device used to hold.
TEST_F(BannerStop, EveryWaitOfTheBannerThreadEndsOnTheStop) {
    {
        SCOPED_TRACE("a unit's answer");
        g_fd = silent_socket();
        sockets_.push_back(g_fd);
        check([] {
            char answer[20];
            port_read_answer(g_fd, answer, 20, 5000, 110);
        });
    }
    {
        SCOPED_TRACE("a camera's answer");
        _hardware* camera = add(devicetest::record("CAMERA    ", "ROOM101", "CAM1"), 5);
        camera->connection_state = 1;
        camera->connect_deadline = int32_t(banner_monotonic_seconds()) + 3600;
        camera->port_handle = silent_socket();
        g_device = camera;
        check([] { BannerMonitorCamera(g_device); });
    }
    {
        SCOPED_TRACE("an IP device's connect");
        testsupport::FullListener off;
        g_port = std::to_string(off.port());
        check([] { SystemSocketConnect("unit", "127.0.0.1", g_port.c_str(), 5); });
    }
    {
        SCOPED_TRACE("a Moxa module's REST reply");
        root.write("etc/tollgar/use_adcmoxa_script", "1");
        root.write("etc/tollgar/use_adc_moxa_script", "0");
        moxa_script_mode_reset();
        FakeTcpUnit moxa(FakeTcpUnit::http(""), false);  // takes the request, never answers
        configure("MOXA_REST_PORT " + moxa.port_text() + "\n");
        g_device = unit("DR MOXAOUT", "MOXA3", "3");
        check([] {
            int found = 0;
            BannerMoxaCommand(2, g_device, 1, &found, nullptr, 0);
        });
        std::remove(root.file("etc/tollgar/use_adcmoxa_script").c_str());
        moxa_script_mode_reset();
        configure("");
    }
    {
        SCOPED_TRACE("a Moxa script that never ends");
        endless("home/tollgar/bin/adcmoxa.sh");
        g_device = unit("DD MOXAIN ", "MOXA IN", "1");
        check([] {
            int states[20] = {};
            BannerMoxaCommand(1, g_device, 0, nullptr, states, 20);
        });
    }
    {
        SCOPED_TRACE("the CAP page fetch");
        enginetest::RefusingPort silent;  // listens, never answers
        silent.start_listening();
        g_port = "http://127.0.0.1:" + silent.port() + "/";
        check([] { cap_page_answers(g_port.c_str()); });
    }
    {
        SCOPED_TRACE("the contact pacing");
        check([] {
            node_loop_state.contact_polling = 1;
            node_loop_state.contact_devices = 1;
            node_loop_state.contact_skip = 0;
            banner_periodic_device_checks(1);
        });
    }
}

// "tr" lists the video controls through a program that may never end, and
// "sm" waits for the monitor program to remove the service.
TEST_F(BannerStop, NodeCommandsWaitingForProgramsEndOnTheStop) {
    const std::string lister = endless("bin/v4l2-ctl");
    const std::string monitor = endless("bin/tgmon");
    configure("APPLIANCE_V4L2_CTL " + lister + "\nMONITOR_PROGRAM " + monitor + "\n");
    for (const char* code : {"tr", "sm"}) {
        SCOPED_TRACE(code);
        for (Moment m : {Moment::at_once, Moment::in_the_wait}) {
            SCOPED_TRACE(stoptest::moment_name(m));
            queue_command(code);
            stoptest::expect_stopped_inside(
                stoptest::run_and_stop([] { banner_dispatch_node_command(0); }, m));
        }
    }
}

// A serial input that keeps sending without a line end: the reading looks at
// the stop while bytes keep coming, so the node loop ends at once.
TEST_F(BannerStop, ASerialInputThatNeverStopsTalkingEndsOnTheStop) {
    _hard h = devicetest::record("RS232 IN  ", "ROOM101", "PANEL");
    devicetest::put(h.atch_dev_adr, int(sizeof h.atch_dev_adr), "1");
    g_device = add(h, 21);
    g_device->verify = 0;
    ASSERT_GE(BannerOpenPort(g_device, 1), 0);
    Chatter chatter(pty.device());
    check(
        [] {
            char buffer[6000];
            long record = 0;
            int count = 0, flag = 0, bytes = 0;
            // The node loop's passes; each call reads a buffer's worth at
            // most. Only the stop ends them: a bounded number of passes
            // could all run before a loaded machine delivers the stop. The
            // real-time bound is there so that a missed stop fails the row
            // instead of hanging the suite.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (std::chrono::steady_clock::now() < give_up)
                BannerCheckNewData(int(g_device->kind), buffer, sizeof buffer, &record, 0, &count,
                                   &flag, &bytes, 0);
        },
        {Moment::at_once});
}

// A paging encoder whose single-page queue never empties, and a JTech
// transmitter in its pause after a page.
TEST_F(BannerStop, PagingWaitsEndOnTheStop) {
    const char kQueued[] = "\x01\x06V1,1,1,0\x04";  // one page still queued
    configure("BANNER_SINGLE_PAGE_QUEUE 1\n");
    transmitter_paging_reset();
    for (const char* code : {"POCSAG TRN", "JTECH TRN "}) {
        SCOPED_TRACE(code);
        banner_free_hardware();
        g_device = add(devicetest::record(code, "ROOM101", "TX1"), 40);
        g_device->verify = 0;
        ASSERT_GE(BannerOpenPort(g_device, 1), 0);
        testsupport::FakeTransmitter encoder(pty.device(), [&](std::string& unread) {
            const size_t end = unread.find_first_of("\x04\r");
            if (end == std::string::npos) return std::string();
            unread.erase(0, end + 1);
            return std::string(kQueued);
        });
        for (Moment m : {Moment::at_once, Moment::in_the_wait}) {
            SCOPED_TRACE(stoptest::moment_name(m));
            stoptest::expect_stopped_inside(stoptest::run_and_stop(
                [] {
                    banner_send_page(g_device, "{1HELLO", "PIN1", "FROM1", "1234", 301, 0, 512, 0,
                                     0, 0, 0);
                },
                m));
        }
    }
}

}  // namespace
