// Finds and walks of the SQLite table engine on a work-queue table of
// 100,000 records.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/records/wtc_record.h"

namespace {

constexpr int kRecords = 100000;

_wtc record_for(int i) {
    _wtc w{};
    std::strcpy(w.res_id, "ABC");
    std::strcpy(w.dwc_msg_destin, "BB");
    std::snprintf(w.dwc_pid, sizeof w.dwc_pid, "%10d", i % 97);
    std::snprintf(w.dwc_windows_pid, sizeof w.dwc_windows_pid, "%10d", i % 89);
    std::strcpy(w.dwc_rec_type, wtc_command_codes[i % WTC_COMMAND_COUNT]);
    std::snprintf(w.dwc_node_name, sizeof w.dwc_node_name, "NODE%-11d", i % 50);
    std::strcpy(w.dwc_priority, "998");
    std::snprintf(w.dwc_dtsec, sizeof w.dwc_dtsec, "%11d", 400000000 + i);
    std::snprintf(w.dwc_msg_buffer, sizeof w.dwc_msg_buffer, "message text of record %d", i);
    return w;
}

// One table of 100,000 records for all benchmarks of the run.
isam_table* table() {
    static isam_table* t = [] {
        static std::string dir =
            (std::filesystem::temp_directory_path() / "tgbench.XXXXXX").string();
        if (!mkdtemp(dir.data())) std::abort();
        std::string path = dir + "/bench.db";
        isam_sqlite_set_path(path.c_str());
        isam_table* h = isam_open("wtcisam", ISAM_MODE_OPEN);
        if (!h) std::abort();
        isam_lockmode(h, ISAM_LOCK_TABLE);  // one transaction for the load
        for (int i = 0; i < kRecords; ++i) {
            _wtc w = record_for(i);
            if (isam_add(h, &w) <= 0) std::abort();
        }
        isam_lockmode(h, ISAM_UNLOCK_TABLE);
        std::atexit([] { std::filesystem::remove_all(dir); });
        return h;
    }();
    return t;
}

void BM_FindKey0(benchmark::State& state) {
    isam_table* t = table();
    isam_select(t, 0);
    std::mt19937 rng(1);
    _wtc w{};
    for (auto _ : state) {
        w = record_for(static_cast<int>(rng() % kRecords));
        std::memset(w.dwc_priority, ' ', 3);  // the node loop's blank priority
        benchmark::DoNotOptimize(isam_find(t, &w));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindKey0);

void BM_FindKey1(benchmark::State& state) {
    isam_table* t = table();
    isam_select(t, 1);
    std::mt19937 rng(2);
    _wtc w{};
    for (auto _ : state) {
        w = record_for(static_cast<int>(rng() % kRecords));
        benchmark::DoNotOptimize(isam_find(t, &w));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindKey1);

void BM_WalkNext(benchmark::State& state) {
    isam_table* t = table();
    isam_select(t, 0);
    _wtc w{};
    isam_start(t, &w);
    for (auto _ : state) {
        if (isam_next(t, &w) <= 0) isam_start(t, &w);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WalkNext);

void BM_WalkPrev(benchmark::State& state) {
    isam_table* t = table();
    isam_select(t, 6);
    _wtc w{};
    isam_end(t, &w);
    for (auto _ : state) {
        if (isam_prev(t, &w) <= 0) isam_end(t, &w);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WalkPrev);

}  // namespace

BENCHMARK_MAIN();
