// A client's session in serve (server.cpp tells how the server works): its
// connection, the handshake, the whole requests read from it and served in
// the session's transfer mode, the replies, the held poll and the node's
// sync while the engine answers it. The loop owns the sessions and calls
// them when their socket, a commit, a hold's end or the engine has news;
// what they share lives in the core (server_core.h).
//
// The class is defined in two files by concern: server_session.cpp the
// connection (reading, framing, the handshake, the transfer modes and the
// replies) and server_session_queue.cpp the work queue (what a node may
// queue, deliveries, held polls and the sync with the engine).
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "database/link/request.h"
#include "database/records/hardware_record.h"
#include "database/records/syspa_record.h"
#include "database/records/wtc_record.h"
#include "server/server_core.h"

namespace server_detail {

// A work-queue record's two-letter code, compared and set.
inline bool code_is(const char* field, const char* code) {
    return field[0] == code[0] && field[1] == code[1];
}

inline void set_code(char field[3], const char* code) {
    field[0] = code[0];
    field[1] = code[1];
    field[2] = '\0';
}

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
    // The node's client ended: its engine is told ("ID").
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
    // Whether bytes wait that may go now: all that waits, but an answer
    // that carries a record while the removal of the node's last confirmed
    // record is not committed (see flush).
    bool can_send() const { return out_at_ < sendable_end(out_.size()); }
    int64_t last_heard() const { return last_heard_; }
    int64_t last_sent() const { return last_sent_; }
    int64_t accepted_at() const { return accepted_at_; }
    // Whether the client still answers: its connection is not closed, and
    // it waits for an answer (a held poll, an add being written), or its
    // last request came, or the last answer went to it, less than
    // kAnswersWithinMs ago. A client polls again as soon as it has acted on
    // the answer to its last poll: one that sent nothing for that long
    // after its answer is gone, frozen or cut off.
    bool answers(int64_t now) const;
    static constexpr int64_t kAnswersWithinMs = 10000;
    bool registered = false;  // in the session rows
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
    void send_room();
    // The bytes of output so far, where the answer being made begins.
    size_t output_size() const;
    long request_bytes(std::string_view in) const;
    bool serve_request(const char* bytes, size_t count);
    bool identify();
    // The session acts as the node's client (its whole sync, a poll): false,
    // logged, while another client of the node still answers.
    bool claim();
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
    // The node's next record for the answer (the sync's first), false when
    // none is due; the answer's place is marked (record_at_).
    bool deliver(const char* code, Reply* reply);
    bool deliver_record(const char* code, Reply* reply);
    void fill_keep_alive();
    // The server's own answer to the node's sync (queue_sync in the .cpp);
    // false, with nothing queued, when the node's devices could not be read.
    bool queue_sync();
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
    // Bytes of requests not yet served, and answers not yet sent, kept by
    // the session only while there are any (the loop's rooms serve the
    // rest: Core::read_room, Core::answer_room).
    std::string in_;
    std::string out_;
    size_t out_at_ = 0;
    std::string* capture_ = nullptr;  // where the installed output goes
    int64_t accepted_at_ = 0, last_heard_ = 0, last_sent_ = 0;
    _talvik_head head_{};
    Request request_;
    long pid_ = 0, wpid_ = 0;
    char pid_text_[11] = "";
    char wpid_text_[11] = "";
    std::string node_;
    int mode_ = 2;
    long inflight_ = 0;  // record delivered, removed at the next request
    // The batch that removes the node's last confirmed record: the next
    // answer that carries a record goes out once it is committed.
    uint64_t awaiting_ = 0;
    // Where in out_ the first answer that carries a record begins (kNoRecord:
    // none waits there); the bytes before it, a keep-alive among them, go
    // out without waiting for that commit.
    static constexpr size_t kNoRecord = ~size_t(0);
    size_t record_at_ = kNoRecord;
    // Where the bytes that may go now end, of `size` bytes of output: at
    // record_at_ while the removal it waits for is not committed.
    size_t sendable_end(size_t size) const;
    // A node's add waits for its record's commit: the request's command and
    // transfer mode, for the answer.
    bool pending_ = false;
    int pending_command_ = 0;
    int pending_mode_ = 2;
    bool replay_kept_ = false;  // the node names the replay index it read
    bool drop_logged_ = false;
    bool left_ = false;  // the client closed its connection between messages
    // The held poll: its code, its number (a timer entry of an older hold is
    // stale) and its deadline.
    bool held_ = false;
    uint64_t hold_number_ = 0;
    int64_t held_since_ = 0;  // when the held poll came
    char hold_code_[3] = "";
    std::list<_wtc> sync_;
    // The server's answer to the node's sync waits for a read of the node's
    // devices that failed: it is read again at the node's next delivery, and
    // until it is read the node's records wait, as for the engine's answer.
    bool sync_unread_ = false;
    // The node's whole sync is with the engine: until the engine's closing
    // "HS" (flag 0) went out, or the time limit passed, only "HS" records are
    // delivered; the node's other records wait, queued, in their order (a
    // node without its device list would end a display record unshown).
    bool sync_hold_ = false;
    int64_t sync_hold_since_ = 0;
    // The node's last whole sync request, kept to give a new engine (packed:
    // ten thousand nodes keep theirs); empty when the node has not synced. The engine
    // (by its generation) that has it, 0 when the server answered it; and
    // its record on the queue while the engine has not answered.
    PackedRecord last_sync_;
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
    PackedRecord pending_record_;
};

}  // namespace server_detail
