// The server's listener, its sessions and the watch for new work-queue records.
//
// One thread owns every socket: an epoll loop accepts clients, reads what
// they send, and answers each whole request as soon as its last byte is in.
// Ten thousand idle nodes cost ten thousand sockets and a few kilobytes each,
// not ten thousand threads. The loop never waits for the disk: what a round
// writes (records read and to be removed, records a node queued, the rows of
// who is connected) goes to a writer thread in one batch (store_writer.h),
// and the log to a thread of its own, so held polls end on time while a
// commit waits for the disk.
//
// The protocol itself is the library's: for each request the loop installs
// the session's own link state (its connection head, request numbers and the
// byte reader loaded with exactly the request's bytes) and runs the library's
// server halves; what they write is captured (tio_output_capture) in a room
// the loop shares and sent at once without blocking, whole in one send as a
// rule; what the socket does not take, or what waits for a commit, stays
// with the session. Nothing else ever waits on a client.
//
// A poll for the node's next record that finds nothing is held for about a
// second and then answered with a keep-alive "BK". Held polls are timers: the
// hold is the same for every poll, so their deadlines come in the order the
// polls did and a queue serves as the timer list; nodes that connected
// together end their holds in the same tick, and each is answered there. A
// record queued while a poll is held wakes only the sessions of its node:
// records a node queues wake them once written, and a watcher thread, woken
// by the kernel's change notices of the file, tells the loop when another
// connection (the operator's command, the engine, the writer) has committed;
// the loop then asks the file which nodes got new records. The server's own
// commits wake nobody. Whether a node may have records is kept in memory, so
// an idle node's poll does not query the file at all, and an idle server
// does not look at the file.
//
// A delivered record stays on the queue, marked as in flight for the
// session, until that session's next request shows that the client read the
// reply; only then is it removed, and the answer to that request goes out
// once the removal is committed. A client that drops before that leaves the
// record queued for its next connection, as does a server that ends before
// the commit, and the node skips a repeat of a record it has already acted
// on. A node's add is answered with its record number once the record is
// written.
//
// The parts, each in its own files: the core that every session shares (the
// nodes' queues, the records in flight, the round's writes, the held polls:
// server_core.h), the session (the handshake, the requests, the replies, the
// sync held for the engine: server_session.h) and the loop (epoll, accepting,
// the wakes, the commits, the sweep: server_loop.h). This file starts and
// stops them: server_run, the listener and the watcher of the file.
#include "server/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "database/isam/sqlite_engine.h"
#include "database/link/handshake.h"
#include "database/link/scrambler.h"
#include "foundation/system.h"
#include "platform/clock.h"
#include "server/database_file.h"
#include "server/engine_child.h"
#include "server/file_watch.h"
#include "server/server_core.h"
#include "server/server_log.h"
#include "server/server_loop.h"
#include "server/store.h"

using server_detail::Core;
using server_detail::Loop;

namespace {

// Watches the file for commits of other connections (the operator's
// commands, the engine, the server's own writer) and tells the loop, which
// asks the file which nodes got records, so the server's own commits wake
// no poll. Idle, it waits for the kernel's change notices and looks at
// nothing; a notice has it look at SQLite's data_version until the commit
// shows (see FileWatch::wait_for).
void watch_file(const ServerSettings& settings, int stop_fd, int wake_fd,
                std::atomic<bool>* blind) {
    const uint64_t one = 1;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(settings.db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        server_log(
            "watch: cannot open %s; records of other processes are seen within a "
            "second",
            settings.db_path.c_str());
        sqlite3_close(db);
        *blind = true;
        return;
    }
    sqlite3_busy_timeout(db, 50);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &st, nullptr);
    int64_t last = -1;
    const auto changed = [&] {
        int64_t v = last;
        if (settings.stats) ++settings.stats->file_looks;
        if (st && sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int64(st, 0);
        if (st) sqlite3_reset(st);
        const bool news = last >= 0 && v != last;
        last = v;
        return news;
    };
    // The watch is armed before the first look, and the loop reads the file
    // once after it: a commit made while the server started (before the
    // kernel watched the folder) would otherwise go unseen until the next.
    FileWatch watch;
    watch.set_settle_ms(settings.watch_settle_ms);
    if (!watch.watch(settings.db_path))
        server_log("watch: no change notices for %s; the file is looked at every %d ms",
                   settings.db_path.c_str(), FileWatch::kFallbackMs);
    changed();
    if (write(wake_fd, &one, sizeof one) < 0) {
        // The counter is full: the loop has a wake pending anyway.
    }
    while (watch.wait_for(stop_fd, -1, changed) == FileWatch::Wake::written)
        if (write(wake_fd, &one, sizeof one) < 0) {
            // The counter is full: the loop has a wake pending anyway.
        }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The one address a listener on `address` is reached at, written as
// inet_ntop writes it; empty for the any-address, which is reached at each
// of the machine's addresses.
std::string listener_own_address(const std::string& address) {
    in_addr a{};
    char text[INET_ADDRSTRLEN] = "";
    if (inet_pton(AF_INET, address.c_str(), &a) != 1 || a.s_addr == htonl(INADDR_ANY) ||
        !inet_ntop(AF_INET, &a, text, sizeof text))
        return "";
    return text;
}

int open_listener(const ServerSettings& s, int* port_out) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(s.port));
    if (inet_pton(AF_INET, s.listen_address.c_str(), &a.sin_addr) != 1) {
        server_log("listen address %s is not an IPv4 address", s.listen_address.c_str());
        return -1;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4096) != 0) {
        server_log("cannot listen on %s:%d: %s", s.listen_address.c_str(), s.port,
                   std::strerror(errno));
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port_out = ntohs(a.sin_port);
    return fd;
}

}  // namespace

void server_register_scrambler() {
    scrambler_register_system();
}

// Every client is a descriptor: the soft limit goes up to what the cap needs,
// within the hard limit (logged when that is too low).
static void raise_descriptor_limit(const ServerSettings& settings) {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0) return;
    const rlim_t want = rlim_t(settings.max_clients) + 64;
    if (r.rlim_cur < want) {
        r.rlim_cur = std::min(want, r.rlim_max);
        setrlimit(RLIMIT_NOFILE, &r);
        getrlimit(RLIMIT_NOFILE, &r);
    }
    if (r.rlim_cur < want)
        server_log(
            "the descriptor limit is %lu: fewer than the %d clients --max-clients allows "
            "can connect",
            static_cast<unsigned long>(r.rlim_cur), settings.max_clients);
}

int server_run(const ServerSettings& settings, int stop_fd, std::string* lost_what) {
    raise_descriptor_limit(settings);
    auto core = std::make_unique<Core>(settings);
    std::string error;
    // The loop's connection reads each record it hands out once, and
    // writes through the writer's connection: a small page cache keeps its
    // pages warm, where the engine's own 32 MB would take fresh memory (a
    // page fault each page) for the first 32 MB a fan-out reads.
    isam_sqlite_set_cache_kb(4096);
    if (!core->store.open(settings.db_path, &error, ServerStore::Open::existing)) {
        server_log("%s", error.c_str());
        return 1;
    }
    // Every "pS" a node is given carries the system parameters (the server's
    // node name among them), and a later read that fails gives the record
    // read before it: the first has none before it, and nodes given the
    // zeros of a failed read would take an empty name for the server's.
    if (!core->read_syspa_first()) {
        std::string why = core->store.fault_text();
        if (why.empty()) why = "no record of them could be read from " + settings.db_path;
        server_log("cannot read the system parameters: %s; the server does not start (its "
                   "nodes would be given empty ones)",
                   why.c_str());
        core->store.close();
        return 1;
    }
    // The rows of who is connected are the caller's to clear, under the
    // serve lock (one serve per database): a server refused the file must
    // not touch the rows of the one that serves it.
    int port = 0;
    const int listen_fd = open_listener(settings, &port);
    if (listen_fd < 0) return 1;
    core->own_address = listener_own_address(settings.listen_address);
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    const int written_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The watcher's news, and its stop.
    const int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int watch_stop_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The loop's own time-outs follow the clock seam: a test's fake clock
    // wakes it when it moves.
    const int clock_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The guard's verdict on the file (file_guard.h).
    core->guard_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (settings.engine) core->writer.set_lock_free_fd(settings.engine->lock_free_fd);
    if (ep < 0 || written_fd < 0 || wake_fd < 0 || watch_stop_fd < 0 || clock_fd < 0 ||
        core->guard_fd < 0 ||
        !core->writer.start(settings.db_path, written_fd, settings.write_hook, &error) ||
        !core->guard.start(settings.db_path, settings.db_fd, core->guard_fd, &error,
                           settings.write_hook)) {
        server_log("cannot start the event loop: %s",
                   error.empty() ? std::strerror(errno) : error.c_str());
        core->writer.stop();
        for (int fd : {ep, written_fd, wake_fd, watch_stop_fd, clock_fd, core->guard_fd, listen_fd})
            if (fd >= 0) ::close(fd);
        return 1;
    }
    auto add = [&](int fd, uint64_t key) {
        if (fd < 0) return;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = key;
        epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
    };
    add(listen_fd, Loop::kListen);
    add(stop_fd, Loop::kStop);
    add(wake_fd, Loop::kWake);
    add(written_fd, Loop::kWritten);
    add(clock_fd, Loop::kClock);
    add(core->guard_fd, Loop::kGuard);
    if (settings.engine) add(settings.engine->notify_fd, Loop::kEngine);
    platform::clock_watch(clock_fd);
    // The log is written by a thread of its own while the loop runs.
    server_log_start_writer();
    server_log("tgserver %s listening on %s:%d, database %s", kTalvikSoftwareVersion,
               settings.listen_address.c_str(), port, settings.db_path.c_str());
    if (settings.listening_port) *settings.listening_port = port;
    if (settings.on_listening) settings.on_listening(port);
    if (settings.print_port) {
        std::printf("%d\n", port);
        std::fflush(stdout);
    }
    // Records other processes queue (the operator's commands, the engine)
    // are noticed by the file's change notices: an idle server does not look
    // at the file at all.
    std::thread watcher(
        [&] { watch_file(settings, watch_stop_fd, wake_fd, &core->watch_blind); });
    {
        Loop loop(*core, listen_fd, wake_fd, written_fd, clock_fd, ep);
        loop.run();
        // A file that is no longer the server's own (copied over, damaged)
        // gets nothing more: the log must not be copied into it, so it is
        // held before any connection of this process closes, and the
        // round's last writes are dropped.
        const bool foreign = core->overwritten || core->damaged;
        if (foreign && !database_keep_log_out(settings.db_path))
            server_log("cannot hold %s open: closing may copy the old database's log into it",
                       settings.db_path.c_str());
        if (!core->lost.empty())
            server_log("the database %s %s while the server ran: the server stops%s",
                       settings.db_path.c_str(), core->lost.c_str(),
                       core->damaged ? " and writes nothing more to it"
                                     : " (a new file under that name is another system; start "
                                       "serve on it anew)");
        server_log("tgserver stopping");
        core->stopping = true;
        ::close(listen_fd);
        loop.close_all(!foreign);
    }
    const uint64_t one = 1;
    if (write(watch_stop_fd, &one, sizeof one) < 0) {
        // The counter is full: the stop is pending anyway.
    }
    watcher.join();
    core->guard.stop();
    platform::clock_unwatch(clock_fd);
    for (int fd : {ep, written_fd, wake_fd, watch_stop_fd, clock_fd, core->guard_fd}) ::close(fd);
    const bool lost = !core->lost.empty();
    const bool overwritten = core->overwritten;
    const bool damaged = core->damaged;
    if (!lost) core->store.sessions_clear(long(getpid()));
    core->store.close();
    server_log("tgserver stopped");
    server_log_stop_writer();
    if (lost_what) *lost_what = core->lost;
    return overwritten ? 3 : damaged ? 4 : lost ? 1 : 0;
}
