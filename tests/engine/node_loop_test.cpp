// The node loop against a scripted server: what each pass asks for and in
// which order, when it makes another pass, how it ends on a failed link, the
// sound spacing on the fake clock, a record held for the next pass across a
// reconnect, the camera viewers whose time is up, and the node's sync
// request and lost-connection display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "database/link/handshake.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/tables/core/table_support.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "drivers/signs/virtual_sign.h"
#include "engine/hardware/hardware_list.h"
#include "engine/hardware/node_sync.h"
#include "engine/media/sound_queue.h"
#include "engine/node/node_loop.h"
#include "database/tables/devices/device_kinds.h"
#include "engine/state/device_drivers.h"
#include "engine/state/lost_connection_texts.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "tests/engine/node_fixture.h"
#include "tests/support/eventually.h"

namespace {

using devicetest::record;
using enginetest::count_logged;
using enginetest::logged;
using nodetest::desktop;
using nodetest::fill;
using testsupport::PeerAnswer;
using testsupport::PeerRecords;
using testsupport::ScriptedPeer;

std::string field(const char* f, size_t n) {
    return std::string(f, strnlen(f, n));
}
#define FIELD(x) field(x, sizeof x)

// Peer answers: the request's own record back (a blank command for this
// client), or with another command code or pid.
PeerAnswer echo() {
    return PeerAnswer{.result = 1, .currency = 1};
}
PeerAnswer reply(const char* code) {
    std::string c = code;
    return PeerAnswer{.result = 1, .currency = 2, .edit = [c](PeerRecords& r) {
                          fill(r.wtc.dwc_rec_type, c.c_str());
                      }};
}
PeerAnswer other_pid() {
    return PeerAnswer{.result = 1, .currency = 3, .edit = [](PeerRecords& r) {
                          wtc_format_pid(r.wtc.dwc_pid, int(sizeof r.wtc.dwc_pid), 9999);
                      }};
}

class NodeLoop : public nodetest::NodeTest {
  protected:
    // The requests after the handshake's client packet.
    static std::vector<testsupport::PeerRequest> table_requests(ScriptedPeer& peer) {
        EXPECT_TRUE(peer.join());
        EXPECT_FALSE(peer.failed());
        auto all = peer.requests();
        if (!all.empty()) all.erase(all.begin());
        return all;
    }
    // Connects to the peer, logs a line and runs one call of the node loop,
    // which gives `result`; the requests it made.
    std::vector<testsupport::PeerRequest> one_call(ScriptedPeer& peer, const char* line,
                                                   int result = 0) {
        link(peer);
        log_printf(3, 1, "", "%s", line);
        EXPECT_EQ(check_banner_node_commands(), result);
        return table_requests(peer);
    }
    // A find of the node loop: the blank command code, this client's ids,
    // and the process codes of its kind of find.
    static void expect_find(const testsupport::PeerRequest& r, int command, const char* process) {
        EXPECT_EQ(r.parsed.database, 12);
        EXPECT_EQ(r.parsed.command, command);
        const _wtc& w = r.records.wtc;
        EXPECT_EQ(FIELD(w.dwc_rec_type), "  ");
        EXPECT_EQ(FIELD(w.dwc_msg_source), process);
        EXPECT_EQ(FIELD(w.dwc_msg_destin), process);
        EXPECT_EQ(FIELD(w.dwc_pid), "      4242");
        EXPECT_EQ(FIELD(w.dwc_windows_pid), "      4343");
        EXPECT_EQ(string_compare_n_trimmed(w.dwc_node_name, "ROOM101", 16), 0);
    }
    // Links to the peer and calls the node loop until the peer has closed
    // the link (at most four calls).
    void calls_until_closed(ScriptedPeer& peer) {
        link(peer);
        for (int call = 0; call < 4 && !tio_link_failed(); ++call) check_banner_node_commands();
        EXPECT_TRUE(tio_link_failed());
        EXPECT_TRUE(peer.join());
        talvik_client_disconnect();
    }
    // The pager listed one page, which holds the text.
    static void expect_one_page(const char* text) {
        ASSERT_EQ(desktop().pages.size(), 1u);
        EXPECT_NE(desktop().pages[0].find(text), std::string::npos) << desktop().pages[0];
    }
    static constexpr const char* kGasLeak = "Gas leak: leave building C by the north exits";
    static void expect_idle_find(const testsupport::PeerRequest& r) {
        expect_find(r, KCMD_FINDV, "BB");
    }
    static void expect_log_line(const testsupport::PeerRequest& r, const std::string& text) {
        EXPECT_EQ(r.parsed.command, KCMD_LOG);
        EXPECT_NE(std::string(r.records.wtc.dwc_msg_buffer).find(text), std::string::npos)
            << r.records.wtc.dwc_msg_buffer;
    }
};

TEST_F(NodeLoop, AnIdleNodeSendsItsLastLogLineThenMakesOneIdleFind) {
    ScriptedPeer peer;
    peer.handshake().answer(echo()).answer(reply("BK"));
    const auto requests = one_call(peer, "the line before the find");
    ASSERT_EQ(requests.size(), 2u);
    expect_log_line(requests[0], "the line before the find");
    expect_idle_find(requests[1]);
    EXPECT_EQ(node_loop_state.last_find_mode, 0);
}

TEST_F(NodeLoop, AHandledCommandGivesAnotherPassAndANothingCommandEndsTheCall) {
    ScriptedPeer peer;
    peer.handshake().answer(echo()).answer(reply("gd")).answer(reply("Sc"));
    const auto requests = one_call(peer, "first line");
    // The log line went once: the second pass had no new line to send.
    ASSERT_EQ(requests.size(), 3u);
    expect_log_line(requests[0], "first line");
    expect_idle_find(requests[1]);
    expect_idle_find(requests[2]);
}

TEST_F(NodeLoop, ABlankCommandOfAnIdleFindIsLoggedAsUnknown) {
    ScriptedPeer peer;
    peer.handshake().answer(echo()).answer(echo());
    EXPECT_EQ(one_call(peer, "line").size(), 2u);
    EXPECT_TRUE(logged("UNKNOWN command '  ' src='BB' dst='BB' node='ROOM101"));
}

TEST_F(NodeLoop, ANodeWithSomethingToPollMakesBusyFindsOnKeyTwo) {
    struct Case {
        const char* why;
        void (*make_busy)();
        bool device_connecting;
    };
    const Case cases[] = {
        {"a sound to play", [] { sound_queue_add("/home/tollgar/alarm.wav", 1, 2, 1, 0); }, false},
        {"contact devices", [] { node_loop_state.contact_devices = 1; }, false},
        {"a serial input", [] { node_loop_state.serial_input = 1; }, false},
        {"a receiver", [] { node_loop_state.receiver = 1; }, false},
        {"a device waiting for its connection", [] {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        BannerClearSoundQueue();
        node_loop_state = NodeLoopState{};
        banner_free_hardware();
        c.make_busy();
        if (c.device_connecting)
            add(record("VIRTL SIGN", "ROOM101", "WAITING"), 5)->connection_state = 1;
        ScriptedPeer peer;
        // The busy find, then one request after the call: the key it uses.
        peer.handshake().answer(reply("BK")).answer(echo());
        link(peer);
        log_printf(3, 1, "", "a line that stays here");
        EXPECT_EQ(check_banner_node_commands(), 0);
        EXPECT_EQ(node_loop_state.last_find_mode, 1);
        db_wtc_find();
        const auto requests = table_requests(peer);
        ASSERT_EQ(requests.size(), 2u);  // no log line went with it
        expect_find(requests[0], KCMD_FIND, "  ");
        EXPECT_EQ(requests[0].parsed.key, 2);
        EXPECT_EQ(requests[1].parsed.key, 0);  // the table's key again
        talvik_client_disconnect();
    }
}

TEST_F(NodeLoop, ARecordOfAnotherProcessIsLoggedAfterAnIdleFindAndTheNextPassFollows) {
    ScriptedPeer peer;
    peer.handshake().answer(echo()).answer(other_pid()).answer(echo()).answer(reply("BK"));
    const auto requests = one_call(peer, "line");
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_TRUE(logged("Received information for 'ROOM101"));
    EXPECT_TRUE(
        logged("other PID '      9999' WPID '      4343' type='  ' source='BB' destin='BB'."));
    // The second pass sent that line before its find.
    expect_log_line(requests[2], "Received information for");
    expect_idle_find(requests[3]);
    EXPECT_FALSE(logged("UNKNOWN command"));
}

// A sound with three plays is started once per pass; after a pass whose
// record belonged to another process (quick 0) the start is followed by the
// 4100 ms spacing, on the fake clock. After a busy find nothing is logged of
// the other process's record.
TEST_F(NodeLoop, TheSoundSpacingFollowsAStartOnlyAfterAPassForAnotherProcess) {
    ScriptedPeer peer;
    peer.handshake().answer(other_pid()).answer(reply("BK"));
    link(peer);
    ASSERT_EQ(sound_queue_add("/home/tollgar/alarm.wav", 3, 3, 1, 0), 0);
    const pid_t loop_thread = pid_t(gettid());
    std::atomic<int> held_ms{-1};
    std::atomic<bool> still_paused{false};
    std::thread clock_driver([&] {
        // The second start, then the pause: the only timed wait registered.
        if (!testsupport::eventually(
                [&] { return sink.played().size() == 2 && platform::clock_watch_count() == 1; }))
            return;
        const int64_t start = platform::clock_monotonic_ms();
        platform::clock_advance_ms(4099);
        still_paused = enginetest::asleep(loop_thread) && sink.played().size() == 2 &&
                       peer.requests().size() == 2 && platform::clock_watch_count() == 1;
        platform::clock_advance_ms(1);
        held_ms = int(platform::clock_monotonic_ms() - start);
    });
    const int result = check_banner_node_commands();
    clock_driver.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(still_paused);
    EXPECT_EQ(held_ms, 4100);
    EXPECT_EQ(sink.played(), (std::vector<std::string>{"queued:/home/tollgar/alarm.wav",
                                                       "queued:/home/tollgar/alarm.wav"}));
    EXPECT_EQ(sound_queue[0].plays, 1);
    EXPECT_EQ(table_requests(peer).size(), 2u);
    EXPECT_FALSE(logged("Received information for"));
}

TEST_F(NodeLoop, AFailedLinkEndsTheCall) {
    {
        SCOPED_TRACE("failing after the find");
        ScriptedPeer peer;
        peer.handshake().answer(echo()).read_message().close();
        EXPECT_EQ(one_call(peer, "line", -1).size(), 2u);
        EXPECT_TRUE(logged("TalvikDataErrorStatus caught error."));
        EXPECT_FALSE(logged("UNKNOWN command"));  // the record was not examined
        talvik_client_disconnect();
    }
    {
        SCOPED_TRACE("failed before the call");
        ScriptedPeer peer;
        peer.handshake();
        link(peer);
        tio_set_link_failed();
        EXPECT_EQ(check_banner_node_commands(), 0);
        EXPECT_EQ(table_requests(peer).size(), 0u);
    }
}

// The server's own node runs without a link: its process ids are the
// banner main's (the window pid written as "0"), and the records queued for
// them must count as its own.
TEST_F(NodeLoop, OnTheServersOwnNodeWithoutALinkItsRecordsAreHandled) {
    as_server_node();
    ASSERT_EQ(talvik_get_head(), 0);
    wtc_format_pid(talvik_current_head->pid_text, int(sizeof talvik_current_head->pid_text), 77);
    string_copy_max(talvik_current_head->wpid_text, "0",
                    int(sizeof talvik_current_head->wpid_text));
    own_pid = 77;
    command("Rs", "server__bclient");
    ASSERT_GT(queue_current(), 0);
    EXPECT_EQ(check_banner_node_commands(), 0);
    EXPECT_EQ(queued_count("Rs"), 0);  // handled, and deleted by the server's node
    EXPECT_FALSE(logged("Received information for"));
    talvik_free_head_and_close();
}

TEST_F(NodeLoop, AVirtualPageEndsTheCallAtOnce) {
    ScriptedPeer peer;
    peer.handshake().answer(echo()).answer(
        PeerAnswer{.result = 1, .currency = 4, .edit = [](PeerRecords& r) {
                       fill(r.wtc.dwc_rec_type, "VP");
                       fill(r.wtc.dwc_return_node, "VIRTL PAGE");
                       fill(r.wtc.dwc_data, "1234");
                       string_copy_max(r.wtc.dwc_msg_buffer, "Call the office", 6000);
                   }});
    EXPECT_EQ(one_call(peer, "line").size(), 2u);  // no further find
    EXPECT_EQ(desktop().pager_shown, 1);
    EXPECT_TRUE(logged("VIRTUAL PAGE OK PIN=1234"));
    EXPECT_TRUE(logged("(Call the office)"));
}

// A record a page call's look-up reached is held for the next pass; the
// server counts it as delivered once the node's next request arrives. When
// the link fails before that pass, the node connects again under new process
// ids, and the held record, stamped with the old ones, is still this node's
// own: it is carried out at the first pass. Whether or not the confirmation
// reached the server (it hands the record out again when it did not), the
// page is shown once.
TEST_F(NodeLoop, ARecordHeldWhenTheLinkFailedIsShownOnceAfterTheReconnect) {
    for (const bool confirmed : {true, false}) {
        SCOPED_TRACE(confirmed ? "confirmed before the link failed" : "handed out again");
        desktop().pages.clear();
        _wtc held{};
        {
            ScriptedPeer first;
            first.handshake();
            link(first);
            held = command("VP");
            fill(held.dwc_return_node, "VIRTL PAGE");
            fill(held.dwc_data, "1234");
            fill(held.dwc_dtsec, " 1797260645");  // the queue's stamp
            string_copy_max(held.dwc_msg_buffer, kGasLeak, 6000);
            ASSERT_TRUE(node_loop_defer_record(confirmed ? 7 : 8, held));
            talvik_client_disconnect();
            EXPECT_TRUE(first.join());
        }
        ScriptedPeer second;
        second.handshake({.pid = 5252, .wpid = 5353}).answer(echo());
        if (!confirmed)
            second.answer(PeerAnswer{.result = 1, .currency = 8, .edit = [held](PeerRecords& r) {
                                         r.wtc = held;
                                         wtc_format_pid(r.wtc.dwc_pid, int(sizeof r.wtc.dwc_pid),
                                                        5252);
                                         wtc_format_pid(r.wtc.dwc_windows_pid,
                                                        int(sizeof r.wtc.dwc_windows_pid), 5353);
                                     }});
        second.answer(reply("BK")).read_message().close();
        // The held page, the server's records, the failed find.
        calls_until_closed(second);
        expect_one_page(kGasLeak);
    }
}

// A page the pager did not take (its send gave up: the node's banner thread
// was stopping) is not carried out: the server, which had no confirmation of
// it, hands it out again once the node is connected anew, and the pager
// lists it then, once.
TEST_F(NodeLoop, APageThePagerDidNotTakeIsShownWhenTheServerHandsItOutAgain) {
    const auto page = [] {
        return PeerAnswer{.result = 1, .currency = 9, .edit = [](PeerRecords& r) {
                              fill(r.wtc.dwc_rec_type, "VP");
                              fill(r.wtc.dwc_return_node, "VIRTL PAGE");
                              fill(r.wtc.dwc_data, "1234");
                              fill(r.wtc.dwc_dtsec, " 1797260645");  // the queue's stamp
                              string_copy_max(r.wtc.dwc_msg_buffer, kGasLeak, 6000);
                          }};
    };
    desktop().pager_takes = false;
    {
        ScriptedPeer first;
        first.handshake().answer(echo()).answer(page());
        one_call(first, "before the stop");
        talvik_client_disconnect();
    }
    EXPECT_TRUE(desktop().pages.empty());
    EXPECT_TRUE(logged("VIRTUAL PAGE NOT SHOWN PIN=1234"));
    desktop().pager_takes = true;
    ScriptedPeer second;
    second.handshake().answer(echo()).answer(page()).answer(reply("BK")).read_message().close();
    // The page handed out again, a keep-alive, the failed find.
    calls_until_closed(second);
    expect_one_page(kGasLeak);
    EXPECT_FALSE(logged("already carried out"));
}

// ---- camera viewers ----

// Processes standing in for camera viewers and their video player, started
// here and ended by their ids when the test is over. The player is the
// engine's "vlc" by name, which the engine ends with every process of that
// name of this user, as other tests beside this one may too: it is a
// witness that only this process's SIGTERM ends (tg_signal_witness), so
// whether it still runs says what this test's engine did, and no other
// test can start or stop a player this test looks at.
class CameraViews : public nodetest::NodeTest {
  protected:
    struct Player {
        pid_t pid = -1;
        int answers = -1;  // the witness's standard output
    };
    void SetUp() override {
        NodeTest::SetUp();
        player_path_ = root.file("vlc");
        std::filesystem::create_symlink(TG_SIGNAL_WITNESS_PATH, player_path_);
        // The engine sees only this test's own processes: a SIGTERM another
        // test's engine sends every "vlc" of this user would otherwise merge
        // with this engine's (a pending standard signal keeps one sender)
        // and hide it from the witness.
        platform::set_process_filter(
            [](pid_t pid) { return own_processes().count(pid) != 0; });
    }
    void TearDown() override {
        platform::set_process_filter(nullptr);
        own_processes().clear();
        for (pid_t pid : started_) kill(pid, SIGKILL);
        for (int fd : answers_) close(fd);
        NodeTest::TearDown();
    }
    pid_t start_viewer() {
        const pid_t pid = platform::spawn_process({"/bin/sleep", "1000"}, platform::SpawnOptions{});
        if (pid > 0) own(pid);
        return pid;
    }
    // The processes this test started, which alone its engine may see.
    static std::set<pid_t>& own_processes() {
        static std::set<pid_t> pids;
        return pids;
    }
    void own(pid_t pid) {
        started_.push_back(pid);
        own_processes().insert(pid);
    }
    Player start_player() {
        Player p;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return p;
        platform::SpawnOptions o;
        o.stdout_fd = fds[1];
        p.pid = platform::spawn_process({player_path_, std::to_string(getpid())}, o);
        close(fds[1]);
        p.answers = fds[0];
        answers_.push_back(fds[0]);
        if (p.pid > 0) own(p.pid);
        EXPECT_EQ(answer(p), "ready");  // it takes its signals from now on
        return p;
    }
    // The witness's next line (bounded, real time); "" once it has ended.
    static std::string answer(const Player& p) {
        std::string heard;
        pollfd w{p.answers, POLLIN, 0};
        while (heard.find('\n') == std::string::npos) {
            if (poll(&w, 1, 60000) != 1) return "";
            char c;
            if (read(p.answers, &c, 1) != 1) return "";  // it ended
            heard += c;
        }
        heard.pop_back();
        return heard;
    }
    // Whether the player still runs: it answers a question asked now, which
    // it would not had this process's engine ended it before.
    static bool still_runs(const Player& p) {
        return kill(p.pid, SIGRTMIN) == 0 && answer(p) == "alive";
    }
    static bool ends(pid_t pid) {
        return testsupport::eventually([pid] { return !platform::process_alive(pid); });
    }
    static long now() { return long(platform::clock_time()); }

    std::string player_path_;
    std::vector<pid_t> started_;
    std::vector<int> answers_;
};

TEST_F(CameraViews, TenViewersWhoseTimeIsUpEndAndThePlayerIsClosedOnce) {
    const Player player = start_player();
    ASSERT_TRUE(still_runs(player));
    std::vector<pid_t> viewers;
    for (int i = 0; i < kCameraViewSlots; ++i) {
        viewers.push_back(start_viewer());
        camera_view_table[i] = {viewers.back(), int32_t(now() - i), 100 + i};
    }
    EXPECT_EQ(check_banner_node_commands(), 0);
    for (int i = 0; i < kCameraViewSlots; ++i) {
        EXPECT_TRUE(ends(viewers[size_t(i)])) << i;
        EXPECT_EQ(camera_view_table[i].pid, 0);
        EXPECT_EQ(camera_view_table[i].stop_time, 0);
        EXPECT_EQ(camera_view_table[i].record_number, 100 + i);  // kept
    }
    EXPECT_TRUE(ends(player.pid));
    EXPECT_EQ(count_logged("Camera viewers ended: closing vlc"), 1);
    // A later pass with nothing ended leaves a new player alone.
    const Player next_player = start_player();
    ASSERT_TRUE(still_runs(next_player));
    EXPECT_EQ(check_banner_node_commands(), 0);
    EXPECT_EQ(count_logged("Camera viewers ended: closing vlc"), 1);
    EXPECT_TRUE(still_runs(next_player));
}

TEST_F(CameraViews, AViewerStillRunningKeepsThePlayer) {
    const Player player = start_player();
    ASSERT_TRUE(still_runs(player));
    const pid_t done = start_viewer(), running = start_viewer();
    camera_view_table[0] = {done, int32_t(now()), 1};  // due now
    camera_view_table[3] = {running, int32_t(now() + 60), 2};
    EXPECT_EQ(check_banner_node_commands(), 0);
    EXPECT_TRUE(ends(done));
    EXPECT_TRUE(platform::process_alive(running));
    EXPECT_EQ(camera_view_table[3].pid, running);
    EXPECT_TRUE(still_runs(player));
    EXPECT_FALSE(logged("Camera viewers ended"));
}

TEST_F(CameraViews, TaskKillZeroLeavesEveryViewerAndTheTable) {
    configure("TGBANNER_CAMERA_TASKKILL 0\n");
    const Player player = start_player();
    const pid_t viewer = start_viewer();
    ASSERT_TRUE(still_runs(player));
    camera_view_table[0] = {viewer, int32_t(now() - 10), 7};
    EXPECT_EQ(check_banner_node_commands(), 0);
    EXPECT_EQ(camera_view_table[0].pid, viewer);
    EXPECT_EQ(camera_view_table[0].stop_time, int32_t(now() - 10));
    EXPECT_TRUE(platform::process_alive(viewer));
    EXPECT_TRUE(still_runs(player));
}

// ---- the node's sync request and the lost-connection display ----

using ClientSync = nodetest::NodeTest;

TEST_F(ClientSync, TheSyncRecordCarriesTheNodeTextAndTheClockOffset) {
    ScriptedPeer peer;
    peer.handshake().answer(echo()).answer(echo());
    link(peer);
    char address[64] = "", user[51] = "";
    system_get_local_ip(0, 0, address);
    WindowsGetUserName(user, int(sizeof user));
    const long offset = system_server_clock_offset();
    ASSERT_NE(offset, 0);  // the peer's clock is not the fake clock
    EXPECT_EQ(banner_client_sync(-1, 10), 0);
    platform::clock_advance_ms(5000);
    EXPECT_EQ(banner_client_sync(7, 3), 0);
    EXPECT_TRUE(peer.join());
    const auto all = peer.requests();
    ASSERT_EQ(all.size(), 3u);
    const _wtc& first = all[1].records.wtc;
    EXPECT_EQ(all[1].parsed.command, KCMD_ADD);
    EXPECT_EQ(FIELD(first.dwc_rec_type), "SY");
    EXPECT_EQ(FIELD(first.dwc_msg_source), "BB");
    EXPECT_EQ(FIELD(first.dwc_msg_destin), "BB");
    EXPECT_EQ(std::string(first.dwc_msg_buffer), std::string(" IP=") + address + " USERNAME=" +
                                                     user + " NODENAME=ROOM101  SCRAMBLE=TRUE ");
    EXPECT_EQ(first.dwc_stream_number, offset);
    EXPECT_EQ(first.dwc_flag, 10);
    EXPECT_EQ(first.dwc_record_num, -1);
    EXPECT_EQ(first.dwc_parent_recno, 4343);
    EXPECT_EQ(first.dwc_return_windows_pid, 4343);
    EXPECT_EQ(first.dwc_return_pid, 4242);
    // A negative sync record number carries the time of the last sync.
    EXPECT_EQ(FIELD(first.dwc_updated), "          0");
    const _wtc& second = all[2].records.wtc;
    EXPECT_EQ(second.dwc_record_num, 7);
    EXPECT_EQ(FIELD(second.dwc_updated), "          0");  // a sync record: 0
    EXPECT_EQ(second.dwc_stream_number, offset);
}

TEST_F(ClientSync, TheLastSyncTimeGoesWithTheNextNegativeSync) {
    ScriptedPeer peer;
    peer.handshake().answer(echo()).answer(echo());
    link(peer);
    EXPECT_EQ(banner_client_sync(-1, 10), 0);
    char first[12];
    datetime_now_dtsec(first);
    platform::clock_advance_ms(60'000);
    EXPECT_EQ(banner_client_sync(-1, 10), 0);
    EXPECT_TRUE(peer.join());
    const auto all = peer.requests();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(std::atol(all[2].records.wtc.dwc_updated), std::atol(first));
}

TEST_F(ClientSync, TickersShowTheirLostTextAndTheLinkStaysFailed) {
    // The tickers keep their lines: their own writer, not a recorder.
    DeviceDrivers d{};
    d.send_to_virtual = send_to_virtual_device;
    device_drivers_register(d);
    _hardware* ticker = add(record("VIRTL SIGN", "ROOM101", "DESK SIGN"), 7);
    _hardware* other = add(record("VIRTL SIGN", "ROOM202", "OTHER SIGN"), 8);
    ASSERT_NE(ticker, nullptr);
    ASSERT_NE(other, nullptr);
    banner_show_lost_connection();  // no text set: nothing shown
    EXPECT_TRUE(desktop().shown.empty());

    banner_set_lost_connection_text(sign_family_of(kinds::virtual_sign), "Server connection lost");
    for (const int failed : {1, 0}) {
        SCOPED_TRACE(failed);
        desktop().shown.clear();
        if (failed)
            tio_set_link_failed();
        else
            tio_clear_link_failed();
        banner_show_lost_connection();
        EXPECT_EQ(tio_link_failed(), failed);
        ASSERT_EQ(desktop().shown.size(), 1u);  // this node's ticker only
        const nodetest::Shown& s = desktop().shown[0];
        EXPECT_EQ(s.device_id.substr(0, 9), "DESK SIGN");
        EXPECT_EQ(s.letters, "0");
        EXPECT_EQ(s.flags, 4);
        EXPECT_EQ(s.lines, std::vector<std::string>{"Server connection lost"});
    }
    EXPECT_EQ(other->lines, nullptr);  // another node's sign has no line table here
}

}  // namespace
