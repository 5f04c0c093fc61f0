// The banner main's states on a scripted server: connect, engine start and
// node loop in order, reconnect delays, stops inside every wait, the update
// and uninstall tails, the log names, and the serial debug reader.
#include "engine/node/banner_main.h"
#include "engine/state/node_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "database/link/link_state.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/records/wtc_record.h"
#include "database/tables/system/syspa.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/node/banner_thread.h"
#include "engine/node/node_loop.h"
#include "engine/state/banner_config.h"
#include "foundation/banner_events.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/paths.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/pty_pair.h"
#include "tests/support/scripted_peer.h"

namespace {

using enginetest::asleep;
using enginetest::connects;
using enginetest::desktop;
using enginetest::disconnects;
using enginetest::eventually;
using enginetest::logged;
using enginetest::node_steps;
using testsupport::ScriptedPeer;

// The entries followed by the peer's address and port.
std::vector<std::string> with_peer(std::vector<std::string> entries, const ScriptedPeer& peer) {
    for (auto& a : peer.client_args()) entries.push_back(a);
    return entries;
}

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
    // The entries are copied by CreateBannerThread.
    static void start(const std::vector<std::string>& entries) {
        std::vector<const char*> e;
        for (const auto& a : entries) e.push_back(a.c_str());
        start(e);
    }
    // Connects to a peer that answers the handshake and then holds the link.
    static void start_with_peer(ScriptedPeer& peer, std::vector<std::string> entries = {},
                                const testsupport::PeerHandshake& h = {}) {
        peer.handshake(h).start();
        start(with_peer(std::move(entries), peer));
    }
    static int stop() { return RequestBannerThreadExit(GetBannerEvent(kBannerStopEvent), nullptr); }
    static bool banner_asleep() {
        return eventually([] { return enginetest::banner_tid() != 0; }) &&
               asleep(enginetest::banner_tid());
    }
    // What the user reads of a stop: each entry once, on a line of its own.
    // The wait's own name for the stop and the repeat of the last line are
    // the developers' (standard error has them at the debug level, and then
    // the repeat is that one line, not every line since the last was sent).
    void check_stop_lines(bool debug) {
        root.write("home/tollgar/tgbanner.diagnostic.level", debug ? "LABEL=debug_output\n" : "");
        enginetest::RefusingPort refusing;
        // The kept text holds every line until the node sends it: emptied,
        // as a node's idle poll empties it, so it is not full of earlier tests.
        log_clear_last_line();
        testing::internal::CaptureStderr();
        start(std::vector<std::string>{"-server_ip", "127.0.0.1", "-port", refusing.port()});
        const bool asleep_then = banner_asleep();
        const int stopped = stop();
        const std::string err = testing::internal::GetCapturedStderr();
        diagnostic_level_load(nullptr, nullptr);
        ASSERT_TRUE(asleep_then);
        ASSERT_EQ(stopped, 1);
        EXPECT_EQ(err.find("\n\n"), std::string::npos) << err;
        EXPECT_EQ(err.find("[LF ]"), std::string::npos) << err;
        EXPECT_EQ(err.find("WAIT_OBJECT_O") != std::string::npos, debug) << err;
        const std::vector<std::string> lines = enginetest::log_lines();
        const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("WAIT_OBJECT_O received") != std::string::npos;
        });
        ASSERT_NE(at, lines.end());
        ASSERT_GE(at - lines.begin(), 2);
        if (!debug) {
            EXPECT_EQ(std::count(lines.begin(), lines.end(), *(at - 1)), 1) << *(at - 1);
            return;
        }
        // The stopping thread says its two lines while the banner thread
        // wakes: the repeat is whichever of them was the last line when the
        // banner thread looked, and the stopping thread's second line may
        // come before the repeat, after it or after the wait's name. Either
        // way the stop's lines are those two and one repeat of one of them,
        // the repeat in front of the wait's name, and nothing else between.
        const auto says = [](const std::string& line, const char* text) {
            const size_t n = std::strlen(text);
            return line.size() >= n && line.compare(line.size() - n, n, text) == 0;
        };
        const char* const signalling = "Signalling banner thread to terminate";
        const char* const waiting = "Waiting up to ten seconds for banner thread to peacefully terminate";
        const auto first = std::find_if(
            lines.begin(), at, [&](const std::string& line) { return says(line, signalling); });
        ASSERT_NE(first, at);
        int signalled_before = 0, waited_before = 0;
        for (auto line = first; line != at; ++line) {
            if (says(*line, signalling))
                ++signalled_before;
            else if (says(*line, waiting))
                ++waited_before;
            else
                ADD_FAILURE() << "between the stop and the wait's name: " << *line;
        }
        const auto waited_after = std::count_if(
            at + 1, lines.end(), [&](const std::string& line) { return says(line, waiting); });
        EXPECT_TRUE(signalled_before == 2 || waited_before == 2)
            << "no line repeated in front of the wait's name";
        EXPECT_EQ(signalled_before + waited_before + waited_after, 3);
    }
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
        enginetest::driver_calls().clear();
        enginetest::install_node_steps();
        banner_start_counters_reset();
        enginetest::RefusingPort refusing;  // nobody listens there
        const int before = connects();
        start(std::vector<std::string>{"-server_ip", "127.0.0.1", "-port", refusing.port()});
        // Cleaned up before the wait (the last clean-up step precedes it).
        ASSERT_TRUE(eventually([] { return banner_start_hooks().databases_closed == 1; }));
        ASSERT_TRUE(enginetest::in_timed_wait());
        ASSERT_TRUE(banner_asleep());
        EXPECT_EQ(connects(), before + 1);
        EXPECT_EQ(node_steps().lost_shown, 1);
        EXPECT_EQ(banner_start_hooks().databases_closed, 1);
        platform::clock_advance_ms(c.delay_ms - 1);
        ASSERT_TRUE(banner_asleep());
        EXPECT_EQ(connects(), before + 1);
        platform::clock_advance_ms(1);
        ASSERT_TRUE(eventually([before] { return connects() == before + 2; }));
        ASSERT_EQ(stop(), 1);
    }
}

TEST_F(BannerMain, LostLinkOrFailingNodeLoopReconnectsAtOnce) {
    for (int failing_result : {0, -1}) {
        SCOPED_TRACE(failing_result);
        enginetest::driver_calls().clear();
        enginetest::install_node_steps();
        banner_start_counters_reset();
        static int s_result;
        s_result = failing_result;
        // First pass: the link drops (the peer closed it; the loop's read
        // fails) or the loop fails; later passes wait for the socket.
        node_steps().node_loop_hook = [] {
            if (node_steps().node_loops == 1) {
                if (s_result == 0) {
                    char reply[100];
                    int last = 0;
                    EXPECT_LT(tio_recv_packet(reply, int(sizeof reply), &last), 0);
                }
                node_steps().node_loop_result = s_result;
            } else {
                node_steps().node_loop_result = 0;
                WaitForBannerEvent(2, 2000);
            }
        };
        ScriptedPeer peer;
        peer.handshake();
        if (failing_result == 0) peer.close();
        peer.next_connection().handshake();
        const int before = connects();
        peer.start();
        start(with_peer({}, peer));
        ASSERT_TRUE(eventually([] { return node_steps().node_loops >= 2; }));
        EXPECT_EQ(connects(), before + 2);  // no clock advance was needed
        EXPECT_TRUE(peer.join());
        EXPECT_FALSE(peer.failed());
        EXPECT_EQ(node_steps().lost_shown, 1);
        EXPECT_EQ(banner_start_hooks().hardware_freed, 1);
        EXPECT_EQ(node_steps().syncs, 2);
        ASSERT_EQ(stop(), 1);
    }
}

// A display came for the node before its device list (kNodeLoopResync): the
// node gives up the link without another request (the record stays queued
// at the server), and after its pause connects and syncs again; a server
// that keeps doing so is not asked again and again at once.
TEST_F(BannerMain, ADisplayBeforeTheDeviceListSyncsAgainAfterThePause) {
    node_steps().node_loop_hook = [] {
        if (node_steps().node_loops == 1) {
            node_steps().node_loop_result = kNodeLoopResync;
            return;
        }
        node_steps().node_loop_result = 0;
        WaitForBannerEvent(2, 2000);
    };
    ScriptedPeer peer;
    peer.handshake().next_connection().handshake();
    peer.start();
    start(with_peer({}, peer));
    ASSERT_TRUE(eventually([] { return disconnects() == 1; }));
    ASSERT_TRUE(eventually(
        [] { return enginetest::count_logged("talvik_close_io closing socket") == 1; }));
    ASSERT_TRUE(enginetest::in_timed_wait());
    ASSERT_TRUE(banner_asleep());
    EXPECT_EQ(connects(), 1);
    EXPECT_EQ(node_steps().syncs, 1);
    platform::clock_advance_ms(15'100);
    ASSERT_TRUE(eventually([] { return node_steps().node_loops >= 2; }));
    EXPECT_EQ(connects(), 2);
    EXPECT_EQ(node_steps().syncs, 2);
    EXPECT_TRUE(peer.join());
    EXPECT_FALSE(peer.failed());
    ASSERT_EQ(stop(), 1);
}

TEST_F(BannerMain, StopDuringTheReconnectWaitEndsTheThreadPromptly) {
    enginetest::RefusingPort refusing;
    start(std::vector<std::string>{"-server_ip", "127.0.0.1", "-port", refusing.port()});
    ASSERT_TRUE(eventually([] { return banner_start_hooks().databases_closed == 1; }));
    ASSERT_TRUE(banner_asleep());
    EXPECT_EQ(connects(), 1);
    const int64_t before = platform::clock_monotonic_ms();
    EXPECT_EQ(stop(), 1);
    EXPECT_EQ(platform::clock_monotonic_ms(), before);
    EXPECT_EQ(connects(), 1);
    EXPECT_TRUE(logged("WAIT_OBJECT_O received"));
    EXPECT_TRUE(logged("Banner thread peacefully terminated."));
}

TEST_F(BannerMain, AStopWritesEachEntryOnceOnALineOfItsOwn) {
    check_stop_lines(false);
}

TEST_F(BannerMain, AtTheDebugLevelAStopRepeatsTheLastLineOnly) {
    check_stop_lines(true);
}

// A stop while the server has not sent its first packet yet ends the thread
// at once, inside the link's wait.
TEST_F(BannerMain, StopWhileWaitingForTheFirstPacketEndsTheThreadPromptly) {
    ScriptedPeer peer;  // accepts and stays silent
    peer.start();
    start(with_peer({}, peer));
    ASSERT_TRUE(eventually([] { return logged("Connection established."); }));
    ASSERT_TRUE(enginetest::in_timed_wait());
    ASSERT_TRUE(banner_asleep());
    const int64_t before = platform::clock_monotonic_ms();
    EXPECT_EQ(stop(), 1);
    EXPECT_EQ(platform::clock_monotonic_ms(), before);
    EXPECT_EQ(connects(), 1);
    EXPECT_TRUE(logged("Banner thread peacefully terminated."));
}

TEST_F(BannerMain, FailedEngineStartReconnectsAfterTheDelay) {
    // A table cannot be opened because the link failed.
    banner_start_hooks().open_table = [](int) {
        tio_link_failed_flag = 1;
        return -1;
    };
    ScriptedPeer peer;
    start_with_peer(peer);
    // The failed start cleans up (the last step before the wait) and waits.
    ASSERT_TRUE(eventually([] { return banner_start_hooks().databases_closed == 1; }));
    // Past the close of the link (a timed wait of its own), in the pause.
    ASSERT_TRUE(
        eventually([] { return enginetest::count_logged("talvik_close_io closing socket") == 1; }));
    ASSERT_TRUE(enginetest::in_timed_wait());
    ASSERT_TRUE(banner_asleep());
    EXPECT_EQ(banner_start_hooks().banner_inits, 1);
    EXPECT_EQ(node_steps().node_loops, 0);
    EXPECT_EQ(connects(), 1);
    EXPECT_EQ(disconnects(), 1);
    platform::clock_advance_ms(15'100);
    ASSERT_TRUE(eventually([] { return connects() == 2; }));
    ASSERT_EQ(stop(), 1);
}

TEST_F(BannerMain, ConnectionRunsTheStatesInOrder) {
    static std::string s_pid_text, s_wpid_text;
    s_pid_text.clear();
    s_wpid_text.clear();
    node_steps().node_loop_hook = [] {
        if (talvik_current_head) {
            s_pid_text = talvik_current_head->pid_text;
            s_wpid_text = talvik_current_head->wpid_text;
        }
        WaitForBannerEvent(2, 2000);
    };
    ScriptedPeer peer;
    start_with_peer(peer, {"-p"}, {.pid = 4242, .wpid = 17});
    ASSERT_TRUE(eventually([] { return node_steps().node_loops >= 1; }));
    ASSERT_TRUE(peer.join());
    ASSERT_EQ(peer.requests().size(), 1u);  // the client's first packet
    EXPECT_FALSE(peer.failed());
    // The hook writes them on the banner thread: read them once it has ended.
    ASSERT_EQ(stop(), 1);
    // The server's PID and WPID went into the connection head.
    EXPECT_EQ(s_pid_text, "      4242");
    EXPECT_EQ(s_wpid_text, "        17");
    EXPECT_EQ(banner_start_hooks().banner_inits, 1);
    EXPECT_EQ(node_steps().syncs, 1);
    EXPECT_EQ(banner_start_hooks().board_inits, 0);
    EXPECT_EQ(program_type, 1024);
    EXPECT_STREQ(banner_server_version, "05.00.32");
    EXPECT_TRUE(logged("tgbanner version 05.00.32 (started on ROOM101)"));
    const std::string name = log_get_name();
    EXPECT_EQ(name.substr(name.size() - 25), "/log/tgbanner.ROOM101.log");
}

// The Sign Log says the workstation is connected only once the server has
// taken the node (its sync packet): a server that answers its first packet
// and then refuses the node, or closes without a sync, leaves the notice
// alone on the screen, never "connected ... starting the node engine"
// beside it.
TEST_F(BannerMain, TheSignLogSaysConnectedOnlyOnceTheServerTookTheNode) {
    static std::mutex lock;
    static std::vector<std::string> sign_log, notices;
    const auto seen = [](const std::vector<std::string>& lines, const std::string& text) {
        std::lock_guard g(lock);
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        });
    };
    log_set_sign_log_sink([](const char* line) {
        std::lock_guard g(lock);
        sign_log.push_back(line);
    });
    GuiBridge b{};
    b.server_notice = [](const char* line) {
        std::lock_guard g(lock);
        notices.push_back(line);
    };
    gui_bridge_register(b);
    const std::string connected = "tgbanner connected to the server";
    struct Case {
        const char* label;
        std::string answer;  // in place of the sync packet; empty: the peer closes
        const char* told;
    };
    const Case cases[] = {
        {"refused", std::string("REFUSED UNKNOWNNODE=ROOM101 ") + '\0',
         "The server does not know node ROOM101"},
        {"no sync", "", "Cannot reach the server 127.0.0.1:"},
        // The server lets the connection in to queue records, but another
        // client takes the node's: the client leaves and tells its user.
        {"served by another client",
         std::string("SYNC USENODENAME= SENDDATATIMEOUT=60 VECTOREDTIMEOUT=120 NODESERVED=1 ") +
             '\0',
         "The server does not serve this workstation: another client serves node ROOM101."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        {
            std::lock_guard g(lock);
            sign_log.clear();
            notices.clear();
        }
        ScriptedPeer peer;
        peer.first_packet().read_message();
        if (!c.answer.empty()) peer.send_packet(c.answer);
        peer.close().start();
        start(with_peer({"-p"}, peer));
        ASSERT_TRUE(eventually([&] { return seen(notices, c.told) == 1; }));
        ASSERT_TRUE(peer.join());
        ASSERT_EQ(stop(), 1);
        EXPECT_EQ(node_steps().node_loops, 0);
        EXPECT_EQ(seen(sign_log, connected), 0);
    }
    // A server that takes the node: said once.
    {
        std::lock_guard g(lock);
        sign_log.clear();
    }
    ScriptedPeer peer;
    start_with_peer(peer, {"-p"});
    ASSERT_TRUE(eventually([] { return node_steps().node_loops >= 1; }));
    ASSERT_EQ(stop(), 1);
    EXPECT_EQ(seen(sign_log, connected), 1);
    std::lock_guard g(lock);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back(), "");  // the notice withdrawn: the server serves the node
}

// The server notices a node's user reads, as the desktop gets them.
class Notices {
  public:
    Notices() {
        {
            std::lock_guard g(lock());
            lines().clear();
        }
        GuiBridge b{};
        b.server_notice = [](const char* line) {
            std::lock_guard g(lock());
            lines().push_back(line);
        };
        gui_bridge_register(b);
    }
    // The notices told so far whose text holds the part.
    static int told(const std::string& part) {
        std::lock_guard g(lock());
        return int(std::count_if(lines().begin(), lines().end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        }));
    }
    static std::vector<std::string> all() {
        std::lock_guard g(lock());
        return lines();
    }

  private:
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
};

// A connection to the server's port that is closed before the server's
// first byte: from a client the server never served, another service on
// the port; right after a working session, the server itself, gone (the
// first reconnect to a server that was killed is often taken by its dying
// socket), and told so.
TEST_F(BannerMain, AConnectionClosedBeforeTheFirstByteRightAfterASessionIsTheServerGone) {
    for (const bool after_session : {false, true}) {
        SCOPED_TRACE(after_session ? "right after a session" : "never served");
        enginetest::install_node_steps();
        banner_start_counters_reset();
        const Notices notices;
        // The session's server closes the link; the node's loop reads the
        // close.
        node_steps().node_loop_hook = [] {
            char reply[100];
            int last = 0;
            EXPECT_LT(tio_recv_packet(reply, int(sizeof reply), &last), 0);
        };
        ScriptedPeer peer;
        if (after_session) peer.handshake().close().next_connection();
        peer.close();  // accepted, closed before the first byte
        peer.start();
        start(with_peer({}, peer));
        ASSERT_TRUE(eventually([] { return Notices::told("Cannot reach the server") == 1; }));
        const std::string reason =
            after_session ? "(the server went away)" : "(it does not answer as a suite server)";
        EXPECT_EQ(Notices::told(reason), 1) << testing::PrintToString(Notices::all());
        EXPECT_EQ(node_steps().node_loops, after_session ? 1 : 0);
        ASSERT_EQ(stop(), 1);
    }
}

// A server that stops answering in the middle of a session (it hangs, or
// was stopped): once the node has waited the answer time-out for the answer
// to its request (12 s by default, -answer_timeout), not the link's minutes,
// the node tells its user at once that the server stopped answering, shows
// its lost-server notice and connects again. All on the node's clock.
TEST_F(BannerMain, AServerThatStopsAnsweringIsToldOnceTheAnswerTimeOutHasPassed) {
    struct Case {
        std::vector<std::string> entries;
        int recv_steps;    // the receive time-out the server's sync packet gives
        int64_t limit_ms;  // what the node waits for an answer
    };
    // The default; the option's; the server's receive time-out, when shorter.
    for (const Case& c : {Case{{}, 120, 12'000}, Case{{"-answer_timeout", "30"}, 120, 30'000},
                          Case{{}, 3, 6'000}}) {
        SCOPED_TRACE(c.limit_ms);
        enginetest::install_node_steps();
        banner_start_counters_reset();
        const Notices notices;
        // The node's first pass waits for the answer to its request; the
        // passes after it wait for the socket.
        node_steps().node_loop_hook = [] {
            if (node_steps().node_loops > 1) {
                WaitForBannerEvent(2, 2000);
                return;
            }
            int currency = 0;
            _wtc answer{};
            EXPECT_LT(tio_recv_data(&currency, &answer, int(sizeof answer)), 0);
        };
        ScriptedPeer peer;  // answers the handshake, then says nothing
        const int before = connects();
        start_with_peer(peer, c.entries, {.recv_timeout = c.recv_steps});
        ASSERT_TRUE(eventually([] { return node_steps().node_loops == 1; }));
        ASSERT_TRUE(enginetest::in_timed_wait());
        ASSERT_TRUE(banner_asleep());
        platform::clock_advance_ms(c.limit_ms - 1);
        ASSERT_TRUE(banner_asleep());
        EXPECT_EQ(node_steps().lost_shown, 0);
        EXPECT_EQ(Notices::told("Cannot reach the server"), 0);
        platform::clock_advance_ms(1);
        ASSERT_TRUE(eventually([] { return node_steps().lost_shown == 1; }));
        ASSERT_TRUE(eventually([] { return Notices::told("Cannot reach the server") == 1; }));
        EXPECT_EQ(Notices::told("(the server stopped answering)"), 1)
            << testing::PrintToString(Notices::all());
        // It connects again at once.
        ASSERT_TRUE(eventually([before] { return connects() == before + 2; }));
        ASSERT_EQ(stop(), 1);
    }
}

TEST_F(BannerMain, DatabaseNodeRedisplaysUnlessSkipActive) {
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        enginetest::driver_calls().clear();
        enginetest::install_node_steps();
        banner_start_counters_reset();
        // With no system record open this node counts as the database node.
        system_forget_database_node();
        ScriptedPeer peer;
        if (skip)
            start_with_peer(peer, {"-skip_active"});
        else
            start_with_peer(peer);
        ASSERT_TRUE(eventually([] { return banner_start_hooks().banner_inits == 1; }));
        ASSERT_TRUE(banner_asleep());  // the node loop is not run: it pauses, no spinning
        EXPECT_EQ(node_steps().syncs, 0);
        EXPECT_EQ(banner_start_hooks().board_inits, skip ? 0 : 1);
        EXPECT_EQ(node_steps().node_loops, 0);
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
    ScriptedPeer peer;
    peer.first_packet().read_message().start();
    start(with_peer({"-tgupdate"}, peer));
    ASSERT_TRUE(eventually([] { return desktop().version_mismatch == 1; }));
    ASSERT_TRUE(banner_asleep());  // waiting for the desktop's stop, not in the notice
    ASSERT_TRUE(peer.join());
    // The notice is the only message: no first packet of the client.
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0].data,
              std::string("-1 TGUPDATE=1  NODENAME=ROOM101 NODENAMEIP=127.0.0.1"
                          " ~SOFTWARE=05.00.32 ~WINCLIENT") +
                  '\0');
    EXPECT_TRUE(logged("tgbanner software versions do not match '05.00.32' and '05.00.32'."));
    EXPECT_GE(disconnects(), 1);
    EXPECT_FALSE(fs::exists(home + "/electron-kiosk-win32-x64"));
    EXPECT_FALSE(fs::exists(home + "/update.tar"));
    EXPECT_TRUE(fs::exists(home + "/keep.txt"));
    // The desktop's stop ends the thread at once.
    const int64_t before = platform::clock_monotonic_ms();
    EXPECT_EQ(stop(), 1);
    EXPECT_EQ(platform::clock_monotonic_ms(), before);
    EXPECT_EQ(connects(), 1);
}

TEST_F(BannerMain, UninstallFromTheNodeLoopRunsTheTailOnTheNextCycle) {
    node_steps().node_loop_hook = [] { banner_version_mismatch_mode = 2; };
    ScriptedPeer peer;
    start_with_peer(peer);
    ASSERT_TRUE(eventually([] { return desktop().version_mismatch == 1; }));
    EXPECT_EQ(desktop().link_mode_at_mismatch, 0);
    EXPECT_EQ(disconnects(), 1);
    EXPECT_GE(banner_start_hooks().databases_closed, 1);
    EXPECT_EQ(node_steps().node_loops, 1);
    EXPECT_EQ(stop(), 1);
}

TEST_F(BannerMain, DifferentServerVersionCountsAsEqual) {
    ScriptedPeer peer;
    start_with_peer(peer, {}, {.version = "05.00.31"});
    ASSERT_TRUE(eventually([] { return node_steps().node_loops >= 1; }));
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
        EXPECT_EQ(connects(), 0);
    }
    EXPECT_TRUE(logged("Invalid arguments for -config"));
    ClearBannerWaitSets();
}

TEST_F(BannerMain, SyncDeviceIdJoinsTheLogNameAndSyncRecordFirstIsNotSeen) {
    ScriptedPeer peer;
    peer.handshake().start();
    start(with_peer({"-syncrecord", "-debug", "-syncdeviceid", "kiosk 3"}, peer));
    ASSERT_TRUE(eventually([] { return node_steps().node_loops >= 1; }));
    const std::string name = log_get_name();
    EXPECT_NE(name.find("log/tgbanner.ROOM101.kiosk 3.log"), std::string::npos) << name;
    EXPECT_EQ(banner_sync_mode, 0);
    EXPECT_EQ(banner_debug_count, 1);
}

TEST_F(BannerMain, NodeNameUnfitForAFileNameGivesThePlainLogName) {
    enginetest::write_node_name("../../etc");
    ScriptedPeer peer;
    start_with_peer(peer);
    ASSERT_TRUE(eventually([] { return node_steps().node_loops >= 1; }));
    const std::string name = log_get_name();
    EXPECT_EQ(name.substr(name.size() - 17), "/log/tgbanner.log") << name;
}

TEST_F(BannerMain, MonitorLogsAreCopiedIntoTheLogAndDeleted) {
    const std::string home = get_home_directory(nullptr, 0);
    {
        std::ofstream(home + "/tgmon.txt") << "line one  \r\n\n \t\nline two\t\n";
        std::ofstream(home + "/tgsign.txt") << "sign line\n" << std::string(600, 'a') << "\n";
    }
    ScriptedPeer peer;
    start_with_peer(peer);
    ASSERT_TRUE(eventually([] { return node_steps().node_loops >= 1; }));
    EXPECT_TRUE(logged("- line one"));
    EXPECT_TRUE(logged("- line two"));
    EXPECT_TRUE(logged("- sign line"));
    // A long line comes in pieces, none lost.
    EXPECT_TRUE(logged("- " + std::string(499, 'a')));
    EXPECT_TRUE(logged("- " + std::string(101, 'a')));
    EXPECT_FALSE(std::filesystem::exists(home + "/tgmon.txt"));
    EXPECT_FALSE(std::filesystem::exists(home + "/tgsign.txt"));
}

TEST_F(BannerMain, LeftoverVerboseLogIsCopiedOnceWhileVerboseLoggingAppendsToIt) {
    // The verbose log writes every line, the copied ones too, to tgsign.txt:
    // the copy must still end, and the new file holds only this run's lines.
    enginetest::write_config("VERBOSE_LOGGING 1\n");
    const std::string home = get_home_directory(nullptr, 0);
    std::ofstream(home + "/tgsign.txt") << "left from before\n";
    ScriptedPeer peer;
    start_with_peer(peer);
    ASSERT_TRUE(eventually([] { return node_steps().node_loops >= 1; }));
    EXPECT_TRUE(logged("- left from before"));
    std::ifstream in(home + "/tgsign.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("- left from before"), std::string::npos) << text;
    EXPECT_EQ(text.find("- - "), std::string::npos) << text;
    EXPECT_EQ(text.find("\nleft from before"), std::string::npos) << text;
}

TEST_F(BannerMain, SerialDebugReaderLogsThePortUntilStopped) {
    testsupport::PtyPair line;
    enginetest::write_config("COM1_DEVICE " + line.port_path() + "\n");
    start(std::vector<const char*>{"-comm1"});
    ASSERT_TRUE(eventually([] { return desktop().last_debug == 1; }));
    // Configuring the port may drop what came before it: send until it is seen.
    bool seen = false;
    for (int i = 0; i < 50 && !seen; ++i) {
        line.device_write("reading 42");
        seen =
            testsupport::eventually([] { return logged("reading 42"); }, std::chrono::seconds(1));
    }
    ASSERT_TRUE(seen);
    // Nothing more comes: the reader sleeps until data or the stop comes.
    const int64_t before = platform::clock_monotonic_ms();
    EXPECT_EQ(stop(), 1);
    EXPECT_EQ(platform::clock_monotonic_ms(), before);
    EXPECT_TRUE(logged("Banner thread peacefully terminated."));
    EXPECT_EQ(connects(), 0);
}

}  // namespace
