// The drivers' waits on the banner thread end on the desktop's Stop: the CEC
// client that never ends, the wait for a player that outlives its kill,
// downloads and device requests to a server that never answers, and the
// command API's greeting that never comes. Each against its silent fake,
// the Stop coming at once and once the thread sleeps in the wait.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "drivers/links/client_api.h"
#include "drivers/links/device_http.h"
#include "drivers/media/display_control.h"
#include "drivers/media/kiosk_browser.h"
#include "tests/drivers/drivers_fixture.h"
#include "tests/engine/banner_stop.h"
#include "tests/support/recording_spawner.h"

namespace {

using stoptest::Moment;

std::string g_text;
std::string g_port;

class DriverStop : public driverstest::DriversTest {
  protected:
    void check(void (*body)()) {
        for (Moment m : {Moment::at_once, Moment::in_the_wait}) {
            SCOPED_TRACE(stoptest::moment_name(m));
            stoptest::expect_stopped_inside(stoptest::run_and_stop(body, m));
        }
    }
};

TEST_F(DriverStop, EveryWaitOfTheDriversEndsOnTheStop) {
    enginetest::RefusingPort silent;  // takes connections into its queue, never answers
    silent.start_listening();
    g_port = silent.port();
    {
        SCOPED_TRACE("a CEC client that never ends");
        const std::string program = root.file("bin/cec-client");
        root.write("bin/cec-client", "#!/bin/sh\nexec sleep 600\n");
        ::chmod(program.c_str(), 0755);
        configure("TGBANNER_CEC_CLIENT_PROGRAM " + program + "\n");
        check([] {
            char reply[100];
            CECSendCommand("scan", reply, 100);
        });
    }
    {
        SCOPED_TRACE("a download from a server that never answers");
        g_text = "http://127.0.0.1:" + g_port + "/~tollgar/multimedia/show.ppt";
        check([] { BannerDownloadFile(g_text.c_str(), "/home/tollgar/show.ppt", 30000); });
    }
    {
        SCOPED_TRACE("a device request that is never answered");
        check([] { devicehttp::get("127.0.0.1", g_port, "/status", 500); });
    }
    {
        SCOPED_TRACE("the command API's greeting that never comes");
        configure("API_PORT " + g_port + "\nWINRSH_SERVER server 127.0.0.1\n");
        check([] { HardwareSendInformationToClientAPI("SEND\n", 0, 1, nullptr); });
        configure("");
    }
}

// A player of this user that outlives its kill holds the wait until the
// kill tool's time-out; the Stop ends it. (The kill tool is only recorded
// here, so the player lives on.)
TEST_F(DriverStop, TheWaitForAPlayerToEndEndsOnTheStop) {
    const pid_t player = driverstest::start_named_player("firefox");
    ASSERT_GT(player, 0);
    testsupport::RecordingSpawner spawner;
    check([] { BannerKillPlayerPrograms(); });
    driverstest::end_player(player);
}

// The display port's lock file held by a live process (ours, here): the
// waiter pauses until it goes; a Stop ends the wait, and the threads' lock
// it had taken is let go, so the next exchange is not shut out for ever.
TEST_F(DriverStop, AStopInTheDisplayPortLockLetsTheLockGo) {
    root.write("tmp/LCK.ttyS0", std::to_string(getpid()));
    check([] { tgirblast_block_port("LCK.ttyS0", 2); });
    std::remove(root.file("tmp/LCK.ttyS0").c_str());
    std::atomic<bool> taken{false};
    std::thread next([&] {
        taken = tgirblast_block_port("LCK.ttyS0", 2) == 0;
        tgirblast_block_port("LCK.ttyS0", 3);
    });
    const bool done = testsupport::eventually([&] { return taken.load(); });
    EXPECT_TRUE(done);
    if (done)
        next.join();
    else
        next.detach();  // shut out for ever: the failure above says so
}

}  // namespace
