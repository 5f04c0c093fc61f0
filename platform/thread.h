// Threads that can be created suspended, resumed, waited for and joined.
//
// Ending a thread from deep inside its work (a stop request seen in a wait)
// goes through thread_exit, which throws a private exception that only the
// thread's entry wrapper catches. Its stack unwinds normally, so RAII cleans
// up on the way. The rule that makes this safe, for every thread's code:
//
//     never write catch (...) without rethrowing,
//
// and never call thread_exit from a destructor or a noexcept function. Code
// that must catch everything catches the exceptions it knows by type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/event.h"
#include "platform/wait.h"

namespace platform {

using ThreadEntry = int (*)(void* argument);

class Thread {
  public:
    // Starts entry(argument) on a new thread; with suspended it runs only once
    // resume() is called. stack_size is a minimum (0: the system default; a
    // smaller size than the default is raised to it, since the system's own
    // routines need more than a few kilobytes). Null when the system refuses.
    static std::unique_ptr<Thread> create(ThreadEntry entry, void* argument, bool suspended,
                                          std::size_t stack_size = 0);

    // A thread still running is left to run on (detached); one never resumed
    // is ended without running its entry.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Lets a suspended thread run. The suspend count before the call: 1 when
    // this call started it, 0 when it was running already.
    int resume();

    // A manual-reset event that is set once the thread has ended; it can be
    // waited on with other items (wait.h). Valid while this object lives.
    Handle ended_event() const;
    bool has_ended() const;
    // The exit code once the thread has ended; false while it runs.
    bool exit_code(int* code) const;
    // Waits for the end (on the seam's clock) and reaps the thread; true when it ended.
    bool join(int64_t timeout_ms = kWaitForever);
    // A number that names the thread in log lines; unique within the process.
    uint32_t id() const;

    struct State;

  private:
    explicit Thread(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

// Ends the calling thread with the exit code, unwinding its stack. Only on a
// thread made by Thread::create; elsewhere it is a programming error and aborts.
[[noreturn]] void thread_exit(int exit_code);

// Whether the calling thread was made by Thread::create.
bool on_platform_thread();

}  // namespace platform
