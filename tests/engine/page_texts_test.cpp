// Page, media and hyperlink texts of a message by its media kind: file
// contents and their command words, numbered web-media pages, the locations
// page made once per pass, the survey link, the tglist pages, the clock
// page's values, and the wait for a file.
#include "engine/paging/page_texts.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/tables/messages/bann.h"
#include "database/tables/voice/voice.h"
#include "engine/hardware/device_lookups.h"
#include "engine/text/sign_buffers.h"
#include "foundation/company.h"
#include "foundation/strings.h"
#include "messages/media_records.h"
#include "messages/message_options.h"
#include "platform/clock.h"
#include "tests/engine/device_fixture.h"
#include "tests/support/clock_driver.h"
#include "tests/support/recording_spawner.h"

namespace {

class PageTexts : public devicetest::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        platform::clock_set_fake(1700000000);
        banner_page_texts_reset();
        BannerTrackRecordSet(3, 0);
        std::memset(db_bann_record(), 0, sizeof(_bann));
        configure("REDUNDANTPAIRMASTERIP 10.0.0.5\n");
    }
    void TearDown() override {
        message_options().hyperlink[0] = '\0';
        DeviceTest::TearDown();
    }
    // A media record whose file holds the content.
    void media(const std::string& content) {
        const std::string path = root.file("media.txt");
        std::ofstream(path) << content;
        media_path(path);
    }
    // The media record of the buffer's message (no source record) names the path.
    void media_path(const std::string& path) {
        drop_media();
        ASSERT_GT(add_media_record(0, "", path), 0);
    }
    static void drop_media() {
        while (BannerFindMediaRecord(0, "") > 0) db_voice_delete();
    }
    static std::string texts(int kind) {
        db_bann_record()->dbn_display_code = uint8_t(kind);
        banner_page_texts(0);
        return banner_media_text();
    }
};

TEST_F(PageTexts, FileContentsAndCommandWords) {
    struct Row {
        int kind;
        const char* content;
        const char* media;
    };
    const Row rows[] = {
        {26, "11", "poweroff"},
        {26, "0", "RGB"},
        {26, "14", "14"},
        {27, "http://x/page", "http://x/page"},
        {5, "", ""},  // path: set below
        {0, "anything", ""},
        {24, "anything", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        media(r.content);
        const std::string got = texts(r.kind);
        EXPECT_EQ(got, r.kind == 5 ? root.file("media.txt") : std::string(r.media));
    }
    // Without a media record the media kinds give nothing.
    drop_media();
    EXPECT_EQ(texts(26), "");
}

TEST_F(PageTexts, WebMediaPagesAreNumberedAndTheirProgramGetsArguments) {
    testsupport::ClockDriver clock;  // the waits run on the fake clock
    testsupport::RecordingSpawner spawner;
    media_path("/srv/media/clip one.mp4");
    EXPECT_NE(texts(29).find("/~tollgar/browser_signs/webmedia.0.html"), std::string::npos);
    EXPECT_NE(texts(29).find("/~tollgar/browser_signs/webmedia.1.html"), std::string::npos);
    for (int i = 2; i <= 50; ++i) texts(29);
    // After page 50 the counter starts again.
    EXPECT_NE(texts(29).find("webmedia.0.html"), std::string::npos);
    const auto starts = spawner.starts();
    ASSERT_FALSE(starts.empty());
    ASSERT_EQ(starts[0].argv.size(), 3u);
    EXPECT_NE(starts[0].argv[0].find("/home/tollgar/bin/tgwebmedia.sh"), std::string::npos);
    EXPECT_NE(starts[0].argv[1].find("/browser_signs/webmedia.0.html"), std::string::npos);
    EXPECT_NE(starts[0].argv[2].find("/~tollgar/multimedia/clip one.mp4"), std::string::npos);
}

TEST_F(PageTexts, TheLocationsPageIsMadeOncePerRecordInAPass) {
    testsupport::ClockDriver clock;  // the waits run on the fake clock
    testsupport::RecordingSpawner spawner;
    media("MAP");
    std::memcpy(db_bann_record()->dbn_name, "FIRE", 4);
    std::memcpy(db_bann_record()->dbn_text, "Leave <now> & go", 16);
    db_bann_record()->dbn_display_code = 23;
    std::memcpy(db_bann_record()->res_id, "ABC", 4);
    ASSERT_GE(db_bann_add(), 0);
    const long record = db_bann_getcur();
    ASSERT_GT(record, 0);
    const std::string first = texts(23);
    const std::string second = texts(23);
    EXPECT_EQ(first, second);
    EXPECT_NE(first.find("/~tollgar/browser_signs/locations." + std::to_string(record) + ".0.html"),
              std::string::npos);
    const auto starts = spawner.starts();
    ASSERT_EQ(starts.size(), 1u);
    const std::vector<std::string>& argv = starts[0].argv;
    EXPECT_NE(argv[0].find("/home/tollgar/bin/tgcgi"), std::string::npos);
    EXPECT_EQ(argv.back().find("<SPAN"), 0u);
    EXPECT_NE(argv.back().find(">Leave &lt;now&gt; &amp; go</SPAN>"), std::string::npos);
    EXPECT_NE(starts[0].options.stdout_path.find("browser_signs/locations." +
                                                 std::to_string(record) + ".0.html"),
              std::string::npos);
    // A new pass makes the page again, under the next number.
    BannerTrackRecordSet(3, 0);
    EXPECT_NE(texts(23).find("locations." + std::to_string(record) + ".1.html"), std::string::npos);
}

TEST_F(PageTexts, SurveyLinksAndDirectoryPages) {
    string_copy_max(message_options().hyperlink, "  https://survey.example/s  ",
                    int(sizeof message_options().hyperlink));
    texts(31);
    EXPECT_STREQ(banner_hyperlink_buffer(), "https://survey.example/s?qrv-company=");
    message_options().hyperlink[0] = '\0';
    texts(31);
    EXPECT_NE(std::string(banner_hyperlink_buffer())
                  .find("/~tollgar/pages/daily_survey.htm?qrv-company="),
              std::string::npos);
    std::filesystem::create_directories(root.file("home/tollgar/public_html/pages"));
    std::ofstream(root.file("home/tollgar/public_html/pages/daily_survey_local.htm")) << "x";
    texts(31);
    EXPECT_NE(std::string(banner_hyperlink_buffer()).find("daily_survey_local.htm"),
              std::string::npos);

    std::memcpy(db_bann_record()->dbn_pin, "1234      ", 10);
    EXPECT_NE(texts(14).find("/~tollgar/bin/tglist.cgi?loadViewUserDirectory=1234"),
              std::string::npos);
    EXPECT_NE(texts(33).find("tglist.cgi?loadLumicasterOrbiton="), std::string::npos);
}

TEST_F(PageTexts, ClockPageTakesTheMessagesValues) {
    media("https://h/clock.htm?text=#wholemsg&MessageFontSize=auto&MessageFGColor=auto");
    db_bann_record()->dbn_opt_1152[2] = 24;
    texts(7);
    sign_text_set(sign_text_buffers().plain, "FIRE DRILL");
    banner_page_texts(1);
    const std::string page = banner_media_text();
    EXPECT_NE(page.find("text=FIRE%20DRILL&MessageFontSize=24&MessageFGColor="), std::string::npos)
        << page;
    EXPECT_EQ(page.find("auto"), std::string::npos);
}

TEST_F(PageTexts, WaitingForAFile) {
    testsupport::ClockDriver clock;  // the waits run on the fake clock
    const std::string path = root.file("tmp/done");
    std::filesystem::create_directories(root.file("tmp"));
    std::ofstream(path) << "1";
    EXPECT_EQ(BannerWaitForFile("/tmp/done", 5), 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    // Never written: the fake clock runs through the wait.
    EXPECT_EQ(BannerWaitForFile("/tmp/done", 2), 0);
}

}  // namespace
