// Connection and first-packet handshake of the server link, both halves, and
// the names this node goes by (its node name, host name and address).
#include "database/link/handshake.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "database/link/client_sock.h"
#include "database/link/link_state.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/link/tio.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "foundation/text.h"
#include "platform/paths.h"

char talvik_use_node_name[81] = "";

namespace {

char remembered_node_name[16] = "";

// The server may send more than the 400 bytes once read here: 1,000 hold it.
constexpr int kFirstPacketSize = 1000;

// Reads a small file into output (at most size - 1 bytes): the count read, -1 when absent.
int read_small_file(const std::string& path, char* output, int size) {
    output[0] = '\0';
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    const size_t n = std::fread(output, 1, size_t(size - 1), f);
    std::fclose(f);
    output[n] = '\0';
    return int(n);
}

// One text packet flagged last, its NUL included.
int send_text_packet(const char* text) {
    return tio_send_packet(text, int(std::strlen(text)) + 1, 1);
}

// One packet of text into buffer (size bytes, NUL-ended): its length, -1 when nothing came.
int recv_text_packet(char* buffer, int size) {
    buffer[0] = '\0';
    int last = 0;
    const int n = tio_recv_packet(buffer, size - 1, &last);
    if (n <= 0) {
        buffer[0] = '\0';
        return -1;
    }
    buffer[n] = '\0';
    return n;
}

}  // namespace

int talvik_client_connect(int argc, const char* const* argv) {
    link_register_port_services();
    tio_clear_link_failed();
    talvik_link_mode = 2;
    if (talvik_get_head() != 0) return 1;
    const int handle =
        ClientSockOpen(argc, argv, "6520", &talvik_send_timeout, &talvik_recv_timeout);
    talvik_current_head->socket = handle;
    char identity[300];
    talvik_format_name_and_ip(identity, sizeof identity, nullptr);
    if (handle == -1) {
        talvik_link_mode = 0;
        // No head without a socket stays behind: it would stand for
        // standard input and output.
        talvik_free_head_and_close();
        tio_link_owner_set(false);
        return 1;
    }
    tio_link_owner_set(true);
    return 0;
}

void talvik_client_disconnect() {
    tio_link_owner_set(false);
    if (talvik_link_mode != 0) {
        talvik_close_io(talvik_current_head ? talvik_current_head->socket : -1);
        if (talvik_current_head) talvik_current_head->socket = -1;
        talvik_free_head_and_close();
        talvik_current_head = nullptr;
    }
    tio_link_failed_flag = 0;
}

int talvik_format_name_and_ip(char* output, int size, const char* node_name) {
    if (!output || size <= 0) return 0;
    output[0] = '\0';
    char name[16] = "";
    if (node_name) {
        string_copy_max(name, node_name, sizeof name);
    } else if (system_get_name(name, sizeof name, nullptr, 0, 0) != 0 || !name[0]) {
        string_copy_max(name, "UNKNOWN_NAME", sizeof name);
    }
    string_append_max(output, " NODENAME=", size);
    string_append_max(output, name, size);
    char ip[81] = "";
    if (!node_name) system_get_local_ip(0, 0, ip);
    string_append_max(output, " NODENAMEIP=", size);
    string_append_max(output, ip, size);
    char machine[100] = "";
    if (SystemRegistryRead("Volatile Environment", "ViewClient_Machine_Name", machine,
                           sizeof machine) == 0 ||
        SystemRegistryRead("Volatile Environment\\1", "ViewClient_Machine_Name", machine,
                           sizeof machine) == 0) {
        string_append_max(output, " VIEWCLIENT_MACHINE_NAME=", size);
        string_append_max(output, machine, size);
    }
    string_append_max(output, " ~SOFTWARE=", size);
    string_append_max(output, kTalvikSoftwareVersion, size);
    string_append_max(output, " ~WINCLIENT", size);
    char groups[400] = "";
    if (config_get_key(nullptr, "VISUALGROUPS", groups, sizeof groups) == 0) {
        string_append_max(output, " ~VISUALGROUPS ", size);
        string_append_max(output, groups, size);
    } else if (read_small_file(
                   platform::rooted("C:\\Program Files (x86)\\Quorvane\\Vantrel\\VisualGroups.cfg"),
                   groups, sizeof groups) > 0) {
        string_trim_white(groups);
        string_append_max(output, " ~SIGNGROUPS ", size);
        string_append_max(output, groups, size);
    }
    return 0;
}

namespace {
int g_first_packet_timeout = kFirstPacketTimeoutSeconds;  // seconds; 0: the link's
}  // namespace

void talvik_set_first_packet_timeout(int seconds) {
    g_first_packet_timeout = seconds;
}

int talvik_client_recv_first_packet(char* version, int version_size, long* pid, long* wpid,
                                    char* server_time, int time_size) {
    char text[kFirstPacketSize];
    {
        // The link's time-out is in 2-second steps; it is set back however
        // the wait ends (also when the thread's stop unwinds it).
        struct Restore {
            int timeout = talvik_recv_timeout;
            ~Restore() { talvik_recv_timeout = timeout; }
        } link;
        if (g_first_packet_timeout > 0)
            talvik_recv_timeout = std::min(link.timeout, std::max(1, g_first_packet_timeout / 2));
        if (recv_text_packet(text, sizeof text) < 0) return -1;
    }
    if (diagnostic_label_enabled("client_sync"))
        log_printf(3, 1, "", "talvik_client_recv_first_packet() '%s'", text);
    char scratch[100];
    if (version && version_size > 0)
        string_get_attribute(text, sizeof text, version, version_size, " SOFTWARE=", 0, 0, 0);
    const long p =
        string_get_attribute(text, sizeof text, scratch, sizeof scratch, " PID=", 1, 0, 0);
    const long w =
        string_get_attribute(text, sizeof text, scratch, sizeof scratch, " WPID=", 1, 0, 0);
    if (server_time && time_size > 0)
        string_get_attribute(text, sizeof text, server_time, time_size, " SERVERTIME=", 0, 0, 0);
    // Read and not kept.
    string_get_attribute(text, sizeof text, scratch, sizeof scratch, " SERVERNAME=", 0, 0, 0);
    string_get_attribute(text, sizeof text, scratch, sizeof scratch, " SERVERIP=", 0, 0, 0);
    string_get_attribute(text, sizeof text, scratch, sizeof scratch, " HTTPS=", 0, 0, 0);
    if (pid) *pid = p;
    if (wpid) *wpid = w;
    if (talvik_current_head) talvik_current_head->replay_counter = int32_t(p);
    return 0;
}

int talvik_client_send_first_packet(int transfer_mode) {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "talvik_client_send_first_packet", "%d", transfer_mode);
    char text[700];
    std::snprintf(text, sizeof text, " COMPRESSION=%d ", transfer_mode);
    if (program_type == 32) string_append_max(text, "DBSIFT=1 ", sizeof text);
    char identity[300];
    talvik_format_name_and_ip(identity, sizeof identity, nullptr);
    string_append_max(text, identity, sizeof text);
    char user[100] = "";
    WindowsGetUserName(user, sizeof user);
    if (user[0]) {
        char key[120];
        std::snprintf(key, sizeof key, " USERNAME=\"%s\" ", user);
        if (std::strlen(text) + std::strlen(key) < sizeof text) {
            const char* tilde = std::strchr(text, '~');
            if (tilde)
                string_insert_text(text, key, int(tilde - text));
            else
                string_append_max(text, key, sizeof text);
        }
    }
    if (diagnostic_label_enabled("client_sync"))
        log_printf(3, 1, "", "talvik_client_send_first_packet() '%s'", text);
    const int result = send_text_packet(text) < 0 ? -1 : 0;
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "talvik_client_send_first_packet", "%d", result);
    return result;
}

void talvik_client_read_timeouts(char* text, int size) {
    char scratch[32];
    string_get_attribute(text, size, talvik_use_node_name, 16, " USENODENAME=", 0, 0,
                         kAttributePadBlanks);
    talvik_send_timeout = int(
        string_get_attribute(text, size, scratch, sizeof scratch, " SENDDATATIMEOUT=", 1, 60, 0));
    talvik_recv_timeout = int(
        string_get_attribute(text, size, scratch, sizeof scratch, " VECTOREDTIMEOUT=", 1, 120, 0));
    log_printf(3, 2, "",
               "TIMEOUT %d %d (the server's send and receive time-outs, in 2-second steps)",
               talvik_send_timeout, talvik_recv_timeout);
}

int talvik_client_check_sync(const char* text, int length, char* refused_node) {
    // Any other packet here (an earlier one again, another server's) would be
    // read as the sync and leave the link running on made-up time-outs.
    if (text && length >= 4 && std::strncmp(text, "SYNC", 4) == 0) return 0;
    tio_set_link_failed();
    const size_t refused = std::strlen(kTalvikRefused);
    if (text && length >= int(refused) && std::strncmp(text, kTalvikRefused, refused) == 0) {
        // The node name as the server read it, at most a node name's 15
        // characters (the log spells out anything unprintable).
        char copy[kFirstPacketSize + 1];
        std::snprintf(copy, sizeof copy, "%.*s", std::min(length, kFirstPacketSize), text);
        char node[16] = "";
        string_get_attribute(copy, int(sizeof copy), node, int(sizeof node), " UNKNOWNNODE=", 0, 0,
                             0);
        log_printf(3, 2, "", "talvik_client_check_sync() the server does not know node %s", node);
        if (refused_node) string_copy_max(refused_node, node, 16);
        return -2;
    }
    log_printf(3, 2, "",
               "talvik_client_check_sync() the server's SYNC packet expected, not '%.40s'",
               text ? text : "");
    return -1;
}

int talvik_client_recv_sync() {
    char text[kFirstPacketSize];
    const int n = recv_text_packet(text, sizeof text);
    if (n < 0 || talvik_client_check_sync(text, n) != 0) return -1;
    // The sync text names itself first; its keys each begin with a blank.
    char padded[kFirstPacketSize + 1] = " ";
    string_append_max(padded, text, sizeof padded);
    talvik_client_read_timeouts(padded, sizeof padded);
    return 0;
}

bool talvik_server_https_marked() {
    char marker[8];
    return read_small_file(platform::rooted("/home/tollgar/bin/.lumicaster.https"), marker,
                           sizeof marker) > 0;
}

int talvik_server_send_first_packet(const char* version, long pid, long wpid, const char* clock) {
    return talvik_server_send_first_packet_marked(version, pid, wpid, clock,
                                                  talvik_server_https_marked());
}

int talvik_server_send_first_packet_marked(const char* version, long pid, long wpid,
                                           const char* clock, bool https) {
    const char* c = clock ? clock : "";
    while (*c == ' ') ++c;
    char text[500];
    std::snprintf(text, sizeof text, " SOFTWARE=%s PID=%ld WPID=%ld SERVERTIME=%s ",
                  version ? version : "", pid, wpid, c);
    if (https) {
        char dns[256] = "";
        SystemServerDnsName(dns, sizeof dns);
        string_trim_white(dns);
        string_append_max(text, "HTTPS=", sizeof text);
        string_append_max(text, dns, sizeof text);
        string_append_max(text, " ", sizeof text);
    }
    if (diagnostic_label_enabled("client_sync"))
        log_printf(3, 1, "", "talvik_server_send_first_packet() '%s'", text);
    return send_text_packet(text) < 0 ? -1 : 0;
}

int talvik_server_recv_first_packet(char* text, int size, int* transfer_mode, char* node_name,
                                    char* node_ip, char* user_name) {
    if (!text || size <= 1) return -1;
    if (recv_text_packet(text, size) < 0) return -1;
    if (diagnostic_label_enabled("client_sync"))
        log_printf(3, 1, "", "talvik_server_recv_first_packet() '%s'", text);
    char scratch[32];
    char name[16] = "", ip[16] = "", user[50] = "";
    string_get_attribute(text, size, name, sizeof name, " NODENAME=", 0, 0, 0);
    string_get_attribute(text, size, ip, sizeof ip, " NODENAMEIP=", 0, 0, 0);
    string_get_attribute(text, size, user, sizeof user, " USERNAME=", 0, 0, 0);
    for (char* u = user; *u; ++u) *u = char(std::tolower(static_cast<unsigned char>(*u)));
    const long mode =
        string_get_attribute(text, size, scratch, sizeof scratch, " COMPRESSION=", 1, 1, 0);
    const long update =
        string_get_attribute(text, size, scratch, sizeof scratch, " TGUPDATE=", 1, 0, 0);
    if (transfer_mode) *transfer_mode = int(mode);
    if (node_name) string_copy_max(node_name, name, 16);
    if (node_ip) string_copy_max(node_ip, ip, 16);
    if (user_name) string_copy_max(user_name, user, 50);
    return update > 0 || !string_has_text(name, sizeof name) ? -1 : 0;
}

int talvik_server_send_sync(const char* node_name) {
    return talvik_server_send_sync_timeouts(node_name, talvik_send_timeout, talvik_recv_timeout);
}

int talvik_server_send_sync_timeouts(const char* node_name, int send_timeout, int recv_timeout) {
    char text[500];
    std::snprintf(text, sizeof text, "SYNC USENODENAME=%s SENDDATATIMEOUT=%d VECTOREDTIMEOUT=%d ",
                  node_name ? node_name : "", send_timeout, recv_timeout);
    return tio_send_packet(text, int(std::strlen(text)) + 1, 1);
}

int talvik_server_send_refusal(const char* node_name) {
    char text[64];
    std::snprintf(text, sizeof text, "%s UNKNOWNNODE=%.15s ", kTalvikRefused,
                  node_name ? node_name : "");
    return send_text_packet(text);
}

void system_set_node_name(const char* name) {
    string_copy_max(remembered_node_name, name ? name : "", sizeof remembered_node_name);
    string_trim_white(remembered_node_name);
}

int system_hostname_from_file(char* output, int size) {
    if (!output || size <= 0) return 0;
    char home[256] = "";
    get_home_directory(home, sizeof home);
    if (read_small_file(platform::native_path(std::string(home) + "\\HOSTNAME"), output, size) >
        0) {
        string_trim_white(output);
        return 1;
    }
    output[0] = '\0';
    if (remembered_node_name[0]) {
        string_copy_max(output, remembered_node_name, size);
        return 1;
    }
    if (config_get_key(nullptr, "HOSTNAME", output, size) == 0) {
        system_set_node_name(output);
        return 1;
    }
    output[0] = '\0';
    return 0;
}

void system_get_local_ip(int, int, char* output) {
    ClientSockCopyLocalIP(output);
}

int system_host_name(char* output, int output_size, char* full_name, int full_size, int pad) {
    char host[81] = {};
    gethostname(host, 80);
    const char* name = host;
    while (*name == ' ') ++name;
    if (full_name) string_copy_max(full_name, name, full_size);
    char cut[81];
    string_copy_max(cut, name, sizeof cut);
    if (char* dot = std::strchr(cut, '.')) *dot = 0;
    if (pad)
        string_copy_pad(output, cut, output_size);
    else
        string_copy_max(output, cut, output_size);
    return string_has_text(output, output_size) ? 0 : 1;
}

int system_get_name(char* output, int output_size, char* full_name, int full_size, int pad) {
    if (diagnostic_label_enabled("function_start")) log_printf(1, 1, "system_get_name()", "%s", "");
    int result;
    if (system_hostname_from_file(output, output_size)) {
        if (pad) string_pad_blanks(output, output_size);
        result = string_has_text(output, output_size) ? 0 : 1;
    } else {
        result = system_host_name(output, output_size, full_name, full_size, pad);
    }
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "system_get_name()", "%d", result);
    return result;
}

int system_server_timezone_code() {
    char text[101];
    const int n =
        read_small_file(platform::rooted("/home/tollgar/bin/.server.timezone"), text, sizeof text);
    if (n <= 0) return 0;
    if (std::strstr(text, " PDT ") || std::strstr(text, " PST ")) return 8;
    if (std::strstr(text, " CDT ")) return 5;
    if (std::strstr(text, " MDT ")) return 6;
    return 1;
}
