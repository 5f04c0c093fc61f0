// The current message's zone numbers (see message_zones.h).
#include "messages/message_zones.h"

#include <algorithm>
#include <iterator>

namespace {
int g_zones[kMessageZoneCount] = {};
}  // namespace

int* message_zone_numbers() {
    return g_zones;
}

void message_zone_numbers_reset() {
    std::fill(std::begin(g_zones), std::end(g_zones), 0);
}
