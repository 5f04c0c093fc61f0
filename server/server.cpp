// The server's listener, its sessions and the watch for new work-queue records.
//
// One thread per client session. The link's state (head, byte reader,
// link-failed flag, request numbers) belongs to the thread, so each session
// runs the library's own server halves on its connection, given as its
// standard input and output (tio_stdin_fd, tio_stdout_fd).
//
// A poll for the node's next record that finds nothing is held for about a
// second and then answered with a keep-alive "BK". A record queued while the
// poll is held is answered at once: records queued by this process wake the
// held polls directly, and a watcher thread checks SQLite's data_version every
// few milliseconds to see records that the operator's command (another
// process) committed to the file.
//
// A delivered record stays on the queue, marked as in flight for the
// session, until that session's next request shows that the client read the
// reply; only then is it removed. A client that drops before that leaves the
// record queued for its next connection.
#include "server/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "database/link/handshake.h"
#include "database/link/link_state.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/link/scrambler.h"
#include "database/link/text_record.h"
#include "database/link/tio.h"
#include "database/tables/key_defs.h"
#include "database/tables/table_support.h"
#include "database/tables/wtc.h"
#include "foundation/datetime.h"
#include "foundation/system.h"
#include "platform/clock.h"
#include "server/lost_connection.h"
#include "server/server_log.h"
#include "server/store.h"

namespace {

// What the sessions share.
class Core {
  public:
    explicit Core(const ServerSettings& s) : settings(s) {}

    const ServerSettings settings;
    ServerStore store;
    std::atomic<bool> stopping{false};

    // ---- new-record wake-ups ----
    uint64_t generation() {
        std::lock_guard<std::mutex> lock(wake_mutex_);
        return generation_;
    }
    void wake_all() {
        {
            std::lock_guard<std::mutex> lock(wake_mutex_);
            ++generation_;
        }
        wake_cv_.notify_all();
    }
    // Waits until the generation moves past seen, the deadline (monotonic
    // milliseconds of the clock seam), or a stop.
    void wait_change(uint64_t seen, int64_t deadline_ms) {
        std::unique_lock<std::mutex> lock(wake_mutex_);
        wake_cv_.wait_for(lock, std::chrono::milliseconds(platform::clock_remaining_ms(deadline_ms)),
                          [&] { return generation_ != seen || stopping.load(); });
    }

    // ---- delivery ----
    // The node's next record not already in flight, marked in flight.
    bool take_next(const std::string& node, const char* code, ServerQueued* out) {
        std::lock_guard<std::mutex> lock(inflight_mutex_);
        if (!store.next_for(node, code, inflight_, out)) return false;
        inflight_.insert(out->recno);
        return true;
    }
    // The client has read the record: it leaves the queue.
    void delivered(long recno) {
        std::lock_guard<std::mutex> lock(inflight_mutex_);
        if (!store.remove(recno))
            server_log("work queue: record %ld was already gone when its delivery completed",
                       recno);
        inflight_.erase(recno);
    }
    // The client went away without reading it: it stays queued.
    void undelivered(long recno) {
        {
            std::lock_guard<std::mutex> lock(inflight_mutex_);
            inflight_.erase(recno);
        }
        wake_all();
    }

    long next_session() { return ++session_counter_; }

  private:
    std::mutex wake_mutex_;
    std::condition_variable wake_cv_;
    uint64_t generation_ = 0;
    std::mutex inflight_mutex_;
    std::set<long> inflight_;
    std::atomic<long> session_counter_{0};
};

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

class Session {
  public:
    Session(Core& core, int fd, std::string peer)
        : core_(core), fd_(fd), peer_(std::move(peer)), id_(core.next_session()) {
        pid_ = 10000 + id_;
        wpid_ = long(getpid());
        wtc_format_pid(pid_text_, sizeof pid_text_, pid_);
        wtc_format_pid(wpid_text_, sizeof wpid_text_, wpid_);
    }

    void run();

  private:
    struct Reply {
        long result = 0;
        long currency = 0;
    };

    bool handshake();
    bool read_message(std::string& out);
    bool serve_one();
    bool serve_text(const std::string& message);
    bool serve_binary(const std::string& header);
    Reply handle(int database, int command, int key, long record_number, unsigned char* record,
                 bool* drop);
    Reply handle_wtc(int command, bool* drop);
    bool deliver(const char* code, Reply* reply);
    void fill_keep_alive();
    void queue_sync();
    void stamp(_wtc& w);
    void ack();
    unsigned char* buffer_of(int database);

    Core& core_;
    int fd_;
    std::string peer_;
    long id_;
    long pid_ = 0, wpid_ = 0;
    char pid_text_[11] = "";
    char wpid_text_[11] = "";
    std::string node_;
    int mode_ = 2;
    long inflight_ = 0;  // record delivered, removed at the next request
    bool drop_logged_ = false;
    std::list<_wtc> sync_;
    char request_res_id_[4] = "";
    std::map<int, long> pos_;  // per table: the session's current record
    std::unique_ptr<_syspa> syspa_ = std::make_unique<_syspa>();
    std::unique_ptr<_hard> hard_ = std::make_unique<_hard>();
    std::unique_ptr<_wtc> wtc_ = std::make_unique<_wtc>();
    std::vector<unsigned char> other_;
};

unsigned char* Session::buffer_of(int database) {
    switch (database) {
        case 5: return reinterpret_cast<unsigned char*>(syspa_.get());
        case 9: return reinterpret_cast<unsigned char*>(hard_.get());
        case 12: return reinterpret_cast<unsigned char*>(wtc_.get());
        default: {
            const table_def* def = table_def_by_database(database);
            const size_t size = def && def->record_size > 0 ? size_t(def->record_size) : 6332;
            other_.assign(size, 0);
            return other_.data();
        }
    }
}

void Session::run() {
    // This thread is the session: its connection is its standard input and
    // output, and the link state is its own.
    tio_stdin_fd = fd_;
    tio_stdout_fd = fd_;
    talvik_link_mode = 0;
    tio_clear_link_failed();
    tio_reader_reset();
    if (talvik_get_head() != 0) {
        server_log("session %ld %s: no memory for the connection head", id_, peer_.c_str());
        return;
    }
    talvik_current_head->replay_counter = int32_t(pid_);
    std::snprintf(talvik_current_head->pid_text, sizeof talvik_current_head->pid_text, "%s",
                  pid_text_);
    std::snprintf(talvik_current_head->wpid_text, sizeof talvik_current_head->wpid_text, "%s",
                  wpid_text_);
    *syspa_ = core_.store.syspa();
    if (handshake()) {
        ServerSessionRow row;
        row.session = id_;
        row.node = node_;
        row.ip = peer_;
        row.since = long(platform::clock_time());
        core_.store.session_started(row);
        server_log("session %ld %s: node %s connected (pid %ld, mode %d)", id_, peer_.c_str(),
                   node_.c_str(), pid_, mode_);
        while (!core_.stopping && serve_one()) {
        }
        if (inflight_) {
            server_log("session %ld node %s: record %ld not confirmed, it stays queued", id_,
                       node_.c_str(), inflight_);
            core_.undelivered(inflight_);
            inflight_ = 0;
        }
        core_.store.session_ended(id_);
        server_log("session %ld node %s: closed", id_, node_.c_str());
    }
    talvik_free_head_and_close();
}

bool Session::handshake() {
    char clock_text[12] = "";
    datetime_now_dtsec(clock_text);
    if (talvik_server_send_first_packet(kTalvikSoftwareVersion, pid_, wpid_, clock_text) != 0) {
        server_log("session %ld %s: dropped, the first packet could not be sent", id_,
                   peer_.c_str());
        return false;
    }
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
    if (!core_.store.node_known(node_))
        server_log("session %ld %s: node %s is not in the node list", id_, peer_.c_str(),
                   node_.c_str());
    mode_ = mode;
    talvik_current_head->transfer_mode = mode;
    std::snprintf(talvik_current_head->node_name, sizeof talvik_current_head->node_name, "%s",
                  node_.c_str());
    if (talvik_server_send_sync_timeouts("", core_.settings.send_timeout,
                                         core_.settings.recv_timeout) <= 0) {
        server_log("session %ld %s: dropped, the SYNC packet could not be sent", id_,
                   peer_.c_str());
        return false;
    }
    return true;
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

bool Session::serve_one() {
    // Between messages: tell a client that closed or went silent from one
    // that sends something broken.
    const TioReader& reader = tio_reader();
    if (reader.position < 0 || reader.position >= reader.count) {
        char byte;
        ssize_t n;
        do {
            n = recv(fd_, &byte, 1, MSG_PEEK);
        } while (n < 0 && errno == EINTR);
        if (n == 0) {
            server_log("session %ld node %s: the client disconnected", id_, node_.c_str());
            return false;
        }
        if (n < 0) {
            if (!core_.stopping)
                server_log("session %ld node %s: dropped, %s", id_, node_.c_str(),
                           errno == EAGAIN || errno == EWOULDBLOCK ? "silent too long"
                                                                   : std::strerror(errno));
            return false;
        }
    }
    std::string message;
    if (!read_message(message)) {
        if (!core_.stopping && !drop_logged_)
            server_log("session %ld node %s: dropped, the connection failed or sent a bad packet",
                       id_, node_.c_str());
        return false;
    }
    // A new request means the client has read the last reply.
    ack();
    if (mode_ == 2) return serve_text(message);
    if (message.size() != 34) {
        server_log("session %ld node %s: dropped, bad request header (%zu bytes)", id_,
                   node_.c_str(), message.size());
        return false;
    }
    return serve_binary(message);
}

void Session::ack() {
    if (!inflight_) return;
    core_.delivered(inflight_);
    inflight_ = 0;
}

bool Session::serve_text(const std::string& message) {
    TioTextRecords recs;
    recs.syspa = reinterpret_cast<unsigned char*>(syspa_.get());
    recs.hard = reinterpret_cast<unsigned char*>(hard_.get());
    recs.wtc = reinterpret_cast<unsigned char*>(wtc_.get());
    std::memset(wtc_.get(), 0, sizeof *wtc_);
    TioParsedText parsed;
    const int length = int(strnlen(message.data(), message.size()));
    tio_parse_text_into(message.data(), length, recs, parsed);
    if (parsed.database < 0 || parsed.database > 34 || parsed.command < 0 ||
        parsed.command > 20) {
        server_log("session %ld node %s: dropped, request for database %d command %d", id_,
                   node_.c_str(), parsed.database, parsed.command);
        return false;
    }
    tio_request_database = parsed.database;
    tio_request_command = parsed.command;
    tio_request_key = parsed.key;
    tio_request_record = parsed.record;
    bool drop = false;
    unsigned char* record = parsed.database == 5   ? recs.syspa
                            : parsed.database == 9 ? recs.hard
                                                   : recs.wtc;
    const Reply reply =
        handle(parsed.database, parsed.command, parsed.key, parsed.record, record, &drop);
    if (drop) return false;
    return tio_send_text_message(recs, reply.result, reply.currency) == 0;
}

bool Session::serve_binary(const std::string& header) {
    int database = 0, command = 0, key = 0;
    long record_number = 0;
    if (!tio_parse_binary_header(header.data(), &database, &command, &record_number, &key) ||
        database < 0 || database > 34 || command < 0 || command > 20) {
        server_log("session %ld node %s: dropped, bad request header", id_, node_.c_str());
        return false;
    }
    unsigned char* record = buffer_of(database);
    const table_def* def = table_def_by_database(database);
    const int size = database == 5    ? int(sizeof(_syspa))
                     : database == 9  ? int(sizeof(_hard))
                     : database == 12 ? int(sizeof(_wtc))
                                      : int(other_.size());
    (void)def;
    if (request_carries_record(command)) {
        std::string body;
        if (mode_ == 0) {
            // A result packet, then the record.
            if (!read_message(body) || !read_message(body)) {
                server_log("session %ld node %s: dropped, record of the request missing", id_,
                           node_.c_str());
                return false;
            }
            std::memset(record, 0, size_t(size));
            std::memcpy(record, body.data(), std::min(body.size(), size_t(size)));
        } else {
            if (!read_message(body)) return false;
            const int at = compressed_head(body);
            if (at < 0) {
                server_log("session %ld node %s: dropped, malformed compressed record", id_,
                           node_.c_str());
                return false;
            }
            std::memset(record, 0, size_t(size));
            tio_rle_decode(reinterpret_cast<const unsigned char*>(body.data()) + at,
                           int(body.size()) - at, record, size);
        }
    } else if (database == 12) {
        std::memset(record, 0, size_t(size));
    }
    bool drop = false;
    const Reply reply = handle(database, command, key, record_number, record, &drop);
    if (drop) return false;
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
                               unsigned char* record, bool* drop) {
    if (database == 12) return handle_wtc(command, drop);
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

Session::Reply Session::handle_wtc(int command, bool* drop) {
    Reply reply;
    _wtc& w = *wtc_;
    std::memcpy(request_res_id_, w.res_id, sizeof request_res_id_);
    switch (command) {
        case KCMD_FINDV: {
            // The node's idle poll: held until a record comes or the hold ends.
            const int64_t deadline = platform::clock_monotonic_ms() + core_.settings.hold_ms;
            char code[3];
            std::memcpy(code, w.dwc_rec_type, 3);
            for (;;) {
                const uint64_t seen = core_.generation();
                if (deliver(code, &reply)) return reply;
                if (core_.stopping) {
                    *drop = true;
                    return reply;
                }
                if (platform::clock_remaining_ms(deadline) <= 0) break;
                core_.wait_change(seen, deadline);
            }
            fill_keep_alive();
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
        case KCMD_ADDR: {
            // An add answers with a record number (above 0); the client
            // takes anything less as a failed add.
            reply.result = 1;
            if (code_is(w.dwc_rec_type, "SY")) {
                queue_sync();
                server_log("session %ld node %s: sync requested, %zu hardware records", id_,
                           node_.c_str(), sync_.size());
                core_.wake_all();
                return reply;
            }
            // A command for another node's banner process is queued for it.
            const std::string target = server_trim(w.dwc_node_name, sizeof w.dwc_node_name);
            if (target == ServerStore::kServerNodeName) {
                // Reports a node sends the node that keeps the tables: their
                // contents are logged; nothing is queued.
                if (code_is(w.dwc_rec_type, "us"))
                    server_log("session %ld node %s: device %ld is %s", id_, node_.c_str(),
                               long(w.dwc_hard_recno),
                               w.dwc_flag == 1 ? "connected" : "not connected");
                else if (code_is(w.dwc_rec_type, "sA"))
                    server_log("session %ld node %s: system alert for device %ld: %.30s", id_,
                               node_.c_str(), long(w.dwc_record_num), w.dwc_msg_buffer);
                return reply;
            }
            if (code_is(w.dwc_msg_destin, "BB") && server_node_name_valid(target) &&
                core_.store.node_known(target)) {
                _wtc q = w;
                std::memset(q.res_id, 0, sizeof q.res_id);
                std::memset(q.dwc_pid, 0, sizeof q.dwc_pid);
                std::memset(q.dwc_windows_pid, 0, sizeof q.dwc_windows_pid);
                std::memset(q.dwc_dtsec, 0, sizeof q.dwc_dtsec);
                server_pad_name(q.dwc_node_name, target);
                const long recno = core_.store.queue(q);
                if (!recno) {
                    server_log("session %ld node %s: a %.2s for node %s could not be queued", id_,
                               node_.c_str(), w.dwc_rec_type, target.c_str());
                    reply.result = -1;
                    return reply;
                }
                core_.wake_all();
                reply.result = recno;
                reply.currency = recno;
            }
            return reply;
        }
        case KCMD_POS: reply.result = pos_[12] > 0 ? 1 : 0; return reply;
        case KCMD_GETC: reply.result = pos_[12]; return reply;
        default:
            // Delete (the reply already confirmed the record), log, write and
            // the rest: accepted, fields echoed.
            return reply;
    }
}

void Session::stamp(_wtc& w) {
    std::memcpy(w.res_id, request_res_id_, sizeof w.res_id);
    std::memcpy(w.dwc_pid, pid_text_, sizeof w.dwc_pid);
    std::memcpy(w.dwc_windows_pid, wpid_text_, sizeof w.dwc_windows_pid);
    server_pad_name(w.dwc_node_name, node_);
}

bool Session::deliver(const char* code, Reply* reply) {
    const bool any = code[0] == ' ' || code[0] == '\0';
    for (auto it = sync_.begin(); it != sync_.end(); ++it) {
        if (!any && !code_is(it->dwc_rec_type, code)) continue;
        *wtc_ = *it;
        sync_.erase(it);
        stamp(*wtc_);
        reply->result = 1;
        reply->currency = 0;
        return true;
    }
    ServerQueued q;
    if (!core_.take_next(node_, any ? "" : code, &q)) return false;
    *wtc_ = q.rec;
    stamp(*wtc_);
    inflight_ = q.recno;
    pos_[12] = q.recno;
    reply->result = q.recno;
    reply->currency = q.recno;
    return true;
}

void Session::fill_keep_alive() {
    std::memset(wtc_.get(), 0, sizeof *wtc_);
    set_code(wtc_->dwc_msg_destin, "BB");
    set_code(wtc_->dwc_msg_source, "BB");
    set_code(wtc_->dwc_rec_type, "BK");
    std::memcpy(wtc_->dwc_priority, "998", 4);
    datetime_now_dtsec(wtc_->dwc_dtsec);
    stamp(*wtc_);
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
// commands) and wakes the held polls.
void watch_file(Core& core) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(core.settings.db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        server_log("watch: cannot open %s; new records are seen at the end of each hold",
                   core.settings.db_path.c_str());
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, 50);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &st, nullptr);
    int64_t last = -1;
    while (!core.stopping) {
        if (st && sqlite3_step(st) == SQLITE_ROW) {
            const int64_t v = sqlite3_column_int64(st, 0);
            if (last >= 0 && v != last) core.wake_all();
            last = v;
        }
        if (st) sqlite3_reset(st);
        std::this_thread::sleep_for(std::chrono::milliseconds(core.settings.watch_ms));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

struct Running {
    std::thread thread;
    int fd = -1;
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};

int open_listener(const ServerSettings& s, int* port_out) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(s.port));
    if (inet_pton(AF_INET, s.listen_address.c_str(), &a.sin_addr) != 1) {
        server_log("listen address %s is not an IPv4 address", s.listen_address.c_str());
        return -1;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1024) != 0) {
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

int server_run(const ServerSettings& settings, int stop_fd) {
    auto core = std::make_unique<Core>(settings);
    std::string error;
    if (!core->store.open(settings.db_path, &error)) {
        server_log("%s", error.c_str());
        return 1;
    }
    core->store.sessions_clear();
    int port = 0;
    const int listen_fd = open_listener(settings, &port);
    if (listen_fd < 0) return 1;
    server_log("tgserver %s listening on %s:%d, database %s", kTalvikSoftwareVersion,
               settings.listen_address.c_str(), port, settings.db_path.c_str());
    if (settings.print_port) {
        std::printf("%d\n", port);
        std::fflush(stdout);
    }
    std::thread watcher([&] { watch_file(*core); });
    std::list<Running> sessions;
    for (;;) {
        pollfd fds[2] = {{listen_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        const int n = poll(fds, stop_fd >= 0 ? 2 : 1, 1000);
        if (n < 0 && errno != EINTR) break;
        if (stop_fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) break;
        // Finished sessions are joined as we go.
        for (auto it = sessions.begin(); it != sessions.end();) {
            if (*it->done) {
                it->thread.join();
                ::close(it->fd);
                it = sessions.erase(it);
            } else {
                ++it;
            }
        }
        if (n <= 0 || !(fds[0].revents & POLLIN)) continue;
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = accept4(listen_fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        if (fd < 0) continue;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // A client that goes silent is dropped after the idle time-out; a
        // client that stops reading, after the same time on a send.
        timeval tv{settings.idle_timeout_s, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        char ip[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
        const std::string who = std::string(ip) + ":" + std::to_string(ntohs(peer.sin_port));
        sessions.emplace_back();
        Running& r = sessions.back();
        r.fd = fd;
        auto done = r.done;
        Core* c = core.get();
        try {
            r.thread = std::thread([c, fd, who, done] {
                {
                    Session s(*c, fd, who);
                    s.run();
                }
                shutdown(fd, SHUT_RDWR);
                *done = true;
            });
        } catch (const std::exception& e) {
            // No thread for this client (the system's limit): refuse it and
            // keep serving the others.
            server_log("client %s refused: no thread for its session (%s)", who.c_str(), e.what());
            sessions.pop_back();
            ::close(fd);
        }
    }
    server_log("tgserver stopping");
    core->stopping = true;
    core->wake_all();
    ::close(listen_fd);
    for (Running& r : sessions)
        if (!*r.done) shutdown(r.fd, SHUT_RDWR);
    for (Running& r : sessions) {
        r.thread.join();
        ::close(r.fd);
    }
    watcher.join();
    core->store.sessions_clear();
    core->store.close();
    server_log("tgserver stopped");
    return 0;
}
