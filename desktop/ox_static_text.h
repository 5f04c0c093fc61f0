// A static text that draws its text as an off-screen image (shadow, raised or
// sunken look, rotation, ellipsis) and can scroll that image in any direction.
//
// The properties dialogs use it for their headings and labels. Scrolling is
// stepped by the periodic timer of its CVSync base on the GUI thread: each
// tick moves the image by one step and repaints once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <QImage>
#include <QWidget>

#include "desktop/log_font.h"
#include "desktop/scroll_ctrl.h"

class COXStaticText : public QWidget, public CVSync {
  public:
    static constexpr uint32_t kNoColour = 0xFFFFFFFF;  // background: the parent's
    enum { kLeft = 0, kCentre = 1, kRight = 2, kTop = 3, kMiddle = 4, kBottom = 5 };
    enum { kEllipsisStart = 4, kEllipsisMiddle = 5, kEllipsisEnd = 6, kEllipsisNone = 7 };

    COXStaticText(int shadow_depth = 0, int drawing_mode = 1, int horizontal = kCentre,
                  int vertical = kMiddle, QWidget* parent = nullptr);
    ~COXStaticText() override;

    // Setters store the value and redraw; those that check a value answer
    // false (and change nothing) for one they refuse.
    bool SetHorzAlignment(int alignment, bool prepare_now = true);
    int GetHorzAlignment() const { return horizontal_; }
    bool SetVertAlignment(int alignment, bool prepare_now = true);
    int GetVertAlignment() const { return vertical_; }
    void SetBkColor(uint32_t colour, bool prepare_now = true);
    uint32_t GetBkColor() const { return background_; }
    void SetTextColor(uint32_t colour, bool prepare_now = true);
    uint32_t GetTextColor() const { return text_colour_; }
    void SetRaisedLook(bool on, bool sunken, uint32_t highlight, uint32_t shadow,
                       bool prepare_now = true);
    void SetWindowText(std::u16string_view text, bool prepare_now = true);
    const std::u16string& GetFullText() const { return full_text_; }
    const std::u16string& GetDisplayText() const { return display_text_; }
    void SetGraphicsMode(int mode, bool prepare_now = true);
    // 4, 5 or 6; the current place again selects none (7).
    bool SetEllipsisMode(int place, bool prepare_now = true);
    int GetEllipsisMode() const { return ellipsis_; }
    bool SetShadowDepth(int depth, bool prepare_now = true);
    int GetShadowDepth() const { return shadow_depth_; }
    // 0 bold, 1 italic, 2 underline, 3 strike-out.
    bool SetFontAttr(int attribute, bool on, bool prepare_now = true);
    bool GetFontAttr(int attribute) const;
    bool SetEscapement(int tenths, bool prepare_now = true);
    bool SetOrientation(int tenths, bool prepare_now = true);
    bool SetCharSet(int charset, bool prepare_now = true);
    bool SetFontHeight(int height, bool prepare_now = true);
    bool SetFontWidth(int width, bool prepare_now = true);
    // At most 31 characters.
    bool SetFaceName(std::u16string_view face, bool prepare_now = true);
    bool SetLogFont(const LOGFONTW& lf, bool prepare_now = true);
    LOGFONTW GetLogFont() const { return log_font_; }
    void SetDottedFrame(bool on);
    void SetPlainBorder(bool on);
    void SetTextOffset(int x, int y, bool prepare_now = true);
    void SetMargins(int left, int top, int right, int bottom, bool prepare_now = true);

    // Scrolling: direction in degrees (kept in 0..359), step in pixels per tick.
    void SetScrollDirection(int degrees, bool prepare_now = true);
    int GetScrollDirection() const { return direction_; }
    void SetScrollSpeed(int step);
    int GetScrollSpeed() const { return step_; }
    // 1 to 500; the current value or one outside is ignored.
    bool SetTimerPeriod(int value);
    int GetTimerPeriod() const { return timer_period_; }
    bool SetScrolling(bool on);
    bool IsScrolling() const { return scrolling_; }

    // Rebuilds the text image now (prepare_now) and repaints.
    virtual void RequestRedraw(bool prepare_now);
    // One scroll step (the timer calls it every period).
    void VB() override;

    // Position of the text's centre and the wrap shift (tests).
    double pos_x() const { return x_; }
    double pos_y() const { return y_; }
    double wrap_x() const { return wx_; }
    double wrap_y() const { return wy_; }
    QSize image_size() const { return image_.size(); }
    int64_t repaints() const { return repaints_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void prepare_image();
    void place_by_alignment();
    void compute_steps();
    int angle() const;

    std::u16string full_text_, display_text_;
    QImage image_;
    int horizontal_, vertical_;
    uint32_t background_, text_colour_;
    bool raised_ = false, sunken_ = false;
    uint32_t highlight_, shadow_colour_;
    int shadow_depth_;
    int drawing_mode_;
    int ellipsis_ = kEllipsisNone;
    LOGFONTW log_font_{};
    bool dotted_frame_ = false;
    int margin_l_ = 2, margin_t_ = 0, margin_r_ = 2, margin_b_ = 0;
    int offset_x_ = 0, offset_y_ = 0;
    int direction_ = 0, step_ = 0, timer_period_ = 10;
    double x_ = 0, y_ = 0, dx_ = 0, dy_ = 0, wx_ = 0, wy_ = 0;
    bool scrolling_ = false;
    int64_t repaints_ = 0;
};
