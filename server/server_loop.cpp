// The loop of serve (see server_loop.h): accepting clients, the writes
// watched only while an answer waits, the wakes of a node's held polls, the
// engine's comings and goings, the commits the writer is done with, the
// holds' ends, the once-a-second sweep, and the round that runs them.
#include "server/server_loop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "database/records/wtc_record.h"
#include "platform/clock.h"
#include "server/database_file.h"
#include "server/engine_child.h"
#include "server/server_log.h"

namespace server_detail {

// What a round of the loop does at most (see Loop::run): the events it
// takes, the due holds it answers and the nodes whose held polls it wakes.
constexpr int kRoundEvents = 128;
constexpr size_t kRoundHolds = 128;
constexpr size_t kRoundWakes = 32;
// Within a round, the holds due meanwhile are looked at again after each
// kSliceEvents events, up to kSliceHolds of them (within kRoundHolds).
constexpr int kSliceEvents = 32;
constexpr size_t kSliceHolds = 32;

// EPOLLOUT only while bytes wait that may go: an answer is normally sent
// whole when it is made (Session::send_room), so most answers cost no change
// of the watch.
void Loop::watch_writes(Session* s) {
    const bool want = s->can_send();
    if (want == s->writing) return;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | (want ? EPOLLOUT : 0u);
    ev.data.u64 = uint64_t(s->id());
    epoll_ctl(ep_, EPOLL_CTL_MOD, s->fd(), &ev);
    s->writing = want;
}

void Loop::end(Session* s, const char* why) {
    auto it = sessions_.find(s->id());
    if (it == sessions_.end()) return;
    s->finish(why);
    epoll_ctl(ep_, EPOLL_CTL_DEL, s->fd(), nullptr);
    shutdown(s->fd(), SHUT_RDWR);
    ::close(s->fd());
    // Freed at the end of the round: a caller up the stack may hold it.
    ended_.push_back(std::move(it->second));
    sessions_.erase(it);
}

void Loop::accept_clients() {
    for (;;) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = accept4(listen_fd_, reinterpret_cast<sockaddr*>(&peer), &len,
                               SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE) {
                // The listener stays readable while the client waits: watched,
                // it would wake the loop at once, again and again. It is
                // left alone for a tenth of a second.
                server_log("a client waits: no descriptor for it (%s)", std::strerror(errno));
                epoll_ctl(ep_, EPOLL_CTL_DEL, listen_fd_, nullptr);
                accept_resume_at_ = platform::clock_monotonic_ms() + 100;
                if (core_.settings.stats) ++core_.settings.stats->accept_pauses;
            }
            return;
        }
        char ip[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
        std::string who = std::string(ip) + ":" + std::to_string(ntohs(peer.sin_port));
        if (sessions_.size() >= size_t(core_.settings.max_clients)) {
            // Over the cap: refused at once, logged at most once a second.
            ::close(fd);
            ++refused_since_log_;
            const int64_t now = platform::clock_monotonic_ms();
            if (now - refused_logged_at_ >= 1000) {
                server_log(
                    "client %s refused: %d clients connected, the most allowed "
                    "(%ld refused)",
                    who.c_str(), core_.settings.max_clients, refused_since_log_);
                refused_logged_at_ = now;
                refused_since_log_ = 0;
            }
            continue;
        }
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const long id = core_.next_session();
        auto session = std::make_unique<Session>(core_, fd, std::move(who), id);
        Session* s = session.get();
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.u64 = uint64_t(id);
        if (epoll_ctl(ep_, EPOLL_CTL_ADD, fd, &ev) != 0) {
            server_log("client %s refused: %s", s->peer().c_str(), std::strerror(errno));
            ::close(fd);
            continue;
        }
        sessions_.emplace(id, std::move(session));
        if (!s->greet()) end(s, nullptr);
    }
}

// A node's client that no longer answered gave way to a new one
// (Core::claim_node): its session ends, a record it had not confirmed going
// back to the queue for the new client.
void Loop::end_replaced() {
    for (long id : core_.take_replaced())
        if (Session* s = session(id))
            end(s, "it no longer answers; a new client of the node takes its place");
}

// The held polls of the nodes a record came for, kRoundWakes nodes a round
// (see Loop::run): the others wait for the next rounds, which wait for
// nothing (timeout_ms).
void Loop::wake_nodes() {
    const std::vector<std::string> woken = core_.take_woken(kRoundWakes);
    if (woken.empty()) return;
    // The round's deliveries in one read of the file (ServerStore::ReadScope).
    const ServerStore::ReadScope reads(core_.store);
    long answered = 0;  // held polls woken (a record, or the sync's time limits)
    for (const std::string& node : woken) {
        Session* s = core_.client_of(node);
        if (!s || !s->held()) continue;
        ++answered;
        if (!s->on_wake()) end(s, nullptr);
    }
    if (ServerStats* stats = core_.settings.stats; stats && answered > stats->most_wakes_a_round)
        stats->most_wakes_a_round = answered;
}

// The engine came or went: every node hears of it (see on_engine_change).
// The syncs for a new engine go with the round's writes, in one commit: an
// engine that starts again under ten thousand connected nodes costs one,
// not ten thousand.
void Loop::engine_changed() {
    const int fd = core_.settings.engine ? core_.settings.engine->notify_fd : -1;
    uint64_t count = 0;
    if (fd >= 0 && read(fd, &count, sizeof count) < 0) {
        // Nothing to read: another round took it.
    }
    std::vector<Session*> all;
    for (auto& [id, s] : sessions_) all.push_back(s.get());
    for (Session* s : all) {
        if (s->on_engine_gone()) continue;
        _wtc request;
        if (!s->new_engine_request(&request)) continue;
        core_.queue_later(request, {s->id(), AddFor::engine_sync, s->engine_sync_queued(), ""});
    }
    for (Session* s : all)
        if (!s->on_wake()) end(s, nullptr);
}

// Commits are over: what waited for them goes on. A node's record that was
// stored answers the add (and the held polls of the node it is for); a sync
// request for the engine is kept while its session waits for it, and goes
// when the session no longer does; answers held behind a removal go out.
void Loop::written() {
    uint64_t count = 0;
    if (read(written_fd_, &count, sizeof count) < 0) {
        // Nothing to read: another round took it.
    }
    for (Core::Written& w : core_.take_written()) {
        for (size_t i = 0; i < w.waiters.size(); ++i) {
            const AddWaiter& waiter = w.waiters[i];
            const long recno = w.batch->committed ? w.batch->recnos[i] : 0;
            if (recno > 0 && !waiter.target.empty()) core_.queued_for(waiter.target);
            Session* s = session(waiter.session);
            if (!s) continue;  // a sync request stays for the engine, as after any drop
            if (waiter.what != AddFor::reply && !s->engine_sync_written(waiter.ticket, recno) &&
                recno > 0)
                core_.remove_later(recno);
            // A node's sync that could not be queued is answered by the
            // server (engine_sync_written): the node's add went through.
            const long answer = waiter.what == AddFor::engine_sync_reply && recno <= 0 ? 1 : recno;
            if (waiter.what != AddFor::engine_sync && !s->on_added(answer)) end(s, nullptr);
        }
        for (size_t i = 0; i < w.claims.size(); ++i) {
            Session* s = session(w.claims[i].session);
            const bool claimed =
                w.batch->committed && i < w.batch->claimed.size() && w.batch->claimed[i];
            if (s && !s->on_sync_claimed(w.claims[i].ticket, w.batch->committed, claimed))
                end(s, nullptr);
        }
        core_.recycle(std::move(w.batch));
    }
    core_.commit_over();
}

// The guard found the file gone, copied over or damaged (file_guard.h):
// the loop ends at the end of this round.
void Loop::guarded() {
    uint64_t count = 0;
    if (read(core_.guard_fd, &count, sizeof count) < 0) {
        // Nothing to read: another round took it.
    }
    const FileGuard::Verdict v = core_.guard.verdict();
    if (v.finding == FileGuard::Finding::none) return;
    core_.lost = v.what;
    core_.overwritten = v.finding == FileGuard::Finding::copied_over;
    core_.damaged = v.finding == FileGuard::Finding::damaged;
}

size_t Loop::end_holds(int64_t now, size_t most) {
    auto& holds = core_.holds();
    size_t ended = 0;
    while (ended < most && !holds.empty() && holds.front().deadline <= now) {
        const Core::HoldEntry e = holds.front();
        holds.pop_front();
        ++ended;
        Session* s = session(e.session);
        if (s && !s->on_hold_end(e.hold)) end(s, nullptr);
    }
    return ended;
}

// Once a second: clients that did not identify themselves in time, clients
// silent (or not reading) past the idle time-out. (The file itself is
// looked at by the guard, file_guard.h.)
void Loop::sweep(int64_t now) {
    if (now < next_sweep_) return;
    next_sweep_ = now + 1000;
    // A server whose watcher cannot read the file, or whose last read of
    // the new records failed, sees records of other processes within a
    // second.
    if (core_.watch_blind || core_.check_again()) core_.check_file();
    const int64_t identify_ms = int64_t(core_.settings.identify_timeout_s) * 1000;
    const int64_t idle_ms = int64_t(core_.settings.idle_timeout_s) * 1000;
    std::vector<std::pair<Session*, const char*>> over;
    for (auto& [id, session] : sessions_) {
        Session* s = session.get();
        if (s->stage() == Session::Stage::identify) {
            if (now - s->accepted_at() >= identify_ms)
                over.emplace_back(s, "no identification within the time allowed");
        } else if (s->wants_write() && now - s->last_sent() >= idle_ms) {
            over.emplace_back(s, "it stopped reading");
        } else if (!s->held() && now - s->last_heard() >= idle_ms) {
            over.emplace_back(s, "silent too long");
        }
    }
    for (auto& [s, why] : over) end(s, why);
}

int Loop::timeout_ms(int64_t now) const {
    if (core_.has_woken() || core_.look_goes_on()) return 0;
    int64_t until = next_sweep_;
    if (accept_resume_at_) until = std::min(until, accept_resume_at_);
    if (!core_.holds().empty()) until = std::min(until, core_.holds().front().deadline);
    const int64_t rows = core_.rows_pending() ? 250 : 1000;
    return int(std::clamp<int64_t>(until - now, 0, rows));
}

// A round answers the held polls that are due before it serves what came
// (a round of many requests must not make a due hold wait for all of them),
// and again after; it takes at most kRoundEvents events, so a busy loop
// looks at its holds often. It answers at most kRoundHolds holds in all:
// nodes that poll in step have thousands due in one tick, and answered at
// once they held back the reads of every socket (the next polls among
// them), which then came late and made the next tick's pile, second after
// second. The holds left due stay at the front of the queue, in deadline
// order, for the next round, which waits for nothing (timeout_ms): reading
// and answering take turns, and no hold waits behind a later one. The held
// polls a record answers are woken kRoundWakes nodes a round likewise: a
// fan-out to ten thousand nodes answered in one round kept the loop from
// its sockets for a third of a second, the nodes' next polls (each
// confirming its record) waited unread behind it, and each of them came
// back that much late a hold later. In a fan-out each event is a delivery
// too (the node's next poll finds its record), so the due holds are looked
// at again between slices of kSliceEvents events: a keep-alive waits for a
// slice, not for a round of deliveries.

void Loop::run() {
    std::vector<epoll_event> events(kRoundEvents);
    core_.start_queue();
    next_sweep_ = platform::clock_monotonic_ms() + 1000;
    for (;;) {
        const int n = epoll_wait(ep_, events.data(), int(events.size()),
                                 timeout_ms(platform::clock_monotonic_ms()));
        if (n < 0 && errno != EINTR) {
            server_log("epoll_wait: %s", std::strerror(errno));
            break;
        }
        size_t holds_ended = end_holds(platform::clock_monotonic_ms(), kRoundHolds);
        flush_answers();
        bool stop = false;
        for (int i = 0; i < n; ++i) {
            if (i > 0 && i % kSliceEvents == 0)
                holds_ended += end_holds(platform::clock_monotonic_ms(),
                                         std::min(kSliceHolds, kRoundHolds - holds_ended));
            const uint64_t key = events[size_t(i)].data.u64;
            const uint32_t what = events[size_t(i)].events;
            if (key == kStop) {
                stop = true;
            } else if (key == kListen) {
                accept_clients();
            } else if (key == kClock) {
                uint64_t count = 0;
                if (read(clock_fd_, &count, sizeof count) < 0) {
                    // Nothing to read: another round took it.
                }
            } else if (key == kEngine) {
                engine_changed();
            } else if (key == kWritten) {
                written();
            } else if (key == kGuard) {
                guarded();
            } else if (key == kWake) {
                // Another connection committed: the file says whether
                // records came, and for whom.
                uint64_t count = 0;
                if (read(wake_fd_, &count, sizeof count) < 0) {
                    // Nothing to read: another round took it.
                }
                core_.check_file();
            } else if (Session* s = session(long(key))) {
                bool ok = true;
                if (what & EPOLLOUT) ok = s->flush();
                if (ok && (what & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
                    ok = s->on_readable();
                if (!ok)
                    end(s, nullptr);
                else if (what & EPOLLOUT)
                    watch_writes(s);
                end_replaced();
            }
        }
        if (stop) break;
        const int64_t now = platform::clock_monotonic_ms();
        core_.look_on();
        holds_ended += end_holds(platform::clock_monotonic_ms(),
                                 std::min(kSliceHolds, kRoundHolds - holds_ended));
        wake_nodes();
        holds_ended += end_holds(now, kRoundHolds - holds_ended);
        if (ServerStats* stats = core_.settings.stats;
            stats && long(holds_ended) > stats->most_holds_a_round)
            stats->most_holds_a_round = long(holds_ended);
        sweep(now);
        end_replaced();
        if (!core_.lost.empty()) break;
        if (accept_resume_at_ && now >= accept_resume_at_) {
            accept_resume_at_ = 0;
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.u64 = kListen;
            epoll_ctl(ep_, EPOLL_CTL_ADD, listen_fd_, &ev);
        }
        core_.commit_round();
        flush_answers();
        ended_.clear();
    }
}

void Loop::flush_answers() {
    for (long id : core_.take_flushes()) {
        Session* s = session(id);
        if (!s) continue;
        if (!s->flush())
            end(s, nullptr);
        else
            watch_writes(s);
    }
}

// The sessions end (unconfirmed records back to the queue), and the writer
// commits the last of the writes before it stops.
void Loop::close_all(bool write) {
    std::vector<Session*> all;
    for (auto& [id, s] : sessions_) all.push_back(s.get());
    for (Session* s : all) end(s, nullptr);
    if (write) core_.commit_round(true);
    core_.writer.stop(write);
    core_.take_written();
    core_.take_flushes();
    ended_.clear();
}

}  // namespace server_detail
