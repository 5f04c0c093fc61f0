// Tests of the record-folder side files over real files under a private
// root: the Sonitor location files (add, duplicate, remove the middle line,
// line ends in values), held alarms with the real hardware look-up, the
// mobile flag, corner points, the console PIN, the SNPP company file, the
// "CI" map import as a real work-queue record, and names that would leave
// their folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/company.h"
#include "messages/message_form.h"
#include "messages/side_files.h"
#include "tests/messages/side_tables_fixture.h"

namespace {

using flowtest::exists;
using flowtest::read_file;
using flowtest::write_file;

class SideFilesTest : public sidetest::SideTablesTest {
  protected:
    void SetUp() override {
        SideTablesTest::SetUp();
        // The private root lives as long as the suite: start without side files.
        for (const char* folder : {"home/tollgar/record", "home/tollgar/update", "etc/tollgar"})
            std::filesystem::remove_all(dbtest::root().file(folder));
        listtest::make_dir("home/tollgar/record/Users");
        listtest::make_dir("home/tollgar/update");
        listtest::make_dir("etc/tollgar");
    }
    static const char* kSonitor;
};
const char* SideFilesTest::kSonitor = "/home/tollgar/record/sonitor.lt.WARD 3.txt";

TEST_F(SideFilesTest, SonitorLocationLines) {
    EXPECT_EQ(BannerSonitorLocationFile(0, "  101", "WARD 3  ", "A1", nullptr, 0), 0);
    EXPECT_EQ(BannerSonitorLocationFile(0, "102", "WARD 3", "B2", nullptr, 0), 0);
    EXPECT_EQ(BannerSonitorLocationFile(0, "103", "WARD 3", "C3", nullptr, 0), 0);
    EXPECT_EQ(read_file(kSonitor), "101:A1\n102:B2\n103:C3\n");
    // A key already present leaves the file unchanged.
    EXPECT_EQ(BannerSonitorLocationFile(0, "999", "WARD 3", "B2", nullptr, 0), 0);
    EXPECT_EQ(BannerSonitorLocationFile(6, "", "WARD 3", "", nullptr, 0), 3);
    EXPECT_EQ(BannerSonitorLocationFile(3, "", "WARD 3", "B2", nullptr, 0), 0);
    EXPECT_EQ(read_file(kSonitor), "101:A1\n103:C3\n");
    char buffer[100];
    EXPECT_EQ(BannerSonitorLocationFile(1, "", "WARD 3", "", buffer, sizeof buffer), 14);
    EXPECT_STREQ(buffer, "101:A1\n103:C3\n");
}

TEST_F(SideFilesTest, LineEndsInValuesAddNoLinesAndNamesStayInTheirFolder) {
    EXPECT_EQ(BannerSonitorLocationFile(0, "1\n2:EVIL\r", "WARD 3", "K\n9", nullptr, 0), 0);
    EXPECT_EQ(read_file(kSonitor), "12:EVIL:K9\n");
    for (const char* location : {"../../etc/passwd", "a/b", ".."})
        EXPECT_EQ(BannerSonitorLocationFile(0, "1", location, "K", nullptr, 0), -1) << location;
    EXPECT_EQ(BannerSonitorHoldAlarm(0, "TEXT", "../x"), -1);
    EXPECT_FALSE(exists("/home/tollgar/record/x.txt"));
}

TEST_F(SideFilesTest, HeldAlarmsFindTheTransmitterAndGoInAnyCase) {
    const int transmitter = add_device("SONITORLT", "LT-1", "ROOM 12 DOOR");
    add_device("SONITORTAG", "TAG-1", "ROOM 13 DOOR");
    const std::string held = "/home/tollgar/record/Users/sonitor.hold.lt.alarm.NORTH.txt";
    EXPECT_EQ(BannerSonitorHoldAlarm(0, "ROOM 12 DOOR", "NORTH   "), 0);
    EXPECT_EQ(read_file(held), "ROOM 12 DOOR");
    EXPECT_EQ(BannerSonitorHoldAlarm(1, "", "NORTH"), transmitter);
    EXPECT_FALSE(exists(held));
    // A tag is no location transmitter: no match, and the file goes all the same.
    EXPECT_EQ(BannerSonitorHoldAlarm(0, "ROOM 13 DOOR", "NORTH"), 0);
    EXPECT_EQ(BannerSonitorHoldAlarm(1, "", "NORTH"), 0);
    EXPECT_FALSE(exists(held));
}

TEST_F(SideFilesTest, MobileFlagMenusAndCornerPoints) {
    EXPECT_EQ(BannerNewMobileLocationFlag(0), 0);
    EXPECT_EQ(BannerNewMobileLocationFlag(1), 1);
    EXPECT_EQ(BannerNewMobileLocationFlag(1), -1);
    TimeShareSetName("ACME");
    char path[200];
    BannerOrbitonMenuActivePath(path, sizeof path, 4, 7);
    EXPECT_STREQ(path, "/home/tollgar/record/OrbitonMenuActive.ACME.4.7.txt");
    BannerMobileMenuActivePath(path, sizeof path, 1, 2);
    EXPECT_STREQ(path, "/home/tollgar/record/MobileMenuActive.ACME.1.2.txt");
    char tl[20] = "10,20", tr[20] = "30,20", bl[20] = "10,40", br[20] = "30,40";
    BannerOrbitonCornerPoints(0, 9, tl, 20, tr, 20, bl, 20, br, 20);
    EXPECT_EQ(read_file("/home/tollgar/record/Orbiton.point.ACME.bottom.right.9.txt"), "30,40");
    char a[20] = "x", b[20] = "x", c[20] = "x", d[20] = "x";
    BannerOrbitonCornerPoints(1, 9, a, 20, b, 20, c, 20, d, 20);
    EXPECT_STREQ(a, "10,20");
    EXPECT_STREQ(d, "30,40");
    BannerOrbitonCornerPoints(1, 0, a, 20, b, 20, c, 20, d, 20);
    for (const char* s : {a, b, c, d}) EXPECT_STREQ(s, "");
}

TEST_F(SideFilesTest, ConsolePinWritesTheTextOnly) {
    char pin[40] = "4321";
    std::memcpy(pin + 5, "SECRET", 6);  // bytes after the text's end
    EXPECT_EQ(BannerOrbitonLoggedInPin(pin, sizeof pin, 2), 0);
    EXPECT_EQ(read_file("/etc/tollgar/ocu_logged_in_pin"), "4321");
    char back[40];
    EXPECT_EQ(BannerOrbitonLoggedInPin(back, sizeof back, 1), 4);
    EXPECT_STREQ(back, "4321");
}

TEST_F(SideFilesTest, SnppCompanyFile) {
    message_fields m;
    m.directory = "SYSTEM.SNPP INPUT";
    m.name = "PAGER IN";
    add_record(m);
    EXPECT_EQ(BannerSnppMessageCompany(0), 0);  // no company: nothing
    EXPECT_FALSE(exists("/home/tollgar/record/Users/messagename.PAGER IN"));
    TimeShareSetName("ACME");
    EXPECT_EQ(BannerSnppMessageCompany(0), 0);
    EXPECT_EQ(read_file("/home/tollgar/record/Users/messagename.PAGER IN"), "ACME");
    EXPECT_EQ(BannerSnppMessageCompany(3), 0);
    EXPECT_FALSE(exists("/home/tollgar/record/Users/messagename.PAGER IN"));
    m.name = "../../../etc/x";
    add_record(m);
    EXPECT_EQ(BannerSnppMessageCompany(0), -1);
    m.directory = "FIRE";
    add_record(m);
    EXPECT_EQ(BannerSnppMessageCompany(0), 1);
}

TEST_F(SideFilesTest, MapImportQueuesACiRecord) {
    const int r = add_record({});
    std::strcpy(acting_user.pin, "1234      ");
    banner_message_form().option[2611] = 23;
    EXPECT_EQ(BannerQueueMapImport(0), 0);
    banner_message_form().option[2611] = 27;
    EXPECT_EQ(BannerQueueMapImport(1), 0);
    EXPECT_EQ(queued("CI"), 0);
    db_bann_setcur(r);
    EXPECT_EQ(BannerQueueMapImport(0), 1);
    ASSERT_TRUE(find_queued("CI"));
    const _wtc* w = db_wtc_record();
    EXPECT_EQ(w->dwc_flag, 27);
    EXPECT_EQ(w->dwc_record_num, r);
    EXPECT_EQ(std::string(w->dwc_data).substr(0, 4), "1234");
    const std::string import = std::string(w->dwc_msg_buffer);
    ASSERT_EQ(import.substr(0, 29), "~/home/tollgar/update/import.");
    EXPECT_EQ(read_file(import.substr(1)), "https://maps.google.com/maps?q=");
    // With mode 2 a message with a media record queues nothing.
    add_recording(51, 5, r, "map.txt");
    db_bann_setcur(r);
    EXPECT_EQ(BannerQueueMapImport(2), 0);
    EXPECT_EQ(queued("CI"), 1);
    banner_message_form().option[2611] = 0;
}

}  // namespace
