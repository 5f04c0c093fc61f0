// Conversions between kind codes and kind indexes.
#include "database/tables/devices/device_kinds.h"

#include <cstring>

unsigned HardwareKindIndex(const char* code) {
    // Stored codes are blank-padded, so "PAGER" must find "PAGER     ".
    char field[11];
    std::memset(field, ' ', 10);
    field[10] = '\0';
    if (code) {
        for (int i = 0; i < 10 && code[i]; ++i) field[i] = code[i];
    }
    // Rows 0 and the other placeholders carry the blank code; the first equal
    // row wins, so a blank text answers 0.
    for (int row = 0; row < DEVICE_KIND_SEARCH_END; ++row) {
        if (std::memcmp(field, device_kind_table[row].code, 11) == 0)
            return static_cast<unsigned>(row);
    }
    return 0;
}

unsigned HardwareKindIndexOfField(const char* field, std::size_t size, char* code) {
    // The field's first ten characters, up to a NUL.
    char text[11] = {};
    for (std::size_t i = 0; i < size && i < 10 && field && field[i]; ++i) text[i] = field[i];
    unsigned kind = HardwareKindIndex(text);
    if (kind == 0 && text[0] && text[0] != ' ') {
        char restored[11] = " ";
        std::memcpy(restored + 1, text, 9);
        if (const unsigned k = HardwareKindIndex(restored); k != 0) {
            kind = k;
            std::memcpy(text, restored, sizeof text);
        }
    }
    if (code) std::memcpy(code, text, sizeof text);
    return kind;
}

const char* HardwareKindCode(char* buffer, int kind_index) {
    const char* code = "";
    if (kind_index >= 0 && kind_index < DEVICE_KIND_SEARCH_END)
        code = device_kind_table[kind_index].code;
    if (!buffer) return code;
    std::memcpy(buffer, code, std::strlen(code) + 1);  // at most 11 bytes
    return buffer;
}
