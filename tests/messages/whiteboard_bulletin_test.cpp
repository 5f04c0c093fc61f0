// Tests of the whiteboard status lists over a real distribution table (the
// DEFAULT list created once, replaced, renumbered; a user's list and first
// status) and of the bulletin options file of a user list under the
// private root.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/company.h"
#include "messages/bulletin_options.h"
#include "messages/whiteboard_lists.h"
#include "tests/messages/message_flow_fixture.h"

namespace {

using flowtest::exists;
using flowtest::MessageFlowTest;
using flowtest::read_file;
using flowtest::text;
using flowtest::write_file;

class WhiteboardTest : public MessageFlowTest {
  protected:
    // The status numbers (sorted) or codes of a list's entries.
    static std::vector<std::string> entries(const char* list, bool codes = false) {
        std::vector<std::string> out;
        char padded[31];
        string_copy_pad(padded, list, sizeof padded);
        for (int r = db_dist_start_raw(); r > 0; r = db_dist_next_raw()) {
            const _dist* d = db_dist_record();
            if (text(d->dds_kind) == "WL" && std::strncmp(d->dds_list, padded, 31) == 0)
                out.push_back(codes ? std::string(d->dds_first_name) : text(d->dds_person_pin));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    static int count(const char* kind) {
        int n = 0;
        for (int r = db_dist_start_raw(); r > 0; r = db_dist_next_raw())
            if (text(db_dist_record()->dds_kind) == kind) ++n;
        return n;
    }
};

TEST_F(WhiteboardTest, DefaultListCreatedOnceAndReplaced) {
    EXPECT_EQ(DistributionCreateDefaultStatusLists(0), 0);
    EXPECT_EQ(DistributionCreateDefaultStatusLists(0), 0);
    EXPECT_EQ(count("WH"), 1);
    EXPECT_EQ(count("WL"), 12);
    const auto numbers = entries("DEFAULT");
    ASSERT_EQ(numbers.size(), 12u);
    EXPECT_EQ(numbers.front(), "0001");
    EXPECT_EQ(numbers.back(), "0012");
    EXPECT_EQ(entries("DEFAULT", true).front(), "BRK              ");
    // Replace: deleted and added again, still once.
    char padded[31];
    string_copy_pad(padded, "DEFAULT", sizeof padded);
    for (int r = db_dist_start_raw(); r > 0; r = db_dist_next_raw())
        if (text(db_dist_record()->dds_kind) == "WL") {
            string_copy_pad(db_dist_record()->dds_text_376, "CHANGED", 31);
            db_dist_write();
        }
    EXPECT_EQ(DistributionCreateDefaultStatusLists(1), 0);
    EXPECT_EQ(count("WH"), 1);
    EXPECT_EQ(count("WL"), 12);
    for (int r = db_dist_start_raw(); r > 0; r = db_dist_next_raw())
        EXPECT_NE(text(db_dist_record()->dds_text_376), "CHANGED");
}

TEST_F(WhiteboardTest, RenumberingTakesAtMostTwentyEntries) {
    for (const char* n : {"0005", "0009", "0010"})
        DistributionAddStatusEntry("WL", n, "NIGHT", "OUT ", "Out", "Out.", 0);
    DistributionRenumberStatusList("NIGHT");
    EXPECT_EQ(entries("NIGHT"), (std::vector<std::string>{"0001", "0002", "0003"}));
    for (int i = 0; i < 25; ++i) {
        char n[8];
        std::snprintf(n, sizeof n, "%04d", 100 + i);
        DistributionAddStatusEntry("WL", n, "BIG", "IN  ", "In", "In.", 1);
    }
    DistributionRenumberStatusList("BIG");
    const auto big = entries("BIG");
    ASSERT_EQ(big.size(), 25u);
    EXPECT_EQ(big[0], "0001");
    EXPECT_EQ(big[19], "0020");
    EXPECT_EQ(big[20], "0120");  // the 21st keeps its number
}

TEST_F(WhiteboardTest, AUsersListAndFirstStatus) {
    char list[31] = "";
    // Neither a profile nor a DEFAULT list.
    EXPECT_EQ(DistributionUserStatusList("1234", list, 0), 0);
    EXPECT_STREQ(list, "DEFAULT");
    EXPECT_EQ(DistributionUserStatusList("          ", list, 0), 0);
    DistributionCreateDefaultStatusLists(0);
    // A profile naming a list without entries falls back to DEFAULT.
    DistributionAddStatusEntry("WP", "1234", "EMPTY", "", "", "", 0);
    list[0] = 0;
    EXPECT_EQ(DistributionUserStatusList("1234", list, 1), 0);
    EXPECT_EQ(text(list), "EMPTY");
    EXPECT_EQ(DistributionUserStatusList("1234", list, 0), 1);
    EXPECT_STREQ(list, "DEFAULT");
    EXPECT_STREQ(DistributionUserStatusText("1234"), "I N              ");
    DistributionAddStatusEntry("WL", "0001", "EMPTY", "DESK", "Desk", "Desk.", 0);
    EXPECT_EQ(DistributionUserStatusList("1234", list, 1), 1);
    EXPECT_STREQ(DistributionUserStatusText("1234"), "DESK             ");
}

class BulletinTest : public MessageFlowTest {
  protected:
    void SetUp() override {
        MessageFlowTest::SetUp();
        bulletin_options() = bulletin_options_record{};
    }
    void TearDown() override {
        TimeShareSetName("");
        MessageFlowTest::TearDown();
    }
};

TEST_F(BulletinTest, OnlyAColourWritesTwoLines) {
    string_copy_pad(bulletin_options().bg_color, "navy", 50);
    EXPECT_EQ(BulletinOptionsFile(32, 7, 0), 0);
    EXPECT_EQ(read_file("/home/tollgar/record/bulletin_options.7"), "bg_color=navy\nfont_size=\n");
    EXPECT_STREQ(bulletin_options().bg_color, "navy");  // trimmed in place
}

TEST_F(BulletinTest, ReadingCutsLongValuesAndLeavesMissingKeysEmpty) {
    const std::string colour(60, 'c');
    write_file("/home/tollgar/record/bulletin_options.8",
               "header_msg=WELCOME\nbg_color=" + colour + "\nfont_size=12\n");
    string_copy_max(bulletin_options().footer_image, "old.png", 200);
    EXPECT_EQ(BulletinOptionsFile(32, 8, 1), 0);
    EXPECT_STREQ(bulletin_options().header_msg, "WELCOME");
    EXPECT_EQ(std::string(bulletin_options().bg_color), std::string(49, 'c'));
    EXPECT_STREQ(bulletin_options().font_size, "12");
    EXPECT_STREQ(bulletin_options().footer_image, "");
    // Another kind of list: -1 and the record unchanged.
    EXPECT_EQ(BulletinOptionsFile(1, 8, 3), -1);
    EXPECT_TRUE(exists("/home/tollgar/record/bulletin_options.8"));
    EXPECT_STREQ(bulletin_options().header_msg, "WELCOME");
    BulletinOptionsSave();
    EXPECT_EQ(BulletinOptionsFile(32, 99, 8), 0);  // no file: all empty
    EXPECT_STREQ(bulletin_options().header_msg, "");
    BulletinOptionsRestore();
    EXPECT_STREQ(bulletin_options().header_msg, "WELCOME");
    EXPECT_EQ(BulletinOptionsFile(32, 8, 3), 0);
    EXPECT_FALSE(exists("/home/tollgar/record/bulletin_options.8"));
}

TEST_F(BulletinTest, CompanyNameInTheFileNameAndNoLineEndsInValues) {
    TimeShareSetName("ACME");
    string_copy_max(bulletin_options().header_dir, "FIRE\nbg_image=/etc/x", 31);
    EXPECT_EQ(BulletinOptionsFile(32, 12, 2), 0);
    EXPECT_EQ(read_file("/home/tollgar/record/bulletin_options.ACME.12"),
              "header_dir=FIREbg_image=/etc/x\nbg_color=\nfont_size=\n");
}

}  // namespace
