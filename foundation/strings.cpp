#include "foundation/strings.h"

#include <cstring>

int string_copy_max(char* destination, const char* source, int size) {
    if (!destination || size < 1) return 0;
    int i = 0;
    if (source)
        for (; i < size - 1 && source[i]; ++i) destination[i] = source[i];
    destination[i] = '\0';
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

int string_has_text(const char* buffer, int n) {
    if (!buffer || n < 1) return 0;
    for (int i = 0; i < n && buffer[i]; ++i)
        if (buffer[i] != ' ' && buffer[i] != '\r' && buffer[i] != '\n') return 1;
    return 0;
}
