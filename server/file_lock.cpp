// Lock files beside the database (see file_lock.h).
//
// The locks are open-file-description locks (F_OFD_SETLK) on the whole file:
// they belong to the open file, so the kernel lets go of them when their
// holder ends, however it ends, and a look asks the kernel whether one is
// held (F_OFD_GETLK) without taking it. (A look through /proc/locks, as with
// flock locks, could pass a held lock over: the table comes a page a read,
// each read from the same place in a list that moves while other programs'
// SQLite files take and drop their locks.) Removing a lock
// file races with a taker that opened it a moment before: the taker then
// holds a lock on a file no path names. So a taker compares the file it
// locked with the one the path names now and tries again when they differ,
// and a holder removes the file only while it holds it alone.
#include "server/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

// The whole file, read (shared) or write (exclusive).
struct flock whole_file(short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    return l;
}

// Takes the lock on the open file without waiting; false (errno set) when
// another holder excludes it.
bool lock_now(int fd, short type) {
    struct flock l = whole_file(type);
    return fcntl(fd, F_OFD_SETLK, &l) == 0;
}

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
        if (!lock_now(fd, kind == Kind::shared ? F_RDLCK : F_WRLCK)) {
            const int why = errno;
            const bool removed = !same_file(fd, path);  // its holder let go of it meanwhile
            close(fd);
            if (removed) continue;
            *error = why == EAGAIN || why == EACCES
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
    // Alone with it (the exclusive lock is granted over its own): no one
    // needs the file.
    if (lock_now(fd_, F_WRLCK) && same_file(fd_, path_)) unlink(path_.c_str());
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

bool lock_file_held(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock l = whole_file(F_WRLCK);
    const bool held = fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    close(fd);
    return held;
}
