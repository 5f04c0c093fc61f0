// The server's writer thread and the file's write-ahead log: past its
// restart size a commit waits for the readers and starts the log over, so a
// file read while it is written keeps a log of bounded size, and nothing
// written is lost across the restarts.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "database/isam/sqlite_engine.h"
#include "database/isam/sqlite_text_key.h"
#include "server/store.h"
#include "server/store_writer.h"
#include "tests/server/server_harness.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_root.h"

namespace {

long file_size(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : 0;
}

// A 32-bit word of the log's shared index (the -shm file), 0 when it cannot
// be read.
long shared_index_word(const std::string& db, off_t at) {
    const int fd = open((db + "-shm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    uint32_t word = 0;
    const bool read_it = pread(fd, &word, sizeof word, at) == ssize_t(sizeof word);
    close(fd);
    return read_it ? long(word) : 0;
}

// The pages the log holds now: the frame count of the index's header (its
// word at byte 16). The -wal file itself keeps its size when the log starts
// over.
long frames_in_log(const std::string& db) {
    return shared_index_word(db, 16);
}

// The pages of the log copied into the file so far: the checkpoint's count
// after the index's two copies of its header (the word at byte 96).
long frames_copied(const std::string& db) {
    return shared_index_word(db, 96);
}

// Whether a writer holds the file's write lock now: a write transaction of
// a connection of its own is refused at once. Between the writer's commits
// it holds it only while a restart of the log waits for the last readers of
// the log, within the restart's limit.
class WriteLockProbe {
  public:
    explicit WriteLockProbe(const std::string& db) {
        EXPECT_EQ(sqlite3_open_v2(db.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    }
    ~WriteLockProbe() { sqlite3_close(db_); }
    bool held() {
        if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return true;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

  private:
    sqlite3* db_ = nullptr;
};

// A second connection that reads the file, as the engine, the loop and the
// file watcher do beside the writer: while its read transaction is open it
// holds the log's pages it reads from.
class Reader {
  public:
    explicit Reader(const std::string& db) {
        EXPECT_EQ(sqlite3_open_v2(db.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(db_, 5000);
        tg_sqlite_register_text_key(db_);
    }
    ~Reader() {
        if (open_) end();
        sqlite3_close(db_);
    }
    // A read transaction begun and held (its first read takes its view).
    void begin() {
        ASSERT_EQ(sqlite3_exec(db_, "BEGIN; SELECT max(recno) FROM t_WTCISAM", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db_);
        open_ = true;
    }
    void end() {
        ASSERT_EQ(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        open_ = false;
    }
    bool open() const { return open_; }
    long page_size() {
        sqlite3_stmt* st = nullptr;
        long n = 0;
        if (sqlite3_prepare_v2(db_, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = long(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        return n;
    }

  private:
    sqlite3* db_ = nullptr;
    bool open_ = false;
};

// The record numbers and texts on the work queue, read afresh.
std::map<long, std::string> queue_texts(const std::string& db) {
    std::map<long, std::string> out;
    sqlite3* conn = nullptr;
    EXPECT_EQ(sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(conn, "SELECT recno, rec FROM t_WTCISAM", -1, &st, nullptr),
              SQLITE_OK);
    auto rec = std::make_unique<_wtc>();
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::memset(rec.get(), 0, sizeof(_wtc));
        const size_t n = std::min(size_t(sqlite3_column_bytes(st, 1)), sizeof(_wtc));
        std::memcpy(rec.get(), sqlite3_column_blob(st, 1), n);
        out[long(sqlite3_column_int64(st, 0))] =
            std::string(rec->dwc_msg_buffer, strnlen(rec->dwc_msg_buffer, sizeof rec->dwc_msg_buffer));
    }
    sqlite3_finalize(st);
    sqlite3_close(conn);
    return out;
}

// A server's database file, as the server makes it.
void make_queue_file(const std::string& db) {
    ServerStore store;
    std::string error;
    ASSERT_TRUE(store.open(db, &error)) << error;
}

// The integer a PRAGMA reads on the connection (-1 when it reads none).
int pragma_value(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return value;
}

// A batch that adds one display record with the text.
std::unique_ptr<WriteBatch> one_record_batch(uint64_t id, const char* text) {
    auto batch = std::make_unique<WriteBatch>();
    batch->id = id;
    auto rec = std::make_unique<_wtc>();
    std::memcpy(rec->dwc_rec_type, "VB", 3);
    std::snprintf(rec->dwc_msg_buffer, sizeof rec->dwc_msg_buffer, "%s", text);
    batch->adds.emplace_back(*rec);
    return batch;
}

// serve's writer beside the engine's run of syncs: the write lock held by a
// connection of its own (the engine's), which says on the writer's lock-free
// descriptor when its write is over. Programs that say nothing are looked
// for after a step, here made longer than any test.
// A writer on a queue file of its own, no other program beside it; the
// writer's settings are made before start.
struct WriterOnFile {
    testsupport::TempRoot root;
    std::string db = root.file("queue.db");
    int done_fd = eventfd(0, EFD_CLOEXEC);
    StoreWriter writer;

    void start() {
        ASSERT_NO_FATAL_FAILURE(make_queue_file(db));
        ASSERT_GE(done_fd, 0);
        std::string error;
        ASSERT_TRUE(writer.start(db, done_fd, nullptr, &error)) << error;
    }
    ~WriterOnFile() {
        writer.stop();
        close(done_fd);
    }
};

struct WriterBesideEngine {
    testsupport::TempRoot root;
    std::string db = root.file("queue.db");
    int done_fd = eventfd(0, EFD_CLOEXEC);
    int lock_free_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    StoreWriter writer;
    sqlite3* engine = nullptr;

    // The writer started (its settings made first), then the engine's run.
    void start() {
        ASSERT_NO_FATAL_FAILURE(make_queue_file(db));
        ASSERT_GE(done_fd, 0);
        ASSERT_GE(lock_free_fd, 0);
        writer.set_lock_free_fd(lock_free_fd);
        writer.set_untold_step_ms(600000);
        std::string error;
        ASSERT_TRUE(writer.start(db, done_fd, nullptr, &error)) << error;
        ASSERT_EQ(sqlite3_open_v2(db.c_str(), &engine, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        tg_sqlite_register_text_key(engine);
        ASSERT_EQ(sqlite3_exec(engine, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // The engine's write ends and it says so.
    void engine_lets_go() {
        ASSERT_EQ(sqlite3_exec(engine, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        const uint64_t one = 1;
        ASSERT_EQ(write(lock_free_fd, &one, sizeof one), ssize_t(sizeof one));
    }
    ~WriterBesideEngine() {
        writer.stop();
        sqlite3_close(engine);
        close(done_fd);
        close(lock_free_fd);
    }
};

// A commit that meets another program's write lock (the engine's run of
// syncs) sleeps until that program says its write is over, and commits at
// once then: it does not look again and again meanwhile.
TEST(StoreWriterLock, ACommitThatMeetsTheEnginesLockWakesWhenTheEngineLetsItGo) {
    WriterBesideEngine scene;
    ASSERT_NO_FATAL_FAILURE(scene.start());
    StoreWriter& writer = scene.writer;
    writer.submit(one_record_batch(1, "after the engine"));
    ASSERT_TRUE(testsupport::eventually([&] { return writer.lock_waits() >= 1; }));
    // Waiting: no second look while the lock is held and nothing was said.
    EXPECT_FALSE(testsupport::eventually([&] { return writer.lock_waits() > 1; },
                                         std::chrono::milliseconds(200)));
    pollfd p = {scene.done_fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "committed while the engine held the lock";

    ASSERT_NO_FATAL_FAILURE(scene.engine_lets_go());
    ASSERT_TRUE(testsupport::eventually([&] { return poll(&p, 1, 0) == 1; }));
    auto taken = writer.take_done();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_TRUE(taken[0]->committed);
    EXPECT_LE(writer.lock_waits(), 2);
    writer.stop();
    EXPECT_EQ(queue_texts(scene.db)[taken[0]->recnos[0]], "after the engine");
}

// A batch handed over while a commit runs (in a sync storm, the answers of
// nodes waiting for their confirmed records' removal) is committed before
// the log is copied into the file: the copy is made after the commit that
// no batch waits behind. The first commit here waits for the engine's lock,
// and the second batch comes meanwhile; the log is past the copy size after
// each of the two commits.
TEST(StoreWriterLog, BatchesThatWaitAreCommittedBeforeTheLogIsCopied) {
    WriterBesideEngine scene;
    StoreWriter& writer = scene.writer;
    writer.set_checkpoint_pages(1);
    ASSERT_NO_FATAL_FAILURE(scene.start());
    writer.submit(one_record_batch(1, "first"));
    ASSERT_TRUE(testsupport::eventually([&] { return writer.lock_waits() >= 1; }));
    writer.submit(one_record_batch(2, "second, handed over while the first waits"));
    ASSERT_NO_FATAL_FAILURE(scene.engine_lets_go());

    std::vector<std::unique_ptr<WriteBatch>> taken;
    ASSERT_TRUE(testsupport::eventually([&] {
        for (auto& b : writer.take_done()) taken.push_back(std::move(b));
        return taken.size() == 2;
    }));
    writer.stop();  // the copy after the last commit is over
    ASSERT_TRUE(taken[0]->committed);
    ASSERT_TRUE(taken[1]->committed);
    EXPECT_EQ(taken[0]->id, 1u);
    EXPECT_EQ(writer.log_copies(), 1) << "the log was copied between the two commits";
    EXPECT_EQ(queue_texts(scene.db).size(), 2u);
}

// What tells serve's writer: the table engine's connection (the command
// engine's) says when each of its writes is over and the write lock free:
// once at the end of a locked run of writes, not within it, and once after
// a write outside a run.
TEST(StoreWriterLock, TheTableEngineSaysWhenEachOfItsWritesLetsTheLockGo) {
    testsupport::TempRoot root;
    ServerStore store;
    std::string error;
    ASSERT_TRUE(store.open(root.file("queue.db"), &error)) << error;
    int ended = 0;
    isam_sqlite_on_write_end([](void* count) { ++*static_cast<int*>(count); }, &ended);
    auto rec = std::make_unique<_wtc>();
    std::memcpy(rec->dwc_msg_destin, "BB", 3);
    std::memcpy(rec->dwc_rec_type, "VB", 3);
    std::vector<_wtc> run(3, *rec);
    ASSERT_EQ(store.queue_all(run), 3);
    EXPECT_EQ(ended, 1) << "a run of three writes";
    ASSERT_GT(store.queue(*rec), 0);
    EXPECT_EQ(ended, 2) << "a write outside a run";
    isam_sqlite_on_write_end(nullptr, nullptr);
}

// The writer's deletes (delivered records) leave the pages they free as
// they are (secure_delete FAST: 2), as the table engine's do.
TEST(StoreWriterLog, TheWritersConnectionLeavesFreedPagesUnwritten) {
    WriterOnFile scene;
    ASSERT_NO_FATAL_FAILURE(scene.start());
    EXPECT_EQ(pragma_value(scene.writer.connection(), "PRAGMA secure_delete"), 2);
}

// Past its restart size the writer starts the log over once the readers of
// older states of the file have ended; while it waits for them it holds no
// lock that a writer needs: another program (the operator's alert) queues
// meanwhile, at once. Then the log starts over, and nothing is lost.
TEST(StoreWriterLog, WhileARestartWaitsForAnOlderReaderAnotherProgramWritesAtOnce) {
    WriterOnFile scene;
    StoreWriter& writer = scene.writer;
    const std::string& db = scene.db;
    writer.set_checkpoint_pages(1);
    writer.set_restart_pages(1);
    writer.set_restart_wait_ms(600000);  // the reader's end is what ends the wait
    ASSERT_NO_FATAL_FAILURE(scene.start());
    std::string error;
    Reader reader(db);
    WriteLockProbe probe(db);
    reader.begin();
    writer.submit(one_record_batch(1, "a fan-out's record"));
    ASSERT_TRUE(testsupport::eventually([&] { return writer.restart_waits() > 0; }));
    EXPECT_FALSE(probe.held()) << "the writer holds the write lock while it waits for the reader";
    ServerStore store;
    ASSERT_TRUE(store.open(db, &error)) << error;
    auto alert = std::make_unique<_wtc>();
    std::memcpy(alert->dwc_rec_type, "VB", 3);
    std::snprintf(alert->dwc_msg_buffer, sizeof alert->dwc_msg_buffer, "1Lockdown");
    const long queued = store.queue(*alert);
    EXPECT_GT(queued, 0);
    EXPECT_EQ(writer.log_restarts(), 0);
    reader.end();
    EXPECT_TRUE(testsupport::eventually([&] { return writer.log_restarts() == 1; }));
    writer.stop();
    const std::map<long, std::string> texts = queue_texts(db);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts.at(queued), "1Lockdown");
}

// An operator's command leaves the copies of the log into the file to
// serve, which makes them without holding a writer: the operator's alert,
// written into a log of thousands of pages (a fan-out's, serve not having
// copied it yet), copies none of it; it says its alert is queued.
TEST(StoreWriterLog, AnOperatorsAlertDoesNotCopyTheLogIntoTheFile) {
    testsupport::TempRoot root;
    const std::string db = root.file("suite.db");
    ASSERT_EQ(servertest::run_tool({"init", "--db", db}).status, 0);
    ASSERT_EQ(servertest::run_tool({"node", "add", "--db", db, "ROOM101"}).status, 0);
    ASSERT_EQ(servertest::run_tool(
                  {"device", "add", "--db", db, "--node", "ROOM101", "--kind", "VIRTL SIGN"})
                  .status,
              0);
    // A fan-out's log, left in the log: this process copies none of it, and
    // its connection stays open, so that the command's is not the last.
    isam_sqlite_set_log_copy_pages(1000000);
    ServerStore store;
    std::string error;
    ASSERT_TRUE(store.open(db, &error)) << error;
    std::vector<_wtc> fan_out(3000);
    for (size_t i = 0; i < fan_out.size(); ++i) {
        _wtc& w = fan_out[i];
        std::memcpy(w.dwc_msg_destin, "BB", 3);
        std::memcpy(w.dwc_rec_type, "VB", 3);
        server_pad_name(w.dwc_node_name, "ROOM" + std::to_string(200 + i % 50));
        std::snprintf(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer, "1%s", std::string(5000, 'E').c_str());
    }
    ASSERT_EQ(store.queue_all(fan_out), 3000);
    ASSERT_GT(frames_in_log(db), 4000);
    const long copied = frames_copied(db);
    const auto r = servertest::run_tool(
        {"alert", "--db", db, "--node", "ROOM101", "--text", "\xc3\x89vacuez le b\xc3\xa2timent"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("queued for node ROOM101"), std::string::npos) << r.out;
    EXPECT_EQ(frames_copied(db), copied) << "the alert copied the log into the file";
    isam_sqlite_set_log_copy_pages(0);
}

// A reader is open at every commit and ends only once the log is past its
// restart size and the writer waits for it; the next reader begins at once.
// A copy that did not wait for the readers would never find the log free of
// them, and the log would grow with every commit. Here it starts over again
// and again and stays near its restart size, and every record written is
// read back.
TEST(StoreWriterLog, PastItsRestartSizeTheLogWaitsForTheReaderStartsOverAndLosesNothing) {
    constexpr int kRestartPages = 40;
    constexpr int kCommits = 300;
    WriterOnFile scene;
    StoreWriter& writer = scene.writer;
    const std::string& db = scene.db;
    const int done_fd = scene.done_fd;
    writer.set_restart_pages(kRestartPages);
    // The writer waits for the reader until it ends, however late the test
    // gets to it.
    writer.set_restart_wait_ms(600000);
    ASSERT_NO_FATAL_FAILURE(scene.start());

    Reader reader(db);
    const long frame = reader.page_size() + 24;  // a page in the log, with its header
    ASSERT_GT(frame, 24);

    std::map<long, std::string> written;
    long largest_log = 0, frames_written = 0;
    int waited_for = 0;  // readers the writer waited for
    for (int i = 0; i < kCommits; ++i) {
        if (!reader.open()) reader.begin();
        const long before = frames_in_log(db);
        const long waits = writer.restart_waits();
        auto batch = std::make_unique<WriteBatch>();
        batch->id = uint64_t(i + 1);
        auto rec = std::make_unique<_wtc>();
        std::memcpy(rec->dwc_rec_type, "VB", 3);
        std::snprintf(rec->dwc_msg_buffer, sizeof rec->dwc_msg_buffer, "record %d", i);
        batch->adds.emplace_back(*rec);
        writer.submit(std::move(batch));

        // The commit is over once the writer says so and waits for no
        // reader: past the restart size it waits for this one, which ends.
        bool done = false;
        long after = 0;
        auto settled = [&] {
            pollfd p = {done_fd, POLLIN, 0};
            if (!done && poll(&p, 1, 0) == 1) {
                uint64_t n = 0;
                EXPECT_EQ(read(done_fd, &n, sizeof n), ssize_t(sizeof n));
                done = true;
            }
            const long frames = frames_in_log(db);
            after = std::max(after, frames);
            const bool past = frames >= kRestartPages;
            if (reader.open() && past && writer.restart_waits() > waits) {
                reader.end();
                ++waited_for;
            }
            return done && !(reader.open() && past);
        };
        ASSERT_TRUE(testsupport::eventually(settled)) << "commit " << i << ": the log holds " << frames_in_log(db) << " pages";
        auto taken = writer.take_done();
        ASSERT_EQ(taken.size(), 1u);
        ASSERT_TRUE(taken[0]->committed);
        ASSERT_EQ(taken[0]->recnos.size(), 1u);
        ASSERT_GT(taken[0]->recnos[0], 0);
        written[taken[0]->recnos[0]] = "record " + std::to_string(i);
        largest_log = std::max(largest_log, after);
        frames_written += std::max(0L, after - (after >= before ? before : 0));
    }
    writer.stop();

    // The commits wrote many times the restart size, through a log that
    // never held much more than that and one commit: it started over.
    EXPECT_GT(frames_written, 10L * kRestartPages);
    EXPECT_GE(waited_for, 5);
    EXPECT_LT(largest_log, 2 * kRestartPages);
    EXPECT_LT(file_size(db + "-wal"), 2 * kRestartPages * frame + 32);
    EXPECT_EQ(written.size(), size_t(kCommits));
    EXPECT_EQ(queue_texts(db), written);
}

}  // namespace
