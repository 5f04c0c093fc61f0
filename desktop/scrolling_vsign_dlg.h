// The scrolling sign window: one line of text scrolling across a wide window
// (the ticker), with its own tray icon, the state of the server link, the
// shared display settings and a 148-byte registry record guarded by a CRC-32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "desktop/bridge.h"
#include "desktop/log_font.h"
#include "desktop/scroll_ctrl.h"
#include "desktop/window_thread.h"

class QMenu;
class CSystemTray;
class CScrollTextPropsDialog;
class CScrollingVSignDlg;

// The registry record of the scrolling sign.
struct ScrollingSignSettings {
    LOGFONTW font;
    uint32_t text_colour;
    uint32_t background_colour;
    int32_t speed;
    WINDOWPLACEMENT placement;
};
static_assert(sizeof(ScrollingSignSettings) == 148);
static_assert(offsetof(ScrollingSignSettings, speed) == 100);
static_assert(offsetof(ScrollingSignSettings, placement) == 104);

inline constexpr const char* kScrollingSignSettingsKey =
    "Software\\Quorvane, Inc.\\tgsign\\Quorvane Vantrel - Virtual Scrolling Sign";

// The ticker of the window, with its popup menu.
class CScrollingVSignStaticText : public CScrollCtrl {
  public:
    enum { kCmdVirtualSign = 32816, kCmdProperties = 32813 };

    explicit CScrollingVSignStaticText(QWidget* parent = nullptr);
    ~CScrollingVSignStaticText() override;
    void set_owner(CScrollingVSignDlg* owner) { owner_ = owner; }
    // WM_USER+3: the shared display settings; 1 when they were read.
    int ApplySignSettings();
    void OnCommand(int id);
    void ShowMenu(const QPoint& at);
    QMenu* menu() const { return menu_; }
    bool lockout() const { return lockout_ != 0; }

    // Runs the properties dialog; replaced in tests (answer 1 for OK).
    static std::function<int(CScrollTextPropsDialog&)> run_properties;

  protected:
    void RenderDoneCallback() override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QMenu* menu_;
    CScrollingVSignDlg* owner_ = nullptr;
    int lockout_ = 0;
};

class CScrollingVSignDlg : public ThreadWindow {
  public:
    // Units of the pending and current texts, the terminating NUL included:
    // the bridge's joined text whole, every active line of the sign in it.
    static constexpr int kTextUnits = bridge::kJoinedUnits;
    static_assert(CScrollCtrl::kMaxTextUnits == kTextUnits - 1);

    explicit CScrollingVSignDlg(CWindowThread* thread);
    ~CScrollingVSignDlg() override;
    intptr_t window_proc(unsigned message, uintptr_t wparam, intptr_t lparam) override;
    QWidget* widget() const override;

    // From the main dialog's thread: the text (copied, cut at kTextUnits - 1 units,
    // never inside a surrogate pair) and flags to show next.
    void SetPendingText(const char16_t* text, int flags);
    void TakePendingText();
    void OnNewText();
    // The link's state in the tooltip and, until the engine's first text, on
    // the ticker: "Connected" once the settings came, while the server serves
    // the node; "Trying to Connect..." before and while it does not.
    void ShowLinkState();

    int SaveSettings(std::string_view value = "", std::string_view company = "",
                     std::string_view application = "");
    int LoadSettings(std::string_view value = "", std::string_view company = "",
                     std::string_view application = "");
    ScrollingSignSettings WriteSettingsRecord() const;
    void ReadSettingsRecord(const ScrollingSignSettings& record);
    void ApplyDefaults();
    void UpdateMinimumSize();

    // Shows from the tray and starts the ticker; hides to the tray and stops it.
    void ShowAndStart();
    void HideAndStop();

    CScrollingVSignStaticText* ticker() const { return ticker_; }
    CSystemTray* tray() const { return tray_.get(); }
    const std::u16string& current_text() const { return current_text_; }
    int current_flags() const { return current_flags_; }
    // Tests and the bridge's own checks.
    std::u16string pending_text() const;
    int pending_flags() const;
    int texts_received() const;
    bool enabled() const { return enabled_ != 0; }
    int settings_applied() const { return settings_applied_; }
    int new_text_posts() const;

  private:
    class Window;
    std::unique_ptr<Window> dialog_;
    CScrollingVSignStaticText* ticker_ = nullptr;
    std::unique_ptr<CSystemTray> tray_;
    mutable std::mutex text_lock_;
    std::u16string pending_text_;  // under text_lock_: the engine's latest text
    int pending_flags_ = 0;        // under text_lock_
    int taken_ = 1;                // under text_lock_: the window took the last text
    int texts_received_ = 0;       // under text_lock_
    int new_text_posts_ = 0;       // under text_lock_: WM_USER+1 posts made (tests)
    std::u16string current_text_;  // the text the ticker shows, taken on the GUI thread
    int current_flags_ = 0;        // its flags: 4 show the alert, 2 hide
    bool text_shown_ = false;      // the engine's text has replaced the link state
    bool settings_seen_ = false;   // display settings came (WM_USER+3): the link was made
    bool link_lost_ = false;       // the server cannot be reached or refused the node (WM_USER+4)
    int enabled_ = 0;              // the scrolling sign is the chosen sign (WM_USER+2)
    int settings_applied_ = 0;     // display settings applied (WM_USER+3)
    bool loading_ = false;         // building the window: its changes are not saved
};
