// The fake Alpha sign (see fake_alpha_sign.h).
#include "tests/support/fake_alpha_sign.h"

#include <poll.h>

#include <chrono>

#include "platform/clock.h"

namespace testsupport {

namespace {

constexpr char SOH = 0x01, EOT = 0x04;

}  // namespace

const std::vector<FakeAlphaSign::Frame>& FakeAlphaSign::frames() {
    pending_ += line_.device_read();
    const int64_t now = platform::clock_monotonic_ms();
    for (;;) {
        const size_t end = pending_.find(EOT);
        if (end == std::string::npos) break;
        // The head begins behind the last SOH of the synchronisation run.
        const size_t soh = pending_.rfind(SOH, end);
        if (soh != std::string::npos)
            frames_.push_back({pending_.substr(soh + 1, end - soh - 1), now});
        pending_.erase(0, end + 1);
    }
    return frames_;
}

bool FakeAlphaSign::wait_frames(size_t n, int timeout_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (frames().size() < n) {
        if (std::chrono::steady_clock::now() >= until) return false;
        pollfd p{line_.device(), POLLIN, 0};
        poll(&p, 1, 20);
    }
    return true;
}

std::vector<FakeAlphaSign::Frame> FakeAlphaSign::frames_with(const std::string& part) {
    std::vector<Frame> out;
    for (const Frame& f : frames())
        if (f.text.find(part) != std::string::npos) out.push_back(f);
    return out;
}

}  // namespace testsupport
