// Windows-1252, the suite's character set (see code_page.h).
#include "foundation/code_page.h"

#include <cstdio>

namespace {

// The characters of the bytes 0x80 to 0x9F; 0 where the code page has none.
constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The nearest ASCII of each byte from 0x80 on, in the order of the bytes.
// clang-format off
constexpr const char* kNearest[128] = {
    "EUR", "?",   ",",   "f",   "\"",  "...", "+",   "+",    // 0x80
    "^",   "%",   "S",   "<",   "OE",  "?",   "Z",   "?",    // 0x88
    "?",   "'",   "'",   "\"",  "\"",  "*",   "-",   "-",    // 0x90
    "~",   "TM",  "s",   ">",   "oe",  "?",   "z",   "Y",    // 0x98
    " ",   "!",   "c",   "L",   "$",   "Y",   "|",   "S",    // 0xA0
    "\"",  "(C)", "a",   "<<",  "-",   "-",   "(R)", "-",    // 0xA8
    "o",   "+/-", "2",   "3",   "'",   "u",   "P",   ".",    // 0xB0
    ",",   "1",   "o",   ">>",  "1/4", "1/2", "3/4", "?",    // 0xB8
    "A",   "A",   "A",   "A",   "A",   "A",   "AE",  "C",    // 0xC0
    "E",   "E",   "E",   "E",   "I",   "I",   "I",   "I",    // 0xC8
    "D",   "N",   "O",   "O",   "O",   "O",   "O",   "x",    // 0xD0
    "O",   "U",   "U",   "U",   "U",   "Y",   "TH",  "ss",   // 0xD8
    "a",   "a",   "a",   "a",   "a",   "a",   "ae",  "c",    // 0xE0
    "e",   "e",   "e",   "e",   "i",   "i",   "i",   "i",    // 0xE8
    "d",   "n",   "o",   "o",   "o",   "o",   "o",   "/",    // 0xF0
    "o",   "u",   "u",   "u",   "u",   "y",   "th",  "y",    // 0xF8
};
// clang-format on

// Reads one UTF-8 character at `at`; the number of bytes it takes, 0 when
// the bytes there are no UTF-8 character.
size_t utf8_character(std::string_view s, size_t at, char32_t* c) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(at);
    size_t n = 0;
    char32_t value = 0, least = 0;
    if (b < 0x80) {
        *c = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, value = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, value = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, value = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (at + n > s.size()) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are no characters.
    if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
    *c = value;
    return n;
}

}  // namespace

char32_t cp1252_to_unicode(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : char32_t(byte);
}

int unicode_to_cp1252(char32_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return int(character);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] && kHigh[i] == character) return 0x80 + i;
    return -1;
}

bool utf8_to_cp1252(std::string_view utf8, std::string* out, std::string* error) {
    out->clear();
    std::string converted;
    size_t position = 1;
    for (size_t at = 0; at < utf8.size(); ++position) {
        char32_t c = 0;
        const size_t n = utf8_character(utf8, at, &c);
        if (n == 0) {
            *error = "the text is not UTF-8 at character " + std::to_string(position);
            return false;
        }
        const int byte = unicode_to_cp1252(c);
        if (byte < 0) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
            *error = "character " + std::to_string(position) + " ('" +
                     std::string(utf8.substr(at, n)) + "', " + code +
                     ") is not one of Windows-1252, the character set of the records";
            return false;
        }
        converted += char(byte);
        at += n;
    }
    *out = std::move(converted);
    return true;
}

std::string cp1252_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        char32_t c = cp1252_to_unicode(static_cast<unsigned char>(ch));
        if (c == 0 && ch != 0) c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

const char* cp1252_nearest_ascii(unsigned char byte) {
    return byte >= 0x80 ? kNearest[byte - 0x80] : nullptr;
}
