// Temporary stand-ins for routines other modules provide, with a small control
// so that tests can see them called and steer their answers. Removed as the
// real modules land (routing: later engine
// work).
#pragma once

#include <atomic>
#include <string>
#include <vector>

// ---- routing (provided by later engine work) ----
int banner_route_line_allows(int route, const char* number, int reload);
// ---- test control of the stand-ins ----
struct PendingH7 {
    // What the stand-ins saw.
    std::atomic<int> route_reloads{0};
    std::vector<std::string> driver_calls;
};
PendingH7& pending_h7();
// Back to a fresh control (tests).
void pending_h7_reset();
