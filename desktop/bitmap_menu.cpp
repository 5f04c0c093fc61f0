// The bitmap popup menu (see bitmap_menu.h).
//
// Divisions, in order: mnemonic helpers; building the items; placing and
// showing the menu; closing it and sending the chosen command; highlight,
// press and the keyboard.
//
// Rule: the menu lives on the GUI thread and reaches its owner only by the
// messages bitmap_menu.h lists, posted or sent in the order the system's own
// menus use.
#include "desktop/bitmap_menu.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

#include "desktop/bitmaps.h"

namespace {
constexpr int kMargin = 3;  // 6 pixels each way around the buttons
constexpr int kSeparatorHeight = 8;
constexpr unsigned kMfPopup = 0x10;
constexpr unsigned kMfGrayed = 0x01;

QChar key_letter(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return QChar();
}

QString shown_text(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}
}  // namespace

struct CBmpMenu::Window : public QWidget {
    explicit Window(CBmpMenu* m)
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          menu(m) {
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        font = QApplication::font("QMenu");
    }

    int row_height(const BmpMenuItem& it) const {
        if (it.separator) return kSeparatorHeight;
        return std::max(menu->button_h_, QFontMetrics(font).height()) + 6;
    }
    QRect row_rect(int index) const {
        int y = kMargin;
        for (int i = 0; i < index; ++i) y += row_height(menu->items_[size_t(i)]);
        return QRect(menu->strip_w_ + kMargin, y, width() - menu->strip_w_ - 2 * kMargin,
                     row_height(menu->items_[size_t(index)]));
    }
    int row_at(QPoint p) const {
        for (int i = 0; i < int(menu->items_.size()); ++i)
            if (row_rect(i).contains(p)) return i;
        return -1;
    }
    QSize wanted() const {
        const QFontMetrics fm(font);
        int w = 0, h = 0;
        for (const BmpMenuItem& it : menu->items_) {
            w = std::max(w, fm.horizontalAdvance(shown_text(it.text)));
            h += row_height(it);
        }
        // Uniform buttons: picture, text, and room for the submenu arrow.
        w += menu->button_w_ + menu->button_h_ + 24;
        // A title written up the strip needs the height to show whole.
        if (menu->strip_.isNull() && menu->strip_w_ > 0 && !menu->title_.isEmpty()) {
            QFont tf = font;
            tf.setBold(true);
            h = std::max(h, QFontMetrics(tf).horizontalAdvance(menu->title_) + 12 - 2 * kMargin);
        }
        return QSize(w + 2 * kMargin + menu->strip_w_, h + 2 * kMargin);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter g(this);
        const QPalette& pal = palette();
        g.fillRect(rect(), pal.color(QPalette::Light));
        const QRect strip(0, 0, menu->strip_w_, height());
        if (menu->strip_w_ > 0) {
            if (!menu->strip_.isNull()) {
                if (menu->stretch_)
                    g.drawPixmap(strip, menu->strip_);
                else
                    g.drawTiledPixmap(strip, menu->strip_);
            } else {
                QLinearGradient grad(0, 0, 0, height());
                grad.setColorAt(0, QColor(0x1f, 0x3b, 0x73));
                grad.setColorAt(1, QColor(0x5b, 0x7b, 0xb8));
                g.fillRect(strip, grad);
                if (!menu->title_.isEmpty()) {
                    g.save();
                    g.setPen(Qt::white);
                    QFont tf = font;
                    tf.setBold(true);
                    g.setFont(tf);
                    g.translate(0, height());
                    g.rotate(-90);
                    g.drawText(QRect(6, 0, height() - 12, menu->strip_w_),
                               Qt::AlignLeft | Qt::AlignVCenter, menu->title_);
                    g.restore();
                }
            }
        }
        g.setFont(font);
        for (int i = 0; i < int(menu->items_.size()); ++i) {
            const BmpMenuItem& it = menu->items_[size_t(i)];
            const QRect r = row_rect(i);
            if (it.separator) {
                const int y = r.center().y();
                g.setPen(pal.color(QPalette::Mid));
                g.drawLine(r.left() + 2, y, r.right() - 2, y);
                g.setPen(pal.color(QPalette::Light));
                g.drawLine(r.left() + 2, y + 1, r.right() - 2, y + 1);
                continue;
            }
            const bool selected = i == menu->highlight_ && it.enabled;
            if (selected) g.fillRect(r, pal.color(QPalette::Highlight));
            const QRect pic(r.left() + 2, r.top() + (r.height() - menu->button_h_) / 2,
                            menu->button_w_, menu->button_h_);
            if (!it.bitmap.isNull()) {
                if (it.enabled) {
                    g.drawPixmap(pic, it.bitmap);
                } else {
                    g.setOpacity(0.4);
                    g.drawPixmap(pic, it.bitmap);
                    g.setOpacity(1);
                }
            } else if (it.checked) {
                g.setPen(QPen(
                    selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text),
                    2));
                g.drawPolyline(QPolygon({pic.topLeft() + QPoint(2, pic.height() / 2),
                                         pic.topLeft() + QPoint(pic.width() / 3, pic.height() - 3),
                                         pic.topRight() + QPoint(-2, 3)}));
            }
            const QRect text_rect(pic.right() + 8, r.top(), r.width() - pic.width() - 24,
                                  r.height());
            const QString text = shown_text(it.text);
            if (!it.enabled) {
                // Grey with a one-pixel embossed shadow.
                g.setPen(pal.color(QPalette::Light));
                g.drawText(text_rect.translated(1, 1), Qt::AlignVCenter | Qt::AlignLeft, text);
                g.setPen(pal.color(QPalette::Disabled, QPalette::Text));
            } else {
                g.setPen(selected ? pal.color(QPalette::HighlightedText)
                                  : pal.color(QPalette::Text));
            }
            g.drawText(text_rect, Qt::AlignVCenter | Qt::AlignLeft, text);
            if (it.submenu) {
                const int x = r.right() - 10, y = r.center().y();
                g.setBrush(g.pen().color());
                g.drawPolygon(QPolygon({QPoint(x, y - 4), QPoint(x + 4, y), QPoint(x, y + 4)}));
            }
        }
        g.setPen(pal.color(QPalette::Dark));
        g.setBrush(Qt::NoBrush);
        g.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const int i = row_at(e->position().toPoint());
        if (i >= 0 && !menu->items_[size_t(i)].separator) {
            menu->Highlight(i);
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const int i = row_at(e->position().toPoint());
        if (i >= 0) menu->Press(i);
    }
    void keyPressEvent(QKeyEvent* e) override {
        const QString t = e->text();
        menu->HandleKey(e->key(), t.isEmpty() ? QChar() : t[0]);
        if (menu->window_) update();
    }
    void hideEvent(QHideEvent* e) override {
        QWidget::hideEvent(e);
        menu->closed_by_window();
    }

    CBmpMenu* menu;
    QFont font;
    QEventLoop* loop = nullptr;
};

CBmpMenu::CBmpMenu(int button_width, int button_height, int strip_width, bool bitmap_given,
                   const QPixmap& strip, bool stretch)
    : button_w_(button_width > 0 ? button_width : 16),
      button_h_(button_height > 0 ? button_height : 16),
      strip_w_(std::max(0, strip_width)),
      stretch_(stretch) {
    // A strip picture that is not a picture is ignored.
    if (bitmap_given && !strip.isNull()) strip_ = strip;
}

CBmpMenu::~CBmpMenu() {
    Close();
}

QWidget* CBmpMenu::window() const {
    return window_;
}

void CBmpMenu::AppendItem(unsigned id, const QString& text, int bitmap_id) {
    BmpMenuItem it;
    it.id = id;
    it.text = text;
    if (bitmap_id) it.bitmap = desktop_bitmap(bitmap_id);
    items_.push_back(std::move(it));
}

void CBmpMenu::AppendSeparator() {
    BmpMenuItem it;
    it.separator = true;
    items_.push_back(std::move(it));
}

void CBmpMenu::EnableItem(unsigned id, bool enabled) {
    for (BmpMenuItem& it : items_)
        if (!it.separator && it.id == id) it.enabled = enabled;
}

bool CBmpMenu::IsItemEnabled(unsigned id) const {
    for (const BmpMenuItem& it : items_)
        if (!it.separator && it.id == id) return it.enabled;
    return false;
}

QPoint CBmpMenu::Place(QSize size, const QRect& desk, QPoint at, const QRect* exclude) {
    const auto fits = [&](QPoint p) { return desk.contains(QRect(p, size)); };
    if (exclude) {
        const QPoint tries[4] = {
            QPoint(exclude->right() + 1, exclude->top()),                         // right, down
            QPoint(exclude->right() + 1, exclude->bottom() + 1 - size.height()),  // right, up
            QPoint(exclude->left() - size.width(), exclude->top()),               // left, down
            QPoint(exclude->left() - size.width(), exclude->bottom() + 1 - size.height())};
        for (const QPoint& p : tries)
            if (fits(p)) return p;
        return tries[0];
    }
    QPoint p = at;
    if (p.x() + size.width() > desk.right() + 1) p.setX(at.x() - size.width());
    if (p.y() + size.height() > desk.bottom() + 1) p.setY(at.y() - size.height());
    return p;
}

int CBmpMenu::FindMnemonic(const std::vector<BmpMenuItem>& items, int from, QChar ch,
                           int* matches) {
    const QChar want = ch.toLower();
    int first = -1, after = -1, n = 0;
    for (int i = 0; i < int(items.size()); ++i) {
        const BmpMenuItem& it = items[size_t(i)];
        if (it.separator || key_letter(it.text) != want || want.isNull()) continue;
        ++n;
        if (first < 0) first = i;
        if (after < 0 && i > from) after = i;
    }
    if (matches) *matches = n;
    return after >= 0 ? after : first;
}

int CBmpMenu::Show(unsigned flags, QPoint at, desktop::WindowRef owner, const QRect* exclude) {
    if (!owner.valid() || window_) return 0;
    owner_ = std::move(owner);
    flags_ = flags;
    chosen_ = 0;
    highlight_ = -1;
    done_ = false;
    owner_.send((flags & kSubmenu) ? kWmInitMenuPopup : kWmInitMenu, 0, 0);

    Window* w = new Window(this);
    window_ = w;
    const QSize size = w->wanted();
    w->resize(size);
    QRect desk(0, 0, 1 << 14, 1 << 14);
    if (QScreen* s = QGuiApplication::screenAt(at) ? QGuiApplication::screenAt(at)
                                                   : QGuiApplication::primaryScreen())
        desk = s->availableGeometry();
    w->move(Place(size, desk, at, exclude));
    w->show();
    w->setFocus();
    if (flags & kSelectFirst)
        for (int i = 0; i < int(items_.size()); ++i)
            if (!items_[size_t(i)].separator) {
                Highlight(i);
                break;
            }
    owner_.send(kWmEnterMenuLoop, 0, 0);
    if (!done_) {
        QEventLoop loop;
        w->loop = &loop;
        loop.exec();
        w->loop = nullptr;
    }
    window_ = nullptr;
    w->hide();
    w->deleteLater();
    return 1;
}

void CBmpMenu::closed_by_window() {
    if (!done_) finish();
}

void CBmpMenu::finish() {
    if (done_) return;
    done_ = true;
    if (open_sub_) open_sub_->Close();
    owner_.send(kWmExitMenuLoop, 0, 0);
    if (window_) {
        if (window_->loop) window_->loop->quit();
        window_->hide();
    }
    // A submenu hands the focus back to its parent.
    if (parent_ && parent_->window_) parent_->window_->setFocus();
}

void CBmpMenu::Close() {
    finish();
}

void CBmpMenu::Highlight(int index) {
    if (index == highlight_) return;
    highlight_ = index;
    if (index >= 0 && index < int(items_.size())) {
        const BmpMenuItem& it = items_[size_t(index)];
        const unsigned state = (it.submenu ? kMfPopup : 0) | (it.enabled ? 0 : kMfGrayed);
        owner_.send(kWmMenuSelect, uintptr_t(it.id & 0xFFFF) | uintptr_t(state) << 16, 0);
    }
    if (window_) window_->update();
}

bool CBmpMenu::Press(int index) {
    if (index < 0 || index >= int(items_.size())) return true;
    BmpMenuItem& it = items_[size_t(index)];
    if (it.separator || !it.enabled) return true;
    if (it.submenu) {
        std::shared_ptr<CBmpMenu> sub = it.submenu;  // kept alive while it runs
        QRect r;
        if (window_) {
            r = window_->row_rect(index);
            r.moveTopLeft(window_->mapToGlobal(r.topLeft()));
            r.translate(-strip_w_, 0);
        }
        sub->parent_ = this;
        open_sub_ = sub.get();
        sub->Show(flags_ | kSubmenu, r.topRight(), owner_, window_ ? &r : nullptr);
        open_sub_ = nullptr;
        sub->parent_ = nullptr;
        if (sub->chosen_) {
            chosen_ = sub->chosen_;
            finish();
            return false;
        }
        return true;
    }
    chosen_ = it.id;
    owner_.post(desktop::kWmCommand, it.id, 0);
    finish();
    return false;
}

bool CBmpMenu::HandleKey(int key, QChar ch) {
    const int n = int(items_.size());
    const auto step = [&](int dir) {
        for (int k = 1; k <= n; ++k) {
            const int i =
                ((highlight_ < 0 ? (dir > 0 ? -1 : n) : highlight_) + dir * k + 2 * n) % n;
            if (!items_[size_t(i)].separator) {
                Highlight(i);
                return;
            }
        }
    };
    switch (key) {
        case Qt::Key_Down:
            if (n) step(1);
            return true;
        case Qt::Key_Up:
            if (n) step(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return Press(highlight_);
        case Qt::Key_Right:
            if (highlight_ >= 0 && items_[size_t(highlight_)].submenu) return Press(highlight_);
            return true;
        case Qt::Key_Escape:
            finish();
            return false;
        case Qt::Key_Left:
            if (flags_ & kSubmenu) {
                finish();
                return false;
            }
            return true;
        default:
            break;
    }
    if (ch.isNull() || !ch.isPrint()) return true;
    int matches = 0;
    const int i = FindMnemonic(items_, highlight_, ch, &matches);
    if (matches == 1) {
        Highlight(i);
        return Press(i);
    }
    if (matches > 1) {
        Highlight(i);
        return true;
    }
    const intptr_t r =
        owner_.send(kWmMenuChar, uintptr_t(ch.unicode()) | uintptr_t(kMfPopup) << 16, 0);
    const unsigned action = unsigned(r >> 16) & 0xFFFF;
    if (action == 1) {
        finish();
        return false;
    }
    if (action == 2) {
        chosen_ = unsigned(r & 0xFFFF);
        owner_.post(desktop::kWmCommand, chosen_, 0);
        finish();
        return false;
    }
    return true;
}
