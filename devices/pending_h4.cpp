// Temporary: system_fork_devices and system_fork_all_signs belong to the protocol module's switches
// (database helper).
#include "devices/pending_h4.h"

#include "foundation/config.h"

int system_fork_devices() {
    static const int value = config_get_int(nullptr, "FORK_DEVICES", 0);
    return value;
}

int system_fork_all_signs() {
    static const int value = config_get_int(nullptr, "FORK_ALL_SIGNS", 1);
    return value;
}
