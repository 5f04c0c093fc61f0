#include "engine/banner_options.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/announcements.h"
#include "engine/banner_config.h"
#include "engine/banner_main.h"
#include "engine/gui_bridge.h"
#include "engine/pending_h7.h"
#include "database/system_switches.h"
#include "foundation/banner_events.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/serial.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "foundation/text.h"
#include "platform/wait.h"

int banner_decommission_all = 0;
int banner_decommission_ip = 0;
int banner_ignore_browser = 0;
int banner_keypad_unlock = 0;
int banner_soft_reset = 0;
int banner_hard_reset = 0;
int banner_visual = 0;
int banner_multicast_debug = 0;
int banner_multicast_enable = 0;
int banner_swap = 300;
int banner_message_reuse = 1440;
int banner_ep = 0;
int banner_memory_report = 0;

namespace {

std::atomic<void (*)(int)> g_process_exit{nullptr};

// Values kept for the tools that read them; stored, most of them not read.
struct Stored {
    char send_to[11], send_cc[11], send_2cc[11], send_recno[100];
    char toa_ip[16], toa_channel[10], toa_equipment[10], toa_contact[10];
    int toa_debug;
    char moxa_ip[16], moxa_contact_number[1000];
    int moxa_output, moxa_relay, moxa_on, moxa_debug;
    char acm_address[16], acm_user[50], acm_password[50];
    char detect_beta[5], detect_pixels[5], detect_font[20], detect_mode[20], detect_color[20];
    char detect_message[100], detect_ip[16], detect_port[6];
    char use_comm_port[10], ir_remote[40], packet_id[20];
};
Stored g_stored;

const char* const kDriverDebugOptions[] = {"-smartboard_6000_debug",
                                           "-cec_debug",
                                           "-samsung_debug",
                                           "-aver_debug",
                                           "-newlineinteractive_debug",
                                           "-cleartouch_debug",
                                           "-clevertouchimpact_debug",
                                           "-clevertouch_debug",
                                           "-viewsonic_debug",
                                           "-pelco_debug",
                                           "-promethean_debug",
                                           "-epson_debug",
                                           "-sunbright_debug",
                                           "-sharp_debug",
                                           "-sony_debug",
                                           "-lg_debug",
                                           "-nec_debug"};
void (*const kDriverDebugSetters[])() = {Smartboard6000SetDebug,
                                         CECSetDebug,
                                         SamsungSetDebug,
                                         AVerSetDebug,
                                         NewlineInteractiveSetDebug,
                                         ClearTouchSetDebug,
                                         ClevertouchSetDebug,
                                         ClevertouchSetDebug,
                                         ViewsonicSetDebug,
                                         PelcoSetDebug,
                                         PrometheanSetDebug,
                                         EpsonSetDebug,
                                         SunBrightSetDebug,
                                         SharpSetDebug,
                                         SonySetDebug,
                                         LGSetDebug,
                                         NECSetDebug};
static_assert(std::size(kDriverDebugOptions) == 17 && std::size(kDriverDebugSetters) == 17);

// A tool whose work lives in a module this build does not carry yet.
int tool_unavailable(const char* option) {
    log_printf(3, 0, "", "%s is not available in this build.", option);
    return kOptionsReturn;
}

// "-rs232simulate": lines from standard input go to a socket handed over by another process.
void rs232_simulate(const char* name) {
    SystemSocketReceiveSetFile(name);
    const int socket = SystemSocketReceive();
    if (socket < 0) return;
    std::printf("Connected...\n");
    std::fflush(stdout);
    char line[1000];
    while (std::fgets(line, sizeof line, stdin))
        if (SystemSocketWriteText(socket, line) < 0) break;
    SystemSocketClose(socket);
}

// "-socketreceive_oneline": one read from a handed-over socket, appended to "receive".
void socket_receive_one_line(const char* name) {
    std::printf("Waiting %d...\n", int(getpid()));
    std::fflush(stdout);
    SystemSocketReceiveSetFile(name);
    const int socket = SystemSocketReceive();
    if (socket < 0) return;
    std::printf("Connected...\n");
    std::fflush(stdout);
    char text[2] = "";
    if (SystemSocketReadTimeoutTotal(socket, text, 1, 10) > 0) {
        text[1] = '\0';
        std::ofstream("receive", std::ios::app | std::ios::binary) << text;
    }
    SystemSocketClose(socket);
}

// A date "MM/DD/YYYY" and a time "HH:MM:SS" as dtsec; empty when unreadable.
void date_time_to_dtsec(const char* date, const char* time, char* output) {
    output[0] = '\0';
    int month = 0, day = 0, year = 0, hours = 0, minutes = 0, seconds = 0;
    if (std::sscanf(date, "%2d/%2d/%4d", &month, &day, &year) != 3) return;
    if (std::sscanf(time, "%2d:%2d:%2d", &hours, &minutes, &seconds) < 2) return;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1980 || year > 9999) return;
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return;
    char ymd[16], hms[16];
    std::snprintf(ymd, sizeof ymd, "%04d%02d%02d", year, month, day);
    std::snprintf(hms, sizeof hms, "%02d%02d%02d", hours, minutes, seconds);
    if (!datetime_to_dtsec("YYYYMMDD", "HHMMSS", ymd, hms, output)) output[0] = '\0';
}

}  // namespace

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

int banner_read_options(int argc, const char* const* argv, BannerOptions* options) {
    BannerOptions local;
    BannerOptions& o = options ? *options : local;
    Stored& s = g_stored;
    bool failed = false;

    for (int i = 0; i < argc && argv && argv[i]; ++i) {
        // Each test compares the entry the pass stands on; after an option has
        // taken its values that is the last value entry.
        auto is = [&](const char* name) { return std::strcmp(argv[i], name) == 0; };
        auto starts = [&](const char* prefix) {
            return std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0;
        };
        // Takes the next entry as a value; false (and the pass ends) when there is none.
        auto value = [&](char* output, int size) {
            const int next = argument_get_value(i, argc, argv, output, size);
            if (next < 0) {
                failed = true;
                return false;
            }
            i = next;
            return true;
        };
#define TG_VALUE(buffer) \
    if (!value(buffer, int(sizeof(buffer)))) break
        char v1[1000] = "", v2[1000] = "", v3[200] = "", v4[200] = "";

        if (is("-version")) {
            std::printf("tgbanner version %s\n", kBannerSoftwareVersion);
            std::fflush(stdout);
            return kOptionsReturn;
        }
        if (is("-send_to")) {
            TG_VALUE(s.send_to);
        }
        if (is("-send_cc")) {
            TG_VALUE(s.send_cc);
        }
        if (is("-send_2cc")) {
            TG_VALUE(s.send_2cc);
        }
        if (is("-send_recno")) {
            TG_VALUE(s.send_recno);
        }
        if (is("-BannerListProcess")) return kOptionsReturn;  // the list-process hook is empty
        if (is("-toa_ip")) {
            TG_VALUE(s.toa_ip);
        }
        if (is("-toa_channel")) {
            TG_VALUE(s.toa_channel);
        }
        if (is("-toa_equipment")) {
            TG_VALUE(s.toa_equipment);
        }
        if (is("-toa_contact")) {
            TG_VALUE(s.toa_contact);
        }
        if (is("-toa_debug")) ++s.toa_debug;
        if (is("-aiphone_contact_make") || is("-aiphone_contact_break") ||
            is("-aiphone_contact_read")) {
            const char* option = argv[i];
            char address[16];
            TG_VALUE(address);
            return tool_unavailable(option);
        }
        if (is("-ACMaddress")) {
            TG_VALUE(s.acm_address);
        }
        if (is("-ACMusername")) {
            TG_VALUE(s.acm_user);
        }
        if (is("-ACMpassword")) {
            TG_VALUE(s.acm_password);
        }
        if (is("-ACM")) return kOptionsReturn;  // the access-control hook is empty
        if (is("-MoxaIP")) {
            TG_VALUE(s.moxa_ip);
        }
        if (is("-MoxaContactNumber")) {
            TG_VALUE(s.moxa_contact_number);
        }
        if (is("-MoxaOutput")) s.moxa_output = 1;
        if (is("-MoxaRelay")) s.moxa_relay = 1;
        if (is("-MoxaON")) s.moxa_on = 1;
        if (is("-MoxaReturnValue")) s.moxa_debug = 2;
        if (is("-MoxaDebug")) ++s.moxa_debug;
        if (is("-Moxa")) return kOptionsReturn;  // the Moxa I/O hook is empty
        if (is("-ipdisplays_debug") || is("-IPdisplays_debug")) {
        }
        if (is("-DigitalDisplayClear") || is("-IPdisplaysClear") || is("-IPdisplaysHeartbeat") ||
            is("-IPdisplaysDisableLayouts") || is("-IPdisplaysEnableTime") ||
            is("-IPdisplaysEnableScroll"))
            return kOptionsReturn;
        if (is("-grab_column")) {
            char a[10], b[100];
            TG_VALUE(a);
            TG_VALUE(b);
            banner_exit_process(0);
            return kOptionsReturn;
        }
        if (is("-column_decode")) {
            TG_VALUE(v1);
            TG_VALUE(v2);
            std::printf("%s", "");
            banner_exit_process(0);
            return kOptionsReturn;
        }
        if (is("-api_only")) o.api_only = 1;
        if (is("-new_message_flash_page")) {
            BrowserSignCreateNewMessageFlash();
            return kOptionsReturn;
        }
        if (is("-test_file_monitor")) {
            banner_exit_process(0);
            return kOptionsReturn;
        }
        if (is("-vectorhtml")) {
            BrowserSignCreateRedirectPage(kBannerMakerWebAddress);
            return kOptionsReturn;
        }
        if (is("-OrbitonAudioGroup")) {
            char device_id[31];
            TG_VALUE(device_id);
            tool_unavailable("-OrbitonAudioGroup");
            banner_exit_process(0);
            return kOptionsReturn;
        }
        if (is("-mwi") || is("-message_wait_indicator")) {
            const char* option = argv[i];
            char pin[11], state[10];
            TG_VALUE(pin);
            TG_VALUE(state);
            return tool_unavailable(option);
        }
        if (is("-bulletin_update")) return kOptionsReturn;
        if (is("-test_daily_ppt")) {
            char pin[11], folder[31], name[31];
            TG_VALUE(pin);
            TG_VALUE(folder);
            TG_VALUE(name);
            TG_VALUE(v3);
            tool_unavailable("-test_daily_ppt");
            std::printf("Error\n");
            banner_exit_process(0);
            return kOptionsReturn;
        }
        if (is("-test_route")) {
            char number[100];
            TG_VALUE(number);
            string_pad_blanks(number, int(sizeof number));
            for (int route = 0; route < 10; ++route)
                std::printf(banner_route_line_allows(route, number, 0) ? "Route yes %2d\n"
                                                                       : "Route no  %2d\n",
                            route);
            std::fflush(stdout);
            return kOptionsReturn;
        }
        if (is("-decommissionall")) banner_decommission_all = 1;
        if (is("-decommissionip")) banner_decommission_ip = 1;
        if (is("-config")) {
            TG_VALUE(v3);
            config_set_file(v3);
        }
        if (is("-ignore_browser")) banner_ignore_browser = 1;
        if (is("-ignore_delete_broadcast")) o.ignore_delete_broadcast = 1;
        if (is("-detect_beta")) {
            TG_VALUE(s.detect_beta);
        }
        if (is("-detect_pixels")) {
            TG_VALUE(s.detect_pixels);
        }
        if (is("-detect_font")) {
            TG_VALUE(s.detect_font);
        }
        if (is("-detect_mode")) {
            TG_VALUE(s.detect_mode);
        }
        if (is("-detect_color")) {
            TG_VALUE(s.detect_color);
        }
        if (is("-detect_message")) {
            TG_VALUE(s.detect_message);
        }
        if (is("-detect_ip")) {
            TG_VALUE(s.detect_ip);
        }
        if (is("-detect_port")) {
            TG_VALUE(s.detect_port);
        }
        if (is("-detect_ams")) {
            TG_VALUE(v1);
            banner_load_config();
            tool_unavailable("-detect_ams");
            banner_exit_process(0);
            return kOptionsReturn;
        }
        if (is("-exit0")) return kOptionsReturn;
        if (is("-exit1")) {
            banner_exit_process(1);
            return kOptionsReturn;
        }
        if (is("-exit2")) {
            banner_exit_process(2);
            return kOptionsReturn;
        }
        if (is("-use_comm_port")) {
            TG_VALUE(s.use_comm_port);
        }
        if (is("-comm1")) o.serial_debug_port = 1;
        if (is("-comm2")) o.serial_debug_port = 2;
        if (is("-p")) o.purge = 1;
        if (is("-skip_active")) o.skip_active = 1;
        if (is("-keypadunlock")) banner_keypad_unlock = 1;
        if (is("-dtsec")) {
            char now[kDtsecSize], today[kDtsecSize], nines[kDtsecSize];
            datetime_now_dtsec(now);
            datetime_today_dtsec(today);
            banner_descending_key(nines, now);
            std::printf("DTSEC=%s TODAY=%s NINES=%s\n", now, today, nines);
            std::fflush(stdout);
            return kOptionsReturn;
        }
        if (is("-date_to_dtsec")) {
            char date[20], time[20], when[kDtsecSize] = "", nines[kDtsecSize];
            TG_VALUE(date);
            TG_VALUE(time);
            date_time_to_dtsec(date, time, when);
            nines[0] = '\0';
            if (when[0]) banner_descending_key(nines, when);
            std::printf("DTSEC=%s NINES=%s\n", when, nines);
            std::fflush(stdout);
            return kOptionsReturn;
        }
        if (is("-hardware_size")) return tool_unavailable("-hardware_size");
        if (is("-soft_reset")) banner_soft_reset = 1;
        if (is("-hard_reset")) banner_hard_reset = 1;
        if (is("-visual")) banner_visual = 1;
        if (is("-maxdtsec")) {
            const char* max = " 1999999999";
            std::printf("%s", max + 1);
            std::printf("%ld\n", std::atol(max));
            std::fflush(stdout);
            return kOptionsReturn;
        }
        if (is("-rs232simulate")) {
            char name[20];
            TG_VALUE(name);
            rs232_simulate(name);
            return kOptionsReturn;
        }
        if (is("-socketreceive_oneline")) {
            char name[20];
            TG_VALUE(name);
            socket_receive_one_line(name);
            return kOptionsReturn;
        }
        for (size_t d = 0; d < std::size(kDriverDebugOptions); ++d)
            if (is(kDriverDebugOptions[d])) kDriverDebugSetters[d]();
        if (is("-ir_remote")) {
            TG_VALUE(s.ir_remote);
        }
        if (is("-ir_command")) {
            char command[100];
            TG_VALUE(command);
            banner_load_config();
            LCDApplySettings(nullptr, s.ir_remote, command);
            return kOptionsReturn;
        }
        if (is("-packet_id")) {
            TG_VALUE(s.packet_id);
            const char* p = s.packet_id;
            if (!(p[0] >= '0' && p[0] <= '4' && p[1] == '\0'))
                string_copy_max(s.packet_id, "0", 20);
        }
        if (is("-testcompare")) {
            char a[20], b[20];
            TG_VALUE(a);
            TG_VALUE(b);
            std::printf(system_version_differs(a, b) ? "Different\n" : "same\n");
            std::fflush(stdout);
            return kOptionsReturn;
        }
        if (is("-MulticastSendPort")) return kOptionsReturn;  // empty multicast hook
        if (is("-MulticastListenPort")) {
        }  // empty multicast hook; the pass goes on
        if (is("-MulticastListen")) {
            MulticastListenerStart();
            for (;;) banner_pause_ms(60'100);  // ends only with the thread's stop
        }
        if (is("-MulticastDebug")) banner_multicast_debug = 1;
        if (is("-MulticastEnable")) banner_multicast_enable = 1;
        if (is("-MulticastSend")) {
            TG_VALUE(v1);
            return kOptionsReturn;  // empty multicast hook
        }
        if (is("-MulticastSyncVideoSend") || is("-MulticastSyncVideoReceive"))
            return kOptionsReturn;
        if (is("-linewatch")) return kOptionsReturn;  // the line-watch hook is empty
        if (is("-memconfig")) banner_memory_report = 1;
        if (is("-memconfigpool")) banner_memory_report = 2;
        if (is("-memconfigfull")) banner_memory_report = 4;
        if (is("-memconfigdump")) banner_memory_report = 8;
        if (is("-debug")) {
            ++banner_debug_level;
            ++banner_debug_count;
            GuiSetDebug(1);
            SystemSetVerbose();
        }
        if (is("-tgupdate")) {
            if (config_get_int(nullptr, "FORK_DEVICES", 0) <= 0) banner_version_mismatch_mode = 1;
        }
        if (starts("-swap")) banner_swap = std::atoi(argv[i] + 5);
        if (starts("-msgi")) banner_message_reuse = std::atoi(argv[i] + 5);
        if (starts("-ep")) banner_ep = std::atoi(argv[i] + 3);
        if (starts("-ed")) {
            char today[32] = "";
            datetime_format_today(today, "DD-SSS-YY");
            std::printf("%s\n", today);
            std::fflush(stdout);
            return kOptionsReturn;
        }
#undef TG_VALUE
        (void)v2;
        (void)v4;
    }
    if (failed) {
        log_printf(3, 0, "", "tgbanner options: an option was given without its value.");
        return kOptionsFailed;
    }
    return kOptionsGoOn;
}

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
        const platform::Handle stop = GetBannerWaitEvent(kBannerStopEvent);
        const platform::WaitItem items[2] = {{handle, platform::WaitOn::readable},
                                             {stop, platform::WaitOn::stop}};
        const int r = platform::wait_any(items, stop >= 0 ? 2 : 1, platform::kWaitForever);
        if (r == 1) banner_stop_seen();
        if (r < 0) banner_pause_ms(1000);
    }
}
