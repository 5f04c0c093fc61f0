// Lock files beside the database, which say who runs on it.
//
// "FILE.engine.lock" is held by the engine, one per database (exclusive);
// "FILE.serve.lock" by the one serve of the file (exclusive: a second serve
// would take over the rows of who is connected, and a desk connected to the
// first would look gone). Its holder writes who it is into the file (a
// note: its pid and address), which a refused serve names. init refuses
// while either is held, so that a database deleted under a running server is not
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
    // Replaces the note in the held lock file (one line: who holds it).
    void write_note(const std::string& note);

  private:
    int fd_ = -1;
    std::string path_;
};

// Whether a process holds a lock on the file, asked of the kernel without
// taking one (a taker at this moment never finds it taken by a look). False
// when there is no such file.
bool lock_file_held(const std::string& path);
// The note its holder wrote in the lock file; empty when there is none.
std::string lock_file_note(const std::string& path);
