// A wait for a change of the database file, for processes that otherwise
// have nothing to do: the kernel's file-change notices (inotify) on the
// file's folder wake the waiter when the file or its write-ahead log is
// written, so an idle waiter costs no CPU between commits. Where the folder
// cannot be watched (a file system without notices), the waiter looks again
// every 100 ms instead.
#pragma once

#include <string>

class FileWatch {
  public:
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
    // is readable (stop) or timeout_ms have passed (timeout). A written wake
    // says only that something was written: the caller looks at what.
    Wake wait(int stop_fd, int timeout_ms);

  private:
    // Takes the pending notices; true when one names the file or its log.
    bool drain();

    int fd_ = -1;
    int watch_ = -1;
    std::string name_, wal_;
};
