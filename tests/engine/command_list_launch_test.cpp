// Command-list launch: the chain of link parents, the chained launch with its
// "BN" request, and the small text and record routines.
#include "engine/messaging/command_list_launch.h"

#include <cstring>

#include "messages/streams.h"
#include "tests/engine/server_engine_fixture.h"

namespace {

using devicetest::put;

class CommandListLaunchTest : public servertest::ServerEngineTest {
  protected:
    void TearDown() override {
        banner_link_parent = 0;
        ServerEngineTest::TearDown();
    }
};

TEST_F(CommandListLaunchTest, TextRoutines) {
    char text[] = "AB\x03" "CD";
    char* rest = skip_to_etx(text);
    EXPECT_STREQ(text, "AB");
    EXPECT_STREQ(rest, "CD");
    char plain[] = "XY";
    EXPECT_EQ(skip_to_etx(plain), plain + 2);
    EXPECT_EQ(text_leading_number("  42 word"), 42);
    EXPECT_EQ(text_leading_number("A42"), 0);
    EXPECT_EQ(BannerCopyMessageLines(0), 0);
}

TEST_F(CommandListLaunchTest, CopyMessageLinesKeepsTheCurrentRecord) {
    const long source = file_message("SRC", [](_bann& b) {
        std::memcpy(b.dbn_text, "LINE ONE", 9);
        std::memcpy(b.dbn_text_more + 70, "LINE FIVE", 10);
    });
    const long target = file_message("DST");
    EXPECT_EQ(BannerCopyMessageLines(source), 1);
    EXPECT_EQ(db_bann_getcur(), target);
    db_bann_setcur(int(target));
    EXPECT_STREQ(db_bann_record()->dbn_text, "LINE ONE");
    EXPECT_STREQ(db_bann_record()->dbn_text_more + 70, "LINE FIVE");
    EXPECT_EQ(std::string(db_bann_record()->dbn_name, 3), "DST");
}

TEST_F(CommandListLaunchTest, ActiveUpTheChainAndLoopsEnd) {
    const long parent = file_message("CHAINED", [](_bann& b) {
        std::memcpy(b.dbn_status, "ACTIVE     ", 12);
        b.dbn_stream = 500;
    });
    WriteLinkStreamNumberData("", 600, parent);
    const long current = file_message("CHAINED");
    banner_link_parent = 600;
    EXPECT_EQ(command_list_message_active(), 1);
    EXPECT_EQ(db_bann_getcur(), current);
    EXPECT_TRUE(enginetest::logged("COMMAND LIST MESSAGE ALREADY ACTIVE link_parent=600"));
    // A chain that points back at itself ends after its steps.
    const long loop = file_message("OTHER", [](_bann& b) { b.dbn_stream = 700; });
    WriteLinkStreamNumberData("", 700, loop);
    file_message("CHAINED");
    banner_link_parent = 700;
    EXPECT_EQ(command_list_message_active(), 0);
}

TEST_F(CommandListLaunchTest, SpawnQueuesTheLaunch) {
    file_message("NEXT");
    spawn_command_list_message();
    const auto bn = queued("BN");
    ASSERT_EQ(bn.size(), 1u);
    EXPECT_EQ(bn[0].dwc_record_num, db_bann_getcur());
    EXPECT_EQ(bn[0].dwc_flag, 1);
    EXPECT_EQ(bn[0].dwc_zone, 1);
    EXPECT_EQ(bn[0].dwc_operation, 'D');
    report_cannot_launch_sc();
    EXPECT_TRUE(enginetest::logged("Cannot launch MSG TYPE of SC"));
    EXPECT_EQ(notify_message_added(1, 2), 0);
}

}  // namespace
