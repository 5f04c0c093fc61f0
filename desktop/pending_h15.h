// Stand-in for the text properties dialog (provided by h14 with the sign
// windows): font, text colour and background colour of a list.
#pragma once

#include <QDialog>
#include <QFont>
#include <cstdint>

class CTextPropsDialog : public QDialog {
  public:
    CTextPropsDialog(QWidget* parent, const QFont& font, uint32_t text, uint32_t background)
        : QDialog(parent), font_(font), text_(text), background_(background) {
        setWindowTitle(QStringLiteral("Properties"));
    }
    void set_values(const QFont& font, uint32_t text, uint32_t background) {
        font_ = font;
        text_ = text;
        background_ = background;
    }
    void GetFont(QFont* font) const { *font = font_; }
    uint32_t GetTextColor() const { return text_; }
    uint32_t GetBackgroundColor() const { return background_; }

  private:
    QFont font_;
    uint32_t text_;
    uint32_t background_;
};
