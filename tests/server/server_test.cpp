// tgserver against the library's own client side, on loopback: handshake,
// the node's sync, held polls, alerts queued by the operator's command, a
// restart after SIGKILL, the transfer modes, and clients that misbehave.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "database/link/client_sock.h"
#include "database/link/handshake.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/link/tio.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/input.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/cust.h"
#include "database/tables/people/link.h"
#include "database/tables/people/sort.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/schedules/event.h"
#include "database/tables/system/syspa.h"
#include "database/tables/voice/voice.h"
#include "foundation/banner_events.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/event.h"
#include "server/server.h"
#include "server/store.h"
#include "server/system_messages.h"
#include "tests/server/server_harness.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_root.h"

namespace {

std::atomic<int> foreign_lines{0};

using servertest::run_tool;
using servertest::ServerProcess;

std::string packet(const std::string& data, bool last = true) {
    unsigned sum = 0;
    for (unsigned char c : data) sum += c;
    char head[8], tail[8];
    std::snprintf(head, sizeof head, "%04d", int(data.size()));
    std::snprintf(tail, sizeof tail, "%06u", sum);
    return std::string(1, last ? '\x01' : '\x00') + head + data + tail;
}

std::string field(const char* f, size_t n) {
    return server_trim(f, n);
}

// Waits (real time, bounded) until the queue lists the count of records.
bool queue_holds(const std::string& db, int count) {
    const std::string want = std::to_string(count) + " record(s) queued";
    return testsupport::eventually([&] {
        return run_tool({"queue", "--db", db}).out.find(want) != std::string::npos;
    });
}

// Bytes of a TCP connection the other end has acknowledged so far.
long bytes_acked(int fd) {
    tcp_info info{};
    socklen_t n = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &n) != 0) return -1;
    return long(info.tcpi_bytes_acked);
}

class Server : public ::testing::Test {
  protected:
    void SetUp() override {
        root_.write("home/tollgar/tollgar.cfg", "HOSTNAME DESK1\n");
        config_reset_home();
        system_set_node_name("DESK1");
        CreateBannerEvents();
        CreateBannerMutex();
        for (int i = 0; i <= 8; ++i) platform::event_reset(GetBannerEvent(i));
        ClientSockResetAlternate();
        talvik_compression = 2;
        talvik_send_timeout = 60;
        talvik_recv_timeout = 120;
        tio_received_replay = 0;
        db_ = root_.file("server.db");
        tool_ok({"init", "--db", db_});
        log_ = root_.file("server.log");
        server_register_scrambler();
    }
    void TearDown() override {
        disconnect();
        talvik_compression = 2;
    }

    void tool_ok(const std::vector<std::string>& args) {
        const auto r = run_tool(args);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    void add_desk(const std::string& node = "DESK1") {
        tool_ok({"node", "add", "--db", db_, node});
        tool_ok({"device", "add", "--db", db_, "--node", node, "--kind", "VIRTL SIGN"});
        tool_ok({"device", "add", "--db", db_, "--node", node, "--kind", "VIRTL PAGE"});
    }
    // The node's visual groups as "tgserver nodes" lists them ("-" for none).
    std::string visual_groups_of(const std::string& node) {
        const auto n = run_tool({"nodes", "--db", db_});
        const size_t at = n.out.find("\n" + node + " ");
        if (at == std::string::npos) return std::string("<no row>");
        const std::string row = n.out.substr(at + 1, n.out.find('\n', at + 1) - at - 1);
        return row.substr(row.rfind(' ') + 1);
    }
    void alert(const std::string& text, const std::string& node = "DESK1") {
        tool_ok({"alert", "--db", db_, "--node", node, "--text", text, "--sound", "U"});
    }

    // Connects the library's client and runs the handshake.
    void connect(int port, const char* server_ip = "127.0.0.1") {
        args_ = {"-server_ip", server_ip, "-port", std::to_string(port)};
        argv_.clear();
        for (auto& a : args_) argv_.push_back(a.c_str());
        ASSERT_EQ(talvik_client_connect(int(argv_.size()), argv_.data()), 0);
        char version[9] = "", clock_text[12] = "";
        ASSERT_EQ(talvik_client_recv_first_packet(version, sizeof version, &pid_, &wpid_,
                                                  clock_text, sizeof clock_text),
                  0);
        EXPECT_STREQ(version, "05.00.32");
        ASSERT_EQ(talvik_client_send_first_packet(talvik_compression), 0);
        ASSERT_EQ(talvik_client_recv_sync(), 0);
        connected_ = true;
    }
    void open_tables() {
        ASSERT_EQ(db_wtc_init(), 0);
        ASSERT_EQ(db_syspa_init(), 0);
        ASSERT_EQ(db_hard_init(), 0);
    }
    void disconnect() {
        if (!connected_) return;
        db_wtc_close();
        db_syspa_close();
        db_hard_close();
        talvik_client_disconnect();
        talvik_link_mode = 0;
        connected_ = false;
    }
    // The node loop's idle find; the record lands in the work-queue buffer.
    _wtc idle_find() {
        command_wtc(1, 68, 5, 5, pid_, wpid_);
        return *db_wtc_record();
    }
    void sync() {
        std::snprintf(wtc_pending_text, sizeof wtc_pending_text,
                      " IP=127.0.0.1 USERNAME=test NODENAME=DESK1  SCRAMBLE=TRUE ");
        db_wtc_record()->dwc_record_num = -1;  // a whole node syncs, as the node loop asks
        ASSERT_EQ(command_wtc(0, 65, 5, 5, pid_, wpid_), 0);
    }
    // Reads the sync records up to the closing "HS"; the devices' kinds.
    // Keep-alives that come first (the engine still starting, its answer not
    // there within a hold) are passed over, as the node loop does; their
    // number is given back in keep_alives.
    std::vector<std::string> read_sync(int* keep_alives = nullptr) {
        std::vector<std::string> kinds;
        int skipped = 0;
        for (int i = 0; i < 20; ++i) {
            const _wtc w = idle_find();
            if (kinds.empty() && field(w.dwc_rec_type, 3) == "BK" && skipped < 1000) {
                ++skipped;
                if (keep_alives) *keep_alives = skipped;
                --i;
                continue;
            }
            EXPECT_EQ(field(w.dwc_rec_type, 3), "HS");
            if (w.dwc_flag == 0) {
                EXPECT_EQ(w.dwc_parent_recno, int(kinds.size()));
                return kinds;
            }
            EXPECT_EQ(w.dwc_flag, 73);
            // The hardware record travels as the "dhc_" keys.
            kinds.push_back(field(db_hard_record()->device_type, 11));
            EXPECT_EQ(field(db_hard_record()->node_name, 16), "DESK1");
        }
        ADD_FAILURE() << "no closing HS";
        return kinds;
    }
    // The text of a "VB" record, unscrambled as the virtual sign does.
    static std::string vb_text(const _wtc& w) {
        char text[6000];
        std::snprintf(text, sizeof text, "%s", w.dwc_msg_buffer + 1);
        if (!(w.dwc_message_type & 4)) return text;
        if (SystemScrambleMessage(2, text, sizeof text) != 0) return "<not a scramble>";
        return text;
    }
    // Idle finds until a keep-alive; the alert texts received.
    std::vector<std::string> drain_alerts() {
        std::vector<std::string> texts;
        for (int i = 0; i < 50; ++i) {
            const _wtc w = idle_find();
            if (field(w.dwc_rec_type, 3) == "BK") return texts;
            EXPECT_EQ(field(w.dwc_rec_type, 3), "VB");
            texts.push_back(vb_text(w));
        }
        ADD_FAILURE() << "no keep-alive";
        return texts;
    }
    void expect_own(const _wtc& w) {
        char pid[11], wpid[11];
        wtc_format_pid(pid, sizeof pid, pid_);
        wtc_format_pid(wpid, sizeof wpid, wpid_);
        EXPECT_STREQ(w.dwc_pid, pid);
        EXPECT_STREQ(w.dwc_windows_pid, wpid);
        EXPECT_EQ(field(w.dwc_node_name, 16), "DESK1");
        EXPECT_EQ(field(w.dwc_msg_destin, 3), "BB");
    }

    testsupport::TempRoot root_;
    std::string db_, log_;
    std::vector<std::string> args_;
    std::vector<const char*> argv_;
    long pid_ = 0, wpid_ = 0;
    bool connected_ = false;
};

// A node cannot be removed from under its connected client, which would stay
// connected with no alert reaching it: refused with the reason, nothing
// removed. Once the client has left the node goes, and the server refuses
// it from then on.
TEST_F(Server, NodeRemoveWaitsForTheNodesClientToLeave) {
    add_desk();
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--no-engine"}));
    connect(server.port());
    ASSERT_TRUE(testsupport::eventually([&] {
        return run_tool({"nodes", "--db", db_}).out.find("127.0.0.1") != std::string::npos;
    }));
    const auto busy = run_tool({"node", "remove", "--db", db_, "DESK1"});
    EXPECT_EQ(busy.status, 1);
    EXPECT_NE(busy.err.find("node remove: node DESK1 is connected (from 127.0.0.1:"),
              std::string::npos)
        << busy.err;
    EXPECT_NE(run_tool({"nodes", "--db", db_}).out.find("DESK1"), std::string::npos);

    disconnect();
    ASSERT_TRUE(testsupport::eventually([&] {
        return run_tool({"nodes", "--db", db_}).out.find("127.0.0.1") == std::string::npos;
    }));
    tool_ok({"node", "remove", "--db", db_, "DESK1"});
    args_ = {"-server_ip", "127.0.0.1", "-port", std::to_string(server.port())};
    argv_.clear();
    for (auto& a : args_) argv_.push_back(a.c_str());
    ASSERT_EQ(talvik_client_connect(int(argv_.size()), argv_.data()), 0);
    connected_ = true;
    char version[9] = "", clock_text[12] = "";
    ASSERT_EQ(talvik_client_recv_first_packet(version, sizeof version, &pid_, &wpid_, clock_text,
                                              sizeof clock_text),
              0);
    ASSERT_EQ(talvik_client_send_first_packet(talvik_compression), 0);
    EXPECT_NE(talvik_client_recv_sync(), 0);
    EXPECT_TRUE(server.wait_log("refused, node DESK1 is not in the node list", 1, 30000))
        << server.log();
}

// One serve per database: a second serve on a file that is served is
// refused at once, naming the first (its pid and address), and touches
// nothing of it: the first's desk stays connected in `nodes`, cannot be
// removed from under its client, and still gets its alerts.
TEST_F(Server, ASecondServeIsRefusedAndTheFirstKeepsItsConnectedDesk) {
    add_desk();
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--no-engine", "--hold-ms", "150"}));
    connect(server.port());
    open_tables();
    sync();
    EXPECT_EQ(read_sync(), (std::vector<std::string>{"VIRTL SIGN", "VIRTL PAGE"}));
    ASSERT_TRUE(testsupport::eventually([&] {
        return run_tool({"nodes", "--db", db_}).out.find("127.0.0.1") != std::string::npos;
    }));
    const std::string nodes = run_tool({"nodes", "--db", db_}).out;

    const auto second = run_tool({"serve", "--db", db_, "--port", "0", "--no-engine"});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("serve: " + db_ + " is served already by tgserver pid " +
                              std::to_string(server.pid()) + " listening on 127.0.0.1:" +
                              std::to_string(server.port()) + "; one serve per database"),
              std::string::npos)
        << second.err;
    EXPECT_EQ(second.out, "");  // it never listened (no port printed)

    EXPECT_EQ(run_tool({"nodes", "--db", db_}).out, nodes);
    const auto busy = run_tool({"node", "remove", "--db", db_, "DESK1"});
    EXPECT_EQ(busy.status, 1);
    EXPECT_NE(busy.err.find("node remove: node DESK1 is connected"), std::string::npos)
        << busy.err;
    alert("Still covered");
    EXPECT_EQ(drain_alerts(), std::vector<std::string>{"Still covered"});
    EXPECT_EQ(tio_link_failed(), 0);
}

// The running server keeps the node list in memory: a node the operator
// adds while it runs is admitted at its first connection, one removed is
// refused at the next, and one added again is admitted again (the list's
// length is then what it was before the removal, its change count is not).
TEST_F(Server, NodeListChangesReachTheRunningServerAtOnce) {
    add_desk();
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--no-engine"}));
    connect(server.port());  // the list is read with DESK1 on it
    disconnect();

    system_set_node_name("LATE");
    root_.write("home/tollgar/tollgar.cfg", "HOSTNAME LATE\n");
    config_reset_home();
    // The handshake as LATE: 0 admitted, -2 refused.
    const auto handshake = [&] {
        args_ = {"-server_ip", "127.0.0.1", "-port", std::to_string(server.port())};
        argv_.clear();
        for (auto& a : args_) argv_.push_back(a.c_str());
        if (talvik_client_connect(int(argv_.size()), argv_.data()) != 0) return -1;
        char version[9] = "", clock_text[12] = "";
        int result = -1;
        if (talvik_client_recv_first_packet(version, sizeof version, &pid_, &wpid_, clock_text,
                                            sizeof clock_text) == 0 &&
            talvik_client_send_first_packet(talvik_compression) == 0) {
            char answer[1000] = "";
            int last = 0;
            const int n = tio_recv_packet(answer, int(sizeof answer), &last);
            result = talvik_client_check_sync(answer, n);
        }
        talvik_client_disconnect();
        talvik_link_mode = 0;
        return result;
    };
    const auto gone = [&] {
        return testsupport::eventually([&] {
            return run_tool({"nodes", "--db", db_}).out.find("127.0.0.1") == std::string::npos;
        });
    };
    struct Step {
        const char* command;  // node add / node remove, run just before the handshake
        int handshake;
    };
    // The rows of who is connected are written in batches: a session that
    // ended a moment ago may show its row for a moment after it went, and
    // node remove refuses the node meanwhile, as connected.
    const auto remove_late = [&] {
        servertest::ToolResult r;
        EXPECT_TRUE(testsupport::eventually([&] {
            r = run_tool({"node", "remove", "--db", db_, "LATE"});
            return r.err.find("node LATE is connected") == std::string::npos;
        }));
        EXPECT_EQ(r.status, 0) << r.err;
    };
    const Step steps[] = {{"add", 0}, {"remove", -2}, {"add", 0}, {"remove", -2}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        ASSERT_TRUE(gone());
        if (std::string(step.command) == "remove")
            remove_late();
        else
            tool_ok({"node", step.command, "--db", db_, "LATE"});
        EXPECT_EQ(handshake(), step.handshake);
    }
    EXPECT_TRUE(server.wait_log("refused, node LATE is not in the node list", 2, 10000))
        << server.log();
    EXPECT_TRUE(server.wait_log("node LATE connected", 2, 10000)) << server.log();
}

TEST_F(Server, SyncThenAlertFromTheCommandLineArrivesExactlyOnce) {
    add_desk();
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "150"}));
    connect(server.port());
    EXPECT_GT(pid_, 0);
    EXPECT_EQ(talvik_current_head->replay_counter, pid_);
    open_tables();

    // The system-parameter record names the server, never this node.
    ASSERT_GT(db_syspa_start(), 0);
    EXPECT_EQ(field(db_syspa_record()->node_name, 16), ServerStore::kServerNodeName);

    sync();
    EXPECT_EQ(read_sync(), (std::vector<std::string>{"VIRTL SIGN", "VIRTL PAGE"}));
    // Nothing queued: the poll is held, then answered with a keep-alive
    // carrying this client's process texts (so the node loop takes it).
    _wtc w = idle_find();
    EXPECT_EQ(field(w.dwc_rec_type, 3), "BK");
    expect_own(w);

    alert("Fire in hall B");
    w = idle_find();
    ASSERT_EQ(field(w.dwc_rec_type, 3), "VB");
    expect_own(w);
    EXPECT_EQ(w.dwc_msg_buffer[0], '1');  // slot 1: line 1 of the virtual sign
    EXPECT_EQ(w.dwc_sequence[0], '1');
    EXPECT_EQ(w.dwc_sound_with_message, 'U');
    EXPECT_EQ(w.dwc_message_type, 1 | 4);
    EXPECT_EQ(field(w.dwc_return_node, 16), "VIRTL SIGN");
    EXPECT_EQ(vb_text(w), "Fire in hall B");
    // Exactly once: the next poll finds nothing, and the queue is empty.
    w = idle_find();
    EXPECT_EQ(field(w.dwc_rec_type, 3), "BK");
    // The keep-alive does not wait for the alert's removal to commit.
    EXPECT_TRUE(queue_holds(db_, 0)) << run_tool({"queue", "--db", db_}).out;
    EXPECT_EQ(tio_link_failed(), 0);
    const auto n = run_tool({"nodes", "--db", db_});
    EXPECT_NE(n.out.find("127.0.0.1"), std::string::npos) << n.out;
}

// The server records, for each connection, its own address the node reached
// (the address the node's devices reach its web pages at), also on the file
// of an earlier server whose table of connections has no room for it yet;
// the row goes with the connection.
TEST_F(Server, EachConnectionRecordsTheServersAddressItReachedOnAnEarlierServersFileToo) {
    add_desk();
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(db_.c_str(), &h), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(h,
                               "DROP TABLE tg_sessions; CREATE TABLE tg_sessions(session INTEGER,"
                               " server_pid INTEGER, node TEXT, ip TEXT, user TEXT, since INTEGER)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(h);
    }
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_));
    ServerStore store;
    std::string error;
    ASSERT_TRUE(store.open(db_, &error)) << error;
    EXPECT_EQ(store.reached_address("DESK1"), "");
    connect(server.port());
    EXPECT_TRUE(testsupport::eventually([&] {
        return store.reached_address("DESK1") == "127.0.0.1";
    })) << store.reached_address("DESK1");
    EXPECT_EQ(store.reached_address("DESK2"), "");
    disconnect();
    EXPECT_TRUE(testsupport::eventually([&] { return store.reached_address("DESK1").empty(); }));
}

// The address recorded is the one the node reached: the listener's own
// address when it listens on one (the loopback by default, or another), the
// connection's when it listens on every address.
TEST_F(Server, EachConnectionRecordsTheAddressItReachedWhereverTheServerListens) {
    add_desk();
    struct Case {
        const char* listen;  // nullptr: the default
        const char* reach;
    };
    for (const Case c : {Case{nullptr, "127.0.0.1"}, Case{"127.0.0.2", "127.0.0.2"},
                         Case{"0.0.0.0", "127.0.0.3"}}) {
        SCOPED_TRACE(c.reach);
        ServerProcess server;
        std::vector<std::string> extra;
        if (c.listen) extra = {"--listen", c.listen};
        ASSERT_TRUE(server.start(db_, log_, extra));
        ServerStore store;
        std::string error;
        ASSERT_TRUE(store.open(db_, &error)) << error;
        connect(server.port(), c.reach);
        EXPECT_TRUE(testsupport::eventually([&] {
            return store.reached_address("DESK1") == c.reach;
        })) << store.reached_address("DESK1");
        disconnect();
        EXPECT_TRUE(
            testsupport::eventually([&] { return store.reached_address("DESK1").empty(); }));
    }
}

// The engine that answers the sync starts slowly (it sleeps, stopped, until
// the node has had a keep-alive): the node's polls are held and answered
// with keep-alives meanwhile, and its sync comes whole once the engine runs.
// The engine is stopped between two of its passes: stopped inside one, it
// could hold the file's write lock, and serve's queuing of the sync would
// wait behind it.
TEST_F(Server, ASyncWaitsForASlowEngineWithKeepAlivesAndArrivesWhole) {
    add_desk();
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "150"}));
    // Stopped once it has started its loop.
    ASSERT_TRUE(server.wait_log("engine: running on", 1, 60000)) << server.log();
    const pid_t engine = server.engine_pid();
    ASSERT_GT(engine, 0) << server.log();
    ASSERT_TRUE(servertest::stop_engine_between_passes(engine)) << server.log();
    connect(server.port());
    open_tables();
    sync();
    // No answer while the engine sleeps: the held poll ends with a keep-alive.
    const _wtc first = idle_find();
    EXPECT_EQ(field(first.dwc_rec_type, 3), "BK");
    ASSERT_EQ(kill(engine, SIGCONT), 0);
    EXPECT_EQ(read_sync(), (std::vector<std::string>{"VIRTL SIGN", "VIRTL PAGE"}));
    alert("After a slow start");
    const _wtc w = idle_find();
    ASSERT_EQ(field(w.dwc_rec_type, 3), "VB");
    EXPECT_EQ(vb_text(w), "After a slow start");
}

// With LOST_CONNECTION_NOTIFY on, the sync ends with one "CS" per sign class
// of the node: the virtual sign (a ticker display) gets the notice for its
// line 0; the pager is no sign and gets none. Without the key, none.
// The visual groups a node announces (its VISUALGROUPS setting) become
// memberships of its devices at its connection and show in "tgserver
// nodes"; devices that have memberships keep them, a device added later
// gets the groups at the node's next connection.
TEST_F(Server, TheVisualGroupsANodeAnnouncesAreKeptForItsDevices) {
    root_.write("home/tollgar/tollgar.cfg", "HOSTNAME DESK1\nVISUALGROUPS LOBBY,  GYM,,LOBBY\n");
    tool_ok({"node", "add", "--db", db_, "DESK1"});
    tool_ok({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN"});
    tool_ok({"node", "add", "--db", db_, "DESK2"});
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_));
    connect(server.port());
    disconnect();
    // The server logs the groups and commits the memberships in its own
    // time after the connection: wait for both.
    EXPECT_TRUE(testsupport::eventually([&] {
        return server.log().find("node DESK1: visual groups LOBBY,  GYM,,LOBBY registered (2") !=
               std::string::npos;
    })) << server.log();
    EXPECT_TRUE(testsupport::eventually([&] { return visual_groups_of("DESK1") == "GYM,LOBBY"; }))
        << visual_groups_of("DESK1");
    EXPECT_EQ(visual_groups_of("DESK2"), "-");

    // Another list later: the device keeps its groups; a new device takes the new list.
    root_.write("home/tollgar/tollgar.cfg", "HOSTNAME DESK1\nVISUALGROUPS ANNEX\n");
    tool_ok({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL PAGE"});
    connect(server.port());
    disconnect();
    EXPECT_TRUE(testsupport::eventually([&] {
        return visual_groups_of("DESK1") == "ANNEX,GYM,LOBBY";
    })) << visual_groups_of("DESK1");
}

// A removed device takes its visual groups with it: a device added later
// under the same id (the ids `device add` gives are the node's, its kind's
// and a count) starts without them and takes the list its node announces
// next; a node removed and added again starts empty.
TEST_F(Server, ARemovedDevicesVisualGroupsGoWithIt) {
    root_.write("home/tollgar/tollgar.cfg", "HOSTNAME DESK1\nVISUALGROUPS LOBBY,GYM\n");
    tool_ok({"node", "add", "--db", db_, "DESK1"});
    tool_ok({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN"});
    tool_ok({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL PAGE"});
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_));
    const auto announce = [&](const char* groups) {
        root_.write("home/tollgar/tollgar.cfg",
                    std::string("HOSTNAME DESK1\nVISUALGROUPS ") + groups + "\n");
        connect(server.port());
        disconnect();
    };
    announce("LOBBY,GYM");
    ASSERT_TRUE(testsupport::eventually([&] { return visual_groups_of("DESK1") == "GYM,LOBBY"; }))
        << visual_groups_of("DESK1");

    // The pager goes and comes back under its old id: the node's next list
    // is its own, not the groups of the device removed.
    const auto removed =
        run_tool({"device", "remove", "--db", db_, "--device", "DESK1_VIRTL_PAGE_2"});
    ASSERT_EQ(removed.status, 0) << removed.err;
    tool_ok({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL PAGE"});
    EXPECT_NE(run_tool({"devices", "--db", db_, "--node", "DESK1"}).out.find("DESK1_VIRTL_PAGE_2"),
              std::string::npos);
    announce("ANNEX");
    ASSERT_TRUE(testsupport::eventually([&] {
        return server.log().find("node DESK1: visual groups ANNEX registered (1") !=
               std::string::npos;
    })) << server.log();

    // The node goes with its devices (once its client is gone) and comes
    // back by the same name: it starts empty.
    ASSERT_TRUE(testsupport::eventually([&] {
        return run_tool({"node", "remove", "--db", db_, "DESK1"}).status == 0;
    }));
    tool_ok({"node", "add", "--db", db_, "DESK1"});
    tool_ok({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN"});
    EXPECT_EQ(visual_groups_of("DESK1"), "-");
    announce("WING-C");
    EXPECT_TRUE(testsupport::eventually([&] { return visual_groups_of("DESK1") == "WING-C"; }))
        << visual_groups_of("DESK1");
}

TEST_F(Server, TheSyncGivesEachSignClassItsLostConnectionTextWhenAskedTo) {
    add_desk();
    tool_ok({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN"});
    for (const bool notify : {true, false}) {
        SCOPED_TRACE(notify ? "LOST_CONNECTION_NOTIFY 1" : "no key");
        root_.write("home/tollgar/tollgar.cfg",
                    notify ? "HOSTNAME DESK1\nLOST_CONNECTION_NOTIFY 1\n" : "HOSTNAME DESK1\n");
        // The server reads the configuration file of this test's root (the
        // harness runs it there), and answers the sync itself: without the
        // command engine.
        ServerProcess server;
        ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "150", "--no-engine"}));
        connect(server.port());
        open_tables();
        sync();
        EXPECT_EQ(read_sync().size(), 3u);
        _wtc w = idle_find();
        if (notify) {
            ASSERT_EQ(field(w.dwc_rec_type, 3), "CS");
            expect_own(w);
            EXPECT_EQ(field(w.dwc_return_node, 16), "VIRTL SIGN");
            EXPECT_EQ(field(w.dwc_guon_table, 12), "VIRTL SIGN");
            EXPECT_EQ(w.dwc_flag, int(HardwareKindIndex("VIRTL SIGN")));
            EXPECT_EQ(w.dwc_operation, 255);
            EXPECT_STREQ(w.dwc_msg_buffer, "0Connection to the server lost");
            w = idle_find();  // the second virtual sign is of the same class
        }
        EXPECT_EQ(field(w.dwc_rec_type, 3), "BK");
        disconnect();
    }
}

TEST_F(Server, AlertQueuedDuringAHeldPollIsAnsweredAtOnce) {
    add_desk();
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "20000"}));
    connect(server.port());
    open_tables();
    const int link = talvik_current_head->socket;
    const long sent_before = bytes_acked(link);
    std::thread op([&] {
        // The poll has reached the server and is held: its bytes were taken
        // and the server sleeps with nothing on its way back.
        EXPECT_TRUE(testsupport::eventually([&] {
            return bytes_acked(link) > sent_before && server.idle();
        })) << server.log();
        alert("Lockdown");
    });
    const auto t0 = std::chrono::steady_clock::now();
    const _wtc w = idle_find();
    const auto waited = std::chrono::steady_clock::now() - t0;
    op.join();
    EXPECT_EQ(field(w.dwc_rec_type, 3), "VB");
    EXPECT_EQ(vb_text(w), "Lockdown");
    // Well before the end of the 20-second hold.
    EXPECT_LT(waited, std::chrono::seconds(10));
}

TEST_F(Server, PriorityOrderAndPagesReachTheirNodeOnly) {
    add_desk();
    add_desk("DESK2");
    tool_ok({"alert", "--db", db_, "--node", "DESK1", "--text", "low"});
    tool_ok({"alert", "--db", db_, "--node", "DESK2", "--text", "other node"});
    tool_ok({"alert", "--db", db_, "--node", "DESK1", "--text", "urgent", "--priority", "900"});
    tool_ok({"page", "--db", db_, "--node", "DESK1", "--text", "call the desk", "--pin", "42"});
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "100"}));
    connect(server.port());
    open_tables();
    _wtc w = idle_find();
    EXPECT_EQ(vb_text(w), "urgent");
    w = idle_find();
    EXPECT_EQ(vb_text(w), "low");
    w = idle_find();
    ASSERT_EQ(field(w.dwc_rec_type, 3), "VP");
    EXPECT_EQ(field(w.dwc_return_node, 16), "VIRTL PAGE");
    EXPECT_STREQ(w.dwc_msg_buffer, "call the desk");
    EXPECT_EQ(field(w.dwc_data, 31), "42");
    w = idle_find();
    EXPECT_EQ(field(w.dwc_rec_type, 3), "BK");
    // The keep-alive does not wait for the page's removal to commit: the
    // queue lists the page until the writer has removed it.
    EXPECT_TRUE(queue_holds(db_, 1)) << run_tool({"queue", "--db", db_}).out;
    EXPECT_NE(run_tool({"queue", "--db", db_}).out.find("DESK2"), std::string::npos);
}

TEST_F(Server, UndeliveredAlertsSurviveSigkillAndRestart) {
    add_desk();
    for (const char* t : {"one", "two", "three"}) alert(t);
    std::vector<std::string> seen;
    {
        ServerProcess server;
        ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "100"}));
        connect(server.port());
        open_tables();
        seen.push_back(vb_text(idle_find()));  // "one"
        seen.push_back(vb_text(idle_find()));  // confirms "one"; "two" is in flight
        server.kill_with(SIGKILL);
        disconnect();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
    ServerProcess again;
    ASSERT_TRUE(again.start(db_, log_, {"--hold-ms", "100"}));
    connect(again.port());
    open_tables();
    // "two" was never confirmed by a next request: it comes again, then "three".
    EXPECT_EQ(drain_alerts(), (std::vector<std::string>{"two", "three"}));
}

TEST_F(Server, AClientThatDropsLeavesItsRecordQueued) {
    add_desk();
    alert("kept");
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "100"}));
    connect(server.port());
    open_tables();
    EXPECT_EQ(vb_text(idle_find()), "kept");
    disconnect();  // before any further request
    ASSERT_TRUE(server.wait_log("stays queued", 1, 10000)) << server.log();
    connect(server.port());
    open_tables();
    EXPECT_EQ(drain_alerts(), std::vector<std::string>{"kept"});
}

// A request that names another reply than the last one the server sent (a
// request sent again, or one from before) is not answered as the node's
// current request: the link is dropped and the record in flight stays queued.
TEST_F(Server, ARequestWithAStaleReplayIndexDropsTheLinkAndTheRecordStaysQueued) {
    add_desk();
    alert("kept");
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "100"}));
    connect(server.port());
    open_tables();
    EXPECT_EQ(vb_text(idle_find()), "kept");
    --tio_received_replay;  // the next request names the reply before the last
    idle_find();
    EXPECT_EQ(tio_link_failed(), 1);
    ASSERT_TRUE(server.wait_log("dropped, request with replay index", 1, 10000)) << server.log();
    ASSERT_TRUE(server.wait_log("stays queued", 1, 10000)) << server.log();
    disconnect();
    connect(server.port());
    open_tables();
    EXPECT_EQ(drain_alerts(), std::vector<std::string>{"kept"});
}

TEST_F(Server, ACommandAClientAddsForAnotherNodeIsQueuedForIt) {
    add_desk();
    add_desk("DESK2");
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "100"}));
    connect(server.port());
    open_tables();
    std::snprintf(wtc_pending_node, sizeof wtc_pending_node, "DESK2");
    std::snprintf(wtc_pending_text, sizeof wtc_pending_text, "Aforwarded");
    wtc_pending_record = 1;
    ASSERT_EQ(command_wtc(0, 66, 5, 5, pid_, wpid_), 0);
    // Not for this node: its own poll finds nothing.
    EXPECT_EQ(field(idle_find().dwc_rec_type, 3), "BK");
    const auto q = run_tool({"queue", "--db", db_});
    EXPECT_NE(q.out.find("DESK2"), std::string::npos) << q.out;
    EXPECT_NE(q.out.find("Aforwarded"), std::string::npos) << q.out;
}

TEST_F(Server, ANodeMayQueueForTheEngineOnlyWhatNodesSendAndARefusalFailsTheAdd) {
    add_desk();
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "100"}));
    connect(server.port());
    open_tables();
    auto add = [&](const char* code, const std::string& text = "") {
        _wtc* w = db_wtc_record();
        std::memset(w, 0, sizeof *w);
        std::memcpy(w->dwc_msg_destin, "BB", 3);
        std::memcpy(w->dwc_msg_source, "BB", 3);
        std::memcpy(w->dwc_rec_type, code, 3);
        server_pad_name(w->dwc_node_name, ServerStore::kServerNodeName);
        server_pad_name(w->dwc_return_node, "DESK1");
        w->dwc_record_num = 1;
        std::snprintf(w->dwc_msg_buffer, sizeof w->dwc_msg_buffer, "%s",
                      text.empty() ? (std::string("echo ") + code).c_str() : text.c_str());
        return db_wtc_add();
    };
    // A script request would have the engine pass script text on to a
    // client; the others delete or close messages, remove devices, start
    // updates: the server's own tools' to queue. Refused, logged, not
    // queued, and the node is told its add failed.
    for (const char* code : {"sR", "sP", "rs", "BD", "TT", "LT", "HD", "mD", "SP", "FU", "sm"}) {
        SCOPED_TRACE(code);
        EXPECT_LT(add(code), 1);
        ASSERT_TRUE(server.wait_log(std::string("\"") + code + "\" from a node refused", 1, 10000))
            << server.log();
    }
    EXPECT_TRUE(server.wait_log("script request \"sR\" from a node refused", 1, 10000));
    // What nodes do send: a system alert (the engine takes it), a hot key's
    // launch by name (taken, logged with the node's name), an input (kept
    // for the input handling), a report (logged).
    EXPECT_GT(add("sA"), 0);
    EXPECT_GT(add("LD", "SIGN VERIFICATION"), 0);
    EXPECT_TRUE(
        server.wait_log("node DESK1: launch of the system message 'SIGN VERIFICATION'", 1, 10000))
        << server.log();
    // A hot key for a message SYSTEM.DEFAULT does not hold: the node's add
    // fails, the log names the message, nothing is queued for the engine.
    EXPECT_LT(add("LD", "NO SUCH ALERT"), 1);
    EXPECT_TRUE(server.wait_log(
        "node DESK1: hot key launch refused: no message SYSTEM.DEFAULT/NO SUCH ALERT", 1, 10000))
        << server.log();
    EXPECT_GT(add("WB"), 0);
    EXPECT_GT(add("us"), 0);
    // An input whose text holds a terminal's escape sequence and a letter of
    // the records' Windows-1252.
    EXPECT_GT(add("WB", "DOOR 3\x1b]0;X\x07\x1b[2J caf\xe9"), 0);
    const auto q = run_tool({"queue", "--db", db_});
    for (const char* code : {"sR", "BD", "TT", "FU", "sm"})
        EXPECT_EQ(q.out.find(std::string("echo ") + code), std::string::npos) << q.out;
    EXPECT_EQ(q.out.find("NO SUCH ALERT"), std::string::npos) << q.out;
    EXPECT_NE(q.out.find("echo WB"), std::string::npos) << q.out;
    // The listing shows what a node queued with its controls escaped, its
    // letters as letters: nothing a node sends reaches the terminal raw.
    EXPECT_NE(q.out.find("DOOR 3\\x1b]0;X\\x07\\x1b[2J caf\xC3\xA9"), std::string::npos) << q.out;
    EXPECT_EQ(q.out.find('\x1b'), std::string::npos) << q.out;
    disconnect();
}

TEST_F(Server, ANodeMayRelayOnlyDeliveriesToAnotherNodeAndUnknownNodesAreRefused) {
    add_desk();
    add_desk("DESK2");
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "100"}));
    connect(server.port());
    open_tables();
    // A hardware-sync record for another node (it would delete its sign):
    // refused, logged, nothing queued.
    _wtc* w = db_wtc_record();
    std::memset(w, 0, sizeof *w);
    std::memcpy(w->dwc_msg_destin, "BB", 3);
    std::memcpy(w->dwc_msg_source, "BB", 3);
    std::memcpy(w->dwc_rec_type, "HS", 3);
    server_pad_name(w->dwc_node_name, "DESK2");
    EXPECT_LT(db_wtc_add(), 1);
    ASSERT_TRUE(server.wait_log("refused, a HS for node DESK2", 1, 10000)) << server.log();
    // The same for this node itself is its own business.
    std::memcpy(w->dwc_rec_type, "HS", 3);
    server_pad_name(w->dwc_node_name, "DESK1");
    EXPECT_GT(db_wtc_add(), 0);
    const auto q = run_tool({"queue", "--db", db_});
    EXPECT_NE(q.out.find("1 record(s) queued"), std::string::npos) << q.out;
    EXPECT_EQ(q.out.find("DESK2"), std::string::npos) << q.out;
    EXPECT_EQ(tio_link_failed(), 0);
    disconnect();

    // A node that is not in the node list is refused at the handshake, and
    // told so in place of the sync packet.
    system_set_node_name("STRANGER");
    root_.write("home/tollgar/tollgar.cfg", "HOSTNAME STRANGER\n");
    config_reset_home();
    args_ = {"-server_ip", "127.0.0.1", "-port", std::to_string(server.port())};
    argv_.clear();
    for (auto& a : args_) argv_.push_back(a.c_str());
    ASSERT_EQ(talvik_client_connect(int(argv_.size()), argv_.data()), 0);
    char version[9] = "", clock_text[12] = "";
    ASSERT_EQ(talvik_client_recv_first_packet(version, sizeof version, &pid_, &wpid_, clock_text,
                                              sizeof clock_text),
              0);
    ASSERT_EQ(talvik_client_send_first_packet(talvik_compression), 0);
    char answer[1000] = "", refused[16] = "";
    int last = 0;
    const int n = tio_recv_packet(answer, int(sizeof answer), &last);
    EXPECT_EQ(talvik_client_check_sync(answer, n, refused), -2) << answer;
    EXPECT_STREQ(refused, "STRANGER");
    EXPECT_NE(tio_link_failed(), 0);
    talvik_client_disconnect();
    talvik_link_mode = 0;
    EXPECT_TRUE(server.wait_log("refused, node STRANGER is not in the node list", 1, 10000))
        << server.log();
}

TEST_F(Server, ATableCallFromASecondThreadFailsAsALinkFailureAndTheLinkGoesOn) {
    add_desk();
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "100"}));
    connect(server.port());
    open_tables();
    ASSERT_GT(db_syspa_start(), 0);
    std::vector<std::string> lines;
    log_set_sign_log_sink([](const char* line) {
        if (std::strstr(line, "other than the server link's")) ++foreign_lines;
    });
    foreign_lines = 0;
    int result = 0, failed = 0;
    std::thread other([&] {
        // Never the local engine's "not found": a link failure of this thread.
        result = db_syspa_start();
        failed = tio_link_failed();
        db_syspa_start();  // logged once
    });
    other.join();
    log_set_sign_log_sink(nullptr);
    EXPECT_LT(result, 0);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(foreign_lines, 1);
    // The owner's link is untouched: its traffic goes on.
    EXPECT_EQ(tio_link_failed(), 0);
    ASSERT_GT(db_syspa_start(), 0);
    EXPECT_EQ(field(db_syspa_record()->node_name, 16), ServerStore::kServerNodeName);
    EXPECT_EQ(field(idle_find().dwc_rec_type, 3), "BK");
    // Once the owner has disconnected, another thread takes the local path again.
    disconnect();
    std::thread after([&] { failed = (db_syspa_start(), tio_link_failed()); });
    after.join();
    EXPECT_EQ(failed, 0);
}

class ServerModes : public Server, public ::testing::WithParamInterface<int> {};

TEST_P(ServerModes, SystemParametersAndAKeepAliveInEachTransferMode) {
    add_desk();
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "50"}));
    talvik_compression = GetParam();
    connect(server.port());
    ASSERT_EQ(talvik_current_head->transfer_mode, GetParam());
    if (GetParam() == 2) {
        open_tables();
        ASSERT_GT(db_syspa_start(), 0);
        EXPECT_EQ(field(db_syspa_record()->node_name, 16), "TGSERVER");
        EXPECT_EQ(field(idle_find().dwc_rec_type, 3), "BK");
        return;
    }
    _syspa s{};
    int currency = -5;
    ASSERT_EQ(tio_issue(0, 5, 5, nullptr, 0, 0), 0);
    EXPECT_GT(tio_recv_result(&currency, &s, sizeof s), 0);
    EXPECT_EQ(field(s.node_name, 16), "TGSERVER");
    auto w = std::make_unique<_wtc>();
    server_pad_name(w->dwc_node_name, "DESK1");
    std::memcpy(w->dwc_msg_destin, "BB", 3);
    std::memcpy(w->dwc_rec_type, "  ", 3);
    ASSERT_EQ(tio_issue(0, 12, 14, w.get(), 0, sizeof *w), 0);
    EXPECT_EQ(tio_recv_result(&currency, w.get(), sizeof *w), 0);
    EXPECT_EQ(field(w->dwc_rec_type, 3), "BK");
    EXPECT_EQ(tio_link_failed(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ServerModes, ::testing::Values(0, 1, 2));

// The input, event and voice-message tables are answered with a result and
// a currency, and the link stays up.
TEST_F(Server, InputEventAndVoiceTablesAreAnswered) {
    add_desk();
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "50"}));
    talvik_compression = 2;
    connect(server.port());
    open_tables();
    ASSERT_EQ(db_input_init(), 0);
    ASSERT_EQ(db_event_init(), 0);
    ASSERT_EQ(db_voice_init(), 0);
    EXPECT_GE(db_input_find(), 0);
    EXPECT_GE(db_input_event_add("DEV1", "80", "L", "T"), 0);
    EXPECT_EQ(EventLocatorAdd(3), 0);
    EXPECT_GE(db_voice_start(), 0);
    EXPECT_EQ(tio_link_failed(), 0);
    db_voice_close();
    db_event_close();
    db_input_close();
}

// The sort, customer and link tables are answered with a result and a
// currency, and the link stays up.
TEST_F(Server, SortCustomerAndLinkTablesAreAnswered) {
    add_desk();
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "50"}));
    talvik_compression = 2;
    connect(server.port());
    open_tables();
    ASSERT_EQ(db_sort_init(), 0);
    ASSERT_EQ(db_cust_init(), 0);
    ASSERT_EQ(db_link_init(), 0);
    EXPECT_GE(db_sort_start(), 0);
    EXPECT_GE(db_cust_add_voice_mail("DOE", "JANE", "5550001", "1001"), 0);
    EXPECT_GE(db_link_find(), 0);
    EXPECT_EQ(tio_link_failed(), 0);
    db_link_close();
    db_cust_close();
    db_sort_close();
}

// A raw TCP client for the misbehaving ones.
int raw_connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads whatever comes within the time (the server's first packet, SYNC).
std::string raw_read(int fd, int timeout_ms) {
    std::string got;
    pollfd p = {fd, POLLIN, 0};
    while (poll(&p, 1, timeout_ms) > 0) {
        char buf[2048];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, size_t(n));
        if (got.find("SYNC") != std::string::npos || got.find("SERVERTIME") != std::string::npos)
            break;
    }
    return got;
}

void raw_send(int fd, const std::string& bytes) {
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
}

// A handshake by hand, ending after the SYNC packet.
int raw_handshaken(int port, const char* node) {
    const int fd = raw_connect(port);
    EXPECT_GE(fd, 0);
    EXPECT_NE(raw_read(fd, 5000).find("SERVERTIME"), std::string::npos);
    std::string first = std::string(" COMPRESSION=2  NODENAME=") + node + " ~SOFTWARE=05.00.32";
    first.push_back('\0');
    raw_send(fd, packet(first));
    EXPECT_NE(raw_read(fd, 5000).find("SYNC"), std::string::npos);
    return fd;
}

TEST_F(Server, BadClientsAreDroppedAndOthersKeepBeingServed) {
    add_desk();
    ServerProcess server;
    // The silent client is dropped after 5 s; the good client polls all the
    // time (a hold is 100 ms), so it never comes near that.
    for (const char* node : {"BAD1", "BAD2", "BAD3", "QUIET", "HALF"})
        tool_ok({"node", "add", "--db", db_, node});
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "100", "--idle-timeout", "5"}));
    connect(server.port());
    open_tables();
    EXPECT_EQ(field(idle_find().dwc_rec_type, 3), "BK");

    std::vector<int> fds;
    // Garbage instead of the identification.
    int fd = raw_connect(server.port());
    raw_read(fd, 5000);
    raw_send(fd, "GET / HTTP/1.0\r\n\r\n garbage garbage garbage garbage");
    fds.push_back(fd);
    // A request with a wrong checksum.
    fd = raw_handshaken(server.port(), "BAD1");
    std::string bad = packet(" kdatabase=12 kcommand=14 kreplay_index=0 kkey=0 krecord=0 ");
    bad[bad.size() - 1] = bad[bad.size() - 1] == '9' ? '0' : char(bad[bad.size() - 1] + 1);
    raw_send(fd, bad);
    fds.push_back(fd);
    // An over-long packet (longer than any packet the link sends).
    fd = raw_handshaken(server.port(), "BAD2");
    raw_send(fd, packet(std::string(5000, 'x')));
    fds.push_back(fd);
    // A message of more packets than a message may hold.
    fd = raw_handshaken(server.port(), "BAD3");
    for (int i = 0; i < 4; ++i) raw_send(fd, packet(std::string(3900, 'y'), false));
    fds.push_back(fd);
    // A client that goes silent after the handshake.
    fds.push_back(raw_handshaken(server.port(), "QUIET"));
    // A client that disconnects in the middle of a message.
    fd = raw_handshaken(server.port(), "HALF");
    raw_send(fd, packet(" kdatabase=12 kcommand=14 ").substr(0, 12));
    close(fd);

    // The good client keeps polling (it is not silent) while the others are dropped.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (!server.wait_log("dropped", 6, 0) && std::chrono::steady_clock::now() < until)
        ASSERT_EQ(field(idle_find().dwc_rec_type, 3), "BK");
    ASSERT_TRUE(server.wait_log("dropped", 6, 0)) << server.log();
    const std::string log = server.log();
    EXPECT_NE(log.find("message longer than"), std::string::npos) << log;
    EXPECT_NE(log.find("checksum ERROR"), std::string::npos) << log;
    EXPECT_NE(log.find("silent too long"), std::string::npos) << log;
    EXPECT_NE(log.find("no valid identification"), std::string::npos) << log;
    // The good client is still served, and an alert still reaches it. It
    // keeps polling while the operator's tool queues the alert: the tool's
    // start can outlast the idle limit on a loaded machine, and a client that
    // waited for it would be silent that long.
    std::atomic<bool> queued{false};
    std::thread operator_tool([&] {
        alert("still here");
        queued = true;
    });
    _wtc w{};
    // After the tool is done the alert is in the queue: the next polls bring it.
    for (int polls_after = 0; polls_after < 50;) {
        const bool was_queued = queued;
        w = idle_find();
        if (field(w.dwc_rec_type, 3) != "BK" || tio_link_failed()) break;
        if (was_queued) ++polls_after;
    }
    operator_tool.join();
    EXPECT_EQ(field(w.dwc_rec_type, 3), "VB");
    EXPECT_EQ(vb_text(w), "still here");
    EXPECT_EQ(tio_link_failed(), 0);
    for (int f : fds) close(f);
}

TEST_F(Server, ClientsWithoutAValidNameAreRefused) {
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_));
    for (const char* node : {"TGSERVER", "../etc", "a/b"}) {
        const int fd = raw_connect(server.port());
        raw_read(fd, 5000);
        std::string first = std::string(" COMPRESSION=2  NODENAME=") + node + " ";
        first.push_back('\0');
        raw_send(fd, packet(first));
        // No SYNC: the connection is closed.
        EXPECT_EQ(raw_read(fd, 5000).find("SYNC"), std::string::npos) << node;
        close(fd);
    }
    EXPECT_TRUE(server.wait_log("dropped", 3, 10000)) << server.log();
}

TEST(ServerNames, NodeNamesThatCouldReachPathsAreRefused) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {{"DESK1", true},   {"room-1_b.x", true}, {"", false},
                 {"a/b", false},    {"a\\b", false},      {"..", false},
                 {"a..b", false},   {"with space", false}, {"quote\"", false},
                 {"ABCDEFGHIJKLMNOP", false}};
    for (const Case& c : cases) EXPECT_EQ(server_node_name_valid(c.name), c.ok) << c.name;
}

TEST_F(Server, CommandLineErrorsGiveAMessageAndANonZeroExit) {
    tool_ok({"node", "add", "--db", db_, "DESK1"});
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"alert", "--db", db_, "--node", "NOPE", "--text", "x"}, "unknown node"},
        {{"alert", "--db", db_, "--node", "DESK1", "--text", "x"}, "no VIRTL SIGN device"},
        {{"alert", "--db", db_, "--node", "DESK1", "--text", "x", "--slot", "27"}, "bad slot"},
        // Numbers are digits alone, as every command reads them.
        {{"alert", "--db", db_, "--node", "DESK1", "--text", "x", "--slot", " 3"}, "bad slot"},
        {{"alert", "--db", db_, "--node", "DESK1", "--text", "x", "--slot", "+3"}, "bad slot"},
        {{"serve", "--db", db_, "--port", " 80"}, "bad port"},
        // Node names are exact: one that differs only in case is refused
        // where it would make a second node, and named where it is unknown.
        {{"node", "add", "--db", db_, "desk1"}, "node DESK1 already exists (desk1 differs"},
        {{"node", "add", "--db", db_, "tgserver"}, "server's own name"},
        {{"alert", "--db", db_, "--node", "desk1", "--text", "x"},
         "unknown node 'desk1' (the node is DESK1"},
        {{"alert", "--db", db_, "--node", "DESK1", "--text", "x", "--sound", "ab"},
         "bad sound letter"},
        {{"device", "add", "--db", db_, "--node", "DESK1", "--kind", "NOSUCHKIND"},
         "unknown device kind"},
        {{"node", "add", "--db", db_, "DESK1"}, "already exists"},
        {{"node", "add", "--db", db_, "TGSERVER"}, "server's own name"},
        {{"node", "add", "--db", db_, "../up"}, "invalid node name"},
        {{"queue", "--db", root_.file("no/such/dir/x.db")}, "no database"},
        {{"queue"}, "--db FILE is required"},
        {{"serve", "--db", db_, "--port", "70000"}, "bad port"},
        {{"queue", "--db", db_, "--bogus", "1"}, "unknown option"},
        {{"frobnicate"}, "unknown command"},
        {{"page", "--db", db_, "--node", "DESK1", "--text", "say \"hi\""}, "double quote"},
        {{"devices", "--db", db_, "--node", "NOPE"}, "unknown node"},
        {{"devices", "--db", db_}, "--node is required"},
        {{"stop", "--db", db_, "--dir", "ALERTS"}, "--name is required"},
        {{"stop", "--db", db_, "--label", "DRILL", "--dir", "ALERTS"}, "takes no --dir"},
        {{"launch", "--db", db_, "--by-name", "FIRE", "--dir", "ALERTS"}, "takes no --dir"},
        {{"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--pin", "1"},
         "--pin goes with --by-name"},
        {{"launch", "--db", db_, "--by-name", "NO SUCH ALERT"},
         "no message SYSTEM.DEFAULT/NO SUCH ALERT"},
    };
    for (const Case& c : cases) {
        const auto r = run_tool(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // A file that is no database.
    root_.write("junk.db", std::string(4096, 'j'));
    const auto r = run_tool({"nodes", "--db", root_.file("junk.db")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("database"), std::string::npos) << r.err;
    for (const char* cmd : {"serve", "node", "device", "devices", "alert", "page", "queue", "nodes",
                            "launch", "stop"}) {
        const auto h = run_tool({cmd, "--help"});
        EXPECT_EQ(h.status, 0) << cmd;
        EXPECT_NE(h.out.find("usage: tgserver"), std::string::npos) << cmd;
    }
}

// The operator's free texts reach a sign's line or a pager as they stand: a
// control byte among them (a sign protocol's framing byte, a line break, an
// escape) would be read there as a command, so each command that takes one
// refuses it, names why, and queues nothing.
TEST_F(Server, FreeTextsWithAControlByteAreRefusedByEveryCommand) {
    add_desk();
    tool_ok({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "BETA-BRITE"});
    const std::vector<std::vector<std::string>> commands = {
        {"alert", "--db", db_, "--node", "DESK1", "--text"},
        {"page", "--db", db_, "--node", "DESK1", "--text"},
        {"send", "--db", db_, "--code", "VB", "--device", "DESK1_BETA-BRITE_3", "--text"},
        {"send", "--db", db_, "--code", "VB", "--device", "DESK1_VIRTL_SIGN_1", "--text"},
        {"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text"},
    };
    for (const char* bad : {"A\x01Z00\x02"
                            "AAFIRE\x04",
                            "FIRE\rIN HALL B", "FIRE\nDRILL",
                            "\x1b"
                            "b FIRE",
                            "FIRE\x7f", "\x03"}) {
        for (std::vector<std::string> args : commands) {
            args.push_back(bad);
            const auto r = run_tool(args);
            EXPECT_EQ(r.status, 2) << args[0] << " " << testing::PrintToString(bad);
            const std::string command = args[0] == "message" ? "message add" : args[0];
            EXPECT_NE(r.err.find(command + ": the text holds a control character"),
                      std::string::npos)
                << r.err;
        }
    }
    EXPECT_TRUE(queue_holds(db_, 0));
    // The same texts without the control bytes go through: a send is queued
    // for its node, which is not connected (no device took it: exit 1).
    for (std::vector<std::string> args : commands) {
        args.push_back("FIRE IN HALL B");
        const auto r = run_tool(args);
        if (args[0] != "send") {
            EXPECT_EQ(r.status, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.out.find("queued: node DESK1 not connected\n"), std::string::npos) << r.out;
    }
    EXPECT_TRUE(queue_holds(db_, 4));
}

// A record holding bytes (a "WB" input block, zero bytes first) is added in
// the binary mode on the text connection and stored whole for the server's
// node; the text requests around it go on; any other binary request on a
// text connection is refused.
TEST_F(Server, AnInputBlockIsAddedWholeInTheBinaryModeOnATextConnection) {
    add_desk();
    tool_ok({"node", "add", "--db", db_, "BAD1"});
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "100"}));
    connect(server.port());
    open_tables();
    EXPECT_EQ(field(idle_find().dwc_rec_type, 3), "BK");
    unsigned char block[60] = {};
    block[5] = 4;     // a contact input
    block[14] = 1;    // closed
    std::snprintf(wtc_pending_node, sizeof wtc_pending_node, "%s", ServerStore::kServerNodeName);
    std::memset(wtc_pending_text, 0, sizeof wtc_pending_text);
    std::memcpy(wtc_pending_text, block, sizeof block);
    db_wtc_record()->dwc_record_num = 7;
    ASSERT_EQ(command_wtc(0, 93, 5, 5, pid_, wpid_), 0);  // "WB"
    EXPECT_EQ(field(idle_find().dwc_rec_type, 3), "BK");  // the text link goes on
    {
        ServerStore store;
        std::string error;
        ASSERT_TRUE(store.open(db_, &error)) << error;
        int found = 0;
        for (const ServerQueued& q : store.queue_list()) {
            if (field(q.rec.dwc_rec_type, 3) != "WB") continue;
            ++found;
            EXPECT_EQ(field(q.rec.dwc_node_name, 16), ServerStore::kServerNodeName);
            EXPECT_EQ(q.rec.dwc_record_num, 7);
            EXPECT_EQ(std::memcmp(q.rec.dwc_msg_buffer, block, sizeof block), 0);
        }
        EXPECT_EQ(found, 1);
    }
    // A binary read on a text connection is not served.
    const int fd = raw_handshaken(server.port(), "BAD1");
    char header[34];
    tio_binary_header(header, 12, KCMD_READ, 0, 0);
    raw_send(fd, packet(std::string(header, sizeof header)));
    EXPECT_TRUE(server.wait_log("binary request (command " + std::to_string(KCMD_READ) +
                                    ") on a text connection",
                                1, 10000))
        << server.log();
    close(fd);
    EXPECT_EQ(server.log().find("node DESK1: dropped"), std::string::npos) << server.log();
}

}  // namespace

// ---- the server command engine ----

// serve starts its engine; a launch is answered with one "BP" (and returns
// the instance's record number), the engine logs the new message, and
// nothing is left queued. A second engine on the database is refused.
TEST_F(Server, ServeRunsItsEngineAndALaunchIsAnswered) {
    add_desk();
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "100"}));
    ASSERT_TRUE(server.wait_log("engine: running on", 1, 20000)) << server.log();
    tool_ok({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text",
             "Fire in hall B"});
    const auto again = run_tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE",
                                 "--text", "x"});
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.err.find("already defined"), std::string::npos) << again.err;

    // After init's system messages and the definition; the one sign of the
    // group it reached (a pager is no sign) as `devices` shows it, and what
    // became of it there: DESK1 is not connected, so it waits for DESK1 and
    // no device is known to show it (exit code 1).
    const std::string instance = std::to_string(system_messages().size() + 2);
    const auto launch = run_tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    EXPECT_EQ(launch.status, 1) << launch.err;
    EXPECT_EQ(launch.out,
              "launched ALERTS/FIRE: instance " + instance +
                  ", shown on 0 devices of sign group ALL SIGNS, 1 queued for a node not "
                  "connected:\n"
                  "NODE            RECORD   KIND       DEVICE                         PORT      "
                  "            STATE\n"
                  "DESK1           1        VIRTL SIGN DESK1_VIRTL_SIGN_1             -         "
                  "            queued: node DESK1 not connected\n");
    EXPECT_EQ(launch.err, "tgserver: launch: no device is known to show ALERTS/FIRE (instance " +
                              instance +
                              "): it stays launched, and reaches each node as it connects "
                              "('tgserver stop' ends it)\n");
    ASSERT_TRUE(server.wait_log("New Message: dir='ALERTS' msg='FIRE'", 1, 10000)) << server.log();
    EXPECT_TRUE(queue_holds(db_, 0));
    // With DESK1 connected (as `nodes` shows it) the next launch is shown
    // once the node took its record. A node connected that reads nothing
    // (a hung desk) takes nothing: it is named, and nothing is shown.
    connect(server.port());
    open_tables();
    ASSERT_TRUE(testsupport::eventually([&] {
        return run_tool({"nodes", "--db", db_}).out.find("127.0.0.1") != std::string::npos;
    }));
    // Connected but not synced: the engine sent the node nothing yet.
    const auto unsynced = run_tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    EXPECT_EQ(unsynced.status, 1) << unsynced.err;
    EXPECT_NE(unsynced.out.find(", shown on 0 devices of sign group ALL SIGNS, 1 not sent to its "
                                "node yet:\n"),
              std::string::npos)
        << unsynced.out;
    EXPECT_NE(unsynced.out.find("DESK1_VIRTL_SIGN_1             -                     queued: "
                                "nothing sent to node DESK1 yet\n"),
              std::string::npos)
        << unsynced.out;
    sync();
    EXPECT_EQ(read_sync(), (std::vector<std::string>{"VIRTL SIGN", "VIRTL PAGE"}));
    // The sync gave the sign what it shows: the alert launched before it.
    const std::vector<std::string> given = drain_alerts();
    EXPECT_FALSE(given.empty());
    for (const std::string& text : given) EXPECT_EQ(text, "Fire in hall B");
    const auto silent =
        run_tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--node-wait", "1"});
    EXPECT_EQ(silent.status, 1) << silent.err;
    EXPECT_NE(silent.out.find(", shown on 0 devices of sign group ALL SIGNS, 1 not taken by its "
                              "node:\n"),
              std::string::npos)
        << silent.out;
    EXPECT_NE(silent.out.find("DESK1_VIRTL_SIGN_1             -                     sent to node "
                              "DESK1, not taken (no answer for 1 s)\n"),
              std::string::npos)
        << silent.out;
    EXPECT_EQ(drain_alerts(), std::vector<std::string>{"Fire in hall B"});
    // The node reads while the launch waits.
    auto launched = std::async(std::launch::async, [&] {
        return run_tool(servertest::waiting_for_the_node(
            {"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"}));
    });
    std::vector<std::string> texts;
    while (launched.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        const _wtc w = idle_find();
        if (field(w.dwc_rec_type, 3) == "VB") texts.push_back(vb_text(w));
    }
    const auto shown = launched.get();
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find(", shown on 1 device of sign group ALL SIGNS:\n"), std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("DESK1_VIRTL_SIGN_1             -                     shown\n"),
              std::string::npos)
        << shown.out;
    EXPECT_EQ(texts, std::vector<std::string>{"Fire in hall B"});
    disconnect();

    const auto unknown = run_tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "NONE"});
    EXPECT_NE(unknown.status, 0);
    EXPECT_NE(unknown.err.find("no message ALERTS/NONE"), std::string::npos) << unknown.err;

    const auto second = run_tool({"engine", "--db", db_});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("an engine already runs"), std::string::npos) << second.err;
}

// A decommissioned sign takes no delivery: a launch whose only sign of the
// group is decommissioned is shown nowhere, even with its node connected,
// and the launch says so (exit code 1) rather than "shown".
TEST_F(Server, ALaunchReachingOnlyADecommissionedSignIsNotReportedShown) {
    tool_ok({"node", "add", "--db", db_, "DESK1"});
    tool_ok({"device", "add", "--db", db_, "--node", "DESK1", "--kind", "VIRTL SIGN", "--set",
             "dhc_decommissioned=1"});
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "100"}));
    ASSERT_TRUE(server.wait_log("engine: running on", 1, 20000)) << server.log();
    tool_ok({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text",
             "Fire in hall B"});
    connect(server.port());
    ASSERT_TRUE(testsupport::eventually([&] {
        return run_tool({"nodes", "--db", db_}).out.find("127.0.0.1") != std::string::npos;
    }));
    const auto launch = run_tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "FIRE"});
    EXPECT_EQ(launch.status, 1) << launch.out << launch.err;
    EXPECT_NE(launch.out.find(", shown on 0 devices of sign group ALL SIGNS, 1 decommissioned:\n"),
              std::string::npos)
        << launch.out;
    EXPECT_NE(launch.out.find("DESK1_VIRTL_SIGN_1             -                     not shown: "
                              "decommissioned\n"),
              std::string::npos)
        << launch.out;
    EXPECT_NE(launch.err.find("no device is known to show ALERTS/FIRE"), std::string::npos)
        << launch.err;
    disconnect();
}

// A message given command-list lines from the command line runs them in the
// engine when it is launched: the before-launch reply line reaches the
// message it names. A refused or unknown line adds nothing and exits non-zero.
TEST_F(Server, MessageLinesFromTheCommandLineRunAtLaunch) {
    add_desk();
    // The engine logs each command it reads (its configuration is the
    // installation's, under this test's root, where the harness runs it).
    root_.write("home/tollgar/tollgar.cfg", "HOSTNAME DESK1\nTGBANNER_SHOW_COMMAND 1\n");
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "100"}));
    ASSERT_TRUE(server.wait_log("engine: running on", 1, 20000)) << server.log();
    tool_ok({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "FIRE", "--text", "Fire"});
    // The line's directory must be one the lists know.
    const auto refused = run_tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name",
                                   "ALL CLEAR", "--text", "All clear", "--line", "TERMINB,ALERTS,FIRE"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("refused (1)"), std::string::npos) << refused.err;
    const auto unknown = run_tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name",
                                   "ALL CLEAR", "--text", "All clear", "--line", "NOSUCH,A,B"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("unknown operation 'NOSUCH'"), std::string::npos) << unknown.err;
    tool_ok({"list", "add", "--db", db_, "--kind", "2", "--name", "ALERTS"});
    const auto added = run_tool({"message", "add", "--db", db_, "--dir", "ALERTS", "--name",
                                 "ALL CLEAR", "--text", "All clear", "--line", "TERMINB,ALERTS,FIRE",
                                 "--line", "SETVARL,#where,LOBBY"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_NE(added.out.find("2 command-list lines"), std::string::npos) << added.out;
    // DESK1's sign waits for DESK1, which is not connected: no device is
    // known to show it yet (exit code 1), but the engine took it.
    const auto clear = run_tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "ALL CLEAR"});
    ASSERT_EQ(clear.status, 1) << clear.err;
    EXPECT_NE(clear.out.find("queued: node DESK1 not connected"), std::string::npos) << clear.out;
    EXPECT_TRUE(server.wait_log(
        "check_chaining_terminate_before_launch() found dir='ALERTS' msg='FIRE'", 1, 10000))
        << server.log();

    // A launch line runs when its message is launched: the launch of the
    // message it names is requested ("LL").
    tool_ok({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "EVACUATE", "--text",
             "Evacuate"});
    tool_ok({"message", "add", "--db", db_, "--dir", "ALERTS", "--name", "ALARM", "--text", "Alarm",
             "--line", "LAUNCHL,ALERTS,EVACUATE"});
    const auto alarm = run_tool({"launch", "--db", db_, "--dir", "ALERTS", "--name", "ALARM"});
    ASSERT_EQ(alarm.status, 1) << alarm.err;
    EXPECT_NE(alarm.out.find("queued: node DESK1 not connected"), std::string::npos) << alarm.out;
    EXPECT_TRUE(server.wait_log("COMMAND=LL SOURCE=BB", 1, 10000)) << server.log();
}

// A record a node adds for the node of the tables ("TGSERVER", "BB") reaches
// the engine, which carries it out; a killed engine is logged, the node is
// still served, and a new engine is started.
TEST_F(Server, ANodesRecordForTheEngineIsTakenAndAKilledEngineIsLogged) {
    add_desk();
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "100"}));
    ASSERT_TRUE(server.wait_log("engine: running on", 1, 20000)) << server.log();
    connect(server.port());
    open_tables();
    // A node's system alert, addressed as a node addresses it.
    string_copy_pad(wtc_pending_node, "TGSERVER", sizeof wtc_pending_node);
    EXPECT_EQ(command_wtc(WtcAction::add, WtcCommand::sA, WtcProcess::BB, WtcProcess::BB, pid_, 0),
              0);
    EXPECT_TRUE(queue_holds(db_, 0));

    const pid_t pid = server.engine_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(server.wait_log("ended by signal 9; started again in 1000 ms", 1, 10000))
        << server.log();
    alert("after the engine");
    EXPECT_EQ(drain_alerts(), std::vector<std::string>{"after the engine"});
    // A new engine takes the place of the killed one.
    EXPECT_TRUE(server.wait_log("engine: running on", 2, 20000)) << server.log();
    EXPECT_NE(server.engine_pid(), pid);
}

// Without its engine the server keeps what it did before: the record stays.
TEST_F(Server, WithoutTheEngineANodesRecordForItStaysQueued) {
    add_desk();
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "100", "--no-engine"}));
    connect(server.port());
    open_tables();
    // A node's system alert, addressed as a node addresses it.
    string_copy_pad(wtc_pending_node, "TGSERVER", sizeof wtc_pending_node);
    EXPECT_EQ(command_wtc(WtcAction::add, WtcCommand::sA, WtcProcess::BB, WtcProcess::BB, pid_, 0),
              0);
    EXPECT_TRUE(queue_holds(db_, 1));
    EXPECT_EQ(server.log().find("engine: started"), std::string::npos);
}

// Call records of a node's SMDR input, queued as the node's input reader
// queues them ("SM" from "BB" to "BB" with the device's record number), are
// taken by the engine before its dispatch, so nothing is left queued. (The
// launches they make are shown on the library's tables by the driver tests.)
TEST_F(Server, TheEngineTakesTheCallRecordsOfANodesSmdrInput) {
    add_desk();
    const auto added = run_tool({"device", "add", "--db", db_, "--node", "DESK1", "--kind",
                                 "SMDR IN", "--set", "dhc_directory=SMDR.PAGES"});
    ASSERT_EQ(added.status, 0) << added.err;
    const long device = std::atol(added.out.c_str() + added.out.find("device ") + 7);
    ASSERT_GT(device, 0) << added.out;
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "100"}));
    ASSERT_TRUE(server.wait_log("engine: running on", 1, 20000)) << server.log();
    connect(server.port());
    open_tables();
    for (const char* record : {"03/15/24 14:05:09  0101 0003  PAGE",
                               "03/15/24 14:06:10  0101 0003  RELEASE"}) {
        string_copy_max(wtc_pending_node, "DESK1", sizeof wtc_pending_node);
        std::memset(wtc_pending_text, 0, sizeof wtc_pending_text);
        string_copy_max(wtc_pending_text, record, sizeof wtc_pending_text);
        db_wtc_record()->dwc_record_num = int32_t(device);
        EXPECT_EQ(command_wtc(WtcAction::add, WtcCommand::SM, WtcProcess::BB, WtcProcess::BB, pid_, 0),
                  0);
    }
    // Left queued by the dispatch, they are gone only when the engine took them.
    EXPECT_TRUE(queue_holds(db_, 0));
}

// A node's system alert for one of its devices ("sA", queued by the node's
// alert step for the node of the tables) is carried out by the engine: the
// device's alarm status reaches its state file in the web folder, and its
// clear resets it. A client command ("Ec") a node adds is refused and logged.
TEST_F(Server, ANodesSystemAlertReachesTheDeviceStateFileAndItsClientCommandIsRefused) {
    // The engine writes the state files under this test's root (the harness
    // runs the server there).
    add_desk();
    const auto added = run_tool({"device", "add", "--db", db_, "--node", "DESK1", "--kind",
                                 "VIRTL SIGN", "--set", "dhc_deviceid=DOOR-1"});
    ASSERT_EQ(added.status, 0) << added.err;
    const long device = std::atol(added.out.c_str() + added.out.find("device ") + 7);
    ASSERT_GT(device, 0) << added.out;
    ServerProcess server;
    ASSERT_TRUE(server.start(db_, log_, {"--hold-ms", "100"}));
    ASSERT_TRUE(server.wait_log("engine: running on", 1, 20000)) << server.log();
    connect(server.port());
    open_tables();
    // As the node's alert step queues it: for the node of the tables.
    auto alert = [&](const char* name) {
        _wtc* w = db_wtc_record();
        std::memset(w, 0, sizeof *w);
        w->dwc_record_num = int32_t(device);
        std::snprintf(wtc_pending_text, sizeof wtc_pending_text, "%s", name);
        string_copy_pad(wtc_pending_node, "TGSERVER", sizeof wtc_pending_node);
        EXPECT_EQ(command_wtc(WtcAction::add, WtcCommand::sA, WtcProcess::BB, WtcProcess::BB, pid_, 0), 0);
    };
    // The door's alarm stands in its state file; the node's alert without a
    // system message changes nothing, its clear resets the file.
    // (State files are named by the device id as stored, blank-padded to 30.)
    std::string id = "DOOR-1";
    id.resize(30, ' ');
    const std::string state_file = "home/tollgar/public_html/device_state/" + id + ".txt";
    root_.write(state_file, "2");
    alert("SYSTEM ALERT DOOR");
    ASSERT_TRUE(server.wait_log("No system alert message 'SYSTEM ALERT DOOR' found for DOOR-1", 1, 10000))
        << server.log();
    EXPECT_EQ(root_.read(state_file), "2");
    alert("SYSTEM ALERT DOOR CLEAR");
    EXPECT_TRUE(queue_holds(db_, 0));
    EXPECT_TRUE(testsupport::eventually([&] { return root_.read(state_file) == "0"; }))
        << root_.read(state_file);

    _wtc* w = db_wtc_record();
    std::memset(w, 0, sizeof *w);
    std::memcpy(w->dwc_msg_destin, "BB", 3);
    std::memcpy(w->dwc_msg_source, "BB", 3);
    std::memcpy(w->dwc_rec_type, "Ec", 3);
    server_pad_name(w->dwc_node_name, ServerStore::kServerNodeName);
    w->dwc_hard_recno = int32_t(device);
    std::snprintf(w->dwc_msg_buffer, sizeof w->dwc_msg_buffer, "xterm -e reboot");
    db_wtc_add();
    ASSERT_TRUE(server.wait_log("client command \"Ec\" from a node refused", 1, 10000)) << server.log();
    EXPECT_EQ(run_tool({"queue", "--db", db_}).out.find("reboot"), std::string::npos);
    disconnect();
}
