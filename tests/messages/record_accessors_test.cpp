// Message record accessors over the record buffer: option bytes and codes,
// the mode byte, the rotating index under the system's cycle size, the text
// lines set all at once, the defaults while the table is closed, and the
// step filter switched off for good.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "messages/message_lookups.h"
#include "messages/record_accessors.h"
#include "tests/messages/messages_fixture.h"

namespace {

class AccessorsTest : public msgtest::MessagesTest {
  protected:
    void SetUp() override {
        MessagesTest::SetUp();
        b_ = db_bann_record();
        std::memset(b_, 0, sizeof *b_);
    }
    _bann* b_ = nullptr;
};

TEST(Accessors, LaunchKindAndModeByte) {
    for (const char* k : {"SC", "SL", "VL", "ZL", "ZL "}) EXPECT_EQ(BannerIsLaunchKind(k), 1) << k;
    for (const char* k : {"LF", "ZX", "sL", "S", "", "  "})
        EXPECT_EQ(BannerIsLaunchKind(k), 0) << k;
    EXPECT_EQ(BannerIsLaunchKind(nullptr), 0);
    for (int m : {0, 2, 3}) EXPECT_EQ(BannerNormalizeModeByte(m), m);
    for (int m : {1, 4, -1, int('0'), int('2')}) EXPECT_EQ(BannerNormalizeModeByte(m), 1) << m;
    EXPECT_EQ(BannerSingleUserStopStub(), 0);
    EXPECT_EQ(BannerMediaKindStub(), 0);
    BannerPreLaunchStub();
}

TEST_F(AccessorsTest, OptionBytesAndCodes) {
    struct {
        uint8_t attempts, interval, code_a, code_b, fg;
        int attempt_count, interval_index, a_index, a_value, b_index, b_seconds, yes_or_g;
    } cases[] = {
        {'2', 'A', '1', '0', 'Y', 2, 0, 1, 60, 0, 60, 1},
        {'9', 'P', 'E', 'C', 'G', 9, 15, 14, 1, 12, 45, 1},
        {'1', ' ', '0', 'B', 'F', 1, 0, 0, 100, 11, 30, 0},
        {'0', 'B', 'F', 'A', 11, 1, 1, 15, 100, 10, 600, 1},
        {' ', 'Q', 'a', 'D', 1, 1, 0, 10, 5, 13, 30, 1},
        {0, 'a', ' ', 'E', 'C', 1, 0, 0, 100, 0, 30, 0},
        {'5', 'E', '8', '9', '4', 5, 4, 8, 10, 9, 540, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attempts << c.interval << c.code_a << c.code_b);
        b_->dbn_attempts = c.attempts;
        b_->dbn_opt_2628[1] = c.interval;
        b_->dbn_opt_2628[0] = c.code_a;
        b_->dbn_opt_2628[2] = c.code_b;
        b_->dbn_all_devices = c.fg;
        EXPECT_EQ(BannerMessageAttemptCount(), c.attempt_count);
        EXPECT_EQ(BannerExpireIntervalIndex(), c.interval_index);
        EXPECT_EQ(BannerCodeAIndex(), c.a_index);
        EXPECT_EQ(BannerCodeAValue(), c.a_value);
        EXPECT_EQ(BannerCodeBIndex(), c.b_index);
        EXPECT_EQ(BannerCodeBSeconds(), c.b_seconds);
        EXPECT_EQ(BannerOptionIsYesOrG(), c.yes_or_g);
    }
}

TEST_F(AccessorsTest, ClosedTableGivesTheDefaults) {
    db_bann_close();
    EXPECT_EQ(BannerMessageAttemptCount(), 1);
    EXPECT_EQ(BannerExpireIntervalIndex(), 0);
    EXPECT_EQ(BannerCodeAValue(), 100);
    EXPECT_EQ(BannerCodeBSeconds(), 60);
    EXPECT_EQ(BannerOptionIsYesOrG(), 0);
    BannerSetAllTextLines("nothing to write to");
}

TEST_F(AccessorsTest, RotatingIndexCyclesThroughTheSystemCycleSize) {
    _syspa* s = db_syspa_record();
    BannerRotatingIndexReset();
    s->rotation_limit = 3;
    std::string seen;
    for (int i = 0; i < 5; ++i) seen += char('0' + BannerNextRotatingIndex());
    EXPECT_EQ(seen, "01201");
    // Beyond 50, or none, the cycle is 1.
    for (int limit : {0, 51}) {
        s->rotation_limit = uint8_t(limit);
        BannerRotatingIndexReset();
        EXPECT_EQ(BannerNextRotatingIndex(), 0);
        EXPECT_EQ(BannerNextRotatingIndex(), 0);
    }
}

TEST_F(AccessorsTest, SetAllTextLinesFillsEveryLineOfTheThreeBlocks) {
    std::memset(b_->dbn_text, 'x', sizeof b_->dbn_text);
    const std::string long_text(80, 'L');
    BannerSetAllTextLines(long_text.c_str());
    const char* bytes = reinterpret_cast<const char*>(b_);
    const std::string text69(69, 'L'), n69(69, 'N'), blank69(69, ' ');
    struct {
        std::array<int, 5> offsets;
        const std::string& want;
    } blocks[] = {
        {{498, 568, 638, 1959, 2029}, text69},
        {{708, 778, 848, 2099, 2169}, n69},
        {{918, 988, 1058, 2239, 2309}, blank69},
    };
    for (const auto& block : blocks)
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(block.offsets[i]);
            EXPECT_EQ(std::string(bytes + block.offsets[i], 70), block.want + '\0');
        }
    EXPECT_EQ(b_->dbn_text[0], 'x');  // the first text is not touched
    BannerSetAllTextLines("short");
    EXPECT_STREQ(bytes + 2029, "short");
    BannerSetAllTextLines(nullptr);
    EXPECT_STREQ(bytes + 498, "");
}

}  // namespace

// The switch lasts for the rest of the process: it runs in a child of the
// test (forked after the set-up), so no later test of this program sees it.
using AccessorsDeathTest = AccessorsTest;

TEST_F(AccessorsDeathTest, StepFilterOffShowsHiddenRecordsForTheRestOfTheProcess) {
    const int old = add_message({"FIRE", "ZX", "ALARM"});
    const int delayed = add_message({"FIRE", "ZL", "LATER"});
    ASSERT_GT(old, 0);
    ASSERT_GT(delayed, 0);
    BannerSetSkipOldMessages(1);
    BannerSetSkipDelayedLaunches(1);
    ASSERT_EQ(BannerFindMessage("FIRE", "ZX", "ALARM"), 0);
    ASSERT_EQ(BannerFindMessage("FIRE", "ZL", "LATER"), 0);
    EXPECT_EXIT(
        {
            bool ok = BannerStepFilterOff() == 0;
            ok = ok && BannerFindMessage("FIRE", "ZX", "ALARM") == old &&
                 BannerFindMessage("FIRE", "ZL", "LATER") == delayed;
            // Setting the skip switches again hides nothing any more.
            BannerSetSkipOldMessages(1);
            BannerSetSkipDelayedLaunches(1);
            ok = ok && BannerFindMessage("FIRE", "ZX", "ALARM") == old;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Here, in the test itself, the filter still hides them.
    EXPECT_EQ(BannerFindMessage("FIRE", "ZX", "ALARM"), 0);
}
