// Stand-ins for routines the housekeeping calls that are not built yet (see
// pending_h45.h): each records its call and gives the answer the test control
// holds.
#include "commands/pending_h45.h"

#include "engine/ip_functions.h"

namespace {
PendingH45 control;
void note(const char* name) {
    control.calls.emplace_back(name);
}
}  // namespace

PendingH45& pending_h45() {
    return control;
}
void pending_h45_reset() {
    control = PendingH45{};
}

void BannerSyncSoundMeters(int mode) {
    note(mode ? "BannerSyncSoundMeters 1" : "BannerSyncSoundMeters 0");
}
