// Look-ups of single devices in the hardware table on the SQLite engine:
// each compares whole blank-padded fields case-sensitively, refuses records
// of another installation and restores key or record only where it says so.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/link/tio.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/devices/hard_table.h"
#include "database/tables/devices/hard_utility.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "tests/database/hard_fixture.h"

namespace {

using hardtest::device;
using hardtest::HardTest;

int kind_of(const char* code) {
    return static_cast<int>(HardwareKindIndex(code));
}

class LookupTest : public HardTest {
  protected:
    void TearDown() override {
        talvik_second_remote_mode = 0;
        wtc_node_name[0] = 0;
        db_syspa_close();
        HardTest::TearDown();
    }
    std::string deviceid() const { return field(db_hard_record()->deviceid, 31); }
};

TEST_F(LookupTest, ByNodeKindAndPort) {
    const int sign = kind_of("VIRTL SIGN");
    int a1 = add({.kind = "VIRTL SIGN", .node = "alpha", .port = "01", .deviceid = "A1"});
    int a2 = add({.kind = "VIRTL SIGN", .node = "alpha", .port = "02", .deviceid = "A2"});
    int b1 = add({.kind = "VIRTL SIGN", .node = "beta", .port = "01", .deviceid = "B1"});
    add({.kind = "VIRTL PAGE", .node = "alpha", .port = "01", .deviceid = "P1"});
    add({.kind = "VIRTL SIGN", .node = "gamma", .deviceid = "X", .code = "XYZ"});

    EXPECT_EQ(db_hard_find_node_port("alpha", sign, "02"), a2);
    EXPECT_EQ(db_hard_find_node_port("alpha", sign, nullptr), a1);
    EXPECT_EQ(db_hard_find_node_port("beta", sign, "01"), b1);
    EXPECT_EQ(db_hard_find_node_port("beta", sign, "02"), 0);
    EXPECT_EQ(db_hard_find_node_port("ALPHA", sign, nullptr), 0);  // case counts
    EXPECT_EQ(db_hard_find_node_port("gamma", sign, nullptr), 0);  // other installation
    EXPECT_EQ(db_hard_find_node_port("alpha", 0, nullptr), 0);     // kind without a code
    EXPECT_EQ(db_hard_find_kind(sign), a1);
    EXPECT_EQ(db_hard_find_kind(kind_of("MOBILE APP")), 0);

    EXPECT_EQ(db_hard_find_node("beta"), b1);
    EXPECT_EQ(db_hard_find_node("alpha          "), a1);  // already padded
    EXPECT_EQ(db_hard_find_node("alph"), 0);
    EXPECT_EQ(db_hard_find_node("   "), 0);
    EXPECT_EQ(db_hard_find_node("gamma"), 0);
}

TEST_F(LookupTest, TheServerNodeStandsForTheDatabaseNode) {
    ASSERT_EQ(db_syspa_init(), 0);
    string_copy_pad(db_syspa_record()->node_name, "dbhost", 16);
    int n = add({.kind = "VIRTL SIGN", .node = "dbhost", .deviceid = "S"});
    add({.kind = "VIRTL SIGN", .node = "server__bclient", .deviceid = "T"});
    EXPECT_EQ(db_hard_find_node_port("server__bclient", 136, nullptr), n);
}

TEST_F(LookupTest, ByDeviceIdRestoringKeyAndRecord) {
    int a = add({.kind = "VIRTL SIGN", .node = "n1", .deviceid = "DEV-A"});
    int b = add({.kind = "VIRTL SIGN", .node = "n2", .deviceid = "DEV-B"});
    add({.kind = "VIRTL SIGN", .node = "n3", .deviceid = "DEV-C", .code = "XYZ"});
    db_hard_setkey(7);
    ASSERT_EQ(db_hard_setcur(a), a);

    EXPECT_EQ(db_hard_find_deviceid("DEV-B", 1), b);
    EXPECT_EQ(hard::st().key, 7);
    EXPECT_EQ(db_hard_getcur(), a);
    EXPECT_EQ(deviceid(), "DEV-A                         ");

    EXPECT_EQ(db_hard_find_deviceid("DEV-B", 0), b);
    EXPECT_EQ(hard::st().key, 7);
    EXPECT_EQ(deviceid(), "DEV-B                         ");

    EXPECT_EQ(db_hard_find_deviceid("dev-b", 0), 0);  // case counts
    EXPECT_EQ(db_hard_find_deviceid("DEV-", 0), 0);   // whole field
    EXPECT_EQ(db_hard_find_deviceid("DEV-C", 0), 0);  // other installation
    EXPECT_EQ(db_hard_find_deviceid("    ", 0), 0);
    EXPECT_EQ(db_hard_find_deviceid(nullptr, 0), 0);

    EXPECT_EQ(db_hard_locate_deviceid("DEV-A"), a);
    EXPECT_EQ(hard::st().key, 4);
    EXPECT_EQ(db_hard_locate_deviceid("DEV-B", 0), b);
}

TEST_F(LookupTest, ByOwner) {
    int live = add({.kind = "MOBILE APP", .deviceid = "M2", .owner = "1001", .epage = "prod"});
    int test = add(
        {.kind = "MOBILE APP", .deviceid = "M1", .owner = "1002", .epage = "x TestEnvironment"});
    add({.kind = "MOBILE APP", .deviceid = "M3", .owner = "1003", .epage = "TestEnvironment"});
    int after = add({.kind = "MOBILE APP", .deviceid = "M4", .owner = "1003", .epage = "ok"});
    int cam = add({.kind = "CAMERARTSP", .deviceid = "C1", .owner = "1001"});
    int player = add({.kind = "MMPCMOBILE", .deviceid = "P1", .owner = "1001"});
    ASSERT_GT(test, live);

    EXPECT_EQ(db_hard_find_mobile_app_owner("1001"), live);
    EXPECT_EQ(db_hard_find_mobile_app_owner("100"), 0);
    EXPECT_EQ(db_hard_find_mobile_app_owner(""), 0);
    EXPECT_EQ(db_hard_find_mobile_app_live("1001"), live);
    // A test app with no live app after it finds nothing; with one it yields.
    EXPECT_EQ(db_hard_find_mobile_app_live("1002"), 0);
    EXPECT_EQ(db_hard_find_mobile_app_live("1003"), after);

    char id[31] = "unchanged";
    EXPECT_EQ(db_hard_find_owner_camera("1001", id), 1);
    EXPECT_STREQ(id, "C1                            ");
    EXPECT_EQ(db_hard_getcur(), cam);
    EXPECT_EQ(db_hard_find_owner_camera("1002", nullptr), 0);
    EXPECT_EQ(db_hard_find_owner_media_player("1001", id), 1);
    EXPECT_STREQ(id, "P1                            ");
    EXPECT_EQ(db_hard_getcur(), player);
    EXPECT_EQ(db_hard_find_owner_media_player("1002", id), 0);
}

TEST_F(LookupTest, OwnersVirtualSignPrefersAnActiveOne) {
    int closed = add({.kind = "VIRTL SIGN", .deviceid = "V1", .owner = "7", .activity = 2});
    int active = add({.kind = "VIRTL SIGN", .deviceid = "V2", .owner = "7", .activity = 1});
    int lone = add({.kind = "VIRTL SIGN", .deviceid = "V3", .owner = "8", .activity = 2});
    add({.kind = "VIRTL SIGN", .deviceid = "V4", .owner = "8", .activity = 2});

    EXPECT_EQ(db_hard_find_owner_virtual_sign("7", 0), 1);
    EXPECT_EQ(db_hard_getcur(), closed);
    EXPECT_EQ(db_hard_find_owner_virtual_sign("7", 1), 1);
    EXPECT_EQ(db_hard_getcur(), active);
    // None active: the first is made current again.
    EXPECT_EQ(db_hard_find_owner_virtual_sign("8", 1), 1);
    EXPECT_EQ(db_hard_getcur(), lone);
    EXPECT_EQ(deviceid(), "V3                            ");
    EXPECT_EQ(db_hard_find_owner_virtual_sign("9", 1), 0);
}

TEST_F(LookupTest, ByAddressAndPhone) {
    int mail = add({.kind = "EMAIL IN S", .deviceid = "E1", .epage = "alerts@example.com"});
    int ip = add({.kind = "IP SPEAKER", .deviceid = "S1", .ip = "10.0.0.5"});
    int line = add({.kind = "DIRECTLINE", .deviceid = "D1", .phone = "5551234"});
    int sip = add({.kind = "SIP IP    ", .deviceid = "D2", .phone = "5559999"});
    int tag = add({.kind = "SONITORTAG", .deviceid = "T1", .epage = "tag42"});
    int upper = add({.kind = "SONITORTAG", .deviceid = "T2", .epage = "TAGUP"});

    EXPECT_EQ(db_hard_find_epage("alerts@example.com"), mail);
    EXPECT_EQ(db_hard_find_epage("Alerts@example.com"), 0);
    EXPECT_EQ(db_hard_find_epage("alerts@example"), 0);
    EXPECT_EQ(db_hard_find_ip("10.0.0.5"), ip);
    EXPECT_EQ(db_hard_find_ip("10.0.0.50"), 0);
    EXPECT_EQ(db_hard_find_ip(""), 0);
    EXPECT_EQ(db_hard_find_direct_line("5551234"), line);
    EXPECT_EQ(db_hard_find_direct_line("5559999"), 0);  // a SIP phone, not a direct line
    EXPECT_EQ(db_hard_find_sip_phone("5559999"), sip);
    EXPECT_EQ(db_hard_find_sip_phone(" "), 0);
    // Tags: as given, then lower case, then upper case.
    EXPECT_EQ(db_hard_find_sonitor_tag("tag42"), tag);
    EXPECT_EQ(db_hard_find_sonitor_tag("TAG42"), tag);
    EXPECT_EQ(db_hard_find_sonitor_tag("tagup"), upper);
    EXPECT_EQ(db_hard_find_sonitor_tag("tag4"), 0);
}

TEST_F(LookupTest, ByRegistrationAddressOnlyOnTheLocalTables) {
    add({.kind = "VIRTL SIGN", .deviceid = "R1", .client_ip = "10.1.1.1"});
    EXPECT_EQ(db_hard_find_client_ip("10.1.1.1", 136), 1);
    EXPECT_EQ(db_hard_find_client_ip("10.1.1.1", kind_of("VIRTL PAGE")), 0);
    EXPECT_EQ(db_hard_find_client_ip("10.1.1.2", 136), 0);
    // Over the link the address never arrives: no record can be trusted.
    talvik_link_mode = 2;
    EXPECT_EQ(db_hard_find_client_ip("10.1.1.1", 136), 0);
}

TEST_F(LookupTest, NothingIsFoundWhenTheRecordReachedCannotBeTrusted) {
    add({.kind = "VIRTL SIGN", .node = "n1", .deviceid = "A"});
    talvik_second_remote_mode = 1;
    EXPECT_EQ(db_hard_find_node("n1"), 0);
    EXPECT_EQ(db_hard_find_deviceid("A", 0), 0);
    EXPECT_EQ(db_hard_find_pager_name(""), 0);
    EXPECT_EQ(db_hard_get_transmitter("A", nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                      nullptr),
              0);
}

TEST_F(LookupTest, ByPagerName) {
    int pg = add({.kind = "PAGER     ",
                  .port = "03",
                  .deviceid = "P",
                  .owner = "2000",
                  .pager_name = "PAGER1"});
    add({.kind = "PAGER     ", .port = "04", .deviceid = "Q", .pager_name = "PAGER2"});
    int tx =
        add({.kind = "POCSAG TRN", .node = "n1", .port = "03", .deviceid = "TX", .address = "x1F"});
    add({.kind = "POCSAG TRN", .port = "05", .deviceid = "TY", .code = "XYZ"});
    add({.kind = "PAGER     ", .port = "05", .deviceid = "R", .pager_name = "PAGER3"});
    ASSERT_GT(tx, pg);

    db_hard_setkey(4);
    EXPECT_EQ(db_hard_find_pager_name("PAGER1"), 1);
    EXPECT_EQ(db_hard_getcur(), pg);
    EXPECT_EQ(hard::st().key, 4);
    EXPECT_EQ(db_hard_find_pager_name("PAGER"), 0);
    EXPECT_EQ(db_hard_find_pager_name("pager1"), 0);
    EXPECT_STREQ(db_hard_pager_kind("PAGER2"), "PAGER     ");
    EXPECT_STREQ(db_hard_pager_kind("NONE"), "");

    char owner[11] = "";
    EXPECT_EQ(db_hard_check_owner("3000", "PAGER1", owner), 1);
    EXPECT_STREQ(owner, "2000      ");
    EXPECT_EQ(db_hard_check_owner("2000", "PAGER1", owner), 0);
    EXPECT_EQ(db_hard_check_owner("3000", "PAGER2", owner), 0);  // no owner

    EXPECT_EQ(db_hard_pager_port_has_transmitter("PAGER1"), 1);
    EXPECT_EQ(db_hard_pager_port_has_transmitter("PAGER2"), 0);
    EXPECT_EQ(db_hard_pager_port_has_transmitter("PAGER3"), 0);  // other installation's
}

TEST_F(LookupTest, TransmitterOfAPagerRestoresKeyAndRecord) {
    int pager = add({.kind = "PAGER     ", .deviceid = "PG"});
    _hard* r = db_hard_record();
    std::memset(r, 0, sizeof *r);
    string_copy_pad(r->device_type, "JTECH TRN ", 11);
    string_copy_pad(r->deviceid, "TX-1", 31);
    string_copy_pad(r->node_name, "txnode", 16);
    string_copy_max(r->comm_port, "07", 3);
    string_copy_pad(r->pager_phone, "5550000", 11);
    string_copy_pad(r->terminal_server_ip, "10.9.9.9", 16);
    string_copy_max(r->terminal_server_port, "4001", 6);
    r->winclient = 1;
    int tx = db_hard_add();
    ASSERT_GT(tx, 0);
    db_hard_setkey(2);
    ASSERT_EQ(db_hard_setcur(pager), pager);

    char node[16] = "", phone[11] = "", ip[16] = "", port_text[6] = "";
    int win = -1, port = -1, recno = -1;
    EXPECT_EQ(db_hard_get_transmitter("TX-1", node, &win, &port, &recno, 0, phone, ip, port_text),
              kind_of("JTECH TRN "));
    EXPECT_STREQ(node, "txnode         ");
    EXPECT_EQ(win, 1);
    EXPECT_EQ(port, 7);
    EXPECT_EQ(recno, tx);
    EXPECT_STREQ(phone, "5550000   ");
    EXPECT_STREQ(ip, "10.9.9.9       ");
    EXPECT_STREQ(port_text, "4001");
    EXPECT_EQ(hard::st().key, 2);
    EXPECT_EQ(db_hard_getcur(), pager);
    EXPECT_EQ(deviceid(), "PG                            ");

    // Skipping the address leaves those outputs alone; a pager is no transmitter.
    ip[0] = 0;
    EXPECT_GT(db_hard_get_transmitter("TX-1", node, &win, &port, &recno, 1, phone, ip, port_text),
              0);
    EXPECT_STREQ(ip, "");
    recno = -1;
    EXPECT_EQ(db_hard_get_transmitter("PG", node, &win, &port, &recno, 0, phone, ip, port_text), 0);
    EXPECT_EQ(recno, -1);
    EXPECT_EQ(db_hard_get_transmitter("", node, &win, &port, &recno, 0, phone, ip, port_text), 0);
    EXPECT_EQ(db_hard_getcur(), pager);
}

TEST_F(LookupTest, ThisNodesDevices) {
    string_copy_pad(wtc_node_name, "here", sizeof wtc_node_name);
    add({.kind = "EMAIL IN S",
         .node = "here",
         .port = "  ",
         .deviceid = "E1",
         .epage = "news@example.com"});
    int hb = add({.kind = "EMAIL IN S",
                  .node = "here",
                  .port = "  ",
                  .deviceid = "E2",
                  .epage = "alarm@HallBeck.example"});
    add({.kind = "EMAIL IN S",
         .node = "there",
         .port = "  ",
         .deviceid = "E3",
         .epage = "x@hallbeck.example"});
    int si = add({.kind = "SOUNDINTEL", .node = "here", .port = "01", .deviceid = "S1"});
    int dial = add({.kind = "DIAL OUT  ", .node = "here", .port = "12", .deviceid = "D1"});

    EXPECT_EQ(db_hard_find_hallbeck_email(), hb);
    EXPECT_EQ(db_hard_find_soundintel(), si);
    EXPECT_EQ(db_hard_find_dial_out_port("PORT12"), 1);
    EXPECT_EQ(db_hard_getcur(), dial);
    EXPECT_EQ(db_hard_find_dial_out_port("PORT3"), 0);
    EXPECT_EQ(db_hard_find_dial_out_port("CO"), 0);
    string_copy_pad(wtc_node_name, "there", sizeof wtc_node_name);
    EXPECT_EQ(db_hard_find_soundintel(), 0);
    EXPECT_EQ(db_hard_find_dial_out_port("PORT12"), 0);
}

TEST_F(LookupTest, NarrowestIpRangeGroup) {
    add({.kind = "IP RANGE  ", .deviceid = "WIDE", .epage = "10.1.255.255", .ip = "10.1.0.0"});
    int narrow =
        add({.kind = "IP RANGE  ", .deviceid = "NARROW", .epage = "10.1.1.255", .ip = "10.1.1.0"});
    add({.kind = "IP RANGE  ", .deviceid = "OTHER", .epage = "10.2.1.255", .ip = "10.2.1.0"});
    add({.kind = "IP RANGE  ",
         .deviceid = "FOREIGN",
         .epage = "10.1.1.7",
         .ip = "10.1.1.3",
         .code = "XYZ"});
    EXPECT_EQ(db_hard_find_ip_range("10.1.1.5"), 1);
    EXPECT_EQ(db_hard_getcur(), narrow);
    EXPECT_EQ(deviceid(), "NARROW                        ");
    EXPECT_EQ(db_hard_find_ip_range("10.1.2.5"), 1);
    EXPECT_EQ(deviceid(), "WIDE                          ");
    EXPECT_EQ(db_hard_find_ip_range("10.3.0.1"), 0);
}

// The server's look-ups by telephone, e-page and camera list over one device
// list: each compares its fields whole (the short TOA form its first seven
// characters), wants its kind, and refuses another installation's record.
TEST_F(LookupTest, ServerLookUpsOverOneDeviceList) {
    const int door_camera =
        add({.kind = "CAM AIPHO ", .deviceid = "CAM PORTE", .phone = "5550101"});
    add({.kind = "CAM AIPHO ", .deviceid = "CAM ELSEWHERE", .phone = "5550202", .code = "XYZ"});
    add({.kind = "SIP IP    ", .deviceid = "SIP DESK", .phone = "5550303"});
    add({.kind = "TOA N8000 ", .deviceid = "TOA GATE", .epage = "toa-gate-1@site"});
    add({.kind = "DOOR OPEN ", .deviceid = "DOOR", .epage = "gate-2"});
    const int ptz = add({.kind = "CAMERARTSP",
                         .deviceid = "PTZ HALL",
                         .epage = "rtsp://cam.example/ptz1",
                         .camera_control = "LOBBY PRESETS"});
    add({.kind = "CAMERARTSP",
         .deviceid = "PTZ FOREIGN",
         .epage = "rtsp://cam.example/ptz9",
         .code = "XYZ",
         .camera_control = "LOBBY PRESETS"});
    const struct {
        const char* what;
        int (*look)(const char*, const char*);
        const char* first;
        const char* second;
        int answer;
    } cases[] = {
        {"camera by phone", [](const char* p, const char*) { return HardwareFindAiphoneCamera(p); },
         "5550101", nullptr, door_camera},
        {"another installation's camera",
         [](const char* p, const char*) { return HardwareFindAiphoneCamera(p); }, "5550202",
         nullptr, 0},
        {"a SIP phone is no camera",
         [](const char* p, const char*) { return HardwareFindAiphoneCamera(p); }, "5550303",
         nullptr, 0},
        {"a part of the number",
         [](const char* p, const char*) { return HardwareFindAiphoneCamera(p); }, "555010", nullptr,
         0},
        {"TOA by its whole e-page",
         [](const char* t, const char*) { return HardwareIsTOAEpage(t); }, "toa-gate-1@site",
         nullptr, 1},
        {"TOA by a part, long form",
         [](const char* t, const char*) { return HardwareIsTOAEpage(t); }, "toa-gate", nullptr, 0},
        {"TOA by a part, short form",
         [](const char* t, const char*) { return HardwareIsTOAEpageShort(t); }, "toa-gate-9",
         nullptr, 1},
        {"TOA short form, too short a text",
         [](const char* t, const char*) { return HardwareIsTOAEpageShort(t); }, "toa", nullptr, 0},
        {"an e-page of another kind",
         [](const char* t, const char*) { return HardwareIsTOAEpage(t); }, "gate-2", nullptr, 0},
        {"camera by e-page and list", HardwareFindByEpageAndControlList, "LOBBY PRESETS",
         "rtsp://cam.example/ptz1", ptz},
        {"another list", HardwareFindByEpageAndControlList, "GYM PRESETS",
         "rtsp://cam.example/ptz1", 0},
        {"another e-page", HardwareFindByEpageAndControlList, "LOBBY PRESETS",
         "rtsp://cam.example/ptz2", 0},
        {"another installation's camera by list", HardwareFindByEpageAndControlList,
         "LOBBY PRESETS", "rtsp://cam.example/ptz9", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.look(c.first, c.second), c.answer);
        if (c.answer > 1) {
            EXPECT_EQ(db_hard_getcur(), c.answer);
        }
    }
}

// The current record's kind against ranges of the kind table, and the small
// kind tests and utilities, each on its whole text.
TEST_F(LookupTest, KindRangesAndSmallUtilities) {
    const int sign = kind_of("VIRTL SIGN");
    ASSERT_GT(add({.kind = "VIRTL SIGN", .deviceid = "DESK"}), 0);
    const struct {
        int first, end, in;
    } ranges[] = {{sign, sign + 1, 1}, {sign - 5, sign, 0}, {sign + 1, sign + 50, 0},
                  {-5, sign + 1, 1},   {0, 100000, 1},      {sign, sign, 0}};
    for (const auto& r : ranges)
        EXPECT_EQ(HardwareKindInRange(r.first, r.end), r.in) << r.first << ".." << r.end;

    const struct {
        int (*test)(const char*);
        const char* code;
        int is;
    } kinds_of[] = {
        {HardwareIsMutualink, "MUTUALINK ", 1},
        {HardwareIsMutualink, "MUTUALINK", 0},
        {HardwareIsMutualink, "mutualink ", 0},
        {HardwareIsMutualink, nullptr, 0},
        {HardwareIsDigitalDisplaySign, "DDSBS15 SN", 1},
        {HardwareIsDigitalDisplaySign, "DDSBS20 SN", 1},
        {HardwareIsDigitalDisplaySign, "DDSBS25 SN", 0},
        {HardwareIsDigitalDisplaySign, "DDSBS15", 0},
        {HardwareIsDigitalDisplaySign, nullptr, 0},
    };
    for (const auto& k : kinds_of) EXPECT_EQ(k.test(k.code), k.is) << (k.code ? k.code : "(null)");

    EXPECT_EQ(HardwareDefaultFour(0), 4);
    EXPECT_EQ(HardwareDefaultFour(7), 7);
    EXPECT_EQ(HardwareDefaultFour(-1), -1);
    char text[8] = "kept";
    HardwareEmptyText(text, 0);  // no room: left alone
    EXPECT_STREQ(text, "kept");
    HardwareEmptyText(text, int(sizeof text));
    EXPECT_STREQ(text, "");
    HardwareEmptyText(nullptr, 8);
}

TEST_F(LookupTest, VoiceLine) {
    EXPECT_EQ(HardwareHasVoiceLine(), 0);
    add({.kind = "VIRTL SIGN", .deviceid = "V"});
    EXPECT_EQ(HardwareHasVoiceLine(), 0);
    add({.kind = "DAH TRUNK ", .deviceid = "T"});
    EXPECT_EQ(HardwareHasVoiceLine(), 1);
}

}  // namespace
