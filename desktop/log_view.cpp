// The Sign Log and the PING Log (see log_view.h).
//
// Divisions, in order: the properties-dialog runner and the colour
// conversions; the history control shared by both logs; the PING Log's
// properties dialog.
//
// Rule: GUI thread only; lines arrive through the main dialog's messages.
#include "desktop/log_view.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <ctime>

#include "desktop/bitmaps.h"
#include "desktop/text_props_dlg.h"
#include "platform/clock.h"

namespace {

DialogRunner& runner() {
    static DialogRunner r;
    return r;
}

constexpr COLORREF kDefaultText = 0x000000;  // the system's window text
constexpr COLORREF kDefaultBack = 0xFFFFFF;  // the system's window colour
constexpr COLORREF kHeadingBack = 0xC0C0C0;

QString sheet_color(COLORREF c) {
    return colorref_to_qcolor(c).name();
}

}  // namespace

QColor colorref_to_qcolor(COLORREF c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

COLORREF qcolor_to_colorref(const QColor& c) {
    return COLORREF(c.red()) | COLORREF(c.green()) << 8 | COLORREF(c.blue()) << 16;
}

void set_props_dialog_runner(DialogRunner r) {
    runner() = std::move(r);
}

int run_props_dialog(QDialog& dialog) {
    if (runner()) return runner()(dialog);
    return dialog.exec();
}

void set_extended_tooltip(QWidget* w, const char* text) {
    if (!w || !text || !*text) return;
    const QString all = QString::fromUtf8(text);
    const qsizetype cr = all.indexOf(QLatin1Char('\r'));
    w->setToolTip(cr < 0 ? all : all.left(cr));
    w->setWhatsThis(cr < 0 ? QString() : all.mid(cr + 1));
}

// --- history control ------------------------------------------------------

COXHistoryCtrl::COXHistoryCtrl(QWidget* parent)
    : QListWidget(parent), text_(kDefaultText), background_(kDefaultBack) {
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setUniformItemSizes(true);
    SetBackgroundColor(kDefaultBack);
}

namespace {
// Marks the lines that keep their alert colours.
constexpr int kAlertRole = Qt::UserRole + 1;
}  // namespace

void COXHistoryCtrl::AddLine(const QString& text) {
    auto* item = new QListWidgetItem(text);
    item->setForeground(colorref_to_qcolor(text_));
    item->setBackground(colorref_to_qcolor(background_));
    addItem(item);
    while (max_lines_ > 0 && count() > max_lines_) delete takeItem(0);
    scrollToBottom();
}

void COXHistoryCtrl::showEvent(QShowEvent* e) {
    QListWidget::showEvent(e);
    scrollToBottom();
}

void COXHistoryCtrl::AddAlertLine(const QString& text) {
    auto* item = new QListWidgetItem(text);
    item->setForeground(colorref_to_qcolor(kAlertText));
    item->setBackground(colorref_to_qcolor(kAlertBackground));
    item->setData(kAlertRole, true);
    addItem(item);
    while (max_lines_ > 0 && count() > max_lines_) delete takeItem(0);
    scrollToBottom();
}

void COXHistoryCtrl::AddStampedLine(const QString& text) {
    const time_t now = platform::clock_time();
    tm local{};
    localtime_r(&now, &local);
    char stamp[128] = {};
    if (!stamp_format_.empty()) std::strftime(stamp, sizeof stamp, stamp_format_.c_str(), &local);
    AddLine(QString::fromLocal8Bit(stamp) + QLatin1Char(' ') + text);
}

void COXHistoryCtrl::SetBackgroundColor(COLORREF c) {
    background_ = c;
    QPalette p = palette();
    p.setColor(QPalette::Base, colorref_to_qcolor(c));
    setPalette(p);
}

void COXHistoryCtrl::SetLogFont(const QFont& f) {
    setFont(f);
    viewport()->update();
}

void COXHistoryCtrl::SetLogColors(COLORREF text, COLORREF background) {
    for (int i = 0; i < count(); ++i) {
        if (item(i)->data(kAlertRole).toBool()) continue;
        item(i)->setForeground(colorref_to_qcolor(text));
        item(i)->setBackground(colorref_to_qcolor(background));
    }
    viewport()->update();
}

std::vector<QString> COXHistoryCtrl::lines() const {
    std::vector<QString> v;
    for (int i = 0; i < count(); ++i) v.push_back(item(i)->text());
    return v;
}

COLORREF COXHistoryCtrl::line_text_color(int i) const {
    return qcolor_to_colorref(item(i)->foreground().color());
}

COLORREF COXHistoryCtrl::line_background_color(int i) const {
    return qcolor_to_colorref(item(i)->background().color());
}

void COXHistoryCtrl::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) OnRButtonDown();
    QListWidget::mousePressEvent(e);
}

void CSignLogHistoryCtrl::OnRButtonDown() {
    CTextPropsDialog dlg(this, desktop::log_font_from_font(CopyFont()), GetTextColor(),
                         GetBackgroundColor());
    if (run_props_dialog(dlg) != QDialog::Accepted) return;
    const QFont f = desktop::font_from_log_font(dlg.GetFont());
    SetBackgroundColor(dlg.GetBackgroundColor());
    SetTextColor(dlg.GetTextColor());
    SetLogFont(f);
    SetLogColors(GetTextColor(), GetBackgroundColor());
}

void CPingLogHistoryCtrl::OnRButtonDown() {
    CPingPropsDialog dlg(this, CopyFont(), GetTextColor(), GetBackgroundColor(),
                         resolve_ ? *resolve_ : 0);
    if (run_props_dialog(dlg) != QDialog::Accepted) return;
    QFont f;
    dlg.GetFont(&f);
    SetBackgroundColor(dlg.GetBackgroundColor());
    SetTextColor(dlg.GetTextColor());
    SetLogFont(f);
    SetLogColors(GetTextColor(), GetBackgroundColor());
    if (resolve_) *resolve_ = dlg.GetResolveName();
}

// --- PING Log properties ----------------------------------------------------

CPingPropsDialog::CPingPropsDialog(QWidget* parent, const QFont& font, COLORREF text,
                                   COLORREF background, int resolve_name)
    : QDialog(parent), font_(font), text_(text), background_(background), resolve_(resolve_name) {
    setWindowTitle(QStringLiteral("Properties"));
    auto* layout = new QVBoxLayout(this);

    auto* heading = new QLabel(QStringLiteral("Preview"));
    QFont hf(QStringLiteral("Arial"));
    hf.setPixelSize(30);
    hf.setWeight(QFont::Black);
    heading->setFont(hf);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(
        QStringLiteral("color: #000000; background: %1;").arg(sheet_color(kHeadingBack)));
    layout->addWidget(heading);

    QFont bf(QStringLiteral("Arial"));
    bf.setPointSize(10);
    auto* pickers = new QHBoxLayout;
    auto* back = new QPushButton(QIcon(desktop_bitmap(111)), QStringLiteral("Background Color"));
    auto* fonts =
        new QPushButton(QIcon(desktop_bitmap(113)), QStringLiteral("Text Font and Color"));
    pickers->addWidget(back);
    pickers->addWidget(fonts);
    layout->addLayout(pickers);

    preview_ = new QLabel(QStringLiteral("AaBbYyZz"));
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setMinimumHeight(48);
    layout->addWidget(preview_);

    toggle_ = new QPushButton(QStringLiteral("Resolve Name"));
    toggle_->setCheckable(true);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {toggle_, ok, cancel}) {
        b->setFont(bf);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    set_extended_tooltip(back, "Text Background Color Picker");
    set_extended_tooltip(ok, "OK\rAccept Properties");
    set_extended_tooltip(cancel, "Cancel\rCancel Properties");
    set_extended_tooltip(fonts, "Text Font and Color Picker");
    set_extended_tooltip(preview_, "Preview\rText Font and Background Color");
    set_extended_tooltip(toggle_, "Resolve Computer Name");

    QObject::connect(back, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(colorref_to_qcolor(background_), this,
                                                QStringLiteral("Background Color"));
        if (c.isValid()) OnBackgroundColor(qcolor_to_colorref(c));
    });
    QObject::connect(fonts, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, font_, this, QStringLiteral("Text Font"));
        if (!ok) return;
        const QColor c =
            QColorDialog::getColor(colorref_to_qcolor(text_), this, QStringLiteral("Text Color"));
        OnFontAndColor(f, c.isValid() ? qcolor_to_colorref(c) : text_);
    });
    QObject::connect(toggle_, &QPushButton::clicked, this, [this] { OnToggleResolve(); });
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The toggle's look follows the flag.
    resolve_ = resolve_ ? 1 : 0;
    toggle_->setChecked(resolve_ == 1);
    toggle_->setIcon(QIcon(desktop_bitmap(resolve_ ? 145 : 144)));
    update_preview();
}

void CPingPropsDialog::update_preview() {
    preview_->setFont(font_);
    preview_->setStyleSheet(QStringLiteral("color: %1; background: %2;")
                                .arg(sheet_color(text_), sheet_color(background_)));
}

void CPingPropsDialog::OnBackgroundColor(COLORREF c) {
    background_ = c;
    update_preview();
}

void CPingPropsDialog::OnFontAndColor(const QFont& font, COLORREF text) {
    font_ = font;
    text_ = text;
    update_preview();
}

void CPingPropsDialog::OnToggleResolve() {
    resolve_ = resolve_ ? 0 : 1;
    toggle_->setChecked(resolve_ == 1);
    toggle_->setIcon(QIcon(desktop_bitmap(resolve_ ? 145 : 144)));
    toggle_->update();
}
