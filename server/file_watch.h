// A wait for a change of the database file, for processes that otherwise
// have nothing to do: the kernel's file-change notices (inotify) on the
// file's folder wake the waiter when the file or its write-ahead log is
// written, so an idle waiter costs no CPU between commits. Where the folder
// cannot be watched (a file system without notices), the waiter looks again
// every 100 ms instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class FileWatch {
  public:
    static constexpr int kFallbackMs = 100;  // without notices: how often to look

    FileWatch() = default;
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Starts watching the database file (its folder, for the file and its
    // "-wal" beside it). False when notices cannot be had (the wait then
    // falls back to looking again every 100 ms).
    bool watch(const std::string& db_path);

    enum class Wake { written, stop, timeout };
    // Waits until the file may have been written (written), stop_fd (-1: none)
    // is readable (stop) or timeout_ms (-1: no limit) have passed (timeout).
    // A written wake says only that something was written: the caller looks
    // at what.
    Wake wait(int stop_fd, int timeout_ms);

    // Waits until `look` says that what the caller waits for was committed
    // (written), stop_fd is readable (stop) or timeout_ms (-1: no limit) have
    // passed (timeout). A commit can be read only after its last write to
    // the log (with a full sync, once the disk has it), so a notice may come
    // before its commit shows: `look` is asked at each notice and again
    // after 1, 2, 4 ... ms, at most kSettleStepMs apart, until settle_ms
    // (kSettleMs unless set) after the last notice. Without notices nothing
    // is looked at.
    static constexpr int kSettleMs = 10000;
    static constexpr int kSettleStepMs = 250;
    // Looks come at most this often: while other programs write without a
    // pause (a storm of syncs), a notice comes with nearly every write, and
    // a look and a wake for each took a sixth of the server's CPU. Notices
    // that come in between are taken together at the next wake.
    static constexpr int kLookGapMs = 2;
    Wake wait_for(int stop_fd, int timeout_ms, const std::function<bool()>& look);
    void set_settle_ms(int ms) { settle_ms_ = ms; }

  private:
    // Takes the pending notices; true when one names the file or its log
    // (or some were lost).
    bool take_notices();

    int fd_ = -1;
    // After a notice: when to look again, and until when to keep looking
    // (milliseconds of the steady clock; 0: settled).
    int64_t next_look_ = 0;
    int64_t last_look_ = 0;  // when look was last asked (0: never)
    int64_t settle_until_ = 0;
    int step_ms_ = 1;
    int settle_ms_ = kSettleMs;
    int watch_ = -1;
    std::string name_, wal_;
};
