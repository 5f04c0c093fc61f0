// Name tables of models, inputs and time zones, the attached-device address and
// the control-character escaping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devices/hardware_names.h"

namespace {

TEST(HardwareNames, NamesByIndexFallBackToTheEmptyText) {
    EXPECT_STREQ(HardwareLCDModelName(8), "LCD-1920x1080");
    EXPECT_STREQ(HardwareLCDModelName(1), "LCD-800x600");
    EXPECT_STREQ(HardwareLCDModelName(11), "LCD-7680x4320");
    EXPECT_STREQ(HardwareLCDModelName(14), "");
    EXPECT_STREQ(HardwareLCDModelName(17), "VIZIO");
    EXPECT_STREQ(HardwareLCDModelName(22), "VIZIO");
    EXPECT_STREQ(HardwareLCDModelName(23), "Sharp");
    EXPECT_STREQ(HardwareLCDModelName(36), "LG");
    EXPECT_STREQ(HardwareLCDModelName(43), "Sony");
    EXPECT_STREQ(HardwareLCDModelName(44), "NEC");
    EXPECT_STREQ(HardwareLCDModelName(51), "Promethean");
    EXPECT_STREQ(HardwareLCDModelName(60), "Viewsonic");
    EXPECT_STREQ(HardwareLCDModelName(61), "");
    EXPECT_STREQ(HardwareLCDModelName(-1), "");
    EXPECT_STREQ(HardwareTVInputName(0), "");
    EXPECT_STREQ(HardwareTVInputName(1), "TV");
    EXPECT_STREQ(HardwareTVInputName(4), "DigitalHD");
    EXPECT_STREQ(HardwareTVInputName(5), "");
    EXPECT_STREQ(HardwareTimeZoneName(1), "US/Eastern");
    EXPECT_STREQ(HardwareTimeZoneName(8), "America/Phoenix");
    EXPECT_STREQ(HardwareTimeZoneName(17), "Australia/Sydney");
    EXPECT_STREQ(HardwareTimeZoneName(18), "");
    EXPECT_STREQ(HardwareTimeZoneName(-5), "");
}

TEST(HardwareNames, IndexOfANameIsTheFirstEntryThatBeginsIt) {
    struct Case {
        int (*lookup)(char*);
        const char* text;
        int index;
        const char* trimmed;
    };
    const Case cases[] = {
        {HardwareLCDModelIndex, "samsung-mdc   ", 46, "samsung-mdc"},
        {HardwareLCDModelIndex, "Samsung", 46, "Samsung"},
        {HardwareLCDModelIndex, "LCD-1920x1080", 8, "LCD-1920x1080"},
        {HardwareLCDModelIndex, "vizio m-series", 17, "vizio m-series"},
        {HardwareLCDModelIndex, "AVer CP3", 56, "AVer CP3"},  // "AVer CP" comes first
        {HardwareLCDModelIndex, "Clevertouch Impact", 48, "Clevertouch Impact"},
        {HardwareLCDModelIndex, "Unknown Maker", 0, "Unknown Maker"},
        {HardwareLCDModelIndex, "", 0, ""},
        {HardwareLCDModelIndex, "   ", 0, ""},
        {HardwareTVInputIndex, "analoghd", 3, "analoghd"},
        {HardwareTVInputIndex, "TV  ", 1, "TV"},
        {HardwareTVInputIndex, "HDMI", 0, "HDMI"},
        {HardwareTimeZoneIndex, "US/Eastern", 1, "US/Eastern"},
        {HardwareTimeZoneIndex, "us/pacific ", 9, "us/pacific"},
        {HardwareTimeZoneIndex, "Europe/London", 0, "Europe/London"},
        {HardwareTimeZoneIndex, "US/East", 0, "US/East"},
    };
    for (const Case& c : cases) {
        char text[40];
        std::strcpy(text, c.text);
        EXPECT_EQ(c.lookup(text), c.index) << c.text;
        EXPECT_STREQ(text, c.trimmed) << c.text;
    }
    EXPECT_EQ(HardwareLCDModelIndex(nullptr), 0);
}

TEST(HardwareNames, DeviceAddress) {
    struct Case {
        const char* field;  // 4 bytes used
        int value;
        const char* after;
    };
    const Case cases[] = {
        {"x1F ", 31, "x1f "},     {"X1F ", 31, "x1f "}, {"12  ", 12, "12  "}, {"    ", -1, "    "},
        {"\r\n  ", -1, "\r\n  "}, {"", -1, ""},         {"xg1 ", 1, "xg1 "},  {"x0a", 10, "x0a"},
        {"255 ", 255, "255 "},    {"x", 0, "x"},        {"ab  ", 0, "ab  "},
    };
    for (const Case& c : cases) {
        char field[5] = {};
        std::strncpy(field, c.field, 4);
        EXPECT_EQ(HardwareParseDeviceAddress(field), c.value) << c.field;
        EXPECT_STREQ(field, c.after) << c.field;
    }
    // A full field without a NUL is read within its 4 bytes only.
    char full[8] = {'1', '2', '3', '4', '5', '6', '7', '\0'};
    EXPECT_EQ(HardwareParseDeviceAddress(full), 1234);
    EXPECT_EQ(HardwareParseDeviceAddress(nullptr), -1);
}

TEST(HardwareNames, EscapeControlText) {
    struct Case {
        std::string text;
        int size;
        std::string out;
    };
    const Case cases[] = {
        {"A\rB", 20, "A]-B"},
        {"a]b", 20, "a]}b"},
        {"\x01\x01", 20, "]!"},
        {"\x01\x01\x01x\x01", 20, "]!x]!"},
        {"abcdef", 4, "abc"},
        {"ab\r", 4, "ab"},  // the two-character piece would not fit
        {"ab\r", 5, "ab]-"},
        {std::string("\x1f", 1), 20, "]\x3f"},
        {"caf\xe9", 20, "caf\xe9"},  // bytes above 127 are copied as they are
        {"", 20, ""},
        {"abc", 1, ""},
    };
    for (const Case& c : cases) {
        char out[32];
        std::memset(out, 'Z', sizeof out);
        EXPECT_EQ(HardwareEscapeControlText(c.text.c_str(), out, c.size), 0);
        EXPECT_EQ(std::string(out), c.out) << c.text;
        EXPECT_LT(static_cast<int>(std::strlen(out)), c.size);
    }
    char out[4] = "xyz";
    EXPECT_EQ(HardwareEscapeControlText(nullptr, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(HardwareEscapeControlText("a", nullptr, 10), 0);
    EXPECT_EQ(HardwareEscapeControlText("a", out, 0), 0);
}

TEST(HardwareNames, DialOutHookQueuesNothing) {
    EXPECT_EQ(
        HardwareQueueDialOutPage(1, 42, "payload", 79, "1234", "5551234", "text", "node", 200, 120),
        0);
}

}  // namespace
