// The list sign, the scrolling sign and its ticker, the static text and the
// text property dialogs.
#include <zlib.h>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <cstring>

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include "desktop/ox_static_text.h"
#include "desktop/scroll_ctrl.h"
#include "desktop/scrolling_vsign_dlg.h"
#include "desktop/system_tray.h"
#include "desktop/text_props_dlg.h"
#include "desktop/vpager_dlg.h"
#include "desktop/vsign_dlg.h"
#include "desktop/window_thread.h"
#include "foundation/log.h"
#include "platform/registry.h"

#include "tests/desktop/desktop_fixture.h"
#include "tests/desktop/item_in_view.h"

namespace {

constexpr unsigned kUser = desktop::kWmUser;

uint32_t crc_of(const std::string& s) {
    return uint32_t(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())));
}

class SignWindowsTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        device_ = hardware_test_device_new(1);
        CSystemTray::set_tray_available_for_tests(1);
    }
    void TearDown() override {
        stop_window_thread(list_thread_);
        stop_window_thread(ticker_thread_);
        list_thread_ = nullptr;
        ticker_thread_ = nullptr;
        CVSignListBox::run_properties = [](CTextPropsDialog& d) { return d.DoModal(); };
        CScrollingVSignStaticText::run_properties = [](CScrollTextPropsDialog& d) {
            return d.DoModal();
        };
        CSystemTray::set_tray_available_for_tests(-1);
        hardware_test_device_free(device_);
        DesktopTest::TearDown();
    }
    // The windows on their own, without the main dialog.
    CVSignDlg* own_list() {
        if (!list_thread_) list_thread_ = start_window_thread<CVSignThread>();
        return list_thread_ ? static_cast<CVSignDlg*>(list_thread_->window()) : nullptr;
    }
    CScrollingVSignDlg* own_ticker() {
        if (!ticker_thread_) ticker_thread_ = start_window_thread<CScrollingVSignThread>();
        return ticker_thread_ ? static_cast<CScrollingVSignDlg*>(ticker_thread_->window())
                              : nullptr;
    }
    void close_ticker() {
        stop_window_thread(ticker_thread_);
        ticker_thread_ = nullptr;
    }
    void close_list() {
        stop_window_thread(list_thread_);
        list_thread_ = nullptr;
    }
    CVSignDlg* list() const {
        CWindowThread* t = dlg_->window_thread(CTellmarDlg::kListSign);
        return t ? static_cast<CVSignDlg*>(t->window()) : nullptr;
    }
    CScrollingVSignDlg* scrolling() const {
        CWindowThread* t = dlg_->window_thread(CTellmarDlg::kScrollingSign);
        return t ? static_cast<CScrollingVSignDlg*>(t->window()) : nullptr;
    }
    static std::string stored(const char* key, const char* name = "Parameters") {
        uint32_t type = 0;
        std::string data;
        if (!platform::registry_get(key, name, &type, &data)) return "";
        return data;
    }
    static bool items_enabled(QMenu* menu) {
        int n = 0, enabled = 0;
        for (QAction* a : menu->actions())
            if (a->data().isValid()) ++n, enabled += a->isEnabled();
        EXPECT_EQ(n, 2);
        return enabled == 2;
    }

    _hardware* device_ = nullptr;
    CWindowThread* list_thread_ = nullptr;
    CWindowThread* ticker_thread_ = nullptr;
};

TEST_F(SignWindowsTest, DisplayCommandLinesAppearInTheListSign) {
    start({"-server_ip", "h"});
    GuiVirtualSignShow();
    ASSERT_NE(list(), nullptr);
    hardware_set_slot_line(device_, 0, "xFIRE IN BUILDING A");
    hardware_set_slot_line(device_, 1, "xEVACUATE NOW");
    hardware_set_slot_line(device_, 2, "xUSE THE STAIRS");
    bridge::GuiVirtualSignDisplay(device_, "012", 4);
    platform::clock_advance_ms(1000);
    desktop::pump_messages();
    const std::vector<std::u16string> want{u"FIRE IN BUILDING A", u"EVACUATE NOW",
                                           u"USE THE STAIRS"};
    EXPECT_EQ(list()->lines(), want);
    EXPECT_TRUE(list()->widget()->isVisible());  // flags 4 show an enabled sign
    QListWidgetItem* item = list()->list()->item(1);
    EXPECT_EQ(item->toolTip(), QStringLiteral("EVACUATE NOW"));
    EXPECT_EQ(item->foreground().color(), QColor(255, 0, 0));  // red on black by default
    EXPECT_EQ(item->background().color(), QColor(0, 0, 0));
    // The next command replaces the lines; flags 2 hide the window.
    bridge::GuiVirtualSignDisplay(device_, "1", 2);
    platform::clock_advance_ms(1000);
    desktop::pump_messages();
    EXPECT_EQ(list()->lines(), std::vector<std::u16string>{u"EVACUATE NOW"});
    EXPECT_FALSE(list()->widget()->isVisible());
}

std::vector<std::string>& logged() {
    static std::vector<std::string> lines;
    return lines;
}

TEST_F(SignWindowsTest, LettersOutsideTheLineTableAreIgnoredAndLogged) {
    start({"-server_ip", "h"});
    GuiVirtualSignShow();
    logged().clear();
    log_set_sign_log_sink([](const char* line) { logged().push_back(line); });
    hardware_set_slot_line(device_, 0, "xONE");
    // '~' is past the table; 33 line letters make two lines too many.
    std::string letters = "0~";
    letters += std::string(32, '0');
    bridge::GuiVirtualSignDisplay(device_, letters.c_str(), 4);
    log_set_sign_log_sink(nullptr);
    EXPECT_EQ(bridge::pending_view().lines, 31);
    int reports = 0;
    for (const std::string& l : logged()) reports += l.find("sign letter") != std::string::npos;
    EXPECT_EQ(reports, 3);
    platform::clock_advance_ms(1000);
    desktop::pump_messages();
    EXPECT_EQ(list()->lines().size(), 31u);
}

TEST_F(SignWindowsTest, SoundLettersPlayTheirSounds) {
    CVSignDlg* w = own_list();
    ASSERT_NE(w, nullptr);
    const std::pair<int, const char*> table[] = {
        {'K', "SPEAKERTONE1"},        {'L', "SPEAKERTONE2"},
        {'N', "APP_ACTIVE_THREAT"},   {'R', "APP_CLEAR"},
        {'Y', "APP_LOCKDOWN"},        {'Z', "APP_LOCKOUT"},
        {'[', "APP_NOTIFICATION"},    {'\\', "APP_NURSE_CALL"},
        {']', "APP_SEVERE_WEATHER"},  {'^', "APP_SHELTER_IN_PLACE"},
        {'_', "APP_SHOT_DETECTED"},   {'`', "APP_SILENCE"},
        {'a', "APP_SITUATION_REPORT"}};
    for (const auto& [code, name] : table) {
        sound_.clear();
        EXPECT_EQ(w->send(kUser + 6, uintptr_t(code)), 1);
        EXPECT_EQ(sound_.played(), std::vector<std::string>{std::string("name:") + name})
            << char(code);
    }
    sound_.clear();
    for (int code : {77, 74, 98, 0, 300}) w->send(kUser + 6, uintptr_t(code));
    EXPECT_TRUE(sound_.played().empty());
    // The letters of a display command reach the sign at once, before the lines.
    start({"-server_ip", "h"});
    GuiVirtualSignShow();
    hardware_set_slot_line(device_, 0, "xLOCKDOWN");
    bridge::GuiVirtualSignDisplay(device_, "0KY", 4);
    EXPECT_EQ(sound_.played(),
              (std::vector<std::string>{"name:SPEAKERTONE1", "name:APP_LOCKDOWN"}));
}

TEST_F(SignWindowsTest, ListSignFlagsEnableAndLineLimit) {
    CVSignDlg* w = own_list();
    ASSERT_NE(w, nullptr);
    w->send(kUser + 7, reinterpret_cast<uintptr_t>(u"old"));
    w->send(kUser + 5, 4);  // disabled: stays hidden, lines removed
    EXPECT_FALSE(w->widget()->isVisible());
    EXPECT_TRUE(w->lines().empty());
    w->send_notify(kUser + 8, 1);
    EXPECT_TRUE(w->enabled());
    EXPECT_FALSE(w->widget()->isVisible());  // only the tray icon
    EXPECT_FALSE(w->tray()->hidden());
    w->send(kUser + 5, 6);  // bit 4 wins
    EXPECT_TRUE(w->widget()->isVisible());
    for (int i = 0; i < 33; ++i) {
        const std::u16string line = u"line " + std::u16string(1, char16_t(u'A' + i));
        w->send(kUser + 7, reinterpret_cast<uintptr_t>(line.c_str()));
    }
    EXPECT_EQ(w->lines().size(), 31u);
    EXPECT_EQ(w->lines_ignored(), 2);
    EXPECT_GT(w->widget()->minimumWidth(), 0);
    w->send(kUser + 5, 0);  // only removes the lines
    EXPECT_TRUE(w->widget()->isVisible());
    EXPECT_TRUE(w->lines().empty());
    w->send_notify(kUser + 8, 0);
    EXPECT_FALSE(w->widget()->isVisible());
    EXPECT_TRUE(w->tray()->hidden());
    // A double click on the tray icon shows and hides it.
    w->send(desktop::kWmApp + 100, 14, kWmLButtonDblClk);
    EXPECT_TRUE(w->widget()->isVisible());
    w->send(desktop::kWmApp + 100, 14, kWmLButtonDblClk);
    EXPECT_FALSE(w->widget()->isVisible());
    // Escape and the close box never end the window.
    w->widget()->show();
    QCloseEvent close;
    QApplication::sendEvent(w->widget(), &close);
    EXPECT_FALSE(close.isAccepted());
}

// Without a notification area no sign hides where the user cannot reach it:
// switching from the ticker to the list sign shows the active alert at once,
// and a minimise or the end of the alerts leaves the sign minimised.
TEST_F(SignWindowsTest, WithoutATrayTheSignsStayReachable) {
    CSystemTray::set_tray_available_for_tests(0);
    start({"-server_ip", "h"});
    GuiScrollingSignShow();
    ASSERT_NE(scrolling(), nullptr);
    ASSERT_NE(list(), nullptr);
    hardware_set_slot_line(device_, 0, "xFIRE IN BUILDING A");
    bridge::GuiVirtualSignDisplay(device_, "0", 4);
    platform::clock_advance_ms(1000);
    desktop::pump_messages();
    EXPECT_TRUE(scrolling()->widget()->isVisible());
    EXPECT_FALSE(list()->widget()->isVisible());

    // "Virtual Sign" from the ticker's menu.
    scrolling()->ticker()->OnCommand(CScrollingVSignStaticText::kCmdVirtualSign);
    ASSERT_TRUE(pump_until([&] { return list()->widget()->isVisible(); }));
    EXPECT_FALSE(scrolling()->widget()->isVisible());
    EXPECT_EQ(list()->lines(), std::vector<std::u16string>{u"FIRE IN BUILDING A"});

    // A minimise keeps it on the screen, minimised.
    list()->send(0x0112, 0xF020);
    EXPECT_TRUE(list()->widget()->isVisible());
    EXPECT_TRUE(list()->widget()->isMinimized());
    // And back to the ticker: it shows the alert again.
    list()->widget()->showNormal();
    list()->list()->OnCommand(CVSignListBox::kCmdScrollingSign);
    ASSERT_TRUE(pump_until([&] { return scrolling()->widget()->isVisible(); }));
    EXPECT_FALSE(list()->widget()->isVisible());
    // The end of the alerts (flag 2) minimises the ticker instead of hiding it.
    bridge::GuiVirtualSignDisplay(device_, "0", 2);
    desktop::pump_messages();
    ASSERT_TRUE(pump_until([&] { return scrolling()->widget()->isMinimized(); }));
    EXPECT_TRUE(scrolling()->widget()->isVisible());
    CSystemTray::set_tray_available_for_tests(1);
}

// On the test platform, which has no notification area: a sign the user
// minimised comes back at its normal size with the next alert, the ticker
// scrolling again, rather than staying on the task bar while the alerts go
// by. A page shows the pager window, which otherwise waits in the tray.
TEST_F(SignWindowsTest, WithoutATrayTheNextAlertRestoresAMinimisedSignAndAPageShowsThePager) {
    CSystemTray::set_tray_available_for_tests(-1);  // ask the platform
    ASSERT_FALSE(CSystemTray::TrayAvailable());
    start({"-server_ip", "h"});
    hardware_set_slot_line(device_, 0, "xFIRE IN BUILDING A");
    hardware_set_slot_line(device_, 1, "xHALL B IS CLEAR");

    struct Sign {
        const char* name;
        std::function<void()> choose;
        std::function<ThreadWindow*()> window;
        bool ticker;
    };
    const Sign signs[] = {
        {"ticker", [] { GuiScrollingSignShow(); }, [&]() -> ThreadWindow* { return scrolling(); },
         true},
        {"list sign", [] { GuiVirtualSignShow(); }, [&]() -> ThreadWindow* { return list(); },
         false},
    };
    for (const Sign& sign : signs) {
        SCOPED_TRACE(sign.name);
        sign.choose();
        ASSERT_TRUE(pump_until([&] { return sign.window() != nullptr; }));
        bridge::GuiVirtualSignDisplay(device_, "0", 4);
        platform::clock_advance_ms(1000);
        desktop::pump_messages();
        QWidget* w = sign.window()->widget();
        ASSERT_TRUE(pump_until([&] { return w->isVisible(); }));

        sign.window()->send(desktop::kWmSysCommand, desktop::kScMinimize);
        ASSERT_TRUE(pump_until([&] { return w->isMinimized(); }));
        if (sign.ticker) {
            EXPECT_FALSE(scrolling()->ticker()->IsRunning());
        }

        bridge::GuiVirtualSignDisplay(device_, "1", 4);
        platform::clock_advance_ms(1000);
        desktop::pump_messages();
        ASSERT_TRUE(pump_until([&] { return w->isVisible() && !w->isMinimized(); }));
        EXPECT_TRUE(CSystemTray::ShownOnScreen(w));
        if (sign.ticker) {
            EXPECT_TRUE(scrolling()->ticker()->IsRunning());
        }
    }

    // The engine opens the pager device (at every sync): the pager is made,
    // hidden. A page shows it; one the user minimised comes back with the next.
    EXPECT_EQ(dlg_->window_thread(CTellmarDlg::kPager), nullptr);
    bridge::GuiVirtualPagerShow();
    ASSERT_TRUE(pump_until([&] { return dlg_->window_thread(CTellmarDlg::kPager) != nullptr; }));
    CWindowThread* pager = dlg_->window_thread(CTellmarDlg::kPager);
    bridge::GuiVirtualPagerShow();
    desktop::pump_messages();
    EXPECT_FALSE(pager->window()->widget()->isVisible());
    for (int page = 0; page < 2; ++page) {
        bridge::GuiVirtualPagerShow();
        bridge::GuiVirtualPagerPage("05-MAR-27 10:32 pm  Call the front office");
        EXPECT_TRUE(
            pump_until([&] { return CSystemTray::ShownOnScreen(pager->window()->widget()); }));
        pager->window()->widget()->showMinimized();
    }
}

// With a notification area the pager waits there while the engine only opens
// the pager device; a page, in the engine's 8-bit text, sounds the pager
// tone and shows the window with the page waiting to be viewed.
TEST_F(SignWindowsTest, WithATrayThePagerWaitsHiddenUntilAPageShowsIt) {
    start({"-server_ip", "h"});
    bridge::GuiVirtualPagerShow();
    ASSERT_TRUE(pump_until([&] { return dlg_->window_thread(CTellmarDlg::kPager) != nullptr; }));
    desktop::pump_messages();
    auto* pager = static_cast<CVPagerDlg*>(dlg_->window_thread(CTellmarDlg::kPager)->window());
    EXPECT_FALSE(pager->widget()->isVisible());
    EXPECT_TRUE(pager->pages().empty());

    bridge::GuiVirtualPagerShow();
    bridge::GuiVirtualPagerPage("05-MAR-27 10:32 pm  Caf\xe9 closed");
    ASSERT_TRUE(pump_until([&] { return CSystemTray::ShownOnScreen(pager->widget()); }));
    EXPECT_EQ(pager->pages(), std::vector<std::u16string>{u"05-MAR-27 10:32 pm  Caf\u00e9 closed"});
    EXPECT_EQ(sound_.played(), std::vector<std::string>{"name:PAGERTONE"});
}

// A first start places the list sign mid-screen; its first line in a large
// font shows whole, the window grown to it without a scroll bar over it; the
// menus of both signs carry their items' pictures.
TEST_F(SignWindowsTest, ListSignFitsItsFirstLineAndTheMenusHavePictures) {
    CVSignDlg* w = own_list();
    ASSERT_NE(w, nullptr);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect room = screen->availableGeometry();
    EXPECT_LE(std::abs(w->widget()->frameGeometry().center().x() - room.center().x()), 1);
    EXPECT_LE(std::abs(w->widget()->frameGeometry().center().y() - room.center().y()), 1);

    w->list()->SetListFont(desktop::point_font(u"Arial", 720));
    w->list()->RestyleAllLines();
    w->send_notify(kUser + 8, 1);
    w->send(kUser + 5, 4);
    const std::u16string line = u"EVACUATE";
    w->send(kUser + 7, reinterpret_cast<uintptr_t>(line.c_str()));
    QListWidgetItem* first = w->list()->item(0);
    ASSERT_NE(first, nullptr);
    const QFontMetrics m(first->font());
    ASSERT_LT(m.horizontalAdvance(first->text()), room.width() - 100);  // it can fit
    QCoreApplication::processEvents();
    EXPECT_GE(w->list()->viewport()->width(), m.horizontalAdvance(first->text()));
    EXPECT_GE(w->list()->viewport()->height(), m.height());
    EXPECT_TRUE(room.contains(w->widget()->frameGeometry()));

    for (QMenu* menu : {w->list()->menu(), own_ticker()->ticker()->menu()}) {
        int pictured = 0;
        for (QAction* a : menu->actions())
            if (a->data().isValid()) pictured += !a->icon().isNull();
        EXPECT_EQ(pictured, 2);
    }
}

// run.sh's sample alert in the list sign as a new installation shows it
// (the window at the size it is made with, the server's display settings:
// Arial 72 point, red on black): too long for one row of the screen, it
// wraps at its words and the window grows to show it whole, with no scroll
// bar and nothing cut at the window's edge.
TEST_F(SignWindowsTest, ALongAlertReadsWholeInTheListSign) {
    CVSignDlg* w = own_list();
    ASSERT_NE(w, nullptr);
    bridge::GuiSignSettingsStore("Arial", 0, 0, 255, 72, 0, 5, 1);
    w->send(kUser + 9);
    w->send_notify(kUser + 8, 1);
    desktop::pump_messages();
    w->send(kUser + 5, 4);
    const std::u16string line = u"TEST ALERT: this is a test of the notification system";
    w->send(kUser + 7, reinterpret_cast<uintptr_t>(line.c_str()));
    QCoreApplication::processEvents();
    CVSignListBox* list = w->list();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text().toStdU16String(), line);
    const QRect viewport = list->viewport()->rect();
    // The line is longer than the screen is wide: it must wrap to be read.
    ASSERT_GT(list->ItemSizeAt(0, 1 << 20).width(), viewport.width());
    const QRect item = list->visualItemRect(list->item(0));
    EXPECT_TRUE(viewport.contains(item)) << item.width() << "x" << item.height() << " in "
                                         << viewport.width() << "x" << viewport.height();
    EXPECT_EQ(item.height(), list->ItemSizeAt(0, viewport.width()).height());
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
}

// The longest alert an operator can send (2,000 characters, `tgserver
// alert`) in the list sign at the server's display settings (Arial 72 point):
// the window grows to the screen and no further, the alert wraps at its
// words, and a vertical scroll bar scrolls the one tall line by pixels until
// its last word shows. The whole text reaches the list from the engine's
// line table through the bridge, uncut.
TEST_F(SignWindowsTest, TheLongestAlertScrollsToItsLastWordInTheListSign) {
    start({"-server_ip", "h"});
    bridge::GuiSignSettingsStore("Arial", 0, 0, 255, 72, 0, 5, 1);
    GuiVirtualSignShow();
    desktop::pump_messages();
    ASSERT_NE(list(), nullptr);
    std::string alert;
    for (int i = 0; alert.size() < 1991; ++i) alert += "Word" + std::to_string(i) + " ";
    alert.resize(1991);
    alert += " LASTWORD";
    ASSERT_EQ(alert.size(), 2000u);
    hardware_set_slot_line(device_, 2, ("x" + alert).c_str());
    bridge::GuiVirtualSignDisplay(device_, "2", 4);
    platform::clock_advance_ms(1000);
    desktop::pump_messages();
    CVSignListBox* box = list()->list();
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(box->item(0)->text().toStdString(), alert);

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->availableGeometry().contains(list()->widget()->frameGeometry()));
    EXPECT_GT(box->ItemSizeAt(0, box->viewport()->width()).height(), box->viewport()->height());
    EXPECT_TRUE(box->verticalScrollBar()->isVisible());
    EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
    EXPECT_EQ(last_word_in_view(box, box->model()->index(0, 0), "LASTWORD"), "");
    EXPECT_EQ(box->verticalScrollBar()->value(), box->verticalScrollBar()->maximum());
}

TEST_F(SignWindowsTest, ListSignSettingsRecord) {
    CVSignDlg* w = own_list();
    ASSERT_NE(w, nullptr);
    // First start: the defaults are written at once.
    std::string data = stored(kVSignSettingsKey);
    ASSERT_EQ(data.size(), 144u);
    SignWindowSettings r;
    std::memcpy(&r, data.data(), sizeof r);
    EXPECT_EQ(std::u16string(r.font.lfFaceName), u"Arial");
    EXPECT_EQ(r.font.lfHeight, -21);  // 16 point at 96 pixels per inch
    EXPECT_EQ(r.text_colour, 255u);
    EXPECT_EQ(r.background_colour, 0u);
    EXPECT_EQ(r.placement.length, 44u);
    EXPECT_EQ(r.placement.showCmd, 0u);
    close_list();

    // A stored record is loaded.
    r.text_colour = 0x00FF00;
    r.background_colour = 0x400000;
    ASSERT_TRUE(platform::registry_set(kVSignSettingsKey, "Parameters", 3,
                                       std::string(reinterpret_cast<char*>(&r), sizeof r)));
    w = own_list();
    EXPECT_EQ(w->list()->text_colour(), 0x00FF00u);
    EXPECT_EQ(w->list()->background_colour(), 0x400000u);
    close_list();

    // A value of another length is not loaded in part: defaults, written back.
    ASSERT_TRUE(platform::registry_set(kVSignSettingsKey, "Parameters", 3,
                                       std::string(reinterpret_cast<char*>(&r), 100)));
    w = own_list();
    EXPECT_EQ(w->list()->text_colour(), 255u);
    EXPECT_EQ(stored(kVSignSettingsKey).size(), 144u);
}

// A sign or pager window whose saved place lies on no screen any more (it
// was saved on a second monitor since unplugged, a laptop since undocked)
// comes up on the screen with its next alert or page, not where nobody can
// see it.
TEST_F(SignWindowsTest, AWindowSavedOffEveryScreenShowsItsAlertOnTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect room = screen->availableGeometry();
    WINDOWPLACEMENT away{};
    away.length = sizeof away;
    away.left = room.right() + 2000;
    away.top = room.bottom() + 1000;
    away.right = away.left + 400;
    away.bottom = away.top + 200;
    const auto binary = uint32_t(platform::RegistryType::binary);

    {
        SCOPED_TRACE("list sign");
        ASSERT_NE(own_list(), nullptr);
        close_list();  // its record saved at its close, changed after
        SignWindowSettings r{};
        ASSERT_TRUE(settings_from_bytes(stored(kVSignSettingsKey), &r));
        r.placement = away;
        ASSERT_TRUE(
            platform::registry_set(kVSignSettingsKey, "Parameters", binary, settings_to_bytes(r)));
        CVSignDlg* w = own_list();
        w->send_notify(kUser + 8, 1);
        w->send(kUser + 5, 4);
        w->send(kUser + 7, reinterpret_cast<uintptr_t>(u"FIRE IN BUILDING A"));
        EXPECT_TRUE(w->widget()->isVisible());
        const QRect g = w->widget()->geometry();
        EXPECT_TRUE(room.contains(g))
            << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
    }
    {
        SCOPED_TRACE("ticker");
        ASSERT_NE(own_ticker(), nullptr);
        close_ticker();
        std::string data = stored(kScrollingSignSettingsKey);
        ScrollingSignSettings r{};
        ASSERT_EQ(data.size(), sizeof r);
        std::memcpy(&r, data.data(), sizeof r);
        r.placement = away;
        data.assign(reinterpret_cast<const char*>(&r), sizeof r);
        ASSERT_TRUE(platform::registry_set(kScrollingSignSettingsKey, "Parameters", binary, data));
        ASSERT_TRUE(
            platform::registry_set_dword(kScrollingSignSettingsKey, "ParametersCRC", crc_of(data)));
        CScrollingVSignDlg* w = own_ticker();
        w->send_notify(kUser + 2, 1);
        w->SetPendingText(u"FIRE IN BUILDING A    ", 4);
        ASSERT_TRUE(pump_until([&] { return w->widget()->isVisible(); }));
        const QRect g = w->widget()->geometry();
        EXPECT_TRUE(room.contains(g))
            << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
    }
    {
        SCOPED_TRACE("pager");
        CWindowThread* t = start_window_thread<CVPagerThread>();
        ASSERT_NE(t, nullptr);
        stop_window_thread(t);
        SignWindowSettings r{};
        ASSERT_TRUE(settings_from_bytes(stored(kPagerSettingsKey), &r));
        r.placement = away;
        ASSERT_TRUE(
            platform::registry_set(kPagerSettingsKey, "Parameters", binary, settings_to_bytes(r)));
        t = start_window_thread<CVPagerThread>();
        ASSERT_NE(t, nullptr);
        t->window()->send(kUser + 2, reinterpret_cast<uintptr_t>(u"05-MAR-27 10:32 pm  Call 4411"));
        QWidget* w = t->window()->widget();
        EXPECT_TRUE(pump_until([&] { return w->isVisible(); }));
        const QRect g = w->geometry();
        EXPECT_TRUE(room.contains(g))
            << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
        stop_window_thread(t);
    }
}

TEST_F(SignWindowsTest, ListSignPropertiesApplyAndPersist) {
    CVSignDlg* w = own_list();
    ASSERT_NE(w, nullptr);
    w->send(kUser + 7, reinterpret_cast<uintptr_t>(u"ALERT"));
    CVSignListBox::run_properties = [](CTextPropsDialog& d) {
        d.OnBackgroundPicked(0xFF0000);  // blue
        d.OnFontPicked(desktop::point_font(u"Courier New", 240), 0x00FFFF);
        EXPECT_EQ(d.font_picker()->GetPreviewBackground(), 0xFF0000u);
        d.OnOK();
        return d.result() == QDialog::Accepted ? 1 : 2;
    };
    w->list()->OnCommand(CVSignListBox::kCmdProperties);
    EXPECT_EQ(w->list()->background_colour(), 0xFF0000u);
    EXPECT_EQ(w->list()->item(0)->foreground().color(), QColor(255, 255, 0));
    SignWindowSettings r;
    std::string data = stored(kVSignSettingsKey);
    ASSERT_EQ(data.size(), sizeof r);
    std::memcpy(&r, data.data(), sizeof r);
    EXPECT_EQ(r.text_colour, 0x00FFFFu);
    EXPECT_EQ(std::u16string(r.font.lfFaceName), u"Courier New");
    // Cancel after picking: nothing changes.
    CVSignListBox::run_properties = [](CTextPropsDialog& d) {
        d.OnBackgroundPicked(0x123456);
        d.OnCancel();
        return 2;
    };
    w->list()->OnCommand(CVSignListBox::kCmdProperties);
    EXPECT_EQ(w->list()->background_colour(), 0xFF0000u);
    close_list();
    w = own_list();  // the change survives a restart
    EXPECT_EQ(w->list()->text_colour(), 0x00FFFFu);
}

TEST_F(SignWindowsTest, DisplaySettingsLockoutAndKindOfSign) {
    start({"-server_ip", "h"});
    GuiVirtualSignShow();
    ASSERT_NE(list(), nullptr);
    // Bold and lockout come as yes/no bytes: "N" is no, "Y" is yes.
    bridge::GuiSignSettingsStore("Arial", 'Y', 0x000000, 0x00FFFF, 20, 0, 10, 'N');
    desktop::pump_messages();
    EXPECT_FALSE(list()->list()->lockout());
    EXPECT_TRUE(items_enabled(list()->list()->menu()));
    EXPECT_EQ(list()->list()->list_font().lfWeight, 700);
    list()->list()->ShowMenu(QPoint(5, 5));
    list()->list()->menu()->hide();
    bridge::GuiSignSettingsStore("Arial", 0, 0, 0x00FFFF, 20, 0, 10, 'Y');
    desktop::pump_messages();
    EXPECT_TRUE(list()->list()->lockout());
    list()->list()->ShowMenu(QPoint(5, 5));
    EXPECT_FALSE(items_enabled(list()->list()->menu()));
    list()->list()->menu()->hide();
    // A point size no font can be made of: Arial 48 point.
    bridge::GuiSignSettingsStore("Arial", 0, 0, 0x00FFFF, 0, 0, 10, 0);
    desktop::pump_messages();
    EXPECT_EQ(list()->list()->list_font().lfHeight, -64);
    // Scrolling mode: the list sign hides and the scrolling sign shows.
    bridge::GuiSignSettingsStore("Arial", 0, 0, 0x00FFFF, 20, 1, 10, 0);
    desktop::pump_messages();
    ASSERT_NE(scrolling(), nullptr);
    EXPECT_EQ(GuiChosenSignIsList(), 0);
    EXPECT_TRUE(scrolling()->enabled());
    EXPECT_FALSE(list()->enabled());
}

TEST_F(SignWindowsTest, TickerSettingsWithCrc) {
    CScrollingVSignDlg* w = own_ticker();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ticker()->GetScrollText(), u"Trying to Connect...");
    EXPECT_EQ(w->tray()->GetTipText(), "Vantrel - Trying to Connect...");
    std::string data = stored(kScrollingSignSettingsKey);
    ASSERT_EQ(data.size(), 148u);
    uint32_t crc = 0;
    ASSERT_TRUE(platform::registry_get_dword(kScrollingSignSettingsKey, "ParametersCRC", &crc));
    EXPECT_EQ(crc, crc_of(data));
    ScrollingSignSettings r;
    std::memcpy(&r, data.data(), sizeof r);
    EXPECT_EQ(r.speed, 2);
    EXPECT_EQ(r.font.lfHeight, -96);  // Arial 72 point
    EXPECT_EQ(r.text_colour, 255u);
    close_ticker();

    // A good record with its CRC is loaded.
    r.speed = 40;
    r.text_colour = 0xFFFFFF;
    std::string good(reinterpret_cast<char*>(&r), sizeof r);
    platform::registry_set(kScrollingSignSettingsKey, "Parameters", 3, good);
    platform::registry_set_dword(kScrollingSignSettingsKey, "ParametersCRC", crc_of(good));
    w = own_ticker();
    EXPECT_EQ(w->ticker()->GetSpeed(), 40);
    EXPECT_EQ(w->ticker()->GetTextColor(), 0xFFFFFFu);
    close_ticker();

    struct Case {
        const char* what;
        std::string bytes;
        int crc;  // -1 none, 0 right, 1 wrong
    };
    const Case cases[] = {{"wrong crc", good, 1},
                          {"missing crc", good, -1},
                          {"short value with its crc", good.substr(0, 120), 0}};
    for (const Case& c : cases) {
        platform::registry_set(kScrollingSignSettingsKey, "Parameters", 3, c.bytes);
        platform::registry_delete(kScrollingSignSettingsKey, "ParametersCRC");
        if (c.crc >= 0)
            platform::registry_set_dword(kScrollingSignSettingsKey, "ParametersCRC",
                                         crc_of(c.bytes) + uint32_t(c.crc));
        w = own_ticker();
        EXPECT_EQ(w->ticker()->GetSpeed(), 2) << c.what;
        EXPECT_EQ(w->ticker()->GetTextColor(), 255u) << c.what;
        data = stored(kScrollingSignSettingsKey);
        EXPECT_EQ(data.size(), 148u) << c.what;
        ASSERT_TRUE(platform::registry_get_dword(kScrollingSignSettingsKey, "ParametersCRC", &crc));
        EXPECT_EQ(crc, crc_of(data)) << c.what;
        close_ticker();
    }
}

TEST_F(SignWindowsTest, TickerDisplaySettings) {
    CScrollingVSignDlg* w = own_ticker();
    ASSERT_NE(w, nullptr);
    bridge::GuiSignSettingsStore("Arial", 3, 0x000080, 0x00FF00, 30, 1, 50, 0);
    w->send(kUser + 3);
    EXPECT_EQ(w->tray()->GetTipText(), "Vantrel - Connected");
    EXPECT_EQ(w->ticker()->GetScrollText(), u"Connected");
    EXPECT_EQ(w->ticker()->GetSpeed(), 50);
    EXPECT_EQ(w->ticker()->GetBackgroundColor(), 0x000080u);
    EXPECT_EQ(w->ticker()->GetLogFont().lfWeight, 700);
    EXPECT_EQ(w->ticker()->GetLogFont().lfItalic, 1);
    for (int speed : {0, 150, -3}) {
        bridge::GuiSignSettingsStore("Arial", 0, 0, 0x00FF00, 30, 1, speed, 0);
        w->send(kUser + 3);
        EXPECT_EQ(w->ticker()->GetSpeed(), 50) << speed;
    }
    bridge::GuiSignSettingsStore("Arial", 0, 0, 0x00FF00, 30, 1, 100, 'Y');
    w->send(kUser + 3);
    EXPECT_EQ(w->ticker()->GetSpeed(), 100);
    EXPECT_TRUE(w->ticker()->lockout());
    close_ticker();
    w = own_ticker();  // the applied settings were saved
    EXPECT_EQ(w->ticker()->GetSpeed(), 100);
    EXPECT_EQ(w->ticker()->GetTextColor(), 0x00FF00u);
}

// "Connected" is the link's state before the engine's first text: settings
// that come again with a later sync leave the alert on the ticker, in
// whichever order the settings and the text reach the window.
TEST_F(SignWindowsTest, SettingsAgainKeepTheAlertOnTheTicker) {
    CScrollingVSignDlg* w = own_ticker();
    ASSERT_NE(w, nullptr);
    bridge::GuiSignSettingsStore("Arial", 0, 0, 0x00FF00, 30, 1, 50, 0);
    w->send(kUser + 3);
    EXPECT_EQ(w->ticker()->GetScrollText(), u"Connected");
    w->SetPendingText(u"SHELTER IN PLACE: STAY AWAY FROM THE WINDOWS", 4);
    desktop::pump_messages();
    bridge::GuiSignSettingsStore("Arial", 0, 0, 0x00FF00, 30, 1, 80, 0);
    w->send(kUser + 3);
    EXPECT_EQ(w->ticker()->GetScrollText(), u"SHELTER IN PLACE: STAY AWAY FROM THE WINDOWS");
    EXPECT_EQ(w->ticker()->GetSpeed(), 80);  // the settings are still applied
    EXPECT_EQ(w->tray()->GetTipText(), "Vantrel - Connected");
}

// The ticker and its tooltip tell the link's state: while the server cannot
// be reached (or refused the node) they say so, never "Connected", also on
// a ticker made meanwhile; an alert the ticker shows stays on it. When the
// server serves the node again they say "Connected" once more.
TEST_F(SignWindowsTest, TheTickerSaysConnectedOnlyWhileTheServerServesTheNode) {
    start({"-server_ip", "h"});
    GuiScrollingSignShow();
    ASSERT_TRUE(pump_until([&] { return scrolling() != nullptr; }));
    bridge::GuiSignSettingsStore("Arial", 0, 0, 255, 24, 1, 5, 0);
    desktop::pump_messages();
    EXPECT_EQ(scrolling()->tray()->GetTipText(), "Vantrel - Connected");
    EXPECT_EQ(scrolling()->ticker()->GetScrollText(), u"Connected");

    const char* notice =
        "Cannot reach the server h:6520 (the connection was refused): no alert reaches this "
        "workstation until it can be reached.";
    bridge::GuiServerNotice(notice);
    desktop::pump_messages();
    EXPECT_EQ(scrolling()->tray()->GetTipText(), "Vantrel - Trying to Connect...");
    EXPECT_EQ(scrolling()->ticker()->GetScrollText(), u"Trying to Connect...");
    // Settings the engine hands on meanwhile are applied; the state stays.
    bridge::GuiSignSettingsStore("Arial", 0, 0, 255, 24, 1, 9, 0);
    desktop::pump_messages();
    EXPECT_EQ(scrolling()->ticker()->GetSpeed(), 9);
    EXPECT_EQ(scrolling()->tray()->GetTipText(), "Vantrel - Trying to Connect...");
    EXPECT_EQ(scrolling()->ticker()->GetScrollText(), u"Trying to Connect...");

    // A ticker made while the notice stands starts with the same state.
    bridge::GuiVirtualSignClose();
    ASSERT_TRUE(pump_until([&] { return scrolling() == nullptr; }));
    GuiScrollingSignShow();
    ASSERT_TRUE(pump_until([&] { return scrolling() != nullptr; }));
    desktop::pump_messages();
    EXPECT_EQ(scrolling()->tray()->GetTipText(), "Vantrel - Trying to Connect...");
    EXPECT_EQ(scrolling()->ticker()->GetScrollText(), u"Trying to Connect...");

    bridge::GuiServerNotice("");  // served again
    desktop::pump_messages();
    EXPECT_EQ(scrolling()->tray()->GetTipText(), "Vantrel - Connected");
    EXPECT_EQ(scrolling()->ticker()->GetScrollText(), u"Connected");

    // An alert on the ticker stays there while the link is lost; only the
    // tooltip tells the state.
    const std::u16string alert = u"\u00C9VACUATION: QUITTEZ LE B\u00C2TIMENT PAR L'ESCALIER EST";
    scrolling()->SetPendingText(alert.c_str(), 4);
    desktop::pump_messages();
    bridge::GuiServerNotice(notice);
    desktop::pump_messages();
    EXPECT_EQ(scrolling()->ticker()->GetScrollText(), alert);
    EXPECT_EQ(scrolling()->tray()->GetTipText(), "Vantrel - Trying to Connect...");
    bridge::GuiServerNotice("");
    desktop::pump_messages();
    EXPECT_EQ(scrolling()->ticker()->GetScrollText(), alert);
    EXPECT_EQ(scrolling()->tray()->GetTipText(), "Vantrel - Connected");
    bridge::GuiVirtualSignClose();
    ASSERT_TRUE(pump_until([&] { return scrolling() == nullptr; }));
}

TEST_F(SignWindowsTest, TickerTextHandOver) {
    CScrollingVSignDlg* w = own_ticker();
    ASSERT_NE(w, nullptr);
    // Two texts before the window takes one: one message, the second shown.
    w->SetPendingText(u"first", 4);
    w->SetPendingText(u"second", 4);
    EXPECT_EQ(w->new_text_posts(), 1);
    EXPECT_EQ(w->queued(), 1);
    desktop::pump_messages();
    EXPECT_EQ(w->current_text(), u"second");
    EXPECT_EQ(w->ticker()->GetScrollText(), u"second");
    EXPECT_FALSE(w->widget()->isVisible());  // not enabled: text set, window hidden
    w->send_notify(kUser + 2, 1);
    w->SetPendingText(u"ALERT: LOCKDOWN", 4);
    desktop::pump_messages();
    EXPECT_TRUE(w->widget()->isVisible());
    EXPECT_TRUE(w->ticker()->IsRunning());
    // The new text starts at once, at the left edge.
    EXPECT_DOUBLE_EQ(w->ticker()->text_x(), 0.0);
    w->SetPendingText(u"No messages.", 4);  // ordinary text
    desktop::pump_messages();
    EXPECT_EQ(w->current_flags(), 4);
    EXPECT_TRUE(w->widget()->isVisible());
    w->SetPendingText(u"No messages.    ", 4);
    desktop::pump_messages();
    EXPECT_EQ(w->current_flags(), 2);
    EXPECT_FALSE(w->widget()->isVisible());
    EXPECT_FALSE(w->ticker()->IsRunning());
    EXPECT_EQ(w->tray()->GetTipText(), "Vantrel - No Messages");
    // Disabling hides and stops.
    w->SetPendingText(u"again", 4);
    desktop::pump_messages();
    EXPECT_TRUE(w->ticker()->IsRunning());
    w->send_notify(kUser + 2, 0);
    EXPECT_FALSE(w->widget()->isVisible());
    EXPECT_FALSE(w->ticker()->IsRunning());
}

// A text past the room of the bridge's joined text (which holds every line
// of the sign whole) is cut there, never inside a surrogate pair.
TEST_F(SignWindowsTest, LongTextIsCutOutsideSurrogatePairs) {
    CScrollingVSignDlg* w = own_ticker();
    ASSERT_NE(w, nullptr);
    const size_t room = size_t(CScrollingVSignDlg::kTextUnits - 1);
    std::u16string text(room + 1000, u'x');
    w->SetPendingText(text.c_str(), 4);
    EXPECT_EQ(w->pending_text().size(), room);
    // A pair across the cut: both halves go.
    text[room - 1] = 0xD83D;
    text[room] = 0xDEA8;
    w->SetPendingText(text.c_str(), 4);
    EXPECT_EQ(w->pending_text().size(), room - 1);
    desktop::pump_messages();
    EXPECT_EQ(w->ticker()->GetScrollText().size(), room - 1);
    CScrollCtrl ticker;
    ticker.SetScrollText(text);
    EXPECT_EQ(ticker.GetScrollText().size(), room - 1);
}

// A burst of the longest alerts an operator can send (2,000 characters,
// accented Windows-1252 text) active together on the ticker: the text it
// scrolls holds every one whole, in the order of the display, the last
// alert as much as the first (six of them pass 12,000 characters).
TEST_F(SignWindowsTest, ABurstOfTheLongestAlertsScrollsWholeOnTheTicker) {
    start({"-server_ip", "h"});
    GuiScrollingSignShow();
    ASSERT_TRUE(pump_until([&] { return scrolling() != nullptr; }));
    std::u16string want;
    std::string letters;
    for (int slot = 0; slot < 6; ++slot) {
        // "Alerte 3: Évacuez le bâtiment – ..." in the record code page.
        std::string alert = "Alerte " + std::to_string(slot) + ": ";
        std::u16string wide = u"Alerte " + std::u16string(1, char16_t(u'0' + slot)) + u": ";
        while (alert.size() < 1987) {
            alert += "\xC9vacuez le b\xE2timent \x96 ";
            wide += u"\u00C9vacuez le b\u00E2timent \u2013 ";
        }
        alert.resize(1987);
        wide.resize(1987);
        const std::string end = " FIN-" + std::to_string(slot) + "-ALERTE";
        alert += end;
        for (char c : end) wide.push_back(char16_t(c));
        ASSERT_EQ(alert.size(), 2000u);
        hardware_set_slot_line(device_, slot, ("x" + alert).c_str());
        letters.push_back(char('0' + slot));
        want += wide + u"  |  ";
    }
    bridge::GuiVirtualSignDisplay(device_, letters.c_str(), 4);
    ASSERT_TRUE(pump_until([&] { return scrolling()->ticker()->IsRunning(); }));
    const std::u16string& shown = scrolling()->ticker()->GetScrollText();
    EXPECT_EQ(shown.size(), want.size());
    EXPECT_TRUE(shown == want) << "the ticker's text ends: "
                               << QString::fromStdU16String(
                                      shown.substr(shown.size() > 40 ? shown.size() - 40 : 0))
                                      .toStdString();
    EXPECT_TRUE(scrolling()->widget()->isVisible());
}

// The server switches its signs from the list sign to the ticker (its
// system parameters, no display with them) while an alert is active: the
// ticker, made only now, holds that alert, not the link's state, and shows
// itself as a sign switched to does: without a tray at once, with one from
// its tray icon. Once the sign is removed, a ticker made again starts
// without it.
TEST_F(SignWindowsTest, ATickerMadeAfterTheAlertScrollsIt) {
    start({"-server_ip", "h"});
    hardware_set_slot_line(device_, 0, "x\xC9VACUEZ LE B\xC2TIMENT A");
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "with a tray" : "without a tray");
        CSystemTray::set_tray_available_for_tests(tray ? 1 : 0);
        bridge::GuiSignSettingsStore("Arial", 0, 0, 255, 24, 0, 5, 0);  // the list sign
        GuiVirtualSignShow();
        ASSERT_TRUE(pump_until([&] { return list() != nullptr; }));
        bridge::GuiVirtualSignDisplay(device_, "0", 4);
        platform::clock_advance_ms(1000);
        ASSERT_TRUE(pump_until([&] { return list()->widget()->isVisible(); }));
        EXPECT_EQ(list()->lines(), std::vector<std::u16string>{u"\u00C9VACUEZ LE B\u00C2TIMENT A"});
        EXPECT_EQ(scrolling(), nullptr);

        bridge::GuiSignSettingsStore("Arial", 0, 0, 255, 24, 1, 5, 0);  // the ticker
        ASSERT_TRUE(pump_until([&] { return scrolling() != nullptr; }));
        CScrollingVSignDlg* ticker = scrolling();
        EXPECT_TRUE(pump_until([&] {
            return ticker->ticker()->GetScrollText() == u"\u00C9VACUEZ LE B\u00C2TIMENT A    ";
        }));
        EXPECT_FALSE(list()->widget()->isVisible());
        if (tray) {
            EXPECT_FALSE(ticker->widget()->isVisible());
            EXPECT_FALSE(ticker->tray()->hidden());
            ticker->send(desktop::kWmApp + 100, 14, kWmLButtonDblClk);  // opened from the tray
        }
        EXPECT_TRUE(pump_until([&] { return ticker->widget()->isVisible(); }));
        EXPECT_TRUE(ticker->ticker()->IsRunning());

        // The sign removed: the next ticker starts without the old alert.
        bridge::GuiVirtualSignClose();
        ASSERT_TRUE(pump_until([&] { return scrolling() == nullptr && list() == nullptr; }));
        GuiScrollingSignShow();
        ASSERT_TRUE(pump_until([&] { return scrolling() != nullptr; }));
        desktop::pump_messages();
        EXPECT_EQ(scrolling()->ticker()->GetScrollText(), u"Connected");
        EXPECT_FALSE(scrolling()->widget()->isVisible());
        bridge::GuiVirtualSignClose();
        ASSERT_TRUE(pump_until([&] { return scrolling() == nullptr; }));
    }
}

TEST_F(SignWindowsTest, TickerScrollsByTheClockAndDrawsOnlyWhatIsVisible) {
    CScrollCtrl t;
    t.resize(800, 120);
    t.SetLogFont(desktop::point_font(u"Arial", 720));
    std::u16string text;
    while (text.size() < 5999) text += u"EVACUATE THE BUILDING NOW  |  ";
    t.SetScrollText(text.substr(0, 5999));
    t.SetSpeed(2);
    t.Start();
    EXPECT_TRUE(t.timer_running());
    const double x0 = t.text_x();
    platform::clock_advance_ms(16);
    t.VB();
    EXPECT_NEAR(t.text_x(), x0 - 1.92, 1e-9);  // 2 * 60 pixels a second
    platform::clock_advance_ms(200);           // a late tick catches up with the time
    t.VB();
    EXPECT_NEAR(t.text_x(), x0 - 25.92, 1e-9);
    // A long stall moves the text by a quarter of a second only.
    platform::clock_advance_ms(60000);
    t.VB();
    EXPECT_NEAR(t.text_x(), x0 - 55.92, 1e-9);
    QImage shot = t.grab().toImage();
    EXPECT_GT(t.frames_drawn(), 0);
    EXPECT_GT(t.last_frame_units_drawn(), 0);
    EXPECT_LT(t.last_frame_units_drawn(), 80);  // of 5,999
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(0, 0, 0));
    // Stopped or at speed 0 it stays put.
    t.SetSpeed(0);
    const double still = t.text_x();
    platform::clock_advance_ms(100);
    t.VB();
    EXPECT_EQ(t.text_x(), still);
    t.Stop();
    EXPECT_FALSE(t.timer_running());
    // Once the text has left on the left it comes back from the right.
    CScrollCtrl s;
    s.resize(200, 50);
    s.SetScrollText(u"ab");
    s.SetSpeed(100);  // 6000 pixels a second
    s.Start();
    bool wrapped = false;
    for (int i = 0; i < 20; ++i) {
        platform::clock_advance_ms(16);
        s.VB();
        EXPECT_GE(s.text_x() + s.text_width(), 0.0);
        EXPECT_LE(s.text_x(), 200.0);
        wrapped |= s.text_x() > 100.0;
    }
    EXPECT_TRUE(wrapped);
}

TEST_F(SignWindowsTest, TickerPropertiesApplyAndPersist) {
    CScrollingVSignDlg* w = own_ticker();
    ASSERT_NE(w, nullptr);
    CScrollingVSignStaticText::run_properties = [](CScrollTextPropsDialog& d) {
        // Speed 2 moves the text 120 pixels a second.
        EXPECT_EQ(d.speed_edit()->text(), QStringLiteral("120"));
        d.speed_edit()->setText(QStringLiteral("6001"));
        d.OnOK();  // out of range: the dialog stays open with the message
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.range_message(), "Please enter an integer between 0 and 6000.");
        d.speed_edit()->setText(QStringLiteral("6000"));
        d.OnBackgroundPicked(0x00FFFF);
        d.OnOK();
        return d.result() == QDialog::Accepted ? 1 : 2;
    };
    w->ticker()->OnCommand(CScrollingVSignStaticText::kCmdProperties);
    EXPECT_EQ(w->ticker()->GetSpeed(), 100);
    EXPECT_EQ(w->ticker()->GetBackgroundColor(), 0x00FFFFu);
    close_ticker();
    w = own_ticker();
    EXPECT_EQ(w->ticker()->GetSpeed(), 100);
    EXPECT_EQ(w->ticker()->GetBackgroundColor(), 0x00FFFFu);
    // The close box of the dialog does nothing.
    CScrollTextPropsDialog d(nullptr, desktop::point_font(u"Arial", 720), 255, 0, 0);
    d.show();
    QCloseEvent close;
    QApplication::sendEvent(&d, &close);
    EXPECT_FALSE(close.isAccepted());
    // A typed rate becomes the nearest speed, at least 1.
    struct Case {
        const char* typed;
        int speed;
    } cases[] = {{"0", 1}, {"29", 1}, {"89", 1}, {"90", 2}, {"150", 3}, {"5970", 100}};
    for (const Case& c : cases) {
        d.speed_edit()->setText(QString::fromLatin1(c.typed));
        d.OnOK();
        EXPECT_EQ(d.result(), QDialog::Accepted) << c.typed;
        EXPECT_EQ(d.GetSpeed(), c.speed) << c.typed;
    }
}

// Every text of both dialogs fits its control, at a small and a large
// desktop font: each button, static and the speed edit (at the top speed)
// is at least as wide as its text, and the preview as its sample.
TEST_F(SignWindowsTest, PropertyDialogTextsFitTheirControlsAtTwoFontSizes) {
    const QFont desktop_font = QApplication::font();
    for (const int points : {8, 16}) {
        SCOPED_TRACE(points);
        QFont f = desktop_font;
        f.setPointSize(points);
        QApplication::setFont(f);
        for (const int large_preview : {0, 1}) {
            const LOGFONTW chosen = desktop::point_font(u"Arial", large_preview ? 720 : 160);
            CScrollTextPropsDialog scrolling(nullptr, chosen, 255, 0, 100);
            CTextPropsDialog plain(nullptr, chosen, 255, 0);
            for (QDialog* d : {static_cast<QDialog*>(&scrolling), static_cast<QDialog*>(&plain)}) {
                d->show();
                d->layout()->activate();
                for (QPushButton* b : d->findChildren<QPushButton*>()) {
                    const int text = b->fontMetrics().horizontalAdvance(b->text());
                    const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
                    EXPECT_GE(b->width(), text + icon + 8) << b->text().toStdString();
                }
                std::vector<COXStaticText*> statics{static_cast<CTextPropsDialog*>(d)->heading()};
                if (d == &scrolling) {
                    statics.push_back(scrolling.speed_label());
                    statics.push_back(scrolling.unit_label());
                }
                for (COXStaticText* t : statics) {
                    EXPECT_GE(t->width(), t->image_size().width())
                        << QString::fromStdU16String(t->GetFullText()).toStdString();
                    EXPECT_GE(t->height(), t->image_size().height());
                }
                auto* preview = static_cast<CTextPropsDialog*>(d)->preview();
                const QFontMetrics pm(preview->font());
                EXPECT_GE(preview->contentsRect().width(), pm.horizontalAdvance(preview->text()));
                EXPECT_GE(preview->contentsRect().height(), pm.height());
                d->hide();
            }
            QLineEdit* e = scrolling.speed_edit();
            EXPECT_EQ(e->text(), QStringLiteral("6000"));
            EXPECT_GE(e->width(), e->fontMetrics().horizontalAdvance(e->text()) + 8);
        }
    }
    QApplication::setFont(desktop_font);
}

TEST_F(SignWindowsTest, StaticTextProperties) {
    COXStaticText t(0, 1, 1, 4);
    t.resize(120, 30);
    EXPECT_FALSE(t.SetHorzAlignment(7));
    EXPECT_FALSE(t.SetVertAlignment(2));
    EXPECT_FALSE(t.SetShadowDepth(101));
    EXPECT_TRUE(t.SetShadowDepth(100));
    EXPECT_FALSE(t.SetFaceName(std::u16string(32, u'F')));
    EXPECT_TRUE(t.SetFaceName(std::u16string(31, u'F')));
    t.SetScrollDirection(360);
    EXPECT_EQ(t.GetScrollDirection(), 0);
    t.SetScrollDirection(-90);
    EXPECT_EQ(t.GetScrollDirection(), 270);
    EXPECT_TRUE(t.SetFontAttr(0, true));
    EXPECT_TRUE(t.GetFontAttr(0));
    EXPECT_FALSE(t.SetTimerPeriod(10));  // the current value
    EXPECT_FALSE(t.SetTimerPeriod(501));
    EXPECT_TRUE(t.SetTimerPeriod(20));
    // Ellipsis at the end on a text wider than the control.
    t.SetShadowDepth(0);
    t.SetFaceName(u"Arial");
    t.SetWindowText(u"A VERY LONG HEADING THAT CANNOT FIT IN THE CONTROL AT ALL");
    EXPECT_TRUE(t.SetEllipsisMode(COXStaticText::kEllipsisEnd));
    const std::u16string shown = t.GetDisplayText();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
    EXPECT_LT(shown.size(), t.GetFullText().size());
    EXPECT_TRUE(t.SetEllipsisMode(COXStaticText::kEllipsisEnd));  // again: none
    EXPECT_EQ(t.GetEllipsisMode(), COXStaticText::kEllipsisNone);
    // Step 0: ticks move nothing and repaint nothing.
    t.SetScrollDirection(0);
    const double x = t.pos_x();
    t.VB();
    EXPECT_EQ(t.pos_x(), x);
    // Scrolling left (180 degrees) wraps by the width.
    t.SetScrollDirection(180);
    t.SetScrollSpeed(5);
    t.VB();
    EXPECT_NEAR(t.pos_x(), x - 5, 1e-6);
    EXPECT_GT(t.wrap_x(), 0);
    EXPECT_TRUE(t.SetScrolling(true));
    EXPECT_TRUE(t.IsScrolling());
    EXPECT_TRUE(t.SetScrolling(false));
    EXPECT_FALSE(t.IsScrolling());
}

}  // namespace
