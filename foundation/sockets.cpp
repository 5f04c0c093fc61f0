// TCP sockets to a node's devices and the host and adapter look-ups (see
// sockets.h).
//
// Divisions, in order: the remembered socket address and connection file;
// address translation and connect; the connect that does not wait; write,
// read with time-outs and close; the handed-over socket; host names; the
// adapter table (getifaddrs and /proc/net/route) with its MAC and
// local-address look-ups.
//
// Rule: every wait on a socket goes through the platform wait, so the fake
// clock drives it in tests, and takes the calling thread's stop
// (foundation/banner_waits.h); a socket is left non-blocking once connected.
#include "foundation/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/banner_waits.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/wait.h"

namespace {

char g_socket_address[16];
char g_connection_file[200];
char g_local_address[50];

// A partly sent buffer waits this long for the socket to take more.
constexpr int kSendStallMs = 10000;

// Waits for the socket to be ready for reading or writing, up to ms (seam
// clock), or for the calling thread's stop. 1 ready, 0 time-out, -1 failure
// or stop.
int wait_socket(int socket, platform::WaitOn on, int64_t ms) {
    const int r = banner_wait_ready(socket, on, ms);
    return r < 0 ? -1 : r;
}

// The address translation for host and port, when its file has content.
bool translate(std::string& host, std::string& port) {
    const std::string name = "translate_" + host + ":" + port + ".txt";
    // Host and port come from device records: never let them leave the folder.
    if (!platform::safe_file_name(name)) return false;
    std::ifstream f(platform::rooted("/etc/tollgar/translate/" + name), std::ios::binary);
    if (!f) return false;
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string text = trimmed_end(ss.str(), kCutWhite);
    if (text.empty()) return false;
    const auto colon = text.find(':');
    const std::string new_host = trimmed_end(text.substr(0, colon), kCutWhite);
    const std::string new_port = colon == std::string::npos ? port : text.substr(colon + 1);
    log_printf(3, 0, "", "SystemSocketConnect() Translation found %s:%s to %s:%s", host.c_str(),
               port.c_str(), new_host.c_str(), new_port.c_str());
    host = new_host;
    port = new_port.substr(0, 19);
    return true;
}

bool parse_port(const std::string& text, uint16_t* port) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno || end == text.c_str() || v < 0 || v > 65535) return false;
    *port = uint16_t(v);
    return true;
}

}  // namespace

int socket_send_all(int socket, const char* data, int length, int stall_ms, int stop_event,
                    int* sent) {
    int done = 0;
    if (sent) *sent = 0;
    if (socket < 0 || length < 0 || (!data && length > 0)) {
        errno = EINVAL;
        return -1;
    }
    while (done < length) {
        const ssize_t n =
            send(socket, data + done, size_t(length - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += int(n);
            if (sent) *sent = done;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        platform::WaitItem items[2] = {{socket, platform::WaitOn::writable},
                                       {stop_event, platform::WaitOn::stop}};
        const int r = platform::wait_any(items, stop_event >= 0 ? 2 : 1, stall_ms);
        if (r == 1) {
            errno = ECANCELED;
            return -1;
        }
        if (r == platform::kWaitTimeout) {
            errno = ETIMEDOUT;
            return -1;
        }
        if (r != 0) return -1;
    }
    return 0;
}

int SystemSocketConnect(const char* node_name, const char* ip_address, const char* port_text,
                        int timeout_seconds) {
    const std::string node = field_text(node_name, 200, kCutNone);
    std::string host, address;
    if (ip_address && string_has_text(ip_address, 16)) {
        host = field_text(ip_address, 16, kCutWhite);
        address = host;
    } else {
        host = trimmed_end(node, kCutWhite);
        char resolved[50];
        host_name_to_address(host.c_str(), resolved, sizeof resolved);
        address = resolved;
    }
    std::string port = field_text(port_text, 19, kCutWhite);

    if (translate(host, port)) address = host;
    if (diagnostic_label_enabled("sockets"))
        log_printf(3, 0, "", "SystemSocketConnect to %s port %s", host.c_str(), port.c_str());

    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        log_printf(3, 0, "", "SystemSocketConnect error %d opening socket.", errno);
        return -1;
    }
    if (diagnostic_label_enabled("sockets"))
        log_printf(3, 0, "", "SystemSocketConnect Initiating connect");

    char bind_address[50];
    if (config_get_key(nullptr, "BIND_ADDRESS", bind_address, sizeof bind_address) == 0) {
        char bind_port[20];
        string_copy_max(bind_port, port.c_str(), sizeof bind_port);
        config_get_key(nullptr, "BIND_PORT", bind_port, sizeof bind_port);
        const int on = 1;
        if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
            log_printf(3, 0, "", "SystemSocketConnect REUSE error %d", errno);
            close(s);
            return -1;
        }
        sockaddr_in local{};
        local.sin_family = AF_INET;
        uint16_t lport = 0;
        int err = 0;
        if (inet_pton(AF_INET, bind_address, &local.sin_addr) != 1 ||
            !parse_port(bind_port, &lport)) {
            err = EINVAL;
        } else {
            local.sin_port = htons(lport);
            if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) err = errno;
        }
        if (err) {
            log_printf(3, 0, "", "SystemSocketConnect bind error %d BIND_ADDRESS=%s BIND_PORT=%s",
                       err, bind_address, bind_port);
            close(s);
            return -1;
        }
    }

    const int flags = fcntl(s, F_GETFL);
    if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) {
        log_printf(3, 0, "", "SystemSocketConnect FIONBIO error %d.", errno);
        close(s);
        return -1;
    }

    sockaddr_in dest{};
    dest.sin_family = AF_INET;
    uint16_t dport = 0;
    int err = 0;
    if (inet_pton(AF_INET, address.c_str(), &dest.sin_addr) != 1 || !parse_port(port, &dport)) {
        err = EADDRNOTAVAIL;
    } else {
        dest.sin_port = htons(dport);
        if (connect(s, reinterpret_cast<sockaddr*>(&dest), sizeof dest) == 0) return s;
        err = errno;
    }
    if (err == EINPROGRESS) {
        SocketGuard pending(s);  // closed should a stop end the thread in the wait
        const int r = wait_socket(s, platform::WaitOn::writable,
                                  int64_t(timeout_seconds < 0 ? 0 : timeout_seconds) * 1000);
        pending.release();
        if (r == 1) {
            // Writable also reports a connect that failed: its error tells.
            socklen_t len = sizeof err;
            if (getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
            if (err == 0) {
                if (diagnostic_label_enabled("sockets"))
                    log_printf(3, 0, "", "Connection established.");
                return s;
            }
        } else {
            log_printf(3, 0, "", "SystemSocketConnect timeout on connect node=%s ip=%s port=%s.",
                       node.c_str(), host.c_str(), port.c_str());
            close(s);
            return -1;
        }
    }
    log_printf(3, 0, "", "SystemSocketConnect error %d initiating connect to %s %s %s.", err,
               node.c_str(), host.c_str(), port.c_str());
    close(s);
    return -1;
}

int socket_connect_start(const char* address, const char* port, std::string* why) {
    auto failed = [why](const char* reason) {
        if (why) *why = reason;
        return -1;
    };
    // A null address would make the look-up answer the loopback address.
    if (!address || !address[0]) return failed(gai_strerror(EAI_NONAME));
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int g = getaddrinfo(address, port, &hints, &found); g != 0)
        return failed(gai_strerror(g));
    if (!found) return failed("host not found");
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0 && connect(fd, found->ai_addr, found->ai_addrlen) != 0 && errno != EINPROGRESS)
        error = errno;
    freeaddrinfo(found);
    if (error == 0) return fd;
    if (fd >= 0) close(fd);
    return failed(std::strerror(error));
}

int socket_connect_result(int socket) {
    if (socket < 0) return -1;
    if (!SystemSocketWritable(socket)) return 0;
    // Writable also reports a connect that failed: its error tells.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return -1;
    return 1;
}

int SystemSocketWrite(int socket, const char* data, int length) {
    if (socket < 0 || length < 0 || (!data && length > 0)) {
        log_printf(3, 0, "", "SystemSocketWrite error %d socket.", EINVAL);
        return -1;
    }
    int sent = 0;
    ssize_t n;
    do {
        n = send(socket, data, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return length;  // nothing taken: the caller may try again
    if (n < 0) {
        log_printf(3, 0, "", "SystemSocketWrite error %d socket.", errno);
        return -1;
    }
    if (n == length) return 0;
    // Part of the buffer went: the rest must follow, or the device sees half a command.
    sent = int(n);
    int more = 0;
    if (socket_send_all(socket, data + sent, length - sent, kSendStallMs, banner_wait_stop_event(),
                        &more) != 0) {
        const int error = errno;
        log_printf(3, 0, "", "SystemSocketWrite error %d socket.", error);
        if (error == ECANCELED) banner_stop_came();
        return -1;
    }
    return 0;
}

int SystemSocketWriteText(int socket, const char* text) {
    return SystemSocketWrite(socket, text, text ? int(std::strlen(text)) : 0);
}

int SystemSocketWritable(int socket) {
    if (socket < 0) return 0;
    return wait_socket(socket, platform::WaitOn::writable, 0) == 1 ? 1 : 0;
}

int SystemSocketReadTimeout(int socket, char* buffer, int size, int seconds) {
    if (!buffer || socket < 0) return -1;
    if (size > 0) std::memset(buffer, 0, size_t(size));
    const int r =
        wait_socket(socket, platform::WaitOn::readable, int64_t(seconds < 0 ? 0 : seconds) * 1000);
    if (r == 0) return 0;
    if (r < 0) return -1;
    ssize_t n;
    do {
        n = recv(socket, buffer, size_t(size > 0 ? size : 0), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    return int(n);
}

int SystemSocketReadTimeoutTotal(int socket, char* buffer, int length, int seconds) {
    if (!buffer || socket < 0 || length < 0) return -1;
    int got = 0;
    while (got < length) {
        const int r = wait_socket(socket, platform::WaitOn::readable,
                                  int64_t(seconds < 0 ? 0 : seconds) * 1000);
        if (r == 0) return -1;
        ssize_t n = r < 0 ? -1 : recv(socket, buffer + got, size_t(length - got), MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) {
            log_printf(3, 0, "",
                       "SystemSocketReadTimeoutTotal() did not read total amount %d/%d errno=%d",
                       got, length, n == 0 ? 0 : errno);
            return -1;
        }
        got += int(n);
    }
    return length;
}

int SystemSocketClose(int socket) {
    if (socket < 0) return -1;
    shutdown(socket, SHUT_RDWR);
    return close(socket);
}

int SystemSocketStartup() {
    return 0;
}  // nothing to start on this system

int SystemSocketReceive() {
    return -1;
}

void SystemSocketReceiveSetFile(const char* name) {
    string_copy_max(g_connection_file, name ? name : "", sizeof g_connection_file);
}

const char* SystemGetSocketAddress(char* buffer, int size) {
    if (buffer) string_copy_max(buffer, g_socket_address, size);
    return g_socket_address;
}

void SystemSetSocketAddress(const char* text) {
    string_copy_max(g_socket_address, text ? text : "", sizeof g_socket_address);
}

char* host_name_to_address(const char* host_name, char* output, int size) {
    if (!output || size < 1) return output;
    output[0] = 0;
    if (!host_name || !*host_name) return output;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host_name, nullptr, &hints, &res) != 0 || !res) return output;
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(res);
    string_copy_max(output, text, size);
    return output;
}

namespace {

struct Adapter {
    std::string name;
    std::vector<unsigned char> mac;
    std::string address = "0.0.0.0";  // first IPv4 address
    std::string mask = "0.0.0.0";
    std::string gateway = "0.0.0.0";
    bool has_address = false;
};

// Default gateways per interface, from the kernel's routing table.
void read_gateways(std::vector<Adapter>& adapters) {
    std::ifstream f("/proc/net/route");
    std::string line;
    std::getline(f, line);  // heading
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string iface, dest, gw, flags_text;
        if (!(in >> iface >> dest >> gw >> flags_text)) continue;
        const unsigned long flags = std::strtoul(flags_text.c_str(), nullptr, 16);
        const uint32_t g =
            uint32_t(std::strtoul(gw.c_str(), nullptr, 16));  // network order, as hex
        if (!(flags & 0x2) || g == 0) continue;               // RTF_GATEWAY
        in_addr a{};
        a.s_addr = g;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &a, text, sizeof text);
        for (auto& ad : adapters)
            if (ad.name == iface && ad.gateway == "0.0.0.0") ad.gateway = text;
    }
}

std::vector<Adapter> read_adapters() {
    std::vector<Adapter> list;
    ifaddrs* head = nullptr;
    if (getifaddrs(&head) != 0) return list;
    auto find = [&](const char* name) -> Adapter& {
        for (auto& a : list)
            if (a.name == name) return a;
        list.push_back(Adapter{name});
        return list.back();
    };
    for (ifaddrs* i = head; i; i = i->ifa_next) {
        if (!i->ifa_addr) continue;
        if (i->ifa_addr->sa_family == AF_PACKET) {
            Adapter& a = find(i->ifa_name);
            auto* ll = reinterpret_cast<sockaddr_ll*>(i->ifa_addr);
            a.mac.assign(ll->sll_addr, ll->sll_addr + (ll->sll_halen > 8 ? 8 : ll->sll_halen));
        } else if (i->ifa_addr->sa_family == AF_INET) {
            Adapter& a = find(i->ifa_name);
            if (a.has_address) continue;
            char text[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text,
                      sizeof text);
            a.address = text;
            if (i->ifa_netmask) {
                inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr, text,
                          sizeof text);
                a.mask = text;
            }
            a.has_address = true;
        }
    }
    freeifaddrs(head);
    read_gateways(list);
    return list;
}

}  // namespace

int host_adapter_mac_for_address(int trace, const char* ip_address, char* mac, int size) {
    const std::vector<Adapter> adapters = read_adapters();
    for (const Adapter& a : adapters) {
        if (trace) {
            std::printf("\tAdapter Name: \t%s\n", a.name.c_str());
            std::printf("\tAdapter Desc: \t%s\n", a.name.c_str());
            std::printf("\tAdapter Addr: \t");
            for (size_t i = 0; i < a.mac.size(); ++i)
                std::printf("%x%c", a.mac[i], i + 1 == a.mac.size() ? '\n' : '-');
            if (a.mac.empty()) std::printf("\n");
            std::printf("\tIP Address: \t%s\n", a.address.c_str());
            std::printf("\tIP Mask: \t%s\n", a.mask.c_str());
            std::printf("\tGateway: \t%s\n", a.gateway.c_str());
            std::printf("\t***\n");
            std::printf("\tDHCP Enabled: No\n");
            std::printf("\tHave Wins: No\n");
            std::printf("\n");
        }
        if (!ip_address || a.address != ip_address) continue;
        if (a.gateway.empty() || a.gateway == "0.0.0.0") continue;
        if (mac && size > 0) {
            mac[0] = 0;
            for (unsigned char b : a.mac) {
                char pair[3];
                std::snprintf(pair, sizeof pair, "%02x", b);
                string_append_max(mac, pair, size);
            }
        }
        return 1;
    }
    return 0;
}

const char* host_local_address(int trace) {
    g_local_address[0] = 0;
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0) return g_local_address;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &res) != 0) return g_local_address;
    for (addrinfo* r = res; r; r = r->ai_next) {
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(r->ai_addr)->sin_addr, text,
                  sizeof text);
        string_copy_max(g_local_address, text, sizeof g_local_address);
        if (host_adapter_mac_for_address(trace, g_local_address, nullptr, 0)) {
            freeaddrinfo(res);
            return g_local_address;
        }
    }
    freeaddrinfo(res);
    g_local_address[0] = 0;
    return g_local_address;
}
