// Stand-ins for the banner thread control that the engine provides (engine/):
// a recording engine with the same calling contract.
#include "desktop/pending_h8.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "desktop/window_message.h"
#include "foundation/log.h"
#include "platform/thread.h"
#include "platform/wait.h"

namespace {

struct Engine {
    std::mutex lock;
    PendingH8Engine record;
    std::unique_ptr<platform::Thread> thread;
    std::vector<std::string> args;
    bool stopping = false;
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

int engine_main(void*) {
    Engine& e = engine();
    std::vector<std::string> args;
    {
        std::lock_guard<std::mutex> g(e.lock);
        args = e.args;
    }
    if (args.empty()) {
        log_printf(3, 0, "", "Bad parameters passed to thread - exiting");
        return 0;
    }
    const platform::Handle stop = GetBannerEvent(8);
    for (;;) {
        if (e.stubborn.load()) {
            platform::event_set(e.stubborn_ack);
            platform::wait_event(e.release, platform::kWaitForever);
            platform::event_reset(e.stubborn_ack);
            continue;
        }
        platform::WaitItem items[2] = {{stop, platform::WaitOn::stop},
                                       {e.job_ready, platform::WaitOn::event}};
        int r = platform::wait_any(items, 2, platform::kWaitForever);
        if (r != 1) return 0;
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> g(e.lock);
            job = std::move(e.job);
        }
        if (job) job();
        platform::event_set(e.job_done);
    }
}

}  // namespace

int CreateBannerThread(int count, char** entries) {
    Engine& e = engine();
    std::lock_guard<std::mutex> g(e.lock);
    if (e.thread) {
        log_printf(3, 0, "", "Banner thread already running");
        return 0;
    }
    e.args.clear();
    for (int i = 0; i < count && i < 19 && entries && entries[i]; ++i)
        e.args.emplace_back(entries[i]);
    platform::event_reset(GetBannerEvent(8));
    e.thread = platform::Thread::create(engine_main, nullptr, true, 8192);
    if (!e.thread) return 0;
    ++e.record.created;
    e.record.starts.push_back(e.args);
    return 1;
}

int ResumeBannerThread() {
    Engine& e = engine();
    std::lock_guard<std::mutex> g(e.lock);
    if (!e.thread) return -1;
    int n = e.thread->resume();
    if (n == 1) ++e.record.resumed;
    return n;
}

int RequestBannerThreadExit(platform::Handle stop_event, void*) {
    Engine& e = engine();
    platform::Handle ended;
    {
        std::lock_guard<std::mutex> g(e.lock);
        ++e.record.exit_requests;
        if (!e.thread) {
            log_printf(3, 0, "", "Banner thread not running");
            return 1;
        }
        if (e.stopping) {
            log_printf(3, 0, "", "Banner thread already stopping");
            return 1;
        }
        e.stopping = true;
        ended = e.thread->ended_event();
    }
    platform::event_set(stop_event);
    const bool done = desktop::wait_pumping(ended, 10000);
    std::lock_guard<std::mutex> g(e.lock);
    e.stopping = false;
    if (!done) {
        log_printf(3, 0, "", "Banner thread not responding to termination request");
        return 0;
    }
    e.thread->join();
    e.thread.reset();
    log_printf(3, 0, "", "Banner thread peaceful termination acknowledged.");
    return 1;
}

PendingH8Engine pending_h8_engine() {
    std::lock_guard<std::mutex> g(engine().lock);
    return engine().record;
}

void pending_h8_engine_reset() {
    Engine& e = engine();
    pending_h8_engine_set_stubborn(false);
    platform::event_set(GetBannerEvent(8));
    std::unique_ptr<platform::Thread> t;
    {
        std::lock_guard<std::mutex> g(e.lock);
        t = std::move(e.thread);
        e.record = {};
        e.stopping = false;
    }
    if (t) {
        t->resume();
        t->join();
    }
    platform::event_reset(GetBannerEvent(8));
}

bool pending_h8_engine_running() {
    std::lock_guard<std::mutex> g(engine().lock);
    return engine().thread && !engine().thread->has_ended();
}

void pending_h8_engine_set_stubborn(bool stubborn) {
    Engine& e = engine();
    e.stubborn = stubborn;
    if (stubborn) {
        platform::event_reset(e.release);
        platform::event_set(e.job_ready);  // wakes the thread so that it sees the change
        if (pending_h8_engine_running())
            platform::wait_event(e.stubborn_ack, platform::kWaitForever);
    } else {
        platform::event_set(e.release);
    }
}

bool pending_h8_engine_run(std::function<void()> job, bool wait_for_end) {
    Engine& e = engine();
    {
        std::lock_guard<std::mutex> g(e.lock);
        if (!e.thread || e.thread->has_ended()) return false;
        e.job = std::move(job);
    }
    platform::event_reset(e.job_done);
    platform::event_set(e.job_ready);
    if (wait_for_end) desktop::wait_pumping(e.job_done, 60000);
    return true;
}

bool pending_h8_engine_job_done() {
    return platform::event_is_set(engine().job_done);
}

// Provided by the engine's device list. The stand-in keeps its own record
// shape behind the engine's opaque type.
namespace {
struct H8Device {
    int sound_option = 0;
    char lines[31][512] = {};
};
}  // namespace

int hardware_sound_option(const _hardware* device) {
    return device ? reinterpret_cast<const H8Device*>(device)->sound_option : 0;
}

const char* hardware_slot_line(const _hardware* device, int line) {
    if (!device || line < 0 || line >= 31) return nullptr;
    return reinterpret_cast<const H8Device*>(device)->lines[line];
}

_hardware* pending_h8_device_new(int sound_option) {
    auto* d = new H8Device;
    d->sound_option = sound_option;
    return reinterpret_cast<_hardware*>(d);
}

void pending_h8_device_set_line(_hardware* device, int line, const char* text) {
    if (!device || line < 0 || line >= 31) return;
    char* out = reinterpret_cast<H8Device*>(device)->lines[line];
    std::snprintf(out, 512, "%s", text);
}

void pending_h8_device_free(_hardware* device) {
    delete reinterpret_cast<H8Device*>(device);
}
