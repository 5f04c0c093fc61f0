// A scripted server for tests of the server link.
//
// The peer listens on 127.0.0.1 with a port chosen by the system, accepts one
// connection and plays its script on it from its own thread, using the link's
// server halves (talvik_server_*, tio_send_packet, the text-record codec) on
// a link state of its own. It records every message it reads.
//
// Typical use:
//
//     testsupport::ScriptedPeer peer;
//     peer.handshake({.pid = 4242});                // first packet, client's packet, SYNC
//     peer.answer({.result = 1, .currency = 17,     // one request, one text reply
//                  .edit = [](testsupport::PeerRecords& r) { r.wtc.dwc_flag = 7; }});
//     peer.start();
//     auto args = peer.client_args();               // "-server_ip" "127.0.0.1" "-port" N
//     talvik_client_connect(...); ...               // the client under test
//     peer.join();
//     peer.requests()[0].parsed.database ...
//
// Steps run in the order they were added. The script ends after its last
// step: the connection is then held open until the peer is destroyed (a
// client that waits for more sees silence); add close() to end it instead.
// A step that fails (the client went away, a bad packet) ends the script;
// failed() tells so. The destructor stops the thread and closes everything.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "database/link/text_record.h"
#include "database/records/hardware_record.h"
#include "database/records/syspa_record.h"
#include "database/records/wtc_record.h"

namespace testsupport {

// The peer's own record buffers (its "tables"): each request is parsed into
// them, and text replies are written from them.
struct PeerRecords {
    _syspa syspa{};
    _hard hard{};
    _wtc wtc{};
};

// One message the peer read.
struct PeerRequest {
    std::string data;      // the joined data of its packets, as received
    TioParsedText parsed;  // for a text request: its head, result and currency
    PeerRecords records;   // for a text request: the peer's records after parsing it
};

struct PeerHandshake {
    long pid = 4242;
    long wpid = 4343;
    const char* version = "05.00.32";
    const char* server_time = "1700000000";
    const char* use_node_name = "";
    int send_timeout = 60;
    int recv_timeout = 120;
};

struct PeerAnswer {
    long result = 0;
    long currency = 0;
    // Changes the peer's records after the request was parsed into them.
    std::function<void(PeerRecords&)> edit;
    // Added to the replay index the reply carries (non-zero forges a wrong one).
    long replay_skew = 0;
};

class ScriptedPeer {
  public:
    ScriptedPeer();
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    int port() const { return port_; }
    // The client's arguments naming this peer.
    std::vector<std::string> client_args() const;

    // ---- script steps ----
    // The server's first packet, the client's first packet (recorded as a
    // request), then the SYNC packet.
    ScriptedPeer& handshake(const PeerHandshake& h = {});
    // Only the server's first packet.
    ScriptedPeer& first_packet(const PeerHandshake& h = {});
    // Reads one text request and answers it from the peer's records.
    ScriptedPeer& answer(const PeerAnswer& a = {});
    // Reads one message (packets up to the last flag) and records it.
    ScriptedPeer& read_message();
    // Writes the bytes as they are (a hand-made packet, half a packet...).
    ScriptedPeer& send_raw(std::string bytes);
    // Sends one packet with the link's framing.
    ScriptedPeer& send_packet(std::string data, bool last = true);
    // Closes the connection.
    ScriptedPeer& close();
    // Waits for the client's next connection on the same port and goes on
    // with it (a client that reconnects); the old connection is closed then.
    // The steps after it speak on the new connection with a fresh link state.
    ScriptedPeer& next_connection();
    // Anything else, run on the peer's thread with its link state in place.
    ScriptedPeer& step(std::function<bool(ScriptedPeer&)> fn);

    // Accepts the connection and plays the script (call once, after the steps).
    void start();
    // Waits until the script has ended (true) or the time (real ms) ran out.
    bool join(int timeout_ms = 20000);

    std::vector<PeerRequest> requests() const;
    bool failed() const { return failed_; }
    // The peer's records (use from the peer's steps, or after join()).
    PeerRecords& records() { return *records_; }

  private:
    void run();
    bool record_message(bool text);

    int listen_fd_ = -1;
    std::atomic<int> conn_fd_{-1};  // the destructor shuts it while the peer runs
    int stop_event_ = -1;
    int port_ = 0;
    std::vector<std::function<bool(ScriptedPeer&)>> steps_;
    std::unique_ptr<PeerRecords> records_;
    mutable std::mutex mutex_;
    std::vector<PeerRequest> requests_;
    std::atomic<bool> failed_{false};
    std::atomic<bool> done_{false};
    struct Thread;
    std::unique_ptr<Thread> thread_;
};

}  // namespace testsupport
