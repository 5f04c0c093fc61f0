// The server loop's writes on a thread of their own (see store_writer.h).
//
// The writer's connection writes the same tables as the store's: the work
// queue as the table engine keeps it (t_WTCISAM: record number, record blob;
// its indexes are computed by the engine's key function, registered here)
// and the server's list of connections (tg_sessions). A commit that meets
// another program's write lock waits in SQLite's busy handler on this
// thread; one that fails is tried again, and a group that cannot be
// committed at all is reported as not written: its records stay queued (a
// delivered record goes out again, and the node skips the repeat) and a
// node's add is answered as failed.
#include "server/store_writer.h"

#include <poll.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "database/isam/sqlite_engine.h"
#include "database/isam/sqlite_text_key.h"
#include "server/database_file.h"
#include "server/server_log.h"

namespace {

// A commit is tried this many times, a pause between, before its batches
// are given up (each try may wait for another program's lock that long).
constexpr int kAttempts = 5;
constexpr int kBusyWaitMs = 2000;
constexpr int kRetryPauseMs = 100;
// Between two commits that follow back to back (batches were handed over
// while the first ran) the writer leaves the file's write lock free this
// long. Another program waits for the lock by looking again every
// millisecond (the operator's alert, the engine's run of syncs): with the
// lock let go for microseconds between commits, such a look seldom found
// it free while serve removed a fan-out's delivered records, and the alert
// queued 0.3 s after a fan-out to 10,000 nodes waited 100 to 700 ms for
// its turn. The batches that come meanwhile go in the next commit
// together.
constexpr int kYieldMs = 2;

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return nullptr;
    return st;
}

// Runs a prepared statement once; SQLITE_DONE when it completed, else the
// cause.
int step_once(sqlite3_stmt* st) {
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc;
}

// The log's copies. The log is copied into the file every checkpoint_pages_
// pages (StoreWriter::kDefaultCheckpointPages unless set), as by the table
// engine's connection, without waiting for anyone: a passive copy takes no
// lock that a writer needs, so a program that queues meanwhile (the
// operator's alert, the engine) writes on while the copy runs. A passive
// copy alone never brings the log back to its start while the file is busy:
// a log starts over only once every page of it is in the file and no
// reader still reads from it, and in a sync storm some connection (the
// engine, the loop, the watcher) always reads while another writes. The log
// grew to 480 MB in a storm of 10,000 nodes: every write extended the file,
// and every read looked through a larger index of it. Past the writer's
// restart size (StoreWriter::kDefaultRestartPages unless set) the writer
// therefore starts the log over (see restart_log), but never at a writer's
// cost: it waits, holding nothing, for the readers to end and copies again
// until the whole log is in the file, and then takes the write lock only
// for the moment the restart needs, when no one holds it. A restart that
// waited for the readers (and for the write lock) as long as for another
// program's lock, and copied the log under the write lock, held every
// other writer for seconds after a large fan-out: the next operator's
// alert waited 1.5 s, and failed at its own limit when the copy was slow.
//
// The copy is made once the loop has heard of the commit (StoreWriter::run),
// not inside it: SQLite's own hook runs before COMMIT returns, and the
// answers that wait for the commit (a node's next record after a confirmed
// one) waited for the copy and for the readers as well. A copy that finds
// batches handed over meanwhile is left for a commit after which none wait,
// short of the restart size (see copy_log).

// The log's size in pages after the last commit, noted for run().
int note_log_pages(void* pages_out, sqlite3*, const char*, int pages) {
    *static_cast<int*>(pages_out) = pages;
    return SQLITE_OK;
}

}  // namespace

// Another program's lock (the engine's run of syncs) is waited for here,
// not in SQLite's growing sleeps: the loop's answers wait for these
// commits. The engine counts on the lock-free descriptor each time a write
// of its own ends, and the wait ends on that count, the moment the lock is
// free; a program that tells nothing (the operator's command) is looked for
// again every untold_step_ms_. The same handler waits for the readers
// when the log starts over; they tell nothing either. Past kBusyWaitMs the
// commit gives up (and is tried again, see kAttempts).
int StoreWriter::wait_for_lock(void* self, int tries) {
    auto* w = static_cast<StoreWriter*>(self);
    const auto now = std::chrono::steady_clock::now();
    // A restart of the log waits for nothing here (see restart_log).
    if (w->restarting_) return 0;
    if (tries == 0) w->wait_began_ = now;
    if (now - w->wait_began_ >= std::chrono::milliseconds(kBusyWaitMs)) return 0;
    ++w->lock_waits_;
    if (w->lock_free_fd_ < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(w->untold_step_ms_));
        return 1;
    }
    // A count left from a write that ended before this wait makes SQLite
    // look once more at once; the next wait sleeps until a new one.
    pollfd p = {w->lock_free_fd_, POLLIN, 0};
    if (poll(&p, 1, w->untold_step_ms_) > 0) {
        uint64_t count = 0;
        if (read(w->lock_free_fd_, &count, sizeof count) < 0) {
            // Taken by nobody else: the writer is its only reader.
        }
    }
    return 1;
}

StoreWriter::~StoreWriter() {
    stop();
}

bool StoreWriter::start(const std::string& db_path, int done_fd, StoreWriterHook* hook,
                        std::string* error) {
    if (sqlite3_open_v2(db_path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        *error = "the writer cannot open " + db_path + ": " +
                 (db_ ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_handler(db_, wait_for_lock, this);
    tg_sqlite_register_text_key(db_);
    isam_sqlite_grow_before_copy(db_);
    sqlite3_wal_hook(db_, note_log_pages, &log_pages_);
    insert_ = prepare(db_, "INSERT INTO t_WTCISAM(rec) VALUES(?1)");
    remove_ = prepare(db_, "DELETE FROM t_WTCISAM WHERE recno=?1");
    row_in_ = prepare(db_,
                      "INSERT INTO tg_sessions(session, server_pid, node, ip, user, since, reached)"
                      " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    row_out_ = prepare(db_, "DELETE FROM tg_sessions WHERE session=?1 AND server_pid=?2");
    // The page cache is as large as the table engine's (sqlite_engine.cpp):
    // a storm's batches touch more pages than SQLite's default cache holds.
    // The log's copies into the file: see "The log's copies" above. The
    // writer's deletes are delivered queue records: their freed pages are
    // not written over with zeros, as the table engine's are not
    // (sqlite_engine.cpp says why).
    if (!exec("PRAGMA synchronous=FULL") || !exec("PRAGMA cache_size=-32768") ||
        !exec("PRAGMA secure_delete=FAST") ||
        !insert_ || !remove_ || !row_in_ || !row_out_) {
        *error = "the writer cannot use " + db_path + ": " + sqlite3_errmsg(db_);
        stop();
        return false;
    }
    done_fd_ = done_fd;
    hook_ = hook;
    if (hook && hook->checkpoint_pages > 0) checkpoint_pages_ = hook->checkpoint_pages;
    if (hook && hook->restart_pages > 0) restart_pages_ = hook->restart_pages;
    path_ = db_path;
    server_pid_ = long(getpid());
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void StoreWriter::submit(std::unique_ptr<WriteBatch> batch) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        todo_.push_back(std::move(batch));
    }
    wake_.notify_one();
}

std::vector<std::unique_ptr<WriteBatch>> StoreWriter::take_done() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::unique_ptr<WriteBatch>> out;
    out.swap(done_);
    return out;
}

void StoreWriter::stop(bool commit) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        if (!commit) todo_.clear();
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    for (sqlite3_stmt** st : {&insert_, &remove_, &row_in_, &row_out_}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    sqlite3_close(db_);
    db_ = nullptr;
}

bool StoreWriter::exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK || fault(rc);
}

void StoreWriter::run() {
    for (;;) {
        std::vector<std::unique_ptr<WriteBatch>> group;
        bool stopping = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !todo_.empty(); });
            if (todo_.empty()) return;
            while (!todo_.empty()) {
                group.push_back(std::move(todo_.front()));
                todo_.pop_front();
            }
            stopping = stopping_;
        }
        // A test holds the commits back (never at the stop), or has them
        // lost as a killed server loses them.
        while (hook_ && hook_->hold && !hook_->lose && !stopping) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard<std::mutex> lock(mutex_);
            stopping = stopping_;
        }
        if (hook_ && hook_->lose) continue;
        bool ok = false;
        failure_.clear();
        for (int attempt = 0; attempt < kAttempts && !ok; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs));
            ok = commit(group);
        }
        if (!ok)
            server_log(
                "work queue: %zu rounds of writes could not be committed (%s): delivered "
                "records stay queued, the nodes' adds fail",
                group.size(), failure_.c_str());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& b : group) {
                b->committed = ok;
                done_.push_back(std::move(b));
            }
        }
        const uint64_t one = 1;
        if (write(done_fd_, &one, sizeof one) < 0) {
            // The counter is full: the loop has a wake pending anyway.
        }
        bool batches_wait;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            batches_wait = !todo_.empty();
        }
        copy_log(batches_wait);
        // Commits that follow back to back leave the write lock free a
        // moment between them (see kYieldMs).
        if (batches_wait) std::this_thread::sleep_for(std::chrono::milliseconds(kYieldMs));
    }
}

// After a commit the loop has heard of: the log's copy into the file (see
// "The log's copies" above). Batches handed over meanwhile would wait for
// a copy made now and go in the next commit together, so a copy is made
// only when none wait: in a sync storm each commit holds the answers of
// nodes that wait for it (a node's alert after its sync's closing record
// among them), and a copy before it made them wait 13 to 280 ms longer
// (timed in a storm). The table engine's connection copies the log as well
// after its own commits, and so does this one after a commit that no batch
// follows at once. Past the restart size the log is copied and started
// over whatever waits, so that it stays bounded in a sync storm, where
// batches always wait; the batches wait for that at most restart_wait_ms_.
void StoreWriter::copy_log(bool batches_wait) {
    const bool restart = log_pages_ >= restart_pages_;
    if (!restart && (batches_wait || log_pages_ < checkpoint_pages_)) return;
    int log = -1, copied = -1;
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
    log_pages_ = 0;  // noted again at the next commit
    ++log_copies_;
    if (log >= restart_pages_) restart_log(log, copied);
}

// The log past its restart size starts over (see "The log's copies"), within
// restart_wait_ms_; nothing is waited for with the write lock held. Once the
// passive copies have put the whole log in the file, SQLite's restart is
// tried: it takes the write lock only if it is free (the busy handler gives
// up at once), copies what was committed since (nothing, or a commit just
// made), and starts the log over if no reader still reads from it, else
// lets the lock go at once. Between tries the writer sleeps a millisecond,
// holding nothing: the readers of older states of the file end meanwhile,
// and a reader that begins after the whole log is in the file reads the
// file alone. SQLite's own wait for the readers, in its restart, held the
// write lock the while, and a restart that waited for the write lock took
// it after another program's commit, whose pages it then copied under the
// lock: the next writer waited for that copy.
void StoreWriter::restart_log(int log, int copied) {
    using std::chrono::steady_clock;
    const auto until = steady_clock::now() + std::chrono::milliseconds(restart_wait_ms_);
    for (;;) {
        if (copied >= log) {
            restarting_ = true;
            const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_RESTART,
                                                     nullptr, nullptr);
            restarting_ = false;
            if (rc == SQLITE_OK) {
                ++log_restarts_;
                return;
            }
        }
        if (steady_clock::now() >= until) return;
        ++restart_waits_;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied) !=
            SQLITE_OK)
            return;
    }
}

bool StoreWriter::commit(std::vector<std::unique_ptr<WriteBatch>>& group) {
    bool ok = exec("BEGIN IMMEDIATE");
    for (auto& b : group) ok = ok && write_batch(*b);
    if (ok && exec("COMMIT")) return true;
    // The cause is kept before the roll-back, whose own words (a failed
    // COMMIT has rolled back already) would hide it.
    if (failure_.empty()) fault(sqlite3_errcode(db_));
    if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK");
    for (auto& b : group) {
        b->recnos.assign(b->adds.size(), 0);
        b->removed = 0;
        b->claimed.assign(b->claims.size(), 0);
    }
    return false;
}

bool StoreWriter::fault(int rc) {
    failure_ = database_fault_text(path_, database_fault_of_sqlite(rc, db_));
    return false;
}

bool StoreWriter::write_batch(WriteBatch& b) {
    b.recnos.assign(b.adds.size(), 0);
    b.removed = 0;
    for (long recno : b.removals) {
        sqlite3_bind_int64(remove_, 1, recno);
        if (const int rc = step_once(remove_); rc != SQLITE_DONE) return fault(rc);
        b.removed += sqlite3_changes(db_);
    }
    b.claimed.assign(b.claims.size(), 0);
    for (size_t i = 0; i < b.claims.size(); ++i) {
        sqlite3_bind_int64(remove_, 1, b.claims[i]);
        if (const int rc = step_once(remove_); rc != SQLITE_DONE) return fault(rc);
        b.claimed[i] = sqlite3_changes(db_) > 0;
    }
    _wtc& rec = *scratch_;
    for (size_t i = 0; i < b.adds.size(); ++i) {
        b.adds[i].unpack(&rec);
        // Stored as the table engine stores a record: without the zero
        // bytes that end it (tg_record_stored_size).
        sqlite3_bind_blob(insert_, 1, &rec, tg_record_stored_size(&rec, int(sizeof(_wtc))),
                          SQLITE_STATIC);
        if (const int rc = step_once(insert_); rc != SQLITE_DONE) return fault(rc);
        b.recnos[i] = long(sqlite3_last_insert_rowid(db_));
    }
    for (const ServerSessionRow& row : b.started) {
        sqlite3_bind_int64(row_in_, 1, row.session);
        sqlite3_bind_int64(row_in_, 2, server_pid_);
        sqlite3_bind_text(row_in_, 3, row.node.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(row_in_, 4, row.ip.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(row_in_, 5, row.user.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(row_in_, 6, row.since);
        sqlite3_bind_text(row_in_, 7, row.reached.c_str(), -1, SQLITE_TRANSIENT);
        if (const int rc = step_once(row_in_); rc != SQLITE_DONE) return fault(rc);
    }
    for (long session : b.ended) {
        sqlite3_bind_int64(row_out_, 1, session);
        sqlite3_bind_int64(row_out_, 2, server_pid_);
        if (const int rc = step_once(row_out_); rc != SQLITE_DONE) return fault(rc);
    }
    return true;
}
