// The two text property dialogs (see text_props_dlg.h): the font picker
// button with its preview, the font and colour dialog, then the one with the
// scrolling speed.
#include "desktop/text_props_dlg.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "desktop/bitmaps.h"
#include "desktop/ox_static_text.h"

namespace {

// Room around a text inside its control, in pixels.
constexpr int kTextRoom = 16;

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

// A static of the dialog: black on silver, bold, centred, at least as big
// as its text.
COXStaticText* make_static(QWidget* parent, const LOGFONTW& font, std::u16string_view text) {
    auto* t = new COXStaticText(0, 1, COXStaticText::kCentre, COXStaticText::kMiddle, parent);
    t->SetTextColor(0, false);
    t->SetBkColor(0xC0C0C0, false);
    t->SetLogFont(font, false);
    t->SetWindowText(text, false);
    t->SetHorzAlignment(COXStaticText::kCentre, true);
    t->setMinimumSize(t->image_size() + QSize(kTextRoom, 4));
    return t;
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
    left_->addStretch(1);
}

CTextPropsDialog::CTextPropsDialog(QWidget* parent, const LOGFONTW& font, uint32_t text_colour,
                                   uint32_t background_colour, bool)
    : QDialog(parent), font_(font), text_colour_(text_colour), background_(background_colour) {}

CTextPropsDialog::~CTextPropsDialog() = default;

// The controls keep the templates' order and roles; their sizes come from
// the desktop's font and the texts they carry, so nothing is clipped at any
// font size, and the dialog grows with the preview of a large font.
void CTextPropsDialog::build(bool scrolling) {
    setWindowTitle(QStringLiteral("Properties"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    left_ = new QVBoxLayout;
    grid->addLayout(left_, 0, 0);

    background_picker_ = new QPushButton(QStringLiteral("Background Color"), this);
    background_picker_->setIcon(QIcon(desktop_bitmap(111)));
    background_picker_->setToolTip(QStringLiteral("Text Background Color Picker"));
    connect(background_picker_, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(desktop::colour_from_ref(background_), this);
        if (c.isValid()) OnBackgroundPicked(desktop::ref_from_colour(c));
    });
    left_->addWidget(background_picker_);

    font_picker_ = scrolling ? new CScrollTextPropsFontPickerButton(this)
                             : new CTextPropsFontPickerButton(this);
    font_picker_->setText(QStringLiteral("Text Font and Color"));
    font_picker_->setIcon(QIcon(desktop_bitmap(113)));
    font_picker_->setToolTip(QStringLiteral("Text Font and Color Picker"));
    left_->addWidget(font_picker_);

    auto* frame = new QGroupBox(this);
    auto* frame_layout = new QVBoxLayout(frame);
    heading_ = make_static(frame, heading_font(scrolling ? u"" : u"Arial", 30), u"Preview");
    frame_layout->addWidget(heading_);
    preview_ = new QLabel(QStringLiteral("AaBbYyZz"), frame);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    preview_->setToolTip(QStringLiteral("Preview"));
    preview_->setMargin(kTextRoom / 2);
    frame_layout->addWidget(preview_, 1);
    grid->addWidget(frame, 0, 1);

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
    ok_->setFont(button_font);
    ok_->setToolTip(QStringLiteral("OK"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setFont(button_font);
    cancel_->setToolTip(QStringLiteral("Cancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 0, 1, 2);
    // OK and Cancel as wide as each other, each wide enough for its text.
    const int button_width = std::max(ok_->sizeHint().width(), cancel_->sizeHint().width());
    for (QPushButton* b : {ok_, cancel_}) b->setMinimumWidth(std::max(button_width, 100));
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
    left_->addSpacing(fontMetrics().height());
    speed_label_ = make_static(this, heading_font(u"Arial", 20), u"Scroll Speed");
    unit_label_ = make_static(this, heading_font(u"Arial", 20), u"Pixels Per Second");
    left_->addWidget(speed_label_);
    left_->addWidget(unit_label_);
    speed_edit_ = new QLineEdit(this);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(18);
    speed_edit_->setFont(f);
    speed_edit_->setAlignment(Qt::AlignCenter);
    // Room for the top speed's figure, with the edit's own frame and margins.
    const QFontMetrics m(f);
    speed_edit_->setMinimumWidth(m.horizontalAdvance(QString::number(kMaxPixelsPerSecond)) +
                                 m.averageCharWidth() + 2 * kTextRoom);
    speed_edit_->setToolTip(QStringLiteral("Scroll Speed in Pixels Per Second"));
    // Numbers only; the range is checked by the data exchange.
    speed_edit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), this));
    speed_edit_->setText(QString::number(speed_ * kPixelsPerSecondPerStep));
    left_->addWidget(speed_edit_);
    left_->addStretch(1);
}

// The edit shows pixels per second: the ticker moves its speed in pixels on
// every tick of a 60-a-second clock. A typed rate becomes the nearest speed,
// at least 1, so the ticker never stands still.
bool CScrollTextPropsDialog::DoDataExchange() {
    bool ok = false;
    const long long value = speed_edit_->text().trimmed().toLongLong(&ok);
    if (!ok || value < 0 || value > kMaxPixelsPerSecond) {
        range_message_ =
            "Please enter an integer between 0 and " + std::to_string(kMaxPixelsPerSecond) + ".";
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                    QString::fromStdString(range_message_), QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        speed_edit_->setFocus();
        speed_edit_->selectAll();
        return false;
    }
    range_message_.clear();
    speed_ = std::max(1, int((value + kPixelsPerSecondPerStep / 2) / kPixelsPerSecondPerStep));
    return true;
}

void CScrollTextPropsDialog::OnOK() {
    if (DoDataExchange()) accept();
}
