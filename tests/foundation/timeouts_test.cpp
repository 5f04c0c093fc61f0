// The device time-out and the five timer slots, on the fake clock.
#include "foundation/timeouts.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

class TimeoutsTest : public testing::Test {
  protected:
    void SetUp() override {
        platform::clock_set_fake(1700000000);
        // The five slots are the process's own: free what an earlier test took.
        for (int slot = 0; slot < 5; ++slot) TimeoutFreeTimer(slot);
    }
    void TearDown() override { platform::clock_use_real(); }
};

TEST_F(TimeoutsTest, ExpiresOneWholeSecondAfterTheDuration) {
    EXPECT_EQ(TimeoutSetTimeout(5), 5);
    for (int s = 0; s <= 5; ++s) {
        EXPECT_EQ(TimeoutHasExpired(), 0) << s;
        EXPECT_EQ(TimeoutCheckTimeout(3), 0) << s;
        platform::clock_advance_ms(1000);
    }
    EXPECT_EQ(TimeoutHasExpired(), 1);  // second t + 6
    EXPECT_EQ(TimeoutCheckTimeout(3), 2);
    EXPECT_EQ(TimeoutRestartTimeout(), 5);
    EXPECT_EQ(TimeoutHasExpired(), 0);
}

TEST_F(TimeoutsTest, ZeroDurationExpiresFromTheNextSecond) {
    TimeoutSetTimeout(0);
    platform::clock_advance_ms(999);
    EXPECT_EQ(TimeoutHasExpired(), 0);
    platform::clock_advance_ms(1);
    EXPECT_EQ(TimeoutHasExpired(), 1);
}

// A time-out is a duration: the wall clock set forward an hour (summer time,
// an operator's correction) does not end a device's exchange at once, nor set
// back does it hold the node on a silent device for the hour.
TEST_F(TimeoutsTest, AWallClockChangeMovesNoTimeOut) {
    TimeoutSetTimeout(5);
    const int slot = TimeoutAllocateTimer();
    TimeoutStartTimer(slot, 5);
    platform::clock_set_fake(1700000000 + 3600);
    EXPECT_EQ(TimeoutHasExpired(), 0);
    EXPECT_EQ(TimeoutTimerExpired(slot), 0);
    platform::clock_set_fake(1700000000 - 3600);
    platform::clock_advance_ms(5999);
    EXPECT_EQ(TimeoutHasExpired(), 0);
    EXPECT_EQ(TimeoutTimerExpired(slot), 0);
    platform::clock_advance_ms(1);
    EXPECT_EQ(TimeoutHasExpired(), 1);
    EXPECT_EQ(TimeoutTimerExpired(slot), 1);
}

TEST_F(TimeoutsTest, ManyChecksKeepAnswering) {
    TimeoutSetTimeout(1);
    for (int i = 0; i < 150; ++i) EXPECT_EQ(TimeoutCheckTimeout(-1), 0);
}

TEST_F(TimeoutsTest, FiveSlots) {
    int slots[5];
    for (int i = 0; i < 5; ++i) {
        slots[i] = TimeoutAllocateTimer();
        EXPECT_EQ(slots[i], i);
    }
    EXPECT_EQ(TimeoutAllocateTimer(), -1);
    EXPECT_EQ(TimeoutStartTimer(2, 3), 3);
    platform::clock_advance_ms(3000);
    EXPECT_EQ(TimeoutTimerExpired(2), 0);
    platform::clock_advance_ms(1000);
    EXPECT_EQ(TimeoutTimerExpired(2), 1);
    EXPECT_EQ(TimeoutRestartTimer(2), 0);
    EXPECT_EQ(TimeoutTimerExpired(2), 0);
    EXPECT_EQ(TimeoutFreeTimer(2), 0);
    EXPECT_EQ(TimeoutAllocateTimer(), 2);
    // Slot numbers above 4 are ignored.
    EXPECT_EQ(TimeoutTimerExpired(5), 0);
    EXPECT_EQ(TimeoutFreeTimer(7), 0);
    EXPECT_EQ(TimeoutRestartTimer(9), 0);
}

TEST_F(TimeoutsTest, FreeSlotExpiresOnceItsStartIsPast) {
    int slot = TimeoutAllocateTimer();
    TimeoutStartTimer(slot, 10);
    EXPECT_EQ(TimeoutTimerExpired(slot), 0);
    TimeoutFreeTimer(slot);  // duration -1: start - 1 already lies before now
    EXPECT_EQ(TimeoutTimerExpired(slot), 1);
}

}  // namespace
