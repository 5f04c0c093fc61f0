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
// server halves; what they write is captured (tio_output_capture) and sent
// without blocking at the end of the round, whole in one send as a rule.
// Nothing else ever waits on a client.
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
#include "server/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sqlite3.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "commands/loop/server_engine_codes.h"
#include "database/link/binary_request.h"
#include "database/link/handshake.h"
#include "database/link/link_state.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/link/scrambler.h"
#include "database/link/text_record.h"
#include "database/link/tio.h"
#include "database/tables/core/key_defs.h"
#include "database/tables/core/table_support.h"
#include "database/tables/system/wtc.h"
#include "foundation/datetime.h"
#include "foundation/system.h"
#include "platform/clock.h"
#include "server/database_file.h"
#include "server/engine_child.h"
#include "server/file_watch.h"
#include "server/lost_connection.h"
#include "server/server_log.h"
#include "server/store.h"
#include "server/store_writer.h"
#include "server/visual_groups.h"

namespace {

// The most bytes a whole request may take before it is complete: three
// messages of the longest text (a binary request with its record) and their
// packet frames. More without a whole request is a broken client.
constexpr size_t kMaxRequestBytes = 60000;
static_assert(kMaxRequestBytes <= size_t(kTioReadBufferSize));
// Answers a client may leave unread before it is dropped.
constexpr size_t kMaxUnreadBytes = 1 << 20;
// How long a node's records wait behind the engine's answer to its whole
// sync at most: a dead engine must not hold its alerts for ever. An engine
// that has taken the request (it is off the queue) is answering it: the
// server's own answer would be followed by the engine's, and the node would
// build its device list twice, so such an engine is given longer.
constexpr int64_t kSyncHoldMs = 30000;
constexpr int64_t kSyncTakenHoldMs = 120000;

bool code_is(const char* field, const char* code) {
    return field[0] == code[0] && field[1] == code[1];
}

void set_code(char field[3], const char* code) {
    field[0] = code[0];
    field[1] = code[1];
    field[2] = '\0';
}

// Commands whose request carries a record in the binary and compressed modes.
bool request_carries_record(int command) {
    switch (command) {
        case KCMD_ADD:
        case KCMD_READ:
        case KCMD_WRIT:
        case KCMD_FIND:
        case KCMD_ADDR:
        case KCMD_FINDR:
        case KCMD_FINDV:
        case KCMD_LOG: return true;
        default: return false;
    }
}

// What becomes of a node's record for the server's own node ("TGSERVER"),
// by its code. A node sends that node its inputs (contact blocks, serial,
// receiver and call-record texts), which wait on the queue for the suite's
// input handling; its system alerts ("sA"), its answer to a video listing
// request ("tr") and the launch of a system message by name that a hot key
// of the node asks for ("LD"), which the command engine carries out; and
// reports that are only logged. Every other code the engine acts on is the server's
// own tools' to queue: a node that queues one (a script for another client
// to run, the delete or close of a message, a device removal, an update) is
// refused, logged, and answered with a failed add.
enum class ForServer { engine, input, logged };
struct ForServerRow {
    const char* code;
    ForServer what;
};
constexpr ForServerRow kForServer[] = {
    {"sA", ForServer::engine}, {"tr", ForServer::engine}, {"LD", ForServer::engine},
    {"WB", ForServer::input},  {"RS", ForServer::input},  {"en", ForServer::input},
    {"sh", ForServer::input},  {"SM", ForServer::input},  {"cu", ForServer::input},
    {"mC", ForServer::logged}, {"us", ForServer::logged},
};
// Why a node may not queue the engine codes that carry a command to run.
struct RefusalRow {
    const char* code;
    const char* what;
};
constexpr RefusalRow kRefusals[] = {
    {"sR", "script request"},
    {"sP", "script request"},
    {"rs", "script request"},
    {"Ec", "client command"},
};

const ForServerRow* for_server_row(const char* code) {
    for (const ForServerRow& r : kForServer)
        if (code_is(code, r.code)) return &r;
    return nullptr;
}

// Commands whose reply carries the record back.
bool reply_carries_record(int command) {
    switch (command) {
        case KCMD_READ:
        case KCMD_FIND:
        case KCMD_FINDR:
        case KCMD_FINDV:
        case KCMD_NEXT:
        case KCMD_PREV:
        case KCMD_STAR:
        case KCMD_STARR:
        case KCMD_NEXTR:
        case KCMD_SETC:
        case KCMD_END: return true;
        default: return false;
    }
}

// Reads the result and currency texts of a compressed message; the offset of
// its record tokens, or -1 when the message is malformed.
int compressed_head(const std::string& m) {
    size_t at = 0;
    for (int field = 0; field < 2; ++field) {
        if (at >= m.size()) return -1;
        const size_t n = static_cast<unsigned char>(m[at]) & 0x7F;
        at += 1 + n;
        if (at > m.size()) return -1;
    }
    return int(at);
}

// Walks packet frames from `at`: the offset after the first packet (one
// packet) or after the packet flagged last (a message); 0 while bytes are
// still missing; -1 when a length field holds something other than digits;
// -2 when the message's data grow past the longest message. The data bytes
// are appended to data when it is given. The checksums are the library's to
// check when it reads the packets.
long frame_end(const std::string& in, size_t at, bool one_packet, std::string* data) {
    size_t total = 0;
    for (;;) {
        if (in.size() < at + 5) return 0;
        size_t length = 0;
        for (size_t i = 1; i <= 4; ++i) {
            const char c = in[at + i];
            if (c < '0' || c > '9') return -1;
            length = length * 10 + size_t(c - '0');
        }
        total += length;
        if (total > size_t(kTioTextMessageSize)) return -2;
        const size_t end = at + 5 + length + 6;
        if (in.size() < end) return 0;
        if (data) data->append(in, at + 5, length);
        const bool last = (in[at] & 1) != 0;
        at = end;
        if (last || one_packet) return long(at);
    }
}

class Core;

// Who hears of the record number of a record queued with the round's
// writes: a node's add is answered with it; a node's sync request for the
// engine (`ticket`: the session's request it was) is kept while the engine
// answers it.
enum class AddFor { reply, engine_sync, engine_sync_reply };
struct AddWaiter {
    long session = 0;
    AddFor what = AddFor::reply;
    uint64_t ticket = 0;
    std::string target;  // a node whose held polls the stored record answers
};

class Session {
  public:
    enum class Stage { identify, serving };

    Session(Core& core, int fd, std::string peer, long id);

    // Reads what the socket holds and serves every whole request; false when
    // the session is over.
    bool on_readable();
    // Sends what is waiting; false when the connection failed.
    bool flush();
    // The held poll: a record for the node may have come.
    bool on_wake();
    // The held poll's time is up (its hold number still current).
    bool on_hold_end(uint64_t hold);
    // The engine is gone: a sync it held is answered here (true when so).
    bool on_engine_gone();
    // A new engine is ready: the node's sync request for it (false when the
    // engine has the node's sync already, or the node has not synced).
    bool new_engine_request(_wtc* request);
    // The node's sync request goes to the engine with the round's writes:
    // the node's deliveries wait for the engine's answer. Its ticket.
    uint64_t engine_sync_queued();
    // The request of the ticket was written as the record (0: it could not
    // be, and the server answers the sync itself). False when the session
    // no longer waits for it (the server answered the sync meanwhile): the
    // record is to go.
    bool engine_sync_written(uint64_t ticket, long recno);
    // The record a node's add queued was written (0: it could not be): the
    // add is answered with its number. False when the session is over.
    bool on_added(long recno);
    // The claim of the node's sync request of the ticket is over: the
    // request was still queued and is gone (the server answers the sync),
    // or an engine has it (it answers), or the commit failed (the claim is
    // made again). False when the session is over.
    bool on_sync_claimed(uint64_t ticket, bool committed, bool claimed);
    // Ends the session: an unconfirmed record goes back to the queue.
    void finish(const char* why);
    // The node's last session ended: its engine is told ("ID").
    void client_gone();
    // Sends the first packet of the handshake.
    bool greet();

    int fd() const { return fd_; }
    long id() const { return id_; }
    const std::string& node() const { return node_; }
    const std::string& peer() const { return peer_; }
    Stage stage() const { return stage_; }
    bool held() const { return held_; }
    bool wants_write() const { return out_at_ < out_.size(); }
    // The answer that follows a confirmed record waits for the commit of
    // that record's removal (this batch number).
    uint64_t awaiting() const { return awaiting_; }
    int64_t last_heard() const { return last_heard_; }
    int64_t last_sent() const { return last_sent_; }
    int64_t accepted_at() const { return accepted_at_; }
    bool registered = false;  // in the session rows and the node's list
    bool writing = false;     // epoll watches for writability

  private:
    struct Reply {
        long result = 0;
        long currency = 0;
    };
    // The numbers of the request being answered (text mode replies repeat them).
    struct Request {
        int database = 0, command = 0, key = 0;
        long record = 0;
    };
    // A request is answered now, held (a poll), pending (an add, answered
    // when its record is written) or ends the session.
    enum class Outcome { answered, held, pending, drop };

    void install(const char* bytes, size_t count);
    void uninstall();
    long request_bytes();
    bool serve_request(size_t bytes);
    bool identify();
    bool read_message(std::string& out);
    Outcome serve_text(const std::string& message);
    Outcome serve_binary(const std::string& header);
    Outcome serve_binary_add(const std::string& header);
    Reply handle(int database, int command, int key, long record_number, unsigned char* record,
                 Outcome* outcome);
    Reply handle_wtc(int command, Outcome* outcome);
    Reply handle_add(const _wtc& w, Outcome* outcome);
    Reply for_server_node(const _wtc& w, Outcome* outcome);
    Reply queue_for_engine(const _wtc& w, Outcome* outcome);
    Reply queue_engine_sync(const _wtc& w, Outcome* outcome);
    // Queues the node's record with the round's writes; the add is answered
    // once it is written.
    void queue_then_answer(const _wtc& rec, AddFor what, uint64_t ticket,
                           const std::string& target, Outcome* outcome);
    _wtc engine_sync_request(const _wtc& w) const;
    bool engine_alive() const;
    void take_over_sync(const char* why);
    bool send_reply(int command, const unsigned char* record, int size, const Reply& reply);
    // Answers a request that waited (a held poll, a pending add) in the
    // transfer mode it came in, then serves what came meanwhile.
    bool answer_later(int command, int mode, const Reply& reply);
    bool deliver(const char* code, Reply* reply);
    void fill_keep_alive();
    void queue_sync();
    void stamp(_wtc& w);
    void ack();
    unsigned char* buffer_of(int database, int* size);
    // The shared records take the session's own (or the defaults) before a
    // request or an answer, and the session keeps what that used.
    void lend();
    void keep();
    _wtc& wtc();

    Core& core_;
    int fd_;
    std::string peer_;
    long id_;
    Stage stage_ = Stage::identify;
    std::string in_;
    std::string out_;
    size_t out_at_ = 0;
    int64_t accepted_at_ = 0, last_heard_ = 0, last_sent_ = 0;
    _talvik_head head_{};
    Request request_;
    long pid_ = 0, wpid_ = 0;
    char pid_text_[11] = "";
    char wpid_text_[11] = "";
    std::string node_;
    int mode_ = 2;
    long inflight_ = 0;  // record delivered, removed at the next request
    uint64_t awaiting_ = 0;  // see awaiting()
    // A node's add waits for its record's commit: the request's command and
    // transfer mode, for the answer.
    bool pending_ = false;
    int pending_command_ = 0;
    int pending_mode_ = 2;
    bool replay_kept_ = false;  // the node names the replay index it read
    bool drop_logged_ = false;
    // The held poll: its code, its number (a timer entry of an older hold is
    // stale) and its deadline.
    bool held_ = false;
    uint64_t hold_number_ = 0;
    char hold_code_[3] = "";
    std::list<_wtc> sync_;
    // The node's whole sync is with the engine: until the engine's closing
    // "HS" (flag 0) went out, or the time limit passed, only "HS" records are
    // delivered; the node's other records wait, queued, in their order (a
    // node without its device list would end a display record unshown).
    bool sync_hold_ = false;
    int64_t sync_hold_since_ = 0;
    // The node's last whole sync request, kept to give a new engine; the
    // engine (by its generation) that has it, 0 when the server answered it;
    // and its record on the queue while the engine has not answered.
    std::unique_ptr<_wtc> last_sync_;
    unsigned sync_generation_ = 0;
    long sync_recno_ = 0;
    // The node's sync request being written for the engine: a request
    // written after the server answered the sync itself (another ticket)
    // is removed.
    uint64_t sync_ticket_ = 0;
    // The engine has taken the request off the queue (seen once the time
    // limit passed), and whether the server's claim of the request is with
    // the writer.
    bool sync_taken_ = false;
    bool sync_claiming_ = false;
    char request_res_id_[4] = "";
    std::map<int, long> pos_;  // per table: the session's current record
    // A request is read into and answered from the loop's shared records
    // (Core::records); a session keeps its own system-parameter and
    // hardware records only once a request or answer of its has used them
    // (see lend and keep), and the record of an add only while the add
    // waits for its commit. An idle node costs no record at all.
    std::unique_ptr<_syspa> syspa_;
    std::unique_ptr<_hard> hard_;
    std::unique_ptr<_wtc> pending_record_;
};

// What the sessions share; everything runs on the loop's thread.
class Core {
  public:
    explicit Core(const ServerSettings& s) : settings(s) { open_->id = ++batch_counter_; }

    const ServerSettings settings;
    ServerStore store;
    StoreWriter writer;
    std::atomic<bool> stopping{false};
    std::atomic<bool> watch_blind{false};  // the watcher could not open the file
    DatabaseIdentity identity;             // the file the server opened
    std::string lost;                      // why the server ends: its file is gone
    std::string scratch;  // one request's message text, reused

    // ---- the records of the request being served ----
    // The loop serves one request at a time: its records are shared by
    // every session (Session::lend, Session::keep).
    struct Records {
        _syspa syspa;
        _hard hard;
        _wtc wtc;
        std::vector<unsigned char> other;  // a table the server answers with fields only
    };
    Records& records() { return *records_; }
    // The system-parameter record a session starts with: read from the file
    // when first needed after another connection committed.
    const _syspa& syspa() {
        if (!syspa_valid_) {
            syspa_ = store.syspa();
            syspa_valid_ = true;
        }
        return syspa_;
    }

    // ---- the nodes' queues ----
    // Whether the node may have records queued (false: it has none).
    bool may_have(const std::string& node) const { return pending_.count(node) != 0; }
    void no_more(const std::string& node) { pending_.erase(node); }
    // A record for the node was queued: its held polls are answered.
    void queued_for(const std::string& node) {
        pending_.insert(node);
        woken_.insert(node);
    }
    // Records of other processes: what the file holds beyond the last seen.
    void check_file() {
        syspa_valid_ = false;
        std::vector<std::pair<long, std::string>> fresh;
        if (!store.queued_since(last_recno_, &fresh)) return;
        for (const auto& [recno, node] : fresh) {
            if (recno > last_recno_) last_recno_ = recno;
            queued_for(node);
        }
    }
    void start_queue() {
        last_recno_ = 0;
        check_file();
        woken_.clear();
    }
    bool has_woken() const { return !woken_.empty(); }
    std::unordered_set<std::string> take_woken() {
        std::unordered_set<std::string> w;
        w.swap(woken_);
        return w;
    }

    // ---- delivery ----
    // The node's next record not already in flight, marked in flight.
    bool take_next(const std::string& node, const char* code, ServerQueued* out) {
        if (!may_have(node)) return false;
        if (settings.stats) ++settings.stats->queue_finds;
        if (!store.next_for(node, code, inflight_, out)) {
            // Nothing for any code: the node's queue is empty of what is
            // not in flight; a record that comes back re-marks it.
            if (!code[0] || code[0] == ' ') no_more(node);
            return false;
        }
        inflight_.insert(out->recno);
        return true;
    }
    // The client has read the record: it leaves the queue with the round's
    // other writes, and stays in flight (never handed out again) until that
    // commit is over. The round's batch number: the client's next answer
    // waits for its commit.
    uint64_t delivered(long recno) {
        open_->removals.push_back(recno);
        return open_->id;
    }
    // The client went away without reading it: it stays queued.
    void undelivered(long recno, const std::string& node) {
        inflight_.erase(recno);
        queued_for(node);
    }
    // A record the server no longer wants queued (a node's sync request the
    // engine did not take) leaves with the round's writes.
    void remove_later(long recno) { open_->removals.push_back(recno); }
    // A node's sync request leaves with the round's writes if it is still
    // queued; the session (its request of the ticket) hears which.
    struct Claim {
        long session = 0;
        uint64_t ticket = 0;
    };
    void claim_later(long recno, Claim claim) {
        open_->claims.push_back(recno);
        open_claims_.push_back(claim);
    }

    // ---- the round's writes ----
    void queue_later(_wtc rec, AddWaiter waiter) {
        server_stamp_queued(rec);
        open_->adds.push_back(rec);
        open_waiters_.push_back(std::move(waiter));
    }
    // The end of a loop round: its writes go to the writer in one batch; the
    // session rows join them at most four times a second (a connect storm
    // costs no commit per client).
    void commit_round(bool all = false) {
        const int64_t now = platform::clock_monotonic_ms();
        if ((all || now - sessions_written_at_ >= 250) && (!started_.empty() || !ended_.empty())) {
            open_->started.swap(started_);
            open_->ended.swap(ended_);
            started_.clear();
            ended_.clear();
            sessions_written_at_ = now;
        }
        if (open_->empty()) return;
        if (!open_waiters_.empty()) waiters_[open_->id].swap(open_waiters_);
        open_waiters_.clear();
        if (!open_claims_.empty()) claims_[open_->id].swap(open_claims_);
        open_claims_.clear();
        writer.submit(std::move(open_));
        open_ = std::make_unique<WriteBatch>();
        open_->id = ++batch_counter_;
    }
    // A batch whose commit is over, and who waits for its added records.
    struct Written {
        std::unique_ptr<WriteBatch> batch;
        std::vector<AddWaiter> waiters;
        std::vector<Claim> claims;  // per claim of the batch
    };
    // The batches the writer is done with: their removed records leave the
    // in-flight set; a batch that could not be committed leaves its records
    // queued, and the file is read again for whom they are.
    std::vector<Written> take_written() {
        std::vector<Written> out;
        for (std::unique_ptr<WriteBatch>& b : writer.take_done()) {
            for (long recno : b->removals) inflight_.erase(recno);
            if (!b->committed && !b->removals.empty()) {
                last_recno_ = 0;
                check_file();
            } else if (b->removed != int(b->removals.size())) {
                server_log("work queue: %d of %zu delivered records were already gone",
                           int(b->removals.size()) - b->removed, b->removals.size());
            }
            committed_ = b->id;
            Written w;
            if (auto it = waiters_.find(b->id); it != waiters_.end()) {
                w.waiters.swap(it->second);
                waiters_.erase(it);
            }
            if (auto it = claims_.find(b->id); it != claims_.end()) {
                w.claims.swap(it->second);
                claims_.erase(it);
            }
            w.batch = std::move(b);
            out.push_back(std::move(w));
        }
        return out;
    }
    // The last batch whose commit is over (answers that wait for a later
    // one stay unsent).
    uint64_t committed() const { return committed_; }
    bool rows_pending() const { return !started_.empty() || !ended_.empty(); }
    void session_started(ServerSessionRow row) { started_.push_back(std::move(row)); }
    void session_ended(long session) {
        // A row not yet handed to the writer needs no removal.
        for (auto it = started_.begin(); it != started_.end(); ++it)
            if (it->session == session) {
                started_.erase(it);
                return;
            }
        ended_.push_back(session);
    }

    // ---- held polls ----
    struct HoldEntry {
        int64_t deadline;
        long session;
        uint64_t hold;
    };
    uint64_t hold(long session, int64_t deadline) {
        holds_.push_back({deadline, session, ++hold_counter_});
        return hold_counter_;
    }
    std::deque<HoldEntry>& holds() { return holds_; }

    // ---- sessions of each node ----
    void join_node(Session* s) { by_node_[s->node()].push_back(s); }
    void leave_node(Session* s) {
        auto it = by_node_.find(s->node());
        if (it == by_node_.end()) return;
        std::erase(it->second, s);
        if (it->second.empty()) by_node_.erase(it);
    }
    const std::vector<Session*>* sessions_of(const std::string& node) const {
        auto it = by_node_.find(node);
        return it == by_node_.end() ? nullptr : &it->second;
    }

    long next_session() { return ++session_counter_; }

    // Replies wait for the end of the round, and a reply that follows a
    // confirmed record for that record's commit: a server killed after
    // answering never hands a confirmed record out again.
    void want_flush(long session) { to_flush_.push_back(session); }
    std::vector<long> take_flushes() {
        std::vector<long> out;
        out.swap(to_flush_);
        return out;
    }
    // A session whose answer waits for a commit; flushed when one is over.
    void wait_for_commit(long session) { after_commit_.push_back(session); }
    void commit_over() {
        to_flush_.insert(to_flush_.end(), after_commit_.begin(), after_commit_.end());
        after_commit_.clear();
    }

    // The time stamp of a keep-alive: formatted once a second, not once a poll.
    const char* now_dtsec() {
        const long second = long(platform::clock_time());
        if (second != dtsec_second_) {
            datetime_now_dtsec(dtsec_);
            dtsec_second_ = second;
        }
        return dtsec_;
    }

  private:
    std::unique_ptr<Records> records_ = std::make_unique<Records>();
    _syspa syspa_{};
    bool syspa_valid_ = false;
    std::vector<long> to_flush_;
    std::vector<long> after_commit_;
    std::unordered_set<std::string> pending_;
    std::unordered_set<std::string> woken_;
    long last_recno_ = 0;
    std::set<long> inflight_;
    std::unique_ptr<WriteBatch> open_ = std::make_unique<WriteBatch>();
    std::vector<AddWaiter> open_waiters_;
    std::unordered_map<uint64_t, std::vector<AddWaiter>> waiters_;
    std::vector<Claim> open_claims_;
    std::unordered_map<uint64_t, std::vector<Claim>> claims_;
    uint64_t batch_counter_ = 0;
    uint64_t committed_ = 0;
    std::vector<ServerSessionRow> started_;
    std::vector<long> ended_;
    int64_t sessions_written_at_ = 0;
    std::deque<HoldEntry> holds_;
    uint64_t hold_counter_ = 0;
    std::unordered_map<std::string, std::vector<Session*>> by_node_;
    long session_counter_ = 0;
    char dtsec_[12] = "";
    long dtsec_second_ = -1;
};

Session::Session(Core& core, int fd, std::string peer, long id)
    : core_(core), fd_(fd), peer_(std::move(peer)), id_(id) {
    pid_ = 10000 + id_;
    wpid_ = long(getpid());
    wtc_format_pid(pid_text_, sizeof pid_text_, pid_);
    wtc_format_pid(wpid_text_, sizeof wpid_text_, wpid_);
    head_.socket = -1;
    head_.transfer_mode = 2;
    head_.replay_counter = int32_t(pid_);
    std::snprintf(head_.pid_text, sizeof head_.pid_text, "%s", pid_text_);
    std::snprintf(head_.wpid_text, sizeof head_.wpid_text, "%s", wpid_text_);
    accepted_at_ = last_heard_ = last_sent_ = platform::clock_monotonic_ms();
}

// The link state of this thread becomes the session's: its head, its request
// numbers, a reader holding exactly the given bytes (no read can reach the
// socket) and the output captured for the session.
void Session::install(const char* bytes, size_t count) {
    talvik_link_mode = 0;
    talvik_current_head = &head_;
    tio_stdin_fd = -1;
    tio_stdout_fd = -1;
    tio_output_capture = &out_;
    tio_clear_link_failed();
    TioReader& r = tio_reader();
    if (count > 0) {
        std::memcpy(r.buffer, bytes, count);
        r.count = int(count);
        r.position = 0;
    }
    tio_request_database = request_.database;
    tio_request_command = request_.command;
    tio_request_key = request_.key;
    tio_request_record = request_.record;
}

void Session::uninstall() {
    tio_output_capture = nullptr;
    talvik_current_head = nullptr;
    tio_reader_reset();
}

bool Session::greet() {
    char clock_text[12] = "";
    datetime_now_dtsec(clock_text);
    install(nullptr, 0);
    const int r = talvik_server_send_first_packet(kTalvikSoftwareVersion, pid_, wpid_, clock_text);
    uninstall();
    if (r != 0) {
        server_log("session %ld %s: dropped, the first packet could not be sent", id_,
                   peer_.c_str());
        return false;
    }
    core_.want_flush(id_);
    return true;
}

bool Session::flush() {
    // An answer after a confirmed record goes out once that record's removal
    // is committed.
    if (awaiting_ > core_.committed() && out_at_ < out_.size()) {
        core_.wait_for_commit(id_);
        return true;
    }
    while (out_at_ < out_.size()) {
        const ssize_t n =
            send(fd_, out_.data() + out_at_, out_.size() - out_at_, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) {
            if (stage_ == Stage::serving)
                server_log("session %ld node %s: dropped, %s", id_, node_.c_str(),
                           std::strerror(errno));
            return false;
        }
        out_at_ += size_t(n);
        last_sent_ = platform::clock_monotonic_ms();
    }
    // All sent: an idle session keeps no large buffer.
    out_at_ = 0;
    if (out_.capacity() > 4096)
        std::string().swap(out_);
    else
        out_.clear();
    return true;
}

bool Session::on_readable() {
    for (;;) {
        char chunk[16384];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n == 0) {
            if (stage_ == Stage::serving && !in_.empty())
                server_log(
                    "session %ld node %s: dropped, the connection closed in the middle "
                    "of a message",
                    id_, node_.c_str());
            else if (stage_ == Stage::serving)
                server_log("session %ld node %s: the client disconnected", id_, node_.c_str());
            else
                server_log("session %ld %s: dropped, it closed before identifying itself", id_,
                           peer_.c_str());
            return false;
        }
        if (n < 0) {
            server_log("session %ld node %s: dropped, %s", id_, node_.c_str(),
                       std::strerror(errno));
            return false;
        }
        in_.append(chunk, size_t(n));
        last_heard_ = platform::clock_monotonic_ms();
        // What is read stays bounded: more than a whole request without one
        // is refused below, the rest waits in the socket.
        if (size_t(n) < sizeof chunk || in_.size() > kMaxRequestBytes) break;
    }
    // A client sends its next request only after the answer: bytes piling
    // up behind a held poll, or answers it does not read, are a broken or
    // hostile client.
    if ((held_ || pending_) && in_.size() > kMaxRequestBytes) {
        server_log("session %ld node %s: dropped, %zu bytes sent while its %s", id_,
                   node_.c_str(), in_.size(),
                   held_ ? "poll was held" : "record was being written");
        return false;
    }
    if (out_.size() - out_at_ > kMaxUnreadBytes) {
        server_log("session %ld node %s: dropped, it does not read its answers", id_,
                   node_.c_str());
        return false;
    }
    // Whole requests are served in order; a held poll or a pending add waits
    // for its answer before the next request is read.
    while (!held_ && !pending_ && !in_.empty()) {
        const long bytes = request_bytes();
        if (bytes == -2) {
            server_log("session %ld %s node %s: dropped, message longer than %d bytes", id_,
                       peer_.c_str(), node_.c_str(), kTioTextMessageSize);
            return false;
        }
        if (bytes < 0) {
            if (stage_ == Stage::identify)
                server_log(
                    "session %ld %s: dropped, no valid identification (a packet with a "
                    "bad length field)",
                    id_, peer_.c_str());
            else
                server_log("session %ld node %s: dropped, a packet with a bad length field", id_,
                           node_.c_str());
            return false;
        }
        if (bytes == 0) {
            if (in_.size() > kMaxRequestBytes) {
                server_log("session %ld node %s: dropped, message longer than %d bytes", id_,
                           node_.c_str(), kTioTextMessageSize);
                return false;
            }
            break;
        }
        if (size_t(bytes) > kMaxRequestBytes) {
            server_log("session %ld node %s: dropped, message longer than %d bytes", id_,
                       node_.c_str(), kTioTextMessageSize);
            return false;
        }
        if (!serve_request(size_t(bytes))) return false;
    }
    if (in_.empty() && in_.capacity() > 4096) std::string().swap(in_);
    if (wants_write()) core_.want_flush(id_);
    return true;
}

// Bytes of the next whole request at the front of the input: 0 while it is
// incomplete, -1 when its framing is broken.
long Session::request_bytes() {
    if (stage_ == Stage::identify) return frame_end(in_, 0, true, nullptr);
    // A text-mode client sends an add whose record holds bytes in the binary
    // mode: its first data byte is a digit, never the blank a text begins with.
    const bool binary_on_text = mode_ == 2 && in_.size() > 5 && in_[5] >= '0' && in_[5] <= '9';
    if (mode_ == 2 && !binary_on_text) return frame_end(in_, 0, false, nullptr);
    std::string header;
    long end = frame_end(in_, 0, false, &header);
    if (end <= 0) return end;
    int database = 0, command = 0, key = 0;
    long record = 0;
    // A malformed header is the serving code's to report.
    if (header.size() != 34 ||
        !tio_parse_binary_header(header.data(), &database, &command, &record, &key) ||
        !request_carries_record(command) ||
        (binary_on_text && command != KCMD_ADD && command != KCMD_ADDR))
        return end;
    // The record follows: a result packet and the record (binary), or one
    // message (compressed).
    for (int i = 0; i < (mode_ == 1 ? 1 : 2); ++i) {
        end = frame_end(in_, size_t(end), false, nullptr);
        if (end <= 0) return end;
    }
    return end;
}

bool Session::serve_request(size_t bytes) {
    install(in_.data(), bytes);
    bool ok;
    if (stage_ == Stage::identify) {
        ok = identify();
    } else {
        std::string& message = core_.scratch;
        ok = read_message(message);
        if (!ok) {
            if (!drop_logged_)
                server_log(
                    "session %ld node %s: dropped, the connection failed or sent a bad "
                    "packet",
                    id_, node_.c_str());
        } else {
            // A new request means the client has read the last reply (a
            // text request is first checked for it: serve_text acks).
            lend();
            Outcome outcome;
            if (mode_ == 2 && !tio_is_binary_request(message.data(), message.size())) {
                outcome = serve_text(message);
            } else if (mode_ == 2) {
                outcome = serve_binary_add(message);
            } else {
                ack();
                if (message.size() != 34) {
                    server_log("session %ld node %s: dropped, bad request header (%zu bytes)",
                               id_, node_.c_str(), message.size());
                    outcome = Outcome::drop;
                } else {
                    outcome = serve_binary(message);
                }
            }
            keep();
            ok = outcome != Outcome::drop && !tio_link_failed();
        }
    }
    uninstall();
    in_.erase(0, bytes);
    return ok;
}

bool Session::identify() {
    char text[1000];
    char node[16] = "", ip[16] = "", user[50] = "";
    int mode = 1;
    const int r = talvik_server_recv_first_packet(text, sizeof text, &mode, node, ip, user);
    if (r != 0) {
        server_log("session %ld %s: dropped, no valid identification (%s)", id_, peer_.c_str(),
                   text[0] ? "refused" : "nothing readable");
        return false;
    }
    node_ = server_trim(node, sizeof node);
    if (!server_node_name_valid(node_)) {
        server_log("session %ld %s: dropped, invalid node name", id_, peer_.c_str());
        return false;
    }
    if (node_ == ServerStore::kServerNodeName) {
        server_log("session %ld %s: dropped, a client may not use the server's node name %s", id_,
                   peer_.c_str(), node_.c_str());
        return false;
    }
    if (mode < 0 || mode > 2) {
        server_log("session %ld %s: dropped, unknown transfer mode %d", id_, peer_.c_str(), mode);
        return false;
    }
    if (!core_.store.node_known(node_)) {
        server_log("session %ld %s: refused, node %s is not in the node list", id_, peer_.c_str(),
                   node_.c_str());
        // Told in place of the sync packet, so the client can tell its user
        // why; sent now, as the session closes on return.
        if (talvik_server_send_refusal(node_.c_str()) > 0) flush();
        return false;
    }
    // Stored before the SYNC goes out: the node's next look at its groups sees them.
    server_register_announced_groups(core_.store, id_, node_, text);
    mode_ = mode;
    head_.transfer_mode = mode;
    std::snprintf(head_.node_name, sizeof head_.node_name, "%s", node_.c_str());
    if (talvik_server_send_sync_timeouts("", core_.settings.send_timeout,
                                         core_.settings.recv_timeout) <= 0) {
        server_log("session %ld %s: dropped, the SYNC packet could not be sent", id_,
                   peer_.c_str());
        return false;
    }
    stage_ = Stage::serving;
    ServerSessionRow row;
    row.session = id_;
    row.node = node_;
    row.ip = peer_;
    // The server's own address this node reached: the node's devices (a
    // browser sign's browser) reach the server's web pages there.
    sockaddr_in own{};
    socklen_t own_len = sizeof own;
    char own_ip[INET_ADDRSTRLEN] = "";
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&own), &own_len) == 0 &&
        inet_ntop(AF_INET, &own.sin_addr, own_ip, sizeof own_ip))
        row.reached = own_ip;
    row.since = long(platform::clock_time());
    core_.session_started(std::move(row));
    core_.join_node(this);
    registered = true;
    server_log("session %ld %s: node %s connected (pid %ld, mode %d)", id_, peer_.c_str(),
               node_.c_str(), pid_, mode_);
    return true;
}

void Session::finish(const char* why) {
    if (why)
        server_log("session %ld %s node %s: dropped, %s", id_, peer_.c_str(), node_.c_str(), why);
    if (inflight_) {
        server_log("session %ld node %s: record %ld not confirmed, it stays queued", id_,
                   node_.c_str(), inflight_);
        core_.undelivered(inflight_, node_);
        inflight_ = 0;
    }
    held_ = false;
    if (registered) {
        core_.leave_node(this);
        core_.session_ended(id_);
        server_log("session %ld node %s: closed", id_, node_.c_str());
        registered = false;
        if (!core_.sessions_of(node_)) client_gone();
    }
}

// The node's last session is over: its engine hears that the node's client
// went away ("ID" with this session's process ids, which the node's sync
// gave its devices there), marks them so and raises the lost-client alert.
// The ids keep a late "ID" from touching the devices of a node that has
// connected again meanwhile. A node that never synced gave the engine no
// devices; a server that stops loses no client.
void Session::client_gone() {
    if (!last_sync_ || !core_.settings.engine || core_.stopping) return;
    _wtc q{};
    set_code(q.dwc_msg_destin, "BB");
    set_code(q.dwc_msg_source, "BB");
    set_code(q.dwc_rec_type, "ID");
    std::memcpy(q.dwc_priority, "599", 4);
    server_pad_name(q.dwc_node_name, ServerStore::kServerNodeName);
    server_pad_name(q.dwc_return_node, node_);
    q.dwc_return_pid = int32_t(pid_);
    q.dwc_return_windows_pid = int32_t(wpid_);
    core_.queue_later(q, {id_, AddFor::reply, 0, ""});
    server_log("session %ld node %s: the node's last session ended; its engine is told", id_,
               node_.c_str());
}

// One message: packets up to the one flagged last.
bool Session::read_message(std::string& out) {
    out.assign(size_t(kTioTextMessageSize) + kTioPacketDataMax + 1, '\0');
    int total = 0;
    for (;;) {
        int last = 0;
        const int n = tio_recv_packet(out.data() + total, kTioPacketDataMax, &last);
        if (n < 0) return false;
        total += n;
        if (total > kTioTextMessageSize) {
            server_log("session %ld node %s: dropped, message longer than %d bytes", id_,
                       node_.c_str(), kTioTextMessageSize);
            drop_logged_ = true;
            return false;
        }
        if (last) break;
    }
    out.resize(size_t(total));
    return true;
}

void Session::ack() {
    if (!inflight_) return;
    awaiting_ = core_.delivered(inflight_);
    inflight_ = 0;
}

unsigned char* Session::buffer_of(int database, int* size) {
    Core::Records& r = core_.records();
    switch (database) {
        case 5:
            *size = int(sizeof(_syspa));
            return reinterpret_cast<unsigned char*>(&r.syspa);
        case 9:
            *size = int(sizeof(_hard));
            return reinterpret_cast<unsigned char*>(&r.hard);
        case 12:
            *size = int(sizeof(_wtc));
            return reinterpret_cast<unsigned char*>(&r.wtc);
        default: {
            const table_def* def = table_def_by_database(database);
            const size_t n = def && def->record_size > 0 ? size_t(def->record_size) : 6332;
            r.other.assign(n, 0);
            *size = int(n);
            return r.other.data();
        }
    }
}

_wtc& Session::wtc() {
    return core_.records().wtc;
}

void Session::lend() {
    Core::Records& r = core_.records();
    r.syspa = syspa_ ? *syspa_ : core_.syspa();
    if (hard_)
        r.hard = *hard_;
    else
        std::memset(&r.hard, 0, sizeof r.hard);
}

// A request on the system parameters (5) or the hardware (9), or a
// work-queue record that carries one ("pS", "HS"), leaves the session its
// own copy, as a session's own record stayed before; other requests leave
// nothing behind.
void Session::keep() {
    const Core::Records& r = core_.records();
    const bool syspa = request_.database == 5 || code_is(r.wtc.dwc_rec_type, "pS");
    const bool hard = request_.database == 9 || code_is(r.wtc.dwc_rec_type, "HS");
    if (syspa || syspa_) {
        if (!syspa_) syspa_ = std::make_unique<_syspa>();
        *syspa_ = r.syspa;
    }
    if (hard || hard_) {
        if (!hard_) hard_ = std::make_unique<_hard>();
        *hard_ = r.hard;
    }
}

Session::Outcome Session::serve_text(const std::string& message) {
    Core::Records& own = core_.records();
    TioTextRecords recs;
    recs.syspa = reinterpret_cast<unsigned char*>(&own.syspa);
    recs.hard = reinterpret_cast<unsigned char*>(&own.hard);
    recs.wtc = reinterpret_cast<unsigned char*>(&own.wtc);
    std::memset(&own.wtc, 0, sizeof own.wtc);
    TioParsedText parsed;
    const int length = int(strnlen(message.data(), message.size()));
    tio_parse_text_into(message.data(), length, recs, parsed);
    if (parsed.database < 0 || parsed.database > 34 || parsed.command < 0 ||
        parsed.command > 20) {
        server_log("session %ld node %s: dropped, request for database %d command %d", id_,
                   node_.c_str(), parsed.database, parsed.command);
        return Outcome::drop;
    }
    // After the session's first reply a node's request names the replay
    // index of the last reply it read. Another one is a request sent again (a
    // replayed or stale packet): answering it would take it for the node's
    // current request and its real one would be lost, so the link is dropped
    // and a record in flight stays queued. The first request may carry the
    // number of the node's previous connection, and a writer that keeps no
    // index sends 0 every time: neither can be checked.
    if (parsed.replay != 0) replay_kept_ = true;
    if (head_.replay_counter != int32_t(pid_) && replay_kept_ &&
        parsed.replay != long(head_.replay_counter) - 1) {
        server_log("session %ld node %s: dropped, request with replay index %ld, expected %ld", id_,
                   node_.c_str(), parsed.replay, long(head_.replay_counter) - 1);
        return Outcome::drop;
    }
    ack();
    request_ = {parsed.database, parsed.command, parsed.key, parsed.record};
    tio_request_database = parsed.database;
    tio_request_command = parsed.command;
    tio_request_key = parsed.key;
    tio_request_record = parsed.record;
    Outcome outcome = Outcome::answered;
    unsigned char* record = parsed.database == 5   ? recs.syspa
                            : parsed.database == 9 ? recs.hard
                                                   : recs.wtc;
    const Reply reply =
        handle(parsed.database, parsed.command, parsed.key, parsed.record, record, &outcome);
    if (outcome != Outcome::answered) return outcome;
    return send_reply(parsed.command, record, 0, reply) ? Outcome::answered : Outcome::drop;
}

Session::Outcome Session::serve_binary(const std::string& header) {
    int database = 0, command = 0, key = 0;
    long record_number = 0;
    if (!tio_parse_binary_header(header.data(), &database, &command, &record_number, &key) ||
        database < 0 || database > 34 || command < 0 || command > 20) {
        server_log("session %ld node %s: dropped, bad request header", id_, node_.c_str());
        return Outcome::drop;
    }
    request_ = {database, command, key, record_number};
    int size = 0;
    unsigned char* record = buffer_of(database, &size);
    if (request_carries_record(command)) {
        std::string body;
        if (mode_ == 0) {
            // A result packet, then the record.
            if (!read_message(body) || !read_message(body)) {
                server_log("session %ld node %s: dropped, record of the request missing", id_,
                           node_.c_str());
                return Outcome::drop;
            }
            std::memset(record, 0, size_t(size));
            std::memcpy(record, body.data(), std::min(body.size(), size_t(size)));
        } else {
            if (!read_message(body)) return Outcome::drop;
            const int at = compressed_head(body);
            if (at < 0) {
                server_log("session %ld node %s: dropped, malformed compressed record", id_,
                           node_.c_str());
                return Outcome::drop;
            }
            std::memset(record, 0, size_t(size));
            tio_rle_decode(reinterpret_cast<const unsigned char*>(body.data()) + at,
                           int(body.size()) - at, record, size);
        }
    } else if (database == 12) {
        std::memset(record, 0, size_t(size));
    }
    Outcome outcome = Outcome::answered;
    const Reply reply = handle(database, command, key, record_number, record, &outcome);
    if (outcome != Outcome::answered) return outcome;
    return send_reply(command, record, size, reply) ? Outcome::answered : Outcome::drop;
}

// An add in the binary mode on a text-mode connection (a record whose bytes
// the text would cut): read and answered as a binary connection does, so the
// reply carries no replay index and the text requests' indexes go on
// unchanged. Nothing but an add may come that way.
Session::Outcome Session::serve_binary_add(const std::string& header) {
    int command = -1;
    tio_parse_binary_header(header.data(), nullptr, &command, nullptr, nullptr);
    if (command != KCMD_ADD && command != KCMD_ADDR) {
        server_log("session %ld node %s: dropped, binary request (command %d) on a text connection",
                   id_, node_.c_str(), command);
        return Outcome::drop;
    }
    ack();
    mode_ = 0;
    const Outcome outcome = serve_binary(header);
    mode_ = 2;
    return outcome;
}

// The reply in the session's transfer mode; what is written goes to the
// session's output.
bool Session::send_reply(int command, const unsigned char* record, int size, const Reply& reply) {
    if (mode_ == 2) {
        Core::Records& own = core_.records();
        TioTextRecords recs;
        recs.syspa = reinterpret_cast<unsigned char*>(&own.syspa);
        recs.hard = reinterpret_cast<unsigned char*>(&own.hard);
        recs.wtc = reinterpret_cast<unsigned char*>(&own.wtc);
        return tio_send_text_message(recs, reply.result, reply.currency) == 0;
    }
    const bool with_record = reply_carries_record(command);
    if (mode_ == 0) {
        char text[32];
        const int n = std::snprintf(text, sizeof text, "%ld", reply.result) + 1;
        if (tio_send_packet(text, n, 1) < 0) return false;
        if (with_record && tio_send_message(reinterpret_cast<const char*>(record), size) != 0)
            return false;
        return true;
    }
    std::string out;
    tio_compressed_message(reply.result, reply.currency, with_record ? record : nullptr,
                           with_record ? size : 0, out);
    return tio_send_message(out.data(), int(out.size())) == 0;
}

Session::Reply Session::handle(int database, int command, int key, long record_number,
                               unsigned char* record, Outcome* outcome) {
    if (database == 12) return handle_wtc(command, outcome);
    Reply reply;
    if (database == 5 || database == 9) {
        switch (command) {
            case KCMD_ADD:
            case KCMD_ADDR:
            case KCMD_WRIT:
            case KCMD_DELT:
                server_log("session %ld node %s: write to table %d refused", id_, node_.c_str(),
                           database);
                reply.result = -1;
                return reply;
            case KCMD_LOG:
            case KCMD_LOCK:
            case KCMD_UNLOCK:
            case KCMD_SEL: return reply;
            default: break;
        }
        long& pos = pos_[database];
        const int r = core_.store.table_call(database, command, key, record_number, record, &pos);
        reply.result = r;
        reply.currency = pos;
        return reply;
    }
    // Other tables: result and currency; the work-queue fields received go
    // back as they came.
    return reply;
}

Session::Reply Session::handle_wtc(int command, Outcome* outcome) {
    Reply reply;
    _wtc& w = wtc();
    std::memcpy(request_res_id_, w.res_id, sizeof request_res_id_);
    switch (command) {
        case KCMD_FINDV: {
            // The node's idle poll: held until a record comes or the hold ends.
            std::memcpy(hold_code_, w.dwc_rec_type, 3);
            if (deliver(hold_code_, &reply)) return reply;
            if (core_.stopping) {
                *outcome = Outcome::drop;
                return reply;
            }
            held_ = true;
            hold_number_ = core_.hold(id_, platform::clock_monotonic_ms() + core_.settings.hold_ms);
            if (core_.settings.stats) ++core_.settings.stats->polls_held;
            *outcome = Outcome::held;
            return reply;
        }
        case KCMD_FIND:
        case KCMD_FINDR:
        case KCMD_READ: {
            // The busy find: the next record, without waiting.
            char code[3];
            std::memcpy(code, w.dwc_rec_type, 3);
            if (deliver(code, &reply)) return reply;
            reply.result = 0;
            return reply;
        }
        case KCMD_ADD:
        case KCMD_ADDR:
            return handle_add(w, outcome);
        case KCMD_POS: reply.result = pos_[12] > 0 ? 1 : 0; return reply;
        case KCMD_GETC: reply.result = pos_[12]; return reply;
        default:
            // Delete (the reply already confirmed the record), log, write and
            // the rest: accepted, fields echoed.
            return reply;
    }
}

// What a node may queue: reports for the server's own node (logged), its own
// sync request, records for itself, and for another node only the display
// and page deliveries to that node's devices ("VB", "VP"). Anything else for
// another node is refused and logged: a client must not delete another
// node's signs or start its update.
Session::Reply Session::handle_add(const _wtc& w, Outcome* outcome) {
    Reply reply;
    // An add answers with a record number (above 0); the client takes
    // anything less as a failed add.
    reply.result = 1;
    // A node's whole sync goes to the engine, which knows what its signs
    // show; the sync of one device the node reopened is answered here with
    // the node's records, from which the node rebuilds that device.
    if (code_is(w.dwc_rec_type, "SY") && w.dwc_record_num <= 0) {
        last_sync_ = std::make_unique<_wtc>(w);
        if (engine_alive()) return queue_engine_sync(w, outcome);
        sync_generation_ = 0;
    }
    if (code_is(w.dwc_rec_type, "SY")) {
        queue_sync();
        server_log("session %ld node %s: sync requested, %zu hardware records", id_, node_.c_str(),
                   sync_.size());
        return reply;
    }
    const std::string target = server_trim(w.dwc_node_name, sizeof w.dwc_node_name);
    if (target == ServerStore::kServerNodeName) return for_server_node(w, outcome);
    if (!code_is(w.dwc_msg_destin, "BB")) return reply;
    if (target != node_ && !code_is(w.dwc_rec_type, "VB") && !code_is(w.dwc_rec_type, "VP")) {
        server_log(
            "session %ld node %s: refused, a %.2s for node %s (only VB and VP may be "
            "relayed to another node)",
            id_, node_.c_str(), w.dwc_rec_type, target.c_str());
        reply.result = -1;
        return reply;
    }
    if (!server_node_name_valid(target) || !core_.store.node_known(target)) {
        server_log("session %ld node %s: refused, a %.2s for unknown node %.15s", id_,
                   node_.c_str(), w.dwc_rec_type, target.c_str());
        reply.result = -1;
        return reply;
    }
    _wtc q = w;
    std::memset(q.res_id, 0, sizeof q.res_id);
    std::memset(q.dwc_pid, 0, sizeof q.dwc_pid);
    std::memset(q.dwc_windows_pid, 0, sizeof q.dwc_windows_pid);
    std::memset(q.dwc_dtsec, 0, sizeof q.dwc_dtsec);
    server_pad_name(q.dwc_node_name, target);
    queue_then_answer(q, AddFor::reply, 0, target, outcome);
    return reply;
}

void Session::queue_then_answer(const _wtc& rec, AddFor what, uint64_t ticket,
                                const std::string& target, Outcome* outcome) {
    core_.queue_later(rec, {id_, what, ticket, target});
    // The answer echoes the add's record: kept until then.
    pending_record_ = std::make_unique<_wtc>(wtc());
    pending_ = true;
    pending_command_ = request_.command;
    pending_mode_ = mode_;
    *outcome = Outcome::pending;
}

bool Session::on_sync_claimed(uint64_t ticket, bool committed, bool claimed) {
    if (ticket != sync_ticket_ || !sync_hold_ || !sync_claiming_) return true;
    sync_claiming_ = false;
    if (committed && claimed) {
        sync_recno_ = 0;  // gone with the claim
        take_over_sync("the engine did not answer the sync within 30 s");
    } else if (committed) {
        sync_taken_ = true;
    }
    // A failed commit: the next delivery claims the request again.
    return on_wake();
}

bool Session::on_added(long recno) {
    if (!pending_) return true;
    pending_ = false;
    if (pending_record_) wtc() = *pending_record_;
    pending_record_.reset();
    Reply reply;
    reply.result = recno > 0 ? recno : -1;
    reply.currency = recno > 0 ? recno : 0;
    if (recno <= 0)
        server_log("session %ld node %s: a %.2s for node %.15s could not be queued", id_,
                   node_.c_str(), wtc().dwc_rec_type, wtc().dwc_node_name);
    return answer_later(pending_command_, pending_mode_, reply);
}

// A node's record for the server's own node (see kForServer).
Session::Reply Session::for_server_node(const _wtc& w, Outcome* outcome) {
    Reply reply;
    reply.result = 1;
    const ForServerRow* row = for_server_row(w.dwc_rec_type);
    if (row && code_is(w.dwc_msg_destin, "BB")) {
        if (code_is(w.dwc_rec_type, "sA"))
            server_log("session %ld node %s: system alert for device %ld: %.30s", id_,
                       node_.c_str(), long(w.dwc_record_num), w.dwc_msg_buffer);
        else if (code_is(w.dwc_rec_type, "LD"))
            server_log("session %ld node %s: launch of the system message '%.30s' (hot key)", id_,
                       node_.c_str(), w.dwc_msg_buffer);
        if (row->what != ForServer::logged) return queue_for_engine(w, outcome);
    }
    if (!row && server_engine_takes(w.dwc_rec_type)) {
        const char* what = "command";
        for (const RefusalRow& r : kRefusals)
            if (code_is(w.dwc_rec_type, r.code)) what = r.what;
        server_log(
            "session %ld node %s: %s \"%.2s\" from a node refused: only the server's own "
            "tools may queue it",
            id_, node_.c_str(), what, w.dwc_rec_type);
        reply.result = -1;
        return reply;
    }
    // Reports: logged; nothing is queued, so records no one would ever take
    // cannot pile up.
    if (code_is(w.dwc_rec_type, "mC"))
        server_log("session %ld node %s: monitor answer for device %ld, flag %d", id_,
                   node_.c_str(), long(w.dwc_hard_recno), int(w.dwc_flag));
    else if (code_is(w.dwc_rec_type, "us"))
        server_log("session %ld node %s: device %ld is %s", id_, node_.c_str(),
                   long(w.dwc_hard_recno), w.dwc_flag == 1 ? "connected" : "not connected");
    else
        server_log("session %ld node %s: %.2s from %.2s to %.2s for the server's node", id_,
                   node_.c_str(), w.dwc_rec_type, w.dwc_msg_source, w.dwc_msg_destin);
    return reply;
}

// A record for the server's node (its engine or its input handling) keeps
// what the requester put in it (its process ids say where an answer goes)
// but not the node's system code: the store's records carry none.
Session::Reply Session::queue_for_engine(const _wtc& w, Outcome* outcome) {
    _wtc q = w;
    std::memset(q.res_id, 0, sizeof q.res_id);
    std::memset(q.dwc_dtsec, 0, sizeof q.dwc_dtsec);
    server_pad_name(q.dwc_node_name, ServerStore::kServerNodeName);
    queue_then_answer(q, AddFor::reply, 0, "", outcome);
    return Reply{};
}

// A node's sync for the command engine. The engine routes a user's
// deliveries by the " IP=" and names the node by the second node name: both
// are what this connection is, never what the node wrote.
_wtc Session::engine_sync_request(const _wtc& w) const {
    _wtc q = w;
    server_pad_name(q.dwc_return_node, node_);
    // The process ids the engine keeps for the node's devices are this
    // session's: the "ID" of its end names the same.
    q.dwc_return_pid = int32_t(pid_);
    q.dwc_return_windows_pid = int32_t(wpid_);
    // A node over the link syncs as a whole: the desktop client sends record
    // 0 (it names no single device), and the engine's record 0 would only
    // mark the devices and send none.
    q.dwc_record_num = -1;
    const std::string address = peer_.substr(0, peer_.rfind(':'));
    std::string text(q.dwc_msg_buffer, strnlen(q.dwc_msg_buffer, sizeof q.dwc_msg_buffer));
    for (size_t at = text.find(" IP="); at != std::string::npos; at = text.find(" IP=")) {
        const size_t end = text.find(' ', at + 4);
        text.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    text = " IP=" + address + text;
    text.resize(std::min(text.size(), sizeof q.dwc_msg_buffer - 1));
    std::memset(q.dwc_msg_buffer, 0, sizeof q.dwc_msg_buffer);
    std::memcpy(q.dwc_msg_buffer, text.data(), text.size());
    // As a record for the server's node is queued (see queue_for_engine).
    std::memset(q.res_id, 0, sizeof q.res_id);
    std::memset(q.dwc_dtsec, 0, sizeof q.dwc_dtsec);
    server_pad_name(q.dwc_node_name, ServerStore::kServerNodeName);
    return q;
}

// The engine is to have the node's sync: the node's other records wait for
// its answer from now on, while the request is written too.
uint64_t Session::engine_sync_queued() {
    sync_hold_ = true;
    sync_hold_since_ = platform::clock_monotonic_ms();
    sync_recno_ = 0;
    sync_taken_ = false;
    sync_claiming_ = false;
    // An engine still starting reads the request once ready: it is the
    // next generation's.
    const EngineState& engine = *core_.settings.engine;
    sync_generation_ = engine.generation + (engine.ready ? 0 : 1);
    return ++sync_ticket_;
}

bool Session::engine_sync_written(uint64_t ticket, long recno) {
    if (ticket != sync_ticket_ || !sync_hold_) return false;
    if (recno > 0) {
        sync_recno_ = recno;
        return true;
    }
    // Never written (the disk full, say): no engine will answer it, so the
    // server answers the node's sync itself, as for an engine that is gone.
    // The node gets its devices before the deliveries held for it go out;
    // a node left without its device list would drop each of them.
    take_over_sync("the node's sync could not be queued for the engine");
    return true;
}

Session::Reply Session::queue_engine_sync(const _wtc& w, Outcome* outcome) {
    server_log("session %ld node %s: sync requested, queued for the engine", id_, node_.c_str());
    const uint64_t ticket = engine_sync_queued();
    queue_then_answer(engine_sync_request(w), AddFor::engine_sync_reply, ticket, "", outcome);
    return Reply{};
}

bool Session::engine_alive() const {
    return core_.settings.engine && core_.settings.engine->alive;
}

// The engine will not answer the node's sync (it is gone, or did not answer
// in time): the server answers it, so that the node has its devices before
// the deliveries held for it go out. The request, when the engine has not
// taken it, leaves the queue: a later engine is given the node's sync anew.
void Session::take_over_sync(const char* why) {
    sync_hold_ = false;
    sync_claiming_ = false;
    if (sync_recno_ > 0) core_.remove_later(sync_recno_);
    sync_recno_ = 0;
    sync_generation_ = 0;
    // A request still being written goes once it is (another ticket).
    ++sync_ticket_;
    queue_sync();
    server_log("session %ld node %s: %s; the server answers the node's sync (%zu hardware records)",
               id_, node_.c_str(), why, sync_.size());
}

bool Session::on_engine_gone() {
    if (stage_ != Stage::serving || !sync_hold_ || engine_alive()) return false;
    take_over_sync("the engine is gone");
    return true;
}

// A new engine knows nothing of the node: it is to get the node's sync (its
// devices marked connected, its signs given what they show), and the
// node's deliveries wait for its answer again.
bool Session::new_engine_request(_wtc* request) {
    if (stage_ != Stage::serving || !last_sync_ || !engine_alive() ||
        !core_.settings.engine->ready || sync_generation_ == core_.settings.engine->generation)
        return false;
    if (sync_hold_ && sync_recno_ > 0) core_.remove_later(sync_recno_);
    server_log("session %ld node %s: a new engine; the node's sync goes to it", id_, node_.c_str());
    *request = engine_sync_request(*last_sync_);
    return true;
}

void Session::stamp(_wtc& w) {
    std::memcpy(w.res_id, request_res_id_, sizeof w.res_id);
    std::memcpy(w.dwc_pid, pid_text_, sizeof w.dwc_pid);
    std::memcpy(w.dwc_windows_pid, wpid_text_, sizeof w.dwc_windows_pid);
    server_pad_name(w.dwc_node_name, node_);
}

bool Session::deliver(const char* code, Reply* reply) {
    bool any = code[0] == ' ' || code[0] == '\0';
    if (sync_hold_) {
        const int64_t held_ms = platform::clock_monotonic_ms() - sync_hold_since_;
        // Past the first limit the request is claimed: the server answers
        // only once its removal found the request still queued. A read
        // would not do: an engine that has taken the request in a
        // transaction not yet committed answers it too.
        if (held_ms >= kSyncHoldMs && !sync_taken_ && !sync_claiming_ && sync_recno_ > 0 &&
            engine_alive()) {
            sync_claiming_ = true;
            core_.claim_later(sync_recno_, {id_, sync_ticket_});
        }
        if (!engine_alive()) {
            take_over_sync("the engine is gone");
        } else if (held_ms >= kSyncTakenHoldMs) {
            take_over_sync("the engine did not answer the sync within 120 s");
        } else if (held_ms >= kSyncHoldMs && !sync_taken_ && sync_recno_ <= 0 &&
                   !sync_claiming_) {
            take_over_sync("the engine did not answer the sync within 30 s");
        } else if (any) {
            code = "HS";
            any = false;
        } else if (!code_is(code, "HS")) {
            return false;
        }
    }
    for (auto it = sync_.begin(); it != sync_.end(); ++it) {
        if (!any && !code_is(it->dwc_rec_type, code)) continue;
        wtc() = *it;
        sync_.erase(it);
        stamp(wtc());
        reply->result = 1;
        reply->currency = 0;
        return true;
    }
    ServerQueued q;
    if (!core_.take_next(node_, any ? "" : code, &q)) return false;
    // The engine's closing "HS": the node has its device list again.
    if (sync_hold_ && code_is(q.rec.dwc_rec_type, "HS") && q.rec.dwc_flag == 0) {
        sync_hold_ = false;
        sync_recno_ = 0;
        server_log("session %ld node %s: the engine's sync is complete, held deliveries go out",
                   id_, node_.c_str());
    }
    wtc() = q.rec;
    stamp(wtc());
    inflight_ = q.recno;
    pos_[12] = q.recno;
    reply->result = q.recno;
    reply->currency = q.recno;
    return true;
}

// The answer goes out as the immediate one would have: the request's own
// numbers are still the session's (it read nothing since).
bool Session::answer_later(int command, int mode, const Reply& reply) {
    held_ = false;
    const int own_mode = mode_;
    mode_ = mode;
    install(nullptr, 0);
    lend();
    const bool ok = send_reply(command, reinterpret_cast<const unsigned char*>(&wtc()),
                               int(sizeof(_wtc)), reply);
    keep();
    uninstall();
    mode_ = own_mode;
    if (!ok) return false;
    core_.want_flush(id_);
    // A request that came while this one waited is served now.
    return in_.empty() || on_readable();
}

bool Session::on_wake() {
    if (!held_) return true;
    Reply reply;
    if (!deliver(hold_code_, &reply)) return true;
    return answer_later(KCMD_FINDV, mode_, reply);
}

bool Session::on_hold_end(uint64_t hold) {
    if (!held_ || hold != hold_number_) return true;
    Reply reply;
    if (!deliver(hold_code_, &reply)) fill_keep_alive();
    return answer_later(KCMD_FINDV, mode_, reply);
}

void Session::fill_keep_alive() {
    _wtc& w = wtc();
    std::memset(&w, 0, sizeof w);
    set_code(w.dwc_msg_destin, "BB");
    set_code(w.dwc_msg_source, "BB");
    set_code(w.dwc_rec_type, "BK");
    std::memcpy(w.dwc_priority, "998", 4);
    std::memcpy(w.dwc_dtsec, core_.now_dtsec(), sizeof w.dwc_dtsec);
    stamp(w);
}

// The node's hardware sync: one "HS" per device (add or update), then the
// closing "HS" with the count, then the lost-connection texts ("CS") when
// they are asked for. Held by the session and handed out first.
void Session::queue_sync() {
    sync_.clear();
    const std::vector<ServerDevice> devices = core_.store.devices_of(node_);
    long position = 0;
    for (const ServerDevice& d : devices) {
        _wtc hs{};
        set_code(hs.dwc_msg_destin, "BB");
        set_code(hs.dwc_msg_source, "BB");
        set_code(hs.dwc_rec_type, "HS");
        std::memcpy(hs.dwc_priority, "997", 4);
        datetime_now_dtsec(hs.dwc_dtsec);
        hs.dwc_flag = 73;
        hs.dwc_parent_recno = int32_t(d.recno);
        hs.dwc_record_num = int32_t(++position);
        _hard h = d.rec;
        server_pad_name(h.node_name, node_);
        std::memcpy(hs.dwc_msg_buffer, &h, sizeof h);
        sync_.push_back(hs);
    }
    _wtc end{};
    set_code(end.dwc_msg_destin, "BB");
    set_code(end.dwc_msg_source, "BB");
    set_code(end.dwc_rec_type, "HS");
    std::memcpy(end.dwc_priority, "997", 4);
    datetime_now_dtsec(end.dwc_dtsec);
    end.dwc_flag = 0;
    end.dwc_parent_recno = int32_t(devices.size());
    sync_.push_back(end);
    for (const _wtc& cs : server_lost_connection_records(devices)) sync_.push_back(cs);
}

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

// The loop: sockets, the file's change notices, the writer's commits, held
// polls' deadlines, time-outs.
class Loop {
  public:
    // Keys of the loop's own descriptors; sessions are keyed by their number.
    static constexpr uint64_t kListen = ~uint64_t(0), kStop = ~uint64_t(1), kWake = ~uint64_t(2),
                              kClock = ~uint64_t(3), kEngine = ~uint64_t(4),
                              kWritten = ~uint64_t(5);

    Loop(Core& core, int listen_fd, int wake_fd, int written_fd, int clock_fd, int epoll_fd)
        : core_(core),
          listen_fd_(listen_fd),
          wake_fd_(wake_fd),
          written_fd_(written_fd),
          clock_fd_(clock_fd),
          ep_(epoll_fd) {}

    void run();
    void close_all();

  private:
    void accept_clients();
    void flush_answers();
    void end(Session* s, const char* why);
    void watch_writes(Session* s);
    void wake_nodes();
    void engine_changed();
    void written();
    void end_holds(int64_t now);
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

// EPOLLOUT only while bytes wait that may go: an answer is normally sent
// whole at the end of its round, so most answers cost no change of the watch.
void Loop::watch_writes(Session* s) {
    const bool want = s->wants_write() && s->awaiting() <= core_.committed();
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

void Loop::wake_nodes() {
    for (const std::string& node : core_.take_woken()) {
        const std::vector<Session*>* list = core_.sessions_of(node);
        if (!list) continue;
        // A copy: answering a poll can end its session.
        const std::vector<Session*> held(list->begin(), list->end());
        for (Session* s : held)
            if (s->held() && !s->on_wake()) end(s, nullptr);
    }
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
    }
    core_.commit_over();
}

void Loop::end_holds(int64_t now) {
    auto& holds = core_.holds();
    while (!holds.empty() && holds.front().deadline <= now) {
        const Core::HoldEntry e = holds.front();
        holds.pop_front();
        Session* s = session(e.session);
        if (s && !s->on_hold_end(e.hold)) end(s, nullptr);
    }
}

// Once a second: clients that did not identify themselves in time, clients
// silent (or not reading) past the idle time-out.
void Loop::sweep(int64_t now) {
    if (now < next_sweep_) return;
    next_sweep_ = now + 1000;
    // A server whose watcher cannot read the file sees records of other
    // processes within a second.
    if (core_.watch_blind) core_.check_file();
    // The path must still name the file the server opened: records queued
    // in a file made anew under that name would reach no node of this
    // server, so a deleted or replaced database ends it.
    const DatabaseIdentity named = database_identity(core_.settings.db_path);
    if (!named.known || named.device != core_.identity.device ||
        named.inode != core_.identity.inode)
        core_.lost = named.known ? "replaced by another file" : "deleted";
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
    if (core_.has_woken()) return 0;
    int64_t until = next_sweep_;
    if (accept_resume_at_) until = std::min(until, accept_resume_at_);
    if (!core_.holds().empty()) until = std::min(until, core_.holds().front().deadline);
    const int64_t rows = core_.rows_pending() ? 250 : 1000;
    return int(std::clamp<int64_t>(until - now, 0, rows));
}

// A round answers the held polls that are due before it serves what came
// (a round of many requests must not make a due hold wait for all of them),
// and again after; it takes at most kRoundEvents events, so a busy loop
// looks at its holds often.
constexpr int kRoundEvents = 128;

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
        end_holds(platform::clock_monotonic_ms());
        flush_answers();
        bool stop = false;
        for (int i = 0; i < n; ++i) {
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
            }
        }
        if (stop) break;
        const int64_t now = platform::clock_monotonic_ms();
        wake_nodes();
        end_holds(now);
        sweep(now);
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
void Loop::close_all() {
    std::vector<Session*> all;
    for (auto& [id, s] : sessions_) all.push_back(s.get());
    for (Session* s : all) end(s, nullptr);
    core_.commit_round(true);
    core_.writer.stop();
    core_.take_written();
    core_.take_flushes();
    ended_.clear();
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

int server_run(const ServerSettings& settings, int stop_fd) {
    raise_descriptor_limit(settings);
    auto core = std::make_unique<Core>(settings);
    std::string error;
    if (!core->store.open(settings.db_path, &error, ServerStore::Open::existing)) {
        server_log("%s", error.c_str());
        return 1;
    }
    core->identity = database_identity(settings.db_path);
    core->store.sessions_clear();
    int port = 0;
    const int listen_fd = open_listener(settings, &port);
    if (listen_fd < 0) return 1;
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    const int written_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The watcher's news, and its stop.
    const int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int watch_stop_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The loop's own time-outs follow the clock seam: a test's fake clock
    // wakes it when it moves.
    const int clock_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (ep < 0 || written_fd < 0 || wake_fd < 0 || watch_stop_fd < 0 || clock_fd < 0 ||
        !core->writer.start(settings.db_path, written_fd, settings.write_hook, &error)) {
        server_log("cannot start the event loop: %s",
                   error.empty() ? std::strerror(errno) : error.c_str());
        for (int fd : {ep, written_fd, wake_fd, watch_stop_fd, clock_fd, listen_fd})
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
    if (settings.engine) add(settings.engine->notify_fd, Loop::kEngine);
    platform::clock_watch(clock_fd);
    // The log is written by a thread of its own while the loop runs.
    server_log_start_writer();
    server_log("tgserver %s listening on %s:%d, database %s", kTalvikSoftwareVersion,
               settings.listen_address.c_str(), port, settings.db_path.c_str());
    if (settings.listening_port) *settings.listening_port = port;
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
        if (!core->lost.empty())
            server_log(
                "the database %s was %s while the server ran: the server stops (a new file "
                "under that name is another system; start serve on it anew)",
                settings.db_path.c_str(), core->lost.c_str());
        server_log("tgserver stopping");
        core->stopping = true;
        ::close(listen_fd);
        loop.close_all();
    }
    const uint64_t one = 1;
    if (write(watch_stop_fd, &one, sizeof one) < 0) {
        // The counter is full: the stop is pending anyway.
    }
    watcher.join();
    platform::clock_unwatch(clock_fd);
    for (int fd : {ep, written_fd, wake_fd, watch_stop_fd, clock_fd}) ::close(fd);
    const bool lost = !core->lost.empty();
    if (!lost) core->store.sessions_clear();
    core->store.close();
    server_log("tgserver stopped");
    server_log_stop_writer();
    return lost ? 1 : 0;
}
