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

// The characters that show nothing: the blank and the no-break space (the
// only two of the records' Windows-1252), the other spaces of Unicode's
// separator class, and the zero-width ones a text can be padded with.
struct CodeRange {
    uint32_t first, last;
};
constexpr CodeRange kSpaces[] = {
    {0x0020, 0x0020},  // space
    {0x00A0, 0x00A0},  // no-break space
    {0x1680, 0x1680},  // ogham space mark
    {0x180E, 0x180E},  // mongolian vowel separator
    {0x2000, 0x200B},  // en quad to zero-width space
    {0x2028, 0x2029},  // line and paragraph separators
    {0x202F, 0x202F},  // narrow no-break space
    {0x205F, 0x2060},  // medium mathematical space, word joiner
    {0x3000, 0x3000},  // ideographic space
    {0xFEFF, 0xFEFF},  // zero-width no-break space
};

bool is_space(uint32_t c) {
    for (const CodeRange& r : kSpaces)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

}  // namespace

bool operator_text_blank(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        const size_t n = decode(text, i, &code);
        if (n == 0 || !is_space(code)) return false;
        i += n;
    }
    return true;
}

std::string operator_name_problem(std::string_view name) {
    if (!name.empty() && name[0] == '-') return "begins with '-'";
    if (const std::string problem = operator_text_problem(name); !problem.empty()) return problem;
    if (operator_text_blank(name)) return "is blank";
    return "";
}

std::string operator_text_shown(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        const size_t n = decode(text, i, &code);
        if (n > 0 && !is_control(code)) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        // A control by its code; a byte of no character by itself.
        if (n == 0) code = static_cast<unsigned char>(text[i]);
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(code));
        out += escaped;
        i += n > 0 ? n : 1;
    }
    return out;
}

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
