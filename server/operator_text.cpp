// The check of the operator's free texts (see operator_text.h).
#include "server/operator_text.h"

#include <cstdio>

namespace {

bool is_control(uint32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

// The length of the UTF-8 sequence that starts at text[i] and its code
// point; 0 when the bytes there are no well-formed sequence (a stray
// continuation byte, one cut short, an overlong form, a surrogate, a code
// point past U+10FFFF).
size_t decode(std::string_view text, size_t i, uint32_t* code) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    size_t n;
    uint32_t c, least;
    if (b < 0x80) {
        *code = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        n = 2, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, c = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *code = c;
    return n;
}

}  // namespace

OperatorTextFault operator_text_fault(std::string_view text) {
    OperatorTextFault f;
    size_t character = 0;
    for (size_t i = 0; i < text.size();) {
        ++character;
        uint32_t code = 0;
        const size_t n = decode(text, i, &code);
        if (n == 0 || is_control(code)) {
            f.kind = n == 0 ? OperatorTextFault::Kind::not_utf8 : OperatorTextFault::Kind::control;
            f.character = character;
            f.byte = i + 1;
            f.code = n == 0 ? static_cast<unsigned char>(text[i]) : code;
            return f;
        }
        i += n;
    }
    return f;
}

std::string operator_text_problem(std::string_view text) {
    const OperatorTextFault f = operator_text_fault(text);
    char where[160];
    switch (f.kind) {
        case OperatorTextFault::Kind::none:
            return "";
        case OperatorTextFault::Kind::control:
            std::snprintf(where, sizeof where,
                          "holds a control character, U+%04X at character %zu (byte %zu)", f.code,
                          f.character, f.byte);
            return where;
        case OperatorTextFault::Kind::not_utf8:
            std::snprintf(where, sizeof where,
                          "is not valid UTF-8: byte %zu (0x%02X, character %zu) begins no "
                          "character",
                          f.byte, f.code, f.character);
            return where;
    }
    return "";
}
