// The engine's device list built in one run, as the server's engine builds it
// at its start: N hardware records of serial signs, one on each of N nodes,
// loaded one after the other behind the last. Each load asks whether an open
// device shares the new device's port (it takes that one's speed). Inside a
// load run (DeviceListLoadRun, as the start holds one) the look-up goes
// through the devices open when the run began; outside one, the baseline in
// the same run, it walks the whole list for each device. Figures: the time a
// device takes to load, which a run keeps flat from 1,000 to 10,000 devices
// and the walk makes grow with the list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "database/records/hardware_record.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/hardware_list.h"
#include "database/tables/system/syspa.h"

namespace {

void put(char* field, int size, const std::string& text) {
    std::memset(field, ' ', size_t(size));
    std::memcpy(field, text.data(), std::min(text.size(), size_t(size)));
}

_hard sign_of_node(int i) {
    _hard h{};
    put(h.device_type, int(sizeof h.device_type), " HX");
    put(h.node_name, int(sizeof h.node_name), "NODE" + std::to_string(i));
    put(h.deviceid, int(sizeof h.deviceid), "NODE" + std::to_string(i) + "_SIGN");
    std::memcpy(h.comm_port, "01", 3);
    h.baudrate = 9600;
    return h;
}

void BM_DeviceListLoad(benchmark::State& state) {
    const int devices = int(state.range(0));
    const bool in_run = state.range(1) != 0;
    system_clear_database_node();  // no table behind the list: the list's own work
    std::vector<_hard> records;
    for (int i = 0; i < devices; ++i) records.push_back(sign_of_node(i));
    double loading_us = 0;
    for (auto _ : state) {
        state.PauseTiming();
        banner_free_hardware();
        state.ResumeTiming();
        const auto from = std::chrono::steady_clock::now();
        {
            std::optional<DeviceListLoadRun> run;
            if (in_run) run.emplace();
            _hardware* last = nullptr;
            for (int i = 0; i < devices; ++i)
                last = load_hardware_from(records[size_t(i)], last, i + 1, 0, 0);
        }
        loading_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() -
                                                                from)
                          .count();
    }
    banner_free_hardware();
    state.counters["us_per_device"] = loading_us / (double(devices) * double(state.iterations()));
}

}  // namespace

BENCHMARK(BM_DeviceListLoad)
    ->ArgNames({"devices", "in_run"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
