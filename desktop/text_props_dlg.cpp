#include "desktop/text_props_dlg.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpressionValidator>

#include "desktop/ox_static_text.h"

namespace {

// Dialog units of the templates (font Arial 8) in pixels.
QRect du(int x, int y, int w, int h) {
    auto px = [](int v) { return (v * 3 + 1) / 2; };
    auto py = [](int v) { return (v * 7 + 2) / 4; };
    return QRect(px(x), py(y), px(w), py(h));
}

QString hex(uint32_t ref) {
    return desktop::colour_from_ref(ref).name();
}

LOGFONTW heading_font(const char16_t* face, int height) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = 1000;
    lf.lfCharSet = 0;
    for (int i = 0; face[i] && i < 31; ++i) lf.lfFaceName[i] = face[i];
    return lf;
}

}  // namespace

CTextPropsFontPickerButton::CTextPropsFontPickerButton(QWidget* parent) : QPushButton(parent) {}

int CTextPropsFontPickerButton::SetPreviewBackground(uint32_t colour) {
    if (!buddy_) return 0;
    background_ = colour;
    restyle_buddy();
    return 1;
}

uint32_t CTextPropsFontPickerButton::GetPreviewBackground() const {
    return buddy_ ? background_ : 0xFFFFFFFF;
}

void CTextPropsFontPickerButton::SetPickedFont(const LOGFONTW& lf, uint32_t text_colour) {
    font_ = lf;
    text_colour_ = text_colour;
    restyle_buddy();
}

void CTextPropsFontPickerButton::restyle_buddy() {
    if (!buddy_) return;
    buddy_->setFont(desktop::font_from_log_font(font_));
    QString style = QStringLiteral("QLabel { color: %1; ").arg(hex(text_colour_));
    if (background_ != 0xFFFFFFFF)
        style += QStringLiteral("background-color: %1; ").arg(hex(background_));
    buddy_->setStyleSheet(style + QStringLiteral("}"));
    buddy_->update();
}

CTextPropsDialog::CTextPropsDialog(QWidget* parent, const LOGFONTW& font, uint32_t text_colour,
                                   uint32_t background_colour)
    : CTextPropsDialog(parent, font, text_colour, background_colour, false) {
    build(false);
}

CTextPropsDialog::CTextPropsDialog(QWidget* parent, const LOGFONTW& font, uint32_t text_colour,
                                   uint32_t background_colour, bool)
    : QDialog(parent), font_(font), text_colour_(text_colour), background_(background_colour) {}

CTextPropsDialog::~CTextPropsDialog() = default;

void CTextPropsDialog::build(bool scrolling) {
    setWindowTitle(QStringLiteral("Properties"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QFont dialog_font(QStringLiteral("Arial"));
    dialog_font.setPixelSize(11);
    setFont(dialog_font);
    const int bottom = scrolling ? 148 : 126;
    setFixedSize(du(0, 0, 322, bottom + 30).size());

    auto* frame = new QGroupBox(this);
    frame->setGeometry(du(130, 7, 177, 104));

    heading_ = new COXStaticText(0, 1, COXStaticText::kCentre, COXStaticText::kMiddle, this);
    heading_->setGeometry(du(148, 18, 142, 15));
    heading_->SetTextColor(0, false);
    heading_->SetBkColor(0xC0C0C0, false);
    heading_->SetLogFont(heading_font(scrolling ? u"" : u"Arial", 30), false);
    heading_->SetWindowText(u"Preview", false);
    heading_->SetHorzAlignment(COXStaticText::kCentre, true);

    background_picker_ = new QPushButton(QStringLiteral("Background Color"), this);
    background_picker_->setGeometry(du(17, 14, 50, 18));
    background_picker_->setToolTip(QStringLiteral("Text Backgound Color Picker"));
    connect(background_picker_, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(desktop::colour_from_ref(background_), this);
        if (c.isValid()) OnBackgroundPicked(desktop::ref_from_colour(c));
    });

    preview_ = new QLabel(QStringLiteral("AaBbYyZz"), this);
    preview_->setGeometry(du(138, 40, 161, 55));
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    preview_->setToolTip(QStringLiteral("Preview"));

    font_picker_ = scrolling ? new CScrollTextPropsFontPickerButton(this)
                             : new CTextPropsFontPickerButton(this);
    font_picker_->setText(QStringLiteral("Text Font and Color"));
    font_picker_->setGeometry(du(17, 43, 50, 18));
    font_picker_->setToolTip(QStringLiteral("Text Font and Color Picker"));
    font_picker_->SetBuddy(preview_);
    font_picker_->SetPickedFont(font_, text_colour_);
    font_picker_->SetPreviewBackground(background_);
    connect(font_picker_, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, desktop::font_from_log_font(font_), this);
        if (!ok) return;
        const QColor c = QColorDialog::getColor(desktop::colour_from_ref(text_colour_), this);
        OnFontPicked(desktop::log_font_from_font(f),
                     c.isValid() ? desktop::ref_from_colour(c) : text_colour_);
    });

    QFont button_font(QStringLiteral("Arial"));
    button_font.setPointSize(10);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setGeometry(du(71, bottom, 70, 22));
    ok_->setFont(button_font);
    ok_->setToolTip(QStringLiteral("OK"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setGeometry(du(175, bottom, 70, 22));
    cancel_->setFont(button_font);
    cancel_->setToolTip(QStringLiteral("Cancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });
}

void CTextPropsDialog::OnBackgroundPicked(uint32_t colour) {
    background_ = colour & 0xFFFFFF;
    font_picker_->SetPreviewBackground(background_);
    DoDataExchange();
}

void CTextPropsDialog::OnFontPicked(const LOGFONTW& font, uint32_t text_colour) {
    text_colour_ = text_colour & 0xFFFFFF;
    font_ = font;
    font_picker_->SetPickedFont(font_, text_colour_);
    DoDataExchange();
}

void CTextPropsDialog::OnOK() {
    if (DoDataExchange()) accept();
}

void CTextPropsDialog::closeEvent(QCloseEvent* event) {
    // The close box does nothing: the dialog ends through OK, Cancel, Enter
    // or Escape only.
    event->ignore();
}

CScrollTextPropsDialog::CScrollTextPropsDialog(QWidget* parent, const LOGFONTW& font,
                                               uint32_t text_colour, uint32_t background_colour,
                                               int speed)
    : CTextPropsDialog(parent, font, text_colour, background_colour, true), speed_(speed) {
    build(true);
    auto label = [this](int y, const char16_t* text) {
        auto* l = new COXStaticText(0, 1, COXStaticText::kCentre, COXStaticText::kMiddle, this);
        l->setGeometry(du(17, y, 102, 15));
        l->SetTextColor(0, false);
        l->SetBkColor(0xC0C0C0, false);
        l->SetLogFont(heading_font(u"Arial", 20), false);
        l->SetWindowText(text, false);
        l->SetHorzAlignment(COXStaticText::kCentre, true);
    };
    label(70, u"Scroll Speed");
    label(84, u"Pixels Per Second");
    speed_edit_ = new QLineEdit(this);
    speed_edit_->setGeometry(du(17, 105, 102, 20));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(18);
    speed_edit_->setFont(f);
    speed_edit_->setToolTip(QStringLiteral("Scroll Speed in Pixels Per Second"));
    // Numbers only; the range is checked by the data exchange.
    speed_edit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), this));
    speed_edit_->setText(QString::number(speed_));
}

bool CScrollTextPropsDialog::DoDataExchange() {
    bool ok = false;
    const long long value = speed_edit_->text().trimmed().toLongLong(&ok);
    if (!ok || value < 0 || value > 100) {
        range_message_ = "Please enter an integer between 0 and 100.";
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                    QString::fromStdString(range_message_), QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        speed_edit_->setFocus();
        speed_edit_->selectAll();
        return false;
    }
    range_message_.clear();
    speed_ = int(value);
    return true;
}

void CScrollTextPropsDialog::OnOK() {
    if (DoDataExchange()) accept();
}
