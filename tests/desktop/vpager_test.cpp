// The virtual pager: pages pending, viewed and deleted in order, its menu,
// its tone, and its 144-byte registry record.
#include <QPushButton>
#include <QScrollBar>
#include <cstring>

#include "desktop/bitmap_menu.h"
#include "desktop/bitmap_picture.h"
#include "desktop/log_view.h"
#include "desktop/system_tray.h"
#include "desktop/text_props_dlg.h"
#include "desktop/vpager_dlg.h"
#include "desktop/window_thread.h"
#include "platform/registry.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/desktop/item_in_view.h"

namespace {

class PagerTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        CSystemTray::set_tray_available_for_tests(1);
    }
    void TearDown() override {
        stop_window_thread(thread_);
        thread_ = nullptr;
        set_props_dialog_runner(nullptr);
        CSystemTray::set_tray_available_for_tests(-1);
        DesktopTest::TearDown();
    }
    CVPagerDlg& open() {
        thread_ = start_window_thread<CVPagerThread>();
        EXPECT_NE(thread_, nullptr);
        return *static_cast<CVPagerDlg*>(thread_->window());
    }
    void close() {
        stop_window_thread(thread_);
        thread_ = nullptr;
    }
    void page(CVPagerDlg& p, const char16_t* text) {
        p.ref().send_wtext(desktop::kWmUser + 2, text);
    }
    std::string stored() {
        uint32_t type = 0;
        std::string data;
        EXPECT_TRUE(platform::registry_get(kPagerSettingsKey, "Parameters", &type, &data));
        EXPECT_EQ(type, uint32_t(platform::RegistryType::binary));
        return data;
    }
    static std::vector<QString> q(std::initializer_list<const char*> l) {
        std::vector<QString> v;
        for (const char* s : l) v.push_back(QString::fromUtf8(s));
        return v;
    }
    CWindowThread* thread_ = nullptr;
};

TEST_F(PagerTest, PagesArePendingThenViewedNewestFirst) {
    CVPagerDlg& p = open();
    EXPECT_FALSE(p.widget()->isVisible());
    EXPECT_FALSE(p.tray()->hidden());  // its tray icon is there from the start
    EXPECT_FALSE(p.button(CVPagerDlg::kViewNew)->isEnabled());
    EXPECT_FALSE(p.button(CVPagerDlg::kDeleteAll)->isEnabled());

    page(p, u"A");
    page(p, u"B");
    page(p, u"C");
    EXPECT_EQ(p.pages(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    EXPECT_EQ(p.list()->count(), 0);  // pending pages cannot be seen
    EXPECT_TRUE(p.picture()->isVisibleTo(p.widget()));
    EXPECT_TRUE(p.button(CVPagerDlg::kViewNew)->isEnabled());
    EXPECT_TRUE(p.widget()->isVisible());  // a page brings the window up

    p.post(desktop::kWmCommand, CVPagerDlg::kViewNew);
    desktop::pump_messages();
    EXPECT_EQ(p.list()->lines(), q({"C", "B", "A"}));
    EXPECT_TRUE(p.pages().empty());
    EXPECT_FALSE(p.picture()->isVisibleTo(p.widget()));
    EXPECT_FALSE(p.button(CVPagerDlg::kViewNew)->isEnabled());
    EXPECT_TRUE(p.button(CVPagerDlg::kDeleteSelected)->isEnabled());
    EXPECT_TRUE(p.button(CVPagerDlg::kDeleteAll)->isEnabled());

    // Later pages come after the older ones; WM_USER+3 views them too.
    page(p, u"D");
    page(p, u"E");
    p.send(desktop::kWmUser + 3);
    EXPECT_EQ(p.list()->lines(), q({"C", "B", "A", "E", "D"}));

    p.send(desktop::kWmUser + 1);
    EXPECT_EQ(sound_.played(), std::vector<std::string>{"name:PAGERTONE"});
}

TEST_F(PagerTest, DeletingSelectedAndAllPages) {
    CVPagerDlg& p = open();
    for (const char16_t* t : {u"1", u"2", u"3", u"4", u"5"}) page(p, t);
    p.send(desktop::kWmUser + 3);
    ASSERT_EQ(p.list()->lines(), q({"5", "4", "3", "2", "1"}));

    // Nothing selected: nothing goes, the buttons stay.
    p.send(desktop::kWmCommand, CVPagerDlg::kDeleteSelected);
    EXPECT_EQ(p.list()->count(), 5);
    EXPECT_TRUE(p.button(CVPagerDlg::kDeleteSelected)->isEnabled());

    // Lines 1 and 3 with the Delete key.
    p.list()->item(1)->setSelected(true);
    p.list()->item(3)->setSelected(true);
    EXPECT_EQ(p.send(0x002E, 0x2E), -2);
    EXPECT_EQ(p.list()->lines(), q({"5", "3", "1"}));
    EXPECT_TRUE(p.button(CVPagerDlg::kDeleteSelected)->isEnabled());
    EXPECT_EQ(p.send(0x002E, 'A'), -1);  // other keys: default handling

    // The last lines through the button: both delete buttons go grey.
    p.list()->selectAll();
    p.send(desktop::kWmCommand, CVPagerDlg::kDeleteSelected);
    EXPECT_EQ(p.list()->count(), 0);
    EXPECT_FALSE(p.button(CVPagerDlg::kDeleteSelected)->isEnabled());
    EXPECT_FALSE(p.button(CVPagerDlg::kDeleteAll)->isEnabled());

    // "Delete All" from the menu.
    page(p, u"x");
    page(p, u"y");
    p.send(desktop::kWmUser + 3);
    p.send(desktop::kWmCommand, CVPagerListBox::kDeleteAll);
    EXPECT_EQ(p.list()->count(), 0);
    EXPECT_FALSE(p.button(CVPagerDlg::kDeleteAll)->isEnabled());
}

TEST_F(PagerTest, MenuItemsFollowTheButtons) {
    CVPagerDlg& p = open();
    CBmpMenu& m = p.list()->UpdatePopup();
    EXPECT_EQ(m.title(), QStringLiteral("Options 05.00.32"));
    EXPECT_FALSE(m.IsItemEnabled(CVPagerListBox::kNewPages));
    EXPECT_FALSE(m.IsItemEnabled(CVPagerListBox::kDeleteSelected));
    EXPECT_FALSE(m.IsItemEnabled(CVPagerListBox::kDeleteAll));
    EXPECT_TRUE(m.IsItemEnabled(CVPagerListBox::kProperties));
    page(p, u"A");
    p.list()->UpdatePopup();
    EXPECT_TRUE(m.IsItemEnabled(CVPagerListBox::kNewPages));
    // "New Pages" from the menu views them.
    p.send(desktop::kWmCommand, CVPagerListBox::kNewPages);
    EXPECT_EQ(p.list()->lines(), q({"A"}));
    p.list()->UpdatePopup();
    EXPECT_FALSE(m.IsItemEnabled(CVPagerListBox::kNewPages));
    EXPECT_TRUE(m.IsItemEnabled(CVPagerListBox::kDeleteAll));
}

TEST_F(PagerTest, FirstStartWritesTheDefaultRecord) {
    CVPagerDlg& p = open();
    const std::string bytes = stored();
    ASSERT_EQ(bytes.size(), 144u);
    SignWindowSettings s{};
    std::memcpy(&s, bytes.data(), 144);
    EXPECT_EQ(s.font.lfHeight, -21);  // 16 point
    EXPECT_EQ(s.font.lfWeight, 400);
    EXPECT_EQ(std::u16string(s.font.lfFaceName), u"Arial");
    EXPECT_EQ(s.text_colour, 255u);
    EXPECT_EQ(s.background_colour, 0u);
    EXPECT_EQ(s.placement.length, 44u);
    EXPECT_EQ(s.placement.showCmd, 0u);
    EXPECT_EQ(p.list()->text_color(), 255u);
    EXPECT_EQ(p.list()->font().family(), QStringLiteral("Arial"));
}

TEST_F(PagerTest, RecordRoundTripsByteForByteAndOtherLengthsAreIgnored) {
    SignWindowSettings s{};
    s.font.lfHeight = -16;
    s.font.lfWidth = 7;  // fields the window does not use survive too
    s.font.lfWeight = 700;
    s.font.lfQuality = 5;
    s.font.lfPitchAndFamily = 0x31;
    std::memcpy(s.font.lfFaceName, u"Courier New", sizeof(u"Courier New"));
    s.text_colour = 0x00FF00;
    s.background_colour = 0x202020;
    s.placement = {44, 0, 0, -1, -1, -1, -1, 100, 120, 600, 520};
    const std::string original(reinterpret_cast<const char*>(&s), 144);
    ASSERT_TRUE(platform::registry_set(kPagerSettingsKey, "Parameters",
                                       uint32_t(platform::RegistryType::binary), original));
    CVPagerDlg& p = open();
    EXPECT_EQ(p.list()->text_color(), 0x00FF00u);
    EXPECT_EQ(p.list()->background_color(), 0x202020u);
    EXPECT_TRUE(p.list()->font().bold());
    EXPECT_EQ(p.widget()->geometry(), QRect(100, 120, 500, 400));
    EXPECT_FALSE(p.widget()->isVisible());
    close();
    EXPECT_EQ(stored(), original);

    for (size_t len : {size_t(0), size_t(100), size_t(143), size_t(145), size_t(148)}) {
        SCOPED_TRACE(len);
        std::string other = original;
        other.resize(len, '\x7f');
        ASSERT_TRUE(platform::registry_set(kPagerSettingsKey, "Parameters",
                                           uint32_t(platform::RegistryType::binary), other));
        CVPagerDlg& again = open();
        EXPECT_EQ(again.list()->text_color(), 255u);
        const std::string now = stored();
        ASSERT_EQ(now.size(), 144u);
        EXPECT_EQ(static_cast<unsigned char>(now[92]), 255u);  // default text colour written
        close();
    }
}

TEST_F(PagerTest, PropertiesApplyAndPersist) {
    CVPagerDlg& p = open();
    set_props_dialog_runner([](QDialog& dlg) {
        auto& p = dynamic_cast<CTextPropsDialog&>(dlg);
        p.OnFontPicked(desktop::log_font_from_font(QFont(QStringLiteral("Courier"), 12)), 0xFFFFFF);
        p.OnBackgroundPicked(0x800000);
        return int(QDialog::Rejected);
    });
    p.send(desktop::kWmCommand, CVPagerListBox::kProperties);
    EXPECT_EQ(p.list()->text_color(), 255u);

    set_props_dialog_runner([](QDialog& dlg) {
        auto& p = dynamic_cast<CTextPropsDialog&>(dlg);
        p.OnFontPicked(desktop::log_font_from_font(QFont(QStringLiteral("Courier"), 12)), 0xFFFFFF);
        p.OnBackgroundPicked(0x800000);
        return int(QDialog::Accepted);
    });
    p.send(desktop::kWmCommand, CVPagerListBox::kProperties);
    EXPECT_EQ(p.list()->text_color(), 0xFFFFFFu);
    SignWindowSettings s{};
    std::memcpy(&s, stored().data(), 144);
    EXPECT_EQ(s.text_colour, 0xFFFFFFu);
    EXPECT_EQ(s.background_colour, 0x800000u);
    EXPECT_EQ(s.font.lfHeight, -16);
    EXPECT_EQ(std::u16string(s.font.lfFaceName), u"Courier");
    close();
    CVPagerDlg& again = open();
    EXPECT_EQ(again.list()->text_color(), 0xFFFFFFu);
    EXPECT_EQ(again.list()->background_color(), 0x800000u);
    EXPECT_EQ(again.list()->font().family(), QStringLiteral("Courier"));
}

TEST_F(PagerTest, SelectedLineShowsTheColoursExchanged) {
    CVPagerDlg& p = open();
    page(p, u"ONE");
    page(p, u"TWO");
    p.send(desktop::kWmUser + 3);
    p.list()->item(0)->setSelected(true);
    p.widget()->resize(420, 420);
    const QImage img = p.list()->viewport()->grab().toImage();
    const QRect sel = p.list()->visualItemRect(p.list()->item(0));
    const QRect other = p.list()->visualItemRect(p.list()->item(1));
    // A point right of the text: only the line's background there.
    const QPoint at_sel(sel.right() - 4, sel.center().y());
    const QPoint at_other(other.right() - 4, other.center().y());
    EXPECT_EQ(QColor(img.pixel(at_sel)), QColor(255, 0, 0));  // red background
    EXPECT_EQ(QColor(img.pixel(at_other)), QColor(0, 0, 0));  // black background
}

TEST_F(PagerTest, TrayDoubleClickAndSystemCommandsShowAndHide) {
    CVPagerDlg& p = open();
    p.send(desktop::kWmApp + 100, 14, 0x0203);
    EXPECT_TRUE(p.widget()->isVisible());
    p.send(desktop::kWmApp + 100, 14, 0x0203);
    EXPECT_FALSE(p.widget()->isVisible());
    p.send(0x0112, 0xF030);
    EXPECT_TRUE(p.widget()->isVisible());
    p.send(0x0112, 0xF020);
    EXPECT_FALSE(p.widget()->isVisible());
    EXPECT_EQ(p.send(desktop::register_window_message("TaskbarCreated")), 1);
}

// A page reads whole in the pager's own window (420 by 420): a short one
// wraps at its words inside the list's width, with no horizontal scroll bar
// and nothing cut at the edge; the longest page the engine passes (5,999
// characters) scrolls by pixels under a vertical scroll bar to its last
// word. The three picture buttons say their words (tooltip and accessible
// name).
TEST_F(PagerTest, PagesWrapAtTheirWordsAndScrollToTheirLastWord) {
    CVPagerDlg& p = open();
    page(p, u"05-MAR-27 10:32 pm  Call the front office about room 12");
    p.post(desktop::kWmCommand, CVPagerDlg::kViewNew);
    desktop::pump_messages();
    CVPagerListBox* list = p.list();
    ASSERT_EQ(list->count(), 1);
    ASSERT_GT(list->fontMetrics().horizontalAdvance(list->item(0)->text()),
              list->viewport()->width());  // longer than the window is wide
    EXPECT_EQ(last_word_in_view(list, list->model()->index(0, 0), "12"), "");
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());

    std::u16string longest;
    for (int i = 0; longest.size() < 5980; ++i)
        longest += u"page" + QString::number(i).toStdU16String() + u" ";
    longest.resize(5991, u'x');
    longest += u" THEEND.";
    ASSERT_EQ(longest.size(), 5999u);
    page(p, longest.c_str());
    p.post(desktop::kWmCommand, CVPagerDlg::kViewNew);
    desktop::pump_messages();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text().toStdU16String(), longest);
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    EXPECT_EQ(last_word_in_view(list, list->model()->index(1, 0), "THEEND."), "");
    // A page's tooltip is its text, the first words of a long one: never a
    // page of thousands of characters over the screen.
    EXPECT_EQ(list->item(0)->toolTip(), list->item(0)->text());
    const QString tip = list->item(1)->toolTip();
    EXPECT_LE(tip.size(), 122) << tip.toStdString();
    EXPECT_TRUE(tip.endsWith(QStringLiteral(" \u2026"))) << tip.toStdString();
    EXPECT_TRUE(list->item(1)->text().startsWith(tip.chopped(2))) << tip.toStdString();

    const std::pair<CVPagerDlg::Control, const char*> words[] = {
        {CVPagerDlg::kViewNew, "View new pages"},
        {CVPagerDlg::kDeleteSelected, "Delete selected pages"},
        {CVPagerDlg::kDeleteAll, "Delete all pages"},
    };
    for (const auto& [control, said] : words) {
        SCOPED_TRACE(said);
        EXPECT_EQ(p.button(control)->accessibleName().toStdString(), said);
        EXPECT_TRUE(p.button(control)->toolTip().startsWith(QString::fromUtf8(said)));
    }
}

}  // namespace
