// Hardware utilities without table access (see hard_utility.h). Each keeps
// its result bounded by the caller's buffer; the shared results live in
// module buffers, as their callers expect one answer at a time.
#include "database/tables/devices/hard_utility.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "foundation/strings.h"
#include "platform/paths.h"

namespace {

// The text after the pattern, bounded, cut at the first backslash and then
// at the first double quote.
void after_pattern(const char* text, const char* pattern, char* output, int size) {
    if (!output || size <= 0) return;
    output[0] = '\0';
    const char* at = text ? std::strstr(text, pattern) : nullptr;
    if (!at) return;
    string_copy_max(output, at + std::strlen(pattern), size);
    if (char* p = std::strchr(output, '\\')) *p = '\0';
    if (char* p = std::strchr(output, '"')) *p = '\0';
}

}  // namespace

std::uint32_t HardwareIPToNumber(const char* text) {
    std::uint32_t value = 0, part = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        const char c = *p;
        if (c == ' ') continue;
        if (c == '.') {
            value = value * 256 + part;
            part = 0;
        } else if (c >= 'A' && c <= 'z') {
            part = 0;
        } else {
            part = part * 10 + static_cast<std::uint32_t>(c - 48);
        }
    }
    return value * 256 + part;
}

void HardwareNumberToIP(std::uint32_t number, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    std::snprintf(buffer, size_t(size), "%03ld.%03ld.%03ld.%03ld", long(number >> 24 & 255),
                  long(number >> 16 & 255), long(number >> 8 & 255), long(number & 255));
}

const char* HardwareFormatMacAddress(const char* text) {
    static char formatted[50];
    char source[100];
    string_copy_max(source, text ? text : "", sizeof source);
    const std::string s = trimmed_end(source, kCutWhite);
    std::string out;
    for (size_t i = 0; i < s.size(); i += 2) {
        out += s.substr(i, 2);
        if (i / 2 < 5 && i + 2 < s.size()) out += ':';
    }
    string_copy_max(formatted, out.c_str(), sizeof formatted);
    return formatted;
}

void HardwareStripMacSeparators(char* text) {
    if (!text) return;
    char* to = text;
    for (const char* p = text; *p; ++p)
        if (*p != ':' && *p != '-') *to++ = *p;
    *to = '\0';
}

int HardwareResolveMacAddress(const char* address, char* output, int size) {
    int separators = 0;
    for (const char* p = address ? address : ""; *p; ++p)
        if (*p == ':' || *p == '-') ++separators;
    if (separators < 3 || !output) return 0;
    if (size <= 0) return 0;
    output[0] = '\0';
    std::FILE* f = std::fopen(platform::rooted("/etc/tollgar/mac_table.txt").c_str(), "rb");
    if (!f) return 0;
    std::string table(100000, '\0');
    table.resize(std::fread(table.data(), 1, table.size(), f));
    std::fclose(f);
    if (table.empty()) return 0;
    const size_t at = table.find(address);
    if (at == std::string::npos) return 0;
    // Back to the line's start; the first blank met ends the IP address.
    size_t start = at, end = at;
    while (start > 0 && table[start - 1] != '\n' && table[start - 1] != '\r') {
        --start;
        if (table[start] == ' ') end = start;
    }
    string_copy_max(output, table.substr(start, end - start).c_str(), size);
    return 0;
}

void HardwareReplaceFromHash(char* text, int size, const char* first, const char* second,
                             const char* third) {
    if (!text || size <= 0) return;
    char* hash = std::strchr(text, '#');
    if (!hash) return;
    *hash = '\0';
    for (const char* part : {first, second, third}) string_append_max(text, part ? part : "", size);
}

void HardwareOmnilertDeviceId(const char* text, char* output, int size) {
    if (!output || size <= 0) return;
    output[0] = '\0';
    const char* at = text ? std::strstr(text, "\"QRV-OMNILERT-DEVICEID\":") : nullptr;
    if (!at) return;
    at += std::strlen("\"QRV-OMNILERT-DEVICEID\":");
    if (*at == ' ') ++at;
    if (*at == '"') ++at;
    string_copy_max(output, at, size);
    if (char* p = std::strchr(output, '\\')) *p = '\0';
    if (char* p = std::strchr(output, '"')) *p = '\0';
    string_copy_max(output, trimmed_end(output, kCutWhite).c_str(), size);
}

void HardwareJsonSerialNumber(const char* text, char* output, int size) {
    after_pattern(text, "\"sN\":\"", output, size);
}

void HardwareJsonDescription(const char* text, char* output, int size) {
    after_pattern(text, "\"descr\":\"", output, size);
}

const char* HardwareKindDescription(const char* code) {
    if (!code) return "";
    for (int i = 0; i < DEVICE_KIND_SEARCH_END && device_kind_table[i].code[0]; ++i)
        if (std::strcmp(device_kind_table[i].code, code) == 0)
            return device_kind_table[i].description;
    // A kind a family module added.
    if (std::strlen(code) == 10)
        if (const device_kind_row* row = device_kind_row_of(int(HardwareKindIndex(code)));
            row && row->description)
            return row->description;
    return "";
}

const char* HardwareKindCodeForDescription(const char* description) {
    char want[100];
    string_copy_max(want, description ? description : "", sizeof want);
    const std::string w = trimmed_end(want, kCutWhite);
    for (int i = 0; i < DEVICE_KIND_SEARCH_END && device_kind_table[i].code[0]; ++i) {
        char d[100];
        string_copy_max(d, device_kind_table[i].description, sizeof d);
        if (trimmed_end(d, kCutWhite) == w) return device_kind_table[i].code;
    }
    return "";
}

int HardwareKindInRange(int first, int end) {
    const _hard* r = db_hard_record();
    if (!r) return 0;
    char code[11] = {};
    std::memcpy(code, r->device_type, 10);
    for (int i = first < 0 ? 0 : first; i < end && i < DEVICE_KIND_SEARCH_END; ++i)
        if (std::strncmp(device_kind_table[i].code, code, 10) == 0) return 1;
    return 0;
}

int HardwareIsSonitorTransmitter(const char* code) {
    return code && (std::strcmp(code, "SONITORLT ") == 0 || std::strcmp(code, "SONITORTAG") == 0);
}

int HardwareIsMutualink(const char* code) {
    return code && std::strcmp(code, "MUTUALINK ") == 0;
}

int HardwareIsDigitalDisplaySign(const char* code) {
    return code && (std::strcmp(code, "DDSBS15 SN") == 0 || std::strcmp(code, "DDSBS20 SN") == 0);
}

const char* HardwareBACnetObjectType(const char* code) {
    struct row {
        const char* code;
        const char* name;
    };
    // The multi-state kinds have no name of their own.
    static constexpr std::array<row, 10> rows{{
        {"BACNET AI ", "analog-input"},
        {"BACNET AO ", "analog-output"},
        {"BACNET AV ", "analog-value"},
        {"BACNET BI ", "binary-input"},
        {"BACNET BO ", "binary-output"},
        {"BACNET BV ", "binary-value"},
        {"BACNET LSP", "life-safety-point"},
        {"BACNET MSI", "analog-input"},
        {"BACNET MSO", "analog-input"},
        {"BACNET MSV", "analog-input"},
    }};
    for (const row& r : rows)
        if (code && std::strcmp(code, r.code) == 0) return r.name;
    return "";
}

int HardwareDeviceErrorCode(int last_error) {
    struct row {
        int error, code;
    };
    static constexpr std::array<row, 14> rows{{{2, -6},
                                               {3, -6},
                                               {5, -6},
                                               {6, -7},
                                               {7, -7},
                                               {8, -8},
                                               {9, -9},
                                               {10, -12},
                                               {11, -4},
                                               {12, 9},
                                               {14, 9},
                                               {13, 10},
                                               {16, 10},
                                               {15, 8}}};
    for (const row& r : rows)
        if (r.error == last_error) return r.code;
    return -5;
}

int HardwareDefaultFour(int n) {
    return n == 0 ? 4 : n;
}

void HardwareEmptyText(char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
}

int HardwareFindExtensionDevice(const char*) {
    return 0;
}

int HardwareDoorSenderVariables(const char*, int, const char*) {
    return 0;
}
