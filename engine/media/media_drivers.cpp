// The media-player service table (see media_drivers.h): defaults that answer
// as a node without displays, players or browser, and registration.
#include "engine/media/media_drivers.h"

#include <cstring>

#include "foundation/service_table.h"

namespace {

void no_block(int) {}
int not_supported(_hardware*) {
    return 0;
}
int no_batch(_hardware*, int) {
    return 0;
}
int power_on(_hardware*, int, int, int) {
    return 2;
}
int no_check(_hardware*, int, int) {
    return 0;
}
int no_key(_hardware*, int) {
    return 0;
}
int no_message(_hardware*, const char*) {
    return 0;
}
void no_source(const _hardware*, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = 0;
}
void no_frame(_hardware*, int, char*, int) {}
void no_note(const char*, const char*) {}
void no_kiosk(int, int, int) {}
void nothing() {}
bool no_row(int, MediaPlayerRow* row) {
    if (row) *row = MediaPlayerRow{};
    return false;
}
bool no_download(const char*, const char*, int) {
    return false;
}
int not_sent(const char*, const char*, const char*, const char*) {
    return 0;
}

constexpr MediaDrivers kDefaults{
    no_block, not_supported, no_batch, power_on, no_check, no_key, no_message,  no_source,
    no_frame, no_note,       no_kiosk, nothing,  nothing,  no_row, no_download, not_sent,
};

MediaDrivers g_drivers = kDefaults;

}  // namespace

void media_drivers_register(const MediaDrivers& d) {
    service_table_take(g_drivers, d);
}

void media_drivers_reset() {
    g_drivers = kDefaults;
}

const MediaDrivers& media_drivers() {
    return g_drivers;
}
