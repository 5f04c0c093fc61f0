// The banner program's desktop routines: the running-program test.
#include "engine/bridge/banner_windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BannerWindows, ProcessRunningFindsThisProgramIgnoringCase) {
    EXPECT_EQ(WindowsProcessRunning("TG_TEST_ENGINE"), 1);
    EXPECT_EQ(WindowsProcessRunning("test_eng"), 1);
    EXPECT_EQ(WindowsProcessRunning("no-such-program-anywhere-42"), 0);
    EXPECT_EQ(WindowsProcessRunning(nullptr), 0);
}

}  // namespace
