// The server command engine as a child of tgserver serve, kept running: it
// is started with the same database, an engine that ends while the server
// runs is started again after a pause (logged), and it is stopped when the
// server stops: SIGTERM, and SIGKILL (logged) when it has not ended within
// kStopWaitMs, so that serve ends and the engine's lock goes even when the
// engine hangs or was stopped (SIGSTOP). The server learns through an
// EngineState when an engine is ready (it has opened its tables and reads
// its queue) and when it is gone.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// What the server knows of its engine. Written by the engine's watcher,
// read by the server's loop, which the notify descriptor wakes (an eventfd,
// written at every change).
struct EngineState {
    std::atomic<bool> alive{false};       // an engine process runs (it may still be starting)
    std::atomic<bool> ready{false};       // an engine reads its queue now
    std::atomic<unsigned> generation{0};  // how many engines became ready so far
    int notify_fd = -1;
    // An eventfd the engine writes to each time a write of its own lets go
    // of the file's write lock: serve's writer, waiting for that lock,
    // wakes on it (-1: none; the engine is not told of one).
    int lock_free_fd = -1;
};

// The engine's program, beside this one: its path ("" when this program's
// own cannot be read).
std::string tgserver_engine_program();
// "tgserver engine ARGS": this process becomes the engine's program with the
// arguments; returns (1, with a message) only when that program cannot run.
int tgserver_run_engine_program(int argc, char** argv);

class EngineChild {
  public:
    // The pause before the next start doubles from the first to the last;
    // an engine that ran a minute or more is started again after the first.
    // The last is short of a launch's wait for the engine's answer (15 s),
    // so a launch made while engines keep ending is still taken by the next
    // one: an engine that fails costs a start every 8 s, which is little.
    static constexpr int kFirstPauseMs = 1000;
    static constexpr int kLastPauseMs = 8000;
    static constexpr int kSteadyRunMs = 60000;
    // How long an engine has to end after SIGTERM (it ends within the
    // record it handles) before it is killed.
    static constexpr int kStopWaitMs = 5000;

    explicit EngineChild(EngineState& state) : state_(state) {}
    ~EngineChild();
    EngineChild(const EngineChild&) = delete;
    EngineChild& operator=(const EngineChild&) = delete;

    // Starts the engine's program on the database and keeps it running;
    // false (logged) when the first start failed. The engine learns the
    // address the server listens on (its own address in the links it sends).
    bool start(const std::string& db_path, const std::string& listen_address = "");
    // Asks the engine to stop after its record and waits for it, at most
    // kStopWaitMs before it is killed; no engine is started again.
    void stop();
    pid_t pid() const { return pid_; }

  private:
    // Spawns one engine; its pid (0 when it could not be started) and the
    // read end of its ready pipe.
    pid_t spawn(int* ready_fd);
    void watch(pid_t first, int first_ready_fd);
    void changed();
    // After an engine ended with a failure: when another program holds the
    // engine's lock on the database (an engine of another serve, or of the
    // previous release), names it in the log, once for each holder, since
    // every engine started meanwhile ends the same way.
    void name_lock_holder();

    EngineState& state_;
    std::string db_;
    std::string listen_;
    std::atomic<pid_t> pid_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::string holder_named_;  // the holder of the engine's lock last named
    std::thread watcher_;
};
