// Lock files beside the database, which say who runs on it.
//
// "FILE.engine.lock" is held by the engine, one per database (exclusive);
// "FILE.serve.lock" by every serve on the file (shared). init refuses while
// either is held, so that a database deleted under a running server is not
// made anew beside it: alerts queued in the new file would reach no node of
// that server. A lock file goes when its last holder lets go of it, and a
// taker checks that the file it locked is still the one the path names, so
// a lock file removed at that moment is never held by two.
#pragma once

#include <string>

class FileLock {
  public:
    enum class Kind { shared, exclusive };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock without waiting; false with a reason when another
    // holder excludes it or the file cannot be made.
    bool take(const std::string& path, Kind kind, std::string* error);
    // Lets go of the lock; the file goes when no one else holds it.
    void release();
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
    std::string path_;
};

// Whether a process holds a lock on the file, read from the kernel's lock
// table (/proc/locks), so that looking takes no lock a taker at this moment
// would find taken. False when there is no such file.
bool lock_file_held(const std::string& path);
