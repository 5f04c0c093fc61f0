// The virtual pager window (see vpager_dlg.h).
//
// Divisions, in order: the page list with its menu and keys; the window:
// building, layout, settings, new pages, deleting, properties, tray and the
// window procedure.
#include "desktop/vpager_dlg.h"
#include "desktop/sign_window_dialog.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>
#include <functional>

#include "desktop/bitmap_menu.h"
#include "desktop/bitmap_picture.h"
#include "desktop/bitmaps.h"
#include "desktop/bridge.h"
#include "desktop/log_view.h"
#include "desktop/system_tray.h"
#include "desktop/text_convert.h"
#include "desktop/text_props_dlg.h"
#include "platform/registry.h"
#include "platform/sound.h"

namespace {

using desktop::kScMaximize;
using desktop::kScMinimize;
using desktop::kWmSysCommand;

constexpr unsigned kWmVKeyToItem = 0x002E;
constexpr unsigned kVkDelete = 0x2E;
constexpr unsigned kTrayCallback = desktop::kWmApp + 100;
constexpr int kGap = 28;

// The pager's dialog: re-lays itself out on every resize; never closed by a key.
class PagerWindow : public SignWindowDialog {
  public:
    std::function<void()> on_resize;

  protected:
    void resizeEvent(QResizeEvent* e) override {
        QDialog::resizeEvent(e);
        if (on_resize) on_resize();
    }
};

}  // namespace

// --- the page list -------------------------------------------------------------

CVPagerListBox::CVPagerListBox(CVPagerDlg* owner, QWidget* parent)
    : QListWidget(parent), owner_(owner), menu_(std::make_unique<CBmpMenu>(16, 16, 22)) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A page is read whole in the window's fixed width.
    show_items_whole(this);
    menu_->SetTitle(QStringLiteral("Options %1").arg(QStringLiteral("05.00.32")));
    menu_->AppendItem(kNewPages, QStringLiteral("&New Pages"), 132);
    menu_->AppendItem(kDeleteSelected, QStringLiteral("Delete &Selected"), 133);
    menu_->AppendItem(kDeleteAll, QStringLiteral("Delete &All"), 134);
    menu_->AppendSeparator();
    menu_->AppendItem(kProperties, QStringLiteral("&Properties"), 143);
    SetColors(text_, background_);
}

CVPagerListBox::~CVPagerListBox() = default;

void CVPagerListBox::AddPage(const QString& text) {
    auto* item = new QListWidgetItem(text);
    item->setToolTip(line_tooltip(text));
    addItem(item);
}

void CVPagerListBox::InsertPage(int index, const QString& text) {
    auto* item = new QListWidgetItem(text);
    item->setToolTip(line_tooltip(text));
    insertItem(std::clamp(index + 1, 0, count()), item);
}

void CVPagerListBox::DeletePage(int index) {
    if (index >= 0 && index < count()) delete takeItem(index);
}

void CVPagerListBox::SetListFont(const QFont& f) {
    setFont(f);
}

void CVPagerListBox::SetColors(uint32_t text, uint32_t background) {
    text_ = text;
    background_ = background;
    RestyleAllLines();
}

void CVPagerListBox::RestyleAllLines() {
    // A selected line shows the two colours exchanged.
    const QString t = colorref_to_qcolor(text_).name();
    const QString b = colorref_to_qcolor(background_).name();
    setStyleSheet(QStringLiteral("QListWidget { color: %1; background: %2; }"
                                 "QListWidget::item:selected { color: %2; background: %1; }")
                      .arg(t, b));
    viewport()->update();
}

std::vector<QString> CVPagerListBox::lines() const {
    std::vector<QString> v;
    for (int i = 0; i < count(); ++i) v.push_back(item(i)->text());
    return v;
}

CBmpMenu& CVPagerListBox::UpdatePopup() {
    const auto enabled = [&](CVPagerDlg::Control c) {
        QPushButton* b = owner_->button(c);
        return b && b->isEnabled();
    };
    menu_->EnableItem(kNewPages, enabled(CVPagerDlg::kViewNew));
    menu_->EnableItem(kDeleteSelected, enabled(CVPagerDlg::kDeleteSelected));
    menu_->EnableItem(kDeleteAll, enabled(CVPagerDlg::kDeleteAll));
    menu_->EnableItem(kProperties, true);
    return *menu_;
}

void CVPagerListBox::OnCommand(unsigned id) {
    switch (id) {
        case kNewPages:
            owner_->send(desktop::kWmUser + 3);
            break;
        case kDeleteSelected:
            owner_->DeleteSelected(false);
            break;
        case kDeleteAll:
            owner_->DeleteAll();
            break;
        case kProperties:
            owner_->OnProperties();
            break;
        default:
            break;
    }
}

void CVPagerListBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        // The chosen command comes back to the window as WM_COMMAND.
        UpdatePopup().Show(0, e->globalPosition().toPoint(), owner_->ref());
    }
    QListWidget::mousePressEvent(e);
}

void CVPagerListBox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Delete) {
        owner_->send(kWmVKeyToItem, kVkDelete);
        e->accept();
        return;
    }
    QListWidget::keyPressEvent(e);
}

// --- the window ------------------------------------------------------------------

CVPagerDlg::CVPagerDlg(CWindowThread* thread)
    : ThreadWindow(thread), dialog_(new PagerWindow), tray_(std::make_unique<CSystemTray>()) {
    taskbar_created_ = desktop::register_window_message("TaskbarCreated");
    build();
    if (CWindowThread* t = CWindowThread::current()) t->SetReadyEvent();
}

CVPagerDlg::~CVPagerDlg() {
    tray_->RemoveTrayIcon();
}

QWidget* CVPagerDlg::widget() const {
    return dialog_.get();
}

QPushButton* CVPagerDlg::button(Control id) const {
    switch (id) {
        case kLaunchBrowser:
            return launch_;
        case kViewNew:
            return view_;
        case kDeleteSelected:
            return delete_selected_;
        case kDeleteAll:
            return delete_all_;
        default:
            return nullptr;
    }
}

void CVPagerDlg::build() {
    auto* d = static_cast<PagerWindow*>(dialog_.get());
    d->setWindowTitle(QStringLiteral("Quorvane Vantrel - Pager"));
    d->setWindowIcon(desktop_icon());
    d->resize(420, 420);

    picture_ = new CBitmapPicture(d);
    picture_->SetBitmapId(236);
    picture_->resize(picture_->bitmap().size());
    picture_->hide();

    QFont font(QStringLiteral("Arial"));
    font.setPointSize(14);
    launch_ = new QPushButton(QStringLiteral("Launch Browser"), d);
    launch_->setFont(font);
    launch_min_width_ = launch_->sizeHint().width();
    view_ = new QPushButton(d);
    delete_selected_ = new QPushButton(d);
    delete_all_ = new QPushButton(d);
    const int pics[3][2] = {{132, 224}, {133, 227}, {134, 226}};
    QPushButton* bitmapped[3] = {view_, delete_selected_, delete_all_};
    for (int i = 0; i < 3; ++i) {
        QIcon icon(desktop_bitmap(pics[i][0]));
        icon.addPixmap(desktop_bitmap(pics[i][1]), QIcon::Disabled);
        bitmapped[i]->setIcon(icon);
        bitmapped[i]->setIconSize(QSize(16, 16));
    }
    for (QPushButton* b : {launch_, view_, delete_selected_, delete_all_}) b->setAutoDefault(false);

    list_ = new CVPagerListBox(this, d);

    set_extended_tooltip(launch_, "Launch Browser.\rLaunches to Quorvane Server Home Page");
    set_extended_tooltip(list_, "Virtual Pager Active Page List\rRight Click for Options");
    set_extended_tooltip(view_,
                         "View new pages.\rNew pages will not be viewable and\n cannot be deleted "
                         "until they have been viewed.");
    set_extended_tooltip(delete_selected_,
                         "Delete selected pages.\rDeletes only highlighted (selected) pages.");
    set_extended_tooltip(delete_all_,
                         "Delete all pages.\rDeletes all pages regardless of whether\n they are "
                         "highlighted (selected) or not.");
    // The three picture buttons say their words to a screen reader as their
    // tooltips say them to the mouse.
    view_->setAccessibleName(QStringLiteral("View new pages"));
    delete_selected_->setAccessibleName(QStringLiteral("Delete selected pages"));
    delete_all_->setAccessibleName(QStringLiteral("Delete all pages"));

    const desktop::WindowRef self = ref();
    QObject::connect(view_, &QPushButton::clicked,
                     [self] { self.post(desktop::kWmCommand, kViewNew); });
    QObject::connect(delete_selected_, &QPushButton::clicked,
                     [self] { self.post(desktop::kWmCommand, kDeleteSelected); });
    QObject::connect(delete_all_, &QPushButton::clicked,
                     [self] { self.post(desktop::kWmCommand, kDeleteAll); });
    d->on_resize = [this] { apply_layout(); };
    d->set_on_minimize([self] { self.post(kWmSysCommand, kScMinimize); });
    apply_layout();

    launch_->setEnabled(true);
    tray_->Create(this, kTrayCallback, "Quorvane - Pager", 14, false);

    if (!LoadSettings()) {
        apply_defaults();
        SaveSettings();
    }
    view_->setEnabled(false);
    delete_selected_->setEnabled(false);
    delete_all_->setEnabled(false);
}

void CVPagerDlg::apply_layout() {
    const int w = dialog_->width();
    const int h = dialog_->height();
    const int bh = 30;
    picture_->move(kGap, kGap);
    int left = w * 25 / 100, right = w * 75 / 100;
    if (right - left < launch_min_width_) {
        left = (left + right - launch_min_width_) / 2;
        right = left + launch_min_width_;
    }
    launch_->setGeometry(left, kGap, right - left, bh);
    const int row = kGap + bh + kGap;
    view_->setGeometry(kGap, row, std::max(1, w * 33 / 100 - kGap), bh);
    const int all_left = w * 66 / 100;
    delete_all_->setGeometry(all_left, row, std::max(1, w - kGap - all_left), bh);
    const int sel_left = view_->geometry().right() + 1 + 14;
    delete_selected_->setGeometry(sel_left, row, std::max(1, all_left - 14 - sel_left), bh);
    const int list_top = row + bh + kGap;
    list_->setGeometry(kGap, list_top, std::max(30, w - 2 * kGap),
                       std::max(1, h - kGap - list_top));
}

void CVPagerDlg::apply_defaults() {
    settings_ = SignWindowSettings{};
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(16);
    settings_.font = desktop::log_font_from_font(f);
    settings_.text_colour = 255;
    settings_.background_colour = 0;
    settings_.placement = desktop::placement_of(dialog_.get(), 0);
    list_->SetListFont(f);
    list_->SetColors(settings_.text_colour, settings_.background_colour);
}

int CVPagerDlg::LoadSettings() {
    uint32_t type = 0;
    std::string bytes;
    if (!platform::registry_get(kPagerSettingsKey, "Parameters", &type, &bytes)) return 0;
    SignWindowSettings s{};
    // Only a whole record is taken: a value of another length is treated as
    // missing, so a short one cannot leave half a record of old values.
    if (type != uint32_t(platform::RegistryType::binary) || !settings_from_bytes(bytes, &s))
        return 0;
    settings_ = s;
    list_->SetListFont(desktop::font_from_log_font(s.font));
    list_->SetColors(s.text_colour, s.background_colour);
    desktop::restore_placement(dialog_.get(), s.placement);
    dialog_->hide();
    return 1;
}

int CVPagerDlg::SaveSettings() {
    settings_.text_colour = list_->text_color();
    settings_.background_colour = list_->background_color();
    const WINDOWPLACEMENT now = desktop::placement_of(dialog_.get(), dialog_->isVisible() ? 1 : 0);
    settings_.placement.length = now.length;
    settings_.placement.showCmd = now.showCmd;
    settings_.placement.left = now.left;
    settings_.placement.top = now.top;
    settings_.placement.right = now.right;
    settings_.placement.bottom = now.bottom;
    return platform::registry_set(kPagerSettingsKey, "Parameters",
                                  uint32_t(platform::RegistryType::binary),
                                  settings_to_bytes(settings_))
               ? 1
               : 0;
}

void CVPagerDlg::OnNewPage(const std::u16string& text) {
    picture_->show();
    pending_.push_back(text);
    view_->setEnabled(true);
    tray_->ShowTrayIcon();
    if (!CSystemTray::ShownOnScreen(dialog_.get())) CSystemTray::RestoreFromTray(dialog_.get());
    GuiForceForeground(dialog_.get());
}

void CVPagerDlg::OnFlushPages() {
    picture_->hide();
    // Newest first: the pages of this view come after the older ones.
    while (!pending_.empty()) {
        list_->AddPage(QString::fromStdU16String(pending_.back()));
        pending_.pop_back();
    }
    view_->setEnabled(false);
    delete_selected_->setEnabled(true);
    delete_all_->setEnabled(true);
}

void CVPagerDlg::DeleteSelected(bool through_messages) {
    (void)through_messages;  // both paths end in the list's own deletion
    std::vector<int> rows;
    for (const QModelIndex& i : list_->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    // From the highest down, so the lower indices stay valid.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) list_->DeletePage(*it);
    if (list_->count() == 0) {
        delete_selected_->setEnabled(false);
        delete_all_->setEnabled(false);
    }
}

void CVPagerDlg::DeleteAll() {
    for (int i = list_->count() - 1; i >= 0; --i) list_->DeletePage(i);
    delete_selected_->setEnabled(false);
    delete_all_->setEnabled(false);
}

void CVPagerDlg::OnProperties() {
    CTextPropsDialog dlg(list_, desktop::log_font_from_font(list_->font()), list_->text_color(),
                         list_->background_color());
    if (run_props_dialog(dlg) != QDialog::Accepted) return;
    const QFont f = desktop::font_from_log_font(dlg.GetFont());
    list_->SetListFont(f);
    settings_.font = dlg.GetFont();
    list_->SetColors(dlg.GetTextColor(), dlg.GetBackgroundColor());
    SaveSettings();
}

void CVPagerDlg::on_tray_notify(intptr_t lparam) {
    if ((lparam & 0xFFFF) != 0x0203) return;  // WM_LBUTTONDBLCLK
    if (dialog_->isVisible())
        CSystemTray::HideToTray(dialog_.get());
    else
        CSystemTray::RestoreFromTray(dialog_.get());
}

intptr_t CVPagerDlg::window_proc(unsigned message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
        case desktop::kWmUser + 1:
            platform::sound_play_named("PAGERTONE");
            return 1;
        case desktop::kWmUser + 2: {
            const auto* page = reinterpret_cast<const char16_t*>(wparam);
            if (page) OnNewPage(std::u16string(page, desktop::u16_length(page, 1 << 20)));
            return 1;
        }
        case desktop::kWmUser + 3:
            OnFlushPages();
            return 1;
        case desktop::kWmCommand:
            switch (wparam & 0xFFFF) {
                case kViewNew:
                    OnFlushPages();
                    break;
                case kDeleteSelected:
                    DeleteSelected(true);
                    break;
                case kDeleteAll:
                    DeleteAll();
                    break;
                default:
                    list_->OnCommand(unsigned(wparam & 0xFFFF));
                    break;
            }
            return 0;
        case kWmVKeyToItem:
            if ((wparam & 0xFFFF) == kVkDelete) {
                DeleteSelected(false);
                return -2;
            }
            return -1;
        case kTrayCallback:
            on_tray_notify(lparam);
            return 0;
        case kWmSysCommand:
            if ((wparam & 0xFFF0) == kScMaximize) CSystemTray::RestoreFromTray(dialog_.get());
            if ((wparam & 0xFFF0) == kScMinimize) CSystemTray::HideToTray(dialog_.get());
            return 0;
        case desktop::kWmClose:
            SaveSettings();
            destroy_window();
            return 0;
        default:
            break;
    }
    if (message == taskbar_created_) return 1;
    return 0;
}
