// serve's guard of its database file: a thread of its own that looks, four
// times a second, at what the path names and, when the file itself has
// changed, at what its bytes hold; it tells the loop when serve must end
// before it writes anything more into the file.
//
// What it finds:
// - gone: the path names no file (deleted, or renamed or moved away) or
//   another file (replaced). serve ends: records queued under that name
//   would reach none of its nodes.
// - copied_over: the file's bytes are another database's (its identity
//   mark is not there) or an earlier copy of this one (its serve token is
//   smaller than one already seen there: a backup put back in place).
//   serve ends, and neither it nor its engine copies the old log into the
//   copy, which then opens as it was copied (server.h).
// - damaged: the file is cut short (emptied, or shorter than its header
//   says) or SQLite finds it malformed (its quick check). serve ends and
//   writes nothing more into it.
//
// The file itself changes only when a log is copied into it (a checkpoint,
// by any program on it) or when something outside SQLite writes it. A copy
// writes page 1, whose header holds the new page count, first; every
// connection of the suite lengthens the file before it
// (isam_sqlite_grow_before_copy), so that a copy under way, however long it
// stands still, never leaves the file shorter than its header says. (A
// program of another's, an sqlite3 shell, copies without lengthening first:
// its copy, were it to stand still longer than the wait for a file that
// looks cut short, would be judged so.)
// The guard reads its bytes only after its size or change time moved (or when
// the loop met a read or write that failed), once the writes have settled
// (no change for a tenth of a second, a second at most), so that a copy
// under way (`cp` empties the file first) is judged whole. The quick check
// reads the whole file: after a change it waits ten times its own last
// duration after the last one, so that a busy server's checkpoints do not
// keep it reading.
//
// The serve token (database_file.h) is written at the start and copied
// into the file at once (as every copy the guard makes, only while the path
// names the file serve opened and its bytes hold the mark, which each write
// of the copy reads again first (guarded_writes.h): a file copied over it,
// before or while the guard copies, gets nothing of the old log), so that an
// earlier copy of the file
// is told apart from then on; and each time the file changes with the last
// token in it (another connection copied the log in: commits made after
// that token reached the file), the next token is written and copied in at
// once. So the file holds a token greater than any copy made before its
// last change can carry, a copy by SQLite's backup too, which reads the log
// as well as the file (a backup that carried the file's own token after the
// log was copied in was taken for damage): only a copy put back in the
// moment between such a change and the guard's look at it (a tenth of a
// second and more) is not told so. A token read that would change what the guard knows is
// read again and believed when two reads agree: a read beside a copy that
// writes the token's page may return that page half old, half new.
//
// Threads: start, stop and verdict on one thread (the loop's, or its
// owner's); poke from any thread.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "server/database_file.h"

struct StoreWriterHook;

class FileGuard {
  public:
    enum class Finding { none, gone, copied_over, damaged };
    struct Verdict {
        Finding finding = Finding::none;
        std::string what;  // what became of the file: "was deleted", "is damaged (...)"
    };

    FileGuard() = default;
    ~FileGuard();
    FileGuard(const FileGuard&) = delete;
    FileGuard& operator=(const FileGuard&) = delete;

    // Opens a connection of its own to the database, writes the serve
    // token and starts the thread. db_fd: a descriptor of the file serve
    // opened (-1 when there is none), which tells a file renamed away from
    // one deleted; notify_fd: an eventfd counted once a verdict is reached.
    // False with a reason.
    // hold: a test's hold on serve's commits (store_writer.h), during which
    // the guard does not look; none in a served file.
    bool start(const std::string& db, int db_fd, int notify_fd, std::string* error,
               const StoreWriterHook* hold = nullptr);
    // A read or write of the file failed: the guard looks at its bytes at
    // once.
    void poke();
    // Ends the thread and closes the connection (for after
    // database_keep_log_out when the file was copied over or damaged).
    void stop();
    // What the guard found (none until it found something).
    Verdict verdict();
    // How many looks at the file's bytes have ended, for a test that waits
    // for one after a poke. Any thread.
    long looks_at_bytes() const { return looks_at_bytes_.load(); }

  private:
    // The first look: the mark and the token into the file's bytes.
    void begin();
    // One look; true when it reached a verdict.
    bool look(bool bytes);
    // One look at the bytes: true when it reached a verdict. `write_token`:
    // whether a token found in the file may be followed by the next one.
    bool look_at_bytes(bool write_token = true);
    // Writes the next token and copies it into the file at once; true when
    // the token read after the copy reached a verdict (an earlier copy put
    // in place meanwhile).
    bool publish_next_token();
    // Copies the log into the file, unless the file is no longer the one
    // serve opened or its mark is gone from its bytes.
    void copy_log_into_own_file();
    // Waits up to ms for the stop or a poke; false at the stop.
    bool pause(int ms);
    // Waits until the file's size and change time stay as they are for a
    // tenth of a second (a second at most); false at the stop.
    // Waits until the file's shape held still for quiet_ms (at most most_ms);
    // false when the stop came.
    bool settle(int quiet_ms, int most_ms);
    void find(Finding finding, const std::string& what);
    // The serve token in the file's bytes, read until it holds still (-1:
    // none to be trusted now).
    long long token_in_file();

    struct Shape {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        long long size = 0;
        int64_t changed_ns = 0;  // the later of the change and modification times
        bool operator==(const Shape&) const = default;
    };
    Shape shape_now() const;

    std::string path_;
    int db_fd_ = -1;
    int notify_fd_ = -1;
    const StoreWriterHook* hold_ = nullptr;
    int wake_fd_ = -1;  // the stop and the pokes
    std::atomic<bool> stopping_{false};
    std::atomic<bool> poked_{false};
    std::atomic<long> looks_at_bytes_{0};
    sqlite3* db_ = nullptr;
    DatabaseIdentityMark mark_;
    DatabaseTokenPage token_page_;
    bool token_kept_ = false;   // the file has a token page
    long long token_written_ = 0;  // the last token this serve wrote
    long long token_started_ = 0;  // the token this serve wrote at its start
    long long token_seen_ = 0;     // the greatest token seen in the file's bytes
    Shape opened_;                 // the file serve opened, as it was at the start
    Shape last_;                   // as it was at the last look at its bytes
    bool check_due_ = false;       // a quick check waits for its turn
    int64_t next_check_ms_ = 0;    // the steady clock's ms before which none runs
    std::mutex mutex_;
    Verdict verdict_;
    std::thread thread_;
};
