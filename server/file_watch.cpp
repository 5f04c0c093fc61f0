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

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace {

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

bool FileWatch::take_notices() {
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
    const int64_t start = now_ms();
    for (;;) {
        const int64_t waited = now_ms() - start;
        int64_t left = timeout_ms < 0 ? -1 : timeout_ms - waited;
        if (timeout_ms >= 0 && left <= 0) return Wake::timeout;
        // Without notices the file counts as written every kFallbackMs.
        if (fd_ < 0) {
            const int64_t look = kFallbackMs - waited;
            if (look <= 0) return Wake::written;
            if (left < 0 || look < left) left = look;
        }
        pollfd p[2] = {{stop_fd, POLLIN, 0}, {fd_, POLLIN, 0}};
        const int n = poll(p, nfds_t(fd_ >= 0 ? 2 : 1), int(left));
        if (n > 0 && stop_fd >= 0 && (p[0].revents & POLLIN)) return Wake::stop;
        if (n > 0 && fd_ >= 0 && (p[1].revents & POLLIN) && take_notices()) return Wake::written;
    }
}

FileWatch::Wake FileWatch::wait_for(int stop_fd, int timeout_ms,
                                    const std::function<bool()>& look) {
    const int64_t until = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
    for (;;) {
        const int64_t now = now_ms();
        if (fd_ >= 0 && last_look_ > 0 && now - last_look_ < kLookGapMs) {
            // Too soon after the last look: only the stop is watched until
            // the gap is over; the notices wait for the next wake.
            int64_t pause = last_look_ + kLookGapMs - now;
            if (until >= 0) pause = std::min(pause, std::max<int64_t>(0, until - now));
            pollfd p = {stop_fd, POLLIN, 0};
            if (poll(&p, 1, int(pause)) > 0 && (p.revents & POLLIN)) return Wake::stop;
            if (until >= 0 && now_ms() >= until) return Wake::timeout;
            continue;
        }
        if (settle_until_ > 0 && now >= next_look_) {
            last_look_ = now;
            if (look()) {
                step_ms_ = 1;
                next_look_ = now + step_ms_;
                return Wake::written;
            }
            step_ms_ = std::min(step_ms_ * 2, kSettleStepMs);
            next_look_ = now + step_ms_;
            if (now >= settle_until_) settle_until_ = 0;
        }
        if (until >= 0 && now >= until) return Wake::timeout;
        int64_t wait_ms = until < 0 ? -1 : until - now;
        if (settle_until_ > 0 && (wait_ms < 0 || next_look_ - now < wait_ms))
            wait_ms = std::max<int64_t>(0, next_look_ - now);
        const Wake wake = wait(stop_fd, int(wait_ms));
        if (wake == Wake::stop) return wake;
        if (wake == Wake::written && fd_ < 0) {
            // No notices: one look each time the fallback comes round.
            if (look()) return Wake::written;
        } else if (wake == Wake::written) {
            // Look now, and for a while after.
            settle_until_ = now_ms() + settle_ms_;
            next_look_ = 0;
            step_ms_ = 1;
        }
    }
}
