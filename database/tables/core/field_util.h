// Small helpers over fixed-width record text fields: fill a key field, empty
// it, compare two fields, read a number. A field of width N holds at most
// N - 1 characters and a NUL; values are blank-padded to N - 1.
//
// Threads: any; inline functions over the fields they are given.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/datetime.h"
#include "foundation/strings.h"

namespace tables {

// The value blank-padded to the field (cut at N - 1 characters).
template <size_t N>
void put(char (&field)[N], const char* value) {
    string_copy_pad(field, value ? value : "", static_cast<int>(N));
}

// The value copied as it is (cut at N - 1 characters, NUL-terminated).
template <size_t N>
void put_raw(char (&field)[N], const char* value) {
    string_copy_max(field, value ? value : "", static_cast<int>(N));
}

// An empty field: all zero, so it sorts before every stored value.
template <size_t N>
void empty(char (&field)[N]) {
    std::memset(field, 0, N);
}

// A record number as "%11ld" in a 12-byte field.
inline void put_recno(char (&field)[12], long number) {
    std::snprintf(field, sizeof field, "%11ld", number);
}

// Two fields of the same width compare equal up to their NUL.
template <size_t N>
bool same(const char (&a)[N], const char (&b)[N]) {
    return std::strncmp(a, b, N) == 0;
}

// A field equals a value once the value is blank-padded like the field.
template <size_t N>
bool same_as(const char (&field)[N], const char* value) {
    char padded[N];
    put(padded, value);
    return same(field, padded);
}

// The decimal number a field holds (0 when none).
template <size_t N>
long number(const char (&field)[N]) {
    char copy[N + 1];
    std::memcpy(copy, field, N);
    copy[N] = 0;
    return std::atol(copy);
}

// True when the text holds nothing but blanks (or nothing).
inline bool blank(const char* text) {
    if (!text) return true;
    for (; *text; ++text)
        if (*text != ' ') return false;
    return true;
}

// True when a field holds nothing but blanks before its NUL.
template <size_t N>
bool is_blank(const char (&field)[N]) {
    for (size_t i = 0; i < N && field[i]; ++i)
        if (field[i] != ' ') return false;
    return true;
}

// The current time in seconds of dtsec, in 64 bits.
inline long long now_seconds() {
    char now[kDtsecSize];
    datetime_now_dtsec(now);
    return std::atoll(now);
}

}  // namespace tables
