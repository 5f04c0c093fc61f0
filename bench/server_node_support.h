// What the latency benches of tgserver share: a suite with one node served
// by the real tgserver program, the node connected through the library's own
// client (connect, handshake, idle finds through command_wtc), and the wait
// for a display record in its hands.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/server_bench_support.h"
#include "database/link/client_sock.h"
#include "database/link/handshake.h"
#include "database/tables/queue/wtc_request.h"
#include "foundation/banner_events.h"
#include "foundation/config.h"

namespace serverbench {

struct NodeSuite {
    std::string root, db;
    pid_t server = -1;
    int port = 0;
    long pid = 0, wpid = 0;  // the session's process ids, for the node's finds
    bool ok = false;
};

// A new root (TOLLGAR_ROOT) whose configuration names this process the node;
// a database (tgserver init) with the node and its virtual sign; serve on it
// (with its engine); the node connected. False when a step failed.
inline bool start_node_suite(NodeSuite& s, const char* node) {
    s.root = make_root();
    setenv("TOLLGAR_ROOT", s.root.c_str(), 1);
    const std::string home = s.root + "/home/tollgar";
    std::filesystem::create_directories(home);
    if (FILE* f = std::fopen((home + "/tollgar.cfg").c_str(), "w")) {
        std::fprintf(f, "HOSTNAME %s\n", node);
        std::fclose(f);
    }
    config_reset_home();
    system_set_node_name(node);
    s.db = s.root + "/suite.db";
    if (run_tool({"init", "--db", s.db}) != 0 || run_tool({"node", "add", "--db", s.db, node}) != 0 ||
        run_tool({"device", "add", "--db", s.db, "--node", node, "--kind", "VIRTL SIGN"}) != 0)
        return false;
    s.server = start_server(s.db, s.root + "/server.log", &s.port);
    if (s.port <= 0) return false;
    CreateBannerEvents();
    CreateBannerMutex();
    const std::string port = std::to_string(s.port);
    const char* argv[] = {"-server_ip", "127.0.0.1", "-port", port.c_str()};
    if (talvik_client_connect(4, argv) != 0) return false;
    char version[9], clock_text[12];
    s.ok = talvik_client_recv_first_packet(version, sizeof version, &s.pid, &s.wpid, clock_text,
                                           sizeof clock_text) == 0 &&
           talvik_client_send_first_packet(2) == 0 && talvik_client_recv_sync() == 0 &&
           db_wtc_init() == 0;
    return s.ok;
}

// The node's idle finds (each held by the server) until a display record
// arrives; false after thirty without one.
inline bool await_display_record(const NodeSuite& s) {
    for (int i = 0; i < 30; ++i) {
        command_wtc(1, 68, 5, 5, s.pid, s.wpid);
        if (std::memcmp(db_wtc_record()->dwc_rec_type, "VB", 2) == 0) return true;
    }
    return false;
}

// The node leaves, the server stops and the root goes.
inline void stop_node_suite(NodeSuite& s) {
    talvik_client_disconnect();
    stop_server(s.server);
    std::error_code ec;
    if (!s.root.empty()) std::filesystem::remove_all(s.root, ec);
}

}  // namespace serverbench
