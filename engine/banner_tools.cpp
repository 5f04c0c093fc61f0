// The banner program's one-shot tools: the routines behind the option rows
// that print something, write a file or take over a socket, and the one
// line a tool this build does not carry logs.
//
// Each routine takes the values its row took, in order, and does its one job;
// how the options end afterwards (the thread, the process or not at all) is
// the row's business, not the routine's. They write to standard output as
// the tools always have, for whoever ran the program by hand.
#include "engine/banner_tools.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "database/system_switches.h"
#include "database/tables/list.h"
#include "database/tables/small_tables.h"
#include "database/tables/staff.h"
#include "database/tables/syspa.h"
#include "engine/announcements.h"
#include "engine/banner_config.h"
#include "engine/banner_main.h"
#include "engine/device_drivers.h"
#include "engine/ip_functions.h"
#include "engine/message_display.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"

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

// "-mwi" and "-message_wait_indicator": the phone's message-waiting lamp of
// one person, with the four tables it reads open only for the call.
void banner_tool_mwi(const char* const values[]) {
    struct Table {
        int (*open)();
        int (*close)();
        bool opened = false;
    };
    Table tables[] = {{db_syspa_init, db_syspa_close},
                      {db_staff_init, db_staff_close},
                      {db_list_init, db_list_close},
                      {db_conn_init, db_conn_close}};
    for (Table& t : tables) t.opened = t.open() == 0;
    BannerSetMessageWaitingIndicator(values[0], std::atoi(values[1]));
    for (Table& t : tables)
        if (t.opened) t.close();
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
void banner_tool_daily_ppt(const char* const values[]) {
    const int sent = device_drivers().client_api_daily(values[0], values[1], values[2], values[3]);
    if (sent < 0) banner_tool_unavailable("-test_daily_ppt");
    std::printf(sent > 0 ? "OK\n" : "Error\n");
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

// "-detect_ams": the detection needs the device layer this build does not carry.
void banner_tool_detect_ams(const char* const*) {
    banner_load_config();
    banner_tool_unavailable("-detect_ams");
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

// "-MulticastListen" never returns: it ends only with the thread's stop.
void banner_tool_multicast_listen(const char* const*) {
    MulticastListenerStart();
    for (;;) banner_pause_ms(60'100);
}

void banner_tool_today(const char* const*) {
    char today[32] = "";
    datetime_format_today(today, "DD-SSS-YY");
    std::printf("%s\n", today);
    std::fflush(stdout);
}
