#include "desktop/vsign_dlg.h"

#include <QDialog>

#include "desktop/bridge.h"
#include "desktop/sound_letters.h"
#include "desktop/text_convert.h"
#include "platform/sound.h"

CVSignDlg::CVSignDlg(CWindowThread* thread) : ThreadWindow(thread), dialog_(new QDialog) {
    dialog_->setWindowTitle(QStringLiteral("Virtual Sign"));
    if (CWindowThread* t = CWindowThread::current()) t->SetReadyEvent();
}

CVSignDlg::~CVSignDlg() = default;

QWidget* CVSignDlg::widget() const {
    return dialog_.get();
}

intptr_t CVSignDlg::window_proc(unsigned message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
        case desktop::kWmUser + 5:  // flags: the list is replaced by the lines that follow
            last_flags_ = int(wparam);
            ++flag_messages_;
            lines_.clear();
            return 1;
        case desktop::kWmUser + 6:
            if (const char* name = desktop::sound_letter_name(int(wparam)))
                platform::sound_play_named(name);
            return 1;
        case desktop::kWmUser + 7: {
            const auto* line = reinterpret_cast<const char16_t*>(wparam);
            if (line) lines_.emplace_back(line, desktop::u16_length(line, bridge::kSlotUnits));
            return 1;
        }
        case desktop::kWmUser + 8:
            enabled_ = wparam != 0;
            return 1;
        case desktop::kWmUser + 9: {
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
