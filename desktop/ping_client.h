// The Ping button's client: five ICMP echoes to the server on a thread of
// its own, each result a PING Log line that reaches the main dialog through
// WM_USER+1 notices.
//
// The echoes go out over a datagram ICMP socket when the system allows one
// (net.ipv4.ping_group_range); otherwise the run falls back to a raw socket,
// which needs the right to open one. The two paths report as they always
// have: the first with "Response timeout" lines, the fallback with the
// IP_STATUS texts of its failures.
//
// Each result line is queued under the runner's lock and taken by the GUI
// thread when it handles the matching notice, so every notice delivers its
// own line intact.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "desktop/window_message.h"
#include "platform/event.h"

// One ICMP endpoint for echoes. Implementations: the system's datagram and
// raw ICMP sockets; tests inject their own.
class PingSocket {
  public:
    virtual ~PingSocket() = default;
    // Sends one echo request; false (errno set) when it could not be sent.
    virtual bool send_echo(const sockaddr_in& to, uint16_t id, uint16_t sequence,
                           const uint8_t* payload, size_t size) = 0;
    // Waits for the echo reply of this sequence until the deadline on the
    // clock seam (monotonic ms): 1 with the replying address, 0 at the
    // deadline, 2 when `wake_fd` woke it first (a stop request or a move of
    // the test clock: the caller checks and waits again), -1 on a receive
    // error (errno set).
    virtual int wait_reply(uint16_t id, uint16_t sequence, int64_t deadline_ms, int wake_fd,
                           sockaddr_in* from) = 0;
};

enum class PingSocketKind { datagram, raw };

// Opens a socket of that kind; null with errno's value in *error when the
// system refuses.
std::unique_ptr<PingSocket> open_ping_socket(PingSocketKind kind, int* error);

// Tests: replaces how sockets are opened (null restores the system's).
using PingSocketFactory = std::function<std::unique_ptr<PingSocket>(PingSocketKind, int*)>;
void ping_set_socket_factory(PingSocketFactory factory);

class PingRunner;

class PINGWrapperClient {
  public:
    explicit PINGWrapperClient(PingRunner* runner) : runner_(runner) {}

    bool IsStopRequested() const;
    // The line from the given values, queued, and its notice.
    void ReportReplyValues(const std::string& type, int sequence, int time_ms,
                           const std::string& address, const std::string& name);
    // The text of an error code: the IP_STATUS name with the code for
    // 11001..11022, otherwise the system's text; at most size-1 bytes.
    static void GetErrorText(int code, char* buffer, size_t size);

    // The ping over the datagram socket; its status (0 when it ran,
    // otherwise the error that stopped it before any echo).
    int Ping(PingSocket& socket, const std::string& host, int timeout_ms, int size, int interval_ms,
             int count, int resolve);
    // The fallback over the raw socket, with its own texts.
    void PingThroughIcmpDll(const std::string& host, int timeout_ms, int size, int interval_ms,
                            int count, int resolve);

  private:
    // Sleeps on the clock seam; false when a stop came first.
    bool sleep_interval(int interval_ms);
    // One reply wait; 2 only when a stop ended it.
    int wait(PingSocket& socket, uint16_t id, uint16_t sequence, int64_t deadline,
             sockaddr_in* from);
    PingRunner* runner_;
};

class PingRunner {
  public:
    PingRunner();
    ~PingRunner();  // asks a running run to stop and joins its thread
    PingRunner(const PingRunner&) = delete;
    PingRunner& operator=(const PingRunner&) = delete;

    // The dialog that gets the notices and whose ping-stop flag the run polls.
    void set_owner(desktop::WindowRef owner, const std::atomic<int>* stop_flag);

    // -1 when a run is active (nothing changes); else starts a run and returns 0.
    int StartPing(const char* host, int timeout_ms, int size, int interval_ms, int count,
                  int resolve);
    // WM_USER+1 (2, status) to the owner.
    void PostFinished(int status);

    // Wakes a run that is waiting, so it sees the stop flag at once.
    void Wake();
    // Waits for the running run's end, keeping the GUI's messages flowing,
    // then joins its thread. Returns at once when no run is active.
    void WaitForThreadPumping();
    bool active() const;

    // The next result line in the order the notices were posted.
    bool TakeResult(std::u16string* line);
    // Queues a line and posts its notice (the ping thread).
    void PostResult(std::u16string line);

    bool stop_requested() const { return quit_ || (stop_ && stop_->load() != 0); }
    int wake_fd() const { return wake_; }

  private:
    void PingThreadProc();

    mutable std::mutex lock_;
    std::string host_;
    int timeout_ = 0, size_ = 0, interval_ = 0, count_ = 0, resolve_ = 0;
    PINGWrapperClient client_{this};
    desktop::WindowRef owner_;
    const std::atomic<int>* stop_ = nullptr;
    std::atomic<bool> quit_{false};
    std::thread thread_;
    platform::Handle ended_ = platform::kNoHandle;  // set while no run is active
    int wake_ = -1;  // eventfd that wakes a run's waits (a stop, the fake clock)
    std::deque<std::u16string> results_;  // under lock_: result lines not yet taken
};
