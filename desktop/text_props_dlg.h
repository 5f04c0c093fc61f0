// The two text property dialogs: font with text colour and background colour
// (CTextPropsDialog), and the same with the scrolling speed
// (CScrollTextPropsDialog). Both take the current values, run modally and hand
// back the chosen values after OK; the caller applies and stores them.
#pragma once

#include <cstdint>
#include <string>

#include <QDialog>
#include <QPushButton>

#include "desktop/log_font.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;
class COXStaticText;

// The font picker: its buddy static previews the chosen font, text colour and
// background colour.
class CTextPropsFontPickerButton : public QPushButton {
  public:
    explicit CTextPropsFontPickerButton(QWidget* parent = nullptr);
    void SetBuddy(QLabel* preview) { buddy_ = preview; }
    QLabel* buddy() const { return buddy_; }
    // 0 when there is no preview.
    int SetPreviewBackground(uint32_t colour);
    uint32_t GetPreviewBackground() const;
    void SetPickedFont(const LOGFONTW& lf, uint32_t text_colour);
    LOGFONTW picked_font() const { return font_; }
    uint32_t picked_text_colour() const { return text_colour_; }

  private:
    void restyle_buddy();
    QLabel* buddy_ = nullptr;
    LOGFONTW font_{};
    uint32_t text_colour_ = 0;
    uint32_t background_ = 0xFFFFFFFF;
};

class CScrollTextPropsFontPickerButton : public CTextPropsFontPickerButton {
  public:
    using CTextPropsFontPickerButton::CTextPropsFontPickerButton;
};

class CTextPropsDialog : public QDialog {
  public:
    CTextPropsDialog(QWidget* parent, const LOGFONTW& font, uint32_t text_colour,
                     uint32_t background_colour);
    ~CTextPropsDialog() override;

    int DoModal() { return exec() == QDialog::Accepted ? 1 : 2; }  // IDOK, IDCANCEL
    LOGFONTW GetFont() const { return font_; }
    uint32_t GetTextColor() const { return text_colour_; }
    uint32_t GetBackgroundColor() const { return background_; }

    // The picks the buttons make (command 1022 and 1025), also for tests.
    void OnBackgroundPicked(uint32_t colour);
    void OnFontPicked(const LOGFONTW& font, uint32_t text_colour);
    // Command 1023 (OK) and 1024 (Cancel).
    virtual void OnOK();
    void OnCancel() { reject(); }

    COXStaticText* heading() const { return heading_; }
    CTextPropsFontPickerButton* font_picker() const { return font_picker_; }
    QLabel* preview() const { return preview_; }
    QPushButton* background_picker() const { return background_picker_; }

  protected:
    CTextPropsDialog(QWidget* parent, const LOGFONTW& font, uint32_t text_colour,
                     uint32_t background_colour, bool scrolling);
    // Moves the controls' values into the dialog's; false keeps the dialog open.
    virtual bool DoDataExchange() { return true; }
    void closeEvent(QCloseEvent* event) override;
    void build(bool scrolling);

    COXStaticText* heading_ = nullptr;
    QPushButton* background_picker_ = nullptr;
    CTextPropsFontPickerButton* font_picker_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QVBoxLayout* left_ = nullptr;  // the pickers' column
    LOGFONTW font_;
    uint32_t text_colour_;
    uint32_t background_;
};

// The speed travels as the ticker's speed (pixels per tick of its 60-a-second
// clock, 0 to 100); the edit shows and takes pixels per second.
class CScrollTextPropsDialog : public CTextPropsDialog {
  public:
    static constexpr int kPixelsPerSecondPerStep = 60;
    static constexpr int kMaxPixelsPerSecond = 100 * kPixelsPerSecondPerStep;

    CScrollTextPropsDialog(QWidget* parent, const LOGFONTW& font, uint32_t text_colour,
                           uint32_t background_colour, int speed);
    int GetSpeed() const { return speed_; }
    void OnOK() override;

    QLineEdit* speed_edit() const { return speed_edit_; }
    COXStaticText* speed_label() const { return speed_label_; }
    COXStaticText* unit_label() const { return unit_label_; }
    // The last range message shown (empty when none).
    const std::string& range_message() const { return range_message_; }

  protected:
    bool DoDataExchange() override;

  private:
    QLineEdit* speed_edit_ = nullptr;
    COXStaticText* speed_label_ = nullptr;
    COXStaticText* unit_label_ = nullptr;
    int speed_;
    std::string range_message_;
};
