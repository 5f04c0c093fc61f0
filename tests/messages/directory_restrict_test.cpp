// Tests of the directory restriction files under the private root's
// "/etc/tollgar/" and of the message look-ups beside them, over real
// message, list and distribution tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/log.h"
#include "messages/directory_restrict.h"
#include "tests/messages/message_flow_fixture.h"

namespace {

using flowtest::MessageFlowTest;
using flowtest::text;
using flowtest::write_file;

std::string trimmed(const char* s) {
    std::string t = s ? s : "<none>";
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

class DirectoryRestrictTest : public MessageFlowTest {
  protected:
    void SetUp() override {
        MessageFlowTest::SetUp();
        std::filesystem::remove_all(dbtest::root().file("etc/tollgar"));
        listtest::make_dir("etc/tollgar");
    }
    static int definition(const char* directory, const char* name, const char* kind = "LF") {
        message_fields m;
        m.directory = directory;
        m.name = name;
        m.kind = kind;
        return add_record(m);
    }
    static std::string next() {
        char name[40] = "";
        return BannerDirectoryRestrictMessages(10, name, sizeof name) == 1 ? text(name) : "<end>";
    }
};

TEST_F(DirectoryRestrictTest, AFileOf150NamesKeepsTheFirst100) {
    std::string file;
    for (int i = 0; i < 150; ++i) {
        const std::string name = "MSG " + std::to_string(i);
        definition("FIRE", name.c_str());
        file += name + "\n";
    }
    write_file("/etc/tollgar/directory.FIRE.txt", file);
    const int current = definition("FIRE", "CURRENT");
    EXPECT_EQ(BannerDirectoryRestrictMessages(8, nullptr, 0), int(file.size()));
    EXPECT_EQ(db_bann_getcur(), current);
    int count = 0;
    for (std::string n = next(); n != "<end>"; n = next())
        EXPECT_EQ(n, "MSG " + std::to_string(count++));
    EXPECT_EQ(count, 100);
}

TEST_F(DirectoryRestrictTest, MissingMessagesLeftOutBlankLinesKeptAndTheReadIndex) {
    write_file("/home/tollgar/tgbanner.diagnostic.level", "LABEL=restrict_message\n");
    diagnostic_level_load("tgbanner", "");
    definition("FIRE", "ONE");
    definition("FIRE", "TWO");
    definition("OTHER", "GONE");  // another directory's message
    write_file("/etc/tollgar/directory.FIRE.txt", "ONE\nGONE\n\nTWO\n");
    definition("FIRE", "CURRENT");
    char first[31] = "";
    EXPECT_GT(BannerDirectoryRestrictMessages(8, first, sizeof first), 0);
    diagnostic_level_load(nullptr, nullptr);
    EXPECT_EQ(text(first), "ONE");
    EXPECT_EQ(std::strlen(first), 30u);
    EXPECT_EQ(next(), "");  // the blank line
    EXPECT_EQ(next(), "TWO");
    EXPECT_EQ(next(), "<end>");
    EXPECT_TRUE(listtest::logged("BannerDirectoryRestrictMessages() PIN="));
    EXPECT_TRUE(listtest::logged("no access GONE"));
    EXPECT_TRUE(listtest::logged("allow blank"));
    EXPECT_EQ(BannerDirectoryRestrictMessages(3, first, sizeof first), -1);
}

TEST_F(DirectoryRestrictTest, NoFileOrADirectoryThatIsNoFileNameMeansNoList) {
    definition("FIRE", "CURRENT");
    EXPECT_EQ(BannerDirectoryRestrictMessages(8, nullptr, 0), -1);
    EXPECT_EQ(next(), "<end>");
    write_file("/etc/tollgar/secret.txt", "ONE\n");
    definition("../secret", "CURRENT");
    EXPECT_EQ(BannerDirectoryRestrictMessages(8, nullptr, 0), -1);
    EXPECT_EQ(next(), "<end>");
}

TEST_F(DirectoryRestrictTest, NamesAndDirectoriesOfOtherRecords) {
    const int first = definition("FIRE", "ONE");
    const int second = definition("WEATHER", "TWO");
    EXPECT_EQ(trimmed(getBannerMessageNameForRecord(first)), "ONE");
    EXPECT_EQ(db_bann_getcur(), second);
    EXPECT_EQ(trimmed(getBannerDirectoryNameForRecord(first)), "FIRE");
    EXPECT_EQ(getBannerMessageNameForRecord(9999), nullptr);
    EXPECT_TRUE(listtest::logged(
        "getBannerMessageNameForRecord(): ERROR: Could not set currency for recno '9999'."));
}

TEST_F(DirectoryRestrictTest, ActiveCopyCameraViewAndScheduleTexts) {
    const int definition_record = definition("FIRE", "DRILL");
    message_fields m;
    m.directory = "FIRE";
    m.name = "DRILL";
    m.kind = "ZX";
    m.status = "ACTIVE";
    const int copy = add_record(m);
    db_bann_record()->dbn_role = 'O';
    db_bann_write();
    db_bann_setcur(definition_record);
    EXPECT_EQ(BannerFindActiveOldCopy(), copy);

    EXPECT_EQ(BannerCameraViewDuration("2"), 30);
    definition("SYSTEM.DEFAULT", "CAMERA VIEW");
    db_bann_record()->dbn_duration = 45;
    db_bann_write();
    EXPECT_EQ(BannerCameraViewDuration("0"), 45);
    definition("SYSTEM.DEFAULT", "CAMERA VIEW ALL ON SCREEN");  // duration 0
    EXPECT_EQ(BannerCameraViewDuration("2"), 3600);
    EXPECT_EQ(BannerCameraViewDuration("0"), 45);

    const int a = definition("SCHEDULE MANAGER", "A");
    string_copy_pad(db_bann_record()->dbn_activation_value, "OLD PLAN", 51);
    db_bann_write();
    const int b = definition("SCHEDULE MANAGER", "B");
    string_copy_pad(db_bann_record()->dbn_activation_value, "OTHER", 51);
    db_bann_write();
    BannerReplaceScheduleText("NEW PLAN", "OLD PLAN  ");
    db_bann_setcur(a);
    EXPECT_EQ(text(db_bann_record()->dbn_activation_value), "NEW PLAN");
    db_bann_setcur(b);
    EXPECT_EQ(text(db_bann_record()->dbn_activation_value), "OTHER");
}

}  // namespace
