// The drawn and scrolling static text (see ox_static_text.h).
//
// Divisions, in order: construction; the setters, each of which redraws the
// off-screen image once; drawing the image; scrolling it on the timer ticks.
#include "desktop/ox_static_text.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <cmath>
#include <cstring>

#include "foundation/config.h"

namespace {

constexpr double kPiBox = 3.1415926;        // the text box
constexpr double kPiScroll = 3.1415926535;  // the scroll steps

uint32_t palette_ref(QPalette::ColorRole role) {
    return desktop::ref_from_colour(QApplication::palette().color(role));
}

}  // namespace

COXStaticText::COXStaticText(int shadow_depth, int drawing_mode, int horizontal, int vertical,
                             QWidget* parent)
    : QWidget(parent),
      horizontal_(horizontal >= 0 && horizontal <= 2 ? horizontal : kCentre),
      vertical_(vertical >= 3 && vertical <= 5 ? vertical : kMiddle),
      background_(palette_ref(QPalette::Base)),
      text_colour_(palette_ref(QPalette::Text)),
      highlight_(palette_ref(QPalette::Light)),
      shadow_colour_(palette_ref(QPalette::Dark)),
      shadow_depth_(shadow_depth >= 0 && shadow_depth <= 100 ? shadow_depth : 0),
      drawing_mode_(drawing_mode) {
    log_font_ = desktop::log_font_from_font(QApplication::font());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

COXStaticText::~COXStaticText() {
    SetScrolling(false);
}

int COXStaticText::angle() const {
    return (drawing_mode_ == 2 ? log_font_.lfOrientation : log_font_.lfEscapement) / 10;
}

bool COXStaticText::SetHorzAlignment(int alignment, bool prepare_now) {
    if (alignment < kLeft || alignment > kRight) return false;
    horizontal_ = alignment;
    place_by_alignment();
    RequestRedraw(prepare_now);
    return true;
}

bool COXStaticText::SetVertAlignment(int alignment, bool prepare_now) {
    if (alignment < kTop || alignment > kBottom) return false;
    vertical_ = alignment;
    place_by_alignment();
    RequestRedraw(prepare_now);
    return true;
}

void COXStaticText::SetBkColor(uint32_t colour, bool prepare_now) {
    background_ = colour;
    RequestRedraw(prepare_now);
}

void COXStaticText::SetTextColor(uint32_t colour, bool prepare_now) {
    text_colour_ = colour;
    RequestRedraw(prepare_now);
}

void COXStaticText::SetRaisedLook(bool on, bool sunken, uint32_t highlight, uint32_t shadow,
                                  bool prepare_now) {
    raised_ = on;
    sunken_ = sunken;
    highlight_ = highlight;
    shadow_colour_ = shadow;
    RequestRedraw(prepare_now);
}

void COXStaticText::SetWindowText(std::u16string_view text, bool prepare_now) {
    full_text_.assign(text);
    display_text_.assign(text);
    setWindowTitle(QString::fromUtf16(text.data(), qsizetype(text.size())));
    RequestRedraw(prepare_now);
}

void COXStaticText::SetGraphicsMode(int mode, bool prepare_now) {
    drawing_mode_ = mode;
    RequestRedraw(prepare_now);
}

bool COXStaticText::SetEllipsisMode(int place, bool prepare_now) {
    if (place < kEllipsisStart || place > kEllipsisEnd) return false;
    ellipsis_ = place == ellipsis_ ? kEllipsisNone : place;
    RequestRedraw(prepare_now);
    return true;
}

bool COXStaticText::SetShadowDepth(int depth, bool prepare_now) {
    if (depth < 0 || depth > 100) return false;
    shadow_depth_ = depth;
    RequestRedraw(prepare_now);
    return true;
}

bool COXStaticText::SetFontAttr(int attribute, bool on, bool prepare_now) {
    LOGFONTW lf = log_font_;
    switch (attribute) {
        case 0:
            lf.lfWeight = on ? 700 : 400;
            break;
        case 1:
            lf.lfItalic = on;
            break;
        case 2:
            lf.lfUnderline = on;
            break;
        case 3:
            lf.lfStrikeOut = on;
            break;
        default:
            return false;
    }
    return SetLogFont(lf, prepare_now);
}

bool COXStaticText::GetFontAttr(int attribute) const {
    switch (attribute) {
        case 0:
            return log_font_.lfWeight == 700;
        case 1:
            return log_font_.lfItalic != 0;
        case 2:
            return log_font_.lfUnderline != 0;
        case 3:
            return log_font_.lfStrikeOut != 0;
        default:
            return false;
    }
}

bool COXStaticText::SetEscapement(int tenths, bool prepare_now) {
    LOGFONTW lf = log_font_;
    lf.lfEscapement = tenths;
    return SetLogFont(lf, prepare_now);
}

bool COXStaticText::SetOrientation(int tenths, bool prepare_now) {
    LOGFONTW lf = log_font_;
    lf.lfOrientation = tenths;
    return SetLogFont(lf, prepare_now);
}

bool COXStaticText::SetCharSet(int charset, bool prepare_now) {
    LOGFONTW lf = log_font_;
    lf.lfCharSet = uint8_t(charset);
    return SetLogFont(lf, prepare_now);
}

bool COXStaticText::SetFontHeight(int height, bool prepare_now) {
    LOGFONTW lf = log_font_;
    lf.lfHeight = height;
    return SetLogFont(lf, prepare_now);
}

bool COXStaticText::SetFontWidth(int width, bool prepare_now) {
    LOGFONTW lf = log_font_;
    lf.lfWidth = width;
    return SetLogFont(lf, prepare_now);
}

bool COXStaticText::SetFaceName(std::u16string_view face, bool prepare_now) {
    if (face.size() > 31) return false;
    LOGFONTW lf = log_font_;
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    std::memcpy(lf.lfFaceName, face.data(), face.size() * sizeof(char16_t));
    return SetLogFont(lf, prepare_now);
}

bool COXStaticText::SetLogFont(const LOGFONTW& lf, bool prepare_now) {
    // A font is made from the record and the record read back from the font,
    // as a font of the system would round it.
    if (lf.lfHeight == INT32_MIN) return false;
    LOGFONTW back = desktop::log_font_from_font(desktop::font_from_log_font(lf));
    back.lfWidth = lf.lfWidth;
    back.lfEscapement = lf.lfEscapement;
    back.lfOrientation = lf.lfOrientation;
    back.lfCharSet = lf.lfCharSet;
    if (lf.lfFaceName[0] == 0) std::memset(back.lfFaceName, 0, sizeof back.lfFaceName);
    log_font_ = back;
    RequestRedraw(prepare_now);
    return true;
}

void COXStaticText::SetDottedFrame(bool on) {
    dotted_frame_ = on;
    update();
}

void COXStaticText::SetPlainBorder(bool on) {
    (void)on;  // drawn by the dialog's own frame; nothing of the control changes
    update();
}

void COXStaticText::SetTextOffset(int x, int y, bool prepare_now) {
    offset_x_ = x;
    offset_y_ = y;
    RequestRedraw(prepare_now);
}

void COXStaticText::SetMargins(int left, int top, int right, int bottom, bool prepare_now) {
    margin_l_ = left;
    margin_t_ = top;
    margin_r_ = right;
    margin_b_ = bottom;
    RequestRedraw(prepare_now);
}

void COXStaticText::SetScrollDirection(int degrees, bool prepare_now) {
    degrees %= 360;
    if (degrees < 0) degrees += 360;
    direction_ = degrees;
    place_by_alignment();
    compute_steps();
    RequestRedraw(prepare_now);
}

void COXStaticText::SetScrollSpeed(int step) {
    step_ = step;
    compute_steps();
}

bool COXStaticText::SetTimerPeriod(int value) {
    if (value < 1 || value > 500 || value == timer_period_) return false;
    timer_period_ = value;
    SetScrollSpeed(step_);
    return true;
}

bool COXStaticText::SetScrolling(bool on) {
    stopTimer();
    scrolling_ = false;
    if (!on) return true;
    // A frame every refresh period; 100 ms when the configuration says the
    // display cannot keep up ("USE_DIRECTX" starting with 0 or N).
    unsigned period = CScrollCtrl::kRefreshMs;
    char value[32];
    if (config_get_key(nullptr, "USE_DIRECTX", value, sizeof value) == 0 &&
        (value[0] == '0' || value[0] == 'N' || value[0] == 'n'))
        period = 100;
    scrolling_ = CMMTimers::startTimer(period) != 0;
    return scrolling_;
}

void COXStaticText::RequestRedraw(bool prepare_now) {
    if (!prepare_now) return;
    prepare_image();
    update();
}

void COXStaticText::prepare_image() {
    const QFont font = desktop::font_from_log_font(log_font_);
    const QFontMetricsF m(font);
    const int a = angle();
    const double rad = a * kPiBox / 180.0;
    // Ellipsis: characters are dropped until the text fits.
    display_text_ = full_text_;
    if (ellipsis_ != kEllipsisNone) {
        const double available = width() - std::sin(rad) * width() / 4.0;
        const size_t n = full_text_.size();
        auto wide = [&](const std::u16string& s) {
            return m.horizontalAdvance(QString::fromUtf16(s.data(), qsizetype(s.size())));
        };
        for (size_t dropped = 1; dropped <= n && wide(display_text_) >= available; ++dropped) {
            const size_t keep = n - dropped;
            if (ellipsis_ == kEllipsisStart)
                display_text_ = u"..." + full_text_.substr(n - keep);
            else if (ellipsis_ == kEllipsisEnd)
                display_text_ = full_text_.substr(0, keep) + u"...";
            else
                display_text_ = full_text_.substr(0, keep / 2) + u"..." +
                                full_text_.substr(n - (keep - keep / 2));
        }
    }
    const QString text = QString::fromUtf16(display_text_.data(), qsizetype(display_text_.size()));
    const double cx = m.horizontalAdvance(text), cy = m.height();
    const double c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
    int w = int(c * cx + 0.5) + int(s * cy + 0.5) + margin_l_ + margin_r_ + shadow_depth_;
    int h = int(s * cx + 0.5) + int(c * cy + 0.5) + margin_t_ + margin_b_ + shadow_depth_;
    w = std::max(w, 1);
    h = std::max(h, 1);
    image_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    image_.fill(background_ == kNoColour ? QColor(Qt::transparent)
                                         : desktop::colour_from_ref(background_));
    QPainter p(&image_);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    const double hh = (m.ascent() - m.descent()) / 2.0;
    const QPointF centre((margin_l_ + (w - margin_r_ - shadow_depth_)) / 2.0,
                         (margin_t_ + (h - margin_b_ - shadow_depth_)) / 2.0);
    auto draw_at = [&](QPointF at, const QColor& colour) {
        p.save();
        p.translate(at);
        p.rotate(-a);
        p.setPen(colour);
        p.drawText(QPointF(-cx / 2.0, hh), text);
        p.restore();
    };
    const QColor tc = desktop::colour_from_ref(text_colour_);
    const QColor shade(tc.red() / 2, tc.green() / 2, tc.blue() / 2);
    for (int i = shadow_depth_; i >= 1; --i) draw_at(centre + QPointF(i, i), shade);
    if (raised_) {
        const QColor hi = desktop::colour_from_ref(sunken_ ? shadow_colour_ : highlight_);
        const QColor lo = desktop::colour_from_ref(sunken_ ? highlight_ : shadow_colour_);
        draw_at(centre + QPointF(-1, -1), hi);
        draw_at(centre + QPointF(1, 1), lo);
    }
    draw_at(centre, tc);
    p.end();
    place_by_alignment();
    compute_steps();
}

void COXStaticText::place_by_alignment() {
    const int w = image_.width(), h = image_.height();
    switch (horizontal_) {
        case kLeft:
            x_ = w / 2;
            break;
        case kRight:
            x_ = width() - w / 2 - 1;
            break;
        default:
            x_ = width() / 2;
            break;
    }
    switch (vertical_) {
        case kTop:
            y_ = h / 2;
            break;
        case kBottom:
            y_ = height() - h / 2 - 1;
            break;
        default:
            y_ = height() / 2;
            break;
    }
}

void COXStaticText::compute_steps() {
    const double theta = direction_ * kPiScroll / 180.0;
    dx_ = std::cos(theta) * step_;
    dy_ = -std::sin(theta) * step_;
    const double W = offset_x_ + std::max(image_.width(), width());
    const double H = offset_y_ + std::max(image_.height(), height());
    if (W <= 0 || H <= 0) {
        wx_ = wy_ = 0;
        return;
    }
    const double alpha = std::atan(H / W) * 180.0 / kPiScroll;
    const double t = direction_;
    const double tn = std::tan(theta), tb = std::tan(kPiScroll - theta);
    if (t <= alpha) {
        wx_ = -W, wy_ = tn * W;
    } else if (t <= 90) {
        wx_ = -H / tn, wy_ = H;
    } else if (t <= 180 - alpha) {
        wx_ = H / tb, wy_ = H;
    } else if (t <= 180) {
        wx_ = W, wy_ = tb * W;
    } else if (t <= 180 + alpha) {
        wx_ = W, wy_ = -tn * W;
    } else if (t <= 270) {
        wx_ = H / tn, wy_ = -H;
    } else if (t <= 360 - alpha) {
        wx_ = -H / tb, wy_ = -H;
    } else {
        wx_ = -W, wy_ = -tb * W;
    }
}

void COXStaticText::VB() {
    const double ox = x_, oy = y_;
    x_ += dx_;
    y_ += dy_;
    if (x_ == ox && y_ == oy) return;
    const QRectF r(offset_x_, offset_y_, width(), height());
    const double hw = image_.width() / 2.0, hh = image_.height() / 2.0;
    auto outside = [&](double x, double y) {
        return x - hw >= r.right() || x + hw < r.left() || y - hh >= r.bottom() || y + hh < r.top();
    };
    if (outside(x_, y_)) {
        x_ += wx_;
        y_ += wy_;
        if (outside(x_, y_)) {
            x_ -= wx_;
            y_ -= wy_;
        }
    }
    update();
}

void COXStaticText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (scrolling_) SetScrolling(true);
    RequestRedraw(true);
}

void COXStaticText::paintEvent(QPaintEvent*) {
    ++repaints_;
    QPainter p(this);
    if (background_ != kNoColour) p.fillRect(rect(), desktop::colour_from_ref(background_));
    if (!image_.isNull()) {
        const QPoint at(int(std::floor(x_ - image_.width() / 2.0 + 0.5)),
                        int(std::floor(y_ - image_.height() / 2.0 + 0.5)));
        p.drawImage(at, image_);
        // The part that leaves on one side enters on the other.
        const QRect widened = rect().adjusted(-offset_x_, -offset_y_, offset_x_, offset_y_);
        const QRect box(at, image_.size());
        if (!widened.contains(box, true) && (wx_ != 0 || wy_ != 0) && scrolling_)
            p.drawImage(at + QPoint(int(std::lround(wx_)), int(std::lround(wy_))), image_);
    }
    if (dotted_frame_) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
