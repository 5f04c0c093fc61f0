// A session's connection (see server_session.h): what its socket holds is
// cut into whole requests, each served with the session's own link state
// installed; the handshake; the text, binary and compressed transfer modes;
// the replies and their sending without blocking. What a request does with
// the work queue is in server_session_queue.cpp.
//
// Divisions, in order:
//   the bounds of a request, and the frames of the transfer modes;
//   the link state installed for a request;
//   the first packet, and sending what waits;
//   reading whole requests from the socket;
//   the identification;
//   the session's end, and the engine told of the node's last one;
//   one message, the read reply confirmed, the shared records;
//   serving a request in each transfer mode;
//   the reply.
#include "server/server_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "database/link/binary_request.h"
#include "database/link/handshake.h"
#include "database/link/link_state.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/link/text_record.h"
#include "database/link/tio.h"
#include "database/records/key_defs.h"
#include "database/tables/core/table_support.h"
#include "database/tables/system/wtc.h"
#include "foundation/datetime.h"
#include "platform/clock.h"
#include "server/server_log.h"
#include "server/store.h"
#include "server/visual_groups.h"

namespace server_detail {

namespace {

// The most bytes a whole request may take before it is complete: three
// messages of the longest text (a binary request with its record) and their
// packet frames. More without a whole request is a broken client.
constexpr size_t kMaxRequestBytes = 60000;
static_assert(kMaxRequestBytes <= size_t(kTioReadBufferSize));
// Answers a client may leave unread before it is dropped.
constexpr size_t kMaxUnreadBytes = 1 << 20;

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

// Walks packet frames from `at`: the offset after the first packet (one
// packet) or after the packet flagged last (a message); 0 while bytes are
// still missing; -1 when a length field holds something other than digits;
// -2 when the message's data grow past the longest message. The data bytes
// are appended to data when it is given. The checksums are the library's to
// check when it reads the packets.
long frame_end(std::string_view in, size_t at, bool one_packet, std::string* data) {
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

}  // namespace

Session::Session(Core& core, int fd, std::string peer, long id)
    : core_(core), fd_(fd), peer_(std::move(peer)), id_(id) {
    pid_ = 10000 + id_;
    wpid_ = core_.process_id();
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
// socket) and the output captured for the session: in the loop's answer
// room, which uninstall sends at once, or behind what the session still has
// to send (out_), in order.
void Session::install(const char* bytes, size_t count) {
    talvik_link_mode = 0;
    talvik_current_head = &head_;
    tio_stdin_fd = -1;
    tio_stdout_fd = -1;
    capture_ = out_.empty() ? &core_.answer_room : &out_;
    if (capture_ == &core_.answer_room) core_.answer_room.clear();
    tio_output_capture = capture_;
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
    if (capture_ == &core_.answer_room) send_room();
    capture_ = nullptr;
}

// The answers made in the loop's room go out now, as far as the socket takes
// them without waiting and none waits for a commit (sendable_end); the rest
// becomes the session's own output, which flush sends. A session keeps no
// room of its own for the answers that go out whole, nearly all of them: a
// kilobyte each was taken and touched at every connection.
void Session::send_room() {
    std::string& room = core_.answer_room;
    const size_t end = sendable_end(room.size());
    size_t at = 0;
    while (at < end) {
        const ssize_t n = send(fd_, room.data() + at, end - at, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // a full socket or a failure: flush sees to either
        at += size_t(n);
        last_sent_ = platform::clock_monotonic_ms();
    }
    if (at < room.size()) {
        out_.assign(room, at, std::string::npos);
        out_at_ = 0;
        // A record that went out in part goes on whole (its commit is over).
        if (record_at_ != kNoRecord) record_at_ = record_at_ >= at ? record_at_ - at : kNoRecord;
        core_.want_flush(id_);
    } else {
        record_at_ = kNoRecord;
    }
    room.clear();
}

size_t Session::output_size() const {
    return capture_ ? capture_->size() : out_.size();
}

bool Session::greet() {
    install(nullptr, 0);
    const int r = talvik_server_send_first_packet_marked(kTalvikSoftwareVersion, pid_, wpid_,
                                                         core_.now_dtsec(), core_.https_marked());
    uninstall();
    if (r != 0) {
        server_log("session %ld %s: dropped, the first packet could not be sent", id_,
                   peer_.c_str());
        return false;
    }
    core_.want_flush(id_);
    return true;
}

// A record the node confirmed leaves the queue with a commit of the writer;
// the next record goes out only once that commit is over, so that a server
// killed or stopped by a failed disk has at most one record of a node out and
// not removed, which it hands out again (the node skips the repeat). An
// answer that carries no record (a held poll's keep-alive, the result of an
// add, a table's answer) puts nothing more at risk and goes out at once: a
// fan-out's ten thousand removals, committed in a few writes, no longer hold
// every node's keep-alive behind them.
size_t Session::sendable_end(size_t size) const {
    return record_at_ != kNoRecord && awaiting_ > core_.committed() ? record_at_ : size;
}

bool Session::flush() {
    const size_t end = sendable_end(out_.size());
    while (out_at_ < end) {
        const ssize_t n =
            send(fd_, out_.data() + out_at_, end - out_at_, MSG_DONTWAIT | MSG_NOSIGNAL);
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
    if (out_at_ < out_.size()) {
        // A record waits for the commit (sendable_end).
        core_.wait_for_commit(id_);
        return true;
    }
    // All sent: the session keeps no output room (see send_room).
    out_at_ = 0;
    record_at_ = kNoRecord;
    std::string().swap(out_);
    return true;
}

// What the socket holds is read into the loop's room, or behind the bytes of
// an unfinished request the session kept (in_); the whole requests are
// served, and what is left unserved is kept in in_ until the next read.
bool Session::on_readable() {
    const bool own = !in_.empty();
    std::string& in = own ? in_ : core_.read_room;
    if (!own) in.clear();
    for (;;) {
        char chunk[16384];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n == 0) {
            if (stage_ == Stage::serving && !in.empty()) {
                server_log(
                    "session %ld node %s: dropped, the connection closed in the middle "
                    "of a message",
                    id_, node_.c_str());
            } else if (stage_ == Stage::serving) {
                server_log("session %ld node %s: the client disconnected", id_, node_.c_str());
                left_ = true;
            } else {
                server_log("session %ld %s: dropped, it closed before identifying itself", id_,
                           peer_.c_str());
            }
            return false;
        }
        if (n < 0) {
            server_log("session %ld node %s: dropped, %s", id_, node_.c_str(),
                       std::strerror(errno));
            return false;
        }
        in.append(chunk, size_t(n));
        last_heard_ = platform::clock_monotonic_ms();
        // What is read stays bounded: more than a whole request without one
        // is refused below, the rest waits in the socket.
        if (size_t(n) < sizeof chunk || in.size() > kMaxRequestBytes) break;
    }
    // A client sends its next request only after the answer: bytes piling
    // up behind a held poll, or answers it does not read, are a broken or
    // hostile client.
    if ((held_ || pending_) && in.size() > kMaxRequestBytes) {
        server_log("session %ld node %s: dropped, %zu bytes sent while its %s", id_,
                   node_.c_str(), in.size(),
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
    size_t at = 0;
    while (!held_ && !pending_ && at < in.size()) {
        const std::string_view rest(in.data() + at, in.size() - at);
        const long bytes = request_bytes(rest);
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
            if (rest.size() > kMaxRequestBytes) {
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
        if (!serve_request(rest.data(), size_t(bytes))) return false;
        at += size_t(bytes);
    }
    if (own) {
        in_.erase(0, at);
        if (in_.empty()) std::string().swap(in_);
    } else if (at < in.size()) {
        in_.assign(in, at, std::string::npos);
    }
    if (wants_write()) core_.want_flush(id_);
    return true;
}

// Bytes of the next whole request at the front of the input: 0 while it is
// incomplete, -1 when its framing is broken.
long Session::request_bytes(std::string_view in) const {
    if (stage_ == Stage::identify) return frame_end(in, 0, true, nullptr);
    // A text-mode client sends an add whose record holds bytes in the binary
    // mode: its first data byte is a digit, never the blank a text begins with.
    const bool binary_on_text = mode_ == 2 && in.size() > 5 && in[5] >= '0' && in[5] <= '9';
    if (mode_ == 2 && !binary_on_text) return frame_end(in, 0, false, nullptr);
    std::string header;
    long end = frame_end(in, 0, false, &header);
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
        end = frame_end(in, size_t(end), false, nullptr);
        if (end <= 0) return end;
    }
    return end;
}

bool Session::serve_request(const char* bytes, size_t count) {
    install(bytes, count);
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
    bool unread = false;
    if (!core_.node_listed(node_, &unread)) {
        // A list that could not be read says nothing of the node: it is not
        // told it is unknown (its user would be told to have it added), and
        // its next connection is looked up again.
        if (unread) {
            server_log("session %ld %s: dropped, the node list could not be read to look up "
                       "node %s",
                       id_, peer_.c_str(), node_.c_str());
            return false;
        }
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
    // While the node's client still answers, this connection is let in to
    // queue records but not to take the node's: its sync packet says so,
    // and a node's client that reads it tells its user and tries again
    // later (a poll or a sync of its own would be refused, claim).
    const Session* client = core_.client_of(node_);
    const bool served = client && client->answers(platform::clock_monotonic_ms());
    if (talvik_server_send_sync_timeouts("", core_.settings.send_timeout,
                                         core_.settings.recv_timeout, served) <= 0) {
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
    // browser sign's browser) reach the server's web pages there. A
    // listener on one address is reached there; one on every address
    // asks the connection.
    sockaddr_in own{};
    socklen_t own_len = sizeof own;
    char own_ip[INET_ADDRSTRLEN] = "";
    if (!core_.own_address.empty())
        row.reached = core_.own_address;
    else if (getsockname(fd_, reinterpret_cast<sockaddr*>(&own), &own_len) == 0 &&
             inet_ntop(AF_INET, &own.sin_addr, own_ip, sizeof own_ip))
        row.reached = own_ip;
    row.since = long(platform::clock_time());
    core_.session_started(std::move(row));
    registered = true;
    if (served)
        server_log("session %ld %s: node %s connected (pid %ld, mode %d) while session %ld "
                   "serves it: this one may queue records, not take the node's",
                   id_, peer_.c_str(), node_.c_str(), pid_, mode_, client->id());
    else
        server_log("session %ld %s: node %s connected (pid %ld, mode %d)", id_, peer_.c_str(),
                   node_.c_str(), pid_, mode_);
    return true;
}

bool Session::answers(int64_t now) const {
    // A client that closed its connection answers no more, though the loop
    // has not read the close yet (it comes behind a request, or in the
    // same round as the new client's identification).
    pollfd p{fd_, POLLRDHUP, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return false;
    if (held_ || pending_) return true;
    return now - std::max(last_heard_, last_sent_) < kAnswersWithinMs;
}

bool Session::claim() {
    if (core_.claim_node(this, platform::clock_monotonic_ms())) return true;
    const Session* client = core_.client_of(node_);
    server_log("session %ld %s node %s: refused, another client (session %ld) serves the node",
               id_, peer_.c_str(), node_.c_str(), client ? client->id() : 0L);
    return false;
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
        // The node's client: the node has none now (unless a new one took
        // its place, which the engine hears of by its sync).
        const bool client = core_.client_of(node_) == this;
        if (client) core_.leave_node(this);
        core_.session_ended(id_);
        server_log("session %ld node %s: closed", id_, node_.c_str());
        registered = false;
        if (client) client_gone();
    }
}

// The node's client is gone: its engine hears so ("ID" with this session's process ids, which the node's sync
// gave its devices there, and " LEFT=1" when the client closed the
// connection itself between messages), marks them so and raises the
// lost-client alert.
// The ids keep a late "ID" from touching the devices of a node that has
// connected again meanwhile. A node that never synced gave the engine no
// devices; a server that stops loses no client.
void Session::client_gone() {
    if (last_sync_.empty() || !core_.settings.engine || core_.stopping) return;
    _wtc q{};
    set_code(q.dwc_msg_destin, "BB");
    set_code(q.dwc_msg_source, "BB");
    set_code(q.dwc_rec_type, "ID");
    std::memcpy(q.dwc_priority, "599", 4);
    server_pad_name(q.dwc_node_name, ServerStore::kServerNodeName);
    server_pad_name(q.dwc_return_node, node_);
    q.dwc_return_pid = int32_t(pid_);
    q.dwc_return_windows_pid = int32_t(wpid_);
    if (left_) std::memcpy(q.dwc_msg_buffer, " LEFT=1 ", 9);
    core_.queue_later(q, {id_, AddFor::reply, 0, ""});
    server_log("session %ld node %s: the node's client ended; its engine is told", id_,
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

}  // namespace server_detail
