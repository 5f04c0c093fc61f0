// Device groups and addressing: the IP-range and text-match tables, the group
// lists of devices, intercom zones, group redisplay and find_address.
#include "engine/messaging/device_groups.h"

#include <cstring>
#include <string>
#include <vector>

#include "database/isam/isam.h"
#include "database/tables/core/field_util.h"
#include "database/isam/sqlite_engine.h"
#include "engine/state/sign_text_run.h"
#include "engine/state/engine_clock.h"
#include "engine/paging/driver_files.h"
#include "engine/state/server_message_fields.h"
#include "messages/message_zones.h"
#include "tests/engine/server_engine_fixture.h"

namespace {

using devicetest::put;

class DeviceGroupsTest : public servertest::ServerEngineTest {
  protected:
    void SetUp() override {
        ServerEngineTest::SetUp();
        banner_device_groups_reset();
        for (const char* g : {"ALL SIGNS", "ALL VANTRELS", "LOBBY", "WEST"})
            ASSERT_GT(ListCreateSignGroup(g, "test"), 0);
        banner_load_default_groups();
        lobby = ListFindSignGroup("LOBBY");
        west = ListFindSignGroup("WEST");
    }
    static int range(const char* id, const char* low, const char* high) {
        return hardware("IP RANGE", id, [&](_hard& h) {
            put(h.terminal_server_ip, 16, low);
            put(h.epage, 60, high);
        });
    }
    _hardware* sign_at(ServerEngineTest*, const char* id, const char* ip) {
        return device("VIRTL SIGN", id, [&](_hard& h) { put(h.client_ip, 16, ip); });
    }
    // A message shown on devices by group (display flag set).
    static void addressed_message(const std::function<void(_bann&)>& fill = {}) {
        file_message("FIRE", [&](_bann& b) {
            b.dbn_display_flag = 1;
            if (fill) fill(b);
        });
    }
    int lobby = 0, west = 0;
};

TEST_F(DeviceGroupsTest, IpRangeGivesItsGroupsToAddressesInsideOnly) {
    range("RANGE1", "10.1.0.0", "10.1.255.255");
    member("RANGE1", "LOBBY");
    _hardware* inside = sign_at(this, "IN", "10.1.7.9");
    _hardware* outside = sign_at(this, "OUT", "10.2.0.1");
    BannerIPRangeGroupOperation(1);
    EXPECT_EQ(banner_ip_range_table()[0].low, (10u << 24) | (1u << 16));
    EXPECT_EQ(inside->groups[1][0], lobby);
    EXPECT_EQ(outside->groups[1][0], 0);
    addressed_message();
    EXPECT_EQ(find_address(inside, lobby, -1, 0, 0, 0, 0), 1);
    EXPECT_EQ(find_address(outside, lobby, -1, 0, 0, 0, 0), 0);
}

TEST_F(DeviceGroupsTest, EmptyStartTakesEverySlottedDeviceAndDecommissionedIsSkipped) {
    range("OPEN", "", "0.0.0.0");
    member("OPEN", "WEST");
    hardware("IP RANGE", "DEAD", [](_hard& h) {
        put(h.terminal_server_ip, 16, "10.0.0.0");
        put(h.epage, 60, "10.255.255.255");
        h.decommissioned = 'Y';
    });
    member("DEAD", "LOBBY");
    _hardware* a = sign_at(this, "A", "192.168.4.4");
    _hardware* relay = device("RELAY", "R1");  // no message slots
    BannerIPRangeGroupOperation(1);
    EXPECT_EQ(a->groups[1][0], west);
    EXPECT_EQ(a->groups[1][1], 0);
    EXPECT_EQ(relay->groups[1][0], 0);
    EXPECT_TRUE(enginetest::logged("BannerIPRangeGroupOperation() DEAD decommissioned."));
}

TEST_F(DeviceGroupsTest, RangeTableHoldsAThousandAndLogsTheRest) {
    for (int i = 0; i < 1001; ++i) range(("R" + std::to_string(i)).c_str(), "1.0.0.0", "1.0.0.1");
    BannerIPRangeGroupOperation(1);
    EXPECT_NE(banner_ip_range_table()[GROUP_TABLE_SIZE - 1].record, 0);
    EXPECT_EQ(enginetest::count_logged("not used as internal table is full."), 1);
}

TEST_F(DeviceGroupsTest, FlagZeroRebuildsOnlyForItsKind) {
    range("RANGE1", "10.1.0.0", "10.1.255.255");
    _hardware* d = sign_at(this, "IN", "10.1.7.9");
    db_hard_setcur(d->record_number);  // current record: a sign
    BannerIPRangeGroupOperation(0);
    EXPECT_EQ(banner_ip_range_table()[0].record, 0);
    db_hard_setcur(1);  // the range record
    BannerIPRangeGroupOperation(0);
    EXPECT_GT(banner_ip_range_table()[0].record, 0);
}

TEST_F(DeviceGroupsTest, PrepareDeviceGroupsReadsTheSignTable) {
    member("D1", "WEST");
    member("D1", "LOBBY");
    member("D1", "NOT A GROUP");
    _hardware* d = sign_at(this, "D1", "");
    db_hard_setcur(d->record_number);
    prepare_device_groups(d, "");
    EXPECT_EQ(d->groups[0][0], lobby);  // key order: by group name
    EXPECT_EQ(d->groups[0][1], west);
    EXPECT_EQ(d->groups[0][2], 0);
    // The same group in both lists is marked once per occurrence.
    d->groups[1][0] = lobby;
    d->update = 0;
    set_hardware_update("LOBBY");
    EXPECT_NE(d->update, 0);
}

TEST_F(DeviceGroupsTest, FindAddressRules) {
    _hardware* vsign = sign_at(this, "V", "");
    _hardware* acu = device("ACU", "ACU1");
    const int all = banner_default_groups().all_signs;
    ASSERT_GT(all, 0);
    addressed_message();
    EXPECT_EQ(find_address(vsign, all, -1, 0, 0, 0, 0), 1);
    EXPECT_EQ(find_address(acu, all, -1, 0, 0, 0, 0), 0);
    EXPECT_EQ(find_address(vsign, banner_default_groups().all_vantrels, -1, 0, 0, 0, 0), 1);
    EXPECT_EQ(find_address(vsign, 0, vsign->record_number, 0, 0, 0, 0), 1);
    EXPECT_EQ(find_address(vsign, 0, -1, 0, 0, 0, 0), 0);
    // Site test: the device's site must match.
    vsign->site = 7;
    EXPECT_EQ(find_address(vsign, all, -1, 8, 1, 0, 0), 0);
    EXPECT_EQ(find_address(vsign, all, -1, 7, 1, 0, 0), 1);
    // Test option Y addresses nothing, not even the target device.
    addressed_message([&](_bann& b) {
        b.dbn_test_override = 'Y';
        b.dbn_num_2684 = vsign->record_number;
    });
    EXPECT_EQ(find_address(vsign, all, vsign->record_number, 0, 0, 0, 0), 0);
    // Display flag 0: no device by group, but the target device still.
    file_message("QUIET", [&](_bann& b) { b.dbn_num_2684 = vsign->record_number; });
    EXPECT_EQ(find_address(vsign, all, -1, 0, 0, 0, 0), 0);
    // A personal message (option byte 1353) of the sign's own owner still
    // reaches it.
    file_message("MINE", [&](_bann& b) {
        b.dbn_personal_option = 'Y';
        std::memcpy(b.dbn_pin, "4321      ", 10);
    });
    std::snprintf(vsign->owner, sizeof vsign->owner, "4321");
    // The owner's PIN is noted as last used on the sign, with the time.
    static std::vector<std::string> used;
    used.clear();
    BannerDriverFileHooks hooks;
    hooks.last_used = [](const char* pin, const char* id, const char* text) {
        used.push_back(std::string(pin) + "|" + id + "|" + text);
    };
    banner_register_driver_files(hooks);
    EXPECT_EQ(find_address(vsign, all, -1, 0, 0, 0, 0), 1);
    banner_register_driver_files(BannerDriverFileHooks{});
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0], std::string("4321|") + vsign->device_id + "|" + banner_current_dtsec_text());
    vsign->owner[0] = 0;
    EXPECT_EQ(find_address(vsign, all, -1, 0, 0, 0, 0), 0);
}

TEST_F(DeviceGroupsTest, TextMatchGroupsLoadButAddressNothing) {
    hardware("TEXT MATCH", "TM1", [](_hard& h) { put(h.epage, 60, "ROOM"); });
    member("TM1", "WEST");
    std::memcpy(db_syspa_record()->node_name, db_hard_record()->node_name, 16);
    _hardware* d = sign_at(this, "D", "");
    BannerTextMatchGroupOperation(1);
    EXPECT_STREQ(banner_text_match_table()[0].text, "ROOM");
    EXPECT_EQ(banner_text_match_table()[0].groups[0], west);
    addressed_message();
    EXPECT_EQ(find_address(d, west, -1, 0, 0, 0, 0), 0);
}

TEST_F(DeviceGroupsTest, CompareDeviceGroupsCopiesOnlyWithoutASharedGroup) {
    _hardware* d = sign_at(this, "D", "");
    _board slot{};
    slot.record = 44;
    slot.groups[0] = west;
    d->display_slots[0].record = 12;
    d->display_slots[0].groups[0] = lobby;
    EXPECT_EQ(compare_device_groups(&slot, d), 1);
    EXPECT_EQ(d->display_slots[1].record, 44);
    EXPECT_EQ(compare_device_groups(&slot, d), 0);  // now shares WEST
    EXPECT_EQ(d->display_slots[2].record, 0);
}

TEST_F(DeviceGroupsTest, IntercomZoneMembersAndZoneList) {
    _hardware* d = sign_at(this, "SPK1", "");
    _signs* s = db_signs_record();
    std::memset(s, 0, sizeof *s);
    std::memcpy(s->res_id, "ABC", 4);
    put(s->dsg_deviceid, 31, "SPK1");
    put(s->dsg_group, 31, "");
    put(s->dsg_intercom, 31, "ZONE A");
    ASSERT_GT(db_signs_add(), 0);
    member("SPK1", "WEST");  // a visual membership is not a zone member
    ASSERT_GT(ListCreateSignGroup("ZONE A", "zone"), 0);  // any list record as the zone's list
    auto* zone = new intercom_zone{};
    prepare_intercom_groups(zone);
    EXPECT_EQ(zone->members[0].record, d->record_number);
    EXPECT_EQ(zone->members[1].record, 0);
    delete zone;
    message_zone_numbers()[0] = 4;
    message_zone_numbers()[1] = 9;
    EXPECT_EQ(BannerZoneListed(9), 1);
    EXPECT_EQ(BannerZoneListed(3), 0);
    // A full table (no ending 0) is read to its last entry and no further.
    for (int i = 0; i < kMessageZoneCount; ++i) message_zone_numbers()[i] = 1000 + i;
    EXPECT_EQ(BannerZoneListed(1000 + kMessageZoneCount - 1), 1);
    EXPECT_EQ(BannerZoneListed(1000 + kMessageZoneCount), 0);
    message_zone_numbers_reset();
    EXPECT_EQ(BannerZoneListed(9), 0);
}

}  // namespace

namespace {

class GroupsAtStart : public servertest::ServerEngineTest {};

// The database node's start gives every device its visual and IP-range groups.
TEST_F(GroupsAtStart, PrepareGroupsFillsEveryDevice) {
    banner_device_groups_reset();
    ASSERT_GT(ListCreateSignGroup("ALL SIGNS", "all"), 0);
    ASSERT_GT(ListCreateSignGroup("LOBBY", "lobby"), 0);
    ASSERT_GT(ListCreateSignGroup("WEST", "west"), 0);
    hardware("IP RANGE", "R1", [](_hard& h) {
        devicetest::put(h.terminal_server_ip, 16, "10.0.0.0");
        devicetest::put(h.epage, 60, "10.0.0.255");
    });
    member("R1", "WEST");
    member("D1", "LOBBY");
    _hardware* d = device("VIRTL SIGN", "D1", [](_hard& h) { devicetest::put(h.client_ip, 16, "10.0.0.7"); });
    banner_prepare_groups();
    EXPECT_EQ(banner_default_groups().all_signs, ListFindSignGroup("ALL SIGNS"));
    EXPECT_EQ(d->groups[0][0], ListFindSignGroup("LOBBY"));
    EXPECT_EQ(d->groups[1][0], ListFindSignGroup("WEST"));
}

// The sign table, then the list table, failed every read while the node
// started: the devices' group lists and the default groups came out empty.
// That is no "in no group": the next alert for the lobby reaches both lobby
// signs and not the west wing's, and the next one for all signs reaches
// all three (their groups and the default groups read again first).
TEST_F(GroupsAtStart, GroupsNotReadAtStartAreReadBeforeTheNextAlert) {
    banner_device_groups_reset();
    ASSERT_GT(ListCreateSignGroup("ALL SIGNS", "all"), 0);
    ASSERT_GT(ListCreateSignGroup("LOBBY", "lobby"), 0);
    ASSERT_GT(ListCreateSignGroup("WEST", "west"), 0);
    member("LOBBY NORTH", "LOBBY");
    member("LOBBY SOUTH", "LOBBY");
    member("WEST WING", "WEST");
    _hardware* north = device("VIRTL SIGN", "LOBBY NORTH");
    _hardware* south = device("VIRTL SIGN", "LOBBY SOUTH");
    _hardware* west = device("VIRTL SIGN", "WEST WING");
    // The alert launched for the group: the devices whose slot it took and
    // the number of them handed its text.
    const auto launch = [&](const char* group, const std::string& text) {
        launch_to_group("FIRE", text, group, north);
        std::vector<std::string> took;
        for (const _hardware* d : {north, south, west})
            for (int n = 0; n < d->slot_count; ++n)
                if (d->display_slots[n].record == db_bann_getcur())
                    took.push_back(field_text(d->device_id, 31));
        int handed = 0;
        for (const std::string& c : devicetest::drivers().calls)
            handed += c.find(text.substr(0, 20)) != std::string::npos;
        EXPECT_EQ(handed, int(took.size())) << testing::PrintToString(devicetest::drivers().calls);
        return took;
    };
    using names = std::vector<std::string>;
    for (const char* table : {"SIGN", "LIST"}) {
        SCOPED_TRACE(table);
        for (_hardware* d : {north, south, west})
            for (int n = 0; n < d->slot_count; ++n) d->display_slots[n] = _board{};
        isam_sqlite_inject_error_on(table, ISAM_ERR_IO, 1000);
        banner_prepare_groups();
        isam_sqlite_inject_error_on(table, 0, 0);
        ASSERT_EQ(north->groups[0][0], 0) << "the failed reads gave no groups";
        EXPECT_EQ(launch("LOBBY", "EVACUATE THE LOBBY \xC0 L'EST, NOT BY THE LIFTS"),
                  (names{"LOBBY NORTH", "LOBBY SOUTH"}));
        EXPECT_EQ(launch("ALL SIGNS", "SHELTER IN PLACE: \xC9" "COLE CLOSED, DOORS LOCKED"),
                  (names{"LOBBY NORTH", "LOBBY SOUTH", "WEST WING"}));
    }
    // Every family has had this formatting: none is handed it later.
    sign_text_run_encode_all();
}

}  // namespace
