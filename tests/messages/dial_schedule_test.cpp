// Dial schedule under a fixed clock (Tuesday 2023-11-14 22:13:20 UTC): no
// schedule, periods, the date range with open sides, weekly windows before
// and after their end and on another weekday than today; the weekday window
// itself and the "B" period look-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "messages/dial_schedule.h"
#include "tests/messages/messages_fixture.h"

namespace {

using dbtest::fill;
using msgtest::kDay;
using msgtest::kHour;
using msgtest::kTuesday;

constexpr long kWednesday = kTuesday + kDay;
// Weekday flags, Sunday first.
constexpr char kTuesdayOnly[] = "  Y    ";
constexpr char kWednesdayOnly[] = "   N   ";

class DialScheduleTest : public msgtest::MessagesTest {
  protected:
    void SetUp() override {
        MessagesTest::SetUp();
        message_ = add_message({"FIRE", "LF", "CALL OUT"});
        other_ = add_message({"FIRE", "LF", "OTHER"});
    }
    // A weekly window from 08:00 to 17:00 (the dates of start and end do not count).
    int weekly(long record, const char* flags) {
        return add_date("d", record, "D", 3 * kDay + 8 * kHour, 9 * kDay + 17 * kHour, flags);
    }
    int allows(long time) { return BannerMessageDialScheduleAllows(time, message_); }
    int message_ = 0, other_ = 0;
};

TEST_F(DialScheduleTest, WithoutScheduleOrRecord) {
    EXPECT_EQ(BannerMessageDialScheduleAllows(kTuesday, 0), 1);
    EXPECT_EQ(BannerMessageDialScheduleAllows(kTuesday, 9999), 0);  // cannot be read
    // A schedule of another message, and a "B" record of this one, do not count.
    add_date("d", other_, "P", kTuesday, kTuesday + kHour);
    add_date("B", message_, "P", kTuesday, kTuesday + kHour);
    EXPECT_EQ(allows(kTuesday + 5 * kHour), 1);
}

TEST_F(DialScheduleTest, PeriodsAndTheDateRange) {
    add_date("d", message_, "P", kTuesday + 9 * kHour, kTuesday + 10 * kHour);
    struct {
        long time;
        int want;
    } cases[] = {
        {kTuesday + 9 * kHour, 1},  {kTuesday + 9 * kHour + 1800, 1},
        {kTuesday + 10 * kHour, 1}, {kTuesday + 10 * kHour + 1, 0},
        {kTuesday + 8 * kHour, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(allows(c.time), c.want) << c.time - kTuesday;

    // A range that ends before the period: the period still allows; the
    // weekly window is bounded by the range.
    add_date("d", message_, "P", kTuesday - 10 * kDay, kTuesday - kDay, "       ", 'D');
    weekly(message_, kTuesdayOnly);
    EXPECT_EQ(allows(kTuesday + 9 * kHour + 1), 1);
    EXPECT_EQ(allows(kTuesday + 11 * kHour), 0);
}

TEST_F(DialScheduleTest, DateRangeWithABlankSideIsOpenOnThatSide) {
    weekly(message_, kTuesdayOnly);
    EXPECT_EQ(allows(kTuesday + 11 * kHour), 1);
    const int range =
        add_date("d", message_, "P", std::to_string(kTuesday - kDay).c_str(), "", "       ", 'D');
    EXPECT_EQ(allows(kTuesday + 11 * kHour), 1);
    EXPECT_EQ(allows(kTuesday - 7 * kDay + 11 * kHour), 0);  // before the start
    // The other way round: open at the start, ended before today.
    _date* d = db_date_record();
    ASSERT_EQ(db_date_setcur(range), range);
    fill(d->ddt_start_dtsec, "");
    fill(d->ddt_end_dtsec, std::to_string(kTuesday - 1).c_str());
    ASSERT_GE(db_date_write(), 0);
    EXPECT_EQ(allows(kTuesday + 11 * kHour), 0);
    EXPECT_EQ(allows(kTuesday - 7 * kDay + 11 * kHour), 1);
}

TEST_F(DialScheduleTest, LastDateRangeReadCounts) {
    weekly(message_, kTuesdayOnly);
    // Key order reads the range that starts later last.
    add_date("d", message_, "P", kTuesday - 2 * kDay, kTuesday + kDay, "       ", 'D');
    add_date("d", message_, "P", kTuesday - kDay, kTuesday - 1, "       ", 'D');
    EXPECT_EQ(allows(kTuesday + 11 * kHour), 0);
    add_date("d", message_, "P", kTuesday, kTuesday + kDay, "       ", 'D');
    EXPECT_EQ(allows(kTuesday + 11 * kHour), 1);
}

TEST_F(DialScheduleTest, WeeklyWindowOnTheWeekdayOfTheTime) {
    weekly(message_, kTuesdayOnly);
    struct {
        long time;
        int want;
    } cases[] = {
        {kTuesday + 9 * kHour, 1},
        {kTuesday + 8 * kHour, 1},
        {kTuesday + 7 * kHour, 0},
        {kTuesday + 17 * kHour, 0},
        {kTuesday + 17 * kHour + 1800, 0},
        {kWednesday + 9 * kHour, 0},
        {kTuesday + 7 * kDay + 9 * kHour, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(allows(c.time), c.want) << c.time - kTuesday;
}

// A window from 22:00 to 06:00 (its end before its start) runs over
// midnight: Tuesday's allows Tuesday night and the small hours of Wednesday,
// and nothing outside them. Taken as one day's 22:00 to 06:00 it allowed no
// call at all.
TEST_F(DialScheduleTest, AWindowOverMidnightAllowsTheNight) {
    add_date("d", message_, "D", 3 * kDay + 22 * kHour, 9 * kDay + 6 * kHour, kTuesdayOnly);
    struct {
        long time;
        int want;
    } cases[] = {
        {kTuesday + 22 * kHour, 1},
        {kTuesday + 23 * kHour + 1800, 1},
        {kWednesday, 1},
        {kWednesday + 3 * kHour, 1},
        {kWednesday + 6 * kHour, 1},
        {kWednesday + 6 * kHour + 1, 0},
        {kTuesday + 21 * kHour, 0},
        {kTuesday + 3 * kHour, 0},     // Monday's night: no flag
        {kWednesday + 23 * kHour, 0},  // Wednesday's night: no flag
        {kTuesday + 7 * kDay + 23 * kHour, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(allows(c.time), c.want) << c.time - kTuesday;
}

TEST_F(DialScheduleTest, WeekdayFlagOfAnotherDayThanToday) {
    // Today is Tuesday; the window applies on Wednesday ('N' counts as set).
    weekly(message_, kWednesdayOnly);
    EXPECT_EQ(allows(kWednesday + 9 * kHour), 1);
    EXPECT_EQ(allows(kTuesday + 9 * kHour), 0);
}

TEST_F(DialScheduleTest, ScheduleOfTheSourceRecord) {
    _bann* b = db_bann_record();
    ASSERT_EQ(db_bann_setcur(message_), message_);
    b->dbn_source_record = other_;
    ASSERT_GE(db_bann_write(), 0);
    weekly(other_, kTuesdayOnly);
    EXPECT_EQ(allows(kTuesday + 9 * kHour), 1);
    EXPECT_EQ(allows(kTuesday + 20 * kHour), 0);
    weekly(message_, "YYYYYYY");  // filed under its own number: not read
    EXPECT_EQ(allows(kTuesday + 20 * kHour), 0);
}

TEST(DialWindow, NextWindowOnAWeekday) {
    char start[12] = "unchanged", end[12] = "unchanged";
    const long at = kTuesday + 9 * kHour;
    const std::string from = std::to_string(8 * kHour), to = std::to_string(17 * kHour);
    struct {
        long time;
        int weekday;
        long want_day;
    } cases[] = {
        {at, 2, kTuesday},                                // today, not ended
        {kTuesday + 17 * kHour, 2, kTuesday + 7 * kDay},  // ended: a week later
        {at, 3, kWednesday},
        {at, 1, kTuesday + 6 * kDay},
        {at, 0, kTuesday + 5 * kDay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weekday);
        ASSERT_EQ(
            BannerScheduleWeekdayWindow(c.time, start, end, from.c_str(), to.c_str(), c.weekday),
            0);
        EXPECT_EQ(std::atol(start), c.want_day + 8 * kHour);
        EXPECT_EQ(std::atol(end), c.want_day + 17 * kHour);
        EXPECT_EQ(std::string(start).size(), 11u);
    }
    // 22:00 to 06:00 ends on the next day; today's has not ended at 23:00.
    const std::string night = std::to_string(22 * kHour), morning = std::to_string(6 * kHour);
    for (const long time : {kTuesday + 3 * kHour, kTuesday + 23 * kHour}) {
        ASSERT_EQ(BannerScheduleWeekdayWindow(time, start, end, night.c_str(), morning.c_str(), 2),
                  0);
        EXPECT_EQ(std::atol(start), kTuesday + 22 * kHour);
        EXPECT_EQ(std::atol(end), kWednesday + 6 * kHour);
    }
    std::string before = start;
    EXPECT_EQ(BannerScheduleWeekdayWindow(at, start, end, from.c_str(), to.c_str(), 7), -1);
    EXPECT_EQ(BannerScheduleWeekdayWindow(at, start, end, from.c_str(), to.c_str(), -1), -1);
    EXPECT_EQ(before, start);
}

TEST_F(DialScheduleTest, KindBPeriod) {
    EXPECT_EQ(BannerFindDateKindBPeriod(message_), 0);
    add_date("B", message_, "X", kTuesday, kTuesday);
    add_date("d", message_, "P", kTuesday, kTuesday);
    EXPECT_EQ(BannerFindDateKindBPeriod(message_), 0);
    const int period = add_date("B", message_, "P", kTuesday, kTuesday + kHour);
    add_date("B", other_, "P", kTuesday, kTuesday + kHour);
    EXPECT_EQ(BannerFindDateKindBPeriod(message_), period);
    EXPECT_EQ(BannerFindDateKindBPeriod(12345), 0);
}

}  // namespace
