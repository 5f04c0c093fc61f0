// The loop of serve (server.cpp tells how the server works): one thread
// waits on every socket, the stop, the file's change notices, the writer's
// commits, the engine's changes and the held polls' deadlines, and hands
// each to the session or the core it concerns. It owns the sessions: it
// accepts them, ends them and frees them at the end of the round, so a
// session is never freed under a caller that holds it. server_run sets up
// its descriptors and runs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "server/server_core.h"
#include "server/server_session.h"

namespace server_detail {

// The loop: sockets, the file's change notices, the writer's commits, the
// guard's verdict, held polls' deadlines, time-outs.
class Loop {
  public:
    // Keys of the loop's own descriptors; sessions are keyed by their number.
    static constexpr uint64_t kListen = ~uint64_t(0), kStop = ~uint64_t(1), kWake = ~uint64_t(2),
                              kClock = ~uint64_t(3), kEngine = ~uint64_t(4),
                              kWritten = ~uint64_t(5), kGuard = ~uint64_t(6);

    Loop(Core& core, int listen_fd, int wake_fd, int written_fd, int clock_fd, int epoll_fd)
        : core_(core),
          listen_fd_(listen_fd),
          wake_fd_(wake_fd),
          written_fd_(written_fd),
          clock_fd_(clock_fd),
          ep_(epoll_fd) {}

    void run();
    // Ends every session; with `write`, the writer commits the last of the
    // round's writes first (without it, a file that is no longer the
    // server's own, copied over or damaged, gets nothing more).
    void close_all(bool write = true);

  private:
    void accept_clients();
    void flush_answers();
    void end(Session* s, const char* why);
    void end_replaced();
    void watch_writes(Session* s);
    void wake_nodes();
    void engine_changed();
    void written();
    void guarded();
    // Answers the holds due by now, at most `most` of them, in deadline
    // order; how many it answered.
    size_t end_holds(int64_t now, size_t most);
    void sweep(int64_t now);
    int timeout_ms(int64_t now) const;
    Session* session(long id) {
        auto it = sessions_.find(id);
        return it == sessions_.end() ? nullptr : it->second.get();
    }

    Core& core_;
    int listen_fd_;
    int wake_fd_, written_fd_, clock_fd_, ep_;
    std::unordered_map<long, std::unique_ptr<Session>> sessions_;
    std::vector<std::unique_ptr<Session>> ended_;
    int64_t next_sweep_ = 0;
    int64_t refused_logged_at_ = -1000000;
    int64_t accept_resume_at_ = 0;  // accepting paused until then (0: not paused)
    long refused_since_log_ = 0;
};

}  // namespace server_detail
