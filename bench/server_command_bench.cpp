// The operator's commands of tgserver as an operator runs them, beside the
// least a program can do in the same run.
//
// Command to record: a node (the library's own client, idle finds held by
// the server) waits while "tgserver alert" runs; timed from the command's
// start (before it is spawned) to the record in the client's hands. The
// baseline is a plain C program (min_queue) that opens the same SQLite file
// and inserts one display record for the node; the two take turns, 100 each
// a run. Goals: p99 under 30 ms (on a quiet machine) and within three times
// the baseline's.
//
// The message commands: "message add" (a new message each time) and
// "launch" of a message to the node's sign, each timed from its start to its
// exit (a launch waits for the engine's answer that the message reached a
// device), beside the baseline's own start to exit; and the launch's exit
// after the engine's answer was committed (goal: within 50 ms).
//
// serve runs with its engine, as an operator runs it. Each case runs
// TG_COMMAND_RUNS times (3): the median and the worst run are printed, with
// the machine's load average at the start. Each case runs quiet and beside a
// fixed load the bench starts (TG_BENCH_LOAD spinning processes, 4 unless
// set): quiet, the alert's goal is p99 under 30 ms; loaded, within twice
// min_queue's p99.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <atomic>
#include <thread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/server_bench_support.h"
#include "bench/server_node_support.h"
#include "database/records/wtc_record.h"
#include "server/store.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kNode = "BENCH1";
constexpr int kCommands = 100;
constexpr int kMessageCommands = 20;

int runs() {
    const char* v = std::getenv("TG_COMMAND_RUNS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 3;
}

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double load_average() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

using serverbench::spawn_program;

bool waited_ok(pid_t pid) {
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The suite (server with its engine, the node connected) and the
// baseline's record.
struct Setup : serverbench::NodeSuite {
    std::string record_file;
};

Setup& setup() {
    static Setup s;
    static bool tried = false;
    if (tried) return s;
    tried = true;
    if (!serverbench::start_node_suite(s, kNode)) {
        s.ok = false;
        return s;
    }
    // The baseline's record: what the alert command queues, less the
    // scrambling (the client takes any display record).
    ServerStore store;
    std::string error;
    if (!store.open(s.db, &error)) {
        s.ok = false;
        return s;
    }
    const std::vector<ServerDevice> devices = store.devices_of(kNode);
    store.close();
    auto w = std::make_unique<_wtc>();
    std::memcpy(w->dwc_msg_destin, "BB", 3);
    std::memcpy(w->dwc_msg_source, "BB", 3);
    std::memcpy(w->dwc_rec_type, "VB", 3);
    std::memcpy(w->dwc_priority, "998", 4);
    server_pad_name(w->dwc_node_name, kNode);
    server_pad_name(w->dwc_return_node, "VIRTL SIGN");
    w->dwc_record_num = devices.empty() ? 1 : int32_t(devices[0].recno);
    w->dwc_message_type = 1;
    server_stamp_queued(*w);
    std::snprintf(w->dwc_msg_buffer, sizeof w->dwc_msg_buffer, "1Baseline");
    s.record_file = s.root + "/record.bin";
    FILE* f = std::fopen(s.record_file.c_str(), "wb");
    s.ok = f && std::fwrite(w.get(), sizeof *w, 1, f) == 1;
    if (f) std::fclose(f);
    return s;
}

// Spawns the program and times it to the record in the client's hands.
bool command_to_record(Setup& s, const std::string& program, const std::vector<std::string>& args,
                       std::vector<double>* ms) {
    const auto t0 = Clock::now();
    const pid_t pid = spawn_program(program, args);
    const bool got = pid > 0 && serverbench::await_display_record(s);
    const auto t1 = Clock::now();
    if (!waited_ok(pid) || !got) return false;
    ms->push_back(ms_between(t0, t1));
    return true;
}

// Spawns the launch and times its exit after the engine's answer ("BP")
// was committed: a thread of the bench looks for the answer in the file
// every half millisecond while the launch runs. An answer the launch took
// before the bench saw it gives no figure (the launch then returned within
// the look's step) and is counted apart.
bool launch_exit_after_answer(const std::string& db, const std::vector<std::string>& args,
                              std::vector<double>* exit_ms, std::vector<double>* after_ms,
                              int* unseen) {
    sqlite3* conn = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(conn,
                           "SELECT count(*) FROM t_WTCISAM WHERE substr(rec, 33, 2) = "
                           "CAST('BP' AS BLOB)",
                           -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_close(conn);
        return false;
    }
    std::atomic<bool> done{false};
    std::atomic<int64_t> answer_ns{0};
    std::thread look([&] {
        while (!done) {
            if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) > 0 && !answer_ns)
                answer_ns = Clock::now().time_since_epoch().count();
            sqlite3_reset(st);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    const auto t0 = Clock::now();
    const bool ok = waited_ok(spawn_program(serverbench::tgserver_program(), args));
    const auto t1 = Clock::now();
    done = true;
    look.join();
    sqlite3_finalize(st);
    sqlite3_close(conn);
    exit_ms->push_back(ms_between(t0, t1));
    if (answer_ns)
        after_ms->push_back(double(t1.time_since_epoch().count() - answer_ns) / 1e6);
    else
        ++*unseen;
    return ok;
}

// Spawns the program and times it to its exit.
bool command_to_exit(const std::string& program, const std::vector<std::string>& args,
                     std::vector<double>* ms) {
    const auto t0 = Clock::now();
    const bool ok = waited_ok(spawn_program(program, args));
    ms->push_back(ms_between(t0, Clock::now()));
    return ok;
}

double median_of(std::vector<double> v) {
    return serverbench::percentile(std::move(v), 50);
}
double worst_of(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// One figure of each run: median and worst over the runs.
struct Series {
    std::vector<double> runs;
    void add(double v) { runs.push_back(v); }
};

void print_row(const char* what, const Series& ours, const Series& base, const std::string& goal) {
    std::printf("  %-26s %9.2f %9.2f   %9.2f %9.2f   %s\n", what, median_of(ours.runs),
                worst_of(ours.runs), median_of(base.runs), worst_of(base.runs), goal.c_str());
}

void BM_CommandToRecord(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("server or client did not start");
        return;
    }
    const bool loaded = state.range(0) != 0;
    serverbench::FixedLoad beside(loaded ? serverbench::FixedLoad::configured(4) : 0);
    const double load = load_average();
    Series alert50, alert99, base50, base99;
    for (auto _ : state) {
        for (int run = 0; run < runs(); ++run) {
            std::vector<double> alert, base;
            for (int i = 0; i < kCommands; ++i) {
                if (!command_to_record(s, serverbench::tgserver_program(),
                                       {"alert", "--db", s.db, "--node", kNode, "--text",
                                        "latency " + std::to_string(i)},
                                       &alert) ||
                    !command_to_record(s, MIN_QUEUE_PATH, {s.db, s.record_file}, &base)) {
                    state.SkipWithError("a record did not arrive");
                    return;
                }
            }
            alert50.add(serverbench::percentile(alert, 50));
            alert99.add(serverbench::percentile(alert, 99));
            base50.add(serverbench::percentile(base, 50));
            base99.add(serverbench::percentile(base, 99));
        }
    }
    const int spinning = beside.size();
    beside.stop();
    // Quiet: under 30 ms; loaded: within twice the baseline's.
    const double goal = loaded ? 2 * median_of(base99.runs) : 30.0;
    char text[160];
    std::printf(
        "\ncommand start to record received, %d commands a run, %d runs; %d spinning processes "
        "beside; load average %.1f at the start\n",
        kCommands, runs(), spinning, load);
    std::printf("  %-26s %9s %9s   %9s %9s   %s\n", "", "alert", "(worst)", "min_queue",
                "(worst)", "goal (medians)");
    print_row("p50 ms", alert50, base50, "");
    std::snprintf(text, sizeof text, "%s (%.1f ms): %s",
                  loaded ? "<= 2x min_queue" : "< 30 ms", goal,
                  median_of(alert99.runs) <= goal ? "met" : "NOT met");
    print_row("p99 ms", alert99, base99, text);
    std::fflush(stdout);
    state.counters["alert_p50_ms"] = median_of(alert50.runs);
    state.counters["alert_p99_ms"] = median_of(alert99.runs);
    state.counters["baseline_p99_ms"] = median_of(base99.runs);
}

void BM_MessageCommands(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("server or client did not start");
        return;
    }
    const bool loaded = state.range(0) != 0;
    serverbench::FixedLoad beside(loaded ? serverbench::FixedLoad::configured(4) : 0);
    const double load = load_average();
    Series add50, add99, launch50, launch99, after50, after99, base50, base99;
    static int made = 0;  // names stay new across the cases
    int unseen = 0;
    for (auto _ : state) {
        for (int run = 0; run < runs(); ++run) {
            std::vector<double> add, launch, after, base;
            for (int i = 0; i < kMessageCommands; ++i) {
                const std::string name = "M" + std::to_string(made++);
                const bool ok =
                    command_to_exit(serverbench::tgserver_program(),
                                    {"message", "add", "--db", s.db, "--dir", "BENCH", "--name",
                                     name, "--text", "Bench message " + name},
                                    &add) &&
                    launch_exit_after_answer(
                        s.db, {"launch", "--db", s.db, "--dir", "BENCH", "--name", name}, &launch,
                        &after, &unseen) &&
                    command_to_exit(MIN_QUEUE_PATH, {s.db, s.record_file}, &base);
                if (!ok) {
                    state.SkipWithError("a message command failed");
                    return;
                }
            }
            add50.add(serverbench::percentile(add, 50));
            add99.add(serverbench::percentile(add, 99));
            launch50.add(serverbench::percentile(launch, 50));
            launch99.add(serverbench::percentile(launch, 99));
            after50.add(serverbench::percentile(after, 50));
            after99.add(serverbench::percentile(after, 99));
            base50.add(serverbench::percentile(base, 50));
            base99.add(serverbench::percentile(base, 99));
        }
    }
    const int spinning = beside.size();
    beside.stop();
    std::printf(
        "\nmessage commands, start to exit, %d of each a run, %d runs; %d spinning processes "
        "beside; load average %.1f at the start (a launch waits for the engine's answer)\n",
        kMessageCommands, runs(), spinning, load);
    std::printf("  %-26s %9s %9s   %9s %9s\n", "", "command", "(worst)", "min_queue", "(worst)");
    print_row("message add p50 ms", add50, base50, "");
    print_row("message add p99 ms", add99, base99, "");
    print_row("launch p50 ms", launch50, base50, "");
    print_row("launch p99 ms", launch99, base99, "");
    std::printf("  %-26s %9.2f %9.2f\n", "launch exit after answer p50", median_of(after50.runs),
                worst_of(after50.runs));
    std::printf("  %-26s %9.2f %9.2f   goal <= 50 ms: %s (%d answers taken unseen)\n",
                "launch exit after answer p99", median_of(after99.runs), worst_of(after99.runs),
                median_of(after99.runs) <= 50 ? "met" : "NOT met", unseen);
    std::fflush(stdout);
    state.counters["message_add_p50_ms"] = median_of(add50.runs);
    state.counters["launch_p50_ms"] = median_of(launch50.runs);
    state.counters["launch_after_answer_p99_ms"] = median_of(after99.runs);
}

// Each case quiet (0) and beside the fixed load (1).
void quiet_and_loaded(benchmark::internal::Benchmark* b) {
    b->ArgName("loaded")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_CommandToRecord)->Apply(quiet_and_loaded);
BENCHMARK(BM_MessageCommands)->Apply(quiet_and_loaded);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    serverbench::stop_node_suite(setup());
    return 0;
}
