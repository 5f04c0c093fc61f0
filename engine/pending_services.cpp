// Temporary stand-ins (see pending_services.h); each answers as its control says.
#include "engine/pending_services.h"

#include <cstring>

#include "foundation/strings.h"

PendingServices& pending_services() {
    static PendingServices p;
    return p;
}

void pending_services_reset() {
    pending_services() = PendingServices{};
}

BannerEventSchedule banner_current_event_schedule() {
    return pending_services().schedule;
}

