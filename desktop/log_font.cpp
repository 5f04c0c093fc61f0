// The stored font, colour and placement records of the sign windows (see
// log_font.h) and their conversion to and from Qt's types.
#include "desktop/log_font.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <cstring>

namespace desktop {

bool make_point_font(const char16_t* face, int tenths, LOGFONTW* out) {
    if (!face || !face[0] || tenths <= 0 || tenths > 10000) return false;
    LOGFONTW lf{};
    // Height in pixels of tenths of a point at the screen's pixels per inch,
    // rounded, negative as the character height.
    lf.lfHeight = -((tenths * kFontDpi + 360) / 720);
    if (lf.lfHeight == 0) lf.lfHeight = -1;
    lf.lfWeight = 400;
    lf.lfCharSet = 1;  // default character set
    size_t n = 0;
    while (n < 31 && face[n]) {
        lf.lfFaceName[n] = face[n];
        ++n;
    }
    *out = lf;
    return true;
}

LOGFONTW point_font(const char16_t* face, int tenths) {
    LOGFONTW lf{};
    if (!make_point_font(face, tenths, &lf)) make_point_font(u"Arial", 480, &lf);
    return lf;
}

QFont font_from_log_font(const LOGFONTW& lf) {
    size_t n = 0;
    while (n < 32 && lf.lfFaceName[n]) ++n;
    QFont f;
    if (n) f.setFamily(QString::fromUtf16(lf.lfFaceName, qsizetype(n)));
    int px = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    f.setPixelSize(px > 0 ? px : 16);
    f.setWeight(lf.lfWeight >= 700 ? QFont::Bold : QFont::Normal);
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

LOGFONTW log_font_from_font(const QFont& font) {
    LOGFONTW lf{};
    int px = font.pixelSize();
    if (px <= 0) px = int(font.pointSizeF() * kFontDpi / 72.0 + 0.5);
    lf.lfHeight = -px;
    lf.lfWeight = font.weight() >= QFont::Bold ? 700 : 400;
    lf.lfItalic = font.italic();
    lf.lfUnderline = font.underline();
    lf.lfStrikeOut = font.strikeOut();
    lf.lfCharSet = 1;
    const QString face = font.family();
    const qsizetype n = std::min<qsizetype>(face.size(), 31);
    std::memcpy(lf.lfFaceName, face.utf16(), size_t(n) * sizeof(char16_t));
    return lf;
}

QColor colour_from_ref(uint32_t ref) {
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

uint32_t ref_from_colour(const QColor& c) {
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

WINDOWPLACEMENT placement_of(const QWidget* window, uint32_t show_command) {
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    p.showCmd = show_command;
    p.min_x = p.min_y = p.max_x = p.max_y = -1;
    const QRect r = window->geometry();
    p.left = r.left();
    p.top = r.top();
    p.right = r.left() + r.width();
    p.bottom = r.top() + r.height();
    return p;
}

void restore_placement(QWidget* window, const WINDOWPLACEMENT& p) {
    const int w = p.right - p.left, h = p.bottom - p.top;
    // A rectangle that makes no sense (a damaged or foreign record) keeps the
    // window where it is.
    if (w <= 0 || h <= 0 || w > 20000 || h > 20000) return;
    QRect placed(p.left, p.top, w, h);
    // A rectangle that no screen shows any part of (saved on a monitor that
    // has gone since: unplugged, a laptop undocked) is brought onto the
    // primary screen, as the window system of the records' origin does with
    // such a placement: a sign shown there would show its alerts to nobody.
    // It goes to the middle, where a first start puts a sign, with room
    // round it for the window to grow to its text.
    bool on_a_screen = false;
    for (const QScreen* s : QGuiApplication::screens())
        on_a_screen = on_a_screen || s->availableGeometry().intersects(placed);
    if (!on_a_screen) {
        if (const QScreen* s = QGuiApplication::primaryScreen()) {
            const QRect room = s->availableGeometry();
            placed.setSize(placed.size().boundedTo(room.size()));
            placed.moveCenter(room.center());
        }
    }
    window->setGeometry(placed);
}

}  // namespace desktop
