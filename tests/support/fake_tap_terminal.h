// A fake TAP paging terminal on the device end of a line (the master of a
// pty pair, or a terminal server's connection): it reads what the port side
// sends, splits it into log-on sequences and page blocks, and answers each
// block as the test scripted it (ACK, NAK, the rule violation CR RS CR, or
// nothing). Blocks and log-ons are kept for the test to read.
//
// It also plays the terminal's side of a log-on: a lone CR is answered with
// the "ID=" prompt, the log-on sequence with ACK CR and the go-ahead ESC "[p"
// CR, and the log-off EOT CR with ESC EOT CR, unless the test scripts other
// answers. idle() tells a ClockDriver that the terminal has nothing in hand.
//
// As a real terminal it takes nothing but these: a byte that starts none of
// them (anything before a block's STX, a log-on that is not ESC "PG1" CR, EOT
// without its CR) and a block whose checksum is wrong are refused, and
// recorded as faults.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fake_serial_sign.h"
#include "tests/support/pty_pair.h"

namespace testsupport {

class FakeTapTerminal : public LineFake {
  public:
    // How long the CR of ack_late_cr waits: longer than the port side's
    // wait of 5 s of silence (counted in whole seconds, so up to 6 s) and
    // shorter than two of them, so that a reader that ends its wait at the
    // silence misses the CR and the next wait of 5 s sees it come.
    static constexpr int64_t kLateReturnMs = 8000;
    enum class Answer {
        ack,
        nak,
        violation,
        violation_then_ack,
        none,
        // As a paging terminal answers blocks: followed by CR.
        ack_cr,
        nak_cr,
        rs_cr,
        id_prompt,  // "ID=" again: the terminal was reset
        // ACK at once, its CR once the port side's clock is kLateReturnMs
        // past it (meanwhile the terminal is idle, so a driven clock runs on
        // through the port side's wait).
        ack_late_cr,
    };
    // Told of each block accepted and each fault, on the terminal's thread.
    struct Listener {
        std::function<void(const std::string& block)> block;
        std::function<void(const std::string& fault)> fault;
    };

    explicit FakeTapTerminal(PtyPair& line, Listener listener = {});
    // Serves the descriptor (not owned).
    explicit FakeTapTerminal(int fd, Listener listener = {});
    ~FakeTapTerminal() override;
    FakeTapTerminal(const FakeTapTerminal&) = delete;
    FakeTapTerminal& operator=(const FakeTapTerminal&) = delete;

    // The answers to the next blocks, in order; the default answer (ACK
    // unless set) once they run out.
    void script(std::vector<Answer> answers);
    void answer_by_default(Answer a);
    // Answers to the next lone CRs ("ID=" once they run out) and to the next
    // log-on sequences (ACK CR and the go-ahead once they run out).
    void script_prompts(std::vector<std::string> answers);
    void script_logons(std::vector<std::string> answers);
    // Log-on sequences seen (ESC "PG1" CR) and whole blocks (STX ... CR after ETX).
    int logons() const { return logons_; }
    int prompts() const { return prompts_; }  // lone CRs seen
    int logoffs() const { return logoffs_; }  // EOT CR seen
    // Nothing unread from the port side, no answer being written and no late
    // CR due (one not yet due leaves the terminal idle).
    bool idle() const override;
    std::vector<std::string> blocks() const;
    std::vector<std::string> faults() const;

  private:
    void run();
    void take(char c);
    bool take_unit();
    void take_block(const std::string& block);
    void fault(const std::string& what, const std::string& bytes);
    void reply(const std::string& bytes);
    void send_late_return();

    int fd_;
    Listener listener_;
    std::atomic<bool> stop_{false};
    std::atomic<int> logons_{0};
    std::atomic<int> prompts_{0};
    std::atomic<int> logoffs_{0};
    std::atomic<bool> busy_{false};
    // When the late CR of an ack_late_cr goes, on the clock seam; -1: none owed.
    std::atomic<int64_t> late_return_at_{-1};
    std::vector<std::string> prompt_answers_;
    std::vector<std::string> logon_answers_;
    mutable std::mutex lock_;
    std::vector<Answer> answers_;
    Answer default_answer_ = Answer::ack;
    std::vector<std::string> blocks_;
    std::vector<std::string> faults_;
    std::string pending_;
    std::thread thread_;
};

}  // namespace testsupport
