// The main dialog's widgets and the one template its two source files share:
// tellmar_dlg.cpp (the dialog's life: start-up, Start, Stop and Close, the
// monitor exchange, the window procedure) and tellmar_window.cpp (building
// and laying out the widgets, the tray and the messages it forwards to the
// window threads). Private to those two files.
#pragma once

#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTabWidget>
#include <memory>

#include "desktop/bitmap_picture.h"
#include "desktop/log_view.h"
#include "desktop/main_window_layout.h"
#include "desktop/tellmar_dlg.h"
#include "desktop/window_thread.h"

// The widgets, owned by the dialog window; null until build_window.
struct TellmarUi {
    explicit TellmarUi(const int* may_show) : dialog(may_show) {}
    CTellmarWindow dialog;
    CBitmapPicture* logo = nullptr;
    QPushButton* start = nullptr;
    QPushButton* stop = nullptr;
    QPushButton* close = nullptr;
    QPushButton* ping = nullptr;
    QTabWidget* tabs = nullptr;
    CSignLogHistoryCtrl* sign_log = nullptr;
    CPingLogHistoryCtrl* ping_log = nullptr;
    int ping_min_width = 0;
    std::unique_ptr<QSocketNotifier> monitor_note;
    // Why no alert comes (the server refused the node); made when first needed.
    std::unique_ptr<QMessageBox> server_notice;
};

// Starts the window thread of a slot unless it runs; null when it cannot start.
template <typename T>
CWindowThread* CTellmarDlg::ensure_thread(ThreadSlot slot) {
    if (!threads_[slot]) {
        threads_[slot] = start_window_thread<T>();
        if (threads_[slot]) window_thread_made(slot);
    }
    return threads_[slot];
}
