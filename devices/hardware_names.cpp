// Name tables of display models, TV inputs and time zones, and the text helpers
// of the hardware layer that need no table access.
#include "devices/hardware_names.h"

#include <strings.h>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "foundation/strings.h"

const char* const time_zone_table[TIME_ZONE_COUNT] = {
    "",
    "US/Eastern",
    "US/East-Indiana",
    "US/Indiana-Starke",
    "US/Michigan",
    "US/Central",
    "US/Mountain",
    "US/Arizona",
    "America/Phoenix",
    "US/Pacific",
    "US/Alaska",
    "US/Hawaii",
    "Atlantic/Bermuda",
    "Australia/Adelaide",
    "Australia/Brisbane",
    "Australia/Darwin",
    "Australia/Perth",
    "Australia/Sydney",
};

// Several model numbers carry the same maker name; 12..16 are unused.
const char* const lcd_model_table[LCD_MODEL_COUNT] = {
    "",                     // 0
    "LCD-800x600",          // 1
    "LCD-1024x768",         // 2
    "LCD-1280x800",         // 3
    "LCD-1280x1024",        // 4
    "LCD-1366x768",         // 5
    "LCD-1440x900",         // 6
    "LCD-1600x1280",        // 7
    "LCD-1920x1080",        // 8
    "LCD-1920x1200",        // 9
    "LCD-3840x2160",        // 10
    "LCD-7680x4320",        // 11
    "",                     // 12
    "",                     // 13
    "",                     // 14
    "",                     // 15
    "",                     // 16
    "VIZIO",                // 17
    "VIZIO",                // 18
    "VIZIO",                // 19
    "VIZIO",                // 20
    "VIZIO",                // 21
    "VIZIO",                // 22
    "Sharp",                // 23
    "Sharp",                // 24
    "Sharp",                // 25
    "Sharp",                // 26
    "Sharp",                // 27
    "Sharp",                // 28
    "Sharp",                // 29
    "LG",                   // 30
    "LG",                   // 31
    "LG",                   // 32
    "LG",                   // 33
    "LG",                   // 34
    "LG",                   // 35
    "LG",                   // 36
    "Sony",                 // 37
    "Sony",                 // 38
    "Sony",                 // 39
    "Sony",                 // 40
    "Sony",                 // 41
    "Sony",                 // 42
    "Sony",                 // 43
    "NEC",                  // 44
    "Epson",                // 45
    "Samsung",              // 46
    "Samsung-MDC",          // 47
    "Clevertouch",          // 48
    "Clevertouch Impact",   // 49
    "SmartBoard-6000",      // 50
    "Promethean",           // 51
    "Sunbright",            // 52
    "CEC",                  // 53
    "Pelco",                // 54
    "Planar",               // 55
    "AVer CP",              // 56
    "AVer CP3",             // 57
    "ClearTouch",           // 58
    "Newline Interactive",  // 59
    "Viewsonic",            // 60
};

const char* const tv_input_types[TV_INPUT_COUNT] = {"", "TV", "AV", "AnalogHD", "DigitalHD"};

namespace {

const char* name_at(const char* const* table, int count, int index) {
    return index >= 0 && index < count ? table[index] : table[0];
}

int index_of(const char* const* table, int count, char* text) {
    if (!text) return 0;
    string_trim_blanks(text);
    for (int i = 1; i < count; ++i) {
        // An empty entry would begin every text; the unused model numbers never match.
        const std::size_t entry_length = std::strlen(table[i]);
        if (entry_length > 0 && strncasecmp(table[i], text, entry_length) == 0) return i;
    }
    return 0;
}

// A character that is not a hex digit counts 0 in an attached-device address.
int address_hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

}  // namespace

const char* HardwareLCDModelName(int index) {
    return name_at(lcd_model_table, LCD_MODEL_COUNT, index);
}
const char* HardwareTVInputName(int index) {
    return name_at(tv_input_types, TV_INPUT_COUNT, index);
}
const char* HardwareTimeZoneName(int index) {
    return name_at(time_zone_table, TIME_ZONE_COUNT, index);
}

int HardwareLCDModelIndex(char* text) {
    return index_of(lcd_model_table, LCD_MODEL_COUNT, text);
}
int HardwareTVInputIndex(char* text) {
    return index_of(tv_input_types, TV_INPUT_COUNT, text);
}
int HardwareTimeZoneIndex(char* text) {
    return index_of(time_zone_table, TIME_ZONE_COUNT, text);
}

int HardwareParseDeviceAddress(char* text) {
    if (!string_has_text(text, 4)) return -1;
    // The field is 4 bytes and need not hold a NUL; never look past it.
    const int length = static_cast<int>(strnlen(text, 4));
    char field[5] = {};
    for (int i = 0; i < length; ++i) {
        text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        field[i] = text[i];
    }
    if (field[0] == 'x') return address_hex_digit(field[1]) * 16 + address_hex_digit(field[2]);
    return std::atoi(field);
}

int HardwareEscapeControlText(const char* text, char* output, int output_size) {
    if (!output || output_size < 1) return 0;
    output[0] = '\0';
    if (!text) return 0;
    int length = 0;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == 0x01 && p[1] == 0x01) continue;  // a run of 0x01 leaves one
        char piece[2];
        int piece_length = 1;
        if (c < 32) {
            piece[0] = ']';
            piece[1] = static_cast<char>(c + 32);
            piece_length = 2;
        } else if (c == ']') {
            piece[0] = ']';
            piece[1] = '}';
            piece_length = 2;
        } else {
            piece[0] = static_cast<char>(c);
        }
        if (length + piece_length >= output_size) break;
        std::memcpy(output + length, piece, piece_length);
        length += piece_length;
    }
    output[length] = '\0';
    return 0;
}

int HardwareQueueDialOutPage(int flag, long record_number, const char* payload, int payload_size,
                             const char* pin, const char* pager_phone, const char* dial_out_text,
                             const char* node_name, int text_size, int char_limit) {
    return 0;
}
