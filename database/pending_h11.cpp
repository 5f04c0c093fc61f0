// Stand-ins for routines of other modules until they land.
#include "database/pending_h11.h"

#include <cstdint>

// Hardware utility operations: provided by the module of the hardware
// record look-ups and utility operations.
long HardwareIPToNumber(const char* text) {
    std::uint32_t value = 0, part = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        const char c = *p;
        if (c == ' ') continue;
        if (c == '.') {
            value = value * 256 + part;
            part = 0;
        } else if (c >= 'A' && c <= 'z') {
            part = 0;
        } else {
            part = part * 10 + static_cast<std::uint32_t>(c - 48);
        }
    }
    return static_cast<long>(value * 256 + part);
}
