// Driver entry points (see device_drivers.h).
#include "engine/state/device_drivers.h"

#include <algorithm>
#include <array>

#include "foundation/log.h"
#include "foundation/service_table.h"

namespace {

// Neutral answers of a driver nobody registered.
int send_nothing(_hardware*, const char*, int, int) {
    return 0;
}
void no_device_work(_hardware*) {}
int no_transmitter(_hardware*, const char*, const char*, const char*, const char*, long, int, long,
                   int, int, int, long) {
    return 1;
}
int nothing_written(_hardware*, int) {
    return 0;
}
int no_page(_hardware*, const char*, int, int, char*, char*) {
    return 0;
}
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
int contact_not_written(_hardware*, int) {
    return -1;
}
int no_dataprobe_frame(_hardware*, unsigned char*, int, int, int) {
    return 0;
}
int no_board_frame(const _hardware*, int, unsigned char*, int) {
    return 0;
}
InputFrame no_board_input(const unsigned char*, int, ContactBoardBlock*) {
    return InputFrame::drop_first;
}
void no_link_answer(_hardware*, const char*, int) {
    log_printf(3, 1, "", "Link status packet not answered: no transmitter driver");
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

DeviceDrivers defaults() {
    DeviceDrivers d{};
    d.send_to_virtual = send_nothing;
    d.send_page = no_transmitter;
    d.browser_sign_create_html = nothing_written;
    d.browser_sign_format = no_page;
    d.inovonics_initialize = initialised;
    d.pocsag_initialize = pocsag_nothing;
    d.setup_and_gpio = set_up_nothing;
    d.power_switch_setup = set_up_nothing;
    d.avigilon_read = set_up_nothing;
    d.moxa_read = set_up_nothing;
    d.avigilon_write = contact_not_written;
    d.moxa_write = contact_not_written;
    d.iboot_http = iboot_no_request;
    d.dataprobe_frame = no_dataprobe_frame;
    d.contact_board_frame = no_board_frame;
    d.contact_board_input = no_board_input;
    d.tnpp_link_status = no_link_answer;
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

std::array<SignFamily, kSignFamilyCapacity> g_families{};
int g_family_count = 0;

}  // namespace

void device_drivers_register(const DeviceDrivers& d) {
    service_table_take(g_drivers, d);
}

void device_drivers_reset() {
    g_drivers = defaults();
    g_family_count = 0;
}

bool sign_families_register(const SignFamily* rows, int count) {
    // Cutting the list would drop its last rows, the fallback that takes
    // every kind the others leave among them: those devices would be handed
    // nothing without a word. The rows in use stay.
    if (count < 0 || count > int(g_families.size()) || (count > 0 && !rows)) {
        log_printf(3, 1, "", "sign_families_register() refused %d family rows: the table holds %d",
                   count, int(g_families.size()));
        return false;
    }
    g_family_count = count;
    std::copy(rows, rows + count, g_families.begin());
    return true;
}

std::span<const SignFamily> sign_families() {
    return {g_families.data(), size_t(g_family_count)};
}

const SignFamily* sign_family_of(int kind) {
    for (int i = 0; i < g_family_count; ++i)
        if (g_families[size_t(i)].is(kind)) return &g_families[size_t(i)];
    return nullptr;
}

const DeviceDrivers& device_drivers() {
    return g_drivers;
}
