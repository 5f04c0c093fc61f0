// Stand-in for the MAC-address resolution (see pending_h_mac.h).
#include "engine/pending_h_mac.h"

#include "foundation/strings.h"

int HardwareResolveMacAddress(const char* address, char* out, int size) {
    string_copy_max(out, address, size);
    return 0;
}
