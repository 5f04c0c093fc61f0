// Registration of the device drivers (see drivers.h): every family's entries
// and display rows, in one place, with the rows of the family modules
// (family_modules.h).
#include "drivers/drivers.h"

#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "database/tables/core/table_services.h"
#include "drivers/signs/adaptive_frame.h"
#include "drivers/signs/alpha_sign.h"
#include "drivers/signs/browser_sign.h"
#include "drivers/links/client_api.h"
#include "drivers/signs/color_cell_sign.h"
#include "drivers/contacts/contact_boards.h"
#include "drivers/contacts/contact_modules.h"
#include "drivers/signs/cree_sign.h"
#include "drivers/signs/family_modules.h"
#include "drivers/contacts/dataprobe.h"
#include "drivers/links/device_files.h"
#include "drivers/media/display_control.h"
#include "drivers/media/display_startup.h"
#include "drivers/signs/hx_sign.h"
#include "drivers/contacts/inovonics.h"
#include "drivers/media/ip_speaker.h"
#include "drivers/media/kiosk_browser.h"
#include "drivers/signs/line_printer.h"
#include "drivers/signs/phoenix_sign.h"
#include "drivers/media/players.h"
#include "drivers/signs/prolite_sign.h"
#include "drivers/signs/sign_driver_support.h"
#include "drivers/signs/sign_writers.h"
#include "drivers/signs/sunrise_sign.h"
#include "drivers/links/toa_gateway.h"
#include "drivers/paging/transmitter_paging.h"
#include "drivers/signs/virtual_sign.h"
#include "engine/hardware/hardware_list.h"
#include "engine/media/media_drivers.h"
#include "engine/paging/driver_files.h"
#include "engine/state/device_drivers.h"
#include "engine/text/sign_buffers.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"

namespace {

// The port opening sets both contact outputs off.
int setup_and_gpio(_hardware* device) {
    return BannerSetupANDGPIO(device, 0);
}

void write_device_state(int state) {
    HardwareWriteDeviceState(state);
}

// The POCSAG encoder's status query after its port opened; the query flag
// asks for the encoder's answer in the log.
int pocsag_initialize(_hardware* device, int query, int) {
    return POCSAGInitialize(device, query);
}

// The relay and contact units' set-up after their connect: the Dataprobe
// greeting, the door status, the inputs of a Moxa module.
int dataprobe_setup(_hardware* device) {
    return dataprobe_hello(device, 1);
}
int avigilon_status(_hardware* device) {
    return BannerAvigilonCommand(1, device, 0, nullptr);
}
int moxa_inputs(_hardware* device) {
    int states[20] = {};
    return BannerMoxaCommand(1, device, 0, nullptr, states, 20);
}
// Their switching: a door-access contact, a Moxa output.
int avigilon_write(_hardware* device, int state) {
    return BannerAvigilonCommand(2, device, state, nullptr);
}
int moxa_write(_hardware* device, int state) {
    return BannerMoxaCommand(2, device, state, nullptr, nullptr, 0);
}
int input_output_state(const char* device_id, int state) {
    // Without a buffer the state is written.
    return HardwareInputOutputState(device_id, state, nullptr, 0);
}

// A media player's port opened: its IR blaster and display programs.
void irblast_start(_hardware* device) {
    tgirblast_start(device);
}

// The display makers' debug setters by the engine's maker names.
void display_set_debug(DisplayDebug maker) {
    static void (*const kSetters[])() = {
        NECSetDebug,       SunBrightSetDebug,      SharpSetDebug,       LGSetDebug,
        SonySetDebug,      SamsungSetDebug,        CECSetDebug,         ClearTouchSetDebug,
        NewlineInteractiveSetDebug, ClevertouchSetDebug, ViewsonicSetDebug,
        Smartboard6000SetDebug, EpsonSetDebug,     PrometheanSetDebug,  PelcoSetDebug,
        AVerSetDebug};
    static_assert(std::size(kSetters) == size_t(DisplayDebug::AVer) + 1);
    kSetters[int(maker)]();
}

// The EA-CAP file of the current hardware record, read back (mode 8).
int eacap_file_read(char* out, int size) {
    if (HardwareEACAPFile(8) != 1) return 0;
    string_copy_max(out, hardware_shared_text, size);
    return 1;
}

// The page just sent, recorded for its PIN and device.
void last_used(const char* pin, const char* device_id, const char* text) {
    HardwareLastUsed(pin, device_id, "", "", text, 0, nullptr, 0);
}

// The media player's display, kiosk, player and download services.
void register_media_drivers() {
    MediaDrivers m{};
    m.set_power_on_block = LCDSetPowerOnBlock;
    m.is_supported_model = LCDIsSupportedModel;
    m.start_batch_cec = LCDStartBatchCEC;
    m.get_power_state = LCDGetPowerState;
    m.check_power = LCDCheckPower;
    m.send_key = LCDSendKey;
    m.show_message = LCDShowMessage;
    m.tv_input_source = HardwareTVInputSource;
    m.ticker_frame = BrowserSignCreateTickerFrame;
    m.record_kiosk_url = BannerRecordKioskProgramURL;
    m.kiosk_process = BannerKioskProcess;
    m.write_restart_time = BannerWritePlayerRestartTime;
    m.kill_players = BannerKillPlayerPrograms;
    m.player_row = BannerMediaPlayerRow;
    m.download = BannerDownloadFile;
    m.client_api_send = ClientAPISendToServer;
    media_drivers_register(m);
}

// The sign families, in the order they are tried (see SignFamily): a kind
// may pass more than one of the rows' predicates, so the order is part of
// the routing. Each family's module defines its row. The text signs with
// writers of their own come before the other text signs, which all share the
// text-sign row's steps; the line printer, the Alpha clock display and any
// kind no other row takes come last. A step a row leaves out hands its kinds
// nothing.
const SignFamily kFamilies[] = {
    signage_platform_family,
    browser_sign_family,
    alpha_sign_family,
    betabrite_sign_family,
    media_player_family,
    phoenix_sign_family,
    phoenix5010_sign_family,
    color_cell_sign_family,
    ticker_display_family,
    rcd_sign_family,
    daktronics_sign_family,
    sunrise_sign_family,
    ip_speaker_family,
    hx_sign_family,
    prolite_sign_family,
    algo_sign_speaker_family,
    rss_output_family,
    inova_sign_family,
    text_sign_family,
    alpha_clock_family,
    line_printer_family,
    adaptive_fallback_family,
};

// The rows of the family modules that can take part (family_modules.h),
// with their names: each whose kind was refused left out with a word in the
// log, and room kept for the library's own rows.
std::vector<SignFamily> module_rows(std::vector<std::string>& names) {
    std::vector<SignFamily> rows;
    if (const int n = sign_family_modules_left_out())
        log_printf(3, 1, "", "sign families: %d family modules beyond the %d the list holds "
                   "were left out: their kinds are handed nothing", n, kSignFamilyModuleCapacity);
    for (const SignFamilyModule* m : sign_family_modules()) {
        if (m->refused()) {
            log_printf(3, 1, "", "sign family '%s': its kind '%s' was refused (the code is "
                       "taken, or the added kinds are full): the family is left out", m->name(),
                       m->code());
            continue;
        }
        if (rows.size() + std::size(kFamilies) == size_t(kSignFamilyCapacity)) {
            log_printf(3, 1, "", "sign family '%s': the family table is full (%d rows): the "
                       "family is left out", m->name(), kSignFamilyCapacity);
            continue;
        }
        rows.push_back(m->row());
        names.push_back(std::string("'") + m->name() + "'");
    }
    return rows;
}

// Every registered row without a show step is the family of kinds the
// server's display hands nothing: a launch would pass those devices by
// without a word. Said with the kinds it takes when the program registers
// its drivers at its start, once in the program's life (a second
// registration with the same rows says nothing new). The first rows are
// named by their modules' names, the library's by their place.
void log_rows_that_cannot_show(const std::vector<std::string>& names) {
    static std::set<std::string> said;
    const std::span<const SignFamily> rows = sign_families();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].show) continue;
        std::string codes;
        for (int kind = 1; kind < DEVICE_KIND_COUNT + DEVICE_KIND_ADDED_CAPACITY; ++kind) {
            const device_kind_row* kind_row = device_kind_row_of(kind);
            if (!kind_row || sign_family_of(kind) != &rows[i]) continue;
            if (std::strspn(kind_row->code, " ") == std::strlen(kind_row->code)) continue;
            if (!codes.empty()) codes += ", ";
            codes += std::string("'") + kind_row->code + "'";
        }
        const std::string name = i < names.size() ? names[i] : "row " + std::to_string(i + 1);
        const std::string line = "sign family " + name +
                                 " has no show step: the server's display hands its kinds "
                                 "nothing (" + (codes.empty() ? "no kind" : codes) + ")";
        if (said.insert(line).second) log_printf(3, 1, "", "%s", line.c_str());
    }
}

}  // namespace

void devices_register_delivery_drivers() {
    sign_writers_register(SignWriters{.send_to_banb = send_to_banb_device,
                                      .send_to_banc = send_to_banc_device,
                                      .send_to_phoenix = send_to_phoenix_device});
    DeviceDrivers d{};
    d.send_to_virtual = send_to_virtual_device;
    d.send_page = banner_send_page;
    device_drivers_register(d);
    static_assert(std::size(kFamilies) <= size_t(kSignFamilyCapacity),
                  "the engine's table holds fewer sign families than the drivers list");
    // The family modules' rows first: each takes the kinds its module
    // names, which the library's rows (the fallback last) would otherwise
    // take.
    std::vector<std::string> names;
    std::vector<SignFamily> rows = module_rows(names);
    rows.insert(rows.end(), std::begin(kFamilies), std::end(kFamilies));
    // A sign reached through a paging line reads the page the Adaptive way
    // whatever its family (the sync bytes, its text, its speaker frame): a
    // row without a page of its own takes that one.
    for (SignFamily& row : rows)
        if (!row.page) row.page = adaptive_page;
    sign_families_register(rows.data(), int(rows.size()));
    log_rows_that_cannot_show(names);
}

void devices_register_drivers() {
    devices_register_delivery_drivers();
    sign_writers_register(SignWriters{.send_to_hx = send_to_hx_device,
                                      .send_to_prolite = send_to_prolite_device,
                                      .send_data_to_hx = send_data_to_hx,
                                      .send_data_to_prolite = send_data_to_prolite});
    config_set_gateway_monitor(TOAGatewayMonitor);
    DeviceDrivers d{};
    d.find_vlc_player = HardwareFindVLCPlayer;
    d.find_gstreamer = HardwareFindGStreamer;
    d.find_mplayer = HardwareFindMPlayer;
    d.find_electron_kiosk = HardwareFindElectronKiosk;
    d.find_windows_media_player = HardwareFindWindowsMediaPlayer;
    d.find_vnc_viewer = HardwareFindVNCViewer;
    d.find_powerpoint_viewer = HardwareFindPowerPointViewer;
    d.write_device_state = write_device_state;
    d.device_status_publish = HardwareDeviceStatusPublish;
    d.pocsag_initialize = pocsag_initialize;
    d.setup_and_gpio = setup_and_gpio;
    d.inovonics_initialize = InovonicsInitialize;
    d.client_api_daily = ClientAPIDailyPresentation;
    d.create_new_message_flash = BrowserSignCreateNewMessageFlash;
    d.browser_sign_create_html = BrowserSignCreateMessagePage;
    d.browser_sign_format = BrowserSignFormatMessage;
    d.create_redirect_page = BrowserSignCreateRedirectPage;
    d.power_switch_setup = dataprobe_setup;
    d.avigilon_read = avigilon_status;
    d.moxa_read = moxa_inputs;
    d.avigilon_write = avigilon_write;
    d.moxa_write = moxa_write;
    d.iboot_http = tgbanner_iboot_http;
    d.dataprobe_frame = dataprobe_switch_frame;
    d.contact_board_frame = contact_board_frame;
    d.contact_board_input = contact_board_input;
    d.tnpp_link_status = tnpp_link_status;
    d.input_output_state = input_output_state;
    d.and_gpio = BannerSetupANDGPIO;
    d.monitor_and = BannerMonitorAND;
    d.inovonics_check_alive = InovonicsCheckAlive;
    d.inovonics_decode_information = InovonicsDecodeInformation;
    d.inovonics_echostream_decode = InovonicsEchostreamDecode;
    d.inovonics_duplicate_check = InovonicsDuplicateCheck;
    d.irblast_start = irblast_start;
    d.display_set_debug = display_set_debug;
    d.display_apply_settings = LCDApplySettings;
    d.display_detect = LCDDetectDisplay;
    d.browser_goto_url = BannerBrowserGotoURL;
    device_drivers_register(d);
    register_media_drivers();
    banner_register_driver_files(
        BannerDriverFileHooks{.eacap_read = eacap_file_read, .last_used = last_used});

    // The kiosk browser is chosen whenever the message table opens.
    table_services services = db_table_services();
    services.choose_kiosk_browser = BannerChooseKioskBrowser;
    // The message support finds a message's multicast list file here.
    services.cisco_multicast_file = HardwareCiscoMulticastFile;
    db_register_table_services(&services);
}
