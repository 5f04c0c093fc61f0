// Alert latency of tgserver: from the operator's command to the record in the
// client's hands, over 100 alerts on loopback.
//
// The client is the library's own (connect, handshake, idle finds through
// command_wtc). Two paths are timed: the operator's command line
// ("tgserver alert", a process of its own, so its start-up is included), and
// a record committed straight to the database file by this process (the
// server's part alone: noticing the commit and answering the held poll).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/server_bench_support.h"
#include "database/link/client_sock.h"
#include "database/link/handshake.h"
#include "database/tables/wtc.h"
#include "foundation/banner_events.h"
#include "foundation/config.h"
#include "platform/event.h"
#include "server/store.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Setup {
    std::string root, db;
    pid_t server = -1;
    int port = 0;
    long pid = 0, wpid = 0;
    bool ok = false;
};

Setup& setup() {
    static Setup s;
    if (s.ok || s.server > 0) return s;
    s.root = serverbench::make_root();
    setenv("TOLLGAR_ROOT", s.root.c_str(), 1);
    const std::string cfg_dir = s.root + "/home/tollgar";
    std::filesystem::create_directories(cfg_dir);
    FILE* f = std::fopen((cfg_dir + "/tollgar.cfg").c_str(), "w");
    if (f) {
        std::fputs("HOSTNAME BENCH1\n", f);
        std::fclose(f);
    }
    config_reset_home();
    system_set_node_name("BENCH1");
    s.db = s.root + "/server.db";
    serverbench::run_tool({"init", "--db", s.db});
    serverbench::run_tool({"node", "add", "--db", s.db, "BENCH1"});
    serverbench::run_tool({"device", "add", "--db", s.db, "--node", "BENCH1", "--kind", "VIRTL SIGN"});
    s.server = serverbench::start_server(s.db, s.root + "/server.log", &s.port);
    if (s.port <= 0) return s;
    CreateBannerEvents();
    CreateBannerMutex();
    const std::string port = std::to_string(s.port);
    const char* argv[] = {"-server_ip", "127.0.0.1", "-port", port.c_str()};
    if (talvik_client_connect(4, argv) != 0) return s;
    char version[9], clock_text[12];
    if (talvik_client_recv_first_packet(version, sizeof version, &s.pid, &s.wpid, clock_text,
                                        sizeof clock_text) != 0 ||
        talvik_client_send_first_packet(2) != 0 || talvik_client_recv_sync() != 0 ||
        db_wtc_init() != 0)
        return s;
    s.ok = true;
    return s;
}

// Idle finds until a "VB" arrives (bounded).
bool await_alert(Setup& s) {
    for (int i = 0; i < 30; ++i) {
        command_wtc(1, 68, 5, 5, s.pid, s.wpid);
        if (std::memcmp(db_wtc_record()->dwc_rec_type, "VB", 2) == 0) return true;
    }
    return false;
}

void report(benchmark::State& state, std::vector<double>& ms) {
    state.counters["median_ms"] = serverbench::percentile(ms, 50);
    state.counters["p99_ms"] = serverbench::percentile(ms, 99);
    state.counters["max_ms"] = serverbench::percentile(ms, 100);
    state.counters["alerts"] = double(ms.size());
}

void BM_AlertLatencyCommandLine(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("server or client did not start");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            const auto t0 = Clock::now();
            const pid_t cli = serverbench::spawn_tool(
                {"alert", "--db", s.db, "--node", "BENCH1", "--text", "latency " + std::to_string(i)});
            const bool got = await_alert(s);
            const auto t1 = Clock::now();
            int status = 0;
            waitpid(cli, &status, 0);
            if (!got) {
                state.SkipWithError("an alert did not arrive");
                return;
            }
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
    }
    report(state, ms);
}

void BM_AlertLatencyCommitToClient(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("server or client did not start");
        return;
    }
    ServerStore store;
    std::string error;
    if (!store.open(s.db, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::vector<ServerDevice> devices = store.devices_of("BENCH1");
    std::vector<double> ms;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            auto w = std::make_unique<_wtc>();
            std::memcpy(w->dwc_msg_destin, "BB", 3);
            std::memcpy(w->dwc_msg_source, "BB", 3);
            std::memcpy(w->dwc_rec_type, "VB", 3);
            server_pad_name(w->dwc_node_name, "BENCH1");
            server_pad_name(w->dwc_return_node, "VIRTL SIGN");
            std::memcpy(w->dwc_priority, "998", 4);
            w->dwc_record_num = devices.empty() ? 1 : int32_t(devices[0].recno);
            w->dwc_message_type = 1;
            std::snprintf(w->dwc_msg_buffer, sizeof w->dwc_msg_buffer, "Adirect %d", i);
            // The client's poll is held by the server while the record is written.
            const auto t0 = Clock::now();
            store.queue(*w);
            const bool got = await_alert(s);
            const auto t1 = Clock::now();
            if (!got) {
                state.SkipWithError("a record did not arrive");
                return;
            }
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
    }
    report(state, ms);
}

BENCHMARK(BM_AlertLatencyCommandLine)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AlertLatencyCommitToClient)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Setup& s = setup();
    talvik_client_disconnect();
    serverbench::stop_server(s.server);
    return 0;
}
