// The list sign window (virtual sign). A stand-in with the window's message
// interface: it keeps the lines, flags and enable state it is told and plays
// the sound letters; the full window replaces it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "desktop/window_thread.h"

class QDialog;

class CVSignDlg : public ThreadWindow {
  public:
    explicit CVSignDlg(CWindowThread* thread);
    ~CVSignDlg() override;
    intptr_t window_proc(unsigned message, uintptr_t wparam, intptr_t lparam) override;
    QWidget* widget() const override;

    // What the window holds (tests).
    const std::vector<std::u16string>& lines() const { return lines_; }
    int last_flags() const { return last_flags_; }
    int flag_messages() const { return flag_messages_; }
    bool enabled() const { return enabled_; }
    int settings_applied() const { return settings_applied_; }

  private:
    std::unique_ptr<QDialog> dialog_;
    std::vector<std::u16string> lines_;
    int last_flags_ = 0;
    int flag_messages_ = 0;
    bool enabled_ = false;
    int settings_applied_ = 0;
};
