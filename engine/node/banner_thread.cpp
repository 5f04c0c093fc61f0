// Starting and stopping the banner thread from the GUI thread (see
// banner_thread.h).
//
// Divisions, in order: the thread and its argument texts, owned here; the
// clean-up run when the thread ends inside a wait; create, resume, exists and
// the pumped stop; the thread's entry; the seams for tests.
//
// Rule: one banner thread at most; the thread object is guarded because the
// GUI thread may stop it from nested handlers.
#include "engine/node/banner_thread.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "database/link/client_sock.h"
#include "database/link/handshake.h"
#include "database/link/request.h"
#include "engine/bridge/gui_bridge.h"
#include "engine/hardware/hardware_list.h"
#include "engine/media/drop_folders.h"
#include "engine/node/banner_init.h"
#include "engine/node/banner_main.h"
#include "foundation/banner_events.h"
#include "foundation/log.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/wait.h"

namespace {

constexpr std::size_t kBannerStackSize = 8192;

std::mutex g_lock;  // guards g_thread (the GUI thread may stop from nested handlers)
std::unique_ptr<platform::Thread> g_thread;
uint32_t g_thread_id = 0;
std::atomic<int> g_stopping{0};
platform::Mutex* g_mutex_copy = nullptr;
std::atomic<BannerThreadMain> g_thread_main{nullptr};
std::atomic<void (*)(const char* const*)> g_thread_created{nullptr};

// The argument table and the texts it points to, owned here for the thread's life.
std::array<std::string, kBannerArgumentTable> g_texts;
std::array<const char*, kBannerArgumentTable> g_arguments{};

void say(const char* text) {
    log_printf(3, 0, "", "%s", text);
}

// The engine's threads end with the banner thread that started them.
void stop_engine_threads() {
    BannerFolderMonitorStop();
}

// The engine's part of ExitBannerThread: leave the server cleanly.
void exit_cleanup() {
    stop_engine_threads();
    if (ClientSockGetState() == 1) {
        banner_free_hardware();
        talvik_client_disconnect();
        ClientSockSetState(0);
    }
    // A stop during a connect or the first-packet exchange leaves this
    // thread's connection head behind; it would be lost with the thread.
    if (talvik_current_head) talvik_free_head_and_close();
}

}  // namespace

int CreateBannerThread(int count, const char* const* entries) {
    BannerClearTerminating();
    BannerSetExitCleanup(exit_cleanup);
    std::lock_guard lock(g_lock);
    if (g_thread) {
        say("Banner thread already running");
        return 0;
    }
    g_arguments.fill(nullptr);
    for (auto& t : g_texts) t.clear();
    // The last entry stays null: the thread counts up to it.
    for (int i = 0; entries && i < count && i < kBannerArgumentTable - 1; ++i) {
        if (!entries[i]) continue;
        g_texts[i] = entries[i];
        g_arguments[i] = g_texts[i].c_str();
    }
    if (count > kBannerArgumentTable - 1)
        log_printf(3, 0, "", "Banner thread takes %d options; %d dropped.",
                   kBannerArgumentTable - 1, count - (kBannerArgumentTable - 1));
    if (ClientSockGetState() != 0) ClientSockSetState(0);

    g_thread =
        platform::Thread::create(BannerThreadProc, g_arguments.data(), true, kBannerStackSize);
    if (!g_thread) {
        log_printf(3, 0, "", "Banner Thread Creation Failed");
        return 0;
    }
    g_thread_id = g_thread->id();
    if (auto created = g_thread_created.load()) created(g_arguments.data());
    return 1;
}

int ResumeBannerThread() {
    std::lock_guard lock(g_lock);
    return g_thread ? g_thread->resume() : -1;
}

int BannerThreadExists() {
    std::lock_guard lock(g_lock);
    return g_thread ? 1 : 0;
}

int RequestBannerThreadExit(platform::Handle stop_event, void*) {
    verbose_log_write("tgsign RequestBannerThreadExit().");
    platform::Thread* thread;
    {
        std::lock_guard lock(g_lock);
        if (!g_thread) {
            say("Banner thread not running");
            return 1;
        }
        if (g_stopping.exchange(1)) {
            say("Banner thread already stopping");
            return 1;
        }
        thread = g_thread.get();  // only this stop releases it, below
    }
    say("Signalling banner thread to terminate");
    platform::event_set(stop_event);
    say("Waiting up to ten seconds for banner thread to peacefully terminate");

    // With the desktop's pumping wait the GUI thread's messages keep flowing.
    const bool ended =
        gui_bridge_wait_pumping(thread->ended_event(), kBannerStopWaitMs) || thread->has_ended();
    if (!ended) {
        g_stopping = 0;
        say("Banner thread not responding to termination request");
        return 0;
    }
    say("Banner thread peaceful termination acknowledged.");
    std::unique_ptr<platform::Thread> done;
    {
        std::lock_guard lock(g_lock);
        done = std::move(g_thread);
        g_thread_id = 0;
    }
    done->join();
    g_stopping = 0;
    return 1;
}

int BannerThreadProc(void* argument_table) {
    auto* table = static_cast<const char* const*>(argument_table);
    if (!table) {
        say("Bad parameters passed to thread - exiting");
        return 0;
    }
    BuildBannerWaitSets();
    ResetBannerEvents();
    // A stop asked for before the thread got here must not be lost with the reset.
    if (g_stopping) platform::event_set(GetBannerEvent(kBannerStopEvent));
    g_mutex_copy = GetBannerMutex(0);
    if (!table[0]) {
        say("Bad parameters passed to thread - exiting");
        return 0;
    }
    int count = 0;
    while (count < kBannerArgumentTable && table[count]) ++count;
    say("Banner thread running.");
    const BannerThreadMain body = g_thread_main.load();
    const int result = (body ? body : tgbanner_main)(count, table);
    stop_engine_threads();
    return result < 0 ? 1 : 0;
}

void banner_set_thread_main_for_tests(BannerThreadMain body) {
    g_thread_main = body;
}

void banner_set_thread_created_for_tests(void (*created)(const char* const* table)) {
    g_thread_created = created;
}
