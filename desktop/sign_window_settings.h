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

#include "desktop/log_font.h"


struct SignWindowSettings {
    LOGFONTW font;
    uint32_t text_colour;        // COLORREF 0x00BBGGRR
    uint32_t background_colour;  // COLORREF
    WINDOWPLACEMENT placement;
};
static_assert(sizeof(SignWindowSettings) == 144);
static_assert(offsetof(SignWindowSettings, text_colour) == 92);
static_assert(offsetof(SignWindowSettings, background_colour) == 96);
static_assert(offsetof(SignWindowSettings, placement) == 100);

// The record as bytes, and back; false for any length but 144.
std::string settings_to_bytes(const SignWindowSettings& s);
bool settings_from_bytes(std::string_view bytes, SignWindowSettings* s);
