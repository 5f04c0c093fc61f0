#include "engine/banner_main.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/banner_config.h"
#include "engine/banner_thread.h"
#include "engine/pending_h7.h"
#include "foundation/banner_events.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/paths.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/pty_pair.h"

namespace {

using enginetest::asleep;
using enginetest::desktop;
using enginetest::eventually;
using enginetest::logged;

class BannerMain : public enginetest::EngineTest {
  protected:
    void TearDown() override {
        if (BannerThreadExists()) stop();
        EngineTest::TearDown();
    }
    static void start(std::vector<const char*> entries) {
        ASSERT_EQ(CreateBannerThread(int(entries.size()), entries.data()), 1);
        ASSERT_EQ(ResumeBannerThread(), 1);
    }
    static int stop() { return RequestBannerThreadExit(GetBannerEvent(kBannerStopEvent), nullptr); }
    static bool banner_asleep() { return asleep(pending_h7().banner_tid); }
};

// ---- reconnecting ----

TEST_F(BannerMain, FailedConnectWaitsTheConfiguredDelayPlusAHundredMilliseconds) {
    struct Case {
        const char* config;
        int64_t delay_ms;
    };
    for (const Case& c : {Case{"", 15'100}, Case{"TGBANNER_ERROR_DELAY_RECONNECT 0\n", 100},
                          Case{"TGBANNER_ERROR_DELAY_RECONNECT 3\n", 3'100},
                          Case{"TGBANNER_ERROR_DELAY_RECONNECT -7\n", 100}}) {
        SCOPED_TRACE(c.config);
        enginetest::write_config(c.config);
        pending_h7_reset();
        pending_h7().connect_result = 1;
        start({"-server_ip", "127.0.0.1"});
        ASSERT_TRUE(eventually([] { return pending_h7().connects == 1; }));
        ASSERT_TRUE(banner_asleep());
        // Cleaned up before the wait.
        EXPECT_EQ(pending_h7().lost_shown, 1);
        EXPECT_EQ(pending_h7().databases_closed, 1);
        platform::clock_advance_ms(c.delay_ms - 1);
        ASSERT_TRUE(banner_asleep());
        EXPECT_EQ(pending_h7().connects, 1);
        platform::clock_advance_ms(1);
        ASSERT_TRUE(eventually([] { return pending_h7().connects == 2; }));
        ASSERT_EQ(stop(), 1);
    }
}

TEST_F(BannerMain, LostLinkOrFailingNodeLoopReconnectsAtOnce) {
    for (int failing_result : {0, -1}) {
        SCOPED_TRACE(failing_result);
        pending_h7_reset();
        static int s_result;
        s_result = failing_result;
        // First pass: the link drops (or the loop fails); later passes wait for the socket.
        pending_h7().node_loop_hook = [] {
            if (pending_h7().node_loops == 1) {
                if (s_result == 0) pending_h7().link_failed = 1;
                pending_h7().node_loop_result = s_result;
            } else {
                pending_h7().node_loop_result = 0;
                WaitForBannerEvent(2, 2000);
            }
        };
        start({"-server_ip", "127.0.0.1"});
        ASSERT_TRUE(eventually([] { return pending_h7().node_loops == 2; }));
        EXPECT_EQ(pending_h7().connects, 2);  // no clock advance was needed
        EXPECT_EQ(pending_h7().lost_shown, 1);
        EXPECT_EQ(pending_h7().hardware_freed, 1);
        EXPECT_EQ(pending_h7().syncs, 2);
        ASSERT_EQ(stop(), 1);
    }
}

TEST_F(BannerMain, StopDuringTheReconnectWaitEndsTheThreadPromptly) {
    pending_h7().connect_result = 1;
    start({"-server_ip", "127.0.0.1"});
    ASSERT_TRUE(eventually([] { return pending_h7().connects == 1; }));
    ASSERT_TRUE(banner_asleep());
    const int64_t before = platform::clock_monotonic_ms();
    EXPECT_EQ(stop(), 1);
    EXPECT_EQ(platform::clock_monotonic_ms(), before);
    EXPECT_EQ(pending_h7().connects, 1);
    EXPECT_TRUE(logged("WAIT_OBJECT_O received"));
    EXPECT_TRUE(logged("Banner thread peacefully terminated."));
}

TEST_F(BannerMain, FailedEngineStartReconnectsAfterTheDelay) {
    pending_h7().banner_init_result = 1;
    start({"-server_ip", "127.0.0.1"});
    ASSERT_TRUE(eventually([] { return pending_h7().banner_inits == 1; }));
    ASSERT_TRUE(banner_asleep());
    EXPECT_EQ(pending_h7().node_loops, 0);
    EXPECT_EQ(pending_h7().connects, 1);
    platform::clock_advance_ms(15'100);
    ASSERT_TRUE(eventually([] { return pending_h7().connects == 2; }));
}

TEST_F(BannerMain, ConnectionRunsTheStatesInOrder) {
    start({"-server_ip", "127.0.0.1", "-p"});
    ASSERT_TRUE(eventually([] { return pending_h7().node_loops == 1; }));
    EXPECT_EQ(pending_h7().first_packets_sent, 1);
    EXPECT_EQ(pending_h7().banner_inits, 1);
    EXPECT_EQ(pending_h7().syncs, 1);
    EXPECT_EQ(pending_h7().board_inits, 0);
    EXPECT_EQ(pending_h7().route_reloads, 1);  // the configuration was loaded
    EXPECT_EQ(program_type, 1024);
    EXPECT_STREQ(banner_server_version, "05.00.32");
    EXPECT_TRUE(logged("tgbanner version 05.00.32 (started on ROOM101)"));
    const std::string name = log_get_name();
    EXPECT_EQ(name.substr(name.size() - 25), "/log/tgbanner.ROOM101.log");
}

TEST_F(BannerMain, DatabaseNodeRedisplaysUnlessSkipActive) {
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        pending_h7_reset();
        pending_h7().database_node = 1;
        if (skip)
            start({"-server_ip", "127.0.0.1", "-skip_active"});
        else
            start({"-server_ip", "127.0.0.1"});
        ASSERT_TRUE(eventually([] { return pending_h7().banner_inits == 1; }));
        ASSERT_TRUE(banner_asleep());  // the node loop is not run: it pauses, no spinning
        EXPECT_EQ(pending_h7().syncs, 0);
        EXPECT_EQ(pending_h7().board_inits, skip ? 0 : 1);
        EXPECT_EQ(pending_h7().node_loops, 0);
        ASSERT_EQ(stop(), 1);
    }
}

// ---- version mismatch ----

TEST_F(BannerMain, UpdateRequestSendsTheNoticeCleansUpAndWaitsForTheStop) {
    namespace fs = std::filesystem;
    const std::string home = get_home_directory(nullptr, 0);
    fs::create_directories(home + "/electron-kiosk-win32-x64/app");
    std::ofstream(home + "/electron-kiosk-win32-x64/app/main.js") << "x";
    std::ofstream(home + "/update.tar") << "x";
    std::ofstream(home + "/keep.txt") << "x";
    start({"-server_ip", "127.0.0.1", "-tgupdate"});
    ASSERT_TRUE(eventually([] { return desktop().version_mismatch == 1; }));
    ASSERT_TRUE(banner_asleep());  // waiting for the desktop's stop, not in the notice
    ASSERT_EQ(pending_h7().packets_sent.size(), 1u);
    EXPECT_EQ(pending_h7().packets_sent[0],
              std::string("-1 TGUPDATE=1 NODE=\"ROOM101\" IP=\"127.0.0.1\" ") + '\0');
    EXPECT_TRUE(logged("tgbanner software versions do not match '05.00.32' and '05.00.32'."));
    EXPECT_GE(pending_h7().disconnects, 1);
    EXPECT_EQ(pending_h7().first_packets_sent, 0);
    EXPECT_FALSE(fs::exists(home + "/electron-kiosk-win32-x64"));
    EXPECT_FALSE(fs::exists(home + "/update.tar"));
    EXPECT_TRUE(fs::exists(home + "/keep.txt"));
    // The desktop's stop ends the thread at once.
    const int64_t before = platform::clock_monotonic_ms();
    EXPECT_EQ(stop(), 1);
    EXPECT_EQ(platform::clock_monotonic_ms(), before);
    EXPECT_EQ(pending_h7().connects, 1);
}

TEST_F(BannerMain, UninstallFromTheNodeLoopRunsTheTailOnTheNextCycle) {
    pending_h7().node_loop_hook = [] { banner_version_mismatch_mode = 2; };
    start({"-server_ip", "127.0.0.1"});
    ASSERT_TRUE(eventually([] { return desktop().version_mismatch == 1; }));
    EXPECT_EQ(talvik_link_mode, 0);
    EXPECT_GE(pending_h7().databases_closed, 1);
    EXPECT_EQ(pending_h7().node_loops, 1);
    EXPECT_EQ(stop(), 1);
}

TEST_F(BannerMain, DifferentServerVersionCountsAsEqual) {
    pending_h7().server_version = "05.00.31";
    start({"-server_ip", "127.0.0.1"});
    ASSERT_TRUE(eventually([] { return pending_h7().node_loops == 1; }));
    EXPECT_EQ(desktop().version_mismatch, 0);
    EXPECT_STREQ(banner_server_version, "05.00.31");
}

// ---- start-up ----

TEST_F(BannerMain, OptionWithoutItsValueEndsTheMainWithAFailure) {
    BuildBannerWaitSets();
    for (std::vector<const char*> entries :
         {std::vector<const char*>{"-config"}, std::vector<const char*>{"-debug", "-syncrecord"},
          std::vector<const char*>{"-debug", "-company"}}) {
        EXPECT_EQ(tgbanner_main(int(entries.size()), entries.data()), -1);
        EXPECT_EQ(pending_h7().connects, 0);
    }
    EXPECT_TRUE(logged("Invalid arguments for -config"));
    ClearBannerWaitSets();
}

TEST_F(BannerMain, SyncDeviceIdJoinsTheLogNameAndSyncRecordFirstIsNotSeen) {
    start({"-syncrecord", "-debug", "-syncdeviceid", "kiosk 3"});
    ASSERT_TRUE(eventually([] { return pending_h7().node_loops == 1; }));
    const std::string name = log_get_name();
    EXPECT_NE(name.find("log/tgbanner.ROOM101.kiosk 3.log"), std::string::npos) << name;
    EXPECT_EQ(banner_sync_mode, 0);
    EXPECT_EQ(banner_debug_count, 1);
}

TEST_F(BannerMain, NodeNameUnfitForAFileNameGivesThePlainLogName) {
    pending_h7().node_name = "../../etc";
    start({"-server_ip", "127.0.0.1"});
    ASSERT_TRUE(eventually([] { return pending_h7().node_loops == 1; }));
    const std::string name = log_get_name();
    EXPECT_EQ(name.substr(name.size() - 17), "/log/tgbanner.log") << name;
}

TEST_F(BannerMain, MonitorLogsAreCopiedIntoTheLogAndDeleted) {
    const std::string home = get_home_directory(nullptr, 0);
    {
        std::ofstream(home + "/tgmon.txt") << "line one  \r\n\n \t\nline two\t\n";
        std::ofstream(home + "/tgsign.txt") << "sign line\n" << std::string(600, 'a') << "\n";
    }
    start({"-server_ip", "127.0.0.1"});
    ASSERT_TRUE(eventually([] { return pending_h7().node_loops == 1; }));
    EXPECT_TRUE(logged("- line one"));
    EXPECT_TRUE(logged("- line two"));
    EXPECT_TRUE(logged("- sign line"));
    // A long line comes in pieces, none lost.
    EXPECT_TRUE(logged("- " + std::string(499, 'a')));
    EXPECT_TRUE(logged("- " + std::string(101, 'a')));
    EXPECT_FALSE(std::filesystem::exists(home + "/tgmon.txt"));
    EXPECT_FALSE(std::filesystem::exists(home + "/tgsign.txt"));
}

TEST_F(BannerMain, SerialDebugReaderLogsThePortUntilStopped) {
    testsupport::PtyPair line;
    enginetest::write_config("COM1_DEVICE " + line.port_path() + "\n");
    start({"-comm1"});
    ASSERT_TRUE(eventually([] { return desktop().last_debug == 1; }));
    // Configuring the port may drop what came before it: send until it is seen.
    bool seen = false;
    for (int i = 0; i < 50 && !seen; ++i) {
        line.device_write("reading 42");
        seen = eventually([] { return logged("reading 42"); });
    }
    ASSERT_TRUE(seen);
    // Nothing more comes: the reader sleeps until data or the stop comes.
    const int64_t before = platform::clock_monotonic_ms();
    EXPECT_EQ(stop(), 1);
    EXPECT_EQ(platform::clock_monotonic_ms(), before);
    EXPECT_TRUE(logged("Banner thread peacefully terminated."));
    EXPECT_EQ(pending_h7().connects, 0);
}

}  // namespace
