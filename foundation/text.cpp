// Text conversion and decoding (see text.h).
//
// Divisions, in order: numbers; escapes and character sets; parsing (the
// attribute reader, option values and the date and time templates).
//
// Rule: results go only into the caller's buffers, bounded by their sizes
// (url_escape also gives a std::string).
#include "foundation/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/log.h"
#include "foundation/strings.h"

namespace {

inline bool is_hex(char c) {
    return hex_digit_value((unsigned char)c) < 16;
}
inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
inline bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

long hex_all_digits(const char* text) {
    unsigned long v = 0;
    for (; *text; ++text) {
        int d = hex_digit_value((unsigned char)*text);
        if (d < 16) v = v * 16 + unsigned(d);
    }
    return long(v);
}

bool hex_prefixed(const char* text) {
    if (text[0] == 'x' || text[0] == 'X') return true;
    return text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

}  // namespace

// ---------------------------------------------------------------------------
// Numbers

int hex_digit_value(int character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    return 32;
}

int string_hex_prefix_to_int(const char* text) {
    unsigned v = 0;
    for (; is_hex(*text); ++text) v = v * 16 + unsigned(hex_digit_value((unsigned char)*text));
    return int(v);
}

int string_hex_to_int(const char* text) {
    return int(hex_all_digits(text));
}

long string_hex_to_long(const char* text) {
    return hex_all_digits(text);
}

int string_hex2_to_int(const char* text) {
    int v = 0;
    for (int i = 0; i < 2 && is_hex(text[i]); ++i)
        v = v * 16 + hex_digit_value((unsigned char)text[i]);
    return v;
}

int string_to_int_hex(const char* text) {
    if (hex_prefixed(text)) return string_hex_to_int(text + 1);
    return std::atoi(text);
}

long string_to_long_hex(const char* text) {
    if (hex_prefixed(text)) return string_hex_to_long(text + 1);
    return std::atol(text);
}

// ---------------------------------------------------------------------------
// Escapes and character sets

int string_unescape_hex(char* text) {
    char* w = text;
    for (char* r = text; *r;) {
        // r[2] is only read once r[1] is known not to be the NUL, and so on.
        if (r[0] == '\\' && r[1] == 'x' && r[2] && is_hex(r[2]) && r[3] && is_hex(r[3])) {
            *w++ = char(hex_digit_value((unsigned char)r[2]) * 16 +
                        hex_digit_value((unsigned char)r[3]));
            r += 4;
        } else {
            *w++ = *r++;
        }
    }
    *w = '\0';
    return 0;
}

char* string_url_escape(const char* text, char* output, int size) {
    return url_escape(text, UrlKeep::blank_hash, output, size);
}

namespace {

// What a keep-set does with one byte.
enum class UrlAct { keep, escape, plus, drop };

bool url_unreserved(unsigned char c) {
    return is_letter(char(c)) || is_digit(char(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

UrlAct url_act(UrlKeep keep, unsigned char c) {
    switch (keep) {
        case UrlKeep::blank_hash:
            return c == ' ' || c == '#' ? UrlAct::escape : UrlAct::keep;
        case UrlKeep::blank_only:
            return c == ' ' ? UrlAct::escape : UrlAct::keep;
        case UrlKeep::unreserved:
            return url_unreserved(c) ? UrlAct::keep : UrlAct::escape;
        case UrlKeep::unreserved_slash:
            return url_unreserved(c) || c == '/' ? UrlAct::keep : UrlAct::escape;
        case UrlKeep::path:
            return url_unreserved(c) || c == ':' || c == '@' || c == '/' ? UrlAct::keep
                                                                         : UrlAct::escape;
        case UrlKeep::speaker:
            // The bytes that would end, split or change the speaker's request.
            if (c == '\r' || c == 0x7F) return UrlAct::drop;
            if (c == ' ') return UrlAct::plus;
            if (c < 0x20 || c > 0x7E || c == '&' || c == '%' || c == '#' || c == '?' || c == '+')
                return UrlAct::escape;
            return UrlAct::keep;
    }
    return UrlAct::escape;
}

// The piece one byte becomes (at most 3 characters, no NUL) and its length.
int url_piece(UrlKeep keep, unsigned char c, char* piece) {
    static const char digits[] = "0123456789ABCDEF";
    switch (url_act(keep, c)) {
        case UrlAct::keep:
            piece[0] = char(c);
            return 1;
        case UrlAct::plus:
            piece[0] = '+';
            return 1;
        case UrlAct::drop:
            return 0;
        case UrlAct::escape:
            break;
    }
    piece[0] = '%';
    piece[1] = digits[c >> 4];
    piece[2] = digits[c & 15];
    return 3;
}

}  // namespace

std::string url_escape(std::string_view text, UrlKeep keep) {
    std::string out;
    out.reserve(text.size());
    char piece[3];
    for (unsigned char c : text) out.append(piece, size_t(url_piece(keep, c, piece)));
    return out;
}

char* url_escape(const char* text, UrlKeep keep, char* output, int size) {
    if (!output || size < 1) return output;
    int i = 0;
    char piece[3];
    for (const char* p = text ? text : ""; *p; ++p) {
        const int need = url_piece(keep, (unsigned char)*p, piece);
        if (i + need > size - 1) break;  // an escape that does not fit is left out whole
        std::memcpy(output + i, piece, size_t(need));
        i += need;
    }
    output[i] = '\0';
    return output + i;
}

char* string_url_decode(const char* text, char* output, int size) {
    int i = 0;
    while (*text && i < size - 1) {
        if (*text == '+') {
            output[i++] = ' ';
            ++text;
        } else if (*text == '%') {
            if (!text[1] || !text[2]) break;
            if (text[1] == '2' && text[2] == 'B') {
                output[i++] = ' ';
            } else if (is_hex(text[1]) && is_hex(text[2])) {
                output[i++] = char(hex_digit_value((unsigned char)text[1]) * 16 +
                                   hex_digit_value((unsigned char)text[2]));
            } else {
                // Not an escape: keep the percent sign and read on after it.
                output[i++] = '%';
                ++text;
                continue;
            }
            text += 3;
        } else {
            output[i++] = *text++;
        }
    }
    return output + i;
}

int string_latin1_char_to_utf8(unsigned char byte, char* output) {
    if (byte < 128) {
        output[0] = char(byte);
        output[1] = '\0';
        return 1;
    }
    if (byte < 192) {
        output[0] = char(0xC2);
        output[1] = char(byte);
    } else {
        output[0] = char(0xC3);
        output[1] = char(byte - 64);
    }
    output[2] = '\0';
    return 2;
}

char* string_latin1_to_utf8(const char* text, char* output, int size) {
    if (!output || size < 1) return output;
    output[0] = '\0';
    char one[3];
    for (; *text; ++text) {
        string_latin1_char_to_utf8((unsigned char)*text, one);
        if (string_append_max(output, one, size)) {
            // Never leave half of a two-byte character at the end.
            size_t n = std::strlen(output);
            if (n && (unsigned char)output[n - 1] >= 0xC2 && (unsigned char)output[n - 1] <= 0xC3)
                output[n - 1] = '\0';
            break;
        }
    }
    return output;
}

int mime_header_boundary(const char* line, char* output, int size) {
    static const char* const starts[] = {" boundary=\"", "\tboundary=\"",
                                         " charset=", "  boundary=\"", "        boundary=\""};
    bool qualifies = false;
    for (const char* s : starts)
        if (std::strncmp(line, s, std::strlen(s)) == 0) qualifies = true;
    if (!qualifies && string_compare_nocase(line, "content-type: ", 14) == 0) qualifies = true;
    if (!qualifies) return 0;
    const char* p = string_find_nocase(line, "boundary=");
    if (!p) return 1;
    // The value starts after "boundary=" and its opening quote.
    const char* v = p[9] ? p + 10 : p + 9;
    string_copy_max(output, v, size);
    if (!string_cut_at_char(output, '"')) string_cut_at_char(output, '\n');
    return 1;
}

void mime_decode_quoted_printable(char* text, int n) {
    int r = 0, w = 0;
    while (r < n - 1 && text[r]) {
        char c = text[r];
        if (c == '=' && text[r + 1]) {
            char a = text[r + 1];
            char b = text[r + 2];
            if (a == '\n') {  // soft line break: the line end stays
                ++r;
                continue;
            }
            if (a == '\r' && b == '\n') {
                ++r;
                continue;
            }
            if ((a == '2' && b == '0') || (a == '0' && b == '9')) {
                text[w++] = ' ';
                r += 3;
                continue;
            }
            if (b && is_hex(a) && is_hex(b)) {
                text[w++] = char(hex_digit_value((unsigned char)a) * 16 +
                                 hex_digit_value((unsigned char)b));
                r += 3;
                continue;
            }
        }
        text[w++] = c;
        ++r;
    }
    text[w] = '\0';
}

// ---------------------------------------------------------------------------
// Parsing

long string_get_attribute(char* text, int text_size, char* output, int output_size,
                          const char* pattern, int numeric, long default_value, int flags) {
    if (output && output_size > 0) output[0] = '\0';
    bool found = false;
    if (text && text_size > 0 && pattern && *pattern && output && output_size > 0) {
        text[text_size - 1] = '\0';
        const char* p = std::strstr(text, pattern);
        if (p) {
            found = true;
            p += std::strlen(pattern);
            char quote = 0;
            if (*p == '"' || *p == '\'') quote = *p++;
            bool inner = false;
            int i = 0;
            while (i < output_size - 1) {
                char c = *p;
                if (!c) break;
                if (quote != '"' && (c == ' ' || c == '>')) break;
                if (quote && c == quote) {
                    // The closing quote is followed by a blank or ends the text;
                    // any other quote opens or closes an inner quote and is kept.
                    bool closes = p[1] == ' ' || p[1] == '\0';
                    if (closes && !inner) break;
                    inner = closes ? false : !inner;
                }
                output[i++] = c;
                ++p;
            }
            output[i] = '\0';
        }
    }
    if (numeric) return found ? std::atol(output) : default_value;
    if (output && output_size > 0) {
        if (flags & kAttributeRightJustify) {
            if (output_size < 200) string_right_justify(output, output, output_size);
        } else if (flags & kAttributePadBlanks) {
            string_pad_blanks(output, output_size);
        }
    }
    return found && string_has_text(output, output_size) ? 0 : -1;
}

int argument_get_value(int index, int argc, const char* const* argv, char* output, int size) {
    const char* option = (argv && index >= 0 && index < argc && argv[index]) ? argv[index] : "";
    if (!argv || index < 0 || index + 1 >= argc || !argv[index + 1]) {
        std::printf("Invalid arguments for %s.\n", option);
        std::fflush(stdout);
        log_printf(3, 0, "argument_get_value()", "Invalid arguments for %s: the value is missing.",
                   option);
        if (output && size > 0) output[0] = '\0';
        return -1;
    }
    const char* value = argv[index + 1];
    if (std::strcmp(value, "-blank") == 0) value = "";
    string_copy_max(output, value, size);
    return index + 1;
}

int string_match_template(const char* text, const char* const* templates, char* output, int size) {
    if (!text || !templates) return 0;
    size_t len = std::strlen(text);
    for (; *templates; ++templates) {
        const char* t = *templates;
        bool matched = false;
        for (size_t i = 0; i <= len; ++i) {
            char tc = t[i], c = text[i];
            if (!tc) {
                matched = c == '\0';
                break;
            }
            bool ok;
            if (tc == ' ' || tc == '-' || tc == '/' || tc == ':')
                ok = c == tc;
            else if (tc == 'D' || tc == 'H' || tc == 'M' || tc == 'Y')
                ok = is_digit(c);
            else if (tc == 'S')
                ok = is_letter(c);
            else
                ok = true;
            if (!ok) break;
        }
        if (matched) {
            if (output) string_copy_max(output, *templates, size);
            return 1;
        }
    }
    return 0;
}
