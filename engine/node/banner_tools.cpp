// The banner program's one-shot tools: the routines behind the option rows
// that print something, write a file, take over a socket or ask a device,
// and the one line a tool logs when the module it needs is not registered.
//
// Each routine takes the values its row took, in order, and does its one job;
// how the options end afterwards (the thread, the process or not at all) is
// the row's business, not the routine's. They write to standard output as
// the tools always have, for whoever ran the program by hand.
#include "engine/node/banner_tools.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "database/link/handshake.h"
#include "database/link/request.h"
#include "database/records/hardware_record.h"
#include "database/system_switches.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/devices/signs.h"
#include "database/tables/people/list.h"
#include "database/tables/people/staff.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/system/syspa.h"
#include "engine/hardware/hardware_list.h"
#include "engine/hardware/ip_functions.h"
#include "engine/media/announcements.h"
#include "engine/ports/device_ports.h"
#include "engine/ports/sign_checks.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_state.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/serial.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "foundation/system.h"

namespace {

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

// The one line every tool this build does not carry logs.
void banner_tool_unavailable(const char* option) {
    log_printf(3, 0, "", "%s is not available in this build.", option);
}

namespace {

// Opens the tables a tool reads for the life of the object and closes those
// it opened.
class open_tables {
  public:
    struct table {
        int (*open)();
        int (*close)();
    };
    explicit open_tables(std::initializer_list<table> tables) {
        for (const table& t : tables)
            if (t.open() == 0) opened_.push_back(t);
    }
    ~open_tables() {
        for (const table& t : opened_) t.close();
    }
    open_tables(const open_tables&) = delete;
    open_tables& operator=(const open_tables&) = delete;

  private:
    std::vector<table> opened_;
};

}  // namespace

// "-mwi" and "-message_wait_indicator": the phone's message-waiting lamp of
// one person, with the four tables it reads open only for the call.
void banner_tool_mwi(const char* const values[]) {
    open_tables tables{{db_syspa_init, db_syspa_close},
                       {db_staff_init, db_staff_close},
                       {db_list_init, db_list_close},
                       {db_conn_init, db_conn_close}};
    BannerSetMessageWaitingIndicator(values[0], std::atoi(values[1]));
}

// "-OrbitonAudioGroup": the device's audio group. The audio-group hook of
// this program is empty: the device is only looked up.
void banner_tool_orbiton_audio_group(const char* const values[]) {
    open_tables tables{{db_syspa_init, db_syspa_close},
                       {db_hard_init, db_hard_close},
                       {db_signs_init, db_signs_close},
                       {db_list_init, db_list_close}};
    char id[31];
    string_copy_pad(id, values[0], int(sizeof id));
    db_hard_find_deviceid(id, 0);
}

template <int Action>
void banner_tool_aiphone_contact(const char* const values[]) {
    auto device = std::make_unique<_hardware>();
    string_copy_max(device->ip_address, values[0], int(sizeof device->ip_address));
    string_copy_max(device->device_id, values[0], int(sizeof device->device_id));
    const int result = tgbanner_aiphone_http(device.get(), Action);
    if (Action >= 0) return;
    std::printf(result == 1   ? "Aiphone contact active\n"
                : result == 0 ? "Aiphone contact not active\n"
                              : "Aiphone error\n");
    std::fflush(stdout);
}
template void banner_tool_aiphone_contact<1>(const char* const values[]);
template void banner_tool_aiphone_contact<0>(const char* const values[]);
template void banner_tool_aiphone_contact<-1>(const char* const values[]);

void banner_tool_hardware_size(const char* const*) {
    std::printf("sizeof(struct _hardware) = %d\n", int(sizeof(_hardware)));
    std::fflush(stdout);
}

void banner_tool_version(const char* const*) {
    std::printf("tgbanner version %s\n", kBannerSoftwareVersion);
    std::fflush(stdout);
}

void banner_tool_flash_page(const char* const*) {
    device_drivers().create_new_message_flash();
}

void banner_tool_redirect_page(const char* const*) {
    device_drivers().create_redirect_page(kBannerMakerWebAddress);
}

// "-test_daily_ppt": PIN, folder, message name and address to the command
// API. Without a command-API client the shared line comes first.
bool banner_tool_daily_ppt(const char* const values[]) {
    const int sent = device_drivers().client_api_daily(values[0], values[1], values[2], values[3]);
    if (sent < 0) banner_tool_unavailable("-test_daily_ppt");
    std::printf(sent > 0 ? "OK\n" : "Error\n");
    return sent > 0;
}

// "-test_route": the routing rules' answer for the routes 0 to 9.
void banner_tool_route(const char* const values[]) {
    char number[100];
    string_copy_max(number, values[0], int(sizeof number));
    string_pad_blanks(number, int(sizeof number));
    for (int route = 0; route < 10; ++route)
        std::printf(
            banner_route_line_allows(route, number, 0) ? "Route yes %2d\n" : "Route no  %2d\n",
            route);
    std::fflush(stdout);
}

namespace {

// Rewrites "detect.txt" of the home directory with one line.
void write_detect_file(const std::string& line) {
    const std::string path = std::string(get_home_directory(nullptr, 0)) + "/detect.txt";
    SystemWriteFile(line.c_str(), int(line.size()), path.c_str(), 0);
}

}  // namespace

// "-detect_ams": the sign is a device of this node built from a record of
// its own. Its port is opened without the opening's own check, so that the
// check made here tells a sign that does not answer from a port that does
// not open. True when a sign answered the check.
bool banner_tool_detect_ams(const BannerDetectOptions& o) {
    banner_load_config();
    talvik_get_head();
    log_set_console_from_tty();
    _hard record{};
    string_copy_pad(record.device_type, std::atoi(o.beta) ? "BETA-32K  " : "ASERIES   ",
                    int(sizeof record.device_type));
    char node[16] = "";
    system_get_name(node, int(sizeof node), nullptr, 0, 0);
    string_copy_pad(record.node_name, node, int(sizeof record.node_name));
    string_copy_max(record.comm_port, "00", int(sizeof record.comm_port));
    string_copy_pad(record.terminal_server_ip, o.ip, int(sizeof record.terminal_server_ip));
    string_copy_pad(record.terminal_server_port, o.port, int(sizeof record.terminal_server_port));
    record.baudrate = 9600;
    _hardware* sign = load_hardware_from(record, nullptr, 0, 0, 0);
    bool found = false;
    if (!sign || BannerOpenPort(sign, 1) < 0) {
        // The log names the serial device the port stands for, as configured.
        log_printf(3, 3, "", "No device on %s %s %s", o.ip, o.port,
                   commport_device_path(sign ? sign->port_number : 0).c_str());
        write_detect_file(std::string("No device on ") + o.ip + " " + o.port + "\n");
    } else {
        sign->verify = 1;  // the detection record takes part in verification
        found = banner_sign_verify(sign, 0) == 1;
        write_detect_file(std::string(found ? "Device found on " : "Device NOT verified on ") +
                          o.ip + " " + o.port + "\n");
    }
    if (sign && string_has_text(o.message, 100))
        banner_detect_test_message(sign, o.message, o.mode, o.font, o.colour, 0);
    banner_free_hardware();
    talvik_free_head_and_close();
    return found;
}

void banner_tool_dtsec(const char* const*) {
    char now[kDtsecSize], today[kDtsecSize], nines[kDtsecSize];
    datetime_now_dtsec(now);
    datetime_today_dtsec(today);
    banner_descending_key(nines, now);
    std::printf("DTSEC=%s TODAY=%s NINES=%s\n", now, today, nines);
    std::fflush(stdout);
}

void banner_tool_date_to_dtsec(const char* const values[]) {
    char when[kDtsecSize] = "", nines[kDtsecSize] = "";
    date_time_to_dtsec(values[0], values[1], when);
    if (when[0]) banner_descending_key(nines, when);
    std::printf("DTSEC=%s NINES=%s\n", when, nines);
    std::fflush(stdout);
}

void banner_tool_max_dtsec(const char* const*) {
    const char* max = " 1999999999";
    std::printf("%s", max + 1);
    std::printf("%ld\n", std::atol(max));
    std::fflush(stdout);
}

// "-rs232simulate": lines from standard input go to a socket handed over by another process.
void banner_tool_rs232_simulate(const char* const values[]) {
    SystemSocketReceiveSetFile(values[0]);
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
void banner_tool_socket_receive(const char* const values[]) {
    std::printf("Waiting %d...\n", int(getpid()));
    std::fflush(stdout);
    SystemSocketReceiveSetFile(values[0]);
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

void banner_tool_version_compare(const char* const values[]) {
    std::printf(system_version_differs(values[0], values[1]) ? "Different\n" : "same\n");
    std::fflush(stdout);
}

// "-MulticastListen" never returns: it ends only with the thread's stop,
// which unwinds through the listener and so stops and joins it.
void banner_tool_multicast_listen(const char* const*) {
    MulticastListener listener;
    MulticastListenerStart(listener);
    for (;;) banner_pause_ms(60'100);
}

void banner_tool_today(const char* const*) {
    char today[32] = "";
    datetime_format_today(today, "DD-SSS-YY");
    std::printf("%s\n", today);
    std::fflush(stdout);
}
