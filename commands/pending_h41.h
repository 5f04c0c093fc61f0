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
    int wait_for_another_close = 0;  // BannerWaitForAnotherClose's answer
};
PendingH41& pending_h41();
void pending_h41_reset();

// ---- voice and calls ----
void BannerDispatchCallToLauncher();
void BannerRecordAtLaunch();
void BannerCheckRemoveCall(long message_record);
// 1 when another "BU" of the requester was found and made current.
int BannerWaitForAnotherClose(long return_pid, long return_windows_pid);
