// The server loop's writes to the file, committed on a thread of their own.
//
// The loop gathers what a round changes (records delivered and read, records
// a node queued, the rows of who is connected) into a batch and hands it
// over; the writer commits it with a connection of its own and says so on a
// descriptor the loop watches. A commit waits for the disk, so none is made
// on the loop's thread: held polls of other nodes are answered meanwhile.
// Batches commit in the order they were handed over; those that come while
// a commit runs go together into the next, so a slow disk costs fewer
// commits, not a longer queue of them. What a batch's commit makes true (a
// record gone from the queue, a node's record stored) the loop acts on only
// once it hears of the commit.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "database/records/wtc_record.h"
#include "server/store.h"

struct sqlite3;
struct sqlite3_stmt;

// A test's hold on the writer: while `hold` is set it commits nothing (the
// batches wait), and the file's guard, whose looks write serve's token (a
// commit of serve's too, which brings the loop a look at the file), does
// not look (file_guard.h); while `lose` is set it throws them away unwritten and says
// nothing, as a server killed before its commit would. The sizes of the
// log past which the writer copies it and starts it over (pages; 0: the
// writer's own) are read at its start: a test sets them low to see serve
// copy the log after a few commits.
struct StoreWriterHook {
    std::atomic<bool> hold{false};
    std::atomic<bool> lose{false};
    int checkpoint_pages = 0;
    int restart_pages = 0;
};

// One round's writes, and what became of them.
struct WriteBatch {
    uint64_t id = 0;
    std::vector<long> removals;  // records that leave the work queue
    // Records queued (stamped with the time when unstamped).
    std::vector<PackedRecord> adds;
    std::vector<ServerSessionRow> started;
    std::vector<long> ended;  // session numbers whose rows go
    // Records taken off the queue only if still there, each told apart: a
    // node's sync request the server answers itself only when no engine
    // took it first (an engine's open transaction hides its taking from a
    // read, not from a write, which waits for it).
    std::vector<long> claims;
    // Filled by the writer:
    bool committed = false;    // false: nothing of the batch reached the file
    std::vector<long> recnos;  // per add, its record number (0 when not stored)
    int removed = 0;           // removals that found their record
    std::vector<char> claimed;  // per claim, whether its record was still queued

    // Everything cleared for another round; the room of each list stays.
    void clear() {
        id = 0;
        removals.clear();
        adds.clear();
        started.clear();
        ended.clear();
        claims.clear();
        committed = false;
        recnos.clear();
        removed = 0;
        claimed.clear();
    }

    bool empty() const {
        return removals.empty() && adds.empty() && started.empty() && ended.empty() &&
               claims.empty();
    }
};

class StoreWriter {
  public:
    StoreWriter() = default;
    ~StoreWriter();
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    // Opens a connection of its own to the database and starts the thread;
    // each commit (or failure) is then written to done_fd (an eventfd).
    // False with a reason.
    bool start(const std::string& db_path, int done_fd, StoreWriterHook* hook, std::string* error);
    // The log's size, in pages, past which the writer, once the loop has
    // heard of a commit, starts the log over when the readers let it (see
    // "The log's copies" in store_writer.cpp); set before start. A test sets
    // it low to see the restart in a few commits.
    static constexpr int kDefaultRestartPages = 16000;
    void set_restart_pages(int pages) { restart_pages_ = pages; }
    // How long a restart of the log waits at most for the readers, in ms
    // (holding no lock meanwhile), after a commit; set before start. A test
    // sets it long to drive the wait by its reader.
    static constexpr int kDefaultRestartWaitMs = 10;
    void set_restart_wait_ms(int ms) { restart_wait_ms_ = ms; }
    // The log's size, in pages, past which the writer copies it into the
    // file after a commit that no batch waits behind (see "The log's
    // copies" in store_writer.cpp); set before start. A test sets it low.
    static constexpr int kDefaultCheckpointPages = 4000;
    void set_checkpoint_pages(int pages) { checkpoint_pages_ = pages; }
    // The copies of the log into the file the writer made so far, the
    // times it started the log over after one, and the steps its restarts
    // waited for the readers (1 ms each, holding nothing), for tests.
    long log_copies() const { return log_copies_; }
    long log_restarts() const { return log_restarts_; }
    long restart_waits() const { return restart_waits_; }
    // An eventfd the command engine counts on each time a write of its own
    // lets go of the file's write lock (EngineState::lock_free_fd): a
    // commit that meets the lock waits on it instead of looking again
    // every millisecond. Set before start; -1: none.
    void set_lock_free_fd(int fd) { lock_free_fd_ = fd; }
    // How long a wait for the lock lasts before it looks again when no
    // notice comes (a program that tells nothing holds it: the operator's
    // commands); 1 ms unless set before start. A test sets it long to see
    // the writer woken by the notice.
    void set_untold_step_ms(int ms) { untold_step_ms_ = ms; }
    // The writer's waits for another program's lock so far (SQLite's calls
    // of its busy handler), for tests.
    long lock_waits() const { return lock_waits_; }
    void submit(std::unique_ptr<WriteBatch> batch);
    // The batches whose commit is over, in their order.
    std::vector<std::unique_ptr<WriteBatch>> take_done();
    // Commits what was handed over (without `commit`: drops it unwritten,
    // for a file that is no longer the server's own), then ends the thread.
    void stop(bool commit = true);
    // Test hook: the writer's connection (null before start and after stop),
    // whose settings a test reads while the writer is idle.
    sqlite3* connection() const { return db_; }

  private:
    void run();
    // Commits the batches in one transaction; false when it failed (then
    // nothing of them was written).
    bool commit(std::vector<std::unique_ptr<WriteBatch>>& group);
    bool write_batch(WriteBatch& b);
    bool exec(const char* sql);
    void copy_log(bool batches_wait);
    void restart_log(int log, int copied);
    // Keeps the cause of a failed commit (SQLite's result code) in the one
    // wording of its fault, for the log; false.
    bool fault(int rc);
    // SQLite's busy handler: waits for the lock (see store_writer.cpp).
    static int wait_for_lock(void* self, int tries);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    std::unique_ptr<_wtc> scratch_ = std::make_unique<_wtc>();  // a record being added, unpacked
    sqlite3_stmt* remove_ = nullptr;
    sqlite3_stmt* row_in_ = nullptr;
    sqlite3_stmt* row_out_ = nullptr;
    int done_fd_ = -1;
    int restart_pages_ = kDefaultRestartPages;
    int checkpoint_pages_ = kDefaultCheckpointPages;
    int restart_wait_ms_ = kDefaultRestartWaitMs;
    std::atomic<long> log_copies_{0};
    std::atomic<long> log_restarts_{0};
    std::atomic<long> restart_waits_{0};
    bool restarting_ = false;  // SQLite's restart runs (the writer's thread)
    int lock_free_fd_ = -1;
    int untold_step_ms_ = 1;
    std::atomic<long> lock_waits_{0};
    std::chrono::steady_clock::time_point wait_began_;  // the writer's thread
    int log_pages_ = 0;  // the log's pages after the last commit (the writer's thread)
    StoreWriterHook* hook_ = nullptr;
    long server_pid_ = 0;
    std::string path_;
    std::string failure_;  // why the last commit failed (the writer's thread)

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<WriteBatch>> todo_;
    std::vector<std::unique_ptr<WriteBatch>> done_;
    bool stopping_ = false;
    std::thread thread_;
};
