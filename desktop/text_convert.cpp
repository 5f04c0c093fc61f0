// Conversion between the record code page (Windows-1252) and UTF-16 (see
// text_convert.h).
#include "desktop/text_convert.h"

namespace desktop {
namespace {

// Windows-1252 bytes 0x80..0x9F; 0 where the code page has no character
// (those bytes map to the C1 control of the same number, as Windows does).
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::u16string ansi_to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char ch : text) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80])
            out.push_back(kHigh[b - 0x80]);
        else
            out.push_back(char16_t(b));
    }
    return out;
}

std::string utf16_to_ansi(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t u : text) {
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.push_back(char(u));
            continue;
        }
        char b = '?';
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == u || (!kHigh[i] && u == char16_t(0x80 + i))) b = char(0x80 + i);
        out.push_back(b);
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
