// Bounded string routines over fixed-size buffers (see strings.h).
//
// Divisions, in order: copy, append and fill; tests and counts; comparisons;
// positions and searches; extraction; cutting in place; editing in place; the
// static one-shot texts; the routines that give a std::string (field copies,
// trimming, whole numbers).
//
// Rule: every size is the whole buffer with its NUL, and no routine writes
// past it, whatever the input.
#include "foundation/strings.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
inline bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
inline bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}
inline bool is_letter(char c) {
    return is_upper(c) || is_lower(c);
}
inline char to_upper(char c) {
    return is_lower(c) ? char(c - 'a' + 'A') : c;
}
inline char to_lower(char c) {
    return is_upper(c) ? char(c - 'A' + 'a') : c;
}
inline bool is_white(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
// The "empty" characters of a field: blank, CR and LF (a TAB is text).
inline bool is_field_blank(char c) {
    return c == ' ' || c == '\r' || c == '\n';
}

inline char* writable(const char* p) {
    return const_cast<char*>(p);
}

bool only_field_blanks(const char* p) {
    for (; *p; ++p)
        if (!is_field_blank(*p)) return false;
    return true;
}

// Case-insensitive prefix test of the pattern at the position.
bool matches_nocase_at(const char* p, const char* pattern) {
    for (; *pattern; ++p, ++pattern)
        if (!*p || to_lower(*p) != to_lower(*pattern)) return false;
    return true;
}

void empty_output(char* output, int size) {
    if (output && size > 0) output[0] = '\0';
}

}  // namespace

// ---------------------------------------------------------------------------
// Bounded copy, append and fill

int string_copy_max(char* destination, const char* source, int size) {
    if (!destination || size < 1) return 0;
    int i = 0;
    if (source)
        for (; i < size - 1 && source[i]; ++i) destination[i] = source[i];
    destination[i] = '\0';
    if (source && source[i]) return size;  // the source was cut
    return i;
}

int string_append_max(char* destination, const char* source, int size) {
    if (!destination || size < 1) return 0;
    int len = int(strnlen(destination, size_t(size)));
    if (len >= size) len = size - 1;
    int i = 0;
    if (source)
        for (; len + i < size - 1 && source[i]; ++i) destination[len + i] = source[i];
    destination[len + i] = '\0';
    return source && source[i] ? 1 : 0;
}

int string_append_pad(char* destination, const char* source, int size) {
    int cut = string_append_max(destination, source, size);
    string_pad_blanks(destination, size);
    return cut;
}

int string_copy_upper(char* destination, const char* source, int size) {
    int n = string_copy_max(destination, source, size);
    if (destination && size > 0) string_to_upper(destination);
    return n;
}

void string_pad_blanks(char* text, int size) {
    if (!text || size < 1) return;
    int len = int(strnlen(text, size_t(size)));
    if (len > size - 1) len = size - 1;
    for (int i = len; i < size - 1; ++i) text[i] = ' ';
    text[size - 1] = '\0';
}

void string_copy_pad(char* field, const char* source, int size) {
    string_copy_max(field, source, size);
    string_pad_blanks(field, size);
}

void string_copy_pad_upper(char* field, const char* source, int size) {
    string_copy_pad(field, source, size);
    if (field && size > 0) string_to_upper(field);
}

void string_copy_pad_lower(char* field, const char* source, int size) {
    string_copy_pad(field, source, size);
    if (field && size > 0) string_to_lower(field);
}

namespace {

char* right_justify(char* field, const char* source, int size, char fill) {
    if (!field || size < 1) return field;
    if (field != source) {
        // The source may overlap the field (justifying in place is common).
        int n = source ? int(strnlen(source, size_t(size - 1))) : 0;
        std::memmove(field, source ? source : "", size_t(n));
        field[n] = '\0';
    } else {
        field[size - 1] = '\0';
    }
    int len = int(std::strlen(field));
    while (len > 0 && field[len - 1] == ' ') --len;
    int width = size - 1;
    std::memmove(field + (width - len), field, size_t(len));
    for (int i = 0; i < width - len; ++i) field[i] = fill;
    field[width] = '\0';
    return field;
}

}  // namespace

char* string_right_justify(char* field, const char* source, int size) {
    return right_justify(field, source, size, ' ');
}

char* string_right_justify_alias(char* field, const char* source, int size) {
    return string_right_justify(field, source, size);
}

char* string_right_justify_zeros(char* field, const char* source, int size) {
    return right_justify(field, source, size, '0');
}

char* string_fill(char* buffer, char fill, int size) {
    if (!buffer || size < 1) return buffer;
    int i = 0;
    if (size >= 2)
        for (; i < size - 1; ++i) buffer[i] = fill;
    buffer[i] = '\0';
    return buffer;
}

void record_clear(void* record, int size) {
    if (record && size > 0) std::memset(record, 0, size_t(size));
}

// ---------------------------------------------------------------------------
// Tests and counts

int string_has_text(const char* buffer, int n) {
    if (!buffer || n < 1) return 0;
    for (int i = 0; i < n && buffer[i]; ++i)
        if (!is_field_blank(buffer[i])) return 1;
    return 0;
}

int string_has_text_no_dash(const char* buffer, int n) {
    if (!buffer || n < 1) return 0;
    for (int i = 0; i < n && buffer[i]; ++i)
        if (buffer[i] != ' ' && buffer[i] != '-') return 1;
    return 0;
}

int string_is_number(const char* text, int n) {
    if (!text) return -1;
    int i = 0;
    while (i < n && text[i] == ' ') ++i;
    int digits = 0;
    while (i < n && is_digit(text[i])) {
        ++i;
        ++digits;
    }
    if (digits == 0 || i >= n || text[i] != '\0') return -1;
    return 0;
}

int string_has_letter(const char* text, int n) {
    if (!text) return 0;
    for (int i = 0; i < n && text[i]; ++i)
        if (is_letter(text[i])) return 1;
    return 0;
}

int string_has_no_letters(const char* text) {
    if (!text || !*text) return 0;
    for (; *text; ++text)
        if (is_letter(*text)) return 0;
    return 1;
}

int string_has_no_alnum(const char* text) {
    if (!text) return 1;
    for (; *text; ++text)
        if (is_letter(*text) || is_digit(*text)) return 0;
    return 1;
}

int string_count_digits(const char* text) {
    int n = 0;
    if (text)
        for (; *text; ++text) n += is_digit(*text);
    return n;
}

int string_count_char(const char* text, char character) {
    int n = 0;
    if (text)
        for (; *text; ++text) n += *text == character;
    return n;
}

int string_count_pattern(const char* text, const char* pattern) {
    if (!text || !pattern || !*pattern) return 0;
    int n = 0;
    for (const char* p = std::strstr(text, pattern); p; p = std::strstr(p + 1, pattern)) ++n;
    return n;
}

char* string_count_leading_digits(const char* text, int* count) {
    int n = 0;
    while (is_digit(text[n]) || text[n] == '-') ++n;
    if (count) *count = n;
    return writable(text + n);
}

int string_size(const char* text) {
    return int(std::strlen(text)) + 1;
}

// ---------------------------------------------------------------------------
// Comparisons

int string_compare_n(const char* a, const char* b, int n) {
    if (n <= 0) return 0;
    return std::memcmp(a, b, size_t(n)) == 0 ? 0 : 1;
}

int string_compare_nocase(const char* a, const char* b, int n) {
    if (n < 1 || !a || !b) return 1;
    for (int i = 0; i < n; ++i) {
        if (to_lower(a[i]) != to_lower(b[i])) return 1;
        if (!a[i]) return 0;
    }
    return 0;
}

int string_compare_trimmed(const char* a, const char* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    if (!*a && !*b) return 0;
    return only_field_blanks(a) && only_field_blanks(b) ? 0 : 1;
}

int string_compare_n_trimmed(const char* a, const char* b, int n) {
    for (int step = 0; step < n; ++step) {
        if (*a == *b) {
            if (!*a) return 0;
            ++a;
            ++b;
        } else if (*a == ' ' && only_field_blanks(a)) {
            ++a;
        } else if (*b == ' ' && only_field_blanks(b)) {
            ++b;
        } else {
            return 1;
        }
    }
    return 0;
}

int string_ends_with(const char* text, const char* suffix) {
    size_t lt = std::strlen(text), ls = std::strlen(suffix);
    if (lt < ls) return 1;
    int c = std::memcmp(text + (lt - ls), suffix, ls);
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

// ---------------------------------------------------------------------------
// Positions and searches

char* string_skip_blanks(const char* text) {
    if (!text) return nullptr;
    while (*text == ' ') ++text;
    return writable(text);
}

char* string_skip_white(const char* text) {
    if (!text) return nullptr;
    while (is_white(*text)) ++text;
    return writable(text);
}

char* string_next_char(const char* position) {
    if (!position) return nullptr;
    return string_step_char(position);
}

char* string_step_char(const char* position) {
    return writable(*position ? position + 1 : position);
}

char* string_skip_line_end(const char* text) {
    if (!text) return nullptr;
    const char* p = text + std::strcspn(text, "\r\n");
    while (*p == '\r' || *p == '\n') ++p;
    return writable(p);
}

char* string_last_word(const char* text) {
    if (!text) return nullptr;
    const char* p = std::strrchr(text, ' ');
    if (!p) p = std::strrchr(text, '\t');
    return p ? writable(p + 1) : nullptr;
}

char* string_after_char(const char* text, char character) {
    if (!text) return nullptr;
    const char* p = std::strchr(text, character);
    if (!p || !character) return writable(text + std::strlen(text));
    return writable(p + 1);
}

char* string_skip_to_nth_char(const char* text, char character, int n) {
    const char* p = text;
    for (int i = 0; i < n; ++i) {
        const char* q = character ? std::strchr(p, character) : nullptr;
        if (!q) return writable(text + std::strlen(text));
        p = q + 1;
    }
    return writable(p);
}

char* string_find_nth_last_char(char* text, char character, int n) {
    static thread_local char empty[1];
    if (n < 1) {
        empty[0] = '\0';
        return empty;
    }
    if (!text || !character) return nullptr;
    char* found = nullptr;
    char* replaced = nullptr;  // the occurrence currently blanked out with NUL
    while (n > 0) {
        char* p = std::strrchr(text, character);
        if (p == nullptr) {
            found = nullptr;
            break;
        }
        if (replaced) *replaced = character;
        *p = '\0';
        replaced = p;
        found = p;
        --n;
    }
    if (replaced) *replaced = character;
    return found;
}

char* string_find_nocase(const char* text, const char* pattern) {
    if (!text || !pattern || !*pattern) return nullptr;
    for (const char* p = text; *p; ++p)
        if (matches_nocase_at(p, pattern)) return writable(p);
    return nullptr;
}

char* string_find_nocase_nth(const char* text, const char* pattern, int n) {
    if (n < 1) return writable(text);
    char* p = string_find_nocase(text, pattern);
    while (p && --n > 0) p = string_find_nocase(p + 1, pattern);
    return p;
}

char* string_find_nocase_either(const char* text, const char* a, const char* b) {
    char* p = string_find_nocase(text, a);
    return p ? p : string_find_nocase(text, b);
}

char* string_find_in_buffer(const char* buffer, const char* pattern, int length) {
    if (!buffer || !pattern || !*pattern || length < 1) return nullptr;
    int plen = int(std::strlen(pattern));
    for (int i = 0; i + plen <= length; ++i)
        if (std::memcmp(buffer + i, pattern, size_t(plen)) == 0) return writable(buffer + i);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Extraction

char* string_copy_from_pattern(const char* text, char* output, int size, const char* pattern) {
    empty_output(output, size);
    if (!text || !output || !pattern || !*pattern) return output;
    const char* p = std::strstr(text, pattern);
    if (p) string_copy_max(output, p, size);
    return output;
}

char* string_copy_to_char(const char* text, char* output, int n, char delimiter) {
    empty_output(output, n);
    int i = 0;
    while (i < n - 1 && text[i] && text[i] != delimiter) {
        output[i] = text[i];
        ++i;
    }
    if (n > 0) output[i] = '\0';
    return writable(text + i);
}

char* string_copy_after_char(const char* text, char* output, int size, char character) {
    empty_output(output, size);
    const char* p = character ? std::strchr(text, character) : nullptr;
    if (!p) return nullptr;
    string_copy_max(output, p + 1, size);
    return writable(p + 1);
}

char* string_copy_after_last_char(const char* text, char* output, int size, char character) {
    empty_output(output, size);
    const char* p = character ? std::strrchr(text, character) : nullptr;
    if (!p) return nullptr;
    string_copy_max(output, p + 1, size);
    return writable(p + 1);
}

char* string_copy_after_nth_char(const char* text, char* output, int size, char character, int n) {
    empty_output(output, size);
    const char* p = text;
    for (int i = 0; i < n; ++i) {
        const char* q = character ? std::strchr(p, character) : nullptr;
        if (!q) return nullptr;
        p = q + 1;
        while (*p == ' ') ++p;
    }
    string_copy_max(output, p, size);
    return writable(p);
}

char* string_copy_after_pattern(const char* text, char* output, int size, const char* pattern) {
    empty_output(output, size);
    if (!text || !pattern || !*pattern) return output;
    const char* p = std::strstr(text, pattern);
    if (p) string_copy_max(output, p + std::strlen(pattern), size);
    return output;
}

char* string_copy_after_pattern_nocase(const char* text, char* output, int size,
                                       const char* pattern) {
    empty_output(output, size);
    const char* p = string_find_nocase(text, pattern);
    if (p) string_copy_max(output, p + std::strlen(pattern), size);
    return output;
}

const char* string_copy_field_before_char(const char* text, char* output, int size, char character,
                                          int back) {
    empty_output(output, size);
    const char* p = character ? std::strchr(text, character) : nullptr;
    if (!p || back < 0 || p - text < back) return text;
    const char* start = p - back;
    int i = 0;
    while (i < size - 1 && start[i] && start[i] != character) {
        output[i] = start[i];
        ++i;
    }
    output[i] = '\0';
    return text;
}

char* string_copy_between_chars(char* output, int size, const char* text, char first, char second) {
    empty_output(output, size);
    const char* p = first ? std::strchr(text, first) : nullptr;
    if (!p) {
        string_copy_max(output, text, size);
        return output;
    }
    ++p;
    int i = 0;
    while (i < size - 1 && p[i] && p[i] != second) {
        output[i] = p[i];
        ++i;
    }
    if (size > 0) output[i] = '\0';
    return output;
}

char* string_next_csv_field(const char* text, char* output, int n) {
    if (!text) return nullptr;
    int i = 0;
    const char* p = text;
    while (*p && *p != ',' && *p != ' ') {
        if (i < n) output[i++] = *p;
        ++p;
    }
    output[i] = '\0';
    if (*p == ',') return writable(p + 1);
    return nullptr;
}

char* string_read_line(const char* text, char* output, int n) {
    int i = 0;
    while (i < n && text[i] && text[i] != '\n') {
        output[i] = text[i];
        ++i;
    }
    output[i] = '\0';
    if (text[i] == '\n') return writable(text + i + 1);
    return writable(text + i);
}

char* string_value_after_key_nocase(const char* text, const char* key, char* output, int size) {
    const char* p = string_find_nocase(text, key);
    if (!p || !output || size < 1) return output;
    p += std::strlen(key);
    int i = 0;
    while (i < size - 1 && p[i] && p[i] != '\n' && p[i] != '\r') {
        output[i] = p[i];
        ++i;
    }
    output[i] = '\0';
    return output;
}

// ---------------------------------------------------------------------------
// Cutting in place

char* string_cut_at_char(char* text, char character) {
    char* p = (text && character) ? std::strchr(text, character) : nullptr;
    if (!p) return nullptr;
    *p = '\0';
    return text;
}

char* string_cut_at_last_char(char* text, char character) {
    char* p = (text && character) ? std::strrchr(text, character) : nullptr;
    if (!p) return nullptr;
    *p = '\0';
    return text;
}

char* string_cut_after_char(char* text, char character) {
    char* p = (text && character) ? std::strchr(text, character) : nullptr;
    if (!p) return nullptr;
    p[1] = '\0';
    return text;
}

char* string_cut_at_pattern(char* text, const char* pattern) {
    if (!text || !pattern || !*pattern) return nullptr;
    char* p = std::strstr(text, pattern);
    if (!p) return nullptr;
    *p = '\0';
    return text;
}

char* string_cut_after_pattern(char* text, const char* pattern) {
    if (!text || !pattern || !*pattern) return nullptr;
    char* p = std::strstr(text, pattern);
    if (!p) return nullptr;
    p[std::strlen(pattern)] = '\0';
    return text;
}

char* string_cut_at_nth_char(char* text, char character, int n) {
    return string_split_at_nth_char(text, character, n) ? text : nullptr;
}

char* string_split_at_nth_char(char* text, char character, int n) {
    if (!text || !character || n < 1) return nullptr;
    char* p = text - 1;
    for (int i = 0; i < n; ++i) {
        p = std::strchr(p + 1, character);
        if (!p) return nullptr;
    }
    *p = '\0';
    return p + 1;
}

char* string_cut_at_non_digit(char* text) {
    char* p = text;
    while (is_digit(*p)) ++p;
    *p = '\0';
    return p;
}

char* string_cut_line_before_pattern(char* text, const char* pattern) {
    char* p = (pattern && *pattern) ? std::strstr(text, pattern) : nullptr;
    if (!p) return text;
    for (char* q = p - 1; q > text; --q)
        if (*q == '\n') {
            *q = '\0';
            break;
        }
    return text;
}

char* string_trim_blanks(char* text) {
    size_t n = std::strlen(text);
    while (n && text[n - 1] == ' ') text[--n] = '\0';
    return text;
}

char* string_trim_white(char* text) {
    size_t n = std::strlen(text);
    while (n && is_white(text[n - 1])) text[--n] = '\0';
    return text;
}

char* string_remove_controls(char* text) {
    char* w = text;
    for (const char* r = text; *r; ++r)
        if (*r != '\t' && *r != '\r' && *r != '\n') *w++ = *r;
    *w = '\0';
    return text;
}

// ---------------------------------------------------------------------------
// Editing in place

void string_delete_char(char* text, int index) {
    int len = int(std::strlen(text));
    if (index < 0 || index >= len) return;
    std::memmove(text + index, text + index + 1, size_t(len - index));
}

char* string_delete_leading(char* text, int n) {
    if (!text || n < 1) return nullptr;
    size_t len = std::strlen(text);
    if (size_t(n) >= len) {
        text[0] = '\0';
        return text;
    }
    std::memmove(text, text + n, len - size_t(n) + 1);
    return text;
}

void string_delete_to_char(char* text, char character) {
    char* p = character ? std::strchr(text, character) : nullptr;
    if (!p) {
        text[0] = '\0';
        return;
    }
    std::memmove(text, p, std::strlen(p) + 1);
}

void string_delete_through_char(char* text, char character) {
    char* p = character ? std::strchr(text, character) : nullptr;
    if (!p) {
        text[0] = '\0';
        return;
    }
    std::memmove(text, p + 1, std::strlen(p + 1) + 1);
}

void string_delete_to_pattern(char* text, const char* pattern) {
    char* p = (pattern && *pattern) ? std::strstr(text, pattern) : nullptr;
    if (!p) {
        text[0] = '\0';
        return;
    }
    std::memmove(text, p, std::strlen(p) + 1);
}

void string_shift_right(char* text, int position, int n) {
    if (n <= 0 || position < 0) return;
    size_t len = std::strlen(text);
    if (size_t(position) > len) return;
    std::memmove(text + position + n, text + position, len - size_t(position) + 1);
}

void string_insert_text(char* buffer, const char* insert, int position) {
    if (!insert || !*insert) return;
    int n = int(std::strlen(insert));
    string_shift_right(buffer, position, n);
    std::memcpy(buffer + position, insert, size_t(n));
}

void string_insert_fill(char fill, int n, char* text, int position) {
    if (n <= 0) return;
    string_shift_right(text, position, n);
    std::memset(text + position, fill, size_t(n));
}

void string_replace_char(char* text, char old_char, char new_char) {
    if (old_char == new_char || !old_char) return;
    for (; *text; ++text)
        if (*text == old_char) *text = new_char;
}

int string_swap_char(char* text, char old_char, char new_char) {
    string_replace_char(text, old_char, new_char);
    return 0;
}

char* string_change_char(char* text, char old_char, char new_char) {
    string_replace_char(text, old_char, new_char);
    return nullptr;
}

int string_replace_char_with_text(char* text, int size, char character, const char* replacement) {
    if (!character) return 0;
    size_t rlen = replacement ? std::strlen(replacement) : 0;
    if (rlen == 0) {
        string_cut_at_char(text, character);
        return 0;
    }
    // A replacement holding the character would never end: refuse it.
    if (std::strchr(replacement, character)) return -1;
    char* p;
    while ((p = std::strchr(text, character)) != nullptr) {
        if (std::strlen(text) - 1 + rlen > size_t(size - 1)) return -1;
        *p = replacement[0];
        string_insert_text(text, replacement + 1, int(p - text) + 1);
    }
    return 0;
}

char* string_to_upper(char* text) {
    for (char* p = text; *p; ++p) *p = to_upper(*p);
    return text;
}

char* string_to_lower(char* text) {
    for (char* p = text; *p; ++p) *p = to_lower(*p);
    return text;
}

void string_increment_number(char* text, long amount) {
    long value = std::strtol(text, nullptr, 10);
    string_trim_blanks(text);
    int width = int(std::strlen(text));
    char out[64];
    if (text[0] == '0')
        std::snprintf(out, sizeof out, "%0*ld", width, value + amount);
    else
        std::snprintf(out, sizeof out, "%*ld", width, value + amount);
    std::strcpy(text, out);  // the caller's room; a wider result grows the text
}

// ---------------------------------------------------------------------------
// Static one-shot texts

char* string_from_char(char character) {
    static thread_local char buf[2];
    buf[0] = character;
    buf[1] = '\0';
    return buf;
}

char* string_from_digit(int value) {
    static thread_local char buf[2];
    buf[0] = (value >= 0 && value <= 9) ? char('0' + value) : char(value);
    buf[1] = '\0';
    return buf;
}

char* string_from_int(int value) {
    static thread_local char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return buf;
}

char* string_char_to_text(int character) {
    static thread_local char buf[2];
    buf[0] = char(character);
    buf[1] = '\0';
    return buf;
}

char* string_blanks_to_underscores(const char* text) {
    static thread_local char buf[31];
    string_copy_max(buf, text, sizeof buf);
    string_replace_char(buf, ' ', '_');
    return buf;
}

void* string_identity(void* argument) {
    return argument;
}

// ---------------------------------------------------------------------------
// Routines that give a std::string

std::string field_text(const char* field, std::size_t width, std::string_view cut) {
    if (!field) return {};
    return trimmed_end(std::string_view(field, strnlen(field, width)), cut);
}

std::string trimmed_end(std::string_view text, std::string_view cut) {
    return std::string(trimmed_end_view(text, cut));
}

std::string trimmed_start(std::string_view text, std::string_view cut) {
    return std::string(trimmed_start_view(text, cut));
}

std::string trimmed(std::string_view text, std::string_view cut) {
    return std::string(trimmed_start_view(trimmed_end_view(text, cut), cut));
}

bool whole_number_in(std::string_view text, long low, long high, long* out) {
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < low || value > high)
        return false;
    if (out) *out = value;
    return true;
}
