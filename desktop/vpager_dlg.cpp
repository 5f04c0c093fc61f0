#include "desktop/vpager_dlg.h"

#include <QDialog>

#include "desktop/text_convert.h"
#include "platform/sound.h"

CVPagerDlg::CVPagerDlg(CWindowThread* thread) : ThreadWindow(thread), dialog_(new QDialog) {
    dialog_->setWindowTitle(QStringLiteral("Pager"));
    if (CWindowThread* t = CWindowThread::current()) t->SetReadyEvent();
}

CVPagerDlg::~CVPagerDlg() = default;

QWidget* CVPagerDlg::widget() const {
    return dialog_.get();
}

intptr_t CVPagerDlg::window_proc(unsigned message, uintptr_t wparam, intptr_t) {
    switch (message) {
        case desktop::kWmUser + 1:
            platform::sound_play_named("PAGERTONE");
            return 1;
        case desktop::kWmUser + 2: {
            const auto* page = reinterpret_cast<const char16_t*>(wparam);
            if (page) pages_.emplace_back(page, desktop::u16_length(page, 1 << 20));
            return 1;
        }
        case desktop::kWmClose:
            destroy_window();
            return 0;
        default:
            return 0;
    }
}
