// Per-pass helpers of message display: blank escaping, the priority level,
// a slot's group list and the record set of one pass.
#include "engine/hardware/device_lookups.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "database/records/wtc_record.h"
#include "database/tables/system/wtc.h"

#include "engine/hardware/hardware_list.h"
#include "tests/engine/device_fixture.h"

namespace {

TEST(DeviceLookups, UrlEscapeBlanks) {
    char out[16];
    EXPECT_EQ(url_escape_blanks("a b c", out, sizeof out), 1);
    EXPECT_STREQ(out, "a%20b%20c");
    EXPECT_EQ(url_escape_blanks("abc", out, sizeof out), 0);
    EXPECT_STREQ(out, "abc");
    char small[6];
    url_escape_blanks("ab cd", small, sizeof small);  // never a cut "%2"
    EXPECT_STREQ(small, "ab%20");
}

class DeviceLookupsTables : public devicetest::DeviceTest {};

TEST_F(DeviceLookupsTables, WtcFileNameParts) {
    struct Row {
        const char* path;
        const char* name;
        const char* extension;
    } rows[] = {
        {"/home/media/clip.one.mp4", "clip.one.mp4", "one.mp4"},
        {"C:\\media\\ alarm.wav ", "alarm.wav", "wav"},
        {"/media/noext", "noext", ""},
        {"plain.txt", "", ""},  // no separator
    };
    _wtc* w = db_wtc_record();
    ASSERT_NE(w, nullptr);
    for (const auto& r : rows) {
        std::memset(w->dwc_data, 0, sizeof w->dwc_data);
        std::snprintf(w->dwc_data, sizeof w->dwc_data, "%s", r.path);
        char name[32] = "x", ext[32] = "x";
        wtc_file_name_parts(name, sizeof name, ext, sizeof ext);
        EXPECT_STREQ(name, r.name) << r.path;
        EXPECT_STREQ(ext, r.extension) << r.path;
    }
}

TEST(DeviceLookups, RaisePriorityLevel) {
    _hardware d{};
    d.priority_level = 5;
    d.min_priority = 3;
    EXPECT_EQ(BannerRaisePriorityLevel(&d, 0, 0), 0);
    EXPECT_EQ(BannerRaisePriorityLevel(&d, 5, 1), 0);  // test: must be above the level
    EXPECT_EQ(BannerRaisePriorityLevel(&d, 6, 1), 1);
    EXPECT_EQ(d.priority_level, 5);
    EXPECT_EQ(BannerRaisePriorityLevel(&d, 5, 0), 1);  // equal is enough to set
    EXPECT_EQ(BannerRaisePriorityLevel(&d, 4, 0), 0);
    EXPECT_EQ(BannerRaisePriorityLevel(&d, 7, 0), 1);
    EXPECT_EQ(d.priority_level, 7);
}

TEST(DeviceLookups, SlotGroupsAndPassRecords) {
    std::vector<_board> slots(HARDWARE_SLOT_COUNT);
    _hardware d{};
    d.display_slots = slots.data();
    EXPECT_EQ(BannerSlotAddGroup(&d, 2, 0), 0);
    EXPECT_EQ(BannerSlotAddGroup(&d, 2, 11), 0);
    EXPECT_EQ(BannerSlotAddGroup(&d, 2, 12), 1);
    EXPECT_EQ(BannerSlotAddGroup(&d, 2, 11), 0);  // not twice
    EXPECT_EQ(slots[2].groups[1], 12);
    EXPECT_EQ(slots[2].groups[2], 0);
    for (int g = 100; g < 200; ++g) BannerSlotAddGroup(&d, 2, g);
    EXPECT_EQ(BannerSlotAddGroup(&d, 2, 500), 79);  // full list: stays at the last entry

    BannerTrackRecordSet(3, 0);
    EXPECT_EQ(BannerTrackRecordSet(1, 42), 0);
    BannerTrackRecordSet(0, 42);
    EXPECT_EQ(BannerTrackRecordSet(1, 42), 1);
    BannerTrackRecordSet(3, 0);
    EXPECT_EQ(BannerTrackRecordSet(1, 42), 0);
}

}  // namespace
