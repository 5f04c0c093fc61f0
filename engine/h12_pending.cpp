// Temporary stand-ins for the delivery routines of the virtual-delivery
// module (engine/virtual_delivery.h), which is written on another branch.
// Removed when that module lands; nothing here is relied on by the tests.
#include "engine/virtual_delivery.h"

int send_to_virtual_device(_hardware*, const char*, int, int) {
    return 0;
}
void send_to_banb_device(_hardware*, const char*, int, int) {}
void send_to_phoenix_device(_hardware*, const char*, int, int) {}
void send_to_banc_device(_hardware*) {}
