// Tests of media records and multicast audio over real message, voice,
// list, sign and hardware tables: the media look-up and its path, the media
// text update (only files of the record folders), and the multicast script,
// started for real from the private root (it writes its arguments one per
// line) or recorded by the recording spawner where nothing may start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "messages/media_records.h"
#include "tests/messages/side_tables_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/recording_spawner.h"

namespace {

using dbtest::fill;
using flowtest::exists;
using flowtest::read_file;
using flowtest::rooted;
using flowtest::write_file;

constexpr const char* kScript = "/home/tollgar/bin/tgcisco_multicast.sh";
constexpr const char* kArgs = "/home/tollgar/multicast.args";

// The multicast list file of a message, as the device runtime keeps it:
// "/home/tollgar/record/Cisco.multicast.<number>.txt" when it holds something.
int multicast_file(int mode, const char*, long number, char* buffer, int size) {
    if (mode != 8) return 0;
    const std::string path =
        "/home/tollgar/record/Cisco.multicast." + std::to_string(number) + ".txt";
    if (!exists(path) || read_file(path).empty()) return -1;
    string_copy_max(buffer, path.c_str(), size);
    return 0;
}

class MediaMulticastTest : public sidetest::SideTablesTest {
  protected:
    void SetUp() override {
        SideTablesTest::SetUp();
        std::filesystem::remove_all(dbtest::root().file("home/tollgar/record"));
        std::filesystem::remove(rooted(kArgs));
        listtest::make_dir("home/tollgar/record");
        write_file(kScript,
                   "#!/bin/sh\n"
                   "out=\"$(dirname \"$0\")/../multicast.args\"\n"
                   "printf '%s\\n' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
        ::chmod(rooted(kScript).c_str(), 0755);
    }
    void TearDown() override {
        table_services s = db_table_services();
        s.cisco_multicast_file = nullptr;
        db_register_table_services(&s);
        SideTablesTest::TearDown();
    }
    static void use_multicast_files() {
        table_services s = db_table_services();
        s.cisco_multicast_file = multicast_file;
        db_register_table_services(&s);
    }
    // An audio group of multicast delivery at the address, current in the
    // list buffer.
    static void audio_group(const char* address) {
        add_list({LIST_AUDIO_GROUP, "PAGING ZONE"});
        _list* l = db_list_record();
        std::memcpy(l->dls_code_656, "7", 2);
        ListSetAddressText(address);
        ListSetStreamAddress();
        db_list_write();
    }
};

TEST_F(MediaMulticastTest, MediaLookUpAndItsPath) {
    const int r = add_record({});
    const int media = add_recording(51, 5, r, "clip.txt");
    EXPECT_EQ(BannerFindMediaRecord(r, ""), media);
    EXPECT_STREQ(banner_media_path(), "/home/tollgar/record/clip.txt");
    EXPECT_EQ(BannerFindMediaRecord(r + 1, ""), 0);
    EXPECT_STREQ(banner_media_path(), "");  // a later reader sees no file
}

TEST_F(MediaMulticastTest, MediaTextUpdateTouchesOnlyExactTextsInTheRecordFolders) {
    struct Row {
        const char* file;
        const char* content;
        bool rewritten;
    } rows[] = {
        {"/home/tollgar/record/a.txt", "OLD TEXT", true},
        {"/home/tollgar/record/b.txt", "OLD TEXT  ", false},  // the file's own blanks count
        {"/home/tollgar/public_html/c.txt", "OLD TEXT", false},
        {"/home/tollgar/record/../public_html/d.txt", "OLD TEXT", false},
    };
    for (const Row& row : rows) {
        message_fields m;
        m.status = "NOTACTIVE";
        const int r = add_record(m);
        db_bann_record()->dbn_display_code = 23;
        db_bann_write();
        write_file(row.file, row.content);
        _voice* v = db_voice_record();
        std::memset(v, 0, sizeof *v);
        std::memcpy(v->res_id, "ABC", 4);
        v->dvc_owner_kind = 51;
        v->dvc_record_kind = 5;
        std::snprintf(v->dvc_related, 12, "%11ld", long(r));
        fill(v->dvc_directory, row.file);
        ASSERT_GT(db_voice_add(), 0);
    }
    BannerUpdateMediaText("OLD TEXT   ", "NEW TEXT");
    for (const Row& row : rows)
        EXPECT_EQ(read_file(row.file), row.rewritten ? "NEW TEXT" : row.content) << row.file;
}

TEST_F(MediaMulticastTest, AGroupOfCiscoPhonesStartsTheScriptWithSeparateArguments) {
    use_multicast_files();
    add_device("CISCO IP", "PHONE-1");
    add_sign("PHONE-1", "", "PAGING ZONE");
    const int r = add_record({});
    write_file("/home/tollgar/record/Cisco.multicast." + std::to_string(r) + ".txt", "SEP00AA\n");
    audio_group("239.1.1.7:20480");
    db_bann_setcur(r);
    ASSERT_GT(BannerStartMulticastAudio(), 0);
    ASSERT_TRUE(testsupport::eventually([] { return exists(kArgs); }));
    EXPECT_EQ(read_file(kArgs), "-start\n-address\n239.1.1.7\n-port\n20480\n-id\n" +
                                    std::to_string(r) +
                                    "\n-filename\n/home/tollgar/record/Cisco.multicast." +
                                    std::to_string(r) + ".txt\n");
    std::filesystem::remove(rooted(kArgs));
    // The stop names the record it is given, not the current message.
    const int other = add_record({});
    ASSERT_GT(BannerStopMulticastAudio(r), 0);
    ASSERT_TRUE(testsupport::eventually([] { return exists(kArgs); }));
    EXPECT_EQ(read_file(kArgs), "-stop\n-id\n" + std::to_string(r) +
                                    "\n-filename\n/home/tollgar/record/Cisco.multicast." +
                                    std::to_string(r) + ".txt\n");
    EXPECT_NE(other, r);
}

TEST_F(MediaMulticastTest, NothingStartsWithoutPhonesFileOrASoundAddress) {
    testsupport::RecordingSpawner spawner;
    add_device("SIP IP", "PHONE-2");
    add_sign("PHONE-2", "", "PAGING ZONE");
    const int r = add_record({});
    audio_group("239.1.1.7:20480");
    db_bann_setcur(r);
    EXPECT_EQ(BannerStartMulticastAudio(), 0);  // no Cisco IP phone in the group
    add_device("CISCO IP", "PHONE-3");
    add_sign("PHONE-3", "", "PAGING ZONE");
    for (const char* address : {"239.1.1.7;reboot:20480", "239.1.1.7:20480 -x", "-h:1",
                                "239.1.1.7:", "host name:80", "239.1.1.7:99999"}) {
        audio_group(address);
        db_bann_setcur(r);
        EXPECT_EQ(BannerStartMulticastAudio(), 0) << address;
    }
    // A list that is no multicast audio group starts nothing.
    audio_group("239.1.1.7:20480");
    db_list_record()->dls_code_656[0] = '9';
    EXPECT_EQ(BannerStartMulticastAudio(), 0);
    // Without a multicast list file (nothing registered: no file) no stop.
    EXPECT_EQ(BannerStopMulticastAudio(r), 0);
    use_multicast_files();
    EXPECT_EQ(BannerStopMulticastAudio(r), 0);
    EXPECT_TRUE(spawner.starts().empty());
}

}  // namespace
