// Driver entry points (see device_drivers.h).
#include "engine/device_drivers.h"

#include "engine/node_delivery.h"
#include "engine/sign_clear.h"
#include "engine/sign_clock.h"
#include "engine/virtual_delivery.h"

namespace {

// Neutral answers of a driver nobody registered.
int send_nothing(_hardware*, const char*, int, int) {
    return 0;
}
int send_nothing_mode(_hardware*, const char*, int, int, int) {
    return 0;
}
int no_reply(_hardware*, const char*, int, int) {
    return -1;
}
void no_device_work(_hardware*) {}
void send_nothing_void(_hardware*, const char*, int, int) {}
void no_run_group(int) {}
int nothing_written(_hardware*, int) {
    return 0;
}
int no_page(_hardware*, const char*, int, int, char*, char*) {
    return 0;
}
void no_slot(_hardware*, int) {}
int set_up_nothing(_hardware*) {
    return 0;
}
int initialised(_hardware*) {
    return 1;
}
int pocsag_nothing(_hardware*, int, int) {
    return 0;
}
int iboot_no_request(_hardware*, int) {
    return -1;
}
void no_browser(const char*, const char*, int, int, int) {}
void no_display_debug(DisplayDebug) {}
void no_display_settings(_hardware*, const char*, const char*) {}
const char* no_display_found() {
    return "none";
}
int no_player() {
    return 0;
}
void no_state(int) {}
void no_publish() {}
// The page options without the browser-sign pages: nothing written.
void no_flash_page() {}
void no_redirect_page(const char*) {}
int no_client_api(const char*, const char*, const char*, const char*) {
    return -1;
}

int no_state_file(const char*, int) {
    return 0;
}
int no_gpio(_hardware*, int) {
    return 0;
}
int no_alive_check(_hardware*) {
    return 0;
}
int nothing_decoded(const char*, int*, int*, int*, int*, int*, int*, int*, int) {
    return 0;
}
int no_event(_hardware*, int*, const unsigned char*, unsigned char*, int*, int*, int, int*) {
    return 0;
}
int always_new(long, long, long, int) {
    return 1;
}

// The engine's own sign clearing, as the table's entry.
void clear_sign(_hardware* device) {
    banner_clear(device);
}

DeviceDrivers defaults() {
    DeviceDrivers d{};
    d.send_to_banb = send_to_banb_device;
    d.send_to_banc = send_to_banc_device;
    d.send_to_phoenix = send_to_phoenix_device;
    d.send_to_virtual = send_to_virtual_device;
    d.send_to_banner_node = send_to_banner_node;
    d.send_to_hx = send_nothing_mode;
    d.send_to_prolite = send_nothing_mode;
    d.send_to_ipspeaker = send_nothing;
    d.send_to_cree = send_nothing_void;
    d.send_to_daktronics = send_nothing_void;
    d.send_to_sunrise = send_nothing_void;
    d.prolite_set_run_group_mode = no_run_group;
    d.send_data_to_hx = no_reply;
    d.send_data_to_prolite = no_reply;
    d.set_board_time = set_board_time;
    d.banner_clear = clear_sign;
    d.browser_sign_create_html = nothing_written;
    d.browser_sign_format = no_page;
    d.media_show_slot = no_slot;
    d.inovonics_initialize = initialised;
    d.pocsag_initialize = pocsag_nothing;
    d.setup_and_gpio = set_up_nothing;
    d.power_switch_setup = set_up_nothing;
    d.avigilon_read = set_up_nothing;
    d.moxa_read = set_up_nothing;
    d.iboot_http = iboot_no_request;
    d.input_output_state = no_state_file;
    d.and_gpio = no_gpio;
    d.monitor_and = no_alive_check;
    d.inovonics_check_alive = no_alive_check;
    d.inovonics_decode_information = nothing_decoded;
    d.inovonics_echostream_decode = no_event;
    d.inovonics_duplicate_check = always_new;
    d.browser_goto_url = no_browser;
    d.irblast_start = no_device_work;
    d.display_set_debug = no_display_debug;
    d.display_apply_settings = no_display_settings;
    d.display_detect = no_display_found;
    d.find_vlc_player = no_player;
    d.find_gstreamer = no_player;
    d.find_mplayer = no_player;
    d.find_electron_kiosk = no_player;
    d.find_windows_media_player = no_player;
    d.find_vnc_viewer = no_player;
    d.find_powerpoint_viewer = no_player;
    d.write_device_state = no_state;
    d.device_status_publish = no_publish;
    d.create_new_message_flash = no_flash_page;
    d.create_redirect_page = no_redirect_page;
    d.client_api_daily = no_client_api;
    return d;
}

// Banner thread only, like the engine state it serves.
DeviceDrivers g_drivers = defaults();

template <typename F>
void take(F& slot, F f) {
    if (f) slot = f;
}

}  // namespace

void device_drivers_register(const DeviceDrivers& d) {
    take(g_drivers.send_to_banb, d.send_to_banb);
    take(g_drivers.send_to_banc, d.send_to_banc);
    take(g_drivers.send_to_phoenix, d.send_to_phoenix);
    take(g_drivers.send_to_virtual, d.send_to_virtual);
    take(g_drivers.send_to_banner_node, d.send_to_banner_node);
    take(g_drivers.send_to_hx, d.send_to_hx);
    take(g_drivers.send_to_prolite, d.send_to_prolite);
    take(g_drivers.send_to_ipspeaker, d.send_to_ipspeaker);
    take(g_drivers.send_to_cree, d.send_to_cree);
    take(g_drivers.send_to_daktronics, d.send_to_daktronics);
    take(g_drivers.send_to_sunrise, d.send_to_sunrise);
    take(g_drivers.prolite_set_run_group_mode, d.prolite_set_run_group_mode);
    take(g_drivers.send_data_to_hx, d.send_data_to_hx);
    take(g_drivers.send_data_to_prolite, d.send_data_to_prolite);
    take(g_drivers.set_board_time, d.set_board_time);
    take(g_drivers.banner_clear, d.banner_clear);
    take(g_drivers.browser_sign_create_html, d.browser_sign_create_html);
    take(g_drivers.browser_sign_format, d.browser_sign_format);
    take(g_drivers.media_show_slot, d.media_show_slot);
    take(g_drivers.inovonics_initialize, d.inovonics_initialize);
    take(g_drivers.pocsag_initialize, d.pocsag_initialize);
    take(g_drivers.setup_and_gpio, d.setup_and_gpio);
    take(g_drivers.power_switch_setup, d.power_switch_setup);
    take(g_drivers.avigilon_read, d.avigilon_read);
    take(g_drivers.moxa_read, d.moxa_read);
    take(g_drivers.iboot_http, d.iboot_http);
    take(g_drivers.input_output_state, d.input_output_state);
    take(g_drivers.and_gpio, d.and_gpio);
    take(g_drivers.monitor_and, d.monitor_and);
    take(g_drivers.inovonics_check_alive, d.inovonics_check_alive);
    take(g_drivers.inovonics_decode_information, d.inovonics_decode_information);
    take(g_drivers.inovonics_echostream_decode, d.inovonics_echostream_decode);
    take(g_drivers.inovonics_duplicate_check, d.inovonics_duplicate_check);
    take(g_drivers.browser_goto_url, d.browser_goto_url);
    take(g_drivers.irblast_start, d.irblast_start);
    take(g_drivers.display_set_debug, d.display_set_debug);
    take(g_drivers.display_apply_settings, d.display_apply_settings);
    take(g_drivers.display_detect, d.display_detect);
    take(g_drivers.create_new_message_flash, d.create_new_message_flash);
    take(g_drivers.create_redirect_page, d.create_redirect_page);
    take(g_drivers.client_api_daily, d.client_api_daily);
    take(g_drivers.find_vlc_player, d.find_vlc_player);
    take(g_drivers.find_gstreamer, d.find_gstreamer);
    take(g_drivers.find_mplayer, d.find_mplayer);
    take(g_drivers.find_electron_kiosk, d.find_electron_kiosk);
    take(g_drivers.find_windows_media_player, d.find_windows_media_player);
    take(g_drivers.find_vnc_viewer, d.find_vnc_viewer);
    take(g_drivers.find_powerpoint_viewer, d.find_powerpoint_viewer);
    take(g_drivers.write_device_state, d.write_device_state);
    take(g_drivers.device_status_publish, d.device_status_publish);
}

void device_drivers_reset() {
    g_drivers = defaults();
}

const DeviceDrivers& device_drivers() {
    return g_drivers;
}
