// The shared core of serve's sessions (see server_core.h): the bodies of its
// longer members, in the order the class declares them.
#include "server/server_core.h"

#include <algorithm>

#include "database/link/handshake.h"
#include "foundation/datetime.h"
#include "platform/clock.h"
#include "server/server_log.h"
#include "server/server_session.h"

namespace server_detail {

// ---- the records of the request being served ----

// A read that failed leaves the record last read (a node is never given
// the zeros of a failed read for its system parameters) and is made again
// at the next use.
const _syspa& Core::syspa() {
    if (!syspa_valid_) syspa_valid_ = store.syspa(&syspa_);
    return syspa_;
}

bool Core::read_syspa_first() {
    syspa_valid_ = store.syspa(&syspa_);
    return syspa_valid_;
}

// ---- the node list ----

bool Core::node_listed(const std::string& node, bool* unread) {
    if (unread) *unread = false;
    if (nodes_checked_ != round_) {
        nodes_checked_ = round_;
        const int64_t count = store.node_changes();
        if (count < 0) {
            nodes_count_ = -1;
        } else if (count != nodes_count_) {
            // Read after the count: a change meanwhile moves the count again
            // and the next round reads the list once more.
            std::vector<std::string> names;
            if (store.node_names(&names)) {
                nodes_.clear();
                nodes_.insert(names.begin(), names.end());
                nodes_count_ = count;
            } else {
                nodes_count_ = -1;
            }
        }
    }
    if (nodes_count_ < 0) return store.node_known(node, unread);
    return nodes_.count(node) != 0;
}

// ---- the nodes' queues ----

void Core::check_file() {
    look(true);
}

void Core::look_on() {
    if (look_from_ > 0) look(false);
}

// A look at ten thousand new records (a fan-out) read them all in one go
// and held every due poll of the round behind it; it reads
// settings.look_records a round and goes on in the next, so the holds and
// the sockets take turns with it. The records it has not read yet are no
// different from records queued a moment later: their nodes' polls are
// answered when the look reaches them. A look reads the records whole for
// the nodes whose polls follow (see copies_), some 10 us each: at 512 a
// round a fan-out's keep-alives came 10-15 ms late quiet and 30-200 ms
// beside busy processes, the nodes' polls waiting unread behind the round;
// at 64 they come 3-4 ms and 10-30 ms late, and the fan-out takes about as
// long. What it costs: a record queued behind a fan-out waits for the look
// to reach it, some 0.1 s at ten thousand.
void Core::look(bool fresh) {
    syspa_valid_ = false;
    // The copies of the last look go with it (see copies_).
    if (fresh) copies_.clear();
    if (settings.stats) ++settings.stats->file_checks;
    std::vector<std::pair<long, std::string>> found;
    const size_t most = size_t(std::max(1, settings.look_records));
    // A fresh look while one goes on starts where that one stopped: what it
    // read before is marked already.
    const long from = std::max(last_recno_, look_from_);
    long read_to = from;
    // A read that failed is tried again at the next sweep: the nodes it
    // would have marked are not looked for otherwise.
    // The records of nodes that have a client are read whole with their
    // heads: their polls take them in this round (see copies_).
    const long reads_before = store.records_read();
    check_again_ = !store.queued_since(
        from, &found, [this](const std::string& node) { return client_of_.count(node) != 0; },
        &copies_, most, &read_to);
    const long read = store.records_read() - reads_before;
    if (settings.stats && read > settings.stats->most_records_a_look)
        settings.stats->most_records_a_look = read;
    count_reads();
    // A read that failed may have met a file damaged or cut short: the
    // guard looks at its bytes at once.
    if (check_again_) {
        look_from_ = 0;
        guard.poke();
        return;
    }
    for (const auto& [recno, node] : found) {
        if (recno > last_recno_) last_recno_ = recno;
        queued_for(node);
    }
    look_from_ = size_t(read) >= most ? read_to : 0;
}

void Core::start_queue() {
    last_recno_ = 0;
    look_from_ = 0;
    // No node is connected yet: the whole queue is read at once.
    check_file();
    while (look_goes_on()) look_on();
    woken_.clear();
}

std::vector<std::string> Core::take_woken(size_t most) {
    std::vector<std::string> out;
    for (auto it = woken_.begin(); it != woken_.end() && out.size() < most;) {
        out.push_back(std::move(woken_.extract(it++).value()));
    }
    return out;
}

// ---- delivery ----

bool Core::take_next(const std::string& node, const char* code, ServerQueued* out,
                     const ServerProcessIds* ids) {
    if (!may_have(node)) return false;
    if (settings.stats) ++settings.stats->queue_finds;
    bool more = true;
    bool failed = false;
    const bool found = store.next_for(node, code, inflight_, out, ids, &more, &copies_, &failed);
    count_reads();
    // A read that failed is no empty queue: the node stays marked, and its
    // next delivery (the held poll's end, its next poll) looks again.
    if (failed) return false;
    if (!found) {
        // Nothing for any code: the node's queue is empty of what is
        // not in flight; a record that comes back re-marks it.
        if (!code[0] || code[0] == ' ') no_more(node);
        return false;
    }
    inflight_.insert(out->recno);
    // The one found was the node's last: its next poll needs no find. A
    // record queued for the node after this read has a number past every
    // one read so far, so the file's check marks the node again (and wakes
    // its held polls); one handed back (a session gone before confirming
    // it, a commit that failed) re-marks it too.
    if (!more) no_more(node);
    return true;
}

// ---- the round's writes ----

namespace {
// Batches kept for later rounds: those of the rounds that wait for a busy
// writer. A batch's room for added records is made for a whole round at its
// first add (a round serves at most kRoundEvents requests, each adding at
// most one record); room beyond kKeptAdds (an engine's start queues a sync
// for every node in one round) is not kept.
constexpr size_t kSpareBatches = 16;
constexpr size_t kRoundAdds = 160;
constexpr size_t kKeptAdds = 256;
}  // namespace

void Core::queue_later(const _wtc& rec, AddWaiter waiter) {
    if (open_->adds.capacity() == 0) open_->adds.reserve(kRoundAdds);
    if (rec.dwc_dtsec[0] && rec.dwc_dtsec[0] != ' ') {
        open_->adds.emplace_back(rec);
    } else {
        _wtc stamped = rec;
        server_stamp_queued(stamped);
        open_->adds.emplace_back(stamped);
    }
    open_waiters_.push_back(std::move(waiter));
}

void Core::recycle(std::unique_ptr<WriteBatch> batch) {
    if (!batch || spare_batches_.size() >= kSpareBatches) return;
    if (batch->adds.capacity() > kKeptAdds) std::vector<PackedRecord>().swap(batch->adds);
    batch->clear();
    spare_batches_.push_back(std::move(batch));
}

void Core::commit_round(bool all) {
    ++round_;
    const int64_t now = platform::clock_monotonic_ms();
    // Rows alone make a commit at most four times a second; a round that
    // commits anyway takes them along at no cost, so that a node's row is on
    // the file before anything the node asked for is: a node that has synced
    // is listed as connected (by `nodes`, and to `node remove` and `launch`).
    if ((all || !open_->empty() || now - sessions_written_at_ >= 250) &&
        (!started_.empty() || !ended_.empty())) {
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
    if (spare_batches_.empty()) {
        open_ = std::make_unique<WriteBatch>();
    } else {
        open_ = std::move(spare_batches_.back());
        spare_batches_.pop_back();
    }
    open_->id = ++batch_counter_;
}

std::vector<Core::Written> Core::take_written() {
    std::vector<Written> out;
    for (std::unique_ptr<WriteBatch>& b : writer.take_done()) {
        for (long recno : b->removals) inflight_.erase(recno);
        if (!b->committed) guard.poke();  // see check_file
        if (!b->committed && !b->removals.empty()) {
            last_recno_ = 0;
            look_from_ = 0;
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

void Core::session_ended(long session) {
    // A row not yet handed to the writer needs no removal.
    for (auto it = started_.begin(); it != started_.end(); ++it)
        if (it->session == session) {
            started_.erase(it);
            return;
        }
    ended_.push_back(session);
}

// ---- the client of each node ----

Session* Core::client_of(const std::string& node) const {
    auto it = client_of_.find(node);
    return it == client_of_.end() ? nullptr : it->second;
}

bool Core::claim_node(Session* s, int64_t now) {
    Session*& client = client_of_[s->node()];
    if (client == s) return true;
    if (client && client->answers(now)) return false;
    if (client) replaced_.push_back(client->id());
    client = s;
    return true;
}

void Core::leave_node(Session* s) {
    auto it = client_of_.find(s->node());
    if (it != client_of_.end() && it->second == s) client_of_.erase(it);
}

std::vector<long> Core::take_replaced() {
    std::vector<long> out;
    out.swap(replaced_);
    return out;
}

std::vector<long> Core::take_flushes() {
    std::vector<long> out;
    out.swap(to_flush_);
    return out;
}

void Core::commit_over() {
    to_flush_.insert(to_flush_.end(), after_commit_.begin(), after_commit_.end());
    after_commit_.clear();
}

const char* Core::now_dtsec() {
    const long second = long(platform::clock_time());
    if (second != dtsec_second_) {
        datetime_now_dtsec(dtsec_);
        dtsec_second_ = second;
    }
    return dtsec_;
}

bool Core::https_marked() {
    const long second = long(platform::clock_time());
    if (second != https_second_) {
        https_ = talvik_server_https_marked();
        https_second_ = second;
    }
    return https_;
}

}  // namespace server_detail
