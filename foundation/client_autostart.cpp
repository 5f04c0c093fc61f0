// The client's autostart line: which server and program the desktop starts
// with, from the hosted-server directory (over HTTP) or the configuration.
//
// Kept apart from the configuration reader so that a program that reads
// configuration keys and never starts a client (tgserver) does not link the
// HTTP client the hosted-server look-up needs.
#include <atomic>
#include <cstring>

#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"

namespace {

std::atomic<int> g_autostart_counter{0};
std::atomic<int (*)()> g_gateway_monitor{nullptr};

}  // namespace

void config_set_gateway_monitor(int (*monitor)()) {
    g_gateway_monitor.store(monitor);
}

int CheckWindowsClientAutoStart(char* output, int output_size) {
    if (int (*monitor)() = g_gateway_monitor.load()) monitor();
    if (!output) {
        g_autostart_counter = 0;
        return 0;
    }
    if (g_autostart_counter < 0) return 0;

    char hosted[200];
    if (SystemHostedServerGetName(hosted, sizeof hosted) == 1) {
        log_printf(3, 0, "", "CheckWindowsClientAutoStart() Hosted server found %s", hosted);
        char info[500];
        if (SystemHostedServerGetInformation(hosted, info, sizeof info) != 1) {
            process_sleep_ms(10100);
            return 0;
        }
        log_printf(3, 0, "", "CheckWindowsClientAutoStart() Hosted server info %s", info);
        char server[100] = "";
        if (const char* s = std::strstr(info, "WINRSH_SERVER"))
            string_copy_max(server, s, sizeof server);
        char first[100] = "", last[100] = "";
        config_split_server_line(server, first, sizeof first, last, sizeof last);
        char port[30] = "";
        if (const char* s = std::strstr(info, "WINTCPIP_PORT"))
            string_copy_max(port, s + 13, sizeof port);
        port[std::strcspn(port, "\r\n")] = '\0';
        const char* host = string_has_text(last, sizeof last)     ? last
                           : string_has_text(first, sizeof first) ? first
                                                                  : "unknown_host";
        while (*host == ' ') ++host;
        const char* port_text = port;
        while (*port_text == ' ') ++port_text;
        string_copy_max(output, "-server_ip ", output_size);
        string_append_max(output, host, output_size);
        string_append_max(output, " ", output_size);
        if (string_has_text(port_text, sizeof port)) {
            string_append_max(output, " -port ", output_size);
            string_append_max(output, port_text, output_size);
        }
        string_append_max(output, " -exe ", output_size);
        string_append_max(output, "TGSIGN", output_size);
        ++g_autostart_counter;
        return 0;
    }

    char server[100];
    if (config_get_key(nullptr, "WINRSH_SERVER", server, sizeof server) != 0) return 0;
    const char* value = server;
    const char* blank = std::strchr(server, ' ');
    const char* tab = std::strchr(server, '\t');
    if (blank && string_has_text(blank, int(sizeof server - (blank - server))))
        value = blank;
    else if (tab && string_has_text(tab, int(sizeof server - (tab - server))))
        value = tab;
    string_copy_max(output, "-server_ip ", output_size);
    string_append_max(output, value, output_size);

    char start[200];
    if (config_get_key(nullptr, "WINRSH_START", start, sizeof start) == 0) {
        string_append_max(output, " ", output_size);
        string_append_max(output, start, output_size);
    }

    char program[100];
    char port[30];
    const int counter = g_autostart_counter;
    if (config_read_key(nullptr, "WIN_AUTO_START", program, sizeof program, counter, 1) == 0) {
        if (std::strcmp(program, "TGSIGN") == 0) {
            config_get_string(nullptr, "WINTCPIP_PORT", port, sizeof port, "6520");
            string_append_max(output, " -port ", output_size);
            string_append_max(output, port, output_size);
        } else if (std::strcmp(program, "TGVOICE") == 0) {
            config_get_string(nullptr, "TCPIP_PORT", port, sizeof port, "6500");
            string_append_max(output, " -port ", output_size);
            string_append_max(output, port, output_size);
        }
        string_append_max(output, " -exe ", output_size);
        string_append_max(output, program, output_size);
        ++g_autostart_counter;
        return 1;
    }
    if (counter <= 0) {
        config_get_string(nullptr, "WINTCPIP_PORT", port, sizeof port, "6520");
        string_append_max(output, " -port ", output_size);
        string_append_max(output, port, output_size);
        string_append_max(output, " -exe ", output_size);
        string_append_max(output, "TGSIGN", output_size);
        g_autostart_counter = -1;
        return 1;
    }
    g_autostart_counter = -1;
    return 0;
}
