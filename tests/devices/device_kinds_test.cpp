// The device-kind table and its code/index conversions. The number columns are
// checked against the range rules they were laid down by, so a row typed wrong
// in the table shows up here.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "database/tables/devices/device_kinds.h"
#include "tests/devices/kind_rows.h"

namespace {

using devicetest::rows_of;

const std::set<int> kBlankRows = {0, 1, 55, 291, 297, 298, 319, 320, 336};

TEST(DeviceKindTable, CodesAreTenCharactersAndUniqueApartFromPlaceholders) {
    std::set<std::string> seen;
    for (int k = 0; k < DEVICE_KIND_COUNT; ++k) {
        const std::string code = device_kind_table[k].code;
        ASSERT_NE(device_kind_table[k].description, nullptr) << k;
        if (k == DEVICE_KIND_SEARCH_END) {
            EXPECT_EQ(code, "");
            EXPECT_STREQ(device_kind_table[k].description, "");
            continue;
        }
        EXPECT_EQ(code.size(), 10u) << k;
        if (kBlankRows.count(k)) {
            EXPECT_EQ(code, std::string(10, ' ')) << k;
            continue;
        }
        EXPECT_NE(code, std::string(10, ' ')) << k;
        EXPECT_TRUE(seen.insert(code).second) << "duplicate code at " << k;
    }
}

TEST(DeviceKindTable, EverySearchableKindRoundTrips) {
    char buffer[11];
    for (int k = 0; k < DEVICE_KIND_SEARCH_END; ++k) {
        const char* code = device_kind_table[k].code;
        std::memset(buffer, 'z', sizeof buffer);
        EXPECT_STREQ(HardwareKindCode(buffer, k), code) << k;
        EXPECT_STREQ(buffer, code) << k;
        EXPECT_STREQ(HardwareKindCode(nullptr, k), code) << k;
        const unsigned expected = kBlankRows.count(k) ? 0u : static_cast<unsigned>(k);
        EXPECT_EQ(HardwareKindIndex(code), expected) << k;
        // Without its trailing blanks the code still finds the row.
        std::string trimmed = code;
        while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
        EXPECT_EQ(HardwareKindIndex(trimmed.c_str()), expected) << k;
        // Anything after the tenth character is cut off before the search.
        EXPECT_EQ(HardwareKindIndex((std::string(code) + "XYZ").c_str()), expected) << k;
    }
}

TEST(DeviceKindTable, IndexOnlyRowsAreNotFoundByCode) {
    char buffer[11] = "junk";
    for (int k = DEVICE_KIND_SEARCH_END; k < DEVICE_KIND_COUNT; ++k) {
        EXPECT_EQ(HardwareKindIndex(device_kind_table[k].code), 0u) << k;
        std::strcpy(buffer, "junk");
        EXPECT_STREQ(HardwareKindCode(buffer, k), "") << k;
        EXPECT_STREQ(buffer, "") << k;
    }
    for (int k : {-1, -1000, DEVICE_KIND_COUNT, 100000}) {
        std::strcpy(buffer, "junk");
        EXPECT_STREQ(HardwareKindCode(buffer, k), "");
        EXPECT_STREQ(buffer, "");
        EXPECT_STREQ(HardwareKindCode(nullptr, k), "");
    }
}

TEST(DeviceKindTable, CodeSearchEdgeCases) {
    EXPECT_EQ(HardwareKindIndex("PAGER"), 300u);
    EXPECT_EQ(HardwareKindIndex("PAGER     "), 300u);
    EXPECT_EQ(HardwareKindIndex("VIRTL SIGN"), 136u);
    EXPECT_EQ(HardwareKindIndex("VIRTL PAGE"), 314u);
    EXPECT_EQ(HardwareKindIndex(" HX"), 130u);
    EXPECT_EQ(HardwareKindIndex("HX"), 0u);
    EXPECT_EQ(HardwareKindIndex(""), 0u);
    EXPECT_EQ(HardwareKindIndex("          "), 0u);
    EXPECT_EQ(HardwareKindIndex(nullptr), 0u);
    EXPECT_EQ(HardwareKindIndex("LG COM0"), 0u);
    EXPECT_EQ(HardwareKindIndex("virtl sign"), 0u);
    EXPECT_EQ(HardwareKindIndex("TAP BRIDGE"), 0u);
    char buffer[11];
    EXPECT_STREQ(HardwareKindCode(buffer, 339), "COLOR-CELL");
    EXPECT_STREQ(HardwareKindCode(buffer, 340), "");
    EXPECT_STREQ(HardwareKindCode(buffer, 386), "");
}

// A sample of rows, the ones with leading blanks and odd descriptions among them.
TEST(DeviceKindTable, SampleRowsHoldTheirCodeAndDescription) {
    struct Row {
        int kind;
        const char* code;
        const char* description;
    };
    const Row rows[] = {
        {0, "          ", ""},
        {1, "          ", "Sign Start"},
        {2, "BETA-BRITE", "Beta Brite SN"},
        {23, "ASERIESRED", "AMS A-Series Red SN"},
        {33, " DAK GAL  ", "Daktronics Galaxy"},
        {55, "          ", "unused    "},
        {61, "CAM USB   ", "Camera Lumicaster"},
        {113, "CAM VIVO R", "Camera Vivotek RTSP"},
        {118, "DIGITALS  ", "Digitial Signage"},
        {130, " HX       ", " HX Model Signs"},
        {136, "VIRTL SIGN", "Vantrel"},
        {148, " MPCTVC   ", " Lumicaster TVC"},
        {149, " MPVIRTUAL", " Lumicaster Virtual"},
        {165, "DUCT  DETC", "Duct Detector"},
        {200, "VOICEINOUT", "Voice Port In & Out"},
        {210, "DAH TRUNK ", "DAHDI Trunk   "},
        {213, "H323 TRUNK", "H323 Trunk  "},
        {265, " S232 OUT ", "Ascii Sign"},
        {266, " S232 OUTH", "Ascii Sign HW/Flow"},
        {278, " OOR FILT ", "Door Match Filter"},
        {290, " EMOTE APL", "Remote Appliance"},
        {297, "          ", "tran      "},
        {300, "PAGER     ", "Vibrating Pager"},
        {314, "VIRTL PAGE", "Virtual Pager"},
        {329, "BUTTON 3  ", "Wireless 3 Button (dual press)"},
        {338, "BETA--TEST", "BetaBrite Test"},
        {339, "COLOR-CELL", "Color Cell"},
        {341, "LG COM0   ", "LG COM0"},
        {379, "RS232 COM0", "RS322 COM0"},
        {381, "FORKED PID", "Forked PID"},
        {385, "CONTACT OU", "Contact Out"},
        {386, "TAP BRIDGE", "Tap Bridge"},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(device_kind_table[r.kind].code, r.code) << r.kind;
        EXPECT_STREQ(device_kind_table[r.kind].description, r.description) << r.kind;
    }
}

int expected_value(const std::vector<std::pair<int, std::string>>& rules, int kind) {
    for (const auto& [value, rows] : rules) {
        for (int k : rows_of(rows))
            if (k == kind) return value;
    }
    return 0;
}

TEST(DeviceKindTable, GeometryColumns) {
    struct Geometry {
        const char* rows;
        int height, width, picture_width, memory;
    };
    const Geometry geometry[] = {
        {"2", 7, 80, 0, 5479},
        {"3", 7, 80, 0, 30032},
        {"4", 7, 80, 0, 25479},
        {"5", 7, 80, 0, 25000},
        {"6", 7, 0, 0, 5479},
        {"7-10", 7, 0, 0, 27000},
        {"11", 16, 0, 0, 5984},
        {"12-16", 16, 0, 120, 27500},
        {"17-20", 24, 0, 120, 90000},
        {"21-23", 16, 0, 120, 900000},
        {"24", 24, 0, 0, 90000},
        {"26", 7, 83, 0, 0},
        {"27", 7, 71, 0, 0},
        {"28", 7, 95, 0, 0},
        {"130,131,133-135", 7, 80, 0, 0},
        {"132", 7, 120, 0, 0},
        {"338", 7, 0, 8, 8192},
    };
    for (int k = 0; k < DEVICE_KIND_COUNT; ++k) {
        Geometry want{"", 0, 0, 0, 0};
        for (const Geometry& g : geometry)
            for (int r : rows_of(g.rows))
                if (r == k) want = g;
        const device_kind_row& row = device_kind_table[k];
        EXPECT_EQ(row.height_dots, want.height) << k;
        EXPECT_EQ(row.width_dots, want.width) << k;
        EXPECT_EQ(row.picture_width_dots, want.picture_width) << k;
        EXPECT_EQ(row.memory_bytes, want.memory) << k;
    }
}

TEST(DeviceKindTable, SlotCapacityAndClassColumns) {
    const std::vector<std::pair<int, std::string>> slots = {
        {10, "2,6-8,11,26-31,34-51,339"},
        {20, "3,5,9-10,24"},
        {532, "12-23"},
        {266, "338"},
        {16, "203-208,210-213"},
        {24, "130-135"},
        {26, "4,136-143,145-152,157-158,253-254"},
        {30, "32-33,52-55,117-129,154-155"},
    };
    const std::vector<std::pair<int, std::string>> capacity = {
        {512, "2-24,26-143,145-155,161,209,253-254,339,381-386"},
        {256, "338"},
        {350, "302,305,307-314"},
        {120, "306"},
        {1, "144,214-239,327"},
        {2, "328,331-333"},
        {3, "329"},
        {4, "330,334-335"},
    };
    const std::vector<std::pair<int, std::string>> classes = {
        {1, "2-25,34-41,44,131-135"},
        {2, "145-148"},
        {3, "164-192,195-196"},
        {4, "56-113"},
        {5, "49-51,144,214-239"},
        {6, "136"},
        {7, "299,301-312"},
        {8, "199-200,211"},
        {9, "206-208"},
        {10, "141-143"},
        {11, "42-43,45-48,115-116"},
        {12, "275"},
        {14, "52-53"},
        {15, "241"},
        {16, "157-158"},
        {17, "128-129"},
        {18, "276"},
        {19, "290"},
        {20, "261-264,279,289"},
        {21, "117-127"},
        {22, "257-258"},
        {23, "259"},
        {24, "163"},
        {25, "151-152"},
        {26, "54"},
        {27, "280-282"},
        {28, "255-256"},
        {29, "283-284"},
        {30, "285-286"},
        {31, "287-288"},
        {32, "327-335"},
        {33, "321-324"},
        {34, "162"},
        {35, "160"},
        {36, "254"},
        {37, "159"},
        {38, "161"},
        {39, "242-252"},
        {40, "277"},
        {41, "278"},
        {42, "193-194"},
    };
    for (int k = 0; k < DEVICE_KIND_COUNT; ++k) {
        EXPECT_EQ(device_kind_table[k].slot_field, expected_value(slots, k)) << k;
        EXPECT_EQ(device_kind_table[k].capacity, expected_value(capacity, k)) << k;
        EXPECT_EQ(device_kind_table[k].kind_class, expected_value(classes, k)) << k;
    }
    // Class 0 is given as its own list: every row is in it or in exactly one other class.
    std::set<int> class0;
    for (int k : rows_of("0-1,26-33,55,114,130,137-140,149-150,153-156,197-198,201-205,209-210,"
                         "212-213,240,253,260,265-274,291-298,300,313-320,325-326,336-386"))
        class0.insert(k);
    for (int k = 0; k < DEVICE_KIND_COUNT; ++k) {
        int lists = class0.count(k) ? 1 : 0;
        for (const auto& rule : classes)
            for (int r : rows_of(rule.second)) lists += r == k;
        EXPECT_EQ(lists, 1) << k;
    }
}

}  // namespace
