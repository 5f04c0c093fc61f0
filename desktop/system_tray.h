// The notification-area icon of a window, kept there while its owner wants it:
// a two-second timer adds it again after the desktop's tray has lost it.
// Double clicks reach the owner as its callback message (icon id in wParam,
// WM_LBUTTONDBLCLK in lParam), as the other windows expect.
//
// A desktop without a notification area (a plain X server, a kiosk session)
// has nowhere to hide to: there a window that would hide to the tray is
// minimised instead, so the user can always reach it again, and the windows
// ask TrayAvailable() to keep on screen what they would otherwise put away.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class QWidget;
namespace desktop {
class MessageWindow;
}

inline constexpr long kWmLButtonDblClk = 0x0203;

class CSystemTray {
  public:
    CSystemTray();
    ~CSystemTray();
    CSystemTray(const CSystemTray&) = delete;
    CSystemTray& operator=(const CSystemTray&) = delete;

    // 1 on success (or when no add was asked for), 0 when already created.
    int Create(desktop::MessageWindow* notify, unsigned callback_message, std::string_view tip,
               unsigned icon_id, bool hidden);
    int ShowTrayIcon();
    int HideTrayIcon();
    int AddTrayIcon();
    int RemoveTrayIcon();
    // At most 127 characters are kept; 0 before creation.
    int SetTipText(std::string_view tip);
    std::string GetTipText() const;

    // Hides a visible window (1), 0 for a window that was not visible.
    // Without a notification area the window is minimised instead.
    static int HideToTray(QWidget* window);
    // Shows the window, a minimised one at its normal size, in front.
    static void RestoreFromTray(QWidget* window);
    // Whether the user sees the window: shown and not minimised. A window
    // minimised for want of a tray counts as put away, so the next alert
    // restores it instead of only raising it.
    static bool ShownOnScreen(const QWidget* window);

    bool created() const;
    bool hidden() const;
    bool removed() const;
    bool lost() const;
    // Whether the icon is in the desktop's tray now.
    bool icon_visible() const;
    // The tooltip the icon shows when the user points at it.
    std::string icon_tip() const;

    // Whether the desktop has a notification area; its absence is logged
    // once per process.
    static bool TrayAvailable();
    // Tests: replaces the question whether the desktop has a tray to add to.
    static void set_tray_available_for_tests(int available);  // -1: ask the desktop

    struct Impl;

  private:
    std::unique_ptr<Impl> d_;
};
