// Temporary definitions of the device status, sign check, list building and
// node identity services, until their own modules land (this file then goes).
#include <unistd.h>

#include "engine/device_list_build.h"
#include "engine/device_status.h"
#include "engine/hardware_list.h"
#include "engine/node_identity.h"
#include "engine/sign_checks.h"
#include "foundation/log.h"

int HardwareDisablePort(_hardware* device, int log, int) {
    if (!device) return 0;
    if (log) log_printf(3, 1, "", "HardwareDisablePort %s", device->device_id);
    device->port_handle = -1;
    return 0;
}

void banner_short_sleep() {}

void DisplayHardwareInformation(_hardware* device) {
    if (device) log_printf(3, 1, "", "Device %s", device->device_id);
}

int banner_server_check_main(int) {
    return 0;
}
