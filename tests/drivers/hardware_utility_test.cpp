// Hardware look-ups on real records and the hardware utilities: addresses
// between text and number, the MAC table, IP-range groups across 128.0.0.0,
// owners, renamed message defaults and the transmitter supervision window.
#include "database/tables/devices/hard_utility.h"

#include <cstring>
#include <string>
#include <vector>

#include "database/link/tio.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/devices/input.h"
#include "database/tables/devices/signs.h"
#include "foundation/datetime.h"
#include "foundation/strings.h"
#include "tests/drivers/drivers_fixture.h"

namespace {

class HardwareUtility : public driverstest::DriversTest {
  protected:
    int add(const char* kind, const char* id, void (*fill)(_hard&) = nullptr) {
        _hard h = devicetest::record(kind, "ROOM101", id);
        if (fill) fill(h);
        return store(h);
    }
};

TEST_F(HardwareUtility, AddressesBetweenTextAndNumber) {
    EXPECT_EQ(HardwareIPToNumber("192.168.0.1"), 3232235521u);
    EXPECT_EQ(HardwareIPToNumber("10.1.2.3"), 167838211u);
    EXPECT_EQ(HardwareIPToNumber(" 10. 1.2.3"), 167838211u);
    EXPECT_EQ(HardwareIPToNumber("10.1x5.2.3"), HardwareIPToNumber("10.5.2.3"));
    char ip[20];
    HardwareNumberToIP(3232235521u, ip, sizeof ip);
    EXPECT_STREQ(ip, "192.168.000.001");

    EXPECT_STREQ(HardwareFormatMacAddress("0011AABBCCDD  "), "00:11:AA:BB:CC:DD");
    EXPECT_STREQ(HardwareFormatMacAddress("0011A"), "00:11:A");
    char mac[20] = "00:11-AA:BB";
    HardwareStripMacSeparators(mac);
    EXPECT_STREQ(mac, "0011AABB");

    root.write("etc/tollgar/mac_table.txt",
               "10.0.0.7 00:11:22:33:44:55\n10.0.0.8 66:77:88:99:AA:BB\n");
    char out[40] = "kept";
    EXPECT_EQ(HardwareResolveMacAddress("10.0.0.9", out, sizeof out), 0);
    EXPECT_STREQ(out, "kept");  // not a MAC address: left alone
    HardwareResolveMacAddress("00:11:22:33:44:55", out, sizeof out);
    EXPECT_STREQ(out, "10.0.0.7");  // on the first line
    HardwareResolveMacAddress("66:77:88:99:AA:BB", out, sizeof out);
    EXPECT_STREQ(out, "10.0.0.8");
    HardwareResolveMacAddress("de-ad-be-ef-00-01", out, sizeof out);
    EXPECT_STREQ(out, "");

    char text[40] = "call #x";
    HardwareReplaceFromHash(text, sizeof text, "A", "B", "C");
    EXPECT_STREQ(text, "call ABC");
    char id[40];
    HardwareOmnilertDeviceId(R"({"QRV-OMNILERT-DEVICEID": "dev-9\"}")", id, sizeof id);
    EXPECT_STREQ(id, "dev-9");
    HardwareJsonSerialNumber(R"({"sN":"SN123","descr":"Lobby"})", id, sizeof id);
    EXPECT_STREQ(id, "SN123");
    HardwareJsonDescription(R"({"sN":"SN123","descr":"Lobby"})", id, sizeof id);
    EXPECT_STREQ(id, "Lobby");
    EXPECT_STREQ(HardwareBACnetObjectType("BACNET MSV"), "analog-input");
    EXPECT_STREQ(HardwareBACnetObjectType("BACNET BO "), "binary-output");
    EXPECT_STREQ(HardwareBACnetObjectType("VIRTL SIGN"), "");
    EXPECT_EQ(HardwareDeviceErrorCode(0), -5);
    EXPECT_EQ(HardwareDeviceErrorCode(13), 10);
    EXPECT_EQ(HardwareIsSonitorTransmitter("SONITORTAG"), 1);
    EXPECT_EQ(HardwareIsSonitorTransmitter("SONITORTA"), 0);
    EXPECT_STREQ(HardwareKindCodeForDescription(HardwareKindDescription("VIRTL SIGN")),
                 "VIRTL SIGN");
}

TEST_F(HardwareUtility, IpRangesAcross128AreFound) {
    add("IP RANGE  ", "WIDE", [](_hard& h) {
        string_copy_pad(h.terminal_server_ip, "127.0.0.0", sizeof h.terminal_server_ip);
        string_copy_pad(h.epage, "129.255.255.255", sizeof h.epage);
    });
    EXPECT_EQ(db_hard_find_ip_range("128.0.0.5"), 1);
    EXPECT_EQ(db_hard_find_ip_range("127.5.0.1"), 1);
    EXPECT_EQ(db_hard_find_ip_range("130.0.0.1"), 0);
    EXPECT_GT(HardwareFindIPRangeGroup(), 0);
    EXPECT_EQ(HardwareFindTextMatchGroup(), 0);
}

TEST_F(HardwareUtility, LookUpsAndUpdatesOnRecords) {
    const int pager = add("ALPHA PAGE", "PAGER1", [](_hard& h) {
        string_copy_pad(h.pager_name, "PGR1", sizeof h.pager_name);
    });
    EXPECT_EQ(HardwareFindByPagerName("PGR1"), pager);
    EXPECT_EQ(HardwareFindByPagerName("PGR2"), 0);
    EXPECT_EQ(HardwareFindByPagerName("   "), 0);
    HardwareSetPagerAddress("10.9.8.7", "PGR1", "", nullptr);
    ASSERT_EQ(HardwareFindByPagerName("PGR1"), pager);
    EXPECT_EQ(std::string(db_hard_record()->terminal_server_ip, 10), "10.9.8.7  ");

    add("DOOR OPEN ", "DOOR1",
        [](_hard& h) { string_copy_pad(h.epage, "door1@site.example", sizeof h.epage); });
    EXPECT_EQ(HardwareIsDoorOpenEpage("door1@other.example"), 1);  // cut after the "@"
    EXPECT_EQ(HardwareIsDoorOpenEpage("door2@site.example"), 0);

    const int sign = add("VIRTL SIGN", "SIGN1", [](_hard& h) {
        string_copy_pad(h.client_ip, "10.0.0.20", sizeof h.client_ip);
    });
    EXPECT_EQ(HardwareAssignOwner("1234", "10.0.0.20", 136), 1);
    EXPECT_EQ(HardwareAssignOwner("5678", "10.0.0.20", 136), 0);  // taken already
    db_hard_setcur(sign);
    EXPECT_EQ(std::string(db_hard_record()->device_owner, 4), "1234");

    for (const char* id : {"D1", "D2"})
        add("VIRTL SIGN", id, [](_hard& h) {
            string_copy_pad(h.directory, "OLD", sizeof h.directory);
            string_copy_pad(h.msg_name_default, "FIRE", sizeof h.msg_name_default);
        });
    EXPECT_EQ(HardwareRenameMessageDefaults("OLD", "FIRE", "OLD", "FIRE"), 0);
    HardwareRenameMessageDefaults("OLD", "FIRE", "NEW", "FIRE 2");
    int renamed = 0;
    for (int r = db_hard_start_raw(); r > 0; r = db_hard_next_raw())
        if (std::string(db_hard_record()->msg_name_default, 6) == "FIRE 2") ++renamed;
    EXPECT_EQ(renamed, 2);
}

TEST_F(HardwareUtility, TheTransmitterWindowEndsAtItsSupervisionTime) {
    configure("INPTISAM /home/tollgar/database/inptisam\n");
    ASSERT_EQ(db_input_init(), 0);
    _input* in = db_input_record();
    std::memset(in, 0, sizeof *in);
    std::memcpy(in->res_id, db_system_code, 4);
    string_copy_max(in->din_kind, "02", sizeof in->din_kind);
    char id[10];
    input_format_transmitter_id(77, 0, id, sizeof id, nullptr, nullptr);
    string_copy_pad(in->din_id, id, sizeof in->din_id);
    string_copy_pad(in->din_dtsec, "       1000", sizeof in->din_dtsec);
    ASSERT_GT(db_input_add(), 0);
    _hard& h = current("INOVONICS ", "RX1");
    h.checkin_interval = 3;
    EXPECT_EQ(HardwareTransmitterInWindow(77, 1000 + 119), 1);
    EXPECT_EQ(HardwareTransmitterInWindow(77, 1000 + 120), 0);
    EXPECT_EQ(HardwareTransmitterInWindow(78, 1000 + 1), 0);
    db_input_close();
}

}  // namespace

#include "drivers/contacts/sonitor_tags.h"

namespace {

TEST_F(HardwareUtility, ASonitorTagIsCreatedOnce) {
    const int tag = HardwareCreateSonitorTag("TAG-77");
    ASSERT_GT(tag, 0);
    EXPECT_EQ(std::string(db_hard_record()->note, 22), "TAG-77 created by user");
    EXPECT_EQ(HardwareCreateSonitorTag("TAG-77"), tag);
    int tags = 0;
    for (int r = db_hard_start_raw(); r > 0; r = db_hard_next_raw())
        if (std::string(db_hard_record()->device_type, 10) == "SONITORTAG") ++tags;
    EXPECT_EQ(tags, 1);
}

// A sign name (visual group, key 1) or intercom group (key 2) that names
// exactly one device with a hardware record; two records, none, or a device
// without its hardware record give 0.
TEST_F(HardwareUtility, SignNamesOfASingleDevice) {
    configure("SIGNISAM /home/tollgar/database/signisam\n");
    ASSERT_EQ(db_signs_init(), 0);
    add("VIRTL SIGN", "LOBBY SIGN");
    add("VIRTL SIGN", "GYM SIGN");
    struct Membership {
        const char* device;
        const char* group;
        const char* intercom;
    } memberships[] = {
        {"LOBBY SIGN", "LOBBY", ""},
        {"GYM SIGN", "GYM", "NORTH WING"},
        {"LOBBY SIGN", "ALL", ""},
        {"GYM SIGN", "ALL", ""},
        {"GONE SIGN", "ANNEX", "SOUTH WING"},
        {"LOBBY SIGN", "", "NORTH WING"},
        {"GYM SIGN", "", "EAST WING"},
    };
    for (const Membership& m : memberships) {
        _signs* s = db_signs_record();
        std::memset(s, 0, sizeof *s);
        std::memcpy(s->res_id, db_system_code, 4);
        string_copy_pad(s->dsg_deviceid, m.device, 31);
        string_copy_pad(s->dsg_group, m.group, 31);
        string_copy_pad(s->dsg_intercom, m.intercom, 31);
        ASSERT_GT(db_signs_add(), 0);
    }
    struct Case {
        const char* name;
        int by_name, by_key2;
    } cases[] = {
        {"LOBBY", 1, 0},   {"GYM", 1, 0},        {"ALL", 0, 0},        {"ANNEX", 0, 0},
        {"NOWHERE", 0, 0}, {"NORTH WING", 0, 0}, {"SOUTH WING", 0, 0}, {"EAST WING", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HardwareSignNameSingleDevice(c.name), c.by_name);
        EXPECT_EQ(HardwareSignKey2SingleDevice(c.name), c.by_key2);
    }
    db_signs_close();
}

// The records of system "  A" go, each printed; the others stay. Over the
// server link nothing is touched.
TEST_F(HardwareUtility, EmptyRecordsOfSystemAAreCleanedLocally) {
    const int kept = add("VIRTL SIGN", "KEPT");
    std::vector<int> empty;
    char running[4];
    std::memcpy(running, db_system_code, 4);
    std::memcpy(db_system_code, "  A", 4);  // an add stamps the running system's code
    for (const char* id : {"E1", "E2"}) empty.push_back(add("VIRTL SIGN", id));
    std::memcpy(db_system_code, running, 4);
    talvik_link_mode = 1;  // tables over the server link: nothing is touched
    EXPECT_EQ(HardwareCleanEmptyRecords(), 0);
    talvik_link_mode = 0;
    testing::internal::CaptureStdout();
    const int cleaned = HardwareCleanEmptyRecords();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(cleaned, 2);
    EXPECT_EQ(std::string(db_system_code), std::string(running));
    for (int r : empty)
        EXPECT_NE(printed.find("HardwareCleanEmptyRecords() " + std::to_string(r) + "\n"),
                  std::string::npos);
    int left = 0;
    for (int r = db_hard_start_raw(); r > 0; r = db_hard_next_raw()) ++left;
    EXPECT_EQ(left, 1);
    EXPECT_GT(db_hard_setcur(kept), 0);
}

}  // namespace
