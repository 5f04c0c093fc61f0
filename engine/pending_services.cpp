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

long BannerFindMediaRecord(long, const char*) {
    return pending_services().media_record;
}

const char* banner_media_path() {
    return pending_services().media_path.c_str();
}

void banner_message_option_text(const char* name, char* out, int size) {
    if (!out || size < 1) return;
    out[0] = 0;
    const size_t n = std::strlen(name);
    for (const std::string& o : pending_services().options)
        if (o.size() > n && o.compare(0, n, name) == 0 && o[n] == '=')
            string_copy_max(out, o.c_str() + n + 1, size);
}

BannerEventSchedule banner_current_event_schedule() {
    return pending_services().schedule;
}

