// The tray icon's bookkeeping: hidden at creation, shown and hidden on
// request, kept (or kept away) by its two-second timer.
#include "desktop/system_tray.h"
#include "tests/desktop/desktop_fixture.h"

namespace {

struct Owner : desktop::MessageWindow {
    intptr_t window_proc(unsigned, uintptr_t, intptr_t) override { return 0; }
};

class SystemTrayTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        CSystemTray::set_tray_available_for_tests(1);
    }
    void TearDown() override {
        CSystemTray::set_tray_available_for_tests(-1);
        DesktopTest::TearDown();
    }
};

TEST_F(SystemTrayTest, HiddenShownAndKeptAway) {
    Owner owner;
    CSystemTray tray;
    EXPECT_EQ(tray.SetTipText("x"), 0);  // before creation
    EXPECT_EQ(tray.Create(&owner, desktop::kWmApp + 100, "Virtual Sign Control", 14, true), 1);
    EXPECT_EQ(tray.Create(&owner, desktop::kWmApp + 100, "again", 14, true), 0);
    EXPECT_TRUE(tray.hidden());
    EXPECT_FALSE(tray.icon_visible());
    EXPECT_EQ(tray.ShowTrayIcon(), 1);
    EXPECT_FALSE(tray.hidden());
    EXPECT_TRUE(tray.icon_visible());
    EXPECT_EQ(tray.HideTrayIcon(), 1);
    EXPECT_TRUE(tray.hidden());
    EXPECT_FALSE(tray.icon_visible());
    platform::clock_advance_ms(2000);
    desktop::pump_messages();
    EXPECT_FALSE(tray.icon_visible());  // the timer does not bring back a hidden icon
    EXPECT_EQ(tray.SetTipText(std::string(200, 't')), 1);
    EXPECT_EQ(tray.GetTipText().size(), 127u);
}

// A tooltip set while the icon is hidden is the one it shows once shown:
// the link's state told meanwhile, never the one from before.
TEST_F(SystemTrayTest, TheIconShowsTheTooltipSetWhileItWasHidden) {
    Owner owner;
    CSystemTray tray;
    ASSERT_EQ(
        tray.Create(&owner, desktop::kWmApp + 100, "Vantrel - Trying to Connect...", 14, true), 1);
    for (const char* tip :
         {"Vantrel - Connected", "Vantrel - Trying to Connect...", "Vantrel - No Messages"}) {
        SCOPED_TRACE(tip);
        EXPECT_EQ(tray.SetTipText(tip), 1);
        EXPECT_EQ(tray.ShowTrayIcon(), 1);
        EXPECT_TRUE(tray.icon_visible());
        EXPECT_EQ(tray.icon_tip(), tip);
        EXPECT_EQ(tray.HideTrayIcon(), 1);
    }
    // Kept away and brought back by the timer: still the last tooltip.
    tray.SetTipText("Vantrel - Connected");
    ASSERT_EQ(tray.ShowTrayIcon(), 1);
    platform::clock_advance_ms(2000);
    desktop::pump_messages();
    EXPECT_EQ(tray.icon_tip(), "Vantrel - Connected");
}

TEST_F(SystemTrayTest, ALostIconComesBackWithinTwoSeconds) {
    Owner owner;
    CSystemTray tray;
    CSystemTray::set_tray_available_for_tests(0);
    EXPECT_EQ(tray.Create(&owner, desktop::kWmApp + 100, "tip", 14, false), 0);
    EXPECT_TRUE(tray.lost());
    CSystemTray::set_tray_available_for_tests(1);
    platform::clock_advance_ms(2000);
    desktop::pump_messages();
    EXPECT_FALSE(tray.lost());
    EXPECT_TRUE(tray.icon_visible());
}

}  // namespace
