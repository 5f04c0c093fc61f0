// The fake TAP terminal (see fake_tap_terminal.h).
#include "tests/support/fake_tap_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/clock_driver.h"

namespace testsupport {

namespace {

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
        case FakeTapTerminal::Answer::nak_cr:
            return "\x15\r";
        case FakeTapTerminal::Answer::rs_cr:
            return "\x1E\r";
        case FakeTapTerminal::Answer::id_prompt:
            return "ID=";
    }
    return "";
}

}  // namespace

FakeTapTerminal::FakeTapTerminal(PtyPair& line) : line_(line), thread_([this] { run(); }) {}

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
    // The line first: a byte still on it is one the terminal has not taken.
    return device_end_idle(line_.device()) && !busy_;
}

// Writes an answer and waits (bounded) until the port side can read it, so
// that idle() never reports an answer still on its way.
void FakeTapTerminal::reply(const std::string& bytes) {
    if (bytes.empty()) return;
    (void)!write(line_.device(), bytes.data(), bytes.size());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{line_.device(), POLLOUT, 0};
        int pending = 0;
        ::ioctl(line_.device(), TIOCOUTQ, &pending);
        if (pending == 0) break;
        poll(&p, 1, 1);
    }
}

std::vector<std::string> FakeTapTerminal::blocks() const {
    std::lock_guard g(lock_);
    return blocks_;
}

void FakeTapTerminal::run() {
    while (!stop_) {
        pollfd p{line_.device(), POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        busy_ = true;
        char buf[256];
        const ssize_t n = read(line_.device(), buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i) take(buf[i]);
        busy_ = false;
    }
}

// Takes the next scripted answer, or the default when none is left.
static std::string next_of(std::vector<std::string>& answers, const char* fallback) {
    if (answers.empty()) return fallback;
    std::string a = answers.front();
    answers.erase(answers.begin());
    return a;
}

void FakeTapTerminal::take(char c) {
    pending_ += c;
    if (pending_.size() >= 5 && pending_.compare(pending_.size() - 5, 5, "\x1bPG1\r") == 0) {
        ++logons_;
        pending_.clear();
        std::string a;
        {
            std::lock_guard g(lock_);
            a = next_of(logon_answers_, "\x06\r\x1b[p\r");
        }
        reply(a);
        return;
    }
    if (pending_ == "\r") {
        ++prompts_;
        pending_.clear();
        std::string a;
        {
            std::lock_guard g(lock_);
            a = next_of(prompt_answers_, "ID=");
        }
        reply(a);
        return;
    }
    if (pending_ == "\x04\r") {
        ++logoffs_;
        pending_.clear();
        reply("\x1b\x04\r");
        return;
    }
    if (c == 0x03 && pending_.find('\x02') != std::string::npos) {
        after_etx_ = 4;  // three checksum characters and CR
        return;
    }
    if (after_etx_ > 0 && --after_etx_ == 0) {
        after_etx_ = -1;
        std::string reply;
        {
            std::lock_guard g(lock_);
            blocks_.push_back(pending_.substr(pending_.find('\x02')));
            Answer a = default_answer_;
            if (!answers_.empty()) {
                a = answers_.front();
                answers_.erase(answers_.begin());
            }
            reply = answer_bytes(a);
        }
        pending_.clear();
        this->reply(reply);
    }
}

}  // namespace testsupport
