// The scrolling sign window (see scrolling_vsign_dlg.h).
//
// Divisions, in order: the registry record and its CRC; the ticker control
// with its menu; the window: pending text from the engine, show and hide,
// settings, tray and the window procedure.
//
// Rule: GUI thread only; the engine's text arrives as a pending text that
// the window takes when its message comes.
#include "desktop/scrolling_vsign_dlg.h"
#include "desktop/sign_window_dialog.h"

#include <zlib.h>

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <cstring>

#include "desktop/bitmaps.h"
#include "desktop/bridge.h"
#include "desktop/system_tray.h"
#include "desktop/text_convert.h"
#include "desktop/text_props_dlg.h"
#include "platform/registry.h"

namespace {

using desktop::kScMaximize;
using desktop::kScMinimize;
using desktop::kWmSysCommand;

constexpr unsigned kTrayMessage = desktop::kWmApp + 100;
constexpr int kEdge = 7;
constexpr const char* kVersion = "05.00.32";
constexpr std::u16string_view kNoMessages = u"No messages.    ";

bool is_high_surrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

std::string settings_key(std::string_view company, std::string_view application) {
    std::string key = "Software\\";
    key += company.empty() ? std::string_view("Quorvane, Inc.") : company;
    key += '\\';
    key += application.empty() ? std::string_view("tgsign") : application;
    key += "\\Quorvane Vantrel - Virtual Scrolling Sign";
    return key;
}

uint32_t crc_of(const void* data, size_t size) {
    return uint32_t(crc32(crc32(0L, Z_NULL, 0), static_cast<const Bytef*>(data), uInt(size)));
}

}  // namespace

// The dialog itself; every change of place, size or visibility is saved.
class CScrollingVSignDlg::Window : public SignWindowDialog {
  public:
    explicit Window(CScrollingVSignDlg* owner)
        : SignWindowDialog([owner] { owner->post(kWmSysCommand, kScMinimize); }), owner_(owner) {}

  protected:
    void moveEvent(QMoveEvent* event) override {
        QDialog::moveEvent(event);
        placement_changed();
    }
    void resizeEvent(QResizeEvent* event) override {
        QDialog::resizeEvent(event);
        placement_changed();
    }
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        placement_changed();
    }
    void hideEvent(QHideEvent* event) override {
        QDialog::hideEvent(event);
        placement_changed();
    }

  private:
    void placement_changed() {
        if (owner_->ticker_ && !owner_->loading_) owner_->SaveSettings();
    }
    CScrollingVSignDlg* owner_;
};

std::function<int(CScrollTextPropsDialog&)> CScrollingVSignStaticText::run_properties =
    [](CScrollTextPropsDialog& d) { return d.DoModal(); };

CScrollingVSignStaticText::CScrollingVSignStaticText(QWidget* parent)
    : CScrollCtrl(parent), menu_(new QMenu(this)) {
    QAction* title = menu_->addAction(QStringLiteral("Options %1").arg(kVersion));
    title->setEnabled(false);
    menu_->addSeparator();
    QAction* sign = menu_->addAction(QStringLiteral("Virtual Sign"));
    sign->setData(int(kCmdVirtualSign));
    menu_->addSeparator();
    QAction* props = menu_->addAction(QStringLiteral("Properties"));
    props->setData(int(kCmdProperties));
    // The items' pictures: the other kind of sign and the properties sheet.
    sign->setIcon(QIcon(desktop_bitmap(237)));
    props->setIcon(QIcon(desktop_bitmap(143)));
    QObject::connect(menu_, &QMenu::triggered, this, [this](QAction* a) {
        if (a->data().isValid()) OnCommand(a->data().toInt());
    });
}

CScrollingVSignStaticText::~CScrollingVSignStaticText() = default;

void CScrollingVSignStaticText::RenderDoneCallback() {
    // The window's layout already follows the ticker: nothing to move.
}

int CScrollingVSignStaticText::ApplySignSettings() {
    SignDisplaySettings s;
    if (!GuiSignSettingsFetch(&s)) return 0;
    SetBackgroundColor(s.background_colour);
    SetTextColor(s.text_colour);
    s.face_name[79] = 0;
    LOGFONTW lf = desktop::point_font(s.face_name, s.point_size * 10);
    if (s.style == 1 || s.style == 3) lf.lfWeight = 700;
    if (s.style == 2 || s.style == 3) lf.lfItalic = 1;
    SetLogFont(lf);
    if (s.speed >= 1 && s.speed <= 100) SetSpeed(s.speed);
    lockout_ = s.lockout != 0;
    if (owner_) {
        owner_->UpdateMinimumSize();
        owner_->SaveSettings();
    }
    if (s.scrolling_mode == 0) {
        GuiScrollingSignHide();
        GuiVirtualSignShow();
    } else {
        GuiVirtualSignHide();
    }
    return 1;
}

void CScrollingVSignStaticText::OnCommand(int id) {
    if (id == kCmdVirtualSign) {
        GuiScrollingSignHide();
        GuiVirtualSignShow();
        return;
    }
    if (id != kCmdProperties) return;
    auto dialog = std::make_unique<CScrollTextPropsDialog>(
        parentWidget(), GetLogFont(), GetTextColor(), GetBackgroundColor(), GetSpeed());
    if (run_properties(*dialog) != 1) return;
    SetBackgroundColor(dialog->GetBackgroundColor());
    SetTextColor(dialog->GetTextColor());
    SetLogFont(dialog->GetFont());
    SetSpeed(dialog->GetSpeed());
    if (owner_) {
        owner_->UpdateMinimumSize();
        owner_->SaveSettings();
    }
}

void CScrollingVSignStaticText::ShowMenu(const QPoint& at) {
    popup_sign_menu(menu_, this, at, lockout_ != 0);
}

void CScrollingVSignStaticText::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        ShowMenu(event->position().toPoint());
        return;
    }
    CScrollCtrl::mousePressEvent(event);
}

CScrollingVSignDlg::CScrollingVSignDlg(CWindowThread* thread)
    : ThreadWindow(thread),
      dialog_(std::make_unique<Window>(this)),
      tray_(std::make_unique<CSystemTray>()) {
    loading_ = true;
    dialog_->setWindowTitle(QStringLiteral("Quorvane Vantrel"));
    dialog_->setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint);
    dialog_->resize(1000, 140);
    auto* ticker = new CScrollingVSignStaticText(dialog_.get());
    ticker->set_owner(this);
    auto* layout = new QVBoxLayout(dialog_.get());
    layout->setContentsMargins(kEdge, kEdge, kEdge, kEdge);
    layout->addWidget(ticker);
    ticker_ = ticker;
    tray_->Create(this, kTrayMessage, "Vantrel - Trying to Connect...", 14, true);
    if (!LoadSettings()) {
        ApplyDefaults();
        SaveSettings();
    }
    UpdateMinimumSize();
    ShowLinkState();
    loading_ = false;
    if (CWindowThread* t = CWindowThread::current()) t->SetReadyEvent();
    ticker_->Stop();
}

CScrollingVSignDlg::~CScrollingVSignDlg() {
    ticker_ = nullptr;  // the window's own events no longer save
}

QWidget* CScrollingVSignDlg::widget() const {
    return dialog_.get();
}

void CScrollingVSignDlg::SetPendingText(const char16_t* text, int flags) {
    size_t n = desktop::u16_length(text, kTextUnits);
    if (n > size_t(kTextUnits - 1)) {
        n = kTextUnits - 1;
        // Never keep the first half of a surrogate pair without its second.
        if (is_high_surrogate(text[n - 1])) --n;
    }
    bool post_it = false;
    {
        std::lock_guard<std::mutex> g(text_lock_);
        pending_text_.assign(text ? text : u"", text ? n : 0);
        pending_flags_ = flags;
        post_it = taken_ != 0;
        taken_ = 0;
        ++texts_received_;
        if (post_it) ++new_text_posts_;
    }
    if (post_it) post(desktop::kWmUser + 1);
}

void CScrollingVSignDlg::TakePendingText() {
    std::lock_guard<std::mutex> g(text_lock_);
    current_text_ = pending_text_;
    current_flags_ = pending_flags_;
    taken_ = 1;
}

std::u16string CScrollingVSignDlg::pending_text() const {
    std::lock_guard<std::mutex> g(text_lock_);
    return pending_text_;
}

int CScrollingVSignDlg::pending_flags() const {
    std::lock_guard<std::mutex> g(text_lock_);
    return pending_flags_;
}

int CScrollingVSignDlg::texts_received() const {
    std::lock_guard<std::mutex> g(text_lock_);
    return texts_received_;
}

int CScrollingVSignDlg::new_text_posts() const {
    std::lock_guard<std::mutex> g(text_lock_);
    return new_text_posts_;
}

void CScrollingVSignDlg::ShowAndStart() {
    CSystemTray::RestoreFromTray(dialog_.get());
    ticker_->Start();
}

void CScrollingVSignDlg::HideAndStop() {
    CSystemTray::HideToTray(dialog_.get());
    ticker_->Stop();
}

void CScrollingVSignDlg::ShowLinkState() {
    const bool connected = settings_seen_ && !link_lost_;
    tray_->SetTipText(connected ? "Vantrel - Connected" : "Vantrel - Trying to Connect...");
    // The state is the ticker's text only until the engine's first text:
    // settings that come again later (every sync sends them) and a lost
    // link leave the alert the ticker shows where it is.
    if (!text_shown_) ticker_->SetScrollText(connected ? u"Connected" : u"Trying to Connect...");
}

void CScrollingVSignDlg::OnNewText() {
    TakePendingText();
    text_shown_ = true;
    ticker_->SetScrollText(current_text_);
    if (current_text_ == kNoMessages) {
        if (current_flags_ & 4) current_flags_ = 2;
        tray_->SetTipText("Vantrel - No Messages");
    }
    if (!enabled_) return;
    if (current_flags_ & 4) {
        if (CSystemTray::ShownOnScreen(dialog_.get())) {
            GuiForceForeground(dialog_.get());
            ticker_->Start();
        } else {
            ShowAndStart();  // hidden, or minimised for want of a tray
        }
        UpdateMinimumSize();
    } else if ((current_flags_ & 2) && dialog_->isVisible()) {
        HideAndStop();
    }
}

void CScrollingVSignDlg::ApplyDefaults() {
    ticker_->SetSpeed(0);
    ticker_->SetLogFont(desktop::point_font(u"Arial", 720));
    ticker_->SetBackgroundColor(0);
    ticker_->SetTextColor(255);
    ticker_->SetSpeed(2);
}

ScrollingSignSettings CScrollingVSignDlg::WriteSettingsRecord() const {
    ScrollingSignSettings r{};
    r.font = ticker_->GetLogFont();
    r.text_colour = ticker_->GetTextColor();
    r.background_colour = ticker_->GetBackgroundColor();
    r.speed = ticker_->GetSpeed();
    r.placement = desktop::placement_of(dialog_.get(), 0);
    return r;
}

void CScrollingVSignDlg::ReadSettingsRecord(const ScrollingSignSettings& r) {
    ticker_->SetSpeed(0);
    ticker_->SetLogFont(r.font);
    ticker_->SetTextColor(r.text_colour);
    ticker_->SetBackgroundColor(r.background_colour);
    ticker_->SetScrollText(u"");
    ticker_->SetSpeed(r.speed);
    desktop::restore_placement(dialog_.get(), r.placement);
}

int CScrollingVSignDlg::SaveSettings(std::string_view value, std::string_view company,
                                     std::string_view application) {
    if (!ticker_) return 0;
    const ScrollingSignSettings r = WriteSettingsRecord();
    const std::string key = settings_key(company, application);
    const std::string name(value.empty() ? std::string_view("Parameters") : value);
    if (!platform::registry_set(key, name, uint32_t(platform::RegistryType::binary),
                                std::string_view(reinterpret_cast<const char*>(&r), sizeof r)))
        return 0;
    return platform::registry_set_dword(key, name + "CRC", crc_of(&r, sizeof r)) ? 1 : 0;
}

int CScrollingVSignDlg::LoadSettings(std::string_view value, std::string_view company,
                                     std::string_view application) {
    const std::string key = settings_key(company, application);
    const std::string name(value.empty() ? std::string_view("Parameters") : value);
    uint32_t type = 0;
    std::string data;
    if (!platform::registry_get(key, name, &type, &data)) return 0;
    uint32_t stored_crc = 0;
    if (!platform::registry_get_dword(key, name + "CRC", &stored_crc)) return 0;
    if (stored_crc != crc_of(data.data(), data.size())) return 0;
    // A value of another length is not this record: it counts as missing.
    if (type != uint32_t(platform::RegistryType::binary) ||
        data.size() != sizeof(ScrollingSignSettings))
        return 0;
    ScrollingSignSettings r;
    std::memcpy(&r, data.data(), sizeof r);
    ReadSettingsRecord(r);
    return 1;
}

void CScrollingVSignDlg::UpdateMinimumSize() {
    const QSize avg = ticker_->GetAvgCharSize();
    (void)ticker_->GetTextSize();
    const int frame_w = 2 * kEdge + (dialog_->frameGeometry().width() - dialog_->width());
    const int frame_h = 2 * kEdge + (dialog_->frameGeometry().height() - dialog_->height());
    QSize screen(4096, 4096);
    if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->size();
    dialog_->setMinimumSize(std::min(frame_w + 10 * avg.width(), screen.width()),
                            std::min(frame_h + avg.height(), screen.height()));
}

intptr_t CScrollingVSignDlg::window_proc(unsigned message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
        case desktop::kWmUser + 1:
            OnNewText();
            return 1;
        case desktop::kWmUser + 2:
            enabled_ = int(wparam);
            if (wparam) {
                tray_->ShowTrayIcon();
                // Without a tray icon to open it from, the sign the user
                // switched to shows the alert that is active at once.
                if (!CSystemTray::TrayAvailable() && (current_flags_ & 4) &&
                    !CSystemTray::ShownOnScreen(dialog_.get()))
                    ShowAndStart();
            } else {
                // Switched off: hidden, with or without a tray.
                dialog_->hide();
                tray_->HideTrayIcon();
                ticker_->Stop();
            }
            return 1;
        case desktop::kWmUser + 3:
            settings_seen_ = true;
            ShowLinkState();
            settings_applied_ += ticker_->ApplySignSettings();
            return 1;
        case desktop::kWmUser + 4:
            // 1: the server cannot be reached (or refused the node); 0: it
            // serves the node again.
            link_lost_ = wparam != 0;
            ShowLinkState();
            return 1;
        case kTrayMessage:
            if ((lparam & 0xFFFF) == kWmLButtonDblClk) {
                if (dialog_->isVisible())
                    HideAndStop();
                else
                    ShowAndStart();
            }
            return 0;
        case kWmSysCommand:
            if ((wparam & 0xFFF0) == kScMaximize) ShowAndStart();
            if ((wparam & 0xFFF0) == kScMinimize) HideAndStop();
            return 0;
        case desktop::kWmClose:
            SaveSettings();
            ticker_->Stop();
            tray_->RemoveTrayIcon();
            destroy_window();
            return 0;
        default:
            if (message == desktop::register_window_message("TaskbarCreated")) return 1;
            return 0;
    }
}
