// Web state files read back from disk: the summary line with its stamps and
// the reload stamp, the company subfolder, and the directory files named by
// the directory padded to 30 characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/company.h"
#include "messages/web_state.h"
#include "platform/clock.h"
#include "tests/database/db_fixture.h"

namespace {

constexpr char kDeviceState[] = "home/tollgar/public_html/device_state/";
constexpr char kDirectoryState[] = "home/tollgar/public_html/directory_state/";
const std::string kFire = "directory.FIRE" + std::string(26, ' ');

class WebStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::remove_all(root_.file("home/tollgar/public_html"));
        std::filesystem::create_directories(root_.file(kDeviceState));
        std::filesystem::create_directories(root_.file(kDirectoryState));
        BannerResetChangeStamps();
        TimeShareSetName("");
        platform::clock_set_fake(1700000000);  // dtsec 1384467200
    }
    void TearDown() override {
        TimeShareSetName("");
        BannerResetChangeStamps();
        platform::clock_use_real();
    }
    std::string device_file(const std::string& name) {
        return root_.read(std::string(kDeviceState) + name);
    }
    bool exists(const std::string& relative) {
        return std::filesystem::exists(root_.file(relative));
    }
    testsupport::TempRoot& root_ = dbtest::root();
};

TEST_F(WebStateTest, SummaryLineBeforeAnyStampAndWithoutReloadFile) {
    EXPECT_STREQ(BannerReadReloadStamp(), "0");
    EXPECT_EQ(BannerWriteDeviceStateChange(), 27);
    EXPECT_EQ(device_file("last_change.txt"), " 1384467200,0,0,0,0,0,0,0,0");
    EXPECT_STREQ(BannerReadChatStopStamp(), "0");
}

TEST_F(WebStateTest, ReloadAndStampsFillTheirFields) {
    EXPECT_GT(BannerWriteDeviceStateReload(), 0);
    EXPECT_EQ(device_file("notify_reload.txt"), " 1384467200");
    EXPECT_STREQ(BannerReadReloadStamp(), " 1384467200");
    platform::clock_advance_ms(60000);
    EXPECT_STREQ(BannerStampStopChangeTime(), " 1384467260");
    platform::clock_advance_ms(60000);
    EXPECT_STREQ(BannerStampAudioChangeTime(), " 1384467320");
    EXPECT_STREQ(BannerStampChangeTime(5), " 1384467320");
    platform::clock_advance_ms(60000);
    EXPECT_STREQ(BannerStampDirectoryChangeTime(), " 1384467380");
    EXPECT_STREQ(BannerStampChangeTime(2), "");
    EXPECT_STREQ(BannerStampChangeTime(10), "");
    BannerWriteDeviceStateChange();
    EXPECT_EQ(device_file("last_change.txt"),
              " 1384467380, 1384467200, 1384467260,0, 1384467320,0, 1384467320,0, 1384467380");
    EXPECT_STREQ(BannerReadChatStopStamp(), " 1384467260");
    // A reload file with a line end: the stamp loses it.
    root_.write(std::string(kDeviceState) + "notify_reload.txt", "123\r\n");
    EXPECT_STREQ(BannerReadReloadStamp(), "123");
}

TEST_F(WebStateTest, CompanyFilesLiveInTheCompanySubfolder) {
    TimeShareSetName("ACME");
    std::filesystem::create_directories(root_.file(std::string(kDeviceState) + "ACME"));
    BannerWriteDeviceStateReload();
    EXPECT_EQ(device_file("ACME/notify_reload.txt"), " 1384467200");
    EXPECT_EQ(device_file("ACME/last_change.txt"), " 1384467200, 1384467200,0,0,0,0,0,0,0");
    EXPECT_FALSE(exists(std::string(kDeviceState) + "last_change.txt"));
    std::filesystem::create_directories(root_.file(std::string(kDirectoryState) + "ACME"));
    root_.write(std::string(kDirectoryState) + "ACME/" + kFire + ".txt", "1");
    EXPECT_EQ(BannerReadDirectoryState("FIRE"), 1);
    TimeShareSetName("");
    EXPECT_EQ(BannerReadDirectoryState("FIRE"), 0);
}

TEST_F(WebStateTest, DirectoryFilesByPaddedName) {
    const std::string base = std::string(kDirectoryState) + kFire;
    root_.write(base + ".txt", "1\n");
    EXPECT_EQ(BannerReadDirectoryState("FIRE"), 1);
    EXPECT_EQ(BannerReadDirectoryState("FIRE  "), 1);
    EXPECT_EQ(BannerReadDirectoryState("POLICE"), 0);

    struct {
        const char* suffix;
        int (*flash)(int, const char*);
    } flashes[] = {
        {".menu_flash.txt", BannerDirectoryMenuFlash},
        {".OrbitonMessageFlashOnActive.txt", BannerDirectoryOrbitonFlash},
    };
    for (const auto& f : flashes) {
        SCOPED_TRACE(f.suffix);
        EXPECT_EQ(f.flash(1, "FIRE"), 0);  // no file yet
        root_.write(base + f.suffix, "3");
        EXPECT_EQ(f.flash(1, "FIRE"), 1);
        root_.write(base + f.suffix, "2");
        EXPECT_EQ(f.flash(1, "FIRE"), 0);
        root_.write(base + f.suffix, "5");
        EXPECT_EQ(f.flash(0, "FIRE"), 0);
        EXPECT_EQ(root_.read(base + f.suffix), "");
        EXPECT_EQ(f.flash(1, "FIRE"), 0);
        root_.write(base + f.suffix, "1");
        EXPECT_EQ(f.flash(2, "FIRE"), 0);
        EXPECT_EQ(f.flash(1, "FIRE"), 0);
    }
    root_.write(base + ".events_monitor.txt", "42\n");
    EXPECT_EQ(BannerDirectoryEventsMonitor(1, "FIRE"), 42);
    EXPECT_EQ(BannerDirectoryEventsMonitor(0, "FIRE"), 0);
    EXPECT_EQ(root_.read(base + ".events_monitor.txt"), "");
    EXPECT_EQ(BannerDirectoryEventsMonitor(1, "FIRE"), 0);
}

TEST_F(WebStateTest, DirectoryNameWithASeparatorNamesNoFile) {
    // Joined as it stands, "/../../x" would lead out of directory_state/ to
    // these files of the web folder.
    const std::string escaped = "home/tollgar/public_html/x" + std::string(22, ' ');
    std::filesystem::create_directories(root_.file(std::string(kDirectoryState) + "directory."));
    root_.write(escaped + ".txt", "1");
    root_.write(escaped + ".menu_flash.txt", "1");
    EXPECT_EQ(BannerReadDirectoryState("/../../x"), 0);
    EXPECT_EQ(BannerDirectoryMenuFlash(1, "/../../x"), 0);
    EXPECT_EQ(BannerDirectoryMenuFlash(0, "/../../x"), 0);
    EXPECT_EQ(root_.read(escaped + ".menu_flash.txt"), "1");
    EXPECT_EQ(BannerDirectoryEventsMonitor(2, "a\\b"), 0);
    EXPECT_FALSE(exists(std::string(kDirectoryState) + "directory.a"));
    // Dots alone stay inside the file name.
    root_.write(std::string(kDirectoryState) + "directory...HIDDEN" + std::string(22, ' ') + ".txt",
                "1");
    EXPECT_EQ(BannerReadDirectoryState("..HIDDEN"), 1);
}

}  // namespace
