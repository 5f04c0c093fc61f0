// The locks of serve and of the engine (see file_lock.h).
//
// The locks are open-file-description locks (F_OFD_SETLK): they belong to
// the open file, so the kernel lets go of them when their holder ends,
// however it ends, and a look asks the kernel whether one is held
// (F_OFD_GETLK) without taking it. (A look through /proc/locks could pass
// a held lock over: the table comes a page a read, each read from the same
// place in a list that moves while other programs' SQLite files take and
// drop their locks.) A lock file is also locked with flock, which is what
// the previous release took and looks for; a look at a flock takes a shared
// one for a moment, so a taker that meets a flock tries again for a tenth
// of a second before it counts the file as held.
//
// Removing a lock file races with a taker that opened it a moment before:
// the taker then holds a lock on a file no path names. So a taker compares
// the file it locked with the one the path names now and tries again when
// they differ, and a holder removes the file only while it holds it alone
// both ways.
//
// The database file is locked on a byte of each role far past any byte a
// file reaches and past SQLite's own lock bytes (at 1 GiB), so the locks
// never meet SQLite's. A descriptor of the database file is never closed
// while the process lives: closing any descriptor of a file lets go of every
// POSIX lock the process holds on it, SQLite's own among them (a WAL-mode
// connection's shared lock, which tells the other programs' connections
// that they are not the file's last, so that none of them copies the log
// into the file and removes it while this one reads it). A lock let go of is
// unlocked, and its descriptor kept for the next lock or look on that file.
#include "server/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "server/database_file.h"
#include "server/operator_text.h"

namespace {

// The whole file (length 0: to its end and beyond), read (shared) or
// write (exclusive).
struct flock range(short type, off_t start = 0, off_t length = 0) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = length;
    return l;
}

// Takes the lock on the open file without waiting; false (errno set) when
// another holder excludes it.
bool lock_now(int fd, short type, off_t start = 0, off_t length = 0) {
    struct flock l = range(type, start, length);
    return fcntl(fd, F_OFD_SETLK, &l) == 0;
}

// Whether another open file holds a lock that excludes a write lock there.
bool held_elsewhere(int fd, off_t start = 0, off_t length = 0) {
    struct flock l = range(F_WRLCK, start, length);
    return fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
}

bool same_file(int fd, const std::string& path) {
    struct stat held {
    }, named{};
    return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The flock of the previous release, taken without waiting: a look holds a
// shared one for a moment, so a refusal is tried again for a tenth of a
// second. False (errno set) when it stays refused or fails.
bool flock_now(int fd, int how) {
    for (int tries = 0;; ++tries) {
        if (flock(fd, how | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK || tries >= 100) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ---- descriptors of database files, kept for the life of the process ----

// Each role's byte of the database file: far past the end of any file, and
// past SQLite's lock bytes.
constexpr off_t kRoleBytes = off_t(1) << 62;

off_t role_byte(DatabaseRole role) {
    return kRoleBytes + (role == DatabaseRole::serve ? 0 : 1);
}

struct KeptDescriptor {
    dev_t device;
    ino_t inode;
    bool for_locks;  // opened for writing, to lock; else for reading, to look
    bool in_use;     // a lock's own (a descriptor to look through is shared)
    int fd;
};

std::mutex g_kept_mutex;

std::vector<KeptDescriptor>& kept() {
    // Never destroyed: the descriptors outlive every static destructor.
    static auto* const descriptors = new std::vector<KeptDescriptor>;
    return *descriptors;
}

// A descriptor of the file the path names: one of its own for a lock (until
// given back), one shared for looks. -1 (errno set) when the file cannot
// be opened so.
int kept_descriptor(const std::string& path, bool for_locks) {
    struct stat named {};
    if (stat(path.c_str(), &named) != 0) return -1;
    std::lock_guard<std::mutex> lock(g_kept_mutex);
    for (KeptDescriptor& k : kept())
        if (k.device == named.st_dev && k.inode == named.st_ino && k.for_locks == for_locks &&
            !k.in_use) {
            k.in_use = for_locks;
            return k.fd;
        }
    const int fd =
        open(path.c_str(), (for_locks ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat opened {};
    if (fstat(fd, &opened) != 0) opened = named;
    kept().push_back({opened.st_dev, opened.st_ino, for_locks, for_locks, fd});
    return fd;
}

void give_back(int fd) {
    std::lock_guard<std::mutex> lock(g_kept_mutex);
    for (KeptDescriptor& k : kept())
        if (k.fd == fd) k.in_use = false;
}

}  // namespace

// ---- lock files ----

FileLock::~FileLock() {
    release();
}

bool FileLock::take(const std::string& path, Kind kind, std::string* error) {
    release();
    // A removed file is met at most once per holder that lets go meanwhile.
    for (int tries = 0; tries < 100; ++tries) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            *error = "cannot open the lock file " + path + ": " + std::strerror(errno);
            return false;
        }
        const bool ours = lock_now(fd, kind == Kind::shared ? F_RDLCK : F_WRLCK);
        int why = errno;
        const bool flocked = ours && flock_now(fd, kind == Kind::shared ? LOCK_SH : LOCK_EX);
        if (ours && !flocked) why = errno;
        if (!flocked) {
            const bool removed = !same_file(fd, path);  // its holder let go of it meanwhile
            close(fd);
            if (removed) continue;
            *error = why == EAGAIN || why == EACCES || why == EWOULDBLOCK
                         ? "the lock file " + path + " is held"
                         : "cannot lock " + path + ": " + std::strerror(why);
            return false;
        }
        if (same_file(fd, path)) {
            fd_ = fd;
            path_ = path;
            return true;
        }
        close(fd);  // the last holder removed it meanwhile
    }
    *error = "the lock file " + path + " keeps being replaced";
    return false;
}

void FileLock::release() {
    if (fd_ < 0) return;
    // Alone with it both ways (the exclusive locks are granted over its
    // own): no one needs the file. A shared flock may be given up first;
    // this holder goes anyway.
    if (lock_now(fd_, F_WRLCK) && flock(fd_, LOCK_EX | LOCK_NB) == 0 && same_file(fd_, path_))
        unlink(path_.c_str());
    close(fd_);
    fd_ = -1;
    path_.clear();
}

void FileLock::write_note(const std::string& note) {
    if (fd_ < 0) return;
    // A note cut short by a failed write only names its holder less well.
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, note.data(), note.size(), 0) < 0) {
    }
}

std::string lock_file_note(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

std::string lock_file_holder(const std::string& path) {
    if (const std::string note = lock_file_note(path); !note.empty())
        return operator_text_shown(note);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "";
    // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF": the holder's pid
    // and the file as MAJOR:MINOR:INODE (the major and minor in hex).
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  (unsigned long long)st.st_ino);
    std::ifstream locks("/proc/locks");
    std::string line, holders;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, advisory, access, pid, where;
        if (line.find("->") != std::string::npos) continue;  // a waiter, not a holder
        if (!(fields >> number >> kind >> advisory >> access >> pid >> where)) continue;
        if (where != file || pid.empty() || pid[0] == '-') continue;
        std::ifstream comm("/proc/" + pid + "/comm");
        std::string program;
        std::getline(comm, program);
        const std::string holder =
            "pid " + pid + (program.empty() ? "" : " (" + operator_text_shown(program) + ")");
        if (holders.find(holder) == std::string::npos)
            holders += (holders.empty() ? "" : ", ") + holder;
    }
    return holders;
}

bool lock_file_held(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    // This release's lock, else the previous release's flock: a shared one
    // is refused while one holds it (and goes with the descriptor).
    const bool held =
        held_elsewhere(fd) || (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK);
    close(fd);
    return held;
}

// ---- the lock on the database file ----

std::string database_lock_file(const std::string& db, DatabaseRole role) {
    return db + (role == DatabaseRole::serve ? ".serve.lock" : ".engine.lock");
}

DatabaseLock::~DatabaseLock() {
    release();
}

bool DatabaseLock::take(const std::string& db, DatabaseRole role, std::string* error,
                        bool* held) {
    release();
    if (held) *held = false;
    const off_t byte = role_byte(role);
    int fd = -1;
    // A path that names another file by the time it is locked is looked
    // up again: the lock must be on the file the path names.
    for (int tries = 0; fd < 0; ++tries) {
        fd = kept_descriptor(db, true);
        if (fd < 0) {
            const int why = errno;
            const DatabaseFault fault = why == EACCES || why == EPERM || why == EROFS
                                            ? DatabaseFault::read_only
                                            : database_path_fault(db);
            *error = fault != DatabaseFault::none
                         ? database_fault_text(db, fault)
                         : "cannot open " + db + ": " + std::strerror(why);
            return false;
        }
        if (!lock_now(fd, F_WRLCK, byte, 1)) {
            const int why = errno;
            give_back(fd);
            const bool busy = why == EAGAIN || why == EACCES;
            if (held) *held = busy;
            *error = busy ? "another tgserver " +
                                std::string(role == DatabaseRole::serve ? "serve" : "engine") +
                                " holds the database file " + db
                          : "cannot lock " + db + ": " + std::strerror(why);
            return false;
        }
        if (!same_file(fd, db)) {
            lock_now(fd, F_UNLCK, byte, 1);
            give_back(fd);
            fd = -1;
            if (tries >= 100) {
                *error = "the file at " + db + " keeps being replaced";
                return false;
            }
        }
    }
    const std::string lock_path = database_lock_file(db, role);
    std::string why;
    if (!file_.take(lock_path, FileLock::Kind::exclusive, &why)) {
        lock_now(fd, F_UNLCK, byte, 1);
        give_back(fd);
        if (held) *held = lock_file_held(lock_path);
        *error = why;
        return false;
    }
    fd_ = fd;
    role_ = role;
    return true;
}

void DatabaseLock::release() {
    if (fd_ < 0) return;
    file_.release();
    lock_now(fd_, F_UNLCK, role_byte(role_), 1);
    give_back(fd_);
    fd_ = -1;
}

bool database_lock_held(const std::string& db, DatabaseRole role) {
    const int fd = kept_descriptor(db, false);
    if (fd >= 0 && held_elsewhere(fd, role_byte(role), 1)) return true;
    return lock_file_held(database_lock_file(db, role));
}
