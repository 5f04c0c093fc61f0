// The ticker control of the scrolling sign and the periodic timer behind it.
//
// CMMTimers is a periodic timer on the GUI thread (a precise Qt timer); CVSync
// turns each period into a call of VB. CScrollCtrl draws one line of text that
// moves from right to left at its speed and wraps round when it has left the
// control. The position follows the clock seam, so a late tick moves the text
// as far as the time that passed and the motion stays even; tests call VB()
// themselves after advancing the fake clock.
//
// Speed unit: pixels per refresh period of 1/60 s, so speed n moves the text
// 60 * n pixels a second (the default 2 is 120 pixels a second).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "desktop/log_font.h"

class QTimer;
class QStaticText;

class CMMTimers {
  public:
    CMMTimers();
    virtual ~CMMTimers();
    CMMTimers(const CMMTimers&) = delete;
    CMMTimers& operator=(const CMMTimers&) = delete;
    // Starts (or restarts) the periodic timer; non-zero on success.
    unsigned startTimer(unsigned period_ms);
    // True when a running timer was stopped.
    bool stopTimer();
    bool timer_running() const;

  protected:
    virtual void timer_tick() = 0;

  private:
    std::unique_ptr<QTimer> timer_;
};

class CVSync : public CMMTimers {
  public:
    // Called at the end of every timer period.
    virtual void VB() = 0;

  protected:
    void timer_tick() override { VB(); }
};

class CScrollCtrl : public QWidget, public CVSync {
  public:
    // The longest text kept, in UTF-16 units: the bridge's joined text of
    // every active line (bridge::kJoinedUnits less its NUL).
    static constexpr int kMaxTextUnits = 63612;
    // The refresh period the ticker draws at, in milliseconds.
    static constexpr int kRefreshMs = 16;

    explicit CScrollCtrl(QWidget* parent = nullptr);
    ~CScrollCtrl() override;

    // Replaces the text (copied; cut at kMaxTextUnits, never inside a
    // surrogate pair) and shows it at once from the left edge.
    void SetScrollText(std::u16string_view text);
    const std::u16string& GetScrollText() const { return text_; }
    void Start();
    void Stop();
    bool IsRunning() const { return running_; }
    void SetSpeed(int speed);
    int GetSpeed() const { return speed_; }
    void SetTextColor(uint32_t colour);
    uint32_t GetTextColor() const { return text_colour_; }
    void SetBackgroundColor(uint32_t colour);
    uint32_t GetBackgroundColor() const { return background_colour_; }
    void SetLogFont(const LOGFONTW& lf);
    LOGFONTW GetLogFont() const { return log_font_; }
    QSize GetAvgCharSize() const;
    QSize GetTextSize() const;
    QRect GetClientRect() const { return rect(); }

    // One timer period: moves the text by the time passed since the last one.
    void VB() override;

    // Where the text starts, relative to the control's left edge.
    double text_x() const { return x_; }
    double text_width() const { return text_width_; }
    // Drawing figures (tests and the benchmark).
    int64_t frames_drawn() const { return frames_drawn_; }
    int last_frame_units_drawn() const { return last_units_drawn_; }

  protected:
    // Called after every drawing of the control.
    virtual void RenderDoneCallback() {}
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Piece;
    void rebuild_pieces();

    std::u16string text_;
    LOGFONTW log_font_{};
    QFont* font_ = nullptr;
    uint32_t text_colour_ = 255;
    uint32_t background_colour_ = 0;
    int speed_ = 2;
    bool running_ = false;
    double x_ = 0;  // where the text starts, relative to the left edge
    int64_t last_tick_ms_ = 0;
    double text_width_ = 0;
    double ascent_ = 0, descent_ = 0;
    std::vector<Piece> pieces_;
    int64_t frames_drawn_ = 0;
    int last_units_drawn_ = 0;
};
