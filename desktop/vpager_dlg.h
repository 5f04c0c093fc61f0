// The pager window. A stand-in with the window's message interface: it plays
// the pager tone and keeps the pages it is given; the full window replaces it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "desktop/window_thread.h"

class QDialog;

class CVPagerDlg : public ThreadWindow {
  public:
    explicit CVPagerDlg(CWindowThread* thread);
    ~CVPagerDlg() override;
    intptr_t window_proc(unsigned message, uintptr_t wparam, intptr_t lparam) override;
    QWidget* widget() const override;
    const std::vector<std::u16string>& pages() const { return pages_; }

  private:
    std::unique_ptr<QDialog> dialog_;
    std::vector<std::u16string> pages_;
};
