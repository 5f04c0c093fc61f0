// The 144-byte settings record of the list sign and the pager windows, kept
// as the REG_BINARY value "Parameters" under the window's registry key: the
// list font, its colours and the window's placement, exactly as they stand
// in memory (little-endian, no header, no checksum).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class QFont;
class QWidget;

struct LOGFONTW {
    int32_t lfHeight;
    int32_t lfWidth;
    int32_t lfEscapement;
    int32_t lfOrientation;
    int32_t lfWeight;
    uint8_t lfItalic;
    uint8_t lfUnderline;
    uint8_t lfStrikeOut;
    uint8_t lfCharSet;
    uint8_t lfOutPrecision;
    uint8_t lfClipPrecision;
    uint8_t lfQuality;
    uint8_t lfPitchAndFamily;
    char16_t lfFaceName[32];
};
static_assert(sizeof(LOGFONTW) == 92);
static_assert(offsetof(LOGFONTW, lfItalic) == 20);
static_assert(offsetof(LOGFONTW, lfFaceName) == 28);

struct WINDOWPLACEMENT {
    uint32_t length;
    uint32_t flags;
    uint32_t showCmd;
    int32_t ptMinPosition[2];
    int32_t ptMaxPosition[2];
    int32_t rcNormalPosition[4];  // left, top, right, bottom
};
static_assert(sizeof(WINDOWPLACEMENT) == 44);

struct SignWindowSettings {
    LOGFONTW font;
    uint32_t text_color;        // COLORREF 0x00BBGGRR
    uint32_t background_color;  // COLORREF
    WINDOWPLACEMENT placement;
};
static_assert(sizeof(SignWindowSettings) == 144);
static_assert(offsetof(SignWindowSettings, text_color) == 92);
static_assert(offsetof(SignWindowSettings, background_color) == 96);
static_assert(offsetof(SignWindowSettings, placement) == 100);

// The record as bytes, and back; false for any length but 144.
std::string settings_to_bytes(const SignWindowSettings& s);
bool settings_from_bytes(std::string_view bytes, SignWindowSettings* s);

// A font in the record's form (96 dots per inch: height = -points * 96 / 72) and back.
LOGFONTW logfont_from_qfont(const QFont& f);
QFont qfont_from_logfont(const LOGFONTW& lf);
// The placement of a window as it stands, with the given show command.
WINDOWPLACEMENT placement_of(const QWidget* w, uint32_t show_command);
// Moves the window onto the placement's normal rectangle (it stays hidden).
void apply_placement(QWidget* w, const WINDOWPLACEMENT& p);
