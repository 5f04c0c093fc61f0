// Host names and local addresses, from the resolver, getifaddrs, sysfs and
// the kernel's routing table.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/strings.h"
#include "foundation/system.h"

namespace {

// Interfaces that have a gateway: a route in /proc/net/route with a non-zero gateway.
std::set<std::string> interfaces_with_gateway() {
    std::set<std::string> names;
    std::ifstream in("/proc/net/route");
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string iface, dest, gateway;
        if (fields >> iface >> dest >> gateway && gateway != "00000000") names.insert(iface);
    }
    return names;
}

std::string gateway_text(const std::string& iface) {
    std::ifstream in("/proc/net/route");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, dest, gateway;
        if (fields >> name >> dest >> gateway && name == iface && gateway != "00000000") {
            in_addr a{};
            a.s_addr = uint32_t(std::stoul(gateway, nullptr, 16));
            char text[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &a, text, sizeof text);
            return text;
        }
    }
    return "0.0.0.0";
}

std::vector<unsigned char> hardware_address(const std::string& iface) {
    std::vector<unsigned char> mac;
    std::ifstream in("/sys/class/net/" + iface + "/address");
    std::string text;
    if (!(in >> text)) return mac;
    for (size_t i = 0; i + 1 < text.size() + 1; i += 3) {
        unsigned v;
        if (std::sscanf(text.c_str() + i, "%2x", &v) != 1) break;
        mac.push_back((unsigned char)v);
    }
    return mac;
}

struct Adapter {
    std::string name, address, mask;
};

// The first IPv4 address of each interface, in the order the system lists them.
std::vector<Adapter> adapters() {
    std::vector<Adapter> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return list;
    for (ifaddrs* a = all; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        bool seen = false;
        for (const Adapter& x : list) seen = seen || x.name == a->ifa_name;
        if (seen) continue;
        char addr[INET_ADDRSTRLEN] = "", mask[INET_ADDRSTRLEN] = "0.0.0.0";
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, addr,
                  sizeof addr);
        if (a->ifa_netmask)
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_netmask)->sin_addr, mask,
                      sizeof mask);
        list.push_back({a->ifa_name, addr, mask});
    }
    freeifaddrs(all);
    return list;
}

}  // namespace

char* host_name_to_address(const char* host_name, char* output, int size) {
    if (output && size > 0) output[0] = '\0';
    if (!host_name || !*host_name || !output || size < 1) return output;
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

int host_adapter_mac_for_address(int trace, const char* ip_address, char* mac_output, int size) {
    if (mac_output && size > 0) mac_output[0] = '\0';
    std::set<std::string> with_gateway = interfaces_with_gateway();
    for (const Adapter& a : adapters()) {
        std::vector<unsigned char> mac = hardware_address(a.name);
        std::string gateway = with_gateway.count(a.name) ? gateway_text(a.name) : "0.0.0.0";
        if (trace) {
            std::printf("\tAdapter Name: \t%s\n", a.name.c_str());
            std::printf("\tAdapter Desc: \t%s\n", a.name.c_str());
            std::printf("\tAdapter Addr: \t");
            for (size_t i = 0; i < mac.size(); ++i)
                std::printf("%x%c", mac[i], i + 1 < mac.size() ? '-' : '\n');
            if (mac.empty()) std::printf("\n");
            std::printf("\tIP Address: \t%s\n", a.address.c_str());
            std::printf("\tIP Mask: \t%s\n", a.mask.c_str());
            std::printf("\tGateway: \t%s\n", gateway.c_str());
            std::printf("\t***\n");
            std::printf("\tDHCP Enabled: No\n");
            std::printf("\tHave Wins: No\n");
            std::printf("\n");
        }
        if (ip_address && a.address == ip_address && gateway != "0.0.0.0" && !gateway.empty()) {
            for (unsigned char b : mac) {
                char pair[3];
                std::snprintf(pair, sizeof pair, "%02x", b);
                if (mac_output) string_append_max(mac_output, pair, size);
            }
            return 1;
        }
    }
    return 0;
}

const char* host_local_address(int trace) {
    static char local[50];
    local[0] = '\0';
    std::vector<std::string> candidates;
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) == 0) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &res) == 0) {
            for (addrinfo* r = res; r; r = r->ai_next) {
                char text[INET_ADDRSTRLEN] = "";
                inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(r->ai_addr)->sin_addr, text,
                          sizeof text);
                candidates.push_back(text);
            }
            freeaddrinfo(res);
        }
    }
    // Linux resolves its own name to a loopback address as often as not: the
    // addresses of the adapters themselves come next.
    for (const Adapter& a : adapters()) candidates.push_back(a.address);
    for (const std::string& c : candidates) {
        string_copy_max(local, c.c_str(), sizeof local);
        if (host_adapter_mac_for_address(trace, local, nullptr, 0)) return local;
    }
    local[0] = '\0';
    return local;
}
