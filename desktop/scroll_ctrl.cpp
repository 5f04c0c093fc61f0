// The scrolling sign's ticker and its timer (see scroll_ctrl.h): the
// periodic timer, then the control that cuts the text into pieces, moves
// them with the clock seam on every tick and paints them.
#include "desktop/scroll_ctrl.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>
#include <QTimer>
#include <algorithm>

#include "platform/clock.h"

CMMTimers::CMMTimers() = default;
CMMTimers::~CMMTimers() = default;

unsigned CMMTimers::startTimer(unsigned period_ms) {
    if (period_ms == 0) return 0;
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { timer_tick(); });
    }
    timer_->start(int(period_ms));
    return timer_->isActive() ? 1u : 0u;
}

bool CMMTimers::stopTimer() {
    if (!timer_ || !timer_->isActive()) return false;
    timer_->stop();
    return true;
}

bool CMMTimers::timer_running() const {
    return timer_ && timer_->isActive();
}

// A run of the text drawn as one piece: the ticker draws only the pieces that
// lie (partly) inside the control.
struct CScrollCtrl::Piece {
    int start;
    int length;
    double x;
    double width;
    QStaticText text;
};

namespace {

// Units per drawn piece: small enough that little is drawn outside the
// control, large enough that a frame draws few pieces.
constexpr int kPieceUnits = 8;

bool is_high_surrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

}  // namespace

CScrollCtrl::CScrollCtrl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    log_font_ = desktop::point_font(u"Arial", 720);
    font_ = new QFont(desktop::font_from_log_font(log_font_));
    rebuild_pieces();
}

CScrollCtrl::~CScrollCtrl() {
    stopTimer();
    delete font_;
}

void CScrollCtrl::SetScrollText(std::u16string_view text) {
    size_t n = std::min<size_t>(text.size(), kMaxTextUnits);
    // A text cut after the first half of a surrogate pair would end in a lone
    // half: drop it too.
    if (n < text.size() && n > 0 && is_high_surrogate(text[n - 1])) --n;
    text_.assign(text.substr(0, n));
    rebuild_pieces();
    x_ = 0;  // the new text shows at once, from the left edge
    last_tick_ms_ = platform::clock_monotonic_ms();
    update();
}

void CScrollCtrl::Start() {
    last_tick_ms_ = platform::clock_monotonic_ms();
    running_ = true;
    CMMTimers::startTimer(kRefreshMs);
}

void CScrollCtrl::Stop() {
    running_ = false;
    stopTimer();
}

void CScrollCtrl::SetSpeed(int speed) {
    speed_ = speed;
}

void CScrollCtrl::SetTextColor(uint32_t colour) {
    text_colour_ = colour & 0xFFFFFF;
    update();
}

void CScrollCtrl::SetBackgroundColor(uint32_t colour) {
    background_colour_ = colour & 0xFFFFFF;
    update();
}

void CScrollCtrl::SetLogFont(const LOGFONTW& lf) {
    log_font_ = lf;
    *font_ = desktop::font_from_log_font(lf);
    rebuild_pieces();
    update();
}

QSize CScrollCtrl::GetAvgCharSize() const {
    QFontMetrics m(*font_);
    return QSize(m.averageCharWidth(), m.height());
}

QSize CScrollCtrl::GetTextSize() const {
    return QSize(int(text_width_ + 0.5), int(ascent_ + descent_ + 0.5));
}

void CScrollCtrl::rebuild_pieces() {
    pieces_.clear();
    QFontMetricsF m(*font_);
    ascent_ = m.ascent();
    descent_ = m.descent();
    double x = 0;
    const int n = int(text_.size());
    for (int i = 0; i < n;) {
        int len = std::min(kPieceUnits, n - i);
        if (i + len < n && is_high_surrogate(text_[size_t(i + len - 1)])) ++len;
        const QString s = QString::fromUtf16(text_.data() + i, len);
        Piece p{i, len, x, m.horizontalAdvance(s), QStaticText(s)};
        p.text.setTextFormat(Qt::PlainText);
        p.text.setPerformanceHint(QStaticText::AggressiveCaching);
        p.text.prepare(QTransform(), *font_);
        x += p.width;
        pieces_.push_back(std::move(p));
        i += len;
    }
    text_width_ = x;
}

void CScrollCtrl::VB() {
    const int64_t now = platform::clock_monotonic_ms();
    int64_t dt = now - last_tick_ms_;
    last_tick_ms_ = now;
    if (!running_ || speed_ <= 0 || text_.empty()) return;
    // A stall (the machine suspended, a debugger) moves the text on by at most
    // a quarter of a second, not by the whole pause.
    dt = std::clamp<int64_t>(dt, 0, 250);
    if (dt == 0) return;
    x_ -= double(speed_) * 60.0 * double(dt) / 1000.0;
    // Once the whole text has left on the left it enters again on the right.
    if (x_ + text_width_ < 0) {
        const double cycle = text_width_ + width();
        while (x_ + text_width_ < 0) x_ += cycle;
    }
    update();
}

void CScrollCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update();
}

void CScrollCtrl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), desktop::colour_from_ref(background_colour_));
    painter.setFont(*font_);
    painter.setPen(desktop::colour_from_ref(text_colour_));
    const double x0 = text_x();
    const double top = (height() - (ascent_ + descent_)) / 2.0;
    const double left = event->rect().left(), right = event->rect().right() + 1;
    // The first piece whose right end reaches into the control.
    auto it = std::lower_bound(pieces_.begin(), pieces_.end(), left - x0,
                               [](const Piece& p, double v) { return p.x + p.width < v; });
    int units = 0;
    for (; it != pieces_.end() && x0 + it->x < right; ++it) {
        painter.drawStaticText(QPointF(x0 + it->x, top), it->text);
        units += it->length;
    }
    last_units_drawn_ = units;
    ++frames_drawn_;
    painter.end();
    RenderDoneCallback();
}
