// Conversion between the record code page (Windows-1252) and UTF-16 (see
// text_convert.h).
#include "desktop/text_convert.h"

#include "foundation/code_page.h"

namespace desktop {

std::u16string ansi_to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char ch : text) {
        const unsigned char b = static_cast<unsigned char>(ch);
        // An empty byte of the code page stays the C1 control of its number,
        // as Windows reads it.
        const char32_t c = cp1252_to_unicode(b);
        out.push_back(c ? char16_t(c) : char16_t(b));
    }
    return out;
}

std::string utf16_to_ansi(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t u : text) {
        int b = unicode_to_cp1252(u);
        if (b < 0 && u >= 0x80 && u <= 0x9F && !cp1252_to_unicode(static_cast<unsigned char>(u)))
            b = u;  // the C1 control of an empty byte, back to its byte
        out.push_back(b < 0 ? '?' : char(b));
    }
    return out;
}

size_t u16_length(const char16_t* text, size_t max) {
    size_t n = 0;
    if (!text) return 0;
    while (n < max && text[n]) ++n;
    return n;
}

}  // namespace desktop
