// The list sign window (see vsign_dlg.h).
//
// Divisions, in order: the owner-styled list of message lines with its menu;
// the window: the settings record, sizing to the first line and the window
// procedure.
#include "desktop/vsign_dlg.h"
#include "desktop/sign_window_dialog.h"

#include <QAbstractItemDelegate>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "desktop/bitmaps.h"
#include "desktop/bridge.h"
#include "desktop/sound_letters.h"
#include "desktop/system_tray.h"
#include "desktop/text_convert.h"
#include "desktop/text_props_dlg.h"
#include "foundation/log.h"
#include "platform/registry.h"
#include "platform/sound.h"

namespace {

using desktop::kScMaximize;
using desktop::kScMinimize;
using desktop::kWmSysCommand;

constexpr uintptr_t kScClose = 0xF060;
constexpr unsigned kTrayMessage = desktop::kWmApp + 100;
constexpr int kEdge = 28;
constexpr const char* kVersion = "05.00.32";
constexpr int kMaxLines = bridge::kLineSlots;

QString qstr(std::u16string_view s) {
    return QString::fromUtf16(s.data(), qsizetype(s.size()));
}

}  // namespace

// The dialog itself.
class CVSignDlg::Window : public SignWindowDialog {
  public:
    explicit Window(CVSignDlg* owner)
        : SignWindowDialog([owner] { owner->post(kWmSysCommand, kScMinimize); }) {}
};

std::function<int(CTextPropsDialog&)> CVSignListBox::run_properties = [](CTextPropsDialog& d) {
    return d.DoModal();
};

CVSignListBox::CVSignListBox(QWidget* parent) : QListWidget(parent), menu_(new QMenu(this)) {
    QAction* title = menu_->addAction(QStringLiteral("Options %1").arg(kVersion));
    title->setEnabled(false);
    menu_->addSeparator();
    QAction* scrolling = menu_->addAction(QStringLiteral("Virtual Scrolling Sign"));
    scrolling->setData(int(kCmdScrollingSign));
    menu_->addSeparator();
    QAction* props = menu_->addAction(QStringLiteral("Properties"));
    props->setData(int(kCmdProperties));
    // The items' pictures: the other kind of sign and the properties sheet.
    scrolling->setIcon(QIcon(desktop_bitmap(237)));
    props->setIcon(QIcon(desktop_bitmap(143)));
    QObject::connect(menu_, &QMenu::triggered, this, [this](QAction* a) {
        if (a->data().isValid()) OnCommand(a->data().toInt());
    });
    setSelectionMode(QAbstractItemView::SingleSelection);
    // An alert is read whole: a line longer than the window wraps at its
    // words and the item grows to hold it (the window grows with its first
    // line, FitToFirstLine); once the window has reached the screen, the
    // line scrolls.
    show_items_whole(this);
    font_ = desktop::point_font(u"Arial", 160);
    SetBackgroundColor(0);
}

CVSignListBox::~CVSignListBox() = default;

void CVSignListBox::style_item(QListWidgetItem* item) {
    item->setFont(desktop::font_from_log_font(font_));
    item->setForeground(desktop::colour_from_ref(text_colour_));
    item->setBackground(desktop::colour_from_ref(background_colour_));
}

void CVSignListBox::AddLine(std::u16string_view line) {
    auto* item = new QListWidgetItem(qstr(line));
    style_item(item);
    item->setToolTip(line_tooltip(qstr(line)));
    addItem(item);
}

intptr_t CVSignListBox::list_message(unsigned message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
        case desktop::kWmUser + 1: {
            const auto* line = reinterpret_cast<const char16_t*>(wparam);
            if (line)
                AddLine(std::u16string_view(line, desktop::u16_length(line, bridge::kSlotUnits)));
            return 1;
        }
        case desktop::kWmUser + 2: {
            const auto* line = reinterpret_cast<const char16_t*>(lparam);
            if (!line) return 1;
            const std::u16string_view s(line, desktop::u16_length(line, bridge::kSlotUnits));
            auto* item = new QListWidgetItem(qstr(s));
            style_item(item);
            item->setToolTip(line_tooltip(qstr(s)));
            insertItem(int(wparam), item);
            return 1;
        }
        case desktop::kWmUser + 3:
            delete takeItem(int(wparam));
            return 1;
        case desktop::kWmUser + 4:
            clear();
            return 1;
        default:
            return 0;
    }
}

QSize CVSignListBox::ItemSizeAt(int row, int width) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = QRect(0, 0, std::max(width, 1), 1);
    return itemDelegate()->sizeHint(option, model()->index(row, 0));
}

void CVSignListBox::SetListFont(const LOGFONTW& lf) {
    font_ = lf;
}

void CVSignListBox::SetBackgroundColor(uint32_t colour) {
    background_colour_ = colour & 0xFFFFFF;
    QPalette p = palette();
    p.setColor(QPalette::Base, desktop::colour_from_ref(background_colour_));
    p.setColor(QPalette::Window, desktop::colour_from_ref(background_colour_));
    setPalette(p);
    viewport()->update();
}

void CVSignListBox::RestyleAllLines() {
    for (int i = 0; i < count(); ++i) style_item(item(i));
    // A highlighted line shows the colours exchanged.
    QPalette p = palette();
    p.setColor(QPalette::Highlight, desktop::colour_from_ref(text_colour_));
    p.setColor(QPalette::HighlightedText, desktop::colour_from_ref(background_colour_));
    setPalette(p);
    viewport()->update();
    if (owner_) owner_->UpdateMinimumSize();
}

int CVSignListBox::ApplySignSettings() {
    SignDisplaySettings s;
    if (!GuiSignSettingsFetch(&s)) return 0;
    SetBackgroundColor(s.background_colour);
    SetTextColor(s.text_colour);
    s.face_name[79] = 0;
    LOGFONTW lf = desktop::point_font(s.face_name, s.point_size * 10);
    if (s.style == 1 || s.style == 3) lf.lfWeight = 700;
    if (s.style == 2 || s.style == 3) lf.lfItalic = 1;
    SetListFont(lf);
    lockout_ = s.lockout != 0;
    RestyleAllLines();
    if (s.scrolling_mode != 0) {
        GuiVirtualSignHide();
        GuiScrollingSignShow();
    } else {
        GuiScrollingSignHide();
    }
    return 1;
}

void CVSignListBox::OnCommand(int id) {
    if (id == kCmdScrollingSign) {
        GuiVirtualSignHide();
        GuiScrollingSignShow();
        return;
    }
    if (id != kCmdProperties) return;
    auto dialog = std::make_unique<CTextPropsDialog>(this, font_, text_colour_, background_colour_);
    if (run_properties(*dialog) != 1) return;
    SetBackgroundColor(dialog->GetBackgroundColor());
    SetTextColor(dialog->GetTextColor());
    SetListFont(dialog->GetFont());
    RestyleAllLines();
    if (owner_) owner_->SaveSettings();
}

void CVSignListBox::ShowMenu(const QPoint& at) {
    popup_sign_menu(menu_, this, at, lockout_ != 0);
}

void CVSignListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        ShowMenu(event->position().toPoint());
        return;
    }
    QListWidget::mousePressEvent(event);
}

CVSignDlg::CVSignDlg(CWindowThread* thread)
    : ThreadWindow(thread),
      dialog_(std::make_unique<Window>(this)),
      tray_(std::make_unique<CSystemTray>()) {
    dialog_->setWindowTitle(QStringLiteral("Virtual Sign"));
    dialog_->setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint);
    dialog_->resize(640, 300);
    list_ = new CVSignListBox(dialog_.get());
    list_->set_owner(this);
    list_->setToolTip(QStringLiteral("Virtual Sign Active Message List"));
    auto* layout = new QVBoxLayout(dialog_.get());
    layout->setContentsMargins(kEdge, kEdge, kEdge, kEdge);
    layout->addWidget(list_);
    list_->setMinimumWidth(30);
    enabled_ = 0;
    tray_->Create(this, kTrayMessage, "Vantrel", 14, true);
    if (!LoadSettings()) {
        ApplyDefaults();
        // A first start places the window in the middle of the screen, not
        // in its corner.
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            QRect placed = dialog_->frameGeometry();
            placed.moveCenter(s->availableGeometry().center());
            dialog_->move(placed.topLeft());
        }
        SaveSettings();
    }
    if (CWindowThread* t = CWindowThread::current()) t->SetReadyEvent();
}

CVSignDlg::~CVSignDlg() = default;

QWidget* CVSignDlg::widget() const {
    return dialog_.get();
}

std::vector<std::u16string> CVSignDlg::lines() const {
    std::vector<std::u16string> out;
    for (int i = 0; i < list_->count(); ++i) out.push_back(list_->item(i)->text().toStdU16String());
    return out;
}

void CVSignDlg::ApplyDefaults() {
    list_->SetListFont(desktop::point_font(u"Arial", 160));
    list_->SetTextColor(255);
    list_->SetBackgroundColor(0);
    list_->RestyleAllLines();
}

SignWindowSettings CVSignDlg::WriteSettingsRecord() const {
    SignWindowSettings r{};
    r.font = list_->list_font();
    r.text_colour = list_->text_colour();
    r.background_colour = list_->background_colour();
    r.placement = desktop::placement_of(dialog_.get(), 0);
    return r;
}

void CVSignDlg::ReadSettingsRecord(const SignWindowSettings& r) {
    list_->SetListFont(r.font);
    list_->SetTextColor(r.text_colour);
    list_->SetBackgroundColor(r.background_colour);
    list_->RestyleAllLines();
    // Restored hidden: the window's visibility is not the record's to change.
    desktop::restore_placement(dialog_.get(), r.placement);
}

namespace {

std::string settings_key(std::string_view company, std::string_view application) {
    std::string key = "Software\\";
    key += company.empty() ? std::string_view("Quorvane, Inc.") : company;
    key += '\\';
    key += application.empty() ? std::string_view("tgsign") : application;
    key += "\\Quorvane - Virtual Sign";
    return key;
}

}  // namespace

int CVSignDlg::SaveSettings(std::string_view value, std::string_view company,
                            std::string_view application) {
    const SignWindowSettings r = WriteSettingsRecord();
    const std::string name(value.empty() ? std::string_view("Parameters") : value);
    return platform::registry_set(settings_key(company, application), name,
                                  uint32_t(platform::RegistryType::binary),
                                  std::string_view(reinterpret_cast<const char*>(&r), sizeof r))
               ? 1
               : 0;
}

int CVSignDlg::LoadSettings(std::string_view value, std::string_view company,
                            std::string_view application) {
    const std::string name(value.empty() ? std::string_view("Parameters") : value);
    uint32_t type = 0;
    std::string data;
    if (!platform::registry_get(settings_key(company, application), name, &type, &data)) return 0;
    // A value of another length is not this record: it counts as missing.
    if (type != uint32_t(platform::RegistryType::binary) ||
        data.size() != sizeof(SignWindowSettings))
        return 0;
    SignWindowSettings r;
    std::memcpy(&r, data.data(), sizeof r);
    ReadSettingsRecord(r);
    return 1;
}

void CVSignDlg::UpdateMinimumSize() {
    if (list_->count() == 0) return;
    QListWidgetItem* first = list_->item(0);
    const QFontMetrics m(first->font());
    const QRect item_rect = list_->visualItemRect(first);
    const int frame_w = dialog_->width() - list_->viewport()->width();
    const int frame_h = dialog_->height() - list_->viewport()->height();
    const int text_w = first->text().isEmpty() ? item_rect.width() : 20 * m.averageCharWidth();
    const int item_h = item_rect.height() > 0 ? item_rect.height() : m.height();
    // Never more than the screen: twenty characters of a large font can be
    // wider than it, and a window that cannot fit cannot be seen whole.
    QSize screen(4096, 4096);
    if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->availableGeometry().size();
    screen -= dialog_->frameGeometry().size() - dialog_->size();
    dialog_->setMinimumSize(std::min(frame_w + text_w, screen.width()),
                            std::min(frame_h + item_h, screen.height()));
}

void CVSignDlg::FitToFirstLine() {
    if (list_->count() == 0) return;
    // The list's own frame and the window's margins around it: from the
    // layout, not from the viewport, which a hidden window has not sized yet.
    const int frame_w = 2 * kEdge + 2 * list_->frameWidth();
    const int frame_h = frame_w;
    QRect room(0, 0, 4096, 4096);
    if (QScreen* s = dialog_->screen() ? dialog_->screen() : QGuiApplication::primaryScreen())
        room = s->availableGeometry();
    // The window's own frame (title bar, borders) takes its part of the screen.
    const int outer_w = dialog_->frameGeometry().width() - dialog_->width();
    const int outer_h = dialog_->frameGeometry().height() - dialog_->height();
    // As wide as the line on one row, as far as the screen allows; then as
    // high as the list makes the line wrapped at that width.
    const int line_w = list_->ItemSizeAt(0, 1 << 20).width();
    const int width =
        std::min(std::max(dialog_->width(), frame_w + line_w), room.width() - outer_w);
    const int line_h = list_->ItemSizeAt(0, width - frame_w).height();
    const int height =
        std::min(std::max(dialog_->height(), frame_h + line_h), room.height() - outer_h);
    if (width != dialog_->width() || height != dialog_->height()) dialog_->resize(width, height);
    // Kept on the screen as it grows.
    QRect placed = dialog_->frameGeometry();
    if (placed.right() > room.right()) placed.moveRight(room.right());
    if (placed.bottom() > room.bottom()) placed.moveBottom(room.bottom());
    if (placed.left() < room.left()) placed.moveLeft(room.left());
    if (placed.top() < room.top()) placed.moveTop(room.top());
    if (placed.topLeft() != dialog_->frameGeometry().topLeft()) dialog_->move(placed.topLeft());
}

intptr_t CVSignDlg::window_proc(unsigned message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
        case desktop::kWmUser + 5:  // flags; the lines that follow replace the list
            last_flags_ = int(wparam);
            ++flag_messages_;
            if (enabled_) {
                if (wparam & 4) {
                    tray_->ShowTrayIcon();
                    if (!CSystemTray::ShownOnScreen(dialog_.get()))
                        CSystemTray::RestoreFromTray(dialog_.get());
                    GuiForceForeground(dialog_.get());
                } else if (wparam & 2) {
                    CSystemTray::HideToTray(dialog_.get());
                }
            }
            list_->list_message(desktop::kWmUser + 4, 0, 0);
            lines_since_flags_ = 0;
            return 1;
        case desktop::kWmUser + 6:
            if (const char* name = desktop::sound_letter_name(int(wparam)))
                platform::sound_play_named(name);
            return 1;
        case desktop::kWmUser + 7:
            // The table has room for 31 lines; more would come from a fault.
            if (lines_since_flags_ >= kMaxLines) {
                ++lines_ignored_;
                log_printf(3, 0, "CVSignDlg", "more than %d sign lines: line ignored", kMaxLines);
                return 1;
            }
            ++lines_since_flags_;
            list_->list_message(desktop::kWmUser + 1, wparam, 0);
            if (list_->count() == 1) {
                UpdateMinimumSize();
                FitToFirstLine();
            }
            return 1;
        case desktop::kWmUser + 8:
            if (wparam) {
                tray_->ShowTrayIcon();
                // Without a tray icon to open it from, the sign the user
                // switched to shows the alert that is active at once.
                if (!CSystemTray::TrayAvailable() && (last_flags_ & 4) && list_->count() > 0 &&
                    !CSystemTray::ShownOnScreen(dialog_.get()))
                    CSystemTray::RestoreFromTray(dialog_.get());
            } else {
                // Switched off: hidden, with or without a tray.
                dialog_->hide();
                tray_->HideTrayIcon();
            }
            enabled_ = int(wparam);
            return 1;
        case desktop::kWmUser + 9:
            settings_applied_ += list_->ApplySignSettings();
            return 1;
        case kTrayMessage:
            if ((lparam & 0xFFFF) == kWmLButtonDblClk) {
                if (dialog_->isVisible())
                    CSystemTray::HideToTray(dialog_.get());
                else
                    CSystemTray::RestoreFromTray(dialog_.get());
            }
            return 0;
        case kWmSysCommand:
            if ((wparam & 0xFFF0) == kScMaximize) CSystemTray::RestoreFromTray(dialog_.get());
            if ((wparam & 0xFFF0) == kScMinimize) CSystemTray::HideToTray(dialog_.get());
            (void)kScClose;  // the close command is swallowed
            return 0;
        case desktop::kWmClose:
            SaveSettings();
            tray_->RemoveTrayIcon();
            destroy_window();
            return 0;
        default:
            if (message == desktop::register_window_message("TaskbarCreated")) return 1;
            return 0;
    }
}
