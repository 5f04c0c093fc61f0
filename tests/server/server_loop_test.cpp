// tgserver's loop in this process, on the fake clock: which held polls a new
// record answers, held polls that end in one tick, the identify time-out
// among a thousand served clients, the cap on connections, and the writes
// the loop leaves to its writer thread (a read record's removal, a node's
// add) held back or lost as a slow disk or a killed server would. Clients are
// raw sockets speaking the text mode.
//
// Divisions, in order: the helpers (requests, packets, queued records); the
// ServerLoop fixture; the packed records and batches; held polls and what
// answers them, time-outs and the connection cap; fan-outs, the answers
// that wait for a removal's commit and those that do not, the log's copies
// beside an operator's alert, slow readers; a node's adds; the engine's
// syncs (EngineSyncLoop, TakenSyncLoop, FullDiskClaimLoop) and a sync that
// cannot be queued; reads that fail: a sync's device list, a node's visual
// groups, a delivery, the node list, the system parameters a "pS" carries.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/isam/sqlite_text_key.h"
#include "database/records/sign_record.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "server/engine_child.h"
#include "server/server.h"
#include "server/store.h"
#include "server/store_writer.h"
#include "tests/server/server_harness.h"
#include "tests/support/disk_faults.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_root.h"

namespace {

std::string packet(const std::string& data) {
    unsigned sum = 0;
    for (unsigned char c : data) sum += c;
    char head[8], tail[8];
    std::snprintf(head, sizeof head, "%04d", int(data.size()));
    std::snprintf(tail, sizeof tail, "%06u", sum);
    return std::string(1, '\x01') + head + data + tail;
}

// One whole packet's data from the socket, within the real-time bound; empty
// when the connection closed or nothing came.
std::string read_packet(int fd, int timeout_ms = 10000) {
    std::string in;
    pollfd p = {fd, POLLIN, 0};
    for (;;) {
        if (in.size() >= 5) {
            const size_t n = size_t(std::atoi(in.substr(1, 4).c_str()));
            if (in.size() >= 5 + n + 6) return in.substr(5, n);
        }
        if (poll(&p, 1, timeout_ms) <= 0) return "";
        char c[4096];
        // Byte by byte past the header: the next packet stays in the socket.
        const size_t want = in.size() < 5
                                ? 5 - in.size()
                                : 5 + size_t(std::atoi(in.substr(1, 4).c_str())) + 6 - in.size();
        const ssize_t got = recv(fd, c, std::min(want, sizeof c), 0);
        if (got <= 0) return "";
        in.append(c, size_t(got));
    }
}

bool closed_by_peer(int fd, int timeout_ms = 10000) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    // Closed: an orderly end, or a reset when bytes were left unread.
    char c[4096];
    for (;;) {
        const ssize_t n = recv(fd, c, sizeof c, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
        if (n < 0) return false;
        // Bytes still on their way (a reply sent before the close): read on.
        if (poll(&p, 1, timeout_ms) <= 0) return false;
    }
}

int connect_to(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool send_all(int fd, const std::string& bytes) {
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

// A poll of the node loop: the vectored find (held) or the busy find.
std::string find_request(bool vectored) {
    return packet(std::string(" kdatabase=12 kcommand=") + (vectored ? "14" : "8") +
                  " kreplay_index=0 kkey=0 krecord=0 dwc_msg_destin=BB " + '\0');
}

std::string rec_type_of(const std::string& reply) {
    const size_t at = reply.find(" dwc_rec_type=");
    if (at == std::string::npos) return "";
    std::string v = reply.substr(at + 14, 4);
    std::erase(v, '"');
    std::erase(v, ' ');
    return v.substr(0, 2);
}

// The work queue's record numbers and codes, in order, read through a
// connection of the test's own: the table engine's connection is one per
// process, and a read of the test's on it, under way while the server's
// writer commits, would have the server's next look share its older view.
std::vector<std::pair<long, std::string>> queue_on_file(const std::string& db) {
    std::vector<std::pair<long, std::string>> out;
    sqlite3* conn = nullptr;
    EXPECT_EQ(sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(conn, 5000);
    const std::string sql = "SELECT recno, substr(rec, " +
                            std::to_string(offsetof(_wtc, dwc_rec_type) + 1) +
                            ", 2) FROM t_WTCISAM ORDER BY recno";
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(conn, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        const auto* code = static_cast<const char*>(sqlite3_column_blob(st, 1));
        out.emplace_back(long(sqlite3_column_int64(st, 0)),
                         code ? std::string(code, size_t(sqlite3_column_bytes(st, 1))) : "");
    }
    sqlite3_finalize(st);
    sqlite3_close(conn);
    return out;
}

// A record for the node's banner process, queued by a connection of the
// test's own as the operator's command or the engine queues it from another
// process (its time stamped as the store stamps it); its record number, once
// committed. Not through the table engine's connection: that one is one per
// process, and the server's loop in this process reads in transactions of
// its own on it, so an add made there meanwhile joined the loop's
// transaction: reported queued, it was committed only with the loop's read,
// and lost when that commit failed (a full disk set in between).
long queue_record(const std::string& db, const char* code, const char* node, const char* priority,
                  const std::string& text, int flag = 0) {
    _wtc w{};
    std::memcpy(w.dwc_msg_destin, "BB", 3);
    std::memcpy(w.dwc_msg_source, "BB", 3);
    std::memcpy(w.dwc_rec_type, code, 3);
    std::memcpy(w.dwc_priority, priority, 4);
    server_pad_name(w.dwc_node_name, node);
    w.dwc_flag = uint8_t(flag);
    std::snprintf(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer, "%s", text.c_str());
    server_stamp_queued(w);
    sqlite3* conn = nullptr;
    long recno = 0;
    std::string error;
    if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        tg_sqlite_register_text_key(conn) == SQLITE_OK) {
        sqlite3_busy_timeout(conn, 5000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(conn, "INSERT INTO t_WTCISAM(rec) VALUES(?1)", -1, &st, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_blob(st, 1, &w, int(sizeof w), SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_DONE) recno = long(sqlite3_last_insert_rowid(conn));
        }
        sqlite3_finalize(st);
    }
    if (recno <= 0) error = sqlite3_errmsg(conn);
    sqlite3_close(conn);
    EXPECT_GT(recno, 0) << error;
    return recno;
}

// The text of a field of the record a reply carries (below).
std::string field_of(const std::string& reply, const std::string& name);

class ServerLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        rlimit r{};
        getrlimit(RLIMIT_NOFILE, &r);
        if (r.rlim_cur < 4096 && r.rlim_max >= 4096) {
            r.rlim_cur = 4096;
            setrlimit(RLIMIT_NOFILE, &r);
        }
        getrlimit(RLIMIT_NOFILE, &r);
        fd_limit_ = long(r.rlim_cur);
        db_ = root_.file("loop.db");
        ServerStore store;
        std::string error;
        ASSERT_TRUE(store.open(db_, &error)) << error;
        for (const char* node : {"DESK1", "DESK2"}) {
            ASSERT_TRUE(store.add_node(node, &error)) << error;
            ASSERT_TRUE(store.add_device(node, "VIRTL SIGN", nullptr, &error)) << error;
        }
        store.close();
        platform::clock_set_fake(1800000000);
    }
    void TearDown() override {
        // A test that failed while it held the copies into the file lets
        // them go, so that the server can stop.
        testsupport::DiskFaults::set_database_writes_held(false);
        stop();
        for (int fd : fds_) close(fd);
        platform::clock_use_real();
    }
    void start(int identify_s = 10, int max_clients = 20000) {
        const long looks = stats_.file_looks;
        launch(identify_s, max_clients);
        ASSERT_TRUE(testsupport::eventually([&] { return port_.load() > 0; }));
        // The server is up once its file watcher has taken its first look:
        // a test that then takes every descriptor of the process leaves the
        // server's start-up (and the sanitizers' own checks there) none short.
        ASSERT_TRUE(testsupport::eventually([&] { return stats_.file_looks > looks; }));
    }
    // The server's thread, started; ended_ is set when server_run returns.
    void launch(int identify_s = 10, int max_clients = 20000) {
        settings_.db_path = db_;
        settings_.write_hook = &hook_;
        settings_.port = 0;
        settings_.hold_ms = 1000;
        settings_.identify_timeout_s = identify_s;
        settings_.max_clients = max_clients;
        settings_.listening_port = &port_;
        settings_.stats = &stats_;
        stop_fd_ = eventfd(0, EFD_CLOEXEC);
        ended_ = false;
        thread_ = std::thread([this] {
            loop_tid_ = pid_t(gettid());
            result_ = server_run(settings_, stop_fd_);
            ended_ = true;
        });
    }
    void stop() {
        if (!thread_.joinable()) return;
        const uint64_t one = 1;
        EXPECT_EQ(write(stop_fd_, &one, sizeof one), ssize_t(sizeof one));
        thread_.join();
        close(stop_fd_);
        EXPECT_EQ(result_, 0);
    }
    // DESK1 gets a second device, a pager, beside its sign.
    void add_pager_to_desk1() {
        ServerStore store;
        std::string error;
        ASSERT_TRUE(store.open(db_, &error)) << error;
        ASSERT_TRUE(store.add_device("DESK1", "VIRTL PAGE", nullptr, &error)) << error;
    }
    // A new server on the same file, as after a restart.
    void restart() {
        stop();
        port_ = 0;
        start();
    }
    // A display record for the node's banner process (line 1).
    long queue_for(const char* node, const char* text) {
        return queue_record(db_, "VB", node, "998", std::string("1") + text);
    }
    // The record numbers on the work queue.
    std::vector<long> queued() {
        std::vector<long> out;
        for (const auto& [recno, code] : queue_on_file(db_)) out.push_back(recno);
        return out;
    }
    // A client through the handshake, as node; -1 when it was refused.
    int client(const char* node) {
        const int fd = connect_to(port_);
        if (fd < 0) return -1;
        fds_.push_back(fd);
        if (read_packet(fd).find("SERVERTIME") == std::string::npos) return -1;
        if (!send_all(fd, packet(std::string(" COMPRESSION=2  NODENAME=") + node +
                                 " ~SOFTWARE=05.00.32" + '\0')))
            return -1;
        if (read_packet(fd).find("SYNC") == std::string::npos) return -1;
        return fd;
    }
    // A field of the "pS" queued for DESK1 that answers a held poll of its
    // client fd.
    std::string parameter_given(int fd, const char* field) {
        const long holds = stats_.polls_held;
        EXPECT_TRUE(send_all(fd, find_request(true)));
        EXPECT_TRUE(held(holds + 1));
        EXPECT_GT(queue_record(db_, "pS", "DESK1", "998", ""), 0);
        const std::string reply = read_packet(fd);
        EXPECT_EQ(rec_type_of(reply), "pS") << reply;
        return field_of(reply, field);
    }
    // Waits until the server has held n polls so far (the server's own count).
    bool held(long n) {
        return testsupport::eventually([&] { return stats_.polls_held >= n; });
    }
    // Whether the server took what the client sent and left it unanswered:
    // its loop has read every byte and sleeps in its wait (the server's own
    // state, waited for with a bound), and nothing came to the client.
    // The nodes (added to the node list) connect; every `held_every`-th one
    // waits in a held poll, the others poll after one alert for each node
    // (line 1 with `text` of the node, Windows-1252) was queued in one commit
    // by another connection. Each node has its own once: the confirmed
    // records leave the queue and the next holds end with keep-alives.
    void fan_out_once(const std::vector<std::string>& names, size_t held_every,
                      const std::function<std::string(const std::string&)>& text);
    bool unanswered(int fd) {
        if (!testsupport::eventually([&] { return servertest::server_quiet(0, loop_tid_, port_); }))
            return false;
        pollfd p = {fd, POLLIN, 0};
        return poll(&p, 1, 0) == 0;
    }

    testsupport::TempRoot root_;
    std::string db_;
    ServerSettings settings_;
    ServerStats stats_;
    StoreWriterHook hook_;
    std::atomic<int> port_{0};
    std::atomic<pid_t> loop_tid_{0};  // the thread the server's loop runs on
    int stop_fd_ = -1;
    std::atomic<int> result_{-1};
    std::atomic<bool> ended_{false};
    long fd_limit_ = 0;
    std::thread thread_;
    std::vector<int> fds_;
};

// A record held packed while it waits for its commit unpacks byte for byte
// as it was, whatever it holds: an empty record, a short text, bytes after
// the text's end, a record full to its last byte, zero bytes inside; and
// the buffer it unpacks into is overwritten whole.
TEST(PackedRecord, UnpacksToTheSameBytes) {
    struct Case {
        const char* what;
        void (*fill)(_wtc&);
    };
    const Case cases[] = {
        {"all zero", [](_wtc&) {}},
        {"a short text", [](_wtc& w) {
             std::memcpy(w.dwc_rec_type, "SY", 3);
             std::snprintf(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer, " IP=10.0.0.1 USER=x");
         }},
        {"bytes after the text's end", [](_wtc& w) {
             std::memcpy(w.dwc_msg_buffer, "ab", 3);
             w.dwc_msg_buffer[4000] = 'z';
         }},
        {"the last byte set", [](_wtc& w) { w.dwc_msg_buffer[sizeof w.dwc_msg_buffer - 1] = 1; }},
        {"only the first byte set", [](_wtc& w) { w.res_id[0] = 'T'; }},
        {"zeros inside, a word's worth from the end", [](_wtc& w) {
             w.dwc_flag = 7;
             w.dwc_msg_buffer[sizeof w.dwc_msg_buffer - 9] = 'q';
         }},
        {"every byte set", [](_wtc& w) { std::memset(&w, 0x5a, sizeof w); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rec = std::make_unique<_wtc>();
        c.fill(*rec);
        const PackedRecord packed(*rec);
        EXPECT_LE(packed.size(), sizeof(_wtc));
        auto out = std::make_unique<_wtc>();
        std::memset(out.get(), 0xee, sizeof(_wtc));
        packed.unpack(out.get());
        EXPECT_EQ(std::memcmp(out.get(), rec.get(), sizeof(_wtc)), 0);
    }
    // A node's sync request keeps little of its 6 kB.
    auto sync = std::make_unique<_wtc>();
    std::snprintf(sync->dwc_msg_buffer, sizeof sync->dwc_msg_buffer, " IP=10.0.0.1");
    EXPECT_LT(PackedRecord(*sync).size(), 512u);
}

// A batch used again for a later round starts as a new one: nothing of the
// last round's writes or of what became of them is left to be written again.
TEST(WriteBatchReuse, AClearedBatchHoldsNothingOfTheLastRound) {
    WriteBatch b;
    b.id = 7;
    b.removals = {1, 2};
    b.adds.emplace_back(_wtc{});
    b.started.push_back(ServerSessionRow{});
    b.ended = {3};
    b.claims = {4};
    b.committed = true;
    b.recnos = {5};
    b.removed = 2;
    b.claimed = {1};
    b.clear();
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.id, 0u);
    EXPECT_FALSE(b.committed);
    EXPECT_TRUE(b.recnos.empty());
    EXPECT_EQ(b.removed, 0);
    EXPECT_TRUE(b.claimed.empty());
}

TEST_F(ServerLoop, ARecordAnswersOnlyTheHeldPollsOfItsNode) {
    start();
    const int desk1 = client("DESK1");
    const int desk2 = client("DESK2");
    ASSERT_GE(desk1, 0);
    ASSERT_GE(desk2, 0);
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    ASSERT_TRUE(send_all(desk2, find_request(true)));
    // Both held: the clock stands still.
    ASSERT_TRUE(held(2));

    // Clients connecting and dropping (the server's own bookkeeping in the
    // file) answer nobody: each poll's next packet below is the one it is
    // owed, so a stray answer would be read in its place.
    for (int i = 0; i < 3; ++i) close(client("DESK1")), fds_.pop_back();
    // Nodes with nothing queued cost no look-up in the file, however often
    // the file changes.
    EXPECT_EQ(stats_.queue_finds, 0);

    // The operator's command queues for DESK2 only.
    const auto r =
        servertest::run_tool({"alert", "--db", db_, "--node", "DESK2", "--text", "For desk two"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rec_type_of(read_packet(desk2)), "VB");
    EXPECT_EQ(stats_.queue_finds, 1);  // DESK2's, once

    // DESK1's hold ends with its second: a keep-alive.
    platform::clock_advance_ms(1000);
    EXPECT_EQ(rec_type_of(read_packet(desk1)), "BK");
}

TEST_F(ServerLoop, ASilentSocketIsClosedAfterTheIdentifyTimeOutWhileAThousandAreServed) {
    if (fd_limit_ < 2200) GTEST_SKIP() << "needs 2,200 descriptors, the limit is " << fd_limit_;
    start(10);
    std::vector<int> served;
    for (int i = 0; i < 1000; ++i) {
        const int fd = client(i % 2 ? "DESK1" : "DESK2");
        ASSERT_GE(fd, 0) << "client " << i;
        served.push_back(fd);
    }
    const int silent = connect_to(port_);
    ASSERT_GE(silent, 0);
    fds_.push_back(silent);
    ASSERT_NE(read_packet(silent).find("SERVERTIME"), std::string::npos);

    // Not yet: 9 seconds.
    platform::clock_advance_ms(9000);
    for (int fd : served) ASSERT_TRUE(send_all(fd, find_request(false)));
    for (int fd : served) ASSERT_NE(read_packet(fd).find(" return=0 "), std::string::npos);
    EXPECT_FALSE(closed_by_peer(silent, 200));

    // Past the time-out: closed, the others still served.
    platform::clock_advance_ms(2000);
    EXPECT_TRUE(closed_by_peer(silent));
    for (int fd : served) ASSERT_TRUE(send_all(fd, find_request(false)));
    for (int fd : served) ASSERT_NE(read_packet(fd).find(" return=0 "), std::string::npos);
}

TEST_F(ServerLoop, BytesPiledUpBehindAHeldPollDropTheClientAndNoOther) {
    start();
    const int flooder = client("DESK1");
    const int other = client("DESK2");
    ASSERT_GE(flooder, 0);
    ASSERT_GE(other, 0);
    ASSERT_TRUE(send_all(flooder, find_request(true)));
    ASSERT_TRUE(send_all(other, find_request(true)));
    ASSERT_TRUE(held(2));
    // Far more than any request, while the poll is held.
    const std::string junk(200000, 'x');
    send(flooder, junk.data(), junk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    EXPECT_TRUE(closed_by_peer(flooder));
    platform::clock_advance_ms(1000);
    EXPECT_EQ(rec_type_of(read_packet(other)), "BK");
}

TEST_F(ServerLoop, WithoutADescriptorForAClientTheServerPausesAndServesItLater) {
    start(10, 200);
    // The server raised the limit to what its cap needs.
    rlimit r{};
    getrlimit(RLIMIT_NOFILE, &r);
    EXPECT_GE(r.rlim_cur, std::min<rlim_t>(264, r.rlim_max));
    // Descriptors taken until one is left: the client's socket takes it, and
    // the server (in this process) has none to accept with.
    std::vector<int> taken;
    for (;;) {
        const int fd = dup(0);
        if (fd < 0) break;
        taken.push_back(fd);
    }
    ASSERT_GE(taken.size(), 2u);
    close(taken.back());
    taken.pop_back();
    const int late = connect_to(port_);
    ASSERT_GE(late, 0);
    fds_.push_back(late);
    EXPECT_TRUE(testsupport::eventually([&] { return stats_.accept_pauses.load() >= 1; }));
    // Paused, not spinning: its loop sleeps in its wait (the client still
    // waits to be taken) and tries again a tenth of a second later. (One
    // descriptor is given back to look at the loop: the server, paused, does
    // not try to take it before the clock moves.)
    const long pauses = stats_.accept_pauses;
    close(taken.back());
    taken.pop_back();
    EXPECT_TRUE(
        testsupport::eventually([&] { return servertest::server_loop_asleep(0, loop_tid_); }));
    EXPECT_EQ(stats_.accept_pauses, pauses);
    pollfd p = {late, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0);
    for (int fd : taken) close(fd);
    platform::clock_advance_ms(100);
    EXPECT_NE(read_packet(late).find("SERVERTIME"), std::string::npos);
}

TEST_F(ServerLoop, ConnectionsBeyondTheCapAreRefusedAndTheOthersServed) {
    start(10, 3);
    std::vector<int> served;
    for (int i = 0; i < 3; ++i) served.push_back(client("DESK1"));
    for (int fd : served) ASSERT_GE(fd, 0);
    const int fourth = connect_to(port_);
    ASSERT_GE(fourth, 0);
    fds_.push_back(fourth);
    EXPECT_TRUE(closed_by_peer(fourth));
    for (int fd : served) ASSERT_TRUE(send_all(fd, find_request(false)));
    for (int fd : served) EXPECT_NE(read_packet(fd).find(" return=0 "), std::string::npos);
    // One leaves: a new client is served again.
    close(served[0]);
    served.erase(served.begin());
    EXPECT_TRUE(testsupport::eventually([&] {
        const int fd = client("DESK2");
        if (fd < 0) return false;
        served.push_back(fd);
        return true;
    }));
}

// The text of a reply's field, or "" when it has none.
std::string field_of(const std::string& reply, const std::string& name) {
    const size_t at = reply.find(" " + name + "=");
    if (at == std::string::npos) return "";
    size_t from = at + name.size() + 2;
    const bool quoted = from < reply.size() && reply[from] == '"';
    if (quoted) ++from;
    const size_t end = reply.find(quoted ? '"' : ' ', from);
    return reply.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// A node's add of a display record for another node's banner process.
std::string add_request(const char* node, const char* text) {
    return packet(std::string(" kdatabase=12 kcommand=0 kreplay_index=0 kkey=0 krecord=0 "
                              "dwc_msg_destin=\"BB\" dwc_msg_source=\"BB\" dwc_rec_type=\"VB\" "
                              "dwc_node_name=\"") +
                  node + "\" dwc_msg_buffer=\"1" + text + "\" " + '\0');
}

// One display record for each of the nodes, line 1 with the text `text`
// gives for the node, queued in one commit by another connection; their
// record numbers.
std::vector<long> queue_alerts(const std::string& db, const std::vector<std::string>& nodes,
                               const std::function<std::string(const std::string&)>& text) {
    std::vector<_wtc> alerts(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        _wtc& w = alerts[i];
        std::memcpy(w.dwc_msg_destin, "BB", 3);
        std::memcpy(w.dwc_msg_source, "BB", 3);
        std::memcpy(w.dwc_rec_type, "VB", 3);
        std::memcpy(w.dwc_priority, "998", 4);
        server_pad_name(w.dwc_node_name, nodes[i]);
        std::snprintf(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer, "1%s", text(nodes[i]).c_str());
    }
    ServerStore store;
    std::string error;
    EXPECT_TRUE(store.open(db, &error)) << error;
    std::vector<long> recnos;
    EXPECT_EQ(store.queue_all(alerts, &recnos), int(nodes.size()));
    return recnos;
}

// One alert for each of many held nodes, queued in one commit by another
// connection: the loop learns of the records and hands each to its node
// reading each record from the file once, the check for new records and
// the delivery sharing that read. A record removed after the check still
// never goes out (the file's index is asked before each delivery).
TEST_F(ServerLoop, AFanOutReadsEachRecordFromTheFileOnce) {
    std::vector<std::string> names;
    {
        ServerStore store;
        std::string error;
        ASSERT_TRUE(store.open(db_, &error)) << error;
        for (int i = 3; i <= 8; ++i) {
            names.push_back("DESK" + std::to_string(i));
            ASSERT_TRUE(store.add_node(names.back(), &error)) << error;
        }
    }
    names.insert(names.begin(), {"DESK1", "DESK2"});
    start();
    std::vector<int> nodes;
    for (const std::string& name : names) {
        nodes.push_back(client(name.c_str()));
        ASSERT_GE(nodes.back(), 0) << name;
        ASSERT_TRUE(send_all(nodes.back(), find_request(true)));
    }
    ASSERT_TRUE(held(long(names.size())));
    const long reads_before = stats_.record_reads;
    queue_alerts(db_, names, [](const std::string& node) { return "Evacuate " + node; });
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(field_of(read_packet(nodes[i]), "dwc_msg_buffer"), "1Evacuate " + names[i]);
    EXPECT_EQ(stats_.record_reads - reads_before, long(names.size()))
        << "reads of the records in the file";
    for (int fd : nodes) ASSERT_TRUE(send_all(fd, find_request(true)));
    EXPECT_TRUE(testsupport::eventually([&] { return queued().empty(); }));
    platform::clock_advance_ms(1000);
    for (int fd : nodes) EXPECT_EQ(rec_type_of(read_packet(fd)), "BK");
}

// A fan-out to many held nodes is answered a share of the nodes a round,
// the sockets read in between (each node's next poll confirms its record),
// and every node has its record once; the confirmed records leave the
// queue and the next holds end with keep-alives.
void ServerLoop::fan_out_once(const std::vector<std::string>& names, size_t held_every,
                              const std::function<std::string(const std::string&)>& text) {
    {
        ServerStore store;
        std::string error;
        ASSERT_TRUE(store.open(db_, &error)) << error;
        ASSERT_TRUE(store.add_nodes(names, &error)) << error;
    }
    start();
    std::vector<int> nodes;
    for (const std::string& name : names) {
        nodes.push_back(client(name.c_str()));
        ASSERT_GE(nodes.back(), 0) << name;
    }
    long waiting = 0;
    for (size_t i = 0; i < nodes.size(); i += held_every, ++waiting)
        ASSERT_TRUE(send_all(nodes[i], find_request(true)));
    ASSERT_TRUE(held(waiting));
    queue_alerts(db_, names, text);
    for (size_t i = 0; i < nodes.size(); ++i)
        if (i % held_every != 0) {
            ASSERT_TRUE(send_all(nodes[i], find_request(true)));
        }
    for (size_t i = 0; i < nodes.size(); ++i) {
        const std::string reply = read_packet(nodes[i]);
        ASSERT_EQ(rec_type_of(reply), "VB") << names[i];
        EXPECT_EQ(field_of(reply, "dwc_msg_buffer"), "1" + text(names[i]));
        ASSERT_TRUE(send_all(nodes[i], find_request(true)));
    }
    EXPECT_TRUE(testsupport::eventually([&] { return queued().empty(); }));
    platform::clock_advance_ms(1000);
    for (int fd : nodes) EXPECT_EQ(rec_type_of(read_packet(fd)), "BK");
}

// A fan-out to many held nodes is answered a share of the nodes a round,
// the sockets read in between (each node's next poll confirms its record),
// and every node has its record once.
TEST_F(ServerLoop, AFanOutToManyHeldNodesIsAnsweredAShareARound) {
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) names.push_back("ROOM" + std::to_string(100 + i));
    fan_out_once(names, 1, [](const std::string& node) {
        return "Evacuate " + node + " by the south stairs, not the lifts";
    });
    EXPECT_GT(stats_.most_wakes_a_round.load(), 0);
    EXPECT_LE(stats_.most_wakes_a_round.load(), 32) << "held polls woken in one round";
}

// A look at the file reads a bounded number of records a round and goes on
// in the rounds after, so a fan-out's look does not hold the round's due
// polls behind it; the nodes it reaches later have their records all the
// same, each once, whichever look (or the next poll) finds them. The text
// is Windows-1252, as the nodes have it.
TEST_F(ServerLoop, AFanOutIsLookedAtASliceARoundAndEveryNodeHasItsRecordOnce) {
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) names.push_back("WARD" + std::to_string(300 + i));
    settings_.look_records = 64;
    // Half the nodes wait in a held poll; the others poll after the commit.
    fan_out_once(names, 2, [](const std::string& node) {
        return "\xC9vacuez " + node + " par l'escalier sud, pas par les ascenseurs";
    });
    EXPECT_GT(stats_.most_records_a_look.load(), 0);
    EXPECT_LE(stats_.most_records_a_look.load(), 64) << "records one look read";
}

// Another program rewrites a queued record in place (as the engine marks a
// page it claims): the record's text becomes `text`, its keys as they were.
void rewrite_text(const std::string& db, long recno, const std::string& text) {
    sqlite3* conn = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    tg_sqlite_register_text_key(conn);
    sqlite3_busy_timeout(conn, 5000);
    auto rec = std::make_unique<_wtc>();
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(conn, "SELECT rec FROM t_WTCISAM WHERE recno = ?1", -1, &st, nullptr),
        SQLITE_OK);
    sqlite3_bind_int64(st, 1, recno);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    std::memcpy(rec.get(), sqlite3_column_blob(st, 0),
                std::min<size_t>(sizeof(_wtc), size_t(sqlite3_column_bytes(st, 0))));
    sqlite3_finalize(st);
    std::memset(rec->dwc_msg_buffer, 0, sizeof rec->dwc_msg_buffer);
    std::memcpy(rec->dwc_msg_buffer, text.data(), text.size());
    ASSERT_EQ(sqlite3_prepare_v2(conn, "UPDATE t_WTCISAM SET rec = ?1 WHERE recno = ?2", -1, &st,
                                 nullptr),
              SQLITE_OK);
    sqlite3_bind_blob(st, 1, rec.get(), int(sizeof(_wtc)), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, recno);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(conn);
    sqlite3_finalize(st);
    sqlite3_close(conn);
}

// A node's poll that the loop reads rounds after its look at the file (the
// node was between a keep-alive and its next poll when the fan-out came)
// takes the record from that look's copy, without reading the file again;
// and the copies last only until the loop's next look: a record another
// program rewrote meanwhile goes out as rewritten. The writer is held, so
// that no commit of the server's own brings a look between (nor the
// guard's token, which the hold holds too: written a look of the guard's
// after the fan-out's commit, it came between on a busy machine, also by a
// look that began before the hold and wrote the token once it had settled).
// A commit made before the hold whose notice reaches the loop only after
// the fan-out's still brings a look between, rarely: that look reads anew,
// as every look does, so the read is counted only without one.
TEST_F(ServerLoop, ALaterPollTakesTheLastLooksCopyUntilTheNextLook) {
    start();
    const int desk1 = client("DESK1");
    const int desk2 = client("DESK2");
    ASSERT_GE(desk1, 0);
    ASSERT_GE(desk2, 0);
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    ASSERT_TRUE(held(1));
    hook_.hold = true;
    ASSERT_TRUE(
        testsupport::eventually([&] { return servertest::server_quiet(0, loop_tid_, port_); }));
    const auto fan_out = [&](const std::string& text) {
        return queue_alerts(db_, {"DESK1", "DESK2"}, [&](const std::string&) { return text; });
    };

    // DESK1 is held: its answer says the look was made. DESK2 polls later.
    fan_out("First");
    EXPECT_EQ(field_of(read_packet(desk1), "dwc_msg_buffer"), "1First");
    const long reads = stats_.record_reads;
    const long looks = stats_.file_checks;
    ASSERT_TRUE(send_all(desk2, find_request(true)));
    EXPECT_EQ(field_of(read_packet(desk2), "dwc_msg_buffer"), "1First");
    if (stats_.file_checks == looks)
        EXPECT_EQ(stats_.record_reads, reads) << "DESK2's record was read from the file again";

    // Both confirm (the removals wait for the held writer), then the next
    // fan-out; DESK2's record is rewritten before it polls.
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    ASSERT_TRUE(send_all(desk2, find_request(true)));
    ASSERT_TRUE(
        testsupport::eventually([&] { return servertest::server_quiet(0, loop_tid_, port_); }));
    hook_.hold = false;
    ASSERT_TRUE(testsupport::eventually([&] { return queued().empty(); }));
    platform::clock_advance_ms(1000);
    EXPECT_EQ(rec_type_of(read_packet(desk1)), "BK");
    EXPECT_EQ(rec_type_of(read_packet(desk2)), "BK");
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    ASSERT_TRUE(held(4));
    ASSERT_TRUE(
        testsupport::eventually([&] { return servertest::server_quiet(0, loop_tid_, port_); }));
    const std::vector<long> second = fan_out("Second");
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(field_of(read_packet(desk1), "dwc_msg_buffer"), "1Second");
    const long checks = stats_.file_checks;
    rewrite_text(db_, second[1], "1Rewritten");
    ASSERT_TRUE(testsupport::eventually([&] { return stats_.file_checks > checks; }));
    ASSERT_TRUE(send_all(desk2, find_request(true)));
    EXPECT_EQ(field_of(read_packet(desk2), "dwc_msg_buffer"), "1Rewritten");
}

// Nodes that connected together poll in step: their holds end in the same
// tick, and each is answered, once, with its keep-alive. The loop answers
// them a share a round, taking the sockets' reads in between, and those left
// due go out in the next rounds without another tick.
TEST_F(ServerLoop, HeldPollsThatEndInOneTickAreEachAnsweredOnce) {
    start();
    std::vector<int> nodes;
    for (int i = 0; i < 300; ++i) {
        const int fd = client(i % 2 ? "DESK1" : "DESK2");
        ASSERT_GE(fd, 0) << "client " << i;
        nodes.push_back(fd);
    }
    for (int fd : nodes) ASSERT_TRUE(send_all(fd, find_request(true)));
    ASSERT_TRUE(testsupport::eventually([&] { return stats_.polls_held.load() == 300; }));
    platform::clock_advance_ms(1000);
    for (int fd : nodes) ASSERT_EQ(rec_type_of(read_packet(fd)), "BK");
    EXPECT_GT(stats_.most_holds_a_round.load(), 0);
    EXPECT_LE(stats_.most_holds_a_round.load(), 128) << "holds ended in one round";
    // Once: what each reads next is the answer to its next request.
    for (int fd : nodes) ASSERT_TRUE(send_all(fd, find_request(false)));
    for (int fd : nodes) {
        const std::string reply = read_packet(fd);
        EXPECT_NE(field_of(reply, "dwc_rec_type"), "BK");
        EXPECT_NE(reply.find(" return=0 "), std::string::npos);
    }
}

// A record the node has read leaves the queue in a commit of the writer
// thread; the answer to the request that confirmed it waits for that commit
// (the disk may be slow), other nodes are served meanwhile, and the commits
// that waited go together. Every record reaches its node once.
TEST_F(ServerLoop, TheAnswerAfterAReadRecordWaitsForTheCommitOfItsRemoval) {
    start();
    const int desk1 = client("DESK1");
    const int desk2 = client("DESK2");
    ASSERT_GE(desk1, 0);
    ASSERT_GE(desk2, 0);
    for (const char* text : {"one", "two"}) {
        ASSERT_GT(queue_for("DESK1", text), 0);
        ASSERT_GT(queue_for("DESK2", text), 0);
    }
    for (int fd : {desk1, desk2}) {
        ASSERT_TRUE(send_all(fd, find_request(true)));
        EXPECT_EQ(field_of(read_packet(fd), "dwc_msg_buffer"), "1one");
    }
    hook_.hold = true;
    // Each node's next poll confirms its first record: the answer (the
    // second record) waits while the removal is not committed.
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    EXPECT_TRUE(unanswered(desk1));
    ASSERT_TRUE(send_all(desk2, find_request(true)));
    EXPECT_TRUE(unanswered(desk2));
    EXPECT_EQ(queued().size(), 4u);
    hook_.hold = false;
    for (int fd : {desk1, desk2}) EXPECT_EQ(field_of(read_packet(fd), "dwc_msg_buffer"), "1two");
    for (int fd : {desk1, desk2}) ASSERT_TRUE(send_all(fd, find_request(true)));
    EXPECT_TRUE(testsupport::eventually([&] { return queued().empty(); }));
    platform::clock_advance_ms(1000);
    for (int fd : {desk1, desk2}) EXPECT_EQ(rec_type_of(read_packet(fd)), "BK");
}

// The poll that confirms a record is answered with the keep-alive at its
// hold's end, whether or not the record's removal is committed: a fan-out's
// ten thousand removals do not hold every node's keep-alive. The node's
// next record waits for that commit, so a server killed before it has only
// the one record out and still queued, which it hands out again.
TEST_F(ServerLoop, AKeepAliveGoesOutBeforeTheRemovalsCommitAndTheNextRecordAfterIt) {
    start();
    const int desk1 = client("DESK1");
    ASSERT_GE(desk1, 0);
    const std::string first = "1Fire alarm in the east wing: leave by the south stairs, "
                              "not the lifts; assemble at point B";
    ASSERT_GT(queue_record(db_, "VB", "DESK1", "998", first), 0);
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    EXPECT_EQ(field_of(read_packet(desk1), "dwc_msg_buffer"), first);

    hook_.hold = true;
    const long holds = stats_.polls_held;
    ASSERT_TRUE(send_all(desk1, find_request(true)));  // confirms it; held
    ASSERT_TRUE(held(holds + 1));
    platform::clock_advance_ms(1000);
    EXPECT_EQ(rec_type_of(read_packet(desk1)), "BK");
    EXPECT_EQ(queued().size(), 1u) << "the removal was committed";

    // A record queued meanwhile answers the next poll once the removal is
    // committed, not before.
    ASSERT_GT(queue_for("DESK1", "All clear"), 0);
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    EXPECT_TRUE(unanswered(desk1));
    EXPECT_EQ(queued().size(), 2u);
    hook_.hold = false;
    EXPECT_EQ(field_of(read_packet(desk1), "dwc_msg_buffer"), "1All clear");
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    EXPECT_TRUE(testsupport::eventually([&] { return queued().empty(); }));
    platform::clock_advance_ms(1000);
    EXPECT_EQ(rec_type_of(read_packet(desk1)), "BK");
}

// serve copies its log into the file after a commit of its own once the
// log is large (here past 100 pages, and starts it over when it may): while
// the disk stalls in the middle of such a copy, an operator's alert is
// queued at once and reaches its node. The copy takes no lock that another
// writer needs; the alert does not wait for it.
TEST_F(ServerLoop, AnAlertIsQueuedAndShownWhileServeCopiesItsLogIntoTheFile) {
    testsupport::DiskFaults::install();
    hook_.checkpoint_pages = 100;
    hook_.restart_pages = 100;
    start();
    const int desk1 = client("DESK1");
    const int desk2 = client("DESK2");
    ASSERT_GE(desk1, 0);
    ASSERT_GE(desk2, 0);
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    // From here on a copy into the file stalls at its first write.
    testsupport::DiskFaults::set_database_writes_held(true);
    // A fan-out's worth of long records for DESK2 fill the log (more than
    // 200 pages), which serve copies after its next commit: at the latest
    // the removal of the record DESK2 reads and confirms.
    std::vector<std::string> nodes(200, "DESK2");
    queue_alerts(db_, nodes, [](const std::string&) { return std::string(3000, 'E'); });
    ASSERT_TRUE(send_all(desk2, find_request(true)));
    EXPECT_EQ(rec_type_of(read_packet(desk2)), "VB");
    ASSERT_TRUE(send_all(desk2, find_request(true)));
    const bool copying =
        testsupport::eventually([] { return testsupport::DiskFaults::held_database_writes() > 0; });
    EXPECT_TRUE(copying);
    const auto r = servertest::run_tool(
        {"alert", "--db", db_, "--node", "DESK1", "--text", "Lockdown: stay in your room"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("queued for node DESK1"), std::string::npos) << r.out;
    if (r.status == 0) {
        EXPECT_EQ(rec_type_of(read_packet(desk1)), "VB");
    }
    EXPECT_TRUE(!copying || testsupport::DiskFaults::held_database_writes() > 0)
        << "the copy ended before the alert was queued";
    testsupport::DiskFaults::set_database_writes_held(false);
    EXPECT_EQ(rec_type_of(read_packet(desk2)), "VB");
}

// A client that sends its requests one after another without reading the
// answers between (a client that reads slowly, its socket's buffer small):
// the first record goes out at once, the others wait in the session behind
// the commit of the removals before them, each answer behind the one
// before; they reach the client whole and in order once it reads, every
// record once.
TEST_F(ServerLoop, AnswersASlowReaderHasNotTakenWaitInOrderAndArriveWhole) {
    start();
    std::vector<std::string> texts;
    for (int i = 0; i < 30; ++i) {
        texts.push_back("1Alert " + std::to_string(100 + i) + ": " +
                        std::string(2000, char('a' + i % 26)));
        ASSERT_GT(queue_record(db_, "VB", "DESK1", "998", texts.back()), 0);
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    fds_.push_back(fd);
    const int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port_.load()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_NE(read_packet(fd).find("SERVERTIME"), std::string::npos);
    ASSERT_TRUE(send_all(fd, packet(std::string(" COMPRESSION=2  NODENAME=DESK1") +
                                    " ~SOFTWARE=05.00.32" + '\0')));
    ASSERT_NE(read_packet(fd).find("SYNC"), std::string::npos);

    // Thirty-one busy finds in one write: each confirms the record before.
    std::string requests;
    for (int i = 0; i <= 30; ++i) requests += find_request(false);
    ASSERT_TRUE(send_all(fd, requests));
    for (int i = 0; i < 30; ++i) {
        const std::string reply = read_packet(fd);
        ASSERT_EQ(field_of(reply, "dwc_msg_buffer"), texts[size_t(i)]) << "answer " << i;
    }
    EXPECT_EQ(field_of(read_packet(fd), "return"), "0");
    EXPECT_TRUE(testsupport::eventually([&] { return queued().empty(); }));
}

// A node's record found as its last spares the node's next find; a record
// queued for the node while that one is in flight still reaches it, after
// it, whether it comes before the confirming poll or while that poll is
// held.
TEST_F(ServerLoop, ARecordQueuedWhileTheNodesLastIsInFlightFollowsIt) {
    start();
    const int desk1 = client("DESK1");
    ASSERT_GE(desk1, 0);
    ASSERT_GT(queue_for("DESK1", "one"), 0);
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    EXPECT_EQ(field_of(read_packet(desk1), "dwc_msg_buffer"), "1one");
    EXPECT_EQ(stats_.queue_finds, 1);

    // Queued while "one" is in flight, before the poll that confirms it.
    ASSERT_GT(queue_for("DESK1", "two"), 0);
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    EXPECT_EQ(field_of(read_packet(desk1), "dwc_msg_buffer"), "1two");
    EXPECT_EQ(stats_.queue_finds, 2);

    // The poll that confirms "two" is held without a find; a record queued
    // meanwhile answers it.
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    EXPECT_TRUE(unanswered(desk1));
    EXPECT_EQ(stats_.queue_finds, 2);
    ASSERT_GT(queue_for("DESK1", "three"), 0);
    EXPECT_EQ(field_of(read_packet(desk1), "dwc_msg_buffer"), "1three");

    ASSERT_TRUE(send_all(desk1, find_request(true)));
    EXPECT_TRUE(testsupport::eventually([&] { return queued().empty(); }));
    platform::clock_advance_ms(1000);
    EXPECT_EQ(rec_type_of(read_packet(desk1)), "BK");
    EXPECT_EQ(stats_.queue_finds, 3);
}

// A server that ends between a record's delivery and the commit of its
// removal (killed, or its disk failed) leaves the record queued: the answer
// that would have followed never went out, and the next server hands the
// record out again (the node skips a record it has carried out), so the
// alert is never lost.
TEST_F(ServerLoop, ARecordWhoseRemovalWasNeverCommittedGoesOutAgain) {
    start();
    const long recno = queue_for("DESK1", "Evacuate");
    ASSERT_GT(recno, 0);
    int desk1 = client("DESK1");
    ASSERT_GE(desk1, 0);
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    const std::string first = read_packet(desk1);
    EXPECT_EQ(field_of(first, "dwc_msg_buffer"), "1Evacuate");
    hook_.lose = true;
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    EXPECT_TRUE(unanswered(desk1));
    restart();
    EXPECT_EQ(queued(), std::vector<long>{recno});

    hook_.lose = false;
    desk1 = client("DESK1");
    ASSERT_GE(desk1, 0);
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    const std::string again = read_packet(desk1);
    EXPECT_EQ(field_of(again, "dwc_msg_buffer"), "1Evacuate");
    EXPECT_EQ(field_of(again, "dwc_dtsec"), field_of(first, "dwc_dtsec"));
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    EXPECT_TRUE(testsupport::eventually([&] { return queued().empty(); }));
}

// A node's add is answered with the record's number once the record is
// written, not before: a node told its record is queued can rely on it. The
// held poll of the node it is for is answered with it then.
TEST_F(ServerLoop, ANodesAddIsAnsweredOnceItsRecordIsWritten) {
    start();
    const int desk1 = client("DESK1");
    const int desk2 = client("DESK2");
    ASSERT_GE(desk1, 0);
    ASSERT_GE(desk2, 0);
    ASSERT_TRUE(send_all(desk2, find_request(true)));
    hook_.hold = true;
    ASSERT_TRUE(send_all(desk1, add_request("DESK2", "From desk one")));
    EXPECT_TRUE(unanswered(desk1));
    EXPECT_TRUE(queued().empty());
    hook_.hold = false;
    const std::vector<long> stored = [&] {
        std::vector<long> q;
        EXPECT_TRUE(testsupport::eventually([&] { return (q = queued()).size() == 1; }));
        return q;
    }();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(field_of(read_packet(desk1), "return"), std::to_string(stored[0]));
    EXPECT_EQ(field_of(read_packet(desk2), "dwc_msg_buffer"), "1From desk one");
}

// An idle server does not look at the file: only a commit's change notice
// has it look (and a record queued meanwhile is seen at once).
TEST_F(ServerLoop, AnIdleServerDoesNotLookAtTheFile) {
    settings_.watch_settle_ms = 100;
    start();
    const int desk1 = client("DESK1");
    ASSERT_GE(desk1, 0);
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    // The looks after the notices of the server's start and of the
    // connection's row end; from then on nothing is looked at.
    ASSERT_TRUE(testsupport::eventually(
        [&] {
            const long looks = stats_.file_looks;
            pollfd none{-1, 0, 0};
            poll(&none, 1, 300);
            return stats_.file_looks == looks;
        },
        std::chrono::seconds(30)));
    const long looks = stats_.file_looks;
    platform::clock_advance_ms(1000);
    EXPECT_EQ(rec_type_of(read_packet(desk1)), "BK");
    const long holds = stats_.polls_held;
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    ASSERT_TRUE(held(holds + 1));
    EXPECT_TRUE(unanswered(desk1));
    EXPECT_EQ(stats_.file_looks, looks);
    ASSERT_GT(queue_for("DESK1", "Now"), 0);
    EXPECT_EQ(field_of(read_packet(desk1), "dwc_msg_buffer"), "1Now");
    EXPECT_GT(stats_.file_looks, looks);
}

// A node's whole sync, with the engine answering it: the node's sync request
// and the engine's "HS" answer for it.
std::string sync_request() {
    return packet(std::string(" kdatabase=12 kcommand=0 kreplay_index=0 kkey=0 krecord=0 "
                              "dwc_msg_destin=\"BB\" dwc_msg_source=\"BB\" dwc_rec_type=\"SY\" "
                              "dwc_record_num=0 ") +
                  '\0');
}

void queue_engine_hs(const std::string& db, int flag) {
    ASSERT_GT(queue_record(db, "HS", "DESK1", "999", "", flag), 0);
}

// The engine answers syncs: DESK1 connects and asks for its sync, and an
// alert for it is queued before the engine has answered.
class EngineSyncLoop : public ServerLoop {
  protected:
    void SetUp() override {
        ServerLoop::SetUp();
        engine_.alive = true;
        engine_.ready = true;
        engine_.generation = 1;
        engine_.notify_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        settings_.engine = &engine_;
        start();
        desk1_ = client("DESK1");
        ASSERT_GE(desk1_, 0);
        ASSERT_TRUE(send_all(desk1_, sync_request()));
        ASSERT_FALSE(read_packet(desk1_).empty());
    }
    void queue_alert(const char* text) {
        const auto r =
            servertest::run_tool({"alert", "--db", db_, "--node", "DESK1", "--text", text});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    int desk1_ = -1;
    EngineState engine_;
};

TEST_F(EngineSyncLoop, AnAlertQueuedWhileTheEngineSyncsTheNodeWaitsForTheClosingHardwareRecord) {
    const int desk1 = desk1_;
    // The alert comes before the engine's answer: it waits.
    queue_alert("Wait for it");
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    ASSERT_TRUE(held(1));

    // A device record of the engine's answer goes out at once, the alert
    // still waits.
    queue_engine_hs(db_, 73);
    EXPECT_EQ(rec_type_of(read_packet(desk1)), "HS");
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    ASSERT_TRUE(held(2));

    // The closing "HS", then the alert.
    queue_engine_hs(db_, 0);
    EXPECT_EQ(rec_type_of(read_packet(desk1)), "HS");
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    EXPECT_EQ(rec_type_of(read_packet(desk1)), "VB");
}

// A node's row of who is connected is on the file before its sync request
// is, however soon after another node's connection it came (rows alone are
// written at most four times a second, and the fake clock stands still
// here): once the server has answered the node's sync request, `nodes`
// lists it connected and `node remove` refuses it.
TEST_F(EngineSyncLoop, ANodeIsListedConnectedOnceItsSyncRequestIsAnswered) {
    const int desk2 = client("DESK2");
    ASSERT_GE(desk2, 0);
    ASSERT_TRUE(send_all(desk2, sync_request()));
    ASSERT_FALSE(read_packet(desk2).empty());
    const auto nodes = servertest::run_tool({"nodes", "--db", db_});
    for (const char* node : {"\nDESK1 ", "\nDESK2 "}) {
        const size_t at = nodes.out.find(node);
        ASSERT_NE(at, std::string::npos) << nodes.out;
        EXPECT_NE(nodes.out.substr(at, nodes.out.find('\n', at + 1) - at).find("127.0.0.1"),
                  std::string::npos)
            << node << " not connected in\n"
            << nodes.out;
    }
    const auto removed = servertest::run_tool({"node", "remove", "--db", db_, "DESK2"});
    EXPECT_EQ(removed.status, 1) << removed.out;
    EXPECT_NE(removed.err.find("node DESK2 is connected"), std::string::npos) << removed.err;
}

// What the node's held polls are answered with, one after the other, up to
// and with the first record of the code.
std::vector<std::string> polls_until(int fd, const std::string& code) {
    std::vector<std::string> got;
    for (int i = 0; i < 20; ++i) {
        if (!send_all(fd, find_request(true))) break;
        got.push_back(rec_type_of(read_packet(fd)));
        if (got.back() == code || got.back().empty()) break;
    }
    return got;
}

// The node's sync requests on the queue, for the engine.
int syncs_queued(const std::string& db) {
    int n = 0;
    for (const auto& [recno, code] : queue_on_file(db)) n += code == "SY";
    return n;
}

// An engine that does not answer within the limit: the server answers the
// node's sync itself (its device, then the closing record), and only then
// does the alert go out; the request is no longer queued for the engine.
TEST_F(EngineSyncLoop, WithoutTheEnginesAnswerTheServerAnswersTheSyncAfterTheTimeLimit) {
    const int desk1 = desk1_;
    queue_alert("Late");
    EXPECT_EQ(syncs_queued(db_), 1);

    // Held polls end in keep-alives while the limit has not passed: after
    // five seconds, not one, while the node waits for its sync.
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    ASSERT_TRUE(held(1));  // before the clock moves, or the hold would start after it
    platform::clock_advance_ms(1000);
    EXPECT_TRUE(unanswered(desk1));
    platform::clock_advance_ms(4000);
    EXPECT_EQ(rec_type_of(read_packet(desk1)), "BK");

    platform::clock_advance_ms(25000);
    EXPECT_EQ(polls_until(desk1, "VB"), (std::vector<std::string>{"HS", "HS", "VB"}));
    // The request leaves with the writer's next commit.
    EXPECT_TRUE(testsupport::eventually([&] { return syncs_queued(db_) == 0; }));
}

// The engine takes the node's sync request off the queue, as it does when it
// starts to answer it.
constexpr const char* kTakeSyncs =
    "DELETE FROM t_WTCISAM WHERE substr(rec, 33, 2) = CAST('SY' AS BLOB)";
void engine_takes_syncs(const std::string& db) {
    sqlite3* conn = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    tg_sqlite_register_text_key(conn);
    sqlite3_busy_timeout(conn, 5000);
    EXPECT_EQ(sqlite3_exec(conn, kTakeSyncs, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(conn);
    sqlite3_close(conn);
}

// The engine's connection to the file, for a test that holds its transaction
// open.
sqlite3* engine_connection(const std::string& db) {
    sqlite3* conn = nullptr;
    if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(conn);
        return nullptr;
    }
    tg_sqlite_register_text_key(conn);
    sqlite3_busy_timeout(conn, 5000);
    return conn;
}

// The engine's answer to the sync of an earlier connection of DESK1, one that
// went away before the answer came, is still queued when the node syncs
// again: it names that connection's process ids, and the node does not take
// it for the answer to its own sync. It gets its device list once, from the
// engine's answer to its own request, then the alert.
TEST_F(EngineSyncLoop, AnAnswerToAnEarlierConnectionsSyncIsNotTakenForTheNodesOwn) {
    const int desk1 = desk1_;
    queue_alert("Once");
    for (int flag : {73, 0}) {
        ServerStore store;
        std::string error;
        ASSERT_TRUE(store.open(db_, &error)) << error;
        _wtc w{};
        std::memcpy(w.dwc_msg_destin, "BB", 3);
        std::memcpy(w.dwc_msg_source, "BB", 3);
        std::memcpy(w.dwc_rec_type, "HS", 3);
        std::memcpy(w.dwc_priority, "999", 4);
        server_pad_name(w.dwc_node_name, "DESK1");
        std::snprintf(w.dwc_pid, sizeof w.dwc_pid, "%10ld", 4242L);
        std::snprintf(w.dwc_windows_pid, sizeof w.dwc_windows_pid, "%10ld", 4343L);
        w.dwc_flag = uint8_t(flag);
        ASSERT_GT(store.queue(w), 0);
    }
    // Neither the old answer nor the alert goes out.
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    ASSERT_TRUE(held(1));
    EXPECT_TRUE(unanswered(desk1));
    // The engine takes the sync: the old answer leaves with the node's
    // stale records; its own answer, then the alert.
    sqlite3* engine = engine_connection(db_);
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(sqlite3_exec(engine,
                           "DELETE FROM t_WTCISAM WHERE substr(rec, 33, 2) = CAST('HS' AS BLOB)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_changes(engine), 2);
    sqlite3_close(engine);
    queue_engine_hs(db_, 73);
    EXPECT_EQ(rec_type_of(read_packet(desk1)), "HS");
    queue_engine_hs(db_, 0);
    EXPECT_EQ(polls_until(desk1, "VB"), (std::vector<std::string>{"HS", "VB"}));
}

// An engine that has taken the node's sync is answering it: past the 30 s
// limit the server does not answer it too (the node would build its device
// list twice), and the alert follows the engine's answer, the node's only
// one. An engine that has taken it and still not answered after 120 s is
// taken for stuck: the server answers.
class TakenSyncLoop : public EngineSyncLoop {
  protected:
    // One idle poll of DESK1 held while the clock moves on: what answers it.
    std::string poll_while(int64_t ms) {
        const long before = stats_.polls_held;
        if (!send_all(desk1_, find_request(true)) || !held(before + 1)) return "";
        platform::clock_advance_ms(ms);
        return rec_type_of(read_packet(desk1_));
    }
};

TEST_F(TakenSyncLoop, AnEngineThatTookTheSyncIsTheOnlyOneToAnswerIt) {
    queue_alert("Late");
    engine_takes_syncs(db_);
    EXPECT_EQ(poll_while(31000), "BK");
    EXPECT_EQ(poll_while(5000), "BK");
    queue_engine_hs(db_, 73);
    queue_engine_hs(db_, 0);
    EXPECT_EQ(polls_until(desk1_, "VB"), (std::vector<std::string>{"HS", "HS", "VB"}));
    EXPECT_EQ(poll_while(1000), "BK");
}

// The engine takes the request in a run of syncs whose transaction is still
// open when the 30 s pass: a read of the file still shows the request, yet
// the engine answers it. The server answers nothing of its own; the node
// gets the engine's device list once, then the alert.
TEST_F(TakenSyncLoop, AnEngineTakingTheSyncInAnOpenTransactionIsTheOnlyOneToAnswerIt) {
    queue_alert("Late");
    sqlite3* engine = engine_connection(db_);
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(sqlite3_exec(engine, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(engine, kTakeSyncs, nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(syncs_queued(db_), 1);  // not committed: others still see it
    EXPECT_EQ(poll_while(31000), "BK");
    ASSERT_EQ(sqlite3_exec(engine, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(engine);
    // The server's claim of the request, committed after the engine's run,
    // finds it gone: the engine answers.
    EXPECT_EQ(poll_while(5000), "BK");
    queue_engine_hs(db_, 73);
    queue_engine_hs(db_, 0);
    EXPECT_EQ(polls_until(desk1_, "VB"), (std::vector<std::string>{"HS", "HS", "VB"}));
    EXPECT_EQ(poll_while(1000), "BK");
}

TEST_F(TakenSyncLoop, AnEngineThatTookTheSyncAndIsStuckIsAnsweredForAfterTwoMinutes) {
    queue_alert("Late");
    engine_takes_syncs(db_);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(poll_while(30000), "BK") << i;
    // The poll held at 90 s ends at 120 s with the server's answer.
    EXPECT_EQ(poll_while(30000), "HS");
    EXPECT_EQ(polls_until(desk1_, "VB"), (std::vector<std::string>{"HS", "VB"}));
}

// The server's claim of the request cannot be committed (the disk is full):
// that says nothing of who has the sync, so the server neither answers it
// nor leaves it to the engine for two minutes. Once the disk has room the
// claim is made again, finds the request still queued, and the server
// answers the sync once, then the alert.
class FullDiskClaimLoop : public TakenSyncLoop {
  protected:
    void SetUp() override {
        testsupport::DiskFaults::install();
        TakenSyncLoop::SetUp();
    }
    void TearDown() override {
        testsupport::DiskFaults::set_full(false);
        TakenSyncLoop::TearDown();
    }
};

TEST_F(FullDiskClaimLoop, AClaimThatCannotBeCommittedIsMadeAgain) {
    queue_alert("Late");
    const long refused = testsupport::DiskFaults::refused_writes();
    testsupport::DiskFaults::set_full(true);
    EXPECT_EQ(poll_while(31000), "BK");
    // Every attempt of the writer at the claim's commit has met the full disk.
    ASSERT_TRUE(testsupport::eventually(
        [&] { return testsupport::DiskFaults::refused_writes() >= refused + 5; }));
    testsupport::DiskFaults::set_full(false);
    EXPECT_EQ(polls_until(desk1_, "VB"), (std::vector<std::string>{"HS", "HS", "VB"}));
    EXPECT_TRUE(testsupport::eventually([&] { return syncs_queued(db_) == 0; }));
}

// The engine ends while it holds the node's sync: the server answers the
// sync at once and the alert follows; when an engine is ready again it is
// given the node's sync, and the next alert waits for its answer.
TEST_F(EngineSyncLoop, TheServerAnswersTheSyncWhileNoEngineRunsAndANewEngineGetsItAgain) {
    const int desk1 = desk1_;
    queue_alert("While it restarts");
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    ASSERT_TRUE(held(1));
    EXPECT_TRUE(unanswered(desk1));
    engine_.ready = false;
    engine_.alive = false;
    const uint64_t one = 1;
    ASSERT_EQ(write(engine_.notify_fd, &one, sizeof one), ssize_t(sizeof one));
    EXPECT_EQ(rec_type_of(read_packet(desk1)), "HS");
    EXPECT_EQ(polls_until(desk1, "VB"), (std::vector<std::string>{"HS", "VB"}));
    EXPECT_TRUE(testsupport::eventually([&] { return syncs_queued(db_) == 0; }));

    // A new engine.
    engine_.alive = true;
    engine_.generation = 2;
    engine_.ready = true;
    ASSERT_EQ(write(engine_.notify_fd, &one, sizeof one), ssize_t(sizeof one));
    EXPECT_TRUE(testsupport::eventually([&] { return syncs_queued(db_) == 1; }));
    queue_alert("After it restarted");
    const long holds = stats_.polls_held;
    ASSERT_TRUE(send_all(desk1, find_request(true)));
    ASSERT_TRUE(held(holds + 1));
    EXPECT_TRUE(unanswered(desk1));
    queue_engine_hs(db_, 0);
    EXPECT_EQ(rec_type_of(read_packet(desk1)), "HS");
    EXPECT_EQ(polls_until(desk1, "VB"), (std::vector<std::string>{"VB"}));
}

// A full disk while a node connects (the file cannot take a write; every
// write fails as SQLite meets a full disk): the node's sync cannot be
// queued for the engine, so the server answers it itself, the node's
// devices first. The alerts queued before reach the node once it has its
// device list, and with those queued once the disk has room again, all
// eight arrive and the queue ends empty. (The node skips the repeats of a
// record whose removal could not be written meanwhile.) The writer's log
// names the cause.
TEST_F(ServerLoop, ASyncThatCannotBeQueuedForTheEngineIsAnsweredByTheServerAndNoAlertIsLost) {
    testsupport::DiskFaults::install();
    EngineState engine;
    engine.alive = true;
    engine.ready = true;
    engine.generation = 1;
    engine.notify_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    settings_.engine = &engine;
    testing::internal::CaptureStderr();
    start();
    std::set<std::string> expected;
    for (int i = 1; i <= 5; ++i) {
        const std::string text = "Before " + std::to_string(i);
        ASSERT_GT(queue_for("DESK1", text.c_str()), 0);
        expected.insert("1" + text);
    }
    testsupport::DiskFaults::set_full(true);
    const int desk1 = client("DESK1");
    ASSERT_GE(desk1, 0);
    ASSERT_TRUE(send_all(desk1, sync_request()));
    EXPECT_GT(std::atol(field_of(read_packet(desk1), "return").c_str()), 0);

    // What the node is given, as its loop polls: the device list first.
    // While the disk is full no delivered record can leave the queue, so the
    // first records come round again; none is lost.
    std::set<std::string> shown;
    bool device_list = false;
    // A poll the server holds (nothing is queued for the node) ends when the
    // clock has passed its hold: the clock moves once the server's own count
    // says it holds the poll, never on a guess from how long the answer took,
    // which on a loaded machine moved the clock before the hold began.
    const auto answered = [&] {
        pollfd p = {desk1, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    };
    const auto poll = [&] {
        const long held_before = stats_.polls_held;
        if (!send_all(desk1, find_request(true))) return false;
        if (!testsupport::eventually([&] { return answered() || stats_.polls_held > held_before; }))
            return false;
        if (!answered()) platform::clock_advance_ms(1000);
        const std::string reply = read_packet(desk1);
        const std::string type = rec_type_of(reply);
        if (type == "HS" && field_of(reply, "dwc_flag") == "0") device_list = true;
        if (type == "VB") {
            EXPECT_TRUE(device_list) << "an alert before the node's device list";
            shown.insert(field_of(reply, "dwc_msg_buffer"));
        }
        return !type.empty();
    };
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(poll());
    EXPECT_TRUE(device_list);
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(queued().size(), 5u);  // no removal could be written

    testsupport::DiskFaults::set_full(false);
    for (int i = 1; i <= 3; ++i) {
        const std::string text = "After " + std::to_string(i);
        ASSERT_GT(queue_for("DESK1", text.c_str()), 0);
        expected.insert("1" + text);
    }
    for (int i = 0; i < 50 && shown != expected; ++i) ASSERT_TRUE(poll());
    EXPECT_EQ(shown, expected);
    ASSERT_TRUE(send_all(desk1, find_request(true)));  // the last one was read
    EXPECT_TRUE(testsupport::eventually([&] { return queued().empty(); }));
    stop();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("the node's sync could not be queued for the engine; the server answers"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("could not be committed (cannot write " + db_ + ": the disk is full)"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("cannot rollback"), std::string::npos) << log;
    close(engine.notify_fd);
}

// The server answers a node's sync itself (no engine runs): the node's
// devices from the hardware table, then the closing record, from which the
// node rebuilds its device list (a device left out of it is taken off the
// node). A read of the table that fails (the disk failed: the table engine
// answers an I/O error), at each of the sync's calls on the table in turn,
// answers nothing yet: no list cut short goes out closed as if whole. The
// node's next poll reads the table again and gets its two devices, the
// closing record, and then the alert queued for it.
TEST_F(ServerLoop, ASyncIsNeverAnsweredWithADeviceListAFailedReadCutShort) {
    add_pager_to_desk1();
    start();
    bool whole = false;
    for (int skip = 0; skip < 20 && !whole; ++skip) {
        SCOPED_TRACE("the read fails after " + std::to_string(skip) + " call(s)");
        ASSERT_GT(queue_for("DESK1", "Evacuate"), 0);
        const int desk1 = client("DESK1");
        ASSERT_GE(desk1, 0);
        isam_sqlite_inject_error_on("HARD", ISAM_ERR_IO, 1, skip);
        ASSERT_TRUE(send_all(desk1, sync_request()));
        EXPECT_GT(std::atol(field_of(read_packet(desk1), "return").c_str()), 0);
        whole = isam_sqlite_injection_pending() != 0;
        isam_sqlite_inject_error_on("HARD", 0, 0);
        // What the node's polls are answered with, up to the alert.
        std::vector<std::string> got;
        for (int i = 0; i < 8 && (got.empty() || got.back() != "VB"); ++i) {
            ASSERT_TRUE(send_all(desk1, find_request(true)));
            const std::string reply = read_packet(desk1);
            std::string type = rec_type_of(reply);
            if (type == "HS" && field_of(reply, "dwc_flag") == "0")
                type += " closing, count " + field_of(reply, "dwc_parent_recno");
            got.push_back(type);
        }
        EXPECT_EQ(got, (std::vector<std::string>{"HS", "HS", "HS closing, count 2", "VB"}));
        ASSERT_TRUE(send_all(desk1, find_request(true)));  // the alert was read
        EXPECT_TRUE(testsupport::eventually([&] { return queued().empty(); }));
        close(desk1);
    }
    EXPECT_TRUE(whole) << "a read still failed during the last sync";
}

// Each device's visual groups on the file, "DEVICE:GROUP,GROUP" in the
// table's order, the devices in id order.
std::string memberships_on_file(const std::string& db) {
    std::map<std::string, std::string> of;
    sqlite3* conn = nullptr;
    EXPECT_EQ(sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(conn, "SELECT rec FROM t_SIGNISAM ORDER BY recno", -1, &st, nullptr) ==
        SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            _signs s{};
            std::memcpy(&s, sqlite3_column_blob(st, 0),
                        std::min(sizeof s, size_t(sqlite3_column_bytes(st, 0))));
            std::string& groups = of[field_text(s.dsg_deviceid)];
            groups += (groups.empty() ? "" : ",") + field_text(s.dsg_group);
        }
    sqlite3_finalize(st);
    sqlite3_close(conn);
    std::string out;
    for (const auto& [device, groups] : of) out += (out.empty() ? "" : " ") + device + ":" + groups;
    return out;
}

// The visual groups a node announces become memberships of each of its
// devices that has none, all of them: a device keeps the memberships it
// has, so one left with some of the list would never get the rest. Wherever
// a call on the membership table fails while the node connects (a write
// the disk refused, a read that failed), at each of them in turn, each of
// the node's two devices has all the groups or none, none twice; and the
// node's next connection gives every device that has none the whole list.
// Once they have it, a connection whose calls fail in turn leaves it as it
// is (a membership read that failed is no device without groups).
TEST_F(ServerLoop, ANodesVisualGroupsReachEachDeviceWholeOrNotAtAll) {
    add_pager_to_desk1();
    start();
    const auto connect_announcing = [&] {
        const int fd = connect_to(port_);
        if (fd < 0) return false;
        fds_.push_back(fd);
        return read_packet(fd).find("SERVERTIME") != std::string::npos &&
               send_all(fd, packet(std::string(" COMPRESSION=2  NODENAME=DESK1 "
                                               "~SOFTWARE=05.00.32 ~VISUALGROUPS LOBBY,GYM") +
                                   '\0')) &&
               read_packet(fd).find("SYNC") != std::string::npos;
    };
    const std::string whole = "DESK1_VIRTL_PAGE_2:LOBBY,GYM DESK1_VIRTL_SIGN_1:LOBBY,GYM";
    const std::set<std::string> allowed = {
        "", "DESK1_VIRTL_PAGE_2:LOBBY,GYM", "DESK1_VIRTL_SIGN_1:LOBBY,GYM", whole};
    int cut_short = 0;
    for (const int error : {ISAM_ERR_FULL, ISAM_ERR_IO}) {
        bool passed_through = false;
        for (int skip = 0; skip < 40 && !passed_through; ++skip) {
            SCOPED_TRACE("error " + std::to_string(error) + " after " + std::to_string(skip) +
                         " call(s)");
            // The memberships of the last round go (through a connection of
            // the test's own): each round starts with none.
            sqlite3* conn = nullptr;
            ASSERT_EQ(sqlite3_open_v2(db_.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr),
                      SQLITE_OK);
            sqlite3_busy_timeout(conn, 5000);
            // (A file that had no membership yet has no table for them.)
            sqlite3_exec(conn, "DELETE FROM t_SIGNISAM", nullptr, nullptr, nullptr);
            sqlite3_close(conn);
            isam_sqlite_inject_error_on("SIGN", error, 1, skip);
            ASSERT_TRUE(connect_announcing());
            passed_through = isam_sqlite_injection_pending() != 0;
            isam_sqlite_inject_error_on("SIGN", 0, 0);
            const std::string after = memberships_on_file(db_);
            EXPECT_EQ(allowed.count(after), 1u) << after;
            if (after != whole) ++cut_short;
            ASSERT_TRUE(connect_announcing());
            EXPECT_EQ(memberships_on_file(db_), whole);
        }
        EXPECT_TRUE(passed_through);
        passed_through = false;
        for (int skip = 0; skip < 40 && !passed_through; ++skip) {
            SCOPED_TRACE("with the groups, error " + std::to_string(error) + " after " +
                         std::to_string(skip) + " call(s)");
            isam_sqlite_inject_error_on("SIGN", error, 1, skip);
            ASSERT_TRUE(connect_announcing());
            passed_through = isam_sqlite_injection_pending() != 0;
            isam_sqlite_inject_error_on("SIGN", 0, 0);
            EXPECT_EQ(memberships_on_file(db_), whole);
        }
        EXPECT_TRUE(passed_through);
    }
    EXPECT_GT(cut_short, 0);
}

// A delivery whose read of the work queue fails (the disk failed: the
// table engine answers an I/O error), at each of its calls in turn, is no
// empty queue: the alert queued for the node goes out at the node's next
// polls, not only once another record for it is queued.
TEST_F(ServerLoop, AnAlertADeliverysFailedReadMetGoesOutAtTheNextPolls) {
    start();
    const int desk1 = client("DESK1");
    ASSERT_GE(desk1, 0);
    const auto answered = [&] {
        pollfd p = {desk1, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    };
    // The node's poll, answered at once or held to its end (the clock moves
    // once the server's own count says it holds the poll).
    const auto poll = [&] {
        const long held_before = stats_.polls_held;
        if (!send_all(desk1, find_request(true))) return std::string();
        if (!testsupport::eventually([&] { return answered() || stats_.polls_held > held_before; }))
            return std::string();
        if (!answered()) platform::clock_advance_ms(1000);
        return read_packet(desk1);
    };
    bool passed_through = false;
    int met = 0;
    for (int skip = 0; skip < 10 && !passed_through; ++skip) {
        SCOPED_TRACE("the read fails after " + std::to_string(skip) + " call(s)");
        // The node's poll waits, held, when the alert is queued: the record
        // wakes it, and the server looks for the node's record at once.
        const long holds = stats_.polls_held;
        ASSERT_TRUE(send_all(desk1, find_request(true)));
        ASSERT_TRUE(held(holds + 1));
        isam_sqlite_inject_error_on("_WTC", ISAM_ERR_IO, 1, skip);
        const long finds = stats_.queue_finds;
        const std::string text = "Evacuate wing " + std::to_string(skip);
        ASSERT_GT(queue_for("DESK1", text.c_str()), 0);
        ASSERT_TRUE(testsupport::eventually([&] { return stats_.queue_finds > finds; }));
        // Answered at once, or at the hold's end; then the node's next polls.
        if (!answered()) platform::clock_advance_ms(1000);
        std::string reply = read_packet(desk1);
        std::vector<std::string> got = {rec_type_of(reply)};
        for (int i = 0; i < 3 && got.back() != "VB"; ++i) {
            reply = poll();
            got.push_back(rec_type_of(reply));
        }
        passed_through = isam_sqlite_injection_pending() != 0;
        met += !passed_through;
        isam_sqlite_inject_error_on("_WTC", 0, 0);
        ASSERT_EQ(got.back(), "VB") << testing::PrintToString(got);
        EXPECT_EQ(field_of(reply, "dwc_msg_buffer"), "1" + text);
        // The alert was read: its removal leaves the queue empty.
        ASSERT_EQ(rec_type_of(poll()), "BK");
        EXPECT_TRUE(testsupport::eventually([&] { return queued().empty(); }));
    }
    EXPECT_TRUE(passed_through);
    EXPECT_GT(met, 0);
}

// A node the server cannot look up (a read of the node list failed) is not
// told that the server does not know it, which its workstation would show
// its user as a node to be added: the connection closes without the
// refusal, and the node's next connection, with the file read again, is
// served.
TEST_F(ServerLoop, ANodeIsNeverToldItIsUnknownWhenTheNodeListCannotBeRead) {
    testsupport::DiskFaults::install();
    start();
    // The node list changes (another program adds a node): the server
    // reads it again at the next connection.
    const auto added = servertest::run_tool({"node", "add", "--db", db_, "DESK3"});
    ASSERT_EQ(added.status, 0) << added.err;
    testsupport::DiskFaults::set_reads_failing_on(loop_tid_);
    const long failed_before = testsupport::DiskFaults::failed_reads();
    const int fd = connect_to(port_);
    ASSERT_GE(fd, 0);
    fds_.push_back(fd);
    ASSERT_NE(read_packet(fd).find("SERVERTIME"), std::string::npos);
    ASSERT_TRUE(send_all(fd, packet(std::string(" COMPRESSION=2  NODENAME=DESK1 "
                                                "~SOFTWARE=05.00.32") +
                                    '\0')));
    const std::string answer = read_packet(fd);
    testsupport::DiskFaults::set_reads_failing_on(0);
    EXPECT_GT(testsupport::DiskFaults::failed_reads(), failed_before);
    EXPECT_EQ(answer.find("REFUSED"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("SYNC"), std::string::npos) << answer;
    EXPECT_GE(client("DESK1"), 0);
}

// A "pS" carries the system parameters to the node, which takes them as the
// server's (its node name, its display settings). A read of them that fails
// as it goes out (at each call on their table in turn) gives the node the
// parameters read last, never the zeros of a failed read.
TEST_F(ServerLoop, ASystemParameterRecordNeverCarriesTheZerosOfAFailedRead) {
    start();
    bool passed_through = false;
    int met = 0;
    for (int skip = 0; skip < 10 && !passed_through; ++skip) {
        SCOPED_TRACE("the read fails after " + std::to_string(skip) + " call(s)");
        // A connection of its own each time: a session that was given the
        // parameters keeps its copy of them.
        const int desk1 = client("DESK1");
        ASSERT_GE(desk1, 0);
        // The poll waits, held (its request read the parameters), when the
        // record is queued: the record answers it.
        const long holds = stats_.polls_held;
        ASSERT_TRUE(send_all(desk1, find_request(true)));
        ASSERT_TRUE(held(holds + 1));
        isam_sqlite_inject_error_on("SYSP", ISAM_ERR_IO, 1, skip);
        ASSERT_GT(queue_record(db_, "pS", "DESK1", "998", ""), 0);
        const std::string reply = read_packet(desk1);
        passed_through = isam_sqlite_injection_pending() != 0;
        met += !passed_through;
        isam_sqlite_inject_error_on("SYSP", 0, 0);
        ASSERT_EQ(rec_type_of(reply), "pS") << reply;
        std::string node = field_of(reply, "dsy_node_name");
        node.erase(node.find_last_not_of(' ') + 1);
        EXPECT_EQ(node, "TGSERVER") << reply.substr(0, 400);
        // The record was read: its removal leaves the queue empty.
        const long held_now = stats_.polls_held;
        ASSERT_TRUE(send_all(desk1, find_request(true)));
        ASSERT_TRUE(held(held_now + 1));
        EXPECT_TRUE(testsupport::eventually([&] { return queued().empty(); }));
        platform::clock_advance_ms(1000);
        ASSERT_EQ(rec_type_of(read_packet(desk1)), "BK");
        close(desk1);
        fds_.pop_back();
    }
    EXPECT_TRUE(passed_through);
    EXPECT_GT(met, 0);
}

// A serve whose very first read of the system parameters fails has no
// record read before to give its nodes in their place: it does not start,
// and says why, rather than give each node's "pS" the zeros of the failed
// read (an empty name for the server's node). Once the file reads again it
// starts, and a node's "pS" names the server's node.
TEST_F(ServerLoop, ServeDoesNotStartWhenItsFirstReadOfTheSystemParametersFails) {
    // The server's node name in the "pS" that answers a held poll of DESK1.
    const auto server_node_given = [&] {
        const int desk1 = client("DESK1");
        EXPECT_GE(desk1, 0);
        std::string node = parameter_given(desk1, "dsy_node_name");
        node.erase(node.find_last_not_of(' ') + 1);
        return node;
    };
    isam_sqlite_inject_error_on("SYSP", ISAM_ERR_IO, 1 << 20);
    testing::internal::CaptureStderr();
    launch();
    ASSERT_TRUE(testsupport::eventually([&] { return ended_.load() || port_.load() > 0; }));
    if (!ended_) {
        // It started: what it gives a node is what the test looks at.
        const std::string node = server_node_given();
        isam_sqlite_inject_error_on("SYSP", 0, 0);
        testing::internal::GetCapturedStderr();
        ADD_FAILURE() << "serve started on a failed read of the system parameters; its "
                         "node was given the server's node name '"
                      << node << "'";
        return;
    }
    isam_sqlite_inject_error_on("SYSP", 0, 0);
    thread_.join();
    close(stop_fd_);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(port_.load(), 0);
    EXPECT_NE(said.find("cannot read the system parameters: no record of them could be read "
                        "from " +
                        db_ + "; the server does not start"),
              std::string::npos)
        << said;
    start();
    EXPECT_EQ(server_node_given(), "TGSERVER");
}

// Each "pS" a node is given carries the system parameters as the file holds
// them when it goes out: after the operator switched the desktop signs to
// the scrolling sign, the node's next "pS" says so, on the same connection
// as the one before.
TEST_F(ServerLoop, EachSystemParameterRecordCarriesTheParametersAsTheyAreNow) {
    start();
    const int desk1 = client("DESK1");
    ASSERT_GE(desk1, 0);
    const auto parameters_given = [&] {
        return parameter_given(desk1, "dsy_vantrel_scroll_or_static");
    };
    EXPECT_EQ(parameters_given(), "0");
    const auto display =
        servertest::run_tool({"display", "--db", db_, "--sign", "scrolling"});
    ASSERT_EQ(display.status, 0) << display.err;
    EXPECT_EQ(parameters_given(), "1");
}

}  // namespace
