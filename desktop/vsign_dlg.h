// The list sign window (virtual sign): the active message lines of the
// workstation's own virtual device, one per line of an owner-styled list, the
// alert sounds of the sound letters, a tray icon, a popup menu (switch to the
// scrolling sign, properties) and a 144-byte registry record of font, colours
// and placement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QListWidget>

#include "desktop/log_font.h"
#include "desktop/sign_window_settings.h"
#include "desktop/window_thread.h"

class QDialog;
class QMenu;
class CSystemTray;
class CTextPropsDialog;
class CVSignDlg;

inline constexpr const char* kVSignSettingsKey =
    "Software\\Quorvane, Inc.\\tgsign\\Quorvane - Virtual Sign";

class CVSignListBox : public QListWidget {
  public:
    enum { kCmdScrollingSign = 32814, kCmdProperties = 32815 };

    explicit CVSignListBox(QWidget* parent = nullptr);
    ~CVSignListBox() override;
    void set_owner(CVSignDlg* owner) { owner_ = owner; }

    // The list's messages: WM_USER+1 add, +2 insert, +3 delete, +4 remove all.
    intptr_t list_message(unsigned message, uintptr_t wparam, intptr_t lparam);
    void AddLine(std::u16string_view line);
    // The size the list gives a row's item in a viewport of the width: the
    // line wrapped at its words to fit it.
    QSize ItemSizeAt(int row, int width) const;
    void SetListFont(const LOGFONTW& lf);
    LOGFONTW list_font() const { return font_; }
    void SetTextColor(uint32_t colour) { text_colour_ = colour & 0xFFFFFF; }
    uint32_t text_colour() const { return text_colour_; }
    void SetBackgroundColor(uint32_t colour);
    uint32_t background_colour() const { return background_colour_; }
    bool lockout() const { return lockout_ != 0; }
    void RestyleAllLines();
    // WM_USER+9: the shared display settings; 1 when they were read.
    int ApplySignSettings();
    // Menu commands 32814 and 32815.
    void OnCommand(int id);
    // Shows the popup menu at a point of the list (right button).
    void ShowMenu(const QPoint& at);
    QMenu* menu() const { return menu_; }

    // Runs the properties dialog; replaced in tests (answer 1 for OK).
    static std::function<int(CTextPropsDialog&)> run_properties;

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void style_item(QListWidgetItem* item);
    QMenu* menu_;
    CVSignDlg* owner_ = nullptr;
    LOGFONTW font_{};
    uint32_t text_colour_ = 255;
    uint32_t background_colour_ = 0;
    int lockout_ = 0;
};

class CVSignDlg : public ThreadWindow {
  public:
    explicit CVSignDlg(CWindowThread* thread);
    ~CVSignDlg() override;
    intptr_t window_proc(unsigned message, uintptr_t wparam, intptr_t lparam) override;
    QWidget* widget() const override;

    // 1 on success, 0 on failure. Empty names stand for "Parameters",
    // "Quorvane, Inc." and "tgsign"; the root is always the current user's.
    int SaveSettings(std::string_view value = "", std::string_view company = "",
                     std::string_view application = "");
    int LoadSettings(std::string_view value = "", std::string_view company = "",
                     std::string_view application = "");
    // The record as it stands now.
    SignWindowSettings WriteSettingsRecord() const;
    void ReadSettingsRecord(const SignWindowSettings& record);
    void ApplyDefaults();
    // The minimum size from the first line (none while the list is empty).
    void UpdateMinimumSize();
    // Grows the window so that the first line shows whole: as wide as the
    // line on one row, then as high as the line wrapped at its words at that
    // width, each as far as the screen allows; it never shrinks it.
    void FitToFirstLine();

    // What the window holds (tests).
    std::vector<std::u16string> lines() const;
    bool enabled() const { return enabled_ != 0; }
    CVSignListBox* list() const { return list_; }
    CSystemTray* tray() const { return tray_.get(); }
    int lines_ignored() const { return lines_ignored_; }
    int last_flags() const { return last_flags_; }
    int flag_messages() const { return flag_messages_; }
    int settings_applied() const { return settings_applied_; }

  private:
    class Window;
    std::unique_ptr<Window> dialog_;
    CVSignListBox* list_ = nullptr;
    std::unique_ptr<CSystemTray> tray_;
    int enabled_ = 0;            // the list sign is the chosen sign (WM_USER+8)
    int lines_since_flags_ = 0;  // lines since the last flags message, at most kMaxLines
    int lines_ignored_ = 0;      // lines beyond kMaxLines, dropped and logged
    int last_flags_ = 0;         // the last flags (WM_USER+5): 4 show the alert, 2 hide
    int flag_messages_ = 0;      // flags messages seen (tests)
    int settings_applied_ = 0;   // display settings applied (WM_USER+9)
};
