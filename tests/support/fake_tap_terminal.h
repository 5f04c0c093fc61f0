// A fake TAP paging terminal on the device end of a pty: it reads what the
// port side sends, splits it into log-on sequences and page blocks, and
// answers each block as the test scripted it (ACK, NAK, the rule violation
// CR RS CR, or nothing). Blocks and log-ons are kept for the test to read.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty_pair.h"

namespace testsupport {

class FakeTapTerminal {
  public:
    enum class Answer { ack, nak, violation, violation_then_ack, none };

    explicit FakeTapTerminal(PtyPair& line);
    ~FakeTapTerminal();
    FakeTapTerminal(const FakeTapTerminal&) = delete;
    FakeTapTerminal& operator=(const FakeTapTerminal&) = delete;

    // The answers to the next blocks, in order; ACK once they run out.
    void script(std::vector<Answer> answers);
    // Log-on sequences seen (ESC "PG1" CR) and whole blocks (STX ... CR after ETX).
    int logons() const { return logons_; }
    std::vector<std::string> blocks() const;

  private:
    void run();
    void take(char c);

    PtyPair& line_;
    std::atomic<bool> stop_{false};
    std::atomic<int> logons_{0};
    mutable std::mutex lock_;
    std::vector<Answer> answers_;
    std::vector<std::string> blocks_;
    std::string pending_;
    int after_etx_ = -1;  // characters left of the block after its ETX
    std::thread thread_;
};

}  // namespace testsupport
