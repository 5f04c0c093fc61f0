// The server's command engine ("tgserver engine", as serve starts it) over a
// work queue that holds records it leaves queued, beside a plain SQLite scan
// of the same table in the same run; and the engine idle.
//
// The records are what nodes send the server's node and the engine passes
// over: serial-input texts ("RS") kept for the suite's input handling,
// queued as the server queues them. The engine's first pass reads each once
// and logs it once ("left queued"); its CPU for that pass is its CPU when
// the last record's line appears, less the CPU of an engine started on an
// empty queue in the same run (its start-up: tables, device list, restart
// display). Then the engine keeps running its passes (one a second, for the
// message timers) with the records still there: its CPU share over a few
// seconds is printed too. The scan reads every record of the table
// (SELECT recno, rec) in a child process, whose CPU and peak memory wait4
// reports.
//
// Idle: an engine on a new database (tgserver init) for TG_IDLE_SECONDS (60)
// seconds: its share of a core.
//
// Printed with the figures the engine had before its read walked on and its
// wait took the file's change notices: one pass over 1,000 records left
// queued took 11.6 s of CPU (3,000 more than 3 minutes), and an idle engine
// polled the file every 5 ms, about 4 % of a core.
//
// Environment: TG_ENGINE_RECORDS ("1000,10000"), TG_IDLE_SECONDS (60),
// TG_STEADY_SECONDS (5).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/server_bench_support.h"
#include "server/store.h"

namespace {

using Clock = std::chrono::steady_clock;

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

std::vector<int> record_counts() {
    const char* v = std::getenv("TG_ENGINE_RECORDS");
    std::vector<int> out;
    std::stringstream s(v && *v ? v : "1000,10000");
    for (std::string item; std::getline(s, item, ',');)
        if (std::atoi(item.c_str()) > 0) out.push_back(std::atoi(item.c_str()));
    return out;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Peak resident memory of a running process, MB (VmHWM).
double peak_rss_mb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// The roots the run made, removed at its end.
std::vector<std::string>& roots() {
    static std::vector<std::string> r;
    return r;
}

void remove_roots() {
    std::error_code ec;
    for (const std::string& r : roots()) std::filesystem::remove_all(r, ec);
    roots().clear();
}

// A new database (tgserver init) under a root of its own, with the records
// queued for the server's node as the server queues a node's inputs.
std::string make_database(int records) {
    const std::string root = serverbench::make_root();
    roots().push_back(root);
    setenv("TOLLGAR_ROOT", root.c_str(), 1);
    std::filesystem::create_directories(root + "/home/tollgar");
    const std::string db = root + "/suite.db";
    if (serverbench::run_tool({"init", "--db", db}) != 0) return "";
    ServerStore store;
    std::string error;
    if (!store.open(db, &error)) return "";
    std::vector<_wtc> recs(static_cast<size_t>(records));
    for (int i = 0; i < records; ++i) {
        _wtc& w = recs[size_t(i)];
        std::memcpy(w.dwc_msg_destin, "BB", 3);
        std::memcpy(w.dwc_msg_source, "BB", 3);
        std::memcpy(w.dwc_rec_type, "RS", 3);
        server_pad_name(w.dwc_node_name, ServerStore::kServerNodeName);
        server_pad_name(w.dwc_return_node, "ROOM" + std::to_string(i % 500));
        std::memcpy(w.dwc_priority, "998", 4);
        w.dwc_record_num = i + 1;
        std::snprintf(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer, "ZONE %d DOOR OPEN", i);
    }
    if (records > 0 && store.queue_all(recs) != records) return "";
    return db;
}

struct Engine {
    pid_t pid = -1;
    std::string log;
};

Engine start_engine(const std::string& db) {
    Engine e;
    e.log = db + ".engine.log";
    e.pid = serverbench::spawn_tool({"engine", "--db", db}, -1, e.log.c_str());
    return e;
}

// Waits (bounded) until the engine's log holds the text n times.
bool wait_log(const Engine& e, const std::string& text, int n, int seconds) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        if (count_of(read_file(e.log), text) >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void stop_engine(Engine& e) {
    serverbench::stop_server(e.pid);
    e.pid = -1;
}

// An engine's CPU for its start on an empty queue, passes included until it
// has run a while (seconds).
double startup_cpu(const std::string& db) {
    Engine e = start_engine(db);
    if (!wait_log(e, "engine: running on", 1, 60)) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double cpu = serverbench::process_cpu_seconds(e.pid);
    stop_engine(e);
    return cpu;
}

// The plain scan of the work-queue table in a child process: CPU seconds
// and peak memory (MB) as wait4 reports them.
bool sqlite_scan(const std::string& db, double* cpu, double* rss_mb, long* rows) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        sqlite3* h = nullptr;
        long n = 0, bytes = 0;
        if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(h, "SELECT recno, rec FROM t_WTCISAM", -1, &st, nullptr);
            while (st && sqlite3_step(st) == SQLITE_ROW) {
                ++n;
                bytes += sqlite3_column_bytes(st, 1);
                benchmark::DoNotOptimize(sqlite3_column_blob(st, 1));
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(h);
        if (write(fds[1], &n, sizeof n) != ssize_t(sizeof n)) _exit(1);
        _exit(bytes > 0 || n == 0 ? 0 : 1);
    }
    close(fds[1]);
    if (child < 0) return false;
    *rows = 0;
    if (read(fds[0], rows, sizeof *rows) != ssize_t(sizeof *rows)) *rows = -1;
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    *cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    *rss_mb = double(usage.ru_maxrss) / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_EnginePassOverRecordsLeftQueued(benchmark::State& state) {
    const int records = int(state.range(0));
    const int steady_s = env_int("TG_STEADY_SECONDS", 5);
    for (auto _ : state) {
        const std::string empty = make_database(0);
        const std::string db = make_database(records);
        if (empty.empty() || db.empty()) {
            state.SkipWithError("tgserver could not set up its database");
            return;
        }
        const double startup = startup_cpu(empty);
        double scan_cpu = 0, scan_rss = 0;
        long rows = 0;
        if (!sqlite_scan(db, &scan_cpu, &scan_rss, &rows) || rows != records) {
            state.SkipWithError("the SQLite scan failed");
            return;
        }
        const auto started = Clock::now();
        Engine e = start_engine(db);
        // The first pass logs each record it leaves queued, once.
        if (!wait_log(e, "left queued", records, 1800)) {
            stop_engine(e);
            state.SkipWithError("the engine did not finish its pass");
            return;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        const double after_pass = serverbench::process_cpu_seconds(e.pid);
        const double rss = peak_rss_mb(e.pid);
        // Its passes go on, a second apart, with the records still there.
        std::this_thread::sleep_for(std::chrono::seconds(steady_s));
        const double steady = (serverbench::process_cpu_seconds(e.pid) - after_pass) / steady_s;
        stop_engine(e);
        const double pass = after_pass - startup;
        state.SetIterationTime(elapsed);
        state.counters["pass_cpu_s"] = pass;
        state.counters["engine_peak_rss_mb"] = rss;
        state.counters["later_passes_core_pct"] = steady * 100;
        state.counters["sqlite_scan_cpu_s"] = scan_cpu;
        state.counters["sqlite_scan_peak_rss_mb"] = scan_rss;
        std::printf(
            "%6d records left queued: engine pass %.3f s CPU (start-up %.3f s apart), peak "
            "%.1f MB; later passes %.2f %% of a core | plain SQLite scan %.3f s CPU, peak %.1f "
            "MB\n",
            records, pass, startup, rss, steady * 100, scan_cpu, scan_rss);
    }
}

void BM_EngineIdle(benchmark::State& state) {
    const int seconds = env_int("TG_IDLE_SECONDS", 60);
    for (auto _ : state) {
        const std::string db = make_database(0);
        if (db.empty()) {
            state.SkipWithError("tgserver could not set up its database");
            return;
        }
        Engine e = start_engine(db);
        if (!wait_log(e, "engine: running on", 1, 60)) {
            stop_engine(e);
            state.SkipWithError("the engine did not start");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double before = serverbench::process_cpu_seconds(e.pid);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double used = serverbench::process_cpu_seconds(e.pid) - before;
        const double rss = peak_rss_mb(e.pid);
        stop_engine(e);
        state.SetIterationTime(seconds);
        state.counters["idle_cpu_s"] = used;
        state.counters["idle_core_pct"] = used / seconds * 100;
        state.counters["engine_peak_rss_mb"] = rss;
        std::printf(
            "idle engine over %d s: %.3f s CPU, %.3f %% of a core (goal under 0.5 %%: %s), peak "
            "%.1f MB\n",
            seconds, used, used / seconds * 100, used / seconds * 100 < 0.5 ? "met" : "NOT met",
            rss);
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int records : record_counts())
        benchmark::RegisterBenchmark("BM_EnginePassOverRecordsLeftQueued",
                                     BM_EnginePassOverRecordsLeftQueued)
            ->Arg(records)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_EngineIdle", BM_EngineIdle)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    std::printf(
        "before (the same machine, the engine reading from the head for every record and "
        "polling the file every 5 ms): one pass over 1,000 records left queued 11.6 s CPU, "
        "over 3,000 more than 3 minutes; idle about 4 %% of a core\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    remove_roots();
    return 0;
}
