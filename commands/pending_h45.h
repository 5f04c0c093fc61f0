// Temporary stand-ins for routines the server loop's housekeeping calls whose
// bodies come with later work: the sound-meter sync. It records its call so
// that tests see it made. It is removed by the module that builds it.
#pragma once

#include <string>
#include <vector>

struct PendingH45 {
    std::vector<std::string> calls;  // "<routine>" per call, in order
};
PendingH45& pending_h45();
void pending_h45_reset();


void BannerSyncSoundMeters(int mode);
