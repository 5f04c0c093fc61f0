// The media-player service table (see media_drivers.h): defaults that answer
// as a node without displays, players or browser, and registration.
#include "engine/media_drivers.h"

#include <cstring>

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

template <typename F>
void take(F& into, F from) {
    if (from) into = from;
}

}  // namespace

void media_drivers_register(const MediaDrivers& d) {
    take(g_drivers.set_power_on_block, d.set_power_on_block);
    take(g_drivers.is_supported_model, d.is_supported_model);
    take(g_drivers.start_batch_cec, d.start_batch_cec);
    take(g_drivers.get_power_state, d.get_power_state);
    take(g_drivers.check_power, d.check_power);
    take(g_drivers.send_key, d.send_key);
    take(g_drivers.show_message, d.show_message);
    take(g_drivers.tv_input_source, d.tv_input_source);
    take(g_drivers.ticker_frame, d.ticker_frame);
    take(g_drivers.record_kiosk_url, d.record_kiosk_url);
    take(g_drivers.kiosk_process, d.kiosk_process);
    take(g_drivers.write_restart_time, d.write_restart_time);
    take(g_drivers.kill_players, d.kill_players);
    take(g_drivers.player_row, d.player_row);
    take(g_drivers.download, d.download);
    take(g_drivers.client_api_send, d.client_api_send);
}

void media_drivers_reset() {
    g_drivers = kDefaults;
}

const MediaDrivers& media_drivers() {
    return g_drivers;
}
