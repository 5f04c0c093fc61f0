// The serial-port error and warning windows: hidden until a report comes,
// then shown with the text of the last report; OK hides them again.
#pragma once

#include <memory>
#include <string>

#include "desktop/window_thread.h"

class PortDialog;

class CPortErrDlg : public ThreadWindow {
  public:
    explicit CPortErrDlg(CWindowThread* thread);
    ~CPortErrDlg() override;
    intptr_t window_proc(unsigned message, uintptr_t wparam, intptr_t lparam) override;
    QWidget* widget() const override;
    // Posts the report to the window (WM_USER+1).
    void PostPortError(int port_index, int error_code);
    void OnPortError(int port_index, int error_code);
    std::string message_text() const;  // UTF-8, for tests
    bool shown() const;

  private:
    std::unique_ptr<PortDialog> dialog_;
};

class CPortWarnDlg : public ThreadWindow {
  public:
    explicit CPortWarnDlg(CWindowThread* thread);
    ~CPortWarnDlg() override;
    intptr_t window_proc(unsigned message, uintptr_t wparam, intptr_t lparam) override;
    QWidget* widget() const override;
    void PostPortWarning(int port_index, int warning_index);
    void OnPortWarning(int port_index, int warning_index);
    std::string message_text() const;
    bool shown() const;

  private:
    std::unique_ptr<PortDialog> dialog_;
};

// The text of an error report: the system's message for the code on one line.
std::string port_error_text(int port_index, int error_code);
// The text of a warning report; empty for an unknown warning index.
std::string port_warning_text(int port_index, int warning_index);
