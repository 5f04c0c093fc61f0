// serve's guard of its database file (see file_guard.h).
//
// The looks, in their order: what the path names (no file, another file);
// then, once the file's writes have settled, its own bytes, read past
// SQLite over the guard's connection: its length against what its header
// says, the identity mark, the serve token, and last the quick check, the
// only look that reads the whole file. The first that finds something is
// the verdict; the thread ends there.
#include "server/file_guard.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "database/isam/sqlite_engine.h"
#include "server/guarded_writes.h"
#include "server/server_log.h"
#include "server/store_writer.h"

namespace {

constexpr int kLookMs = 250;        // how often the path is looked at
constexpr int kSettleMs = 100;      // how long the file must stay as it is
// How long the start's token is copied into the file again while readers
// hold it back, and the step between two tries.
constexpr int kTokenCopyMs = 500;
constexpr int kTokenCopyStepMs = 20;
constexpr int kSettleMostMs = 1000;  // the longest wait for that
// A token read that would change what the guard knows is read again this
// long after, at most this many times, until two reads agree.
constexpr int kTokenRereadMs = 5;
constexpr int kTokenReads = 4;
// A file that looks emptied or cut short must hold still this long (at most
// the second figure) before it is judged so.
constexpr int kShortQuietMs = 400;
constexpr int kShortMostMs = 1200;
// A quick check waits this many times the last one's length after it: it
// takes at most a tenth of a core while the checkpoints of a storm of syncs
// keep changing the file (measured in a storm of 5,000 syncs, a spacing of
// three cost serve a fifth more CPU).
constexpr int kCheckSpacing = 10;

constexpr const char* kEarlierCopy =
    "was put back in place from an earlier copy of itself (a backup copied over it)";

int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t ns_of(const timespec& t) {
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

FileGuard::~FileGuard() {
    stop();
}

FileGuard::Shape FileGuard::shape_now() const {
    Shape s;
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) return s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.changed_ns = std::max(ns_of(st.st_ctim), ns_of(st.st_mtim));
    return s;
}

bool FileGuard::start(const std::string& db, int db_fd, int notify_fd, std::string* error,
                      const StoreWriterHook* hold) {
    path_ = db;
    db_fd_ = db_fd;
    notify_fd_ = notify_fd;
    hold_ = hold;
    opened_ = shape_now();
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!opened_.exists || wake_fd_ < 0 ||
        sqlite3_open_v2(db.c_str(), &db_, SQLITE_OPEN_READWRITE, guarded_writes_layer()) !=
            SQLITE_OK) {
        *error = "the file's guard cannot open " + db;
        stop();
        return false;
    }
    sqlite3_busy_timeout(db_, 5000);
    // The shape, and the mark as the file's bytes hold it, before serve says
    // it listens: a file copied over this one from then on is told by its
    // mark, however late the guard's thread gets to its first look (a file
    // copied over it before the thread had read the mark was taken for an
    // earlier copy of itself).
    last_ = shape_now();
    mark_ = database_identity_mark(db_);
    database_identity_mark_holds(db_, &mark_);
    // Each write of this connection into the file checks the mark just
    // before it (guarded_writes.h).
    guarded_writes_set_mark(db_, mark_);
    // Its copies of the log into the file (at the start, and of the token)
    // lengthen the file first, as every connection of the suite's does: a
    // copy under way never leaves the file shorter than its header says.
    isam_sqlite_grow_before_copy(db_);
    stopping_ = false;
    thread_ = std::thread([this] {
        begin();
        bool bytes = false;
        while (pause(kLookMs)) {
            // A test holding serve's commits holds the token's too: the
            // looks wait, and the first one after reads what changed.
            if (hold_ && hold_->hold) continue;
            bytes = bytes || poked_.exchange(false);
            if (look(bytes)) return;
            bytes = false;
        }
    });
    return true;
}

void FileGuard::begin() {
    // The mark and a new token go into the file's bytes at once: a copy of
    // the file made before this start is told apart from now on. (On the
    // guard's thread: the token's write may wait for another program's
    // write lock, which the server's start does not.)
    // The shape and the mark were taken before the thread started (start):
    // whatever comes after them (the copies below, or a file put in place
    // meanwhile) is read at the first look.
    if (database_write_token(db_, &token_written_) != DatabaseFault::none)
        server_log("guard: the serve token of %s could not be written; an earlier copy of the "
                   "file put in its place is seen only by its damage",
                   path_.c_str());
    token_started_ = token_written_;
    token_kept_ = database_token_page(db_, &token_page_);
    // The token into the file's bytes: a reader of an older state (a
    // command's look, the loop's first read) holds back the copy of the
    // pages after it, so the copy is tried again for a while.
    const int64_t until = steady_ms() + kTokenCopyMs;
    for (;;) {
        copy_log_into_own_file();
        if (token_kept_) token_seen_ = std::max(token_seen_, token_in_file());
        if (!token_kept_ || token_seen_ >= token_started_ || steady_ms() >= until ||
            !pause(kTokenCopyStepMs))
            break;
    }
    if (token_kept_ && token_seen_ < token_started_ && !stopping_)
        server_log("guard: a reader of an older state of %s holds this start's serve token out "
                   "of the file; it is copied in once that reader is done",
                   path_.c_str());
}

// The guard's own copies of the log into the file (its token's) are made
// only while the path still names the file serve opened and its bytes still
// hold the mark: a file copied over this one in place must get nothing of
// the old database's log (the look after finds what became of it). The
// copy itself takes a while (the log synced, then page after page): each of
// its writes reads the mark again just before it (guarded_writes.h), so a
// file copied over this one while the copy runs stops it at its next write.
// The gap left is between that read of one page and its write.
void FileGuard::copy_log_into_own_file() {
    const Shape now = shape_now();
    if (!now.exists || now.device != opened_.device || now.inode != opened_.inode ||
        !database_identity_mark_holds(db_, &mark_))
        return;
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // A mark that was in the log alone is in the bytes now: seen from here,
    // and checked before each write from then on.
    if (database_identity_mark_holds(db_, &mark_)) guarded_writes_set_mark(db_, mark_);
}

void FileGuard::poke() {
    poked_ = true;
    const uint64_t one = 1;
    if (wake_fd_ >= 0 && write(wake_fd_, &one, sizeof one) < 0) {
        // The counter is full: a wake is pending anyway.
    }
}

void FileGuard::stop() {
    stopping_ = true;
    poke();
    if (thread_.joinable()) thread_.join();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    if (wake_fd_ >= 0) close(wake_fd_);
    wake_fd_ = -1;
}

FileGuard::Verdict FileGuard::verdict() {
    std::lock_guard<std::mutex> lock(mutex_);
    return verdict_;
}

void FileGuard::find(Finding finding, const std::string& what) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        verdict_ = {finding, what};
    }
    const uint64_t one = 1;
    if (write(notify_fd_, &one, sizeof one) < 0) {
        // The counter is full: the loop has a wake pending anyway.
    }
}

bool FileGuard::pause(int ms) {
    pollfd p = {wake_fd_, POLLIN, 0};
    if (poll(&p, 1, ms) > 0) {
        uint64_t count = 0;
        if (read(wake_fd_, &count, sizeof count) < 0) {
            // Taken already: the guard is its only reader.
        }
    }
    return !stopping_;
}

bool FileGuard::settle(int quiet_ms, int most_ms) {
    const int64_t until = steady_ms() + most_ms;
    Shape before = shape_now();
    while (steady_ms() < until) {
        if (!pause(quiet_ms)) return false;
        const Shape now = shape_now();
        if (now == before) return true;
        before = now;
    }
    return !stopping_;
}

bool FileGuard::look(bool bytes) {
    const Shape now = shape_now();
    if (!now.exists) {
        // The descriptor serve keeps says whether the file still has a name.
        struct stat st {};
        const bool named = db_fd_ >= 0 && fstat(db_fd_, &st) == 0 && st.st_nlink > 0;
        find(Finding::gone, named ? "was renamed or moved away (the path names no file; the file "
                                    "lives on under another name)"
                                  : "was deleted");
        return true;
    }
    if (now.device != opened_.device || now.inode != opened_.inode) {
        find(Finding::gone, "was replaced by another file");
        return true;
    }
    if (bytes || !(now == last_)) {
        if (!settle(kSettleMs, kSettleMostMs)) return false;
        const bool found = look_at_bytes();
        ++looks_at_bytes_;
        if (found) return true;
    } else if (token_kept_ && token_seen_ < token_written_) {
        // The last token has not reached the file's bytes yet (a reader
        // held its copy back longer than the start, or the copy after the
        // token, tried): until it does, a copy made before it is not told
        // from the file. Copied on at each look while the file is as the
        // last look left it; only this serve's last token is that great,
        // so no earlier copy holds it. (The next look reads the bytes the
        // copy changed.)
        copy_log_into_own_file();
        const long long token = token_in_file();
        if (token >= token_written_) token_seen_ = std::max(token_seen_, token);
    }
    // The quick check after a change, once its turn comes.
    if (check_due_ && steady_ms() >= next_check_ms_) {
        const int64_t began = steady_ms();
        const DatabaseFault fault = database_quick_check(path_, [this] { return stopping_.load(); });
        const int64_t ended = steady_ms();
        next_check_ms_ = ended + kCheckSpacing * (ended - began);
        check_due_ = stopping_;
        if (fault == DatabaseFault::damaged) {
            // A file cut short or copied over while the check read it is
            // malformed to it too: the bytes, once settled, name the cause
            // where they can.
            if (!settle(kSettleMs, kSettleMostMs)) return false;
            if (look_at_bytes(false)) return true;
            find(Finding::damaged, "is damaged (SQLite finds it malformed)");
            return true;
        }
    }
    return false;
}

// The token as the file's bytes hold it. Another connection's copy of the
// log may be writing the token's page while the guard reads it, and the
// kernel does not keep a read and a write of one page whole to each other:
// the read may return the page's old bytes in part and its new ones in
// part, digits of two tokens in one, smaller than the file holds (an
// earlier copy, to the guard) or greater (after which the file's own token
// looks earlier). A token other than the greatest seen is believed once a
// second read agrees with it; -1 when the page cannot be read or no two
// reads agree (the next look reads it again).
long long FileGuard::token_in_file() {
    long long token = database_token_in_file(db_, token_page_);
    for (int i = 0; i < kTokenReads && token >= 0 && token != token_seen_; ++i) {
        if (!pause(kTokenRereadMs)) return -1;
        const long long again = database_token_in_file(db_, token_page_);
        if (again == token) return token;
        token = again;
    }
    return token == token_seen_ ? token : -1;
}

bool FileGuard::look_at_bytes(bool write_token) {
    last_ = shape_now();
    DatabaseFileSize size = database_file_size(db_);
    // A file copied over this one is empty, then short, until the copy
    // ends, and a copy on a busy machine may pause longer than a settle:
    // a file that looks emptied or cut short is judged once it has held
    // still for longer.
    if (size.bytes == 0 || (size.bytes > 0 && size.header > size.bytes)) {
        if (!settle(kShortQuietMs, kShortMostMs)) return false;
        last_ = shape_now();
        size = database_file_size(db_);
    }
    if (size.bytes == 0) {
        find(Finding::damaged, "was emptied (truncated to 0 bytes)");
        return true;
    }
    if (size.bytes > 0 && size.header > size.bytes) {
        find(Finding::damaged, "was cut short (truncated to " + std::to_string(size.bytes) +
                                   " bytes; its header says " + std::to_string(size.header) +
                                   ")");
        return true;
    }
    if (!database_identity_mark_holds(db_, &mark_)) {
        find(Finding::copied_over, "was overwritten in place (another file's bytes were copied "
                                   "over it)");
        return true;
    }
    if (token_kept_) {
        const long long token = token_in_file();
        if (token >= 0 && token < token_seen_) {
            find(Finding::copied_over, kEarlierCopy);
            return true;
        }
        token_seen_ = std::max(token_seen_, token);
        // The file changed with the last token in it: the change may have
        // brought it commits made after that token, which a copy made
        // before the change carries too (SQLite's backup reads the log as
        // well as the file). The next token, copied into the file at once,
        // tells the file as it is now from every such copy. A test's hold
        // on serve's commits holds this one too, also when it came while
        // this look settled: the token is then written at the first look
        // after.
        if (write_token && token >= token_written_ && !(hold_ && hold_->hold) &&
            publish_next_token())
            return true;
    }
    check_due_ = true;
    return false;
}

bool FileGuard::publish_next_token() {
    // A write that fails leaves token_written_ as it was: it is tried again
    // at the next look at the bytes.
    if (database_write_token(db_, &token_written_) != DatabaseFault::none) return false;
    copy_log_into_own_file();
    // The guard's own copy is no change for the next look; one that came
    // meanwhile shows in the token read after it. A file copied over this
    // one while the guard copied got none of the copy's writes (each checks
    // the mark first): it is judged as any change, once settled, at the next
    // look, not by a token it never held.
    const Shape after = shape_now();
    if (!database_identity_mark_holds(db_, &mark_)) {
        poked_ = true;
        return false;
    }
    last_ = after;
    const long long token = token_in_file();
    if (token >= 0 && token < token_seen_) {
        find(Finding::copied_over, kEarlierCopy);
        return true;
    }
    // (A reader of an older state may hold the copy back: the looks copy
    // it on until it is there.)
    token_seen_ = std::max(token_seen_, token);
    return false;
}
