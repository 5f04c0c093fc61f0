// Alert latency of the whole road: from the operator's command to the text in
// the desktop client's windows, over 100 alerts on loopback.
//
// tgserver runs as a process of its own; the client runs in this process as
// tgsign runs it (the main dialog with its real engine thread, off screen),
// told by the server to show the scrolling sign. Each alert is queued with
// "tgserver alert" (a process of its own, so its start-up counts) and timed to
// its text in the ticker and to its line in the list sign, both from the start
// of the command ("cmd") and from its exit, when the record is committed
// ("commit"). The ticker should follow within tens of milliseconds (the server
// answers the client's held poll as soon as it sees the commit); the list sign
// a second later, when the main dialog's timer 101 flushes it. Each alert waits
// for the list sign before the next is queued: a newer alert restarts the timer.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/server_bench_support.h"
#include "desktop/scrolling_vsign_dlg.h"
#include "desktop/tellmar_dlg.h"
#include "desktop/vsign_dlg.h"
#include "desktop/window_thread.h"
#include "foundation/config.h"
#include "platform/sound.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kNode = "BENCH1";
constexpr int kAlerts = 100;

QApplication& app() {
    static int argc = 1;
    static char arg0[] = "alert_latency_bench";
    static char* argv[] = {arg0, nullptr};
    static QApplication* a = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* q = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return q;
    }();
    return *a;
}

// Handles the GUI thread's messages until the condition holds or the time is up.
bool pump_until(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto until = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > until) return done();
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(10);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Road {
    std::string root, db;
    pid_t server = -1;
    int port = 0;
    platform::RecordingSoundSink sound;
    std::unique_ptr<CTellmarDlg> dialog;

    ~Road() {
        if (dialog && !dialog->window_destroyed()) dialog->OnClose();
        dialog.reset();
        platform::sound_set_player(nullptr);
        serverbench::stop_server(server);
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }

    std::u16string ticker_text() const {
        CWindowThread* t = dialog->window_thread(CTellmarDlg::kScrollingSign);
        return t ? static_cast<CScrollingVSignDlg*>(t->window())->ticker()->GetScrollText()
                 : std::u16string();
    }
    std::vector<std::u16string> list_lines() const {
        CWindowThread* t = dialog->window_thread(CTellmarDlg::kListSign);
        return t ? static_cast<CVSignDlg*>(t->window())->lines() : std::vector<std::u16string>();
    }

    // Server, node with its virtual sign, and the client connected to it.
    bool start(std::string* why) {
        app();
        root = serverbench::make_root();
        setenv("TOLLGAR_ROOT", root.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        std::filesystem::create_directories(root + "/home/tollgar");
        std::ofstream(root + "/home/tollgar/tollgar.cfg") << "HOSTNAME " << kNode << "\n";
        config_reset_home();
        platform::sound_set_player(&sound);
        db = root + "/suite.db";
        if (serverbench::run_tool({"init", "--db", db}) != 0 ||
            serverbench::run_tool({"node", "add", "--db", db, kNode}) != 0 ||
            serverbench::run_tool(
                {"device", "add", "--db", db, "--node", kNode, "--kind", "VIRTL SIGN"}) != 0 ||
            serverbench::run_tool({"display", "--db", db, "--sign", "scrolling"}) != 0) {
            *why = "tgserver could not set up its database";
            return false;
        }
        server = serverbench::start_server(db, root + "/server.log", &port);
        if (port <= 0) {
            *why = "tgserver did not start";
            return false;
        }
        dialog = std::make_unique<CTellmarDlg>();
        dialog->Create({"-server_ip", "127.0.0.1", "-port", std::to_string(port)});
        // Connected and synced: the scrolling sign is up.
        if (!pump_until([&] { return dialog->window_thread(CTellmarDlg::kScrollingSign); },
                        std::chrono::seconds(60))) {
            *why = "the client did not show its scrolling sign";
            return false;
        }
        return true;
    }

    struct Times {
        double ticker_cmd, ticker_commit, list_cmd, list_commit;
    };

    // Queues one alert and times it to the ticker and the list sign.
    bool one_alert(const std::string& text, Times* out) {
        const std::u16string wide = QString::fromStdString(text).toStdU16String();
        const std::u16string in_ticker = wide + u"    ";
        const std::vector<std::u16string> in_list{wide};
        const auto start = Clock::now();
        const pid_t command =
            serverbench::spawn_tool({"alert", "--db", db, "--node", kNode, "--text", text});
        if (command <= 0) return false;
        // The command's exit is seen by a thread of its own while this one pumps.
        std::atomic<int64_t> exited_ticks{0};
        std::thread reaper([&] {
            int status = 0;
            waitpid(command, &status, 0);
            exited_ticks = Clock::now().time_since_epoch().count();
        });
        Clock::time_point ticker_at{}, list_at{};
        const bool seen = pump_until(
            [&] {
                if (ticker_at == Clock::time_point{} && ticker_text() == in_ticker)
                    ticker_at = Clock::now();
                if (list_at == Clock::time_point{} && list_lines() == in_list)
                    list_at = Clock::now();
                return ticker_at != Clock::time_point{} && list_at != Clock::time_point{};
            },
            std::chrono::seconds(30));
        reaper.join();
        if (!seen) return false;
        const Clock::time_point exited{Clock::duration(exited_ticks.load())};
        *out = {ms_between(start, ticker_at), ms_between(exited, ticker_at),
                ms_between(start, list_at), ms_between(exited, list_at)};
        return true;
    }
};

void BM_AlertToTickerAndListSign(benchmark::State& state) {
    Road road;
    std::string why;
    if (!road.start(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    Road::Times t{};
    if (!road.one_alert("Warm-up alert", &t)) {  // not counted
        state.SkipWithError("the warm-up alert did not arrive");
        return;
    }
    std::vector<double> ticker_cmd, ticker_commit, list_cmd, list_commit;
    for (auto _ : state) {
        for (int i = 0; i < kAlerts; ++i) {
            if (!road.one_alert("Latency alert " + std::to_string(i), &t)) {
                state.SkipWithError("an alert did not arrive");
                return;
            }
            ticker_cmd.push_back(t.ticker_cmd);
            ticker_commit.push_back(t.ticker_commit);
            list_cmd.push_back(t.list_cmd);
            list_commit.push_back(t.list_commit);
        }
    }
    auto report = [&](const char* name, const std::vector<double>& ms) {
        state.counters[std::string(name) + "_median_ms"] = serverbench::percentile(ms, 50);
        state.counters[std::string(name) + "_p99_ms"] = serverbench::percentile(ms, 99);
    };
    report("ticker_cmd", ticker_cmd);
    report("ticker_commit", ticker_commit);
    report("list_cmd", list_cmd);
    report("list_commit", list_commit);
    state.counters["alerts"] = double(ticker_cmd.size());
}

BENCHMARK(BM_AlertToTickerAndListSign)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
