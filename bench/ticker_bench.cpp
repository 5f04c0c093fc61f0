// The scrolling sign's ticker: frames drawn per second and CPU time per second
// while a 5,999-character text scrolls at 72 points, against the same window
// idle. Also how late frames come (the largest gap between two frames and the
// number of gaps longer than two refresh periods, i.e. a frame later than one
// period) and how many text units a frame draws of the 5,999.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "desktop/scroll_ctrl.h"
#include "platform/clock.h"

namespace {

QApplication& app() {
    static int argc = 1;
    static char arg0[] = "ticker_bench";
    static char* argv[] = {arg0, nullptr};
    static QApplication* a = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *a;
}

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class TimedTicker : public CScrollCtrl {
  public:
    std::vector<int64_t> frames_us;
    int64_t units = 0;

  protected:
    void RenderDoneCallback() override {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        frames_us.push_back(int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000);
        units += last_frame_units_drawn();
    }
};

void run(benchmark::State& state, bool scrolling) {
    app();
    TimedTicker t;
    t.resize(1600, 140);
    t.SetLogFont(desktop::point_font(u"Arial", 720));
    t.SetTextColor(255);
    t.SetBackgroundColor(0);
    std::u16string text;
    while (text.size() < 5999) text += u"ALERT: SHELTER IN PLACE - STAY AWAY FROM WINDOWS  |  ";
    t.SetScrollText(text.substr(0, 5999));
    t.SetSpeed(2);
    t.show();
    QCoreApplication::processEvents();
    if (scrolling) t.Start();
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        t.frames_us.clear();
        t.units = 0;
        const double cpu0 = cpu_seconds();
        const int64_t wall0 = platform::clock_monotonic_ms();
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double wall = double(platform::clock_monotonic_ms() - wall0) / 1000.0;
        const double cpu = cpu_seconds() - cpu0;
        int64_t worst = 0;
        int late = 0;
        const int64_t period_us = CScrollCtrl::kRefreshMs * 1000 + 667;
        for (size_t i = 1; i < t.frames_us.size(); ++i) {
            const int64_t gap = t.frames_us[i] - t.frames_us[i - 1];
            worst = std::max(worst, gap);
            if (gap > 2 * period_us) ++late;
        }
        const double frames = double(t.frames_us.size());
        state.counters["frames_per_s"] = frames / wall;
        state.counters["cpu_s_per_s"] = cpu / wall;
        state.counters["max_gap_ms"] = double(worst) / 1000.0;
        state.counters["late_frames"] = late;
        state.counters["units_per_frame"] = frames > 0 ? double(t.units) / frames : 0;
    }
    t.Stop();
}

void BM_TickerScrolling(benchmark::State& state) {
    run(state, true);
}
void BM_TickerIdle(benchmark::State& state) {
    run(state, false);
}

BENCHMARK(BM_TickerScrolling)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TickerIdle)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
