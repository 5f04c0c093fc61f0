// The main dialog as a window: building and laying out its widgets, the
// system menu, the tray and the debug display, and forwarding the engine's
// messages to the sign, pager and port windows and to the Sign Log.
//
// Divisions, in order: the read-outs of the widgets; building and layout;
// the system menu, the taskbar and the tray; the forwarding of messages.
//
// Rule: only the GUI thread runs this. Nothing here starts or stops the
// banner thread or decides about Start, Stop and Close: those belong to
// tellmar_dlg.cpp and its state object.
#include <QTabBar>

#include "desktop/bitmaps.h"
#include "desktop/bridge.h"
#include "desktop/port_windows.h"
#include "desktop/scrolling_vsign_dlg.h"
#include "desktop/system_tray.h"
#include "desktop/tellmar_ui.h"
#include "desktop/text_convert.h"
#include "desktop/vpager_dlg.h"
#include "desktop/vsign_dlg.h"
#include "foundation/log.h"

using namespace bridge_msg;

namespace {

using desktop::kScMaximize;
using desktop::kScMinimize;
using desktop::kWmSysCommand;

constexpr unsigned kSysAbout = 16;
constexpr int kLogoHeight = 80;
constexpr int kButtonHeight = 30;

}  // namespace

// --- read-outs -------------------------------------------------------------------

QWidget* CTellmarDlg::widget() const {
    return &ui_->dialog;
}

bool CTellmarDlg::start_enabled() const {
    return ui_->start && ui_->start->isEnabled();
}

bool CTellmarDlg::stop_enabled() const {
    return ui_->stop && ui_->stop->isEnabled();
}

std::vector<std::string> CTellmarDlg::sign_log() const {
    std::vector<std::string> lines;
    if (!ui_->sign_log) return lines;
    for (const QString& l : ui_->sign_log->lines()) lines.push_back(l.toStdString());
    return lines;
}

CSignLogHistoryCtrl* CTellmarDlg::sign_log_view() const {
    return ui_->sign_log;
}

CPingLogHistoryCtrl* CTellmarDlg::ping_log_view() const {
    return ui_->ping_log;
}

void CTellmarDlg::set_buttons(bool start, bool stop) {
    if (ui_->start) ui_->start->setEnabled(start);
    if (ui_->stop) ui_->stop->setEnabled(stop);
}

// --- building, layout, system menu and tray --------------------------------------

void CTellmarDlg::build_window() {
    CTellmarWindow& d = ui_->dialog;
    d.setWindowTitle(QStringLiteral("Virtual Sign Control"));
    d.setWindowIcon(desktop_icon());
    // Room for the Sign Log to be read when the dialog is shown: about
    // a dozen lines of seventy characters in its 16-point font, on a screen
    // of 768 lines.
    d.resize(880, 680);
    ui_->logo = new CBitmapPicture(&d);
    ui_->logo->SetBitmapId(135);

    QFont button_font(QStringLiteral("Arial"));
    button_font.setPointSize(14);
    ui_->start = new QPushButton(QStringLiteral("Start"), &d);
    ui_->stop = new QPushButton(QStringLiteral("Stop"), &d);
    ui_->close = new QPushButton(QStringLiteral("Close"), &d);
    ui_->ping = new QPushButton(QStringLiteral("Ping Quorvane"), &d);
    for (QPushButton* b : {ui_->start, ui_->stop, ui_->close, ui_->ping}) {
        b->setFont(button_font);
        b->setAutoDefault(false);
    }
    ui_->ping_min_width = ui_->ping->sizeHint().width();

    QFont log_font(QStringLiteral("Arial"));
    log_font.setPointSize(16);
    ui_->tabs = new QTabWidget(&d);
    ui_->sign_log = new CSignLogHistoryCtrl;
    ui_->ping_log = new CPingLogHistoryCtrl(&resolve_name_);
    for (COXHistoryCtrl* log : {static_cast<COXHistoryCtrl*>(ui_->sign_log),
                                static_cast<COXHistoryCtrl*>(ui_->ping_log)}) {
        log->SetLogFont(log_font);
        log->SetTimeStampFormat("%x %I:%M:%S %p");
        log->SetMaxLines(100);
    }
    ui_->tabs->addTab(ui_->sign_log, QStringLiteral("Sign Log"));
    ui_->tabs->addTab(ui_->ping_log, QStringLiteral("PING Log"));
    ui_->tabs->setCurrentIndex(0);

    ui_->ping->setEnabled(true);
    set_extended_tooltip(ui_->ping, "Ping server.");
    set_extended_tooltip(ui_->close, "Stop Banner and Close Sign application.");
    set_extended_tooltip(ui_->start, "Start Banner.");
    set_extended_tooltip(ui_->stop, "Stop Banner.");
    set_extended_tooltip(ui_->tabs, "Log Window");
    const char* tab_tips[2] = {"Sign Log\rRight Click for Properties",
                               "PING Log\rRight Click for Properties"};
    for (int i = 0; i < 2; ++i) {
        const QString all = QString::fromUtf8(tab_tips[i]);
        const qsizetype cr = all.indexOf(QLatin1Char('\r'));
        ui_->tabs->tabBar()->setTabToolTip(i, all.left(cr));
        ui_->tabs->tabBar()->setTabWhatsThis(i, all.mid(cr + 1));
    }
    d.set_minimize_handler([this] { OnSysCommand(kScMinimize); });
    apply_layout();
}

void CTellmarDlg::apply_layout() {
    const TellmarLayout l =
        tellmar_layout(ui_->dialog.size(), kLogoHeight, kButtonHeight, ui_->ping_min_width);
    ui_->logo->setGeometry(l.logo);
    ui_->ping->setGeometry(l.ping);
    ui_->start->setGeometry(l.start);
    ui_->stop->setGeometry(l.stop);
    ui_->close->setGeometry(l.close);
    ui_->tabs->setGeometry(l.logs);
}

void CTellmarDlg::OnSysCommand(unsigned command) {
    switch (command & 0xFFF0u) {
        case kSysAbout: {
            CAboutDlg about(&ui_->dialog);
            run_props_dialog(about);
            return;
        }
        case kScMaximize:
            if (!ui_->dialog.isVisible()) {
                window_may_show_ = 1;
                CSystemTray::RestoreFromTray(&ui_->dialog);
            }
            return;
        case kScMinimize:
            if (ui_->dialog.isVisible()) {
                window_may_show_ = 1;
                CSystemTray::HideToTray(&ui_->dialog);
            }
            return;
        default:
            return;
    }
}

void CTellmarDlg::on_taskbar_created() {
    tray_->RemoveTrayIcon();
    tray_->AddTrayIcon();
    if (options_.HasOption("debug")) {
        window_may_show_ = 1;
        CSystemTray::HideToTray(&ui_->dialog);
    } else {
        tray_->HideTrayIcon();
    }
}

void CTellmarDlg::on_debug_window(uintptr_t value) {
    window_may_show_ = 1;
    const bool debug = value == 1 || value == 2;
    if (!CSystemTray::TrayAvailable()) {
        // No tray icon to reach the dialog by: debug shows it, its end hides it.
        if (debug)
            CSystemTray::RestoreFromTray(&ui_->dialog);
        else
            ui_->dialog.hide();
        return;
    }
    CSystemTray::HideToTray(&ui_->dialog);
    if (debug)
        tray_->ShowTrayIcon();
    else
        tray_->HideTrayIcon();
}

void CTellmarDlg::on_tray_notify(intptr_t lparam) {
    if ((lparam & 0xFFFF) != kWmLButtonDblClk) return;
    window_may_show_ = 1;
    if (ui_->dialog.isVisible())
        CSystemTray::HideToTray(&ui_->dialog);
    else
        CSystemTray::RestoreFromTray(&ui_->dialog);
}

// Nothing else is on the screen while no alert can reach the workstation
// (the server cannot be reached, or keeps the node out): a notice says why,
// until the user acknowledges it or the node is served again. The dialog
// itself stays hidden, as always without debug.
void CTellmarDlg::show_server_notice(const QString& text) {
    if (!ui_->server_notice) {
        ui_->server_notice = std::make_unique<QMessageBox>(
            QMessageBox::Warning, QStringLiteral("Virtual Sign Control"), text, QMessageBox::Ok);
        ui_->server_notice->setWindowModality(Qt::NonModal);
        ui_->server_notice->setWindowIcon(desktop_icon());
    }
    ui_->server_notice->setText(text);
    CSystemTray::RestoreFromTray(ui_->server_notice.get());
}

std::string CTellmarDlg::server_notice() const {
    if (!ui_->server_notice || !ui_->server_notice->isVisible()) return {};
    return ui_->server_notice->text().toStdString();
}

// --- forwarding -------------------------------------------------------------------

void CTellmarDlg::window_thread_made(ThreadSlot slot) {
    CWindowThread* t = threads_[slot];
    if ((slot == kListSign || slot == kScrollingSign) && sign_title_kept_)
        t->window()->set_title(sign_title_);
    if (slot == kPager) {
        auto* pager = static_cast<CVPagerDlg*>(t->window());
        for (const std::u16string& page : pager_pages_) pager->OnNewPage(page);
        pager_pages_.clear();
    }
}

// A window whose device is gone: its thread is stopped as a Stop stops it
// (the window saves its settings and closes). The slot is emptied first, so
// what the wait pumps meanwhile finds no window there; a later show starts
// a new one.
void CTellmarDlg::close_window_thread(ThreadSlot slot) {
    CWindowThread* t = threads_[slot];
    threads_[slot] = nullptr;
    // What the signs showed goes with them: a ticker made later waits for
    // the engine's next text.
    if (slot == kScrollingSign) {
        ticker_text_.clear();
        ticker_text_kept_ = false;
    }
    // A page the user has not seen yet is an alert still to be read: it is
    // not lost with the window.
    if (slot == kPager && t) {
        const std::vector<std::u16string>& unseen = static_cast<CVPagerDlg*>(t->window())->pages();
        pager_pages_.insert(pager_pages_.end(), unseen.begin(), unseen.end());
    }
    stop_window_thread(t);
}

// The engine's messages for the sign, pager and port windows and for the
// Sign Log: each goes to its window thread, which is started where the
// message asks for a window. False for any other message.
bool CTellmarDlg::forward_to_windows(unsigned message, uintptr_t wparam, intptr_t lparam,
                                     intptr_t* result) {
    CWindowThread* list = threads_[kListSign];
    CWindowThread* scrolling = threads_[kScrollingSign];
    CWindowThread* pager = threads_[kPager];
    *result = 1;
    switch (message) {
        case kSignLogAppend:
        case kSignLogAlert:
        case kServerNotice: {
            if (message == kServerNotice) {
                // No alert reaches the workstation: the ticker stops saying "Connected".
                server_notice_standing_ = true;
                if (scrolling) scrolling->window()->send_notify(desktop::kWmUser + 4, 1);
            }
            const char* text = reinterpret_cast<const char*>(wparam);
            if (!text || !ui_->sign_log) return true;
            const QString line = QString::fromStdU16String(desktop::ansi_to_utf16(text));
            if (message == kSignLogAppend) {
                ui_->sign_log->AddLine(line);
            } else {
                ui_->sign_log->AddAlertLine(line);
                // A notice reaches the Sign Log from here, not through the
                // log: standard error, the log of a client run without a
                // screen, gets its sentence here, once.
                log_stamped_output(text);
            }
            if (message == kServerNotice) show_server_notice(line);
            return true;
        }
        case kServerNoticeWithdraw:
            if (ui_->server_notice) ui_->server_notice->hide();
            server_notice_standing_ = false;
            if (scrolling) scrolling->window()->send_notify(desktop::kWmUser + 4, 0);
            return true;
        case kVirtualSignShow:
            list_sign_ = 1;
            bridge::set_list_sign_flag(1);
            if (!list) {
                list = ensure_thread<CVSignThread>(kListSign);
                if (list && settings_received_) list->window()->send_notify(desktop::kWmUser + 9);
            }
            if (list) list->window()->send_notify(desktop::kWmUser + 8, 1);
            return true;
        case kVirtualSignHide:
            if (list) list->window()->send_notify(desktop::kWmUser + 8, 0);
            return true;
        case kVirtualSignFlags:
            if (list) list->window()->send(desktop::kWmUser + 5, wparam);
            return true;
        case kVirtualSignSound:
            if (list) list->window()->send(desktop::kWmUser + 6, wparam);
            return true;
        case kVirtualSignAddLine:
            if (list) list->window()->send(desktop::kWmUser + 7, wparam);
            return true;
        case kScrollingSignShow: {
            list_sign_ = 0;
            bridge::set_list_sign_flag(0);
            if (!list) {
                list = ensure_thread<CVSignThread>(kListSign);
                if (list && settings_received_) list->window()->send_notify(desktop::kWmUser + 9);
            }
            bool made = false;
            if (!scrolling) {
                SaveState();
                scrolling = ensure_thread<CScrollingVSignThread>(kScrollingSign);
                if (scrolling && settings_received_)
                    scrolling->window()->send_notify(desktop::kWmUser + 3);
                if (scrolling && server_notice_standing_)
                    scrolling->window()->send_notify(desktop::kWmUser + 4, 1);
                made = scrolling != nullptr;
            }
            if (scrolling) scrolling->window()->send_notify(desktop::kWmUser + 2, 1);
            // A ticker made now missed the texts sent while the list sign was
            // the only sign: it takes the last one, so it scrolls the active
            // alert rather than the link's state. It shows itself with it as
            // a sign switched to does (without a tray to open it from, at
            // once), and only while it is still the chosen sign (the settings
            // it was just given may have chosen the list sign).
            if (made && ticker_text_kept_) {
                const bool show = !list_sign_ && !CSystemTray::TrayAvailable();
                static_cast<CScrollingVSignDlg*>(scrolling->window())
                    ->SetPendingText(ticker_text_.c_str(),
                                     show ? ticker_flags_ : ticker_flags_ & ~4);
            }
            return true;
        }
        case kScrollingSignHide:
            if (scrolling) scrolling->window()->send_notify(desktop::kWmUser + 2, 0);
            return true;
        case kScrollingSignText: {
            const auto* text = reinterpret_cast<const char16_t*>(wparam);
            ticker_text_.assign(text ? text : u"",
                                desktop::u16_length(text, CScrollingVSignDlg::kTextUnits));
            ticker_flags_ = int(lparam);
            ticker_text_kept_ = true;
            if (scrolling)
                static_cast<CScrollingVSignDlg*>(scrolling->window())
                    ->SetPendingText(ticker_text_.c_str(), int(lparam));
            return true;
        }
        case kVirtualPagerShow:
            ensure_thread<CVPagerThread>(kPager);
            return true;
        case kVirtualSignClose:
            close_window_thread(kScrollingSign);
            close_window_thread(kListSign);
            return true;
        case kVirtualPagerClose:
            close_window_thread(kPager);
            return true;
        case kPagerTone:
            if (pager) pager->window()->send(desktop::kWmUser + 1);
            return true;
        case kPagerAddPage:
            // Without a pager window the page went nowhere.
            if (pager)
                pager->window()->send(desktop::kWmUser + 2, wparam);
            else
                *result = 0;
            return true;
        case kSetVirtualSignTitle:
        case kSetScrollingSignTitle: {
            CWindowThread* t = message == kSetVirtualSignTitle ? list : scrolling;
            const char* title = reinterpret_cast<const char*>(wparam);
            if (!title) return true;
            sign_title_ = desktop::ansi_to_utf16(title);
            sign_title_kept_ = true;
            if (t) t->window()->set_title(sign_title_);
            return true;
        }
        case bridge_msg::kPortWarning:
            if (CWindowThread* t = threads_[kPortWarning])
                static_cast<CPortWarnDlg*>(t->window())->PostPortWarning(int(wparam), int(lparam));
            return true;
        case bridge_msg::kPortError:
            if (CWindowThread* t = threads_[kPortError])
                static_cast<CPortErrDlg*>(t->window())->PostPortError(int(wparam), int(lparam));
            return true;
        case kSignSettingsChanged:
            settings_received_ = 1;
            if (list) list->window()->send_notify(desktop::kWmUser + 9);
            if (scrolling) scrolling->window()->send_notify(desktop::kWmUser + 3);
            return true;
        default:
            return false;
    }
}
