// Temporary stand-ins for routines of the server command engine that later
// work provides and the voice, recording and CAP executors call: the launch
// of a system message for a device. Tests steer its answer and see it called.
// Removed by the module that builds it.
#pragma once

#include <string>
#include <vector>

struct PendingH46 {
    std::vector<std::string> calls;  // "<routine> <arguments>" per call, in order
    long launched_record = 0;        // the instance record a launch answers
};
PendingH46& pending_h46();
void pending_h46_reset();

// Launches the system message `name` of `directory` for a device (device
// flag, device id, hardware record); the new instance's record number, or 0.
long BannerLaunchDeviceMessage(const char* name, const char* directory, int device_flag,
                               const char* device_id, long hard_recno);
