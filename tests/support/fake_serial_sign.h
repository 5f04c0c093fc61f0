// Fake serial signs of the drivers' tests: a thread on the device end of a
// line (the master of a pty pair, or a terminal server's accepted socket on
// loopback) that cuts what the driver wrote into frames and answers each as
// the sign would. The sign kinds differ only in where a frame ends and what
// they answer: HX frames end with EOT (answer EOT, "JJJJ" or nothing),
// Prolite lines with CR LF ("<IDnn>S", F, E or nothing), Sunrise programs
// with 0x1A or "EXIT" CR ("EXL>>>"), and RCD frames carry their own length
// (no answer: the sign is only recorded). idle() tells a ClockDriver
// (clock_driver.h) that the sign has answered everything it was sent.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A fake that serves the device end of one line on a thread of its own: a
// serial sign, a paging terminal.
class LineFake {
  public:
    virtual ~LineFake() = default;
    // Nothing unread on the line and no answer being written (for a ClockDriver).
    virtual bool idle() const = 0;
};

class FakeSerialSign : public LineFake {
  public:
    // The length of the first complete frame of the pending bytes, 0 when
    // none is complete yet.
    using Splitter = std::function<size_t(const std::string& pending)>;
    // The answer to a frame (empty: silence).
    using Responder = std::function<std::string(const std::string& frame)>;

    // Serves the descriptor (not owned) until destroyed.
    FakeSerialSign(int fd, Splitter split, Responder answer);
    ~FakeSerialSign() override;
    FakeSerialSign(const FakeSerialSign&) = delete;
    FakeSerialSign& operator=(const FakeSerialSign&) = delete;

    std::vector<std::string> frames();
    // Every byte received so far.
    std::string bytes();
    // Waits (machine time, bounded) until n frames came.
    bool wait_frames(size_t n);
    // Changes the answers from now on.
    void answer_with(Responder answer);
    bool idle() const override;

    static Splitter ends_with_any(std::vector<std::string> ends);
    static Splitter rcd_frames();

  private:
    void run();
    int fd_;
    Splitter split_;
    Responder answer_;
    std::mutex lock_;
    std::string pending_, all_;
    std::vector<std::string> frames_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> busy_{false};
    std::thread thread_;
};

// The bytes with their control bytes spelled out ("<02>"), for a fault's line.
std::string spelled_out(const std::string& bytes);

}  // namespace testsupport
