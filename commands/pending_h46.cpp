// Stand-ins of pending_h46.h: they record their calls and answer as steered.
#include "commands/pending_h46.h"

#include "engine/pending_h36.h"

PendingH46& pending_h46() {
    static PendingH46 state;
    return state;
}
void pending_h46_reset() {
    pending_h46() = PendingH46{};
}

long BannerLaunchDeviceMessage(const char* name, const char* directory, int device_flag,
                               const char* device_id, long hard_recno) {
    pending_h46().calls.push_back(std::string("BannerLaunchDeviceMessage ") + name + " " +
                                  directory + " " + std::to_string(device_flag) + " " +
                                  device_id + " " + std::to_string(hard_recno));
    BannerLaunchMessage(name);
    return pending_h46().launched_record;
}
