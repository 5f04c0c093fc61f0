// Sign clock frames and the device information screen, by hand from the
// frame rules: the four Adaptive clock frames, the hour offset, the Phoenix
// and markup forms, and the identity and visual-group screens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database/records/list_record.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/list.h"
#include "drivers/signs/alpha_sign.h"
#include "drivers/signs/phoenix_sign.h"
#include "engine/hardware/hardware_list.h"
#include "engine/sign/device_info_screen.h"
#include "engine/sign/sign_clock.h"
#include "engine/state/sign_text_run.h"
#include "engine/sign/sign_format.h"
#include "engine/state/device_drivers.h"
#include "engine/state/sign_text_items.h"
#include "engine/text/sign_buffers.h"
#include "foundation/datetime.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"

namespace {

using devicetest::calls_of;
using std::string;

const string SOH = "\x01", STX = "\x02", EOT = "\x04";

class SignClock : public devicetest::DeviceTest {
  protected:
    _hardware* sign(const char* kind, int number = 7) {
        _hardware* d = add(devicetest::record(kind, "ROOM101", "CLOCK"), number);
        d->device_address = 1;
        std::strcpy(d->date_yymmdd, "261214");  // a Monday
        std::strcpy(d->date_yyyymmdd, "20261214");
        return d;
    }
    // The time-of-day frame of an Adaptive sign set to `seconds`.
    string time_frame(_hardware* d, long seconds) {
        devicetest::drivers().calls.clear();
        set_board_time(d, seconds);
        const auto frames = calls_of("banb");
        return frames.size() == 4 ? frames[2] : "";
    }
};

TEST_F(SignClock, FourAdaptiveFrames) {
    _hardware* d = sign("BETA-BRITE");
    d->clock_format = 1;
    d->update = 1;
    set_board_time(d, 12 * 3600 + 30 * 60);
    const auto frames = calls_of("banb");
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], SOH + "Z01" + STX + "E&2" + EOT);  // Monday is day 2
    EXPECT_EQ(frames[1], SOH + "Z01" + STX + "E'M" + EOT);
    EXPECT_EQ(frames[2], SOH + "Z01" + STX + "E 1230" + EOT);
    EXPECT_EQ(frames[3], SOH + "Z01" + STX + "E;121426" + EOT);
    EXPECT_EQ(d->update, 1);  // kept
    d->clock_format = 0;
    devicetest::drivers().calls.clear();
    set_board_time(d, 0);
    EXPECT_EQ(calls_of("banb").at(1), SOH + "Z01" + STX + "E'S" + EOT);
    // An A-Series sign takes seconds too.
    EXPECT_EQ(time_frame(sign("ASERIES   ", 8), 45296), SOH + "Z01" + STX + "E 123456" + EOT);
}

TEST_F(SignClock, EmptyDatesAreToday) {
    platform::clock_set_fake(1700000000);
    _hardware* d = sign("BETA-BRITE");
    d->date_yymmdd[0] = d->date_yyyymmdd[0] = '\0';
    set_board_time(d, 0);
    char today[8];
    datetime_format_today(today, "YYMMDD");
    const string t = today;
    EXPECT_STREQ(d->date_yymmdd, today);
    EXPECT_EQ(calls_of("banb").at(3),
              SOH + "Z01" + STX + "E;" + t.substr(2, 2) + t.substr(4, 2) + t.substr(0, 2) + EOT);
    // get_time_of_day stores the same date and gives the seconds of the clock.
    _hardware* other = sign("BETA-BRITE", 8);
    other->date_yymmdd[0] = '\0';
    char hhmmss[8];
    datetime_format_now(hhmmss, "HHMMSS");
    EXPECT_EQ(get_time_of_day(other), std::atol(string(hhmmss, 2).c_str()) * 3600 +
                                          std::atol(string(hhmmss + 2, 2).c_str()) * 60 +
                                          std::atol(hhmmss + 4));
    EXPECT_STREQ(other->date_yymmdd, today);
}

TEST_F(SignClock, HourOffsetsRoundToWholeHours) {
    _hardware* d = sign("ALPHA4080C");
    const struct {
        long offset, time;
        const char* shown;
    } cases[] = {
        {86400, 43200, "1200"},                         // no offset
        {5400, 43200, "1400"},                          // 1.5 h counts as 2 h
        {-5400, 43200, "1000"}, {-3600, 1800, "2330"},  // 00:30 wraps to the day before
        {3600, 84600, "0030"},
    };
    for (const auto& c : cases) {
        d->hour_offset = int(c.offset);
        EXPECT_EQ(time_frame(d, c.time), SOH + "Z01" + STX + "E " + c.shown + EOT) << c.offset;
    }
}

// A sign whose hour offset moves its time past midnight shows the weekday
// and date of its own time: the day before or after the server's, across a
// month's and a year's end; an offset that stays within the day keeps them.
// The device's own date texts stay the server's.
TEST_F(SignClock, AnOffsetPastMidnightMovesTheSignsDayAndDate) {
    const struct {
        const char* today;  // YYYYMMDD, the server's
        long offset, time;
        const char *shown, *weekday, *date;  // the sign's time, day frame, MMDDYY
    } cases[] = {
        {"20261214", -3600, 1800, "2330", "E&1", "E;121326"},   // Monday 00:30: Sunday
        {"20261214", 3600, 84600, "0030", "E&3", "E;121526"},   // Monday 23:30: Tuesday
        {"20261214", -5400, 43200, "1000", "E&2", "E;121426"},  // within the day
        {"20261231", 7200, 82800, "0100", "E&6", "E;010127"},   // Thursday: Friday, a new year
        {"20270301", -18000, 3600, "2000", "E&1", "E;022827"},  // Monday: Sunday, February
        {"20261214", 86400, 1800, "0030", "E&2", "E;121426"},   // no offset
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(string(c.today) + " " + std::to_string(c.offset));
        _hardware* d = sign("ALPHA4080C");
        std::strcpy(d->date_yymmdd, c.today + 2);
        std::strcpy(d->date_yyyymmdd, c.today);
        d->hour_offset = int(c.offset);
        devicetest::drivers().calls.clear();
        set_board_time(d, c.time);
        const auto frames = calls_of("banb");
        ASSERT_EQ(frames.size(), 4u);
        EXPECT_EQ(frames[0], SOH + "Z01" + STX + c.weekday + EOT);
        EXPECT_EQ(frames[2], SOH + "Z01" + STX + "E " + c.shown + EOT);
        EXPECT_EQ(frames[3], SOH + "Z01" + STX + c.date + EOT);
        EXPECT_STREQ(d->date_yyyymmdd, c.today);
        // The markup clock of a text sign carries the same date.
        _hardware* text = sign(" HX       ", 8);
        std::strcpy(text->date_yymmdd, c.today + 2);
        std::strcpy(text->date_yyyymmdd, c.today);
        text->hour_offset = int(c.offset);
        devicetest::drivers().calls.clear();
        set_board_time(text, c.time);
        const string yyyymmdd = "20" + string(c.date + 6, 2) + string(c.date + 2, 4);
        ASSERT_EQ(calls_of("node").size(), 1u);
        EXPECT_EQ(calls_of("node")[0].substr(calls_of("node")[0].size() - 8), yyyymmdd);
        banner_free_hardware();
    }
}

TEST_F(SignClock, RouteFiveAndOtherFamilies) {
    _hardware* beta = sign("BETA-BRITE", 1);
    beta->device_route = 5;
    set_board_time(beta, 3600);
    EXPECT_TRUE(calls_of("banb").empty());
    EXPECT_TRUE(enginetest::logged("set_board_time() CLOCK"));
    EXPECT_TRUE(enginetest::logged(" unsupported"));

    set_board_time(sign("PHOENX3035", 2), 13 * 3600 + 5 * 60);
    ASSERT_EQ(calls_of("phoenix").size(), 1u);
    EXPECT_EQ(calls_of("phoenix")[0],
              "\xbe"
              "3"
              "2612141305"
              "00"
              "\xbf\xb1");

    set_board_time(sign(" HX       ", 3), 13 * 3600 + 5 * 60);
    ASSERT_EQ(calls_of("node").size(), 1u);
    EXPECT_EQ(calls_of("node")[0], "\x1bT01:05 pm,1305,20261214");

    set_board_time(sign("ALPHACLOCK", 4), 13 * 3600);
    ASSERT_EQ(calls_of("banb").size(), 1u);
    EXPECT_EQ(calls_of("banb")[0], SOH + "Z01" + STX + "E 1300" + EOT);

    set_board_time(sign("MMVANTREL ", 5), 0);  // a ticker: no clock
    EXPECT_EQ(devicetest::drivers().calls.size(), 3u);
    banner_board_time_due[0] = banner_board_time_due[1] = 99;
    set_board_time_reset();
    EXPECT_EQ(banner_board_time_due[0] + banner_board_time_due[1], 0);
}

class DeviceInfo : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        configure("LISTISAM /home/tollgar/database/listisam\n");
        ASSERT_EQ(db_list_init(), 0);
        std::memset(db_bann_record(), 0, sizeof(_bann));
    }
    void TearDown() override {
        db_list_close();
        DeviceTest::TearDown();
    }
    // A BetaBrite sign whose hardware record is in the table.
    _hardware* sign(const char* ts_ip = "", const char* ts_port = "") {
        _hard rec = devicetest::record("BETA-BRITE", "ROOM101", "LOBBY");
        std::memcpy(rec.atch_dev_adr, "05 ", 4);
        devicetest::put(rec.terminal_server_ip, int(sizeof rec.terminal_server_ip), ts_ip);
        devicetest::put(rec.terminal_server_port, int(sizeof rec.terminal_server_port), ts_port);
        *db_hard_record() = rec;
        const int r = db_hard_add();
        EXPECT_GT(r, 0);
        return add(rec, r);
    }
    static int group(const char* name) {
        _list* l = db_list_record();
        std::memset(l, 0, sizeof *l);
        std::memcpy(l->res_id, "ABC", 4);
        l->dls_kind = 1;
        devicetest::put(l->dls_name, int(sizeof l->dls_name), name);
        const int r = db_list_add();
        EXPECT_GT(r, 0);
        return r;
    }
    static string adaptive_text() {
        // As the family is handed it; behind the head, prologue and font
        // codes: from the red code on.
        sign_text_run_encode_all();
        const string a = adaptive_sign_buffer();
        return a.substr(
            a.find("\x1c"
                   "1"));
    }
};

TEST_F(DeviceInfo, IdentityScreen) {
    EXPECT_EQ(BannerDeviceInfoScreen(sign(), 1), 0);
    EXPECT_EQ(adaptive_text(),
              "\x1c"
              "1Node:ROOM101,Type:BETA-BRITE,ID:LOBBY,Dev Addr:05,Port:00 " +
                  EOT);
    EXPECT_NE(string(sign_text_buffers().markup)
                  .find("\x1b"
                        "CRNode:ROOM101,"),
              string::npos);

    EXPECT_EQ(BannerDeviceInfoScreen(sign("10.1.2.3", "2101"), 1), 0);
    EXPECT_EQ(adaptive_text(),
              "\x1c"
              "1Node:ROOM101,Type:BETA-BRITE,ID:LOBBY,Dev Addr:05,Port:00 "
              "IP:10.1.2.3,2101 " +
                  EOT);
}

TEST_F(DeviceInfo, VisualGroupScreenShowsTwelveNames) {
    _hardware* d = sign();
    char name[8];
    for (int i = 0; i < 12; ++i) {
        std::snprintf(name, sizeof name, "G%02d", i + 1);
        d->groups[i < 10 ? 0 : 1][i < 10 ? i : i - 10] = group(name);
    }
    d->groups[0][3] = 9999;  // a missing list record: skipped, no comma
    d->groups[1][2] = group("G13");
    d->groups[1][3] = group("G14");
    d->groups[1][4] = group("G15");
    EXPECT_EQ(BannerDeviceInfoScreen(d, 0), 0);
    EXPECT_EQ(adaptive_text(),
              "\x1c"
              "1Visual Groups:"
              "\x1c"
              "3G01\x1c"
              "3,G02\x1c"
              "3,G03\x1c"
              "3,G05\x1c"
              "3,G06"
              "\x1c"
              "3,G07\x1c"
              "3,G08\x1c"
              "3,G09\x1c"
              "3,G10\x1c"
              "3,G11"
              "\x1c"
              "3,G12\x1c"
              "3,G13" +
                  EOT);
    EXPECT_NE(string(betabrite_sign_buffer())
                  .find("\x1c"
                        "8,G02"),
              string::npos);
}

// A group's name with a letter beyond ASCII (the records' Windows-1252): the
// Alpha and BetaBrite screens write it in their codes, the Phoenix screens
// as the nearest ASCII letter, never as the byte itself.
TEST_F(DeviceInfo, AGroupNameBeyondAsciiIsWrittenInEachSignsCodes) {
    _hardware* d = sign();
    d->groups[0][0] = group("\xC9TAGE 2");
    EXPECT_EQ(BannerDeviceInfoScreen(d, 0), 0);
    sign_text_run_encode_all();
    for (const string& text : {string(adaptive_sign_buffer()), string(betabrite_sign_buffer())}) {
        SCOPED_TRACE(text);
        for (unsigned char c : text) EXPECT_LT(c, 0x80);
    }
    EXPECT_NE(string(adaptive_sign_buffer()).find("\x1c" "3\x08" "0TAGE 2"), string::npos);
    EXPECT_NE(string(betabrite_sign_buffer()).find("\x1c" "8\x08" "0TAGE 2"), string::npos);
    // Phoenix pairs: amber (no background), then the letter.
    for (const string& text : {string(phoenix_sign_text()), string(phoenix5010_sign_text())})
        EXPECT_NE(text.find("\x03" "E\x03" "T\x03" "A\x03" "G\x03" "E"), string::npos) << text;
}

// A family the engine knows nothing of, registered as the only row, gets the
// screen of groups as neutral items through its encoder: the font, the
// heading in red, each name in amber, the end, each with the background.
std::vector<string> g_screen_items;

int any_kind(int) {
    return 1;
}

void record_screen(const SignTextItems& items) {
    for (const SignTextItem& it : items)
        if (it.kind == SignItem::Screen)
            g_screen_items.push_back("screen " + string(1, char(it.font)));
        else if (it.kind == SignItem::ScreenText)
            g_screen_items.push_back((it.flag ? "amber " : "red ") + it.text + " " +
                                     char(it.value));
        else if (it.kind == SignItem::ScreenEnd)
            g_screen_items.push_back(string("end ") + char(it.value));
}

TEST_F(DeviceInfo, AFamilyOfItsOwnGetsTheScreenThroughItsEncoder) {
    static const SignFamily row{any_kind, nullptr, nullptr, 0, nullptr, record_screen};
    _hardware* d = sign();
    d->groups[0][0] = group("G01");
    d->groups[0][1] = group("G02");
    sign_families_register(&row, 1);
    g_screen_items.clear();
    db_bann_record()->dbn_num_1164 = '5';
    db_bann_record()->dbn_opt_1436[4] = 'B';
    EXPECT_EQ(BannerDeviceInfoScreen(d, 0), 0);
    sign_text_run_encode_all();  // as when the sign is handed its text
    EXPECT_EQ(g_screen_items, (std::vector<string>{"screen 5", "red Visual Groups: B",
                                                   "amber G01 B", "amber ,G02 B", "end B"}));
    // The engine's own markup follows the same items.
    EXPECT_NE(string(sign_text_buffers().markup)
                  .find("\x1b"
                        "F5\x1b"
                        "CRVisual Groups:\x1b"
                        "CAG01\x1b"
                        "CA,G02"),
              string::npos)
        << sign_text_buffers().markup;
}

}  // namespace
