// The hardware sync command "HS": keeps the node's device list in step with
// the server's hardware table.
#pragma once

// Outcomes of the command.
inline constexpr int kHardwareSyncHandled = 1;
inline constexpr int kHardwareSyncUpdate = -1;  // the node loop's call ends with -1

// Carries out the "HS" record in the work-queue record buffer. A deleted
// last device of a device process parks the engine: it does not return then
// (a stop request ends the thread).
int banner_hardware_sync_command();
