// A popup menu shown as a vertical toolbar in a borderless window of its own,
// with a strip down its left side (a picture, stretched or tiled, or the
// menu's title written upwards).
//
// Use: build the items, grey what is not available, Show() it at a screen
// point with the owner window. The chosen item's command reaches the owner as
// a posted WM_COMMAND; the owner also gets WM_INITMENUPOPUP (or WM_INITMENU
// for a submenu's parent loop), WM_ENTERMENULOOP, WM_MENUSELECT on every
// change of the highlighted item, WM_MENUCHAR for a key no item answers, and
// WM_EXITMENULOOP, as the system's own menus send them.
//
//     CBmpMenu menu;
//     menu.SetTitle(u"Options");
//     menu.AppendItem(32807, "&New Pages", 132);
//     menu.AppendSeparator();
//     menu.EnableItem(32807, false);
//     menu.Show(0, QCursor::pos(), window.ref());
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

#include "desktop/window_message.h"

class QWidget;
class CBmpMenu;

inline constexpr unsigned kWmInitMenu = 0x0116;
inline constexpr unsigned kWmInitMenuPopup = 0x0117;
inline constexpr unsigned kWmMenuSelect = 0x011F;
inline constexpr unsigned kWmMenuChar = 0x0120;
inline constexpr unsigned kWmEnterMenuLoop = 0x0211;
inline constexpr unsigned kWmExitMenuLoop = 0x0212;

struct BmpMenuItem {
    unsigned id = 0;
    QString text;  // "&" marks the item's key letter
    QPixmap bitmap;
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    std::shared_ptr<CBmpMenu> submenu;
};

class CBmpMenu {
  public:
    // Flags of Show.
    static constexpr unsigned kSubmenu = 0x1;
    static constexpr unsigned kSelectFirst = 0x100;

    // Button size 0 takes the system's check-mark size; a strip picture is
    // used only when it is given and not null.
    explicit CBmpMenu(int button_width = 0, int button_height = 0, int strip_width = 0,
                      bool bitmap_given = false, const QPixmap& strip = QPixmap(),
                      bool stretch = false);
    ~CBmpMenu();
    CBmpMenu(const CBmpMenu&) = delete;
    CBmpMenu& operator=(const CBmpMenu&) = delete;

    void SetTitle(const QString& title) { title_ = title; }
    const QString& title() const { return title_; }
    // The picture left of the text is taken by number (bitmaps.h), 0 none.
    void AppendItem(unsigned id, const QString& text, int bitmap_id = 0);
    void AppendSeparator();
    // Disabled items are drawn grey and cannot be chosen.
    void EnableItem(unsigned id, bool enabled);
    bool IsItemEnabled(unsigned id) const;
    const std::vector<BmpMenuItem>& items() const { return items_; }
    bool has_strip_bitmap() const { return !strip_.isNull(); }

    // Shows the menu and runs until it closes. 1 when it was shown, 0
    // without an owner. With an exclusion rectangle (the parent's button)
    // the menu goes beside it.
    int Show(unsigned flags, QPoint at, desktop::WindowRef owner, const QRect* exclude = nullptr);
    // Ends a running menu (and its open submenu) without a choice.
    void Close();
    bool showing() const { return window_ != nullptr; }
    QWidget* window() const;

    // Keyboard, as the shown menu handles it; usable without showing.
    // Return or Right presses, Up and Down move, Escape and Left close,
    // a character picks by its key letter. True while the menu stays open.
    bool HandleKey(int qt_key, QChar ch);
    // Presses an item: a submenu opens, any other enabled item posts its
    // command to the owner and closes the menu. False when it closed.
    bool Press(int index);
    void Highlight(int index);
    int highlighted() const { return highlight_; }
    // The command chosen in the last run, 0 when none.
    unsigned chosen() const { return chosen_; }
    // Only for use without Show (tests, key handling of a menu not shown).
    void set_owner(desktop::WindowRef owner) {
        owner_ = std::move(owner);
        done_ = false;
    }

    // Where a menu of this size goes on the desktop.
    static QPoint Place(QSize size, const QRect& desktop, QPoint at, const QRect* exclude);
    // The items whose key letter (after "&", any case) is ch: their count in
    // *matches and the one to go to: the first after `from`, else the first.
    static int FindMnemonic(const std::vector<BmpMenuItem>& items, int from, QChar ch,
                            int* matches);

    struct Window;

  private:
    void closed_by_window();
    void finish();

    int button_w_, button_h_, strip_w_;
    bool stretch_;
    QPixmap strip_;
    QString title_;
    unsigned flags_ = 0;
    std::vector<BmpMenuItem> items_;
    desktop::WindowRef owner_;
    Window* window_ = nullptr;
    CBmpMenu* parent_ = nullptr;
    CBmpMenu* open_sub_ = nullptr;
    int highlight_ = -1;
    unsigned chosen_ = 0;
    bool done_ = true;
};
