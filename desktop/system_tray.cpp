// The notification-area icon of a window (see system_tray.h): whether the
// desktop has a tray, the icon's life (create, add, remove, hide, show), the
// two-second re-add timer, and hiding a window to the tray or bringing it
// back.
#include "desktop/system_tray.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>

#include <atomic>

#include "desktop/bridge.h"
#include "desktop/window_message.h"
#include "foundation/log.h"

namespace {

int g_tray_available = -1;
std::atomic<bool> g_absence_logged{false};

bool tray_available() {
    const bool available =
        g_tray_available >= 0 ? g_tray_available != 0 : QSystemTrayIcon::isSystemTrayAvailable();
    if (!available && !g_absence_logged.exchange(true))
        log_printf(3, 0, "",
                   "No notification area on this desktop: windows stay on the screen or are "
                   "minimised instead of hiding to it.");
    return available;
}

constexpr unsigned kKeepTimer = 83;

}  // namespace

// The tray's own hidden window: receives the keep-alive timer.
struct CSystemTray::Impl : public desktop::MessageWindow {
    explicit Impl(CSystemTray* o) : owner(o) {}
    intptr_t window_proc(unsigned message, uintptr_t wparam, intptr_t) override {
        if (message == desktop::kWmTimer && wparam == kKeepTimer) {
            on_keep_timer();
            return 0;
        }
        return 0;
    }
    bool shell_add() {
        if (!tray_available()) return false;
        icon.show();
        return true;
    }
    bool shell_delete() {
        icon.hide();
        return true;
    }
    // Timer 83: the icon is treated as lost and added again unless its owner wants it hidden.
    void on_keep_timer() {
        lost = true;
        if (lost && !hidden) lost = !shell_add();
    }

    CSystemTray* owner;
    QSystemTrayIcon icon;
    desktop::WindowRef notify;
    unsigned callback = 0;
    unsigned icon_id = 0;
    std::string tip;
    bool created = false;
    bool hidden = true;
    bool removed = true;
    bool lost = false;
};

CSystemTray::CSystemTray() : d_(std::make_unique<Impl>(this)) {}

CSystemTray::~CSystemTray() {
    RemoveTrayIcon();
    d_->kill_timer(kKeepTimer);
}

void CSystemTray::set_tray_available_for_tests(int available) {
    g_tray_available = available;
}

int CSystemTray::Create(desktop::MessageWindow* notify, unsigned callback_message,
                        std::string_view tip, unsigned icon_id, bool hidden) {
    if (d_->created) return 0;
    d_->created = true;
    if (notify) d_->notify = notify->ref();
    d_->callback = callback_message;
    d_->icon_id = icon_id;
    d_->tip.assign(tip.substr(0, 127));
    d_->icon.setToolTip(QString::fromLocal8Bit(d_->tip.c_str()));
    if (QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        d_->icon.setIcon(app->style()->standardIcon(QStyle::SP_ComputerIcon));
    Impl* d = d_.get();
    QObject::connect(&d_->icon, &QSystemTrayIcon::activated, &d_->icon,
                     [d](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::DoubleClick)
                             d->notify.post(d->callback, d->icon_id, kWmLButtonDblClk);
                     });
    d_->hidden = hidden;
    int result = 1;
    if (!hidden) {
        const bool ok = d_->shell_add();
        d_->removed = d_->lost = !ok;
        result = ok ? 1 : 0;
    }
    d_->set_timer(kKeepTimer, 2000);
    return result;
}

int CSystemTray::AddTrayIcon() {
    if (!d_->removed) RemoveTrayIcon();
    bool ok = false;
    if (d_->created) ok = d_->shell_add();
    d_->hidden = false;
    d_->removed = false;
    d_->lost = !ok;
    return ok ? 1 : 0;
}

int CSystemTray::RemoveTrayIcon() {
    d_->lost = false;
    if (!d_->created || d_->removed) return 1;
    if (d_->shell_delete()) {
        d_->hidden = true;
        d_->removed = true;
    }
    return d_->removed ? 1 : 0;
}

int CSystemTray::HideTrayIcon() {
    if (d_->created && !d_->removed && !d_->hidden) {
        RemoveTrayIcon();
        return d_->hidden ? 1 : 0;
    }
    return 1;
}

int CSystemTray::ShowTrayIcon() {
    if (d_->removed) AddTrayIcon();
    if (!d_->hidden) return 1;
    AddTrayIcon();
    return d_->hidden ? 0 : 1;
}

int CSystemTray::SetTipText(std::string_view tip) {
    if (!d_->created) return 0;
    d_->tip.assign(tip.substr(0, 127));
    // Also while hidden: the icon shown later tells the state set meanwhile.
    d_->icon.setToolTip(QString::fromLocal8Bit(d_->tip.c_str()));
    return 1;
}

std::string CSystemTray::GetTipText() const {
    return d_->tip;
}

bool CSystemTray::TrayAvailable() {
    return tray_available();
}

int CSystemTray::HideToTray(QWidget* window) {
    if (!window || !window->isVisible()) return 0;
    // Hidden without a tray, a window could never be brought back.
    if (!tray_available())
        window->showMinimized();
    else
        window->hide();
    return 1;
}

void CSystemTray::RestoreFromTray(QWidget* window) {
    if (!window) return;
    // Shown first: a window that is hidden or minimised cannot come to the front.
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    GuiForceForeground(window);
}

bool CSystemTray::ShownOnScreen(const QWidget* window) {
    return window && window->isVisible() && !window->isMinimized();
}

bool CSystemTray::created() const {
    return d_->created;
}
bool CSystemTray::hidden() const {
    return d_->hidden;
}
bool CSystemTray::removed() const {
    return d_->removed;
}
bool CSystemTray::lost() const {
    return d_->lost;
}
bool CSystemTray::icon_visible() const {
    return d_->icon.isVisible();
}
std::string CSystemTray::icon_tip() const {
    return d_->icon.toolTip().toLocal8Bit().toStdString();
}
