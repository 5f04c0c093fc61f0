// Font, placement and colour records as the sign windows store them in the
// registry, and their conversion to and from Qt's own types.
#pragma once

#include <cstddef>
#include <cstdint>

class QFont;
class QColor;
class QWidget;

// A font as the registry records keep it (92 bytes, little-endian).
struct LOGFONTW {
    int32_t lfHeight;  // negative: character height in pixels
    int32_t lfWidth;
    int32_t lfEscapement;  // tenths of a degree
    int32_t lfOrientation;
    int32_t lfWeight;  // 400 normal, 700 bold
    uint8_t lfItalic;
    uint8_t lfUnderline;
    uint8_t lfStrikeOut;
    uint8_t lfCharSet;
    uint8_t lfOutPrecision;
    uint8_t lfClipPrecision;
    uint8_t lfQuality;
    uint8_t lfPitchAndFamily;
    char16_t lfFaceName[32];  // NUL-terminated
};
static_assert(sizeof(LOGFONTW) == 92);
static_assert(offsetof(LOGFONTW, lfItalic) == 20);
static_assert(offsetof(LOGFONTW, lfFaceName) == 28);

// A window's place on the desktop (44 bytes).
struct WINDOWPLACEMENT {
    uint32_t length;  // 44
    uint32_t flags;
    uint32_t showCmd;  // 0 hidden
    int32_t min_x, min_y;
    int32_t max_x, max_y;
    int32_t left, top, right, bottom;  // the normal rectangle
};
static_assert(sizeof(WINDOWPLACEMENT) == 44);
static_assert(offsetof(WINDOWPLACEMENT, left) == 28);

namespace desktop {

// Logical pixels per inch of the point fonts (the usual screen setting).
inline constexpr int kFontDpi = 96;

// A point font: face and size in tenths of a point. False when no font can be
// made of them (empty face, size not in 1..10000 tenths).
bool make_point_font(const char16_t* face, int tenths, LOGFONTW* out);
// The same from a NUL-terminated face of at most 31 units (longer is cut).
LOGFONTW point_font(const char16_t* face, int tenths);

QFont font_from_log_font(const LOGFONTW& lf);
LOGFONTW log_font_from_font(const QFont& font);

// COLORREF (0x00BBGGRR) and back; the top byte is ignored.
QColor colour_from_ref(uint32_t ref);
uint32_t ref_from_colour(const QColor& colour);

// The window's placement with the given show command, and its restoring
// (the normal rectangle only, brought onto the primary screen when no
// screen shows any of it; the window's visibility is left alone).
WINDOWPLACEMENT placement_of(const QWidget* window, uint32_t show_command);
void restore_placement(QWidget* window, const WINDOWPLACEMENT& p);

}  // namespace desktop
