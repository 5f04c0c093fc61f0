// Conversions between kind codes and kind indexes, and the kinds that family
// modules add beyond the table.
#include "database/tables/devices/device_kinds.h"

#include <cstring>

namespace {

// The added kinds, in the order they came: constant-initialised storage, so a
// module's registration before main finds it ready whatever the order in
// which the program's files start.
struct added_kind {
    device_kind_row row;
    bool sign;
};
added_kind g_added[DEVICE_KIND_ADDED_CAPACITY];
int g_added_count = 0;

bool code_in_table(const char* code) {
    for (int row = 1; row < DEVICE_KIND_COUNT; ++row)
        if (std::memcmp(code, device_kind_table[row].code, 10) == 0) return true;
    return false;
}

}  // namespace

unsigned device_kind_add(const device_kind_row& row, bool sign) {
    if (std::strlen(row.code) != 10 || std::strspn(row.code, " ") == 10 || code_in_table(row.code))
        return 0;
    for (int i = 0; i < g_added_count; ++i) {
        if (std::memcmp(g_added[i].row.code, row.code, 10) != 0) continue;
        const char* had = g_added[i].row.description ? g_added[i].row.description : "";
        const bool same = std::strcmp(had, row.description ? row.description : "") == 0 &&
                          g_added[i].sign == sign;
        return same ? unsigned(DEVICE_KIND_COUNT + i) : 0;
    }
    if (g_added_count == DEVICE_KIND_ADDED_CAPACITY) return 0;
    g_added[g_added_count] = {row, sign};
    return unsigned(DEVICE_KIND_COUNT + g_added_count++);
}

const device_kind_row* device_kind_row_of(int kind_index) {
    if (kind_index >= 0 && kind_index < DEVICE_KIND_COUNT) return &device_kind_table[kind_index];
    const int added = kind_index - DEVICE_KIND_COUNT;
    return added >= 0 && added < g_added_count ? &g_added[added].row : nullptr;
}

bool device_kind_added_sign(int kind_index) {
    const int added = kind_index - DEVICE_KIND_COUNT;
    return added >= 0 && added < g_added_count && g_added[added].sign;
}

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
    for (int i = 0; i < g_added_count; ++i)
        if (std::memcmp(field, g_added[i].row.code, 11) == 0)
            return static_cast<unsigned>(DEVICE_KIND_COUNT + i);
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
    else if (kind_index >= DEVICE_KIND_COUNT && device_kind_row_of(kind_index))
        code = device_kind_row_of(kind_index)->code;
    if (!buffer) return code;
    std::memcpy(buffer, code, std::strlen(code) + 1);  // at most 11 bytes
    return buffer;
}
