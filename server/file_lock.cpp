// Lock files beside the database (see file_lock.h).
//
// The locks are flock locks: they belong to the open file, so the kernel
// lets go of them when their holder ends, however it ends. Removing a lock
// file races with a taker that opened it a moment before: the taker then
// holds a lock on a file no path names. So a taker compares the file it
// locked with the one the path names now and tries again when they differ,
// and a holder removes the file only while it holds it alone.
#include "server/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

bool same_file(int fd, const std::string& path) {
    struct stat held {
    }, named{};
    return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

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
        if (flock(fd, (kind == Kind::shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
            const int why = errno;
            const bool removed = !same_file(fd, path);  // its holder let go of it meanwhile
            close(fd);
            if (removed) continue;
            *error = why == EWOULDBLOCK ? "the lock file " + path + " is held"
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
    // Alone with it (an exclusive lock is granted): no one needs the file.
    // Taking it may give up a shared lock first; this holder goes anyway.
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0 && same_file(fd_, path_)) unlink(path_.c_str());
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

namespace {

// One pass over the kernel's lock table: whether a flock lock on the file
// ("major:minor:inode") is in it.
bool listed_in_locks(const std::string& file_id) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line
        // has "->" after the number and holds nothing.
        std::istringstream words(line);
        std::string number, type, mode, access, pid, file;
        words >> number >> type >> mode >> access >> pid >> file;
        if (type == "FLOCK" && file == file_id) return true;
    }
    return false;
}

}  // namespace

bool lock_file_held(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    char want[64];
    std::snprintf(want, sizeof want, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long>(st.st_ino));
    // The table comes a page a read, each read from the same place in the
    // kernel's list as it is then: when locks ahead of that place go between
    // two reads (on a busy machine SQLite's files take and drop theirs all
    // the time), the next read starts past lines it never gave, and a held
    // lock can be passed over (up to one pass in ten with six programs
    // taking and letting go of 900 locks). A lock missed by one pass is seen
    // by the next: none was missed by three in 40,000 looks at that churn.
    for (int pass = 0; pass < 3; ++pass)
        if (listed_in_locks(want)) return true;
    return false;
}
