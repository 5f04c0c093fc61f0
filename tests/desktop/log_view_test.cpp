// The Sign Log and the PING Log: the 100-line history, the time stamp and the
// properties dialogs.
#include <QPushButton>
#include <cstring>

#include "desktop/bridge.h"
#include "desktop/log_view.h"
#include "desktop/ping_client.h"
#include "desktop/text_props_dlg.h"
#include "tests/desktop/desktop_fixture.h"

namespace {

class LogViewTest : public DesktopTest {
  protected:
    void TearDown() override {
        set_props_dialog_runner(nullptr);
        DesktopTest::TearDown();
    }
};

TEST_F(LogViewTest, TheHundredAndFirstLineDropsTheOldest) {
    CTellmarDlg& d = start({"-server_ip", "127.0.0.1"});
    CSignLogHistoryCtrl* log = d.sign_log_view();
    ASSERT_NE(log, nullptr);
    const int before = log->count();  // start-up may have logged already
    for (int i = 1; i <= 101 - before; ++i)
        d.ref().send_text(bridge_msg::kSignLogAppend, "line " + std::to_string(i));
    ASSERT_EQ(log->count(), 100);
    d.ref().send_text(bridge_msg::kSignLogAppend, "last");
    EXPECT_EQ(log->count(), 100);
    EXPECT_EQ(log->lines().back(), QStringLiteral("last"));
    // The Sign Log keeps the text as it comes: no stamp of its own.
    EXPECT_EQ(d.sign_log().back(), "last");

    CPingLogHistoryCtrl* ping = d.ping_log_view();
    for (int i = 0; i < 150; ++i) ping->AddLine(QString::number(i));
    ASSERT_EQ(ping->count(), 100);
    EXPECT_EQ(ping->lines().front(), QStringLiteral("50"));
    EXPECT_EQ(ping->lines().back(), QStringLiteral("149"));
}

TEST_F(LogViewTest, PingLogLinesBeginWithDateAndTwelveHourTime) {
    CTellmarDlg& d = start({});
    platform::clock_set_fake(1735657509);  // 2024-12-31 15:05:09 UTC (tests run in UTC)
    d.ping_log_view()->AddStampedLine(QStringLiteral("PING (Echo Reply)"));
    EXPECT_EQ(d.ping_log_view()->lines().back(),
              QStringLiteral("12/31/24 03:05:09 PM PING (Echo Reply)"));
    EXPECT_EQ(d.ping_log_view()->GetTimeStampFormat(), "%x %I:%M:%S %p");
}

TEST_F(LogViewTest, SignLogPropertiesApplyToOldAndNewLinesAndCancelKeepsThem) {
    CTellmarDlg& d = start({});
    CSignLogHistoryCtrl* log = d.sign_log_view();
    log->AddLine(QStringLiteral("one"));
    log->AddLine(QStringLiteral("two"));
    const QFont old_font = log->GetLogFont();
    EXPECT_EQ(old_font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(old_font.pointSize(), 16);

    // Cancel: nothing changes.
    set_props_dialog_runner([](QDialog& dlg) {
        auto& p = dynamic_cast<CTextPropsDialog&>(dlg);
        p.OnFontPicked(desktop::log_font_from_font(QFont(QStringLiteral("Courier"), 9)), 0x0000FF);
        p.OnBackgroundPicked(0x00FF00);
        return int(QDialog::Rejected);
    });
    log->OnRButtonDown();
    EXPECT_EQ(log->GetTextColor(), 0x000000u);
    EXPECT_EQ(log->GetBackgroundColor(), 0xFFFFFFu);
    EXPECT_EQ(log->GetLogFont(), old_font);
    EXPECT_EQ(log->line_text_color(0), 0x000000u);

    // OK: every stored line and every later one takes the new look.
    QFont seen;
    set_props_dialog_runner([&](QDialog& dlg) {
        auto& p = dynamic_cast<CTextPropsDialog&>(dlg);
        seen = desktop::font_from_log_font(p.GetFont());
        p.OnFontPicked(desktop::log_font_from_font(QFont(QStringLiteral("Courier"), 9)), 0x0000FF);
        p.OnBackgroundPicked(0x00FF00);
        return int(QDialog::Accepted);
    });
    log->OnRButtonDown();
    // The dialog starts from the log's own font (as its record form keeps it).
    EXPECT_EQ(seen.family(), old_font.family());
    EXPECT_EQ(desktop::log_font_from_font(seen).lfHeight,
              desktop::log_font_from_font(old_font).lfHeight);
    EXPECT_EQ(log->GetLogFont().family(), QStringLiteral("Courier"));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(log->line_text_color(i), 0x0000FFu);
        EXPECT_EQ(log->line_background_color(i), 0x00FF00u);
    }
    log->AddLine(QStringLiteral("three"));
    EXPECT_EQ(log->line_text_color(2), 0x0000FFu);
    EXPECT_EQ(log->line_background_color(2), 0x00FF00u);
    EXPECT_EQ(log->palette().color(QPalette::Base), QColor(0, 0xFF, 0));
}

TEST_F(LogViewTest, PingPropertiesSetTheResolveFlagOnlyOnOk) {
    CTellmarDlg& d = start({});
    CPingLogHistoryCtrl* log = d.ping_log_view();
    EXPECT_EQ(d.resolve_name(), 0);
    log->AddLine(QStringLiteral("x"));

    int icon_checked = -1;
    set_props_dialog_runner([&](QDialog& dlg) {
        auto& p = dynamic_cast<CPingPropsDialog&>(dlg);
        p.OnToggleResolve();
        p.OnBackgroundColor(0x112233);
        icon_checked = p.toggle_button()->isChecked();
        return int(QDialog::Rejected);
    });
    log->OnRButtonDown();
    EXPECT_EQ(icon_checked, 1);
    EXPECT_EQ(d.resolve_name(), 0);
    EXPECT_EQ(log->GetBackgroundColor(), 0xFFFFFFu);

    set_props_dialog_runner([](QDialog& dlg) {
        auto& p = dynamic_cast<CPingPropsDialog&>(dlg);
        p.OnToggleResolve();
        p.OnBackgroundColor(0x112233);
        p.OnFontAndColor(QFont(QStringLiteral("Courier"), 11), 0x445566);
        return int(QDialog::Accepted);
    });
    log->OnRButtonDown();
    EXPECT_EQ(d.resolve_name(), 1);
    EXPECT_EQ(log->GetBackgroundColor(), 0x112233u);
    EXPECT_EQ(log->GetTextColor(), 0x445566u);
    EXPECT_EQ(log->line_text_color(0), 0x445566u);
    EXPECT_EQ(log->GetLogFont().family(), QStringLiteral("Courier"));

    // A second toggle turns it off again.
    set_props_dialog_runner([](QDialog& dlg) {
        dynamic_cast<CPingPropsDialog&>(dlg).OnToggleResolve();
        return int(QDialog::Accepted);
    });
    log->OnRButtonDown();
    EXPECT_EQ(d.resolve_name(), 0);
}

// The properties dialogs of the Sign Log, the list sign and the ticker name
// their background button in words, spelt right.
TEST_F(LogViewTest, ThePropertiesDialogsNameTheirBackgroundPicker) {
    const QString picker = QStringLiteral("Text Background Color Picker");
    CTextPropsDialog list_sign(nullptr, desktop::point_font(u"Arial", 240), 255, 0);
    CScrollTextPropsDialog ticker(nullptr, desktop::point_font(u"Arial", 720), 255, 0, 2);
    CPingPropsDialog sign_log(nullptr, QFont(QStringLiteral("Arial"), 16), 0, 0xFFFFFF, 0);
    for (QDialog* dialog : {static_cast<QDialog*>(&list_sign), static_cast<QDialog*>(&ticker),
                            static_cast<QDialog*>(&sign_log)}) {
        int named = 0;
        for (const QWidget* w : dialog->findChildren<QWidget*>()) {
            EXPECT_FALSE(w->toolTip().contains(QStringLiteral("Backgound")))
                << w->toolTip().toStdString();
            named += w->toolTip() == picker;
        }
        EXPECT_EQ(named, 1);
    }
}

TEST(ErrorText, IpStatusNamesAndSystemTexts) {
    char buf[80];
    PINGWrapperClient::GetErrorText(11010, buf, sizeof buf);
    EXPECT_STREQ(buf, "IP_REQ_TIMED_OUT (11010)");
    PINGWrapperClient::GetErrorText(11001, buf, sizeof buf);
    EXPECT_STREQ(buf, "IP_BUF_TOO_SMALL (11001)");
    PINGWrapperClient::GetErrorText(11022, buf, sizeof buf);
    EXPECT_STREQ(buf, "IP_UNLOAD (11022)");
    PINGWrapperClient::GetErrorText(EPERM, buf, sizeof buf);
    EXPECT_STREQ(buf, std::strerror(EPERM));
    char small[8];
    PINGWrapperClient::GetErrorText(11010, small, sizeof small);
    EXPECT_STREQ(small, "IP_REQ_");
}

}  // namespace
