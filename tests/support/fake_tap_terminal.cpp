// The fake TAP terminal (see fake_tap_terminal.h).
//
// What the port side sent is cut into the terminal's units as they complete:
// a lone CR, the log-on ESC "PG1" CR, the log-off EOT CR and a block (STX to
// ETX, three checksum characters, CR). Bytes that start none of them are a
// fault, taken up to the next byte that could start one.
#include "tests/support/fake_tap_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/clock.h"
#include "tests/support/clock_driver.h"

namespace testsupport {

namespace {

constexpr char STX = 0x02, ETX = 0x03, EOT = 0x04, CR = 0x0D, ESC = 0x1B;
const std::string kLogon = "\x1bPG1\r";

std::string answer_bytes(FakeTapTerminal::Answer a) {
    switch (a) {
        case FakeTapTerminal::Answer::ack:
            return "\x06";
        case FakeTapTerminal::Answer::nak:
            return "\x15";
        case FakeTapTerminal::Answer::violation:
            return "\r\x1E\r";
        case FakeTapTerminal::Answer::violation_then_ack:
            return "\r\x1E\r\x06";
        case FakeTapTerminal::Answer::none:
            return "";
        case FakeTapTerminal::Answer::ack_cr:
            return "\x06\r";
        case FakeTapTerminal::Answer::ack_late_cr:  // the CR follows on its own
            return "\x06";
        case FakeTapTerminal::Answer::nak_cr:
            return "\x15\r";
        case FakeTapTerminal::Answer::rs_cr:
            return "\x1E\r";
        case FakeTapTerminal::Answer::id_prompt:
            return "ID=";
    }
    return "";
}

// The checksum characters of a block from STX through ETX, as the published
// standard sums it: every character, signed, in 12 bits.
std::string checksum(const std::string& stx_to_etx) {
    unsigned sum = 0;
    for (char c : stx_to_etx) sum += unsigned(int(static_cast<signed char>(c)));
    return {char('0' + ((sum >> 8) & 0xF)), char('0' + ((sum >> 4) & 0xF)),
            char('0' + (sum & 0xF))};
}

bool starts_unit(char c) {
    return c == CR || c == ESC || c == EOT || c == STX;
}

// Takes the next scripted answer, or the default when none is left.
std::string next_of(std::vector<std::string>& answers, const char* fallback) {
    if (answers.empty()) return fallback;
    std::string a = answers.front();
    answers.erase(answers.begin());
    return a;
}

}  // namespace

FakeTapTerminal::FakeTapTerminal(PtyPair& line, Listener listener)
    : FakeTapTerminal(line.device(), std::move(listener)) {}

FakeTapTerminal::FakeTapTerminal(int fd, Listener listener)
    : fd_(fd), listener_(std::move(listener)), thread_([this] { run(); }) {}

FakeTapTerminal::~FakeTapTerminal() {
    stop_ = true;
    thread_.join();
}

void FakeTapTerminal::script(std::vector<Answer> answers) {
    std::lock_guard g(lock_);
    answers_ = std::move(answers);
}

void FakeTapTerminal::answer_by_default(Answer a) {
    std::lock_guard g(lock_);
    default_answer_ = a;
}

void FakeTapTerminal::script_prompts(std::vector<std::string> answers) {
    std::lock_guard g(lock_);
    prompt_answers_ = std::move(answers);
}

void FakeTapTerminal::script_logons(std::vector<std::string> answers) {
    std::lock_guard g(lock_);
    logon_answers_ = std::move(answers);
}

bool FakeTapTerminal::idle() const {
    // A late CR that is due is an answer in hand (read before busy_, which
    // send_late_return sets before it clears the time).
    const int64_t due = late_return_at_;
    if (due >= 0 && platform::clock_monotonic_ms() >= due) return false;
    // The line first: a byte still on it is one the terminal has not taken.
    return device_end_idle(fd_) && !busy_;
}

// Sends the late CR of an ack_late_cr once the clock has reached its time.
void FakeTapTerminal::send_late_return() {
    const int64_t due = late_return_at_;
    if (due < 0 || platform::clock_monotonic_ms() < due) return;
    busy_ = true;
    late_return_at_ = -1;
    reply(std::string(1, CR));
    busy_ = false;
}

// Writes an answer and waits (bounded) until the port side can read it, so
// that idle() never reports an answer still on its way.
void FakeTapTerminal::reply(const std::string& bytes) {
    if (bytes.empty()) return;
    ssize_t w = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (w < 0 && errno == ENOTSOCK) w = ::write(fd_, bytes.data(), bytes.size());
    (void)w;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd_, POLLOUT, 0};
        int pending = 0;
        ::ioctl(fd_, TIOCOUTQ, &pending);
        if (pending == 0) break;
        poll(&p, 1, 1);
    }
}

std::vector<std::string> FakeTapTerminal::blocks() const {
    std::lock_guard g(lock_);
    return blocks_;
}

std::vector<std::string> FakeTapTerminal::faults() const {
    std::lock_guard g(lock_);
    return faults_;
}

void FakeTapTerminal::fault(const std::string& what, const std::string& bytes) {
    const std::string line = what + ": " + spelled_out(bytes);
    {
        std::lock_guard g(lock_);
        faults_.push_back(line);
    }
    if (listener_.fault) listener_.fault(line);
}

void FakeTapTerminal::run() {
    while (!stop_) {
        send_late_return();
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        busy_ = true;
        char buf[256];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) {
            busy_ = false;
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) return;  // the line went
            continue;
        }
        for (ssize_t i = 0; i < n; ++i) take(buf[i]);
        busy_ = false;
    }
}

void FakeTapTerminal::take(char c) {
    pending_ += c;
    while (take_unit()) {
    }
}

// Takes the first unit of the pending bytes when it is complete (or bytes
// that start none); false when it must wait for more.
bool FakeTapTerminal::take_unit() {
    if (pending_.empty()) return false;
    switch (pending_[0]) {
        case CR: {
            pending_.erase(0, 1);
            ++prompts_;
            std::string a;
            {
                std::lock_guard g(lock_);
                a = next_of(prompt_answers_, "ID=");
            }
            reply(a);
            return true;
        }
        case ESC: {
            const size_t n = std::min(pending_.size(), kLogon.size());
            if (pending_.compare(0, n, kLogon, 0, n) != 0) break;
            if (n < kLogon.size()) return false;
            pending_.erase(0, kLogon.size());
            ++logons_;
            std::string a;
            {
                std::lock_guard g(lock_);
                a = next_of(logon_answers_, "\x06\r\x1b[p\r");
            }
            reply(a);
            return true;
        }
        case EOT:
            if (pending_.size() < 2) return false;
            if (pending_[1] != CR) break;
            pending_.erase(0, 2);
            ++logoffs_;
            reply("\x1b\x04\r");
            return true;
        case STX: {
            const size_t etx = pending_.find(ETX);
            if (etx == std::string::npos || pending_.size() < etx + 5) return false;
            const std::string block = pending_.substr(0, etx + 5);
            pending_.erase(0, etx + 5);
            take_block(block);
            return true;
        }
        default:
            break;
    }
    // Bytes that start no unit: refused up to the next byte that could.
    size_t next = 1;
    while (next < pending_.size() && !starts_unit(pending_[next])) ++next;
    fault("bytes outside a block", pending_.substr(0, next));
    pending_.erase(0, next);
    return true;
}

void FakeTapTerminal::take_block(const std::string& block) {
    const size_t etx = block.size() - 5;
    if (block.compare(etx + 1, 3, checksum(block.substr(0, etx + 1))) != 0 || block.back() != CR) {
        fault("a block with a bad checksum", block);
        reply("\x15\r");  // refused, as a terminal refuses it
        return;
    }
    Answer a;
    {
        std::lock_guard g(lock_);
        blocks_.push_back(block);
        a = default_answer_;
        if (!answers_.empty()) {
            a = answers_.front();
            answers_.erase(answers_.begin());
        }
    }
    if (listener_.block) listener_.block(block);
    // The time of a late CR is set before the ACK goes, so that no reader
    // sees the ACK before the CR is owed.
    if (a == Answer::ack_late_cr)
        late_return_at_ = platform::clock_monotonic_ms() + kLateReturnMs;
    reply(answer_bytes(a));
}

}  // namespace testsupport
