// The recording engine of the desktop tests (see recording_engine.h).
#include "tests/desktop/recording_engine.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "desktop/window_message.h"
#include "engine/node/banner_thread.h"
#include "foundation/banner_events.h"
#include "platform/event.h"
#include "platform/wait.h"

namespace {

struct Engine {
    std::mutex lock;
    RecordingEngine record;
    int created_with_options = 0;  // threads whose body will run
    std::atomic<bool> alive{false};
    std::atomic<bool> stubborn{false};
    platform::Handle release = platform::event_create(true, false);
    platform::Handle stubborn_ack = platform::event_create(true, false);
    platform::Handle job_ready = platform::event_create(false, false);
    platform::Handle job_done = platform::event_create(true, true);
    std::function<void()> job;
};

Engine& engine() {
    static Engine* e = new Engine;
    return *e;
}

void created(const char* const* table) {
    Engine& e = engine();
    std::vector<std::string> args;
    for (int i = 0; table && table[i]; ++i) args.emplace_back(table[i]);
    std::lock_guard<std::mutex> g(e.lock);
    ++e.record.created;
    if (!args.empty()) ++e.created_with_options;
    e.record.starts.push_back(std::move(args));
}

int body(int, const char* const*) {
    Engine& e = engine();
    struct Alive {
        Alive() { engine().alive = true; }
        ~Alive() { engine().alive = false; }
    } alive;
    {
        std::lock_guard<std::mutex> g(e.lock);
        ++e.record.resumed;
    }
    const platform::Handle stop = GetBannerEvent(kBannerStopEvent);
    for (;;) {
        if (e.stubborn.load()) {
            platform::event_set(e.stubborn_ack);
            platform::wait_event(e.release, platform::kWaitForever);
            platform::event_reset(e.stubborn_ack);
            continue;
        }
        platform::WaitItem items[2] = {{stop, platform::WaitOn::stop},
                                       {e.job_ready, platform::WaitOn::event}};
        if (platform::wait_any(items, 2, platform::kWaitForever) != 1) {
            {
                std::lock_guard<std::mutex> g(e.lock);
                ++e.record.exit_requests;
            }
            ExitBannerThread();  // as the banner main ends on its stop
            return 0;
        }
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> g(e.lock);
            job = std::move(e.job);
        }
        if (job) job();
        platform::event_set(e.job_done);
    }
}

// Waits until the body of every thread created with options has started.
// The bound is real time (the body's start is up to the kernel) and only
// bounds a machine that stalls: the record is read once the state is there,
// and a start that never came within it fails the test that reads it,
// rather than handing it a record from before the start. The GUI thread's
// messages keep flowing meanwhile: the thread's start logs into the Sign
// Log, which is a send to the GUI thread.
void settle() {
    Engine& e = engine();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        {
            std::lock_guard<std::mutex> g(e.lock);
            if (e.record.resumed >= e.created_with_options || !BannerThreadExists()) return;
        }
        if (std::chrono::steady_clock::now() > until) {
            ADD_FAILURE() << "the banner thread's body did not start within a minute";
            return;
        }
        if (desktop::on_gui_thread())
            desktop::pump_messages();
        else
            sched_yield();
    }
}

}  // namespace

RecordingEngine recording_engine() {
    settle();
    std::lock_guard<std::mutex> g(engine().lock);
    return engine().record;
}

void recording_engine_reset() {
    Engine& e = engine();
    recording_engine_set_stubborn(false);
    CreateBannerEvents();
    CreateBannerMutex();
    banner_set_thread_main_for_tests(body);
    banner_set_thread_created_for_tests(created);
    if (BannerThreadExists()) {
        ResumeBannerThread();  // a thread never started ends only once it runs
        RequestBannerThreadExit(GetBannerEvent(kBannerStopEvent), nullptr);
    }
    platform::event_reset(GetBannerEvent(kBannerStopEvent));
    std::lock_guard<std::mutex> g(e.lock);
    e.record = {};
    e.created_with_options = 0;
}

bool recording_engine_running() {
    settle();
    return engine().alive.load();
}

void recording_engine_set_stubborn(bool stubborn) {
    Engine& e = engine();
    e.stubborn = stubborn;
    if (stubborn) {
        platform::event_reset(e.release);
        platform::event_set(e.job_ready);  // wakes the thread so that it sees the change
        if (recording_engine_running())
            platform::wait_event(e.stubborn_ack, platform::kWaitForever);
    } else {
        platform::event_set(e.release);
    }
}

bool recording_engine_run(std::function<void()> job, bool wait_for_end) {
    Engine& e = engine();
    if (!recording_engine_running()) return false;
    {
        std::lock_guard<std::mutex> g(e.lock);
        e.job = std::move(job);
    }
    platform::event_reset(e.job_done);
    platform::event_set(e.job_ready);
    if (wait_for_end) desktop::wait_pumping(e.job_done, 60000);
    return true;
}

bool recording_engine_job_done() {
    return platform::event_is_set(engine().job_done);
}
