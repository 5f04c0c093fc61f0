// The Sign Log and the PING Log of the main dialog: scrolling lists of
// coloured lines that keep the last 100, with a right-click properties
// dialog for their font and colours (and, for the PING Log, whether the ping
// resolves names).
#pragma once

#include <QDialog>
#include <QFont>
#include <QListWidget>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

// Colours are kept as the system has always kept them: 0x00BBGGRR.
using COLORREF = uint32_t;
QColor colorref_to_qcolor(COLORREF c);
COLORREF qcolor_to_colorref(const QColor& c);

// How a properties dialog is run: modally by default. Tests replace it to
// answer a dialog without a user (null restores the default).
using DialogRunner = std::function<int(QDialog&)>;
void set_props_dialog_runner(DialogRunner runner);
int run_props_dialog(QDialog& dialog);

// The history control: lines with their own colours, a limit on the count
// (the oldest goes first) and a time-stamp format for stamped lines.
class COXHistoryCtrl : public QListWidget {
  public:
    explicit COXHistoryCtrl(QWidget* parent = nullptr);

    void SetMaxLines(int n) { max_lines_ = n; }
    int GetMaxLines() const { return max_lines_; }
    // strftime format of the stamp that AddStampedLine puts before a line.
    void SetTimeStampFormat(std::string format) { stamp_format_ = std::move(format); }
    const std::string& GetTimeStampFormat() const { return stamp_format_; }

    // Appends a line in the current colours; the oldest lines go beyond the limit.
    void AddLine(const QString& text);
    // Appends a line in the alert colours (white on red), which it keeps when
    // the log's colours change: something the user must notice.
    void AddAlertLine(const QString& text);
    static constexpr COLORREF kAlertText = 0xFFFFFF;
    static constexpr COLORREF kAlertBackground = 0x0000FF;
    // The current time (clock seam, local time) in the stamp format, a blank, the text.
    void AddStampedLine(const QString& text);

    void SetTextColor(COLORREF c) { text_ = c; }
    void SetBackgroundColor(COLORREF c);
    COLORREF GetTextColor() const { return text_; }
    COLORREF GetBackgroundColor() const { return background_; }
    void SetLogFont(const QFont& font);
    QFont GetLogFont() const { return font(); }

    // Every stored line takes these colours; texts stay.
    void SetLogColors(COLORREF text, COLORREF background);
    QFont CopyFont() const { return font(); }

    std::vector<QString> lines() const;
    COLORREF line_text_color(int i) const;
    COLORREF line_background_color(int i) const;

    // The right-click properties flow.
    virtual void OnRButtonDown() = 0;

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    // Lines added while the log was hidden: it opens on the latest.
    void showEvent(QShowEvent* e) override;

  private:
    int max_lines_ = 100;
    std::string stamp_format_;
    COLORREF text_;
    COLORREF background_;
};

class CSignLogHistoryCtrl : public COXHistoryCtrl {
  public:
    using COXHistoryCtrl::COXHistoryCtrl;
    void OnRButtonDown() override;
};

class CPingLogHistoryCtrl : public COXHistoryCtrl {
  public:
    // The resolve-name flag lives with the owner dialog; the log edits it.
    explicit CPingLogHistoryCtrl(int* resolve_flag, QWidget* parent = nullptr)
        : COXHistoryCtrl(parent), resolve_(resolve_flag) {}
    void OnRButtonDown() override;

  private:
    int* resolve_;
};

// The PING Log's properties: background colour, font and text colour, and
// name resolution on or off.
class CPingPropsDialog : public QDialog {
  public:
    CPingPropsDialog(QWidget* parent, const QFont& font, COLORREF text, COLORREF background,
                     int resolve_name);

    // What the controls do when used (the pickers' results and the toggle).
    void OnBackgroundColor(COLORREF c);
    void OnFontAndColor(const QFont& font, COLORREF text);
    void OnToggleResolve();

    void GetFont(QFont* font) const { *font = font_; }
    COLORREF GetBackgroundColor() const { return background_; }
    COLORREF GetTextColor() const { return text_; }
    int GetResolveName() const { return resolve_; }
    QPushButton* toggle_button() const { return toggle_; }

  private:
    void update_preview();
    QFont font_;
    COLORREF text_;
    COLORREF background_;
    int resolve_;
    QLabel* preview_ = nullptr;
    QPushButton* toggle_ = nullptr;
};

// Tooltips as the windows give them: the text before a carriage return is
// the tooltip, the rest its extended text (kept as the "What's this" text).
void set_extended_tooltip(QWidget* w, const char* text);
