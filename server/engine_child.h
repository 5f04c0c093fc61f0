// The server command engine as a child of tgserver serve: started with the
// same database, its end logged, stopped (SIGTERM, then waited for) when the
// server stops.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>

class EngineChild {
  public:
    EngineChild() = default;
    ~EngineChild();
    EngineChild(const EngineChild&) = delete;
    EngineChild& operator=(const EngineChild&) = delete;

    // Starts "tgserver engine --db FILE" from this program; false (logged)
    // when it could not be started.
    bool start(const std::string& db_path);
    // Asks the engine to stop after its pass and waits for it.
    void stop();
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> exited_{false};  // reaped: its pid may belong to another process now
    std::thread waiter_;
};
