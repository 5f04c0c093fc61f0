#include "desktop/scrolling_vsign_dlg.h"

#include <QDialog>

#include "desktop/bridge.h"
#include "desktop/text_convert.h"

CScrollingVSignDlg::CScrollingVSignDlg(CWindowThread* thread)
    : ThreadWindow(thread), dialog_(new QDialog) {
    dialog_->setWindowTitle(QStringLiteral("Virtual Scrolling Sign"));
    if (CWindowThread* t = CWindowThread::current()) t->SetReadyEvent();
}

CScrollingVSignDlg::~CScrollingVSignDlg() = default;

QWidget* CScrollingVSignDlg::widget() const {
    return dialog_.get();
}

void CScrollingVSignDlg::SetPendingText(const char16_t* text, int flags) {
    pending_text_.assign(text ? text : u"", desktop::u16_length(text, 5999));
    pending_flags_ = flags;
    ++texts_received_;
}

intptr_t CScrollingVSignDlg::window_proc(unsigned message, uintptr_t wparam, intptr_t) {
    switch (message) {
        case desktop::kWmUser + 2:
            enabled_ = wparam != 0;
            return 1;
        case desktop::kWmUser + 3: {
            SignDisplaySettings s;
            if (GuiSignSettingsFetch(&s)) ++settings_applied_;
            return 1;
        }
        case desktop::kWmClose:
            destroy_window();
            return 0;
        default:
            return 0;
    }
}
