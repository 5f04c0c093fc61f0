// Text and phone-number operations (see text_operations.h).
//
// Every replacement checks its room before it touches the text, so a text
// is either edited whole or left as it was: a failed replacement never leaves
// the pattern removed and nothing in its place.
#include "messages/text_operations.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "database/tables/system/syspa.h"
#include "foundation/strings.h"

namespace {

constexpr int kAreaCodeWidth = 3;
constexpr int kIndentWidth = 15;
constexpr int kParensSize = 15;  // "(NNN) NNN-NNNN" and a NUL

int length(const char* text) {
    return static_cast<int>(std::strlen(text));
}

bool all_digits(const char* text) {
    for (; *text; ++text)
        if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    return true;
}

// The local area code: the three digits inside the parentheses of the
// system's telephone text "(NNN) NNN-NNNN"; null while the table is closed.
const char* local_area_code() {
    const _syspa* s = db_syspa_record();
    return s ? s->telephone + 1 : nullptr;
}

// Inserts the dashes at the given positions of a copy and writes it back
// when it fits.
int insert_dashes(char* number, int size, const char* digits, int first, int second) {
    char out[32];
    int n = 0;
    for (int i = 0; digits[i] && n < int(sizeof out) - 2; ++i) {
        if (i == first || i == second) out[n++] = '-';
        out[n++] = digits[i];
    }
    out[n] = 0;
    if (n >= size) return -1;
    std::memcpy(number, out, size_t(n) + 1);
    return 0;
}

}  // namespace

int TextReplaceAt(char* text, int size, char* position, int length_removed,
                  const char* replacement) {
    const int insert = length(replacement);
    if (length(text) - length_removed + insert >= size) return -1;
    string_delete_leading(position, length_removed);
    string_insert_text(text, replacement, int(position - text));
    return 0;
}

char* TextReplaceAll(char* text, int size, const char* pattern, const char* replacement) {
    if (!text || !pattern || !*pattern || !replacement) return text;
    const int plen = length(pattern);
    const int rlen = length(replacement);
    bool replaced = false;
    for (char* from = text;;) {
        char* at = std::strstr(from, pattern);
        if (!at) return text;
        if (length(text) + plen + rlen >= size) return replaced ? text : nullptr;
        if (TextReplaceAt(text, size, at, plen, replacement) != 0) return replaced ? text : nullptr;
        replaced = true;
        from = at + rlen;  // a replacement holding the pattern is not searched again
    }
}

int TextReplaceFirst(const char* pattern, const char* replacement, char* text, int size) {
    if (!text || !pattern || !*pattern) return 0;
    char* at = std::strstr(text, pattern);
    if (!at) return 0;
    return TextReplaceAt(text, size, at, length(pattern), replacement ? replacement : "");
}

int TextRemovePattern(char* text, const char* pattern, int nocase) {
    if (!text || !pattern || pattern[0] == ' ' || pattern[0] == 0) return 0;
    char* at = nocase ? string_find_nocase(text, pattern) : std::strstr(text, pattern);
    if (!at) return 0;
    string_delete_leading(at, length(pattern));
    return 1;
}

void TextRemoveChar(char* text, char character) {
    if (!text || !character) return;
    char* w = text;
    for (const char* r = text; *r; ++r)
        if (*r != character) *w++ = *r;
    *w = 0;
}

int TextCountChar(const char* text, char character) {
    return text ? string_count_char(text, character) : 0;
}

void TextTrimLeadingBlanks(char* text) {
    if (!text) return;
    string_delete_leading(text, int(string_skip_blanks(text) - text));
}

void TextIndentShort(char* text, int size) {
    if (!text || size < 1) return;
    char work[kIndentWidth + 1];
    string_copy_max(work, text, sizeof work);
    string_trim_blanks(work);
    const int n = length(work);
    const int indent = n <= 4 ? 6 : n <= 7 ? 3 : 0;
    string_insert_fill(' ', indent, work, 0);  // at most 7 + 6 characters: it fits
    string_pad_blanks(work, sizeof work);
    string_copy_max(text, work, size);
}

int DateTextPadMonth(char* date, int size) {
    if (!date || !std::strchr(date, '/')) return 0;
    const int n = length(date);
    if (n >= 3 && date[2] == '/') return 0;
    if (n + 1 >= size) return -1;
    string_insert_text(date, "0", 0);
    return 0;
}

int PhoneNumberAddDashes(char* number, int size) {
    if (!number || !all_digits(number)) return 0;
    const int n = length(number);
    if (n == 10) {
        const char* area = local_area_code();
        if (area && std::strncmp(number, area, kAreaCodeWidth) == 0)
            return insert_dashes(number, size, number + kAreaCodeWidth, 3, -1);
        return insert_dashes(number, size, number, 3, 6);
    }
    if (n == 7) return insert_dashes(number, size, number, 3, -1);
    return 0;
}

int PhoneNumberFormatParens(char* number, int size) {
    if (!number) return 0;
    if (size < kParensSize) return -1;
    char digits[11];
    string_copy_max(digits, number, sizeof digits);
    string_trim_blanks(digits);
    const int n = length(digits);
    if (n < 10) string_insert_fill(' ', 10 - n, digits, 0);
    char out[kParensSize + 1];
    std::memcpy(out, "(", 1);
    std::memcpy(out + 1, digits, 3);
    std::memcpy(out + 4, ") ", 2);
    std::memcpy(out + 6, digits + 3, 3);
    out[9] = '-';
    std::memcpy(out + 10, digits + 6, 4);
    out[14] = 0;
    std::memcpy(number, out, kParensSize);
    return 0;
}

void PhoneNumberStripPunctuation(char* number) {
    if (!number) return;
    constexpr int kField = 11;
    char kept[kField];
    int n = 0;
    for (int i = 0; i < kField - 1 && number[i]; ++i) {
        const char c = number[i];
        if (c == ' ' || c == '(' || c == ')' || c == '-') continue;
        kept[n++] = c;
    }
    kept[n] = 0;
    string_copy_pad(number, kept, kField);
}

void VariableFillToWidth(char* text, int width) {
    if (!text || width < 0) return;
    size_t length = std::strlen(text);
    if (length == 0) {
        text[0] = ' ';
        text[1] = '\0';
        length = 1;
    }
    if (length >= size_t(width)) {
        text[width] = '\0';
        return;
    }
    const char last = text[length - 1];
    std::memset(text + length, last, size_t(width) - length);
    text[width] = '\0';
}

void BannerSplitMessageText(const char* text, char* line1, char* line2, char* line3, char* line4,
                            char* line5) {
    char* lines[5] = {line1, line2, line3, line4, line5};
    const size_t length = text ? std::strlen(text) : 0;
    for (int k = 0; k < 5; ++k) {
        if (!lines[k]) continue;
        const size_t from = size_t(k) * 69;
        // The whole line, its 70th byte included, so the last piece ends.
        std::memset(lines[k], 0, 70);
        if (k > 0 && length < from) continue;
        if (length > from) std::memcpy(lines[k], text + from, std::min<size_t>(69, length - from));
    }
}
