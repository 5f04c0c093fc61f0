// Threads that start suspended, end from inside a wait, and are joined (see
// thread.h).
//
// Divisions, in order: the private exit exception and the shared state of a
// thread; the entry wrapper, the only place that catches the exception; the
// Thread object's operations; thread_exit.
#include "platform/thread.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

// The one exception that ends a thread. It has no name outside this file, so
// nothing but the entry wrapper below can catch it by type.
struct ThreadExit {
    int code;
};

thread_local bool t_platform_thread = false;
std::atomic<uint32_t> g_next_id{1};

}  // namespace

struct Thread::State {
    ThreadEntry entry = nullptr;
    void* argument = nullptr;
    uint32_t id = 0;

    std::mutex lock;
    std::condition_variable resumed;
    int suspend_count = 0;
    bool cancelled = false;  // destroyed before it was resumed: do not run the entry

    Handle ended = kNoHandle;
    std::atomic<bool> done{false};
    int code = 0;

    pthread_t handle{};
    bool reaped = false;

    ~State() {
        if (ended != kNoHandle) event_close(ended);
    }
};

namespace {

void* thread_main(void* p) {
    auto* holder = static_cast<std::shared_ptr<Thread::State>*>(p);
    std::shared_ptr<Thread::State> st = std::move(*holder);
    delete holder;

    bool run = true;
    {
        std::unique_lock<std::mutex> g(st->lock);
        st->resumed.wait(g, [&] { return st->suspend_count == 0; });
        run = !st->cancelled;
    }
    int code = 0;
    if (run) {
        t_platform_thread = true;
        try {
            code = st->entry(st->argument);
        } catch (const ThreadExit& e) {
            code = e.code;
        }
        t_platform_thread = false;
    }
    st->code = code;
    st->done.store(true, std::memory_order_release);
    event_set(st->ended);
    return nullptr;
}

}  // namespace

Thread::Thread(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<Thread> Thread::create(ThreadEntry entry, void* argument, bool suspended,
                                       std::size_t stack_size) {
    if (!entry) return nullptr;
    auto st = std::make_shared<State>();
    st->entry = entry;
    st->argument = argument;
    st->id = g_next_id.fetch_add(1);
    st->suspend_count = suspended ? 1 : 0;
    st->ended = event_create(true, false);
    if (st->ended == kNoHandle) return nullptr;

    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return nullptr;
    std::size_t default_size = 0;
    pthread_attr_getstacksize(&attr, &default_size);
    if (stack_size > default_size) pthread_attr_setstacksize(&attr, stack_size);

    auto* holder = new std::shared_ptr<State>(st);
    const int rc = pthread_create(&st->handle, &attr, thread_main, holder);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete holder;
        return nullptr;
    }
    return std::unique_ptr<Thread>(new Thread(std::move(st)));
}

Thread::~Thread() {
    if (state_->reaped) return;
    {
        std::lock_guard<std::mutex> g(state_->lock);
        if (state_->suspend_count > 0) {
            state_->cancelled = true;
            state_->suspend_count = 0;
            state_->resumed.notify_all();
        }
    }
    if (state_->cancelled || has_ended()) {
        pthread_join(state_->handle, nullptr);
    } else {
        pthread_detach(state_->handle);
    }
}

int Thread::resume() {
    std::lock_guard<std::mutex> g(state_->lock);
    const int previous = state_->suspend_count;
    if (previous > 0 && --state_->suspend_count == 0) state_->resumed.notify_all();
    return previous;
}

Handle Thread::ended_event() const {
    return state_->ended;
}

bool Thread::has_ended() const {
    return state_->done.load(std::memory_order_acquire);
}

bool Thread::exit_code(int* code) const {
    if (!has_ended()) return false;
    if (code) *code = state_->code;
    return true;
}

bool Thread::join(int64_t timeout_ms) {
    if (!state_->reaped) {
        if (!wait_event(state_->ended, timeout_ms)) return false;
        pthread_join(state_->handle, nullptr);
        state_->reaped = true;
    }
    return true;
}

uint32_t Thread::id() const {
    return state_->id;
}

void thread_exit(int exit_code) {
    if (!t_platform_thread) {
        std::fputs("thread_exit() called on a thread not made by Thread::create\n", stderr);
        std::abort();
    }
    throw ThreadExit{exit_code};
}

bool on_platform_thread() {
    return t_platform_thread;
}

}  // namespace platform
