// The virtual pager window: pages arrive and wait (pending, unseen), the
// user moves them into the list (viewed) and deletes them there. It has its
// own tray icon from the start, plays the pager tone on request and keeps its
// list font, colours and placement in the registry ("Quorvane - Pager").
#pragma once

#include <QListWidget>
#include <memory>
#include <string>
#include <vector>

#include "desktop/sign_window_settings.h"
#include "desktop/window_thread.h"

class QDialog;
class QPushButton;
class CBitmapPicture;
class CBmpMenu;
class CSystemTray;
class CVPagerDlg;

inline constexpr const char* kPagerSettingsKey =
    "Software\\Quorvane, Inc.\\tgsign\\Quorvane - Pager";

// The page list: owner-drawn lines in the list font and colours; a selected
// line is drawn with the two colours exchanged. Right click: the options menu.
class CVPagerListBox : public QListWidget {
  public:
    enum Command : unsigned {
        kNewPages = 32807,
        kDeleteSelected = 32802,
        kDeleteAll = 32805,
        kProperties = 32803
    };
    CVPagerListBox(CVPagerDlg* owner, QWidget* parent);
    ~CVPagerListBox() override;

    void AddPage(const QString& text);                // WM_USER+4
    void InsertPage(int index, const QString& text);  // WM_USER+5: after index
    void DeletePage(int index);                       // WM_USER+6
    void SetListFont(const QFont& f);
    void SetColors(uint32_t text, uint32_t background);
    uint32_t text_color() const { return text_; }
    uint32_t background_color() const { return background_; }
    void RestyleAllLines();
    std::vector<QString> lines() const;

    // The options menu, its items greyed to match the window's buttons.
    CBmpMenu& UpdatePopup();
    void OnCommand(unsigned id);

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    CVPagerDlg* owner_;
    std::unique_ptr<CBmpMenu> menu_;
    uint32_t text_ = 255;
    uint32_t background_ = 0;
};

class CVPagerDlg : public ThreadWindow {
  public:
    enum Control : unsigned {
        kPicture = 1040,
        kLaunchBrowser = 1036,
        kViewNew = 1041,
        kDeleteSelected = 1042,
        kDeleteAll = 1043,
        kPageList = 1038
    };
    explicit CVPagerDlg(CWindowThread* thread);
    ~CVPagerDlg() override;
    intptr_t window_proc(unsigned message, uintptr_t wparam, intptr_t lparam) override;
    QWidget* widget() const override;

    // WM_USER+2: queues a page (pending until viewed).
    void OnNewPage(const std::u16string& text);
    // Button 1041, menu "New Pages", WM_USER+3: pending pages into the list.
    void OnFlushPages();
    // Button 1042 (through the list's messages) or the menu and Delete key (directly).
    void DeleteSelected(bool through_messages);
    void DeleteAll();
    // The properties flow of the list (font and colours), saved at once.
    void OnProperties();

    int LoadSettings();
    int SaveSettings();
    const SignWindowSettings& settings() const { return settings_; }

    // Pages received and not yet viewed, oldest first.
    const std::vector<std::u16string>& pages() const { return pending_; }
    CVPagerListBox* list() const { return list_; }
    QPushButton* button(Control id) const;
    CBitmapPicture* picture() const { return picture_; }
    CSystemTray* tray() const { return tray_.get(); }

  private:
    void build();
    void apply_layout();
    void apply_defaults();
    void on_tray_notify(intptr_t lparam);

    std::unique_ptr<QDialog> dialog_;
    std::unique_ptr<CSystemTray> tray_;
    CBitmapPicture* picture_ = nullptr;
    QPushButton* launch_ = nullptr;
    QPushButton* view_ = nullptr;
    QPushButton* delete_selected_ = nullptr;
    QPushButton* delete_all_ = nullptr;
    CVPagerListBox* list_ = nullptr;
    std::vector<std::u16string> pending_;  // pages not yet moved into the list; newest last
    SignWindowSettings settings_{};
    int launch_min_width_ = 0;
    unsigned taskbar_created_ = 0;  // id of the registered "TaskbarCreated"
};
