// A session's work-queue requests (see server_session.h): the tables a
// node reads, what a node may queue and for whom, the deliveries of its
// records, its held poll and keep-alive, and its whole sync, answered by the
// engine while one runs (the node's other records held until then) or by the
// server itself. Reading and answering the requests on the connection is in
// server_session.cpp.
#include "server/server_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/loop/server_engine_codes.h"
#include "database/link/request.h"
#include "database/tables/core/table_support.h"
#include "database/tables/system/wtc.h"
#include "foundation/datetime.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "server/engine_child.h"
#include "server/lost_connection.h"
#include "server/server_log.h"
#include "server/store.h"

namespace server_detail {

namespace {

// How long a node's records wait behind the engine's answer to its whole
// sync at most: a dead engine must not hold its alerts for ever. An engine
// that has taken the request (it is off the queue) is answering it: the
// server's own answer would be followed by the engine's, and the node would
// build its device list twice, so such an engine is given longer.
constexpr int64_t kSyncHoldMs = 30000;
constexpr int64_t kSyncTakenHoldMs = 120000;

// A node whose sync the engine is answering gets nothing else meanwhile: its
// idle poll is held this long before the keep-alive, not one hold. After a
// restart ten thousand nodes sync at once, and a keep-alive for each of them
// every second, for as long as the engine took to answer them all, was work
// that told the nodes nothing.
// At most half the receive time-out the nodes were told, so that no node
// takes its link for broken while it waits.
constexpr int64_t kSyncPollHoldMs = 5000;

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

}  // namespace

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
            if (!claim()) {
                *outcome = Outcome::drop;
                return reply;
            }
            std::memcpy(hold_code_, w.dwc_rec_type, 3);
            if (deliver(hold_code_, &reply)) return reply;
            if (core_.stopping) {
                *outcome = Outcome::drop;
                return reply;
            }
            held_ = true;
            held_since_ = platform::clock_monotonic_ms();
            hold_number_ = core_.hold(id_, held_since_ + core_.settings.hold_ms);
            if (core_.settings.stats) ++core_.settings.stats->polls_held;
            *outcome = Outcome::held;
            return reply;
        }
        case KCMD_FIND:
        case KCMD_FINDR:
        case KCMD_READ: {
            // The busy find: the next record, without waiting.
            if (!claim()) {
                *outcome = Outcome::drop;
                return reply;
            }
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
    // A sync is the node's client's, as its records are.
    if (code_is(w.dwc_rec_type, "SY") && !claim()) {
        *outcome = Outcome::drop;
        return reply;
    }
    // A node's whole sync goes to the engine, which knows what its signs
    // show; the sync of one device the node reopened is answered here with
    // the node's records, from which the node rebuilds that device.
    if (code_is(w.dwc_rec_type, "SY") && w.dwc_record_num <= 0) {
        last_sync_ = PackedRecord(w);
        if (engine_alive()) return queue_engine_sync(w, outcome);
        sync_generation_ = 0;
    }
    if (code_is(w.dwc_rec_type, "SY")) {
        if (queue_sync())
            server_log("session %ld node %s: sync requested, %zu hardware records", id_,
                       node_.c_str(), sync_.size());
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
    pending_record_ = PackedRecord(wtc());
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
    pending_record_.unpack(&wtc());
    pending_record_ = PackedRecord();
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
        else if (code_is(w.dwc_rec_type, "LD")) {
            // A hot key for a message that is not there is the node's
            // failure to hear of: its add fails, and the log names the
            // message, instead of a launch the engine drops unseen.
            const std::string name = field_text(w.dwc_msg_buffer, 31);
            if (core_.store.system_message_missing(name)) {
                server_log(
                    "session %ld node %s: hot key launch refused: no message SYSTEM.DEFAULT/%s",
                    id_, node_.c_str(), name.c_str());
                reply.result = -1;
                return reply;
            }
            server_log("session %ld node %s: launch of the system message '%.30s' (hot key)", id_,
                       node_.c_str(), w.dwc_msg_buffer);
        }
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
    if (stage_ != Stage::serving || last_sync_.empty() || !engine_alive() ||
        !core_.settings.engine->ready || sync_generation_ == core_.settings.engine->generation)
        return false;
    if (sync_hold_ && sync_recno_ > 0) core_.remove_later(sync_recno_);
    server_log("session %ld node %s: a new engine; the node's sync goes to it", id_, node_.c_str());
    _wtc last;
    last_sync_.unpack(&last);
    *request = engine_sync_request(last);
    return true;
}

void Session::stamp(_wtc& w) {
    std::memcpy(w.res_id, request_res_id_, sizeof w.res_id);
    std::memcpy(w.dwc_pid, pid_text_, sizeof w.dwc_pid);
    std::memcpy(w.dwc_windows_pid, wpid_text_, sizeof w.dwc_windows_pid);
    server_pad_name(w.dwc_node_name, node_);
}

bool Session::deliver(const char* code, Reply* reply) {
    // Only the node's client takes its records (Core::client_of).
    if (core_.client_of(node_) != this || !deliver_record(code, reply)) return false;
    // The answer carrying it begins where the output ends now: it waits for
    // the commit that removes the node's last confirmed record (flush).
    if (record_at_ == kNoRecord) record_at_ = output_size();
    return true;
}

bool Session::deliver_record(const char* code, Reply* reply) {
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
    if (sync_unread_ && !queue_sync()) return false;
    for (auto it = sync_.begin(); it != sync_.end(); ++it) {
        if (!any && !code_is(it->dwc_rec_type, code)) continue;
        wtc() = *it;
        sync_.erase(it);
        stamp(wtc());
        reply->result = 1;
        reply->currency = 0;
        return true;
    }
    // While the node waits for the engine's answer to its sync, an "HS" that
    // names other process ids answers the sync of an earlier connection of
    // the node, one that went away before its answer came: taken as this
    // sync's answer, the node would build its device list from it, and
    // again from its own answer. It is passed over; the engine removes it
    // when it takes this sync (a sync clears the node's stale records).
    // The ids as the engine stamps its answer: those of the request
    // (engine_sync_request), 32-bit.
    ServerProcessIds own;
    if (sync_hold_) {
        wtc_format_pid(own.pid, sizeof own.pid, long(int32_t(pid_)));
        wtc_format_pid(own.windows_pid, sizeof own.windows_pid, long(int32_t(wpid_)));
    }
    ServerQueued& q = core_.found();
    if (!core_.take_next(node_, any ? "" : code, &q, sync_hold_ ? &own : nullptr)) return false;
    // The engine's closing "HS": the node has its device list again.
    if (sync_hold_ && code_is(q.rec.dwc_rec_type, "HS") && q.rec.dwc_flag == 0) {
        sync_hold_ = false;
        sync_recno_ = 0;
        server_log("session %ld node %s: the engine's sync is complete, held deliveries go out",
                   id_, node_.c_str());
    }
    wtc() = q.rec;
    stamp(wtc());
    // A "pS" carries the system parameters as the file holds them now, not
    // the copy the session kept of the last ones it was given.
    if (code_is(q.rec.dwc_rec_type, "pS")) {
        core_.records().syspa = core_.syspa();
        if (syspa_) *syspa_ = core_.records().syspa;
    }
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
    // deliver also sees to the sync's time limits, once a hold as before.
    if (!deliver(hold_code_, &reply)) {
        const int64_t now = platform::clock_monotonic_ms();
        const int64_t longest =
            std::min<int64_t>(kSyncPollHoldMs, int64_t(core_.settings.recv_timeout) * 500);
        if (sync_hold_ && now - held_since_ < longest) {
            hold_number_ = core_.hold(id_, now + core_.settings.hold_ms);
            return true;
        }
        fill_keep_alive();
    }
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
// they are asked for. Held by the session and handed out first. The node
// takes the closing record's list as its whole device list: a list that a
// failed read cut short is never sent; the sync waits (sync_unread_).
bool Session::queue_sync() {
    sync_.clear();
    std::vector<ServerDevice> devices;
    sync_unread_ = !core_.store.devices_of(node_, &devices);
    if (sync_unread_) {
        server_log("session %ld node %s: the node's devices could not be read; its sync is "
                   "answered once they can be",
                   id_, node_.c_str());
        return false;
    }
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
    return true;
}

}  // namespace server_detail
