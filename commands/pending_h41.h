// Temporary stand-ins for routines of the server command engine that later
// work provides (small steps of the loop, voice and calls,
// the message re-send check), with a small control
// so that tests can steer their answers and see them called. Each is removed
// by the module that builds it.
#pragma once

#include <string>
#include <vector>

struct PendingH41 {
    std::vector<std::string> calls;  // "<routine> <arguments>" per call, in order
};
PendingH41& pending_h41();
void pending_h41_reset();

// ---- small steps of the loop and the executors ----
// Re-sends the message a node shows at the moment when it changed.
void check_resend_current_message();

