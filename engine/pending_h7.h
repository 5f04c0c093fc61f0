// Temporary stand-ins for routines other modules provide, with a small control
// so that tests can see them called and steer their answers. Removed as the
// real modules land.
#pragma once

#include <atomic>
#include <string>
#include <vector>

// ---- test control of the stand-ins ----
struct PendingH7 {
    // What the stand-ins saw.
    std::vector<std::string> driver_calls;
};
PendingH7& pending_h7();
// Back to a fresh control (tests).
void pending_h7_reset();
