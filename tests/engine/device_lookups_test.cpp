// Per-pass helpers of message display: blank escaping, the priority level,
// a slot's group list and the record set of one pass.
#include "engine/hardware/device_lookups.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/records/wtc_record.h"
#include "database/tables/devices/device_kinds.h"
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

// The finders over one list of several kinds on several nodes: each answers
// the first device of its kinds in list order (a decommissioned one counts),
// none on a list without them; a node has a virtual display when one of the
// seven virtual kinds is its own.
TEST_F(DeviceLookupsTables, FindersOverTheDeviceList) {
    using Finder = _hardware* (*)();
    const struct {
        const char* name;
        Finder find;
    } finders[] = {{"lumicaster", BannerFindLumicaster},
                   {"fire panel voice", BannerFindFirePanelVoice},
                   {"radio station", BannerFindRadioStation}};
    for (const auto& f : finders) EXPECT_EQ(f.find(), nullptr) << f.name << " in an empty list";
    EXPECT_EQ(BannerNodeHasVirtualDisplay("ROOM101"), 0);

    struct Device {
        const char* kind;
        const char* node;
        const char* id;
        int expected_kind;
    } list[] = {
        {"BETA-BRITE", "ROOM101", "HALL SIGN", kinds::beta_brite},
        {"MMRADIO", "ROOM101", "RADIO \xC9QUIPE A", kinds::two_way_radio},
        {"MMRADIO", "ROOM202", "RADIO B", kinds::two_way_radio},
        {"MMFIRESIP", "ROOM101", "FIRE SIP", kinds::fire_panel_evac_sip},
        {"MMFIRE", "ROOM303", "FIRE VOICE", kinds::fire_panel_evac},
        {"MMVANTREL", "ROOM404", "TICKER", kinds::lumicaster_ticker},
        {"MMPCMOBILE", "ROOM505", "CART PLAYER", kinds::lumicaster_mobile},
        {"MMPC", "ROOM505", "LOBBY PLAYER", kinds::lumicaster},
        {"MAGICINFOT", "ROOM202", "MAGIC", kinds::magicinfo_ticker},
    };
    int number = 10;
    for (const Device& d : list) {
        _hardware* device = add(devicetest::record(d.kind, d.node, d.id), ++number);
        ASSERT_NE(device, nullptr) << d.id;
        ASSERT_EQ(int(device->kind), d.expected_kind) << d.id;
        if (d.expected_kind == kinds::two_way_radio) device->decommissioned = 1;
    }
    const struct {
        Finder find;
        const char* id;
    } found[] = {{BannerFindLumicaster, "CART PLAYER"},
                 {BannerFindFirePanelVoice, "FIRE VOICE"},
                 {BannerFindRadioStation, "RADIO \xC9QUIPE A"}};
    for (const auto& f : found) {
        SCOPED_TRACE(f.id);
        _hardware* d = f.find();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(std::string(d->device_id, std::strlen(f.id)), f.id);
    }

    const struct {
        const char* node;
        int has;
    } nodes[] = {
        {"ROOM202", 1},                 // the MagicInfo ticker
        {"ROOM404        ", 1},         // the Lumicaster ticker; trailing blanks do not count
        {"ROOM505", 1},                 // the Lumicasters
        {"ROOM101", 0},                 // a sign, radios and a SIP fire panel: no virtual display
        {"ROOM303", 0},                 // the fire panel's voice
        {"room202", 0},                 // names compare case by case
        {"ROOM2", 0},                   // a prefix is another node
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& n : nodes)
        EXPECT_EQ(BannerNodeHasVirtualDisplay(n.node), n.has) << (n.node ? n.node : "(null)");
    add(devicetest::record("VIRTL SIGN", "ROOM101", "DESK"), ++number);
    EXPECT_EQ(BannerNodeHasVirtualDisplay("ROOM101"), 1);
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
