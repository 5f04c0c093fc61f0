// Temporary stand-ins for routines the command lists call whose bodies come
// with later work: the actions of command-list lines (conference, voicemail greeting,
// forwarding, the person and device changes, list membership, button
// history, door sender variables). Each records its call so that tests see
// it made. Each is removed
// by the module that builds it.
#pragma once

#include <string>
#include <vector>

struct PendingH43 {
    std::vector<std::string> calls;  // "<routine> <arguments>" per call, in order
};
PendingH43& pending_h43();
void pending_h43_reset();

// ---- actions of command-list lines ----
void HardwareDoorSenderVariables(const char* device_id, int flag, const char* value);
