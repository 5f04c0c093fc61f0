// Who runs on a database: the locks of serve and of the engine, on the
// database file itself and in the lock files beside it.
//
// One serve and one engine run per database file, whatever path names it
// (its own name, a symlink, a hard link): each holds a lock on the file
// itself (DatabaseLock), on a byte of its own far past the bytes SQLite
// locks, so that two holders of one role meet at the file's identity. Each
// also holds the lock file beside the path it was given ("FILE.serve.lock",
// "FILE.engine.lock", a FileLock): its holder writes who it is there (a
// note: its pid and address), which a refused serve names; init refuses a
// name whose lock file is held, so that a database deleted under a running
// server is not made anew beside it; and the previous release, which locked
// only that file, and with flock, is seen there: a lock file is locked both
// ways, so a serve of either release keeps the other off that path.
//
// A lock file goes when its last holder lets go of it, never while another
// process holds it either way, and a taker checks that the file it locked
// is still the one the path names, so a lock file removed at that moment is
// never held by two.
//
// Threads: any thread; a FileLock or DatabaseLock object belongs to one.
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

// Whether a process holds a lock on the file (this release's, or the
// previous release's flock), asked of the kernel without holding one (a
// taker at this moment never finds it taken by a look). False when there is
// no such file.
bool lock_file_held(const std::string& path);
// The note its holder wrote in the lock file; empty when there is none.
std::string lock_file_note(const std::string& path);
// Who holds a lock on the file, for a log: its note when it wrote one, else
// "pid N (PROGRAM)" of each process the kernel names as holding a lock on it
// (a flock, as the previous release takes, names its taker; this release's
// locks belong to an open file and name none); empty when none is named.
std::string lock_file_holder(const std::string& path);

// The programs that run one to a database.
enum class DatabaseRole { serve, engine };

// The lock file of the role beside the path: "FILE.serve.lock" or
// "FILE.engine.lock".
std::string database_lock_file(const std::string& db, DatabaseRole role);

// The role's lock on the database file and its lock file beside the path.
class DatabaseLock {
  public:
    DatabaseLock() = default;
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // Takes both without waiting. False with a reason when they cannot be
    // had; *held (when given) then says whether another process holds
    // either (the others: the file cannot be opened for writing, the lock
    // file cannot be made).
    bool take(const std::string& db, DatabaseRole role, std::string* error, bool* held = nullptr);
    // Lets go of both; the lock file goes when no one else holds it.
    void release();
    bool held() const { return fd_ >= 0; }
    // Replaces the note in the lock file (one line: who holds it).
    void write_note(const std::string& note) { file_.write_note(note); }
    // The descriptor of the database file the lock is on (-1 when none):
    // what the file is now (its links, its size), whatever the path names.
    // Never to be closed (see file_lock.cpp).
    int file_descriptor() const { return fd_; }

  private:
    int fd_ = -1;
    DatabaseRole role_ = DatabaseRole::serve;
    FileLock file_;
};

// Whether a process holds the role's lock on the database file the path
// names (under any name), or its lock file beside the path.
bool database_lock_held(const std::string& db, DatabaseRole role);
