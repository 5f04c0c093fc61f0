// Fake paging transmitters for the page-call tests: a device end (a pty's
// device side or an accepted loopback socket) whose answers a responder
// function decides from what the port side has sent so far. idle() tells a
// ClockDriver (clock_driver.h) that the transmitter has answered everything,
// so that silences and time-outs cost no real time.
//
// The responder gets the bytes received since it last consumed them and
// answers the bytes to send back (empty: silence); it erases what it has
// dealt with. Everything received is also kept whole for the test.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class FakeTransmitter {
  public:
    using Responder = std::function<std::string(std::string& unread)>;
    // fd: the device end, non-blocking; owned by the caller unless owns_fd.
    FakeTransmitter(int fd, Responder responder, bool owns_fd = false);
    ~FakeTransmitter();
    FakeTransmitter(const FakeTransmitter&) = delete;
    FakeTransmitter& operator=(const FakeTransmitter&) = delete;

    std::string received() const;
    // Sends bytes unasked (a link check of the peer).
    void send(const std::string& bytes);
    // Nothing unread from the port side and no answer being written.
    bool idle() const;

  private:
    void run();

    int fd_;
    bool owns_fd_;
    Responder responder_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> busy_{false};
    mutable std::mutex lock_;
    std::string received_;
    std::string unread_;
    std::thread thread_;
};

}  // namespace testsupport
