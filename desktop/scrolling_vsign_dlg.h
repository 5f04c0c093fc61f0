// The scrolling sign window. A stand-in with the window's message interface:
// it keeps the pending ticker text and flags, the enable state and the number
// of settings fetches; the full window replaces it.
#pragma once

#include <memory>
#include <string>

#include "desktop/window_thread.h"

class QDialog;

class CScrollingVSignDlg : public ThreadWindow {
  public:
    explicit CScrollingVSignDlg(CWindowThread* thread);
    ~CScrollingVSignDlg() override;
    intptr_t window_proc(unsigned message, uintptr_t wparam, intptr_t lparam) override;
    QWidget* widget() const override;
    // The text (copied; at most 5,999 units are kept) and flags to show next.
    void SetPendingText(const char16_t* text, int flags);

    const std::u16string& pending_text() const { return pending_text_; }
    int pending_flags() const { return pending_flags_; }
    int texts_received() const { return texts_received_; }
    bool enabled() const { return enabled_; }
    int settings_applied() const { return settings_applied_; }

  private:
    std::unique_ptr<QDialog> dialog_;
    std::u16string pending_text_;
    int pending_flags_ = 0;
    int texts_received_ = 0;
    bool enabled_ = false;
    int settings_applied_ = 0;
};
