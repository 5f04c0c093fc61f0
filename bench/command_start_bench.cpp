// How long an operator's command of tgserver takes from its start to its
// exit, beside an empty C program in the same run: "tgserver --help" (the
// program's start and end, nothing else) and "tgserver alert" (a record
// queued in a database; no server runs). The three take turns, so a busy
// machine slows each alike; each is run kRuns times and its median, 90th and
// 99th percentiles printed with the ratio of its median to the empty
// program's. Goal: the start of tgserver within a few milliseconds of the
// empty program's.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/server_bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 200;

// Start to exit of the program, in milliseconds; -1 when it failed.
double start_to_exit(const std::vector<std::string>& argv) {
    const auto t0 = Clock::now();
    const pid_t pid =
        serverbench::spawn_program(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()));
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void BM_CommandStart(benchmark::State& state) {
    const std::string root = serverbench::make_root();
    const std::string db = root + "/start.db";
    const std::string& tgserver = serverbench::tgserver_program();
    if (serverbench::run_tool({"init", "--db", db}) != 0 ||
        serverbench::run_tool({"node", "add", "--db", db, "BENCH1"}) != 0 ||
        serverbench::run_tool(
            {"device", "add", "--db", db, "--node", "BENCH1", "--kind", "VIRTL SIGN"}) != 0) {
        state.SkipWithError("the database could not be made");
        return;
    }
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        std::vector<double> ms;
    };
    std::vector<Case> cases = {
        {"empty C program", {EMPTY_PROGRAM_PATH}, {}},
        {"tgserver --help", {tgserver, "--help"}, {}},
        {"tgserver alert",
         {tgserver, "alert", "--db", db, "--node", "BENCH1", "--text", "start"},
         {}},
    };
    double load[1] = {-1};
    getloadavg(load, 1);
    for (auto _ : state) {
        for (int i = 0; i < kRuns; ++i)
            for (Case& c : cases) {
                const double ms = start_to_exit(c.argv);
                if (ms < 0) {
                    state.SkipWithError((std::string(c.name) + " failed").c_str());
                    return;
                }
                c.ms.push_back(ms);
            }
    }
    const double base = serverbench::percentile(cases[0].ms, 50);
    std::printf("\nstart to exit, %d runs each, taking turns; load average %.1f at the start\n",
                kRuns, load[0]);
    std::printf("  %-18s %8s %8s %8s %10s\n", "", "p50 ms", "p90 ms", "p99 ms", "p50 / empty");
    for (const Case& c : cases) {
        const double p50 = serverbench::percentile(c.ms, 50);
        std::printf("  %-18s %8.2f %8.2f %8.2f %10.1f\n", c.name, p50,
                    serverbench::percentile(c.ms, 90), serverbench::percentile(c.ms, 99),
                    base > 0 ? p50 / base : 0);
    }
    std::fflush(stdout);
}
BENCHMARK(BM_CommandStart)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
