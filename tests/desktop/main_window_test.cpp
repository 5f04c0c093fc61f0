// The main dialog's window: layout, tooltips, the may-show rule, the About
// box, the saved sign choice and the picture control.
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include "desktop/bitmap_picture.h"
#include "desktop/log_view.h"
#include "desktop/main_window_layout.h"
#include "desktop/system_tray.h"
#include "platform/registry.h"
#include "tests/desktop/desktop_fixture.h"

namespace {

class MainWindowTest : public DesktopTest {
  protected:
    void TearDown() override {
        set_props_dialog_runner(nullptr);
        DesktopTest::TearDown();
    }
    template <typename T>
    T* child(CTellmarDlg& d, const QString& text) {
        for (T* w : d.widget()->findChildren<T*>())
            if constexpr (std::is_same_v<T, QPushButton>) {
                if (w->text() == text) return w;
            }
        return nullptr;
    }
};

TEST(TellmarLayoutRules, TwentyEightPixelsFromEdgesAndEachOther) {
    const TellmarLayout l = tellmar_layout(QSize(400, 500), 80, 30, 100);
    EXPECT_EQ(l.logo, QRect(28, 28, 344, 80));
    EXPECT_EQ(l.ping, QRect(100, 136, 200, 30));
    EXPECT_EQ(l.start, QRect(28, 194, 104, 30));
    EXPECT_EQ(l.close, QRect(264, 194, 108, 30));
    EXPECT_EQ(l.stop, QRect(146, 194, 104, 30));
    EXPECT_EQ(l.logs, QRect(28, 252, 344, 220));
    // The Ping button keeps its start-up width; the logs at least 30 wide.
    const TellmarLayout narrow = tellmar_layout(QSize(80, 400), 80, 30, 100);
    EXPECT_EQ(narrow.ping.width(), 100);
    EXPECT_EQ(narrow.logs.width(), 30);
}

TEST_F(MainWindowTest, ControlsFollowTheLayoutAndCarryTheirTooltips) {
    CTellmarDlg& d = start({});
    auto* ping = child<QPushButton>(d, QStringLiteral("Ping Quorvane"));
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(ping->toolTip(), QStringLiteral("Ping server."));
    EXPECT_EQ(ping->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(ping->font().pointSize(), 14);
    EXPECT_EQ(child<QPushButton>(d, QStringLiteral("Close"))->toolTip(),
              QStringLiteral("Stop Banner and Close Sign application."));
    auto* tabs = d.widget()->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->toolTip(), QStringLiteral("Log Window"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Sign Log"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("PING Log"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->tabBar()->tabToolTip(1), QStringLiteral("PING Log"));
    EXPECT_EQ(tabs->tabBar()->tabWhatsThis(1), QStringLiteral("Right Click for Properties"));

    // A hidden window gets its resize when shown: show it through the tray.
    d.send(0x0112, 0xF030);
    d.widget()->resize(500, 600);
    const TellmarLayout l = tellmar_layout(QSize(500, 600), 80, 30, 0);
    EXPECT_EQ(tabs->geometry(), l.logs);
    EXPECT_EQ(child<QPushButton>(d, QStringLiteral("Start"))->geometry(), l.start);
    EXPECT_EQ(child<QPushButton>(d, QStringLiteral("Stop"))->geometry(), l.stop);
    auto* logo = d.widget()->findChild<CBitmapPicture*>();
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->has_bitmap());
    EXPECT_EQ(logo->geometry(), l.logo);
}

// Shown (debug, or a refused node), the Sign Log can be read: a dozen lines
// of seventy characters in its 16-point font, not a handful of stubs.
TEST_F(MainWindowTest, TheSignLogShowsADozenLinesOfSeventyCharacters) {
    CTellmarDlg& d = start({});
    CSignLogHistoryCtrl* log = d.sign_log_view();
    ASSERT_NE(log, nullptr);
    // The tab container around it, less its tab row and a scroll bar's room.
    auto* tabs = d.widget()->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    const QFontMetrics m(log->font());
    const int bar = log->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_GE(tabs->width() - bar, 70 * m.averageCharWidth()) << tabs->width();
    EXPECT_GE(tabs->height() - tabs->tabBar()->sizeHint().height() - bar, 12 * m.lineSpacing())
        << tabs->height();
}

TEST_F(MainWindowTest, WindowMayShowOnlyThroughTheTray) {
    CSystemTray::set_tray_available_for_tests(1);
    CTellmarDlg& d = start({});
    d.widget()->show();
    EXPECT_FALSE(d.widget()->isVisible());
    EXPECT_EQ(d.window_may_show(), 0);
    d.send(0x0112, 0xF030);  // SC_MAXIMIZE while hidden
    EXPECT_EQ(d.window_may_show(), 1);
    EXPECT_TRUE(d.widget()->isVisible());
    d.send(0x0112, 0xF020);  // SC_MINIMIZE while shown
    EXPECT_FALSE(d.widget()->isVisible());
    CSystemTray::set_tray_available_for_tests(-1);
}

TEST_F(MainWindowTest, AboutBox) {
    CTellmarDlg& d = start({});
    QString title;
    set_props_dialog_runner([&](QDialog& dlg) {
        title = dlg.windowTitle();
        return int(QDialog::Accepted);
    });
    d.send(0x0112, 16);
    EXPECT_EQ(title, QStringLiteral("About Tellmar"));
}

TEST_F(MainWindowTest, SignChoiceIsSavedAndABadRecordIsReplaced) {
    {
        CTellmarDlg& d = start({});
        EXPECT_EQ(d.list_sign_flag(), 1);  // first start: created with the list sign
        uint32_t type = 0;
        std::string data;
        ASSERT_TRUE(platform::registry_get(kTellmarStateKey, "Parameters", &type, &data));
        EXPECT_EQ(data, std::string("\x01\x00\x00\x00", 4));
        dlg_.reset();
    }
    platform::registry_set(kTellmarStateKey, "Parameters", 3, std::string("\x00\x00\x00\x00", 4));
    EXPECT_EQ(start({}).list_sign_flag(), 0);
    dlg_.reset();
    platform::registry_set(kTellmarStateKey, "Parameters", 3, std::string("\x00\x00\x00", 3));
    EXPECT_EQ(start({}).list_sign_flag(), 1);
    uint32_t type = 0;
    std::string data;
    ASSERT_TRUE(platform::registry_get(kTellmarStateKey, "Parameters", &type, &data));
    EXPECT_EQ(data, std::string("\x01\x00\x00\x00", 4));
}

TEST(BitmapPicture, StretchesAllButTheLastRowAndColumnOrShowsButtonFace) {
    qt_app();
    CBitmapPicture none;
    none.resize(40, 20);
    EXPECT_EQ(none.SetBitmapId(99999), 0);  // nothing to load: stays empty
    const QImage empty = none.grab().toImage();
    EXPECT_EQ(QColor(empty.pixel(5, 5)), none.palette().color(QPalette::Button));

    QPixmap pic(200, 50);
    pic.fill(Qt::blue);
    CBitmapPicture p;
    p.resize(400, 100);
    ASSERT_EQ(p.SetBitmapHandle(pic), 1);
    EXPECT_EQ(p.source_rect(), QRect(0, 0, 199, 49));
    const QImage img = p.grab().toImage();
    EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(Qt::blue));
    EXPECT_EQ(QColor(img.pixel(399, 99)), QColor(Qt::blue));
    // A failed load keeps the old picture.
    EXPECT_EQ(p.SetBitmapId(99999), 0);
    EXPECT_TRUE(p.has_bitmap());
    EXPECT_EQ(p.SetBitmapId(135), 1);
    EXPECT_EQ(p.ReloadBitmap(), 1);
}

}  // namespace
