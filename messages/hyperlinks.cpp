// Hyperlink and HTML support (see hyperlinks.h).
//
// The server's DNS name comes from the server-name files (SystemServerDnsName);
// when it is not known the link carries the address of this machine, and only
// when that is unknown too the configured addresses, then the server's own
// address that a server program registered (its engine has no link of its
// own). The scheme is decided once per process from the marker file the web
// server set-up leaves.
#include "messages/hyperlinks.h"

#include <atomic>
#include <cstring>

#include "database/link/handshake.h"
#include "database/tables/system/syspa.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/option_letters.h"
#include "messages/text_operations.h"

namespace {

constexpr char kUnknownIp[] = "UNKNOWN_IP";
constexpr char kLocalhost[] = "localhost";
constexpr int kAddressSize = 16;
constexpr int kDnsNameSize = 201;
constexpr int kConfiguredAddressSize = 201;

char g_scheme[10] = "";
std::atomic<HyperlinkServerAddressSource> g_address_source{nullptr};

struct html_color {
    char letter;
    const char* name;
};
constexpr html_color kHtmlColors[] = {
    {'A', "amber"},  {'B', "brown"},     {'C', "cream"},      {'D', "magenta"},
    {'E', "blue"},   {'F', "lightblue"}, {'G', "green"},      {'H', "white"},
    {'I', "gray"},   {'K', "black"},     {'L', "lightgreen"}, {'N', "cyan"},
    {'O', "orange"}, {'P', "pink"},      {'U', "purple"},     {'Y', "yellow"},
};
constexpr char kHtmlDefaultColor[] = "red";

// The configured address of the first key that is set, or false.
bool configured_address(char* output, int size) {
    static const struct {
        const char* key;
        int width;
    } kKeys[] = {
        {"REDUNDANTPAIRMASTERIP", kAddressSize},
        {"TGBANNER_HYPERLINK_ADDRESS", kConfiguredAddressSize},
    };
    for (const auto& k : kKeys) {
        char value[kConfiguredAddressSize] = "";
        if (config_get_key(nullptr, k.key, value, k.width) == 0) {
            string_copy_max(output, value, size);
            return true;
        }
    }
    return false;
}

}  // namespace

char* BannerHyperlinkServerAddress(char* buffer, int size) {
    return BannerHyperlinkServerAddressForNode(nullptr, buffer, size);
}

char* BannerHyperlinkServerAddressForNode(const char* node, char* buffer, int size) {
    if (!buffer || size < 1) return buffer;
    if (SystemServerDnsName(buffer, size) > 0) return buffer;
    char address[kAddressSize] = "";
    system_get_local_ip(0, 0, address);
    // The local address is unknown before this machine's first connection.
    if (address[0] && !std::strstr(address, kUnknownIp)) {
        string_copy_max(buffer, address, size);
        return buffer;
    }
    if (configured_address(buffer, size)) return buffer;
    if (const HyperlinkServerAddressSource own = g_address_source.load()) {
        char known[kConfiguredAddressSize] = "";
        if (own(node, known, int(sizeof known)) && known[0]) {
            string_copy_max(buffer, known, size);
            return buffer;
        }
    }
    log_printf(3, 0, "", "Error cannot find servers address for hyperlink functionality.");
    string_copy_max(buffer, kUnknownIp, size);
    return buffer;
}

void BannerHyperlinkSetServerAddressSource(HyperlinkServerAddressSource source) {
    g_address_source = source;
}

const char* BannerHyperlinkScheme() {
    if (!g_scheme[0])
        string_copy_max(
            g_scheme,
            SystemFileSize("/home/tollgar/bin/.server.https", "") > 0 ? "https:" : "http:",
            sizeof g_scheme);
    return g_scheme;
}

void BannerHyperlinkSchemeReset() {
    g_scheme[0] = 0;
}

int BannerReplaceLocalhost(char* url, int size) {
    if (!url) return 0;
    char* at = string_find_nocase(url, kLocalhost);
    if (!at) return 0;
    char name[kDnsNameSize] = "";
    if (SystemServerDnsName(name, sizeof name) <= 0) name[0] = 0;
    return TextReplaceAt(url, size, at, int(std::strlen(kLocalhost)), name);
}

int BannerEncodeSpacesInURL(char* url, int size) {
    if (!url) return 0;
    for (char* blank = std::strchr(url, ' '); blank; blank = std::strchr(blank, ' '))
        if (TextReplaceAt(url, size, blank, 1, "%20") != 0) break;
    return 0;
}

const char* BannerHTMLColorSpan(std::FILE* file, int letter, int font_size) {
    const char* color = kHtmlDefaultColor;
    for (const html_color& c : kHtmlColors)
        if (c.letter == letter) color = c.name;
    if (file)
        std::fprintf(file, "<SPAN style=\"font-size: %dpt; %s color: %s;\">",
                     BannerClampFontSize(font_size), "font-family: Arial,Helvetica; ", color);
    return color;
}

int BannerClampFontSize(int size) {
    return size < 10 ? 10 : size > 300 ? 300 : size;
}

const char* BannerHTMLAlignment(int alignment) {
    return BannerAlignmentName(alignment);
}
