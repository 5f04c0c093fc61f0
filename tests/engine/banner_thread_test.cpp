// Starting and stopping the banner thread: one thread at most, the stop inside
// a wait, the ten-second give-up that blocks a restart, and the argument table.
#include "engine/node/banner_thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "database/link/client_sock.h"
#include "database/link/tio.h"
#include "engine/state/banner_config.h"
#include "engine/state/node_state.h"
#include "foundation/banner_events.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/wait.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/scripted_peer.h"

namespace {

using enginetest::asleep;
using enginetest::banner_tid;
using enginetest::connects;
using enginetest::count_logged;
using enginetest::eventually;
using enginetest::logged;
using enginetest::node_steps;

platform::Handle g_gate = platform::kNoHandle;

// A node loop that does not watch the stop: it waits on a gate of the test's own.
void ignore_stop() {
    platform::wait_event(g_gate, platform::kWaitForever);
}

class BannerThread : public enginetest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_gate = platform::event_create(true, false);
    }
    void TearDown() override {
        // Leave no banner thread behind for the next test.
        platform::event_set(g_gate);
        if (BannerThreadExists()) stop();
        platform::event_close(g_gate);
        peer_.reset();
        EngineTest::TearDown();
    }
    static int start(std::vector<const char*> entries) {
        const int created = CreateBannerThread(int(entries.size()), entries.data());
        if (created == 1) {
            EXPECT_EQ(ResumeBannerThread(), 1);
        }
        return created;
    }
    static int stop() { return RequestBannerThreadExit(GetBannerEvent(kBannerStopEvent), nullptr); }

    // Runs a stop on another thread; its result once it returns.
    struct AsyncStop {
        std::atomic<pid_t> tid{0};
        std::atomic<int> result{-5};
        std::thread thread;
        AsyncStop() {
            thread = std::thread([this] {
                tid = pid_t(gettid());
                result = stop();
            });
            eventually([this] { return tid != 0; });
        }
        ~AsyncStop() {
            if (thread.joinable()) thread.join();
        }
    };

    // Starts a thread that connects to a scripted peer and then waits in its node loop.
    void start_in_node_loop() {
        peer_ = std::make_unique<testsupport::ScriptedPeer>();
        peer_->handshake().start();
        const std::vector<std::string> args = peer_->client_args();
        std::vector<const char*> entries;
        for (const auto& a : args) entries.push_back(a.c_str());
        ASSERT_EQ(start(entries), 1);
        ASSERT_TRUE(eventually([] { return node_steps().node_loops >= 1; }));
        ASSERT_TRUE(asleep(banner_tid()));
    }
    // A start that fails to connect and stays in the reconnect wait.
    int start_refused() {
        const std::string port = refusing_.port();
        return start({"-server_ip", "127.0.0.1", "-port", port.c_str()});
    }

    std::unique_ptr<testsupport::ScriptedPeer> peer_;
    enginetest::RefusingPort refusing_;
};

TEST_F(BannerThread, WithoutOptionsTheThreadEndsAndTheStopAcknowledgesAtOnce) {
    ASSERT_EQ(CreateBannerThread(0, nullptr), 1);
    EXPECT_EQ(ResumeBannerThread(), 1);
    ASSERT_TRUE(eventually([] { return logged("Bad parameters passed to thread - exiting"); }));
    EXPECT_EQ(stop(), 1);
    EXPECT_TRUE(logged("Banner thread peaceful termination acknowledged."));
    EXPECT_EQ(BannerThreadExists(), 0);
    EXPECT_EQ(connects(), 0);
    // Nothing to stop now.
    EXPECT_EQ(stop(), 1);
    EXPECT_TRUE(logged("Banner thread not running"));
}

TEST_F(BannerThread, SecondStartIsRefusedWhileTheFirstRuns) {
    start_in_node_loop();
    EXPECT_EQ(start({"-debug"}), 0);
    EXPECT_TRUE(logged("Banner thread already running"));
    EXPECT_EQ(stop(), 1);
    EXPECT_EQ(BannerThreadExists(), 0);
    // After an acknowledged stop a new start is taken.
    EXPECT_EQ(start_refused(), 1);
}

TEST_F(BannerThread, StopWhileWaitingForTheSocketEndsTheThreadInsideTheWait) {
    start_in_node_loop();
    EXPECT_EQ(ClientSockGetState(), 1);
    const int loops = node_steps().node_loops;
    const int clock_before = int(platform::clock_monotonic_ms() % 1000000);
    EXPECT_EQ(stop(), 1);
    EXPECT_EQ(int(platform::clock_monotonic_ms() % 1000000), clock_before);  // no time-out ran
    EXPECT_TRUE(logged("Banner thread peacefully terminated."));
    EXPECT_EQ(node_steps().node_loops, loops);  // ended inside the wait, no further pass
    // The exit clean-up left the server: devices freed, disconnected, state closed.
    EXPECT_GE(banner_start_hooks().hardware_freed, 1);
    EXPECT_GE(enginetest::disconnects(), 1);
    EXPECT_EQ(ClientSockGetState(), 0);
    // The events were reset on the way out.
    EXPECT_FALSE(platform::event_is_set(GetBannerEvent(kBannerStopEvent)));
}

// A node loop that sends a table request and waits for its reply.
std::atomic<int> g_reply_result{-5};
void wait_for_a_reply() {
    tio_issue(1, 8, 2, nullptr, 0, 0);
    g_reply_result = tio_recv_result(nullptr, nullptr, 0);
}

TEST_F(BannerThread, StopWhileWaitingForAReplyEndsTheThreadInsideTheWait) {
    // The server reads the request and never answers.
    peer_ = std::make_unique<testsupport::ScriptedPeer>();
    peer_->handshake().read_message().start();
    node_steps().node_loop_hook = wait_for_a_reply;
    g_reply_result = -5;
    const std::vector<std::string> args = peer_->client_args();
    std::vector<const char*> entries;
    for (const auto& a : args) entries.push_back(a.c_str());
    ASSERT_EQ(start(entries), 1);
    // The identification and the request.
    ASSERT_TRUE(eventually([this] { return peer_->requests().size() == 2; }));
    ASSERT_TRUE(asleep(banner_tid()));
    const int64_t clock_before = platform::clock_monotonic_ms();
    EXPECT_EQ(stop(), 1);
    EXPECT_EQ(platform::clock_monotonic_ms(), clock_before);  // no time-out ran
    EXPECT_TRUE(logged("Banner thread peacefully terminated."));
    EXPECT_EQ(g_reply_result, -5);  // the wait never returned
    EXPECT_EQ(BannerThreadExists(), 0);
    node_steps().node_loop_hook = nullptr;
}

TEST_F(BannerThread, SecondStopReturnsAtOnceWhileTheFirstWaits) {
    node_steps().node_loop_hook = ignore_stop;
    start_in_node_loop();
    AsyncStop first;
    ASSERT_TRUE(eventually([] { return logged("Waiting up to ten seconds"); }));
    EXPECT_EQ(stop(), 1);
    EXPECT_TRUE(logged("Banner thread already stopping"));
    EXPECT_EQ(BannerThreadExists(), 1);
    EXPECT_EQ(first.result, -5);  // still waiting
    platform::event_set(g_gate);  // the loop returns and sees the stop at its next poll
    first.thread.join();
    EXPECT_EQ(first.result, 1);
    EXPECT_EQ(BannerThreadExists(), 0);
    EXPECT_TRUE(logged("WAIT_OBJECT_O received"));
}

TEST_F(BannerThread, ThreadThatIgnoresTheStopTimesOutAfterTenSecondsAndBlocksRestarts) {
    node_steps().node_loop_hook = ignore_stop;
    start_in_node_loop();
    {
        AsyncStop first;
        ASSERT_TRUE(asleep(first.tid));
        platform::clock_advance_ms(9'999);
        ASSERT_TRUE(asleep(first.tid));
        EXPECT_EQ(first.result, -5);
        platform::clock_advance_ms(1);
        first.thread.join();
        EXPECT_EQ(first.result, 0);
    }
    EXPECT_TRUE(logged("Banner thread not responding to termination request"));
    EXPECT_EQ(BannerThreadExists(), 1);
    EXPECT_EQ(start({"-debug"}), 0);
    EXPECT_EQ(count_logged("Banner thread already running"), 1);
    // The stop event stays set: once the loop comes back the thread ends, and
    // the next stop acknowledges it.
    platform::event_set(g_gate);
    EXPECT_EQ(stop(), 1);
    EXPECT_EQ(BannerThreadExists(), 0);
    node_steps().node_loop_hook = nullptr;
    EXPECT_EQ(start_refused(), 1);
}

TEST_F(BannerThread, ArgumentTableTakesNineteenEntries) {
    // No server named: the connect fails and the thread stays in the reconnect wait.
    std::vector<const char*> entries(21, "-debug");
    ASSERT_EQ(start(entries), 1);
    ASSERT_TRUE(eventually([] { return connects() >= 1; }));
    EXPECT_EQ(banner_debug_count, 19);
    EXPECT_EQ(stop(), 1);

    enginetest::driver_calls().clear();
    enginetest::install_node_steps();
        banner_start_counters_reset();
    banner_debug_count = 0;
    const int before = connects();
    ASSERT_EQ(start(std::vector<const char*>(19, "-debug")), 1);
    ASSERT_TRUE(eventually([before] { return connects() > before; }));
    EXPECT_EQ(banner_debug_count, 19);
}

TEST_F(BannerThread, EntriesAreCopiedSoTheCallerMayReuseItsTexts) {
    std::string option = "-debug";
    const char* entries[] = {option.c_str()};
    ASSERT_EQ(CreateBannerThread(1, entries), 1);
    option.assign("-exit0");  // changed before the thread reads it
    EXPECT_EQ(ResumeBannerThread(), 1);
    ASSERT_TRUE(eventually([] { return connects() >= 1; }));
    EXPECT_EQ(banner_debug_count, 1);
}

TEST_F(BannerThread, OneShotOptionEndsTheThreadWithoutAStop) {
    ASSERT_EQ(start({"-exit0"}), 1);
    ASSERT_TRUE(eventually([] { return logged("Banner thread running."); }));
    EXPECT_EQ(stop(), 1);
    EXPECT_EQ(connects(), 0);
}

}  // namespace
