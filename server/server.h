// The suite server: listens for clients, runs each connection's handshake and
// table requests in one event loop, holds the work queue.
#pragma once

#include <atomic>
#include <functional>
#include <string>

struct EngineState;
struct StoreWriterHook;

// Counts a test can read while the server runs.
struct ServerStats {
    std::atomic<long> queue_finds{0};    // look-ups of a node's next record in the file
    std::atomic<long> record_reads{0};   // reads of a work-queue record in the file
    std::atomic<long> accept_pauses{0};  // accepting paused for want of a descriptor
    std::atomic<long> file_looks{0};     // looks at the file for other connections' commits
    std::atomic<long> file_checks{0};    // the loop's reads of the records queued since its last
    std::atomic<long> polls_held{0};     // polls held for a record or their hold's end
    std::atomic<long> most_holds_a_round{0};  // the most holds the loop ended in one round
    std::atomic<long> most_wakes_a_round{0};  // the most nodes the loop woke in one round
    std::atomic<long> most_records_a_look{0};  // the most records one look at the file read
};

struct ServerSettings {
    std::string db_path;
    std::string listen_address = "127.0.0.1";  // loopback unless asked otherwise
    int port = 6520;                            // 0: the system chooses
    int idle_timeout_s = 60;                    // a client silent this long is dropped
    int identify_timeout_s = 10;                // a client must identify itself this soon
    int max_clients = 20000;                    // more connections are refused at once
    int hold_ms = 1000;                         // an empty poll is held this long, then "BK"
    // How long after a change notice of the file the watcher goes on
    // looking for a commit that shows late (see FileWatch::wait_for).
    int watch_settle_ms = 10000;
    int send_timeout = 60;                      // time-outs announced in the SYNC packet
    int recv_timeout = 120;
    bool print_port = false;  // write the port on standard output once listening
    std::atomic<int>* listening_port = nullptr;  // receives the port once listening (tests)
    std::function<void(int port)> on_listening;  // called once listening, with the port
    // The most records one look at the file reads in a round; a look that
    // finds more goes on in the rounds after (see Core::look).
    int look_records = 64;
    ServerStats* stats = nullptr;                // counts kept when given (tests)
    StoreWriterHook* write_hook = nullptr;       // a test's hold on the commits
    // A descriptor of the database file serve opened (its lock's, never
    // closed here), -1 for none: it tells a file renamed away from one
    // deleted.
    int db_fd = -1;
    // The command engine (serve's child), when there is one: while an engine
    // runs a node's whole sync ("SY") is queued for it (with the connection's
    // own address in " IP="); while none does, the server answers it itself,
    // and a new engine, once ready, is given the connected nodes' syncs. Its
    // notify descriptor wakes the loop at every change.
    EngineState* engine = nullptr;
};

// Runs the server until stop_fd (an eventfd or pipe, -1 for none) becomes
// readable. 0 after a clean stop, 1 when it could not start or its database
// file was deleted or replaced under it, 3 when another file's bytes or an
// earlier copy of the file were copied over it in place, 4 when the file
// was found damaged (all logged; lost_what, when given, gets what became of
// the file, as the guard words it). After 3 and 4 the log beside the file
// is the old database's, which the caller sets aside once its engine has
// ended (file_left.h). The caller clears the rows of who is connected,
// under serve's lock.
int server_run(const ServerSettings& settings, int stop_fd, std::string* lost_what = nullptr);

// Registers the link's text scrambler with the system layer, so that
// SystemScrambleMessage works in this process.
void server_register_scrambler();
