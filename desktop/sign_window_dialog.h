// The dialog of the sign and pager windows: no key and no close box ends it,
// and minimising hides it to the notification area instead (the owner is told
// and does the hiding, as a system-menu minimise would). Without a
// notification area a minimise stays a minimise.
#pragma once

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <functional>
#include <utility>

#include "desktop/system_tray.h"

// Shows a sign window's popup menu at a point of the widget: every command item
// is greyed while the server's lockout is on.
inline void popup_sign_menu(QMenu* menu, const QWidget* widget, const QPoint& at, bool locked) {
    for (QAction* a : menu->actions())
        if (a->data().isValid()) a->setEnabled(!locked);
    menu->popup(widget->mapToGlobal(at));
}

// Sets up the list of a sign or pager window to show each of its items whole:
// a text longer than the list is wide wraps at its words (never cut at the
// edge behind a horizontal scroll bar), and an item taller than the list
// scrolls by pixels under a vertical scroll bar (by items, one tall item
// could not be scrolled at all).
inline void show_items_whole(QListView* list) {
    list->setWordWrap(true);
    list->setTextElideMode(Qt::ElideNone);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setResizeMode(QListView::Adjust);
}

// The tooltip of a line of a sign or pager list: the line's own text, the
// first words of a long one (an alert or a page may run to thousands of
// characters, which as a tooltip would cover the screen; the list shows the
// line whole).
inline QString line_tooltip(const QString& line) {
    constexpr qsizetype kTooltipCharacters = 120;
    if (line.size() <= kTooltipCharacters) return line;
    qsizetype cut = line.lastIndexOf(QLatin1Char(' '), kTooltipCharacters);
    if (cut < kTooltipCharacters / 2) cut = kTooltipCharacters;
    // Never half of a surrogate pair.
    if (line.at(cut - 1).isHighSurrogate()) --cut;
    return line.left(cut) + QStringLiteral(" \u2026");
}

class SignWindowDialog : public QDialog {
  public:
    SignWindowDialog() = default;
    explicit SignWindowDialog(std::function<void()> on_minimize)
        : on_minimize_(std::move(on_minimize)) {}
    void set_on_minimize(std::function<void()> f) { on_minimize_ = std::move(f); }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
            event->key() == Qt::Key_Enter) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
    void changeEvent(QEvent* event) override {
        QDialog::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) &&
            CSystemTray::TrayAvailable()) {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            if (on_minimize_) on_minimize_();
        }
    }

  private:
    std::function<void()> on_minimize_;
};
