// Conversion between the 8-bit texts of records and the wire (Windows-1252)
// and the UTF-16 texts of the windows.
#pragma once

#include <string>
#include <string_view>

namespace desktop {

std::u16string ansi_to_utf16(std::string_view text);
// Characters without a Windows-1252 byte become '?'.
std::string utf16_to_ansi(std::u16string_view text);
// Length of a NUL-terminated UTF-16 text, at most max units.
size_t u16_length(const char16_t* text, size_t max);

}  // namespace desktop
