// The main dialog's window, the placement of its controls and the About box
// (see main_window_layout.h). The placement is a pure function of the size,
// so it is tested without a screen.
#include "desktop/main_window_layout.h"

#include "desktop/system_tray.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/bitmaps.h"
#include "desktop/log_view.h"

namespace {
constexpr int kGap = 28;
int at_percent(int width, int percent) {
    return width * percent / 100;
}
}  // namespace

TellmarLayout tellmar_layout(QSize client, int logo_height, int button_height, int ping_min_width) {
    const int w = client.width();
    const int h = client.height();
    TellmarLayout l;
    l.logo = QRect(QPoint(kGap, kGap), QPoint(w - kGap - 1, kGap + logo_height - 1));
    int ping_left = at_percent(w, 25);
    int ping_right = at_percent(w, 75);
    if (ping_right - ping_left < ping_min_width) {
        const int mid = (ping_left + ping_right) / 2;
        ping_left = mid - ping_min_width / 2;
        ping_right = ping_left + ping_min_width;
    }
    const int ping_top = l.logo.bottom() + 1 + kGap;
    l.ping = QRect(ping_left, ping_top, ping_right - ping_left, button_height);
    const int row_top = l.ping.bottom() + 1 + kGap;
    l.start = QRect(kGap, row_top, std::max(1, at_percent(w, 33) - kGap), button_height);
    const int close_left = at_percent(w, 66);
    l.close = QRect(close_left, row_top, std::max(1, w - kGap - close_left), button_height);
    const int stop_left = l.start.right() + 1 + 14;
    l.stop = QRect(stop_left, row_top, std::max(1, close_left - 14 - stop_left), button_height);
    const int logs_top = l.stop.bottom() + 1 + kGap;
    l.logs = QRect(kGap, logs_top, std::max(30, w - 2 * kGap), std::max(1, h - kGap - logs_top));
    return l;
}

void CTellmarWindow::setVisible(bool visible) {
    if (visible && may_show_ && *may_show_ == 0) return;
    QDialog::setVisible(visible);
    if (changed_) changed_();
}

void CTellmarWindow::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    if (changed_) changed_();
}

void CTellmarWindow::moveEvent(QMoveEvent* e) {
    QDialog::moveEvent(e);
    if (changed_) changed_();
}

void CTellmarWindow::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    // Without a notification area a minimise stays a minimise: hiding the
    // window would leave no way back to it.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) &&
        CSystemTray::TrayAvailable()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        if (minimize_) minimize_();
    }
}

// Enter and Escape never end the dialog.
void CTellmarWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// There is no system menu to put the About item in: the window's own
// context menu carries it.
void CTellmarWindow::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    QAction* about = menu.addAction(QStringLiteral("&About Tellmar..."));
    if (menu.exec(e->globalPos()) == about) {
        CAboutDlg dlg(this);
        run_props_dialog(dlg);
    }
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Tellmar"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(desktop_bitmap(14));
    row->addWidget(icon);
    row->addWidget(new QLabel(QStringLiteral("Tellmar Version 1.0")));
    layout->addLayout(row);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
}
