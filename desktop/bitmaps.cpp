// The client's pictures drawn in code (see bitmaps.h): the drawing helpers,
// the logo and the new-page picture, the small glyphs, and the look-up by
// resource number with the program icon.
#include "desktop/bitmaps.h"

#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap blank(int w, int h) {
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    return p;
}

// The logo: a dark blue band with the company's name and a small sign.
QPixmap logo() {
    QPixmap p(400, 80);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, 80);
    bg.setColorAt(0, QColor(0x1f, 0x3b, 0x73));
    bg.setColorAt(1, QColor(0x0b, 0x1a, 0x3a));
    g.fillRect(p.rect(), bg);
    // The sign: a black board with three amber rows of dots.
    g.setBrush(QColor(20, 20, 20));
    g.setPen(QPen(QColor(200, 200, 200), 2));
    g.drawRoundedRect(QRectF(14, 16, 84, 48), 5, 5);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(255, 170, 0));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 9; ++col)
            if ((row + col) % 3 != 2)
                g.drawEllipse(QPointF(24 + col * 8.5, 28 + row * 12), 2.6, 2.6);
    g.setPen(Qt::white);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(30);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRect(112, 8, 280, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("QUORVANE"));
    f.setPixelSize(15);
    f.setBold(false);
    g.setFont(f);
    g.setPen(QColor(0xc8, 0xd6, 0xf0));
    g.drawText(QRect(114, 46, 280, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Virtual Sign Control"));
    return p;
}

// A page: an envelope with a red dot.
QPixmap new_page() {
    QPixmap p = blank(48, 36);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::black, 2));
    g.setBrush(QColor(255, 250, 220));
    g.drawRect(QRectF(2, 6, 40, 26));
    g.drawPolyline(QPolygonF({QPointF(2, 6), QPointF(22, 22), QPointF(42, 6)}));
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::red);
    g.drawEllipse(QPointF(40, 8), 6, 6);
    return p;
}

QPixmap glyph(int id, bool dim) {
    QPixmap p = blank(16, 16);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor ink = dim ? QColor(150, 150, 150) : QColor(0, 0, 0);
    g.setPen(QPen(ink, 1.5));
    switch (id) {
        case 132:  // view new pages: a page with an arrow
            g.setBrush(dim ? QColor(230, 230, 230) : QColor(255, 255, 200));
            g.drawRect(QRectF(2.5, 1.5, 9, 12));
            g.setPen(QPen(dim ? ink : QColor(0, 120, 0), 2));
            g.drawLine(QPointF(8, 8), QPointF(14, 8));
            g.drawLine(QPointF(11, 5), QPointF(14, 8));
            g.drawLine(QPointF(11, 11), QPointF(14, 8));
            break;
        case 133:  // delete selected: a single cross
            g.setPen(QPen(dim ? ink : QColor(200, 0, 0), 2.5));
            g.drawLine(QPointF(4, 4), QPointF(12, 12));
            g.drawLine(QPointF(12, 4), QPointF(4, 12));
            break;
        case 134:  // delete all: a waste bin
            g.setBrush(dim ? QColor(220, 220, 220) : QColor(180, 180, 180));
            g.drawRect(QRectF(4, 4.5, 8, 10));
            g.drawLine(QPointF(2.5, 3.5), QPointF(13.5, 3.5));
            g.drawLine(QPointF(6.5, 1.5), QPointF(9.5, 1.5));
            break;
        case 237:  // the other kind of sign: a board with a line of lamps
            g.setBrush(QColor(20, 20, 20));
            g.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
            g.setPen(Qt::NoPen);
            g.setBrush(dim ? ink : QColor(255, 60, 0));
            for (int c = 0; c < 3; ++c) g.drawEllipse(QPointF(4.5 + c * 3.5, 8), 1.2, 1.2);
            break;
        case 143:  // properties: a sheet with lines
            g.setBrush(Qt::white);
            g.drawRect(QRectF(2.5, 1.5, 11, 13));
            for (int y = 5; y <= 11; y += 3) g.drawLine(QPointF(4.5, y), QPointF(11.5, y));
            break;
        case 144:  // name resolution off: a hollow circle
            g.setPen(QPen(QColor(160, 0, 0), 2));
            g.drawEllipse(QPointF(8, 8), 5, 5);
            break;
        case 145:  // name resolution on: a check mark
            g.setPen(QPen(QColor(0, 140, 0), 2.5));
            g.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
            break;
        case 111:  // colour picker: three colour squares
            g.setPen(Qt::NoPen);
            g.fillRect(QRectF(1, 1, 7, 7), Qt::red);
            g.fillRect(QRectF(8, 1, 7, 7), Qt::green);
            g.fillRect(QRectF(1, 8, 14, 7), Qt::blue);
            break;
        case 113: {  // font picker: a letter
            QFont f(QStringLiteral("Arial"));
            f.setPixelSize(14);
            f.setBold(true);
            g.setFont(f);
            g.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("A"));
            break;
        }
        default:
            return QPixmap();
    }
    return p;
}

}  // namespace

QPixmap desktop_bitmap(int id) {
    switch (id) {
        case 135:
            return logo();
        case 236:
            return new_page();
        case 224:
            return glyph(132, true);
        case 227:
            return glyph(133, true);
        case 226:
            return glyph(134, true);
        case 14: {
            QPixmap p = blank(32, 32);
            QPainter g(&p);
            g.setRenderHint(QPainter::Antialiasing);
            g.setBrush(QColor(20, 20, 20));
            g.setPen(QPen(QColor(0x1f, 0x3b, 0x73), 2));
            g.drawRoundedRect(QRectF(2, 6, 28, 20), 3, 3);
            g.setPen(Qt::NoPen);
            g.setBrush(QColor(255, 170, 0));
            for (int c = 0; c < 4; ++c) g.drawEllipse(QPointF(8 + c * 5.5, 16), 2, 2);
            return p;
        }
        default:
            return glyph(id, false);
    }
}

QIcon desktop_icon() {
    return QIcon(desktop_bitmap(14));
}
