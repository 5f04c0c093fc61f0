// What all of serve's sessions share (server.cpp tells how the server works):
// the nodes' queues as the loop knows them, the records in flight, the
// round's writes for the writer thread, the held polls' timers and the
// client of each node. It is kept apart from the session and the loop so
// that each can be read on its own: a session asks the core for its node's
// next record and queues its writes there, and the loop hands the core's
// finished commits back to the sessions that wait for them. Everything here
// runs on the loop's thread.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "database/records/hardware_record.h"
#include "database/records/syspa_record.h"
#include "database/records/wtc_record.h"
#include "server/database_file.h"
#include "server/file_guard.h"
#include "server/server.h"
#include "server/store.h"
#include "server/store_writer.h"

namespace server_detail {

class Session;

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

// What the sessions share; everything runs on the loop's thread.
class Core {
  public:
    explicit Core(const ServerSettings& s) : settings(s) { open_->id = ++batch_counter_; }

    const ServerSettings settings;
    ServerStore store;
    StoreWriter writer;
    std::atomic<bool> stopping{false};
    std::atomic<bool> watch_blind{false};  // the watcher could not open the file
    FileGuard guard;                       // its looks at the database file (file_guard.h)
    int guard_fd = -1;                     // counted once the guard has a verdict
    std::string lost;                      // why the server ends: what became of its file
    bool overwritten = false;              // ...another file, or an earlier copy, over it
    bool damaged = false;                  // ...cut short or malformed
    // The address every connection reaches when the listener has one of
    // its own (the loopback by default); empty when it listens on every
    // address, where each connection's socket is asked.
    std::string own_address;
    std::string scratch;  // one request's message text, reused
    // What a session reads from its socket, and the answers it makes, while
    // it has nothing of its own left over (Session::on_readable,
    // Session::install): one room each for every session.
    std::string read_room;
    std::string answer_room;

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
    // Where a delivery finds the node's next record (take_next), kept for
    // every delivery: each made a 6 kB record of its own, zeroed, and copied
    // the record found into it.
    ServerQueued& found() { return *found_; }
    // The system-parameter record a session starts with: read from the file
    // when first needed after another connection committed; the record read
    // last while a read fails.
    const _syspa& syspa();
    // The first read of the system-parameter record, before any node
    // connects: false when it fails, and there is then no record read
    // before to give the nodes in its place (serve does not start).
    bool read_syspa_first();

    // ---- the node list ----
    // Whether the node is on the node list. The list is kept in memory and
    // checked against the file's change count once a round, at the round's
    // first identification: every identification of the round reached the
    // socket before the loop's wait returned, so one that follows a change
    // the operator's command has returned from is checked against the
    // changed list (a removed node is never admitted, an added one at once).
    // Where the count cannot be read each name is looked up in the file.
    // False too, with *unread set when given, when the list could not be read.
    bool node_listed(const std::string& node, bool* unread = nullptr);

    // ---- the nodes' queues ----
    // Whether the node may have records queued (false: it has none).
    bool may_have(const std::string& node) const { return pending_.count(node) != 0; }
    void no_more(const std::string& node) { pending_.erase(node); }
    // A record for the node was queued: its held polls are answered.
    void queued_for(const std::string& node) {
        pending_.insert(node);
        woken_.insert(node);
    }
    // Records of other processes: what the file holds beyond the last seen,
    // at most settings.look_records of them a round.
    void check_file();
    // A look that read its most goes on from where it stopped (look_on),
    // in the rounds after, which wait for nothing meanwhile.
    bool look_goes_on() const { return look_from_ > 0; }
    void look_on();
    // The last check_file could not read the file.
    bool check_again() const { return check_again_; }
    void start_queue();
    bool has_woken() const { return !woken_.empty(); }
    // Up to `most` of the nodes whose held polls a record may answer; the
    // others stay for the next rounds.
    std::vector<std::string> take_woken(size_t most);

    // ---- delivery ----
    // The node's next record not already in flight, marked in flight; with
    // `ids`, one that names other process ids is passed over.
    bool take_next(const std::string& node, const char* code, ServerQueued* out,
                   const ServerProcessIds* ids = nullptr);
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
    void queue_later(const _wtc& rec, AddWaiter waiter);
    // A batch the loop is done with (after take_written) serves a later
    // round, its lists' room kept: a few are kept, the rest freed.
    void recycle(std::unique_ptr<WriteBatch> batch);
    // The end of a loop round: its writes go to the writer in one batch; the
    // session rows join a batch that commits anyway, and make one of their
    // own at most four times a second (a connect storm costs no commit per
    // client).
    void commit_round(bool all = false);
    // A batch whose commit is over, and who waits for its added records.
    struct Written {
        std::unique_ptr<WriteBatch> batch;
        std::vector<AddWaiter> waiters;
        std::vector<Claim> claims;  // per claim of the batch
    };
    // The batches the writer is done with: their removed records leave the
    // in-flight set; a batch that could not be committed leaves its records
    // queued, and the file is read again for whom they are.
    std::vector<Written> take_written();
    // The last batch whose commit is over (answers that wait for a later
    // one stay unsent).
    uint64_t committed() const { return committed_; }
    bool rows_pending() const { return !started_.empty() || !ended_.empty(); }
    void session_started(ServerSessionRow row) { started_.push_back(std::move(row)); }
    void session_ended(long session);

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

    // ---- the client of each node ----
    // A node has one client: the session that takes its whole sync and
    // polls for its records, and only that one takes them, so the answer to
    // a sync goes to the session that asked. Another session of the node
    // may queue records (a hot key's command tool connects as the node to
    // ask for a launch) but not take them. A session becomes the client at
    // its first sync or poll: it is refused (false) while the node's client
    // still answers (Session::answers), two clients given one node name
    // would otherwise take each other's records; a client that no longer
    // answers gives way to it (its session is ended by the loop, without
    // telling the engine that the node went: its new client syncs at once).
    Session* client_of(const std::string& node) const;
    bool claim_node(Session* s, int64_t now);
    // The session ends; when it is the node's client the node has none.
    void leave_node(Session* s);
    // The clients that gave way since the last call, for the loop to end.
    std::vector<long> take_replaced();

    long next_session() { return ++session_counter_; }

    // What a session could not send when it made it goes out at the end of
    // the round or once its socket takes more, and a record that follows a
    // confirmed one once that one's removal is committed: a server killed
    // after answering has at most one record of a node out and queued.
    void want_flush(long session) { to_flush_.push_back(session); }
    std::vector<long> take_flushes();
    // A session whose answer waits for a commit; flushed when one is over.
    void wait_for_commit(long session) { after_commit_.push_back(session); }
    void commit_over();

    // The time stamp of a keep-alive: formatted once a second, not once a poll.
    const char* now_dtsec();
    // Whether the first packet announces HTTPS (its marker file): looked at
    // once a second, not at every connection.
    bool https_marked();
    // The server's process id, which every session's first packet names.
    long process_id() const { return process_id_; }

  private:
    std::unique_ptr<Records> records_ = std::make_unique<Records>();
    std::unique_ptr<ServerQueued> found_ = std::make_unique<ServerQueued>();
    std::unordered_set<std::string> nodes_;
    int64_t nodes_count_ = -1;      // the change count nodes_ was read after (-1: not read)
    uint64_t round_ = 0;            // counted by commit_round
    uint64_t nodes_checked_ = ~uint64_t(0);  // the round the count was last read in
    _syspa syspa_{};
    bool syspa_valid_ = false;
    std::vector<long> to_flush_;
    std::vector<long> after_commit_;
    std::unordered_set<std::string> pending_;
    std::unordered_set<std::string> woken_;
    long last_recno_ = 0;
    // Where a look that read its most goes on; 0 when it read to the end.
    long look_from_ = 0;
    bool check_again_ = false;
    // A look's read: a fresh one starts from the last record seen and lets
    // the copies of the last look go; one that goes on keeps them (it is
    // the same look, cut into rounds).
    void look(bool fresh);
    // The records check_file read whole, kept until its next look: the
    // deliveries take them from here while the file's index still shows
    // each queued, so a fan-out reads each record once, also for the nodes
    // whose polls the loop reads rounds later (at ten thousand nodes,
    // thousands are between a keep-alive and their next poll at any time).
    // The loop acts on the file as its last look read it: every commit of
    // another connection (a program's, the engine's, serve's own writer's)
    // brings a new look, which reads anew and keeps no copy that commit
    // could have made stale.
    ServerRecordCopies copies_;
    void count_reads() {
        if (settings.stats) settings.stats->record_reads = store.records_read();
    }
    std::set<long> inflight_;
    std::unique_ptr<WriteBatch> open_ = std::make_unique<WriteBatch>();
    std::vector<std::unique_ptr<WriteBatch>> spare_batches_;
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
    std::unordered_map<std::string, Session*> client_of_;
    std::vector<long> replaced_;
    long session_counter_ = 0;
    char dtsec_[12] = "";
    long dtsec_second_ = -1;
    bool https_ = false;
    long https_second_ = -1;
    long process_id_ = long(getpid());
};

}  // namespace server_detail
