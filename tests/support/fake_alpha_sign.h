// A fake Alpha sign on the device end of a pty pair: it reads what the port
// side wrote and splits it into the sign protocol's frames (a run of
// synchronisation bytes, SOH, the frame's head and body, EOT), noting each
// frame's arrival time on the clock seam. Used by the tests of sign frames
// and run sequences, in-process and through a running client engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/pty_pair.h"

namespace testsupport {

class FakeAlphaSign {
  public:
    struct Frame {
        std::string text;   // from the type code to the byte before EOT
        int64_t at_ms = 0;  // platform::clock_monotonic_ms() when it was read
    };

    explicit FakeAlphaSign(PtyPair& line) : line_(line) {}

    // Reads what the line holds now (no wait) and returns every complete
    // frame read so far.
    const std::vector<Frame>& frames();
    // Reads until the sign holds at least n frames; false when they did not
    // come within timeout_ms of real time.
    bool wait_frames(size_t n, int timeout_ms);
    // The frames whose text holds the part ("E.SL" for run sequences).
    std::vector<Frame> frames_with(const std::string& part);

  private:
    PtyPair& line_;
    std::string pending_;
    std::vector<Frame> frames_;
};

}  // namespace testsupport
