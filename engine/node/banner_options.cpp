// The banner program's options as one table of rows (the one-shot tools they
// run live in banner_tools.cpp).
//
// Divisions, in order: the stored option values (the switches the options
// set live in state/node_state.h, for every part of the engine to read); the
// small routines of rows that set state; the option table; the reading loop
// that walks it; the process exit seam; the serial debug reader of "-comm1"
// and "-comm2".
//
// The table is the option order: banner_read_options compares every entry with
// every row from the first to the last, so a row's place decides what a value
// entry that looks like an option does (see banner_options.h). A new option is
// one row in its place. The stored values and the switches belong to this
// module; other engine modules only read the switches.
#include "engine/node/banner_options.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/bridge/gui_bridge.h"
#include "engine/media/announcements.h"
#include "engine/node/banner_tools.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_state.h"
#include "foundation/banner_waits.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/serial.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "foundation/text.h"
#include "platform/wait.h"

// ---- module switches and stored values ----

namespace {

using Kind = BannerOptionKind;
using End = BannerOptionEnd;
using Row = BannerOptionRow;

std::atomic<void (*)(int)> g_process_exit{nullptr};

// Values the options store for the tools; most of those tools are empty hooks
// in this program, so nothing reads most of them. Sizes count the terminating NUL.
struct Stored {
    char send_to[11], send_cc[11], send_2cc[11];  // for "-BannerListProcess"
    char send_recno[100];                         // the same, a record number
    char toa_ip[16], toa_channel[10], toa_equipment[10], toa_contact[10];  // TOA gateway
    int toa_debug;                                                         // "-toa_debug" counts
    char moxa_ip[16], moxa_contact_number[1000];                           // for "-Moxa"
    int moxa_output, moxa_relay, moxa_on;  // "-MoxaOutput", "-MoxaRelay", "-MoxaON"
    int moxa_debug;                        // "-MoxaDebug" counts; "-MoxaReturnValue" 2
    char acm_address[16], acm_user[50], acm_password[50];     // for "-ACM"
    char detect_beta[5], detect_pixels[5];                    // sign detection: kind and pixels
    char detect_font[20], detect_mode[20], detect_color[20];  // of the detection test message
    char detect_message[100];                                 // the test message; none when empty
    char detect_ip[16], detect_port[6];  // the sign to detect; no address: a serial sign
    char use_comm_port[10];              // read and ignored
    char ir_remote[40];                  // the remote model for "-ir_command"
    char packet_id[20];                  // "0" to "4"; anything else becomes "0"
};
Stored g_stored;
// What the last tool of an End::exit_found row found.
bool g_tool_found = false;

void set_config_file(const char* const values[]) {
    config_set_file(values[0]);
}

// A display maker's debug switch as a tool.
template <DisplayDebug Maker>
void display_debug(const char* const*) {
    device_drivers().display_set_debug(Maker);
}

// The multicast options run their hooks; what a hook answers ends nothing.
void multicast_send_port(const char* const*) {
    MulticastSendPortHook();
}
void multicast_listen_port(const char* const*) {
    MulticastListenPortHook();
}
void multicast_send(const char* const values[]) {
    MulticastSendHook(values[0]);
}
void multicast_sync_video_send(const char* const*) {
    MulticastSyncVideoSendHook();
}
void multicast_sync_video_receive(const char* const*) {
    MulticastSyncVideoReceiveHook();
}

void apply_ir_command(const char* const values[]) {
    banner_load_config();
    device_drivers().display_apply_settings(nullptr, g_stored.ir_remote, values[0]);
}

// "-detect_ams" with the detection options seen before it.
void detect_sign(const char* const*) {
    const Stored& s = g_stored;
    g_tool_found = banner_tool_detect_ams({s.detect_beta, s.detect_pixels, s.detect_font, s.detect_mode,
                            s.detect_color, s.detect_message, s.detect_ip, s.detect_port});
}

// "-test_daily_ppt": the process ends with 1 when the presentation was not sent.
void send_daily_presentation(const char* const values[]) {
    g_tool_found = banner_tool_daily_ppt(values);
}

// "-detect_lcd": asks every display maker in turn and prints who answered.
void detect_display(const char* const*) {
    std::printf("%s\n", device_drivers().display_detect());
    std::fflush(stdout);
}

void store_packet_id(const char* const values[]) {
    const char* p = values[0];
    const bool kept = p[0] >= '0' && p[0] <= '4' && p[1] == '\0';
    string_copy_max(g_stored.packet_id, kept ? p : "0", int(sizeof g_stored.packet_id));
}

void raise_debug(const char* const*) {
    ++banner_debug_level;
    ++banner_debug_count;
    GuiSetDebug(1);
    SystemSetVerbose();
}

void request_update(const char* const*) {
    if (config_get_int(nullptr, "FORK_DEVICES", 0) <= 0) banner_version_mismatch_mode = 1;
}

// ---- the option table ----

using Run = void (*)(const char* const values[]);

template <int N>
constexpr Row value(const char* text, char (&store)[N]) {
    Row r{text, Kind::value};
    r.sizes[0] = N;
    r.store = store;
    return r;
}
constexpr Row flag(const char* text, int& target, int set = 1) {
    Row r{text, Kind::flag};
    r.target = &target;
    r.set = set;
    return r;
}
constexpr Row count(const char* text, int& target) {
    return flag(text, target, kBannerOptionAddOne);
}
constexpr Row setting(const char* text, int BannerOptions::*field, int set = 1) {
    Row r{text, Kind::flag};
    r.setting = field;
    r.set = set;
    return r;
}
constexpr Row number(const char* prefix, int& target) {
    Row r{prefix, Kind::number};
    r.prefix = true;
    r.target = &target;
    return r;
}
constexpr Row tool(const char* text, End end, Run run, std::initializer_list<int> sizes = {}) {
    Row r{text, Kind::tool, end};
    r.run = run;
    int n = 0;
    for (int size : sizes) r.sizes[n++] = size;
    return r;
}
// A known option with nothing behind it: an empty hook, or no effect at all.
constexpr Row hook(const char* text, End end, std::initializer_list<int> sizes = {}) {
    return tool(text, end, nullptr, sizes);
}
constexpr Row prefixed(Row r) {
    r.prefix = true;
    return r;
}

// The stored values by a short name, for the rows.
Stored& stored = g_stored;

// The rows in the order an entry is compared with them. The options the
// desktop passes are "-config", "-tgupdate", "-debug", "-version" and the
// "-detect_..." rows; "-server_ip", "-port" and the two time-outs go past
// every row and are taken by the socket layer from the same vector.
constexpr Row kRows[] = {
    tool("-version", End::thread, banner_tool_version),
    value("-send_to", stored.send_to),
    value("-send_cc", stored.send_cc),
    value("-send_2cc", stored.send_2cc),
    value("-send_recno", stored.send_recno),
    hook("-BannerListProcess", End::thread),  // the list-process hook is empty
    value("-toa_ip", stored.toa_ip),
    value("-toa_channel", stored.toa_channel),
    value("-toa_equipment", stored.toa_equipment),
    value("-toa_contact", stored.toa_contact),
    count("-toa_debug", stored.toa_debug),
    // The intercom's contact by HTTP: make, break or read.
    tool("-aiphone_contact_make", End::thread, banner_tool_aiphone_contact<1>, {16}),
    tool("-aiphone_contact_break", End::thread, banner_tool_aiphone_contact<0>, {16}),
    tool("-aiphone_contact_read", End::thread, banner_tool_aiphone_contact<-1>, {16}),
    value("-ACMaddress", stored.acm_address),
    value("-ACMusername", stored.acm_user),
    value("-ACMpassword", stored.acm_password),
    hook("-ACM", End::thread),  // the access-control hook is empty
    value("-MoxaIP", stored.moxa_ip),
    value("-MoxaContactNumber", stored.moxa_contact_number),
    flag("-MoxaOutput", stored.moxa_output),
    flag("-MoxaRelay", stored.moxa_relay),
    flag("-MoxaON", stored.moxa_on),
    flag("-MoxaReturnValue", stored.moxa_debug, 2),
    count("-MoxaDebug", stored.moxa_debug),
    hook("-Moxa", End::thread),             // the Moxa I/O hook is empty
    hook("-ipdisplays_debug", End::go_on),  // no effect
    hook("-IPdisplays_debug", End::go_on),  // no effect
    hook("-DigitalDisplayClear", End::thread),
    hook("-IPdisplaysClear", End::thread),
    hook("-IPdisplaysHeartbeat", End::thread),
    hook("-IPdisplaysDisableLayouts", End::thread),
    hook("-IPdisplaysEnableTime", End::thread),
    hook("-IPdisplaysEnableScroll", End::thread),
    hook("-grab_column", End::exit0, {10, 100}),
    hook("-column_decode", End::exit0, {1000, 1000}),  // prints an empty text
    setting("-api_only", &BannerOptions::api_only),
    tool("-new_message_flash_page", End::thread, banner_tool_flash_page),
    hook("-test_file_monitor", End::exit0),
    tool("-vectorhtml", End::thread, banner_tool_redirect_page),
    tool("-OrbitonAudioGroup", End::exit0, banner_tool_orbiton_audio_group, {31}),
    // The message-waiting indicator of a staff member's phone: PIN and state.
    tool("-mwi", End::thread, banner_tool_mwi, {11, 10}),
    tool("-message_wait_indicator", End::thread, banner_tool_mwi, {11, 10}),
    hook("-bulletin_update", End::thread),
    tool("-test_daily_ppt", End::exit_found, send_daily_presentation, {11, 31, 31, 200}),
    tool("-test_route", End::thread, banner_tool_route, {100}),
    flag("-decommissionall", banner_decommission_all),
    flag("-decommissionip", banner_decommission_ip),
    tool("-config", End::go_on, set_config_file, {200}),
    flag("-ignore_browser", banner_ignore_browser),
    setting("-ignore_delete_broadcast", &BannerOptions::ignore_delete_broadcast),
    value("-detect_beta", stored.detect_beta),
    value("-detect_pixels", stored.detect_pixels),
    value("-detect_font", stored.detect_font),
    value("-detect_mode", stored.detect_mode),
    value("-detect_color", stored.detect_color),
    value("-detect_message", stored.detect_message),
    value("-detect_ip", stored.detect_ip),
    value("-detect_port", stored.detect_port),
    tool("-detect_ams", End::exit_found, detect_sign, {1000}),
    tool("-detect_lcd", End::exit0, detect_display),
    hook("-exit0", End::thread),
    hook("-exit1", End::exit1),
    hook("-exit2", End::exit2),
    value("-use_comm_port", stored.use_comm_port),
    setting("-comm1", &BannerOptions::serial_debug_port, 1),
    setting("-comm2", &BannerOptions::serial_debug_port, 2),
    setting("-p", &BannerOptions::purge),
    setting("-skip_active", &BannerOptions::skip_active),
    flag("-keypadunlock", banner_keypad_unlock),
    tool("-dtsec", End::thread, banner_tool_dtsec),
    tool("-date_to_dtsec", End::thread, banner_tool_date_to_dtsec, {20, 20}),
    tool("-hardware_size", End::thread, banner_tool_hardware_size),
    flag("-soft_reset", banner_soft_reset),
    flag("-hard_reset", banner_hard_reset),
    flag("-visual", banner_visual),
    tool("-maxdtsec", End::thread, banner_tool_max_dtsec),
    tool("-rs232simulate", End::thread, banner_tool_rs232_simulate, {20}),
    tool("-socketreceive_oneline", End::thread, banner_tool_socket_receive, {20}),
    // The display drivers' debug logging; both Clevertouch options switch one driver.
    tool("-smartboard_6000_debug", End::go_on, display_debug<DisplayDebug::Smartboard6000>),
    tool("-cec_debug", End::go_on, display_debug<DisplayDebug::CEC>),
    tool("-samsung_debug", End::go_on, display_debug<DisplayDebug::Samsung>),
    tool("-aver_debug", End::go_on, display_debug<DisplayDebug::AVer>),
    tool("-newlineinteractive_debug", End::go_on, display_debug<DisplayDebug::NewlineInteractive>),
    tool("-cleartouch_debug", End::go_on, display_debug<DisplayDebug::ClearTouch>),
    tool("-clevertouchimpact_debug", End::go_on, display_debug<DisplayDebug::Clevertouch>),
    tool("-clevertouch_debug", End::go_on, display_debug<DisplayDebug::Clevertouch>),
    tool("-viewsonic_debug", End::go_on, display_debug<DisplayDebug::Viewsonic>),
    tool("-pelco_debug", End::go_on, display_debug<DisplayDebug::Pelco>),
    tool("-promethean_debug", End::go_on, display_debug<DisplayDebug::Promethean>),
    tool("-epson_debug", End::go_on, display_debug<DisplayDebug::Epson>),
    tool("-sunbright_debug", End::go_on, display_debug<DisplayDebug::SunBright>),
    tool("-sharp_debug", End::go_on, display_debug<DisplayDebug::Sharp>),
    tool("-sony_debug", End::go_on, display_debug<DisplayDebug::Sony>),
    tool("-lg_debug", End::go_on, display_debug<DisplayDebug::LG>),
    tool("-nec_debug", End::go_on, display_debug<DisplayDebug::NEC>),
    value("-ir_remote", stored.ir_remote),
    tool("-ir_command", End::thread, apply_ir_command, {100}),
    tool("-packet_id", End::go_on, store_packet_id, {20}),
    tool("-testcompare", End::thread, banner_tool_version_compare, {20, 20}),
    tool("-MulticastSendPort", End::thread, multicast_send_port),
    tool("-MulticastListenPort", End::go_on, multicast_listen_port),  // the pass goes on
    tool("-MulticastListen", End::go_on, banner_tool_multicast_listen),
    flag("-MulticastDebug", banner_multicast_debug),
    flag("-MulticastEnable", banner_multicast_enable),
    tool("-MulticastSend", End::thread, multicast_send, {1000}),
    tool("-MulticastSyncVideoSend", End::thread, multicast_sync_video_send),
    tool("-MulticastSyncVideoReceive", End::thread, multicast_sync_video_receive),
    hook("-linewatch", End::thread),  // the line-watch hook is empty
    flag("-memconfig", banner_memory_report, 1),
    flag("-memconfigpool", banner_memory_report, 2),
    flag("-memconfigfull", banner_memory_report, 4),
    flag("-memconfigdump", banner_memory_report, 8),
    tool("-debug", End::go_on, raise_debug),
    tool("-tgupdate", End::go_on, request_update),
    number("-swap", banner_swap),
    number("-msgi", banner_message_reuse),
    number("-ep", banner_ep),
    prefixed(tool("-ed", End::thread, banner_tool_today)),
};

bool row_matches(const Row& row, const char* entry) {
    if (row.prefix) return std::strncmp(entry, row.text, std::strlen(row.text)) == 0;
    return std::strcmp(entry, row.text) == 0;
}

// Runs a row whose values are taken.
void apply(const Row& row, BannerOptions& options, const char* entry, const char* const values[]) {
    switch (row.kind) {
        case Kind::value:  // the value went straight into its store
            break;
        case Kind::flag: {
            int& field = row.target ? *row.target : options.*row.setting;
            field = row.set == kBannerOptionAddOne ? field + 1 : row.set;
            break;
        }
        case Kind::number:
            *row.target = std::atoi(entry + std::strlen(row.text));
            break;
        case Kind::tool:
            if (row.run) row.run(values);
            break;
    }
}

}  // namespace

std::span<const BannerOptionRow> banner_option_rows() {
    return kRows;
}

void banner_options_reset() {
    banner_decommission_all = banner_decommission_ip = banner_ignore_browser = 0;
    banner_keypad_unlock = banner_soft_reset = banner_hard_reset = banner_visual = 0;
    banner_multicast_debug = banner_multicast_enable = 0;
    banner_swap = 300;
    banner_message_reuse = 1440;
    banner_ep = 0;
    banner_memory_report = 0;
    g_stored = Stored{};
}

// ---- the reading loop ----

int banner_read_options(int argc, const char* const* argv, BannerOptions* options) {
    BannerOptions local;
    BannerOptions& o = options ? *options : local;

    for (int i = 0; i < argc && argv && argv[i]; ++i) {
        for (const Row& row : kRows) {
            // argv[i] is the entry the pass stands on: after a row has taken
            // its values, the last of them.
            if (!row_matches(row, argv[i])) continue;
            char buffers[4][1000];
            const char* values[4] = {};
            for (int v = 0; v < 4 && row.sizes[v]; ++v) {
                char* out = row.store ? row.store : buffers[v];
                const int next = argument_get_value(i, argc, argv, out, row.sizes[v]);
                if (next < 0) {
                    log_printf(3, 0, "",
                               "tgbanner options: an option was given without its value.");
                    return kOptionsFailed;
                }
                i = next;
                values[v] = out;
            }
            apply(row, o, argv[i], values);
            switch (row.end) {
                case End::go_on:
                    break;
                case End::thread:
                    return kOptionsReturn;
                case End::exit0:
                case End::exit1:
                case End::exit2:
                    banner_exit_process(row.end == End::exit0 ? 0 : row.end == End::exit1 ? 1 : 2);
                    return kOptionsReturn;
                case End::exit_found:
                    banner_exit_process(g_tool_found ? 0 : 1);
                    return kOptionsReturn;
            }
        }
    }
    return kOptionsGoOn;
}

// ---- the process exit seam ----

void banner_set_process_exit(void (*exit_function)(int code)) {
    g_process_exit = exit_function;
}

void banner_exit_process(int code) {
    if (auto f = g_process_exit.load()) {
        f(code);
        return;
    }
    std::fflush(nullptr);
    // Other threads are running: leave without running static destructors under them.
    std::_Exit(code);
}

// ---- the serial debug reader ----

void banner_serial_debug_reader(int port) {
    char name[16] = "";
    const int handle = commport_open(port - 1, name);
    if (handle < 0) return;
    GuiSetDebug(1);
    commport_configure(handle, L"baud=9600 parity=E data=7 stop=2");
    for (;;) {
        char buffer[100];
        const int n = commport_read(handle, buffer, 99);
        if (n > 0) {
            buffer[n] = '\0';
            log_printf(3, 1, "", "%s", buffer);
            banner_pause_ms(1000);
            continue;
        }
        // Nothing waits: sleep until the port has data or the thread is stopped.
        if (banner_wait_ready(handle, platform::WaitOn::readable, platform::kWaitForever) < 0)
            banner_pause_ms(1000);
    }
}
