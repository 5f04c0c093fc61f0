#include "desktop/sign_window_settings.h"

#include <QFont>
#include <QWidget>
#include <algorithm>
#include <bit>
#include <cstring>

std::string settings_to_bytes(const SignWindowSettings& s) {
    // The host is little-endian, as the record is.
    static_assert(std::endian::native == std::endian::little);
    return std::string(reinterpret_cast<const char*>(&s), sizeof s);
}

bool settings_from_bytes(std::string_view bytes, SignWindowSettings* s) {
    if (bytes.size() != sizeof(SignWindowSettings)) return false;
    std::memcpy(s, bytes.data(), sizeof *s);
    return true;
}

LOGFONTW logfont_from_qfont(const QFont& f) {
    LOGFONTW lf{};
    const double points = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / 96.0;
    lf.lfHeight = -int32_t(points * 96.0 / 72.0 + 0.5);
    lf.lfWeight = f.bold() ? 700 : 400;
    lf.lfItalic = f.italic() ? 1 : 0;
    lf.lfUnderline = f.underline() ? 1 : 0;
    lf.lfStrikeOut = f.strikeOut() ? 1 : 0;
    const std::u16string face = f.family().left(31).toStdU16String();
    std::memcpy(lf.lfFaceName, face.data(), face.size() * sizeof(char16_t));
    return lf;
}

QFont qfont_from_logfont(const LOGFONTW& lf) {
    size_t n = 0;
    while (n < 32 && lf.lfFaceName[n]) ++n;
    QFont f(QString::fromStdU16String(std::u16string(lf.lfFaceName, n)));
    const int32_t h = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    // A height of 0 (or one that makes no sense) takes a plain size.
    if (h > 0 && h < 2000) f.setPointSize(std::max(1, int(h * 72.0 / 96.0 + 0.5)));
    f.setBold(lf.lfWeight >= 600);
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

WINDOWPLACEMENT placement_of(const QWidget* w, uint32_t show_command) {
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    p.showCmd = show_command;
    p.ptMinPosition[0] = p.ptMinPosition[1] = -1;
    p.ptMaxPosition[0] = p.ptMaxPosition[1] = -1;
    const QRect r = w->geometry();
    p.rcNormalPosition[0] = r.left();
    p.rcNormalPosition[1] = r.top();
    p.rcNormalPosition[2] = r.left() + r.width();
    p.rcNormalPosition[3] = r.top() + r.height();
    return p;
}

void apply_placement(QWidget* w, const WINDOWPLACEMENT& p) {
    const int width = p.rcNormalPosition[2] - p.rcNormalPosition[0];
    const int height = p.rcNormalPosition[3] - p.rcNormalPosition[1];
    // A rectangle that makes no sense leaves the window where it is.
    if (width < 50 || height < 50 || width > 10000 || height > 10000) return;
    w->setGeometry(p.rcNormalPosition[0], p.rcNormalPosition[1], width, height);
}
