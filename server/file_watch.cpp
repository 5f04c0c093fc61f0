// The wait for a change of the database file (see file_watch.h).
//
// The folder is watched, not the files: SQLite removes and creates the
// write-ahead log as connections come and go, and a watch on a removed file
// would see nothing more. Every commit of another process appends to the log
// (IN_MODIFY); a checkpoint writes the file itself. Notices of other files
// of the folder (the lock file, a node file) are taken and passed over.
#include "server/file_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

namespace {

constexpr int kFallbackMs = 100;  // without notices: how often the file is looked at

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

FileWatch::~FileWatch() {
    if (fd_ >= 0) close(fd_);
}

bool FileWatch::watch(const std::string& db_path) {
    const std::filesystem::path path(db_path);
    name_ = path.filename().string();
    wal_ = name_ + "-wal";
    std::string folder = path.parent_path().string();
    if (folder.empty()) folder = ".";
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    watch_ = inotify_add_watch(fd_, folder.c_str(),
                               IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO);
    if (watch_ < 0) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool FileWatch::drain() {
    bool ours = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) return ours;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len > 0) {
                const char* file = e->name;
                ours = ours || name_ == file || wal_ == file;
            }
            // A lost notice (the queue overflowed) may have been ours.
            ours = ours || (e->mask & IN_Q_OVERFLOW);
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
}

FileWatch::Wake FileWatch::wait(int stop_fd, int timeout_ms) {
    const int64_t until = now_ms() + timeout_ms;
    for (;;) {
        const int64_t left = until - now_ms();
        if (left <= 0) return Wake::timeout;
        pollfd p[2] = {{stop_fd, POLLIN, 0}, {fd_, POLLIN, 0}};
        const int watched = fd_ >= 0 ? 2 : 1;
        const int wait_ms = fd_ >= 0 ? int(left) : int(std::min<int64_t>(left, kFallbackMs));
        const int n = poll(p, nfds_t(watched), wait_ms);
        if (n > 0 && stop_fd >= 0 && (p[0].revents & POLLIN)) return Wake::stop;
        if (fd_ < 0) return Wake::written;
        if (n > 0 && (p[1].revents & POLLIN) && drain()) return Wake::written;
    }
}
