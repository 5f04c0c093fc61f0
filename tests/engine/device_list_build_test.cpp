// Which hardware records of the SQLite hardware table become devices, and
// how the database node names them.
#include "engine/hardware/device_list_build.h"

#include <cstring>
#include <string>

#include "database/tables/devices/hard.h"
#include "database/tables/devices/input.h"
#include "database/tables/system/syspa.h"
#include "engine/hardware/device_list.h"
#include "engine/state/engine_clock.h"
#include "foundation/strings.h"
#include "tests/engine/device_fixture.h"

namespace {

using devicetest::put;
using devicetest::record;
using enginetest::logged;

class DeviceListBuild : public devicetest::DeviceTest {
  protected:
    // Files the record in the hardware table; its record number.
    int file(const _hard& rec) {
        *db_hard_record() = rec;
        const int number = db_hard_add();
        EXPECT_GT(number, 0);
        return number;
    }
    // Builds the device of a filed record at the end of the list.
    _hardware* build(int record_number) {
        EXPECT_GT(db_hard_setcur(record_number), 0);
        return banner_init_hardware(GetHardwareLastRecord(), 0, 0);
    }
    _hardware* build(const _hard& rec) { return build(file(rec)); }
    void become_database_node() {
        string_copy_pad(db_syspa_record()->node_name, "ROOM101", 16);
        system_forget_database_node();
        ASSERT_EQ(system_is_database_node(), 1);
    }
    static std::string node(const _hardware* d) { return d->node_name; }
};

TEST_F(DeviceListBuild, WorkstationBuildsItsOwnDevicesAndAnyVirtualPager) {
    _hardware* own = build(record("VIRTL SIGN", "ROOM101", "OWN SIGN"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->kind, 136u);
    EXPECT_EQ(own->record_number, db_hard_getcur());
    EXPECT_EQ(build(record("VIRTL SIGN", "ROOM202", "OTHER SIGN")), nullptr);
    EXPECT_EQ(build(record("SOUNDCARD ", "ROOM101", "CARD")), nullptr);  // database node only
    _hardware* pager = build(record("VIRTL PAGE", "ROOM202", "PAGER"));
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(pager->kind, 314u);
    EXPECT_EQ(build(record("ZZZZZZZZZZ", "ROOM101", "UNKNOWN")), nullptr);

    // An EA-CAP input builds nothing, gives back the previous device and is
    // written back as active.
    const int cap = file(record("EA-CAP IN ", "ROOM101", "CAP"));
    EXPECT_EQ(build(cap), pager);
    ASSERT_GT(db_hard_setcur(cap), 0);
    EXPECT_EQ(db_hard_record()->device_activity_state, 1);
    EXPECT_EQ(GetHardwareLastRecord(), pager);
}

TEST_F(DeviceListBuild, DatabaseNodeNamesTheDevicesItServes) {
    become_database_node();
    // Signs are forked kinds (FORK_ALL_SIGNS): they keep their own node, padded.
    EXPECT_EQ(node(build(record("VIRTL SIGN", "ROOM101", "SIGN"))), "ROOM101        ");
    EXPECT_EQ(node(build(record("DIAL OUT  ", "ROOM101", "MODEM"))), "server__bclient");
    EXPECT_EQ(node(build(record("SOUNDCARD ", "ROOM101", "CARD"))), "server__bclient");
    // Another node's record: served, but its name is left alone.
    EXPECT_EQ(node(build(record("DIAL OUT  ", "ROOM202", "MODEM 2"))), "ROOM202        ");
    EXPECT_EQ(node(build(record("SCHLM SFTP", "ROOM202", "SFTP"))), "ROOM202        ");
    // A camera's page program is started with the record number.
    const int camera = file(record("CAMERA    ", "ROOM101", "CAM"));
    ASSERT_NE(build(camera), nullptr);
    EXPECT_TRUE(logged("-camera " + std::to_string(camera) + " > "));
    EXPECT_TRUE(logged("/public_html/browser_signs/Camera." + std::to_string(camera) + ".html"));
}

TEST_F(DeviceListBuild, LumicastersGetTheNextMulticastAddresses) {
    become_database_node();
    unsigned char* base = reinterpret_cast<unsigned char*>(db_syspa_record()) + 1072;
    const unsigned char bytes[4] = {10, 0, 0, 254};
    std::memcpy(base, bytes, 4);
    EXPECT_EQ(banner_check_server_address(nullptr, 1), 1);  // a new base
    EXPECT_EQ(banner_check_server_address(nullptr, 1), 0);
    const char* expected[] = {"10.0.0.254", "10.0.0.255", "10.0.1.0"};
    for (const char* address : expected) {
        _hardware* d = build(record("MMPC      ", "ROOM101", "PLAYER"));
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->multicast_address, address);
    }
    _hardware* sign = build(record("VIRTL SIGN", "ROOM101", "SIGN"));
    EXPECT_STREQ(sign->multicast_address, "");
}

// A player's input names come from its input record (kind "40", id "0");
// the slot that shows that message is the one they pick.
TEST_F(DeviceListBuild, LumicasterInputNamesPickTheirSlot) {
    configure("INPTISAM /home/tollgar/database/inptisam\n");
    ASSERT_EQ(db_input_init(), 0);
    _hardware* player = add(record("MMPC      ", "ROOM101", "PLAYER"), 7);
    _input* in = db_input_record();
    std::memset(in, 0, sizeof *in);
    std::memcpy(in->res_id, "ABC", 4);
    put(in->din_deviceid, 31, "PLAYER");
    put(in->din_kind, 3, "40");
    string_right_justify(in->din_id, "0", 9);
    put(in->din_label, 31, "LOBBY");
    put(in->din_location, 31, "WELCOME");
    ASSERT_GT(db_input_add(), 0);

    EXPECT_EQ(banner_lumicaster_input_names(player, nullptr, 1), -1);
    EXPECT_EQ(std::string(player->input_directory), std::string("LOBBY") + std::string(25, ' '));
    EXPECT_EQ(std::string(player->input_message), std::string("WELCOME") + std::string(23, ' '));
    int slot = 99;
    EXPECT_EQ(banner_lumicaster_input_names(player, &slot, 0), -1);  // no slot shows it yet
    EXPECT_EQ(slot, 99);
    _board& b = player->display_slots[2];
    put(b.directory, 31, "LOBBY");
    put(b.name, 31, "WELCOME");
    b.record = 40;
    EXPECT_EQ(banner_lumicaster_input_names(player, &slot, 0), 2);
    EXPECT_EQ(slot, 2);

    // Another player without an input record: its names are cleared.
    _hardware* other = add(record("MMPC      ", "ROOM101", "OTHER"), 8);
    string_copy_max(other->input_directory, "STALE", 31);
    banner_lumicaster_input_names(other, nullptr, 1);
    EXPECT_STREQ(other->input_directory, "");
    EXPECT_EQ(banner_lumicaster_input_names(other, &slot, 0), -1);
    // Not a player: nothing.
    _hardware* sign = add(record("VIRTL SIGN", "ROOM101", "SIGN"), 9);
    EXPECT_EQ(banner_lumicaster_input_names(sign, &slot, 1), -1);
    db_input_close();
}

TEST_F(DeviceListBuild, EmulatedAndTestDevicesAreSkippedWhenConfigured) {
    configure("TGBANNER_SKIP_HARDWARE_EMULATE 1\nTGBANNER_SKIP_AMS_TEST 1\n");
    struct Case {
        const char* id;
        int skipped;
    } cases[] = {{"SIGN EMULATE 1", 1}, {"AMS TEST 4", 1}, {"AMS TESTER", 0}, {"LOBBY", 0}};
    for (const Case& c : cases) {
        file(record("VIRTL SIGN", "ROOM101", c.id));
        EXPECT_EQ(BannerCheckSkipDeviceEmulateOrTest(c.id), c.skipped) << c.id;
    }
    EXPECT_TRUE(
        logged("BannerCheckSkipDeviceEmulateOrTest() skipping hardware AMS TEST 'AMS TEST 4"));
}

TEST_F(DeviceListBuild, NodeNamesUpdatesAndTheListing) {
    string_copy_pad(db_syspa_record()->node_name, "DBHOST", 16);
    char name[16];
    string_copy_max(name, "DBHOST", int(sizeof name));
    BannerSetDeviceNode(0, name, 315, 0);  // the dial-out modem is not forked
    EXPECT_STREQ(name, "server__bclient");
    string_copy_max(name, "ROOM9", int(sizeof name));
    BannerSetDeviceNode(0, name, 315, 0);
    EXPECT_STREQ(name, "ROOM9");
    string_copy_max(name, "XMLHOST", int(sizeof name));
    BannerSetDeviceNode(0, name, 259, 0);  // XML inputs are forked
    EXPECT_STREQ(name, "XMLHOST        ");

    _hardware* exl = add(record("EXL-3000  ", "ROOM101", "EXL"), 1);
    exl->update = 0;
    EXPECT_EQ(BannerSetDeviceUpdate(exl), banner_current_time() + 10);
    EXPECT_EQ(exl->update, 1);
    _hardware* d = add(record("VIRTL SIGN", "server__bclient", "DESK"), 2);
    EXPECT_EQ(BannerSetDeviceUpdate(d), 0);
    d->verify = 3;
    d->players[0] = 'V';
    // Lines for the developers: logged, but on standard error (the client's
    // log as its user reads it) only at the debug setting.
    testing::internal::CaptureStderr();
    DisplayHardwareInformation(d);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("DECOMMISSIONED="), std::string::npos) << err;
    EXPECT_EQ(err.find("Totem="), std::string::npos) << err;
    EXPECT_TRUE(logged("DBHOST DECOMMISSIONED=0 TYPE=VIRTL SIGN PRIORITY=1 V=1"));
    EXPECT_TRUE(logged("    ID:'DESK"));
    EXPECT_TRUE(logged("    Totem=0 MPlayer=0 VLC=86 Electron=0"));
    EXPECT_FALSE(logged("TYPE=EXL-3000"));  // one device only
    DisplayHardwareInformation(nullptr);
    EXPECT_TRUE(logged("TYPE=EXL-3000"));
    BannerSetStateChanged();
    EXPECT_EQ(banner_device_state_changed(), 1);
}

}  // namespace
