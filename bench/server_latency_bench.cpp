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
#include <memory>
#include <string>
#include <vector>

#include "bench/server_bench_support.h"
#include "bench/server_node_support.h"
#include "database/tables/system/wtc.h"
#include "server/store.h"

namespace {

using Clock = std::chrono::steady_clock;

serverbench::NodeSuite& setup() {
    static serverbench::NodeSuite s;
    static bool tried = false;
    if (!tried) serverbench::start_node_suite(s, "BENCH1");
    tried = true;
    return s;
}

void report(benchmark::State& state, std::vector<double>& ms) {
    state.counters["median_ms"] = serverbench::percentile(ms, 50);
    state.counters["p99_ms"] = serverbench::percentile(ms, 99);
    state.counters["max_ms"] = serverbench::percentile(ms, 100);
    state.counters["alerts"] = double(ms.size());
}

void BM_AlertLatencyCommandLine(benchmark::State& state) {
    serverbench::NodeSuite& s = setup();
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
            const bool got = serverbench::await_display_record(s);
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
    serverbench::NodeSuite& s = setup();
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
            const bool got = serverbench::await_display_record(s);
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
    serverbench::stop_node_suite(setup());
    return 0;
}
