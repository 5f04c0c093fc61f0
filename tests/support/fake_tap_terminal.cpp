// The fake TAP terminal (see fake_tap_terminal.h).
#include "tests/support/fake_tap_terminal.h"

#include <poll.h>
#include <unistd.h>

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

std::vector<std::string> FakeTapTerminal::blocks() const {
    std::lock_guard g(lock_);
    return blocks_;
}

void FakeTapTerminal::run() {
    while (!stop_) {
        pollfd p{line_.device(), POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        char buf[256];
        const ssize_t n = read(line_.device(), buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i) take(buf[i]);
    }
}

void FakeTapTerminal::take(char c) {
    pending_ += c;
    if (pending_.size() >= 5 && pending_.compare(pending_.size() - 5, 5, "\x1bPG1\r") == 0) {
        ++logons_;
        pending_.clear();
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
            Answer a = Answer::ack;
            if (!answers_.empty()) {
                a = answers_.front();
                answers_.erase(answers_.begin());
            }
            reply = answer_bytes(a);
        }
        pending_.clear();
        if (!reply.empty()) (void)!write(line_.device(), reply.data(), reply.size());
    }
}

}  // namespace testsupport
