// The device reply reader waiting on a silent device: processor time of one
// wait with a 5-second time-out (it ends after 5 to 6 seconds of silence, as
// the time-out counts whole seconds), against the same silence spent in one
// bare poll() (the floor) and in a wait that turns without sleeping, asking
// the port and the time-out over and over (what a reader without a sleep
// costs).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "engine/hardware/device_reply.h"
#include "foundation/timeouts.h"

namespace {

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Pair {
    int fd[2] = {-1, -1};
    Pair() { socketpair(AF_UNIX, SOCK_STREAM, 0, fd); }
    ~Pair() {
        close(fd[0]);
        close(fd[1]);
    }
};

template <class Wait>
void measure(benchmark::State& state, Wait wait) {
    Pair p;
    for (auto _ : state) {
        const double before = thread_cpu_ms();
        wait(p.fd[0]);
        state.counters["cpu_ms"] = thread_cpu_ms() - before;
    }
}

void BM_SilentWait(benchmark::State& state) {
    measure(state, [](int fd) {
        char buffer[64];
        benchmark::DoNotOptimize(
            HardwareWaitFor(fd, nullptr, "OK", nullptr, nullptr, buffer, 64, 5));
    });
}

void BM_BarePoll(benchmark::State& state) {
    measure(state, [](int fd) {
        pollfd p{fd, POLLIN, 0};
        benchmark::DoNotOptimize(poll(&p, 1, 5000));
    });
}

void BM_WaitWithoutSleep(benchmark::State& state) {
    measure(state, [](int fd) {
        TimeoutSetTimeout(5);
        while (TimeoutCheckTimeout(fd) == 0) {
            int n = 0;
            ioctl(fd, FIONREAD, &n);
            benchmark::DoNotOptimize(n);
        }
    });
}

BENCHMARK(BM_SilentWait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BarePoll)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WaitWithoutSleep)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
