// Fields of the current message record (the message table's buffer) that the
// server's engine reads by their byte offset: the record type names only some
// of them. Reads of a closed table give 0 and empty texts.
#pragma once

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/messages/bann.h"

// Offsets of the message record's fields read by position.
inline constexpr int kBannSignGroup = 40;       // 30 characters
inline constexpr int kBannPin = 118;            // 11 characters
inline constexpr int kBannDuration = 272;       // 32-bit
inline constexpr int kBannLaunchPin = 1268;     // 11 characters (16 wide)
inline constexpr int kBannValue1332 = 1332;     // 32-bit
inline constexpr int kBannTestOverride = 1350;  // option letter byte
inline constexpr int kBannCallMode = 1352;
inline constexpr int kBannStartTime = 1452;      // 32-bit, start of the running message
inline constexpr int kBannDisplayFlag = 1602;    // 0: no device by group
inline constexpr int kBannSubject = 1731;        // 30 characters
inline constexpr int kBannDurationVar = 1799;    // 20 characters
inline constexpr int kBannAcuReference = 2456;   // 32-bit
inline constexpr int kBannTargetDevice = 2684;   // 32-bit, 0 none
inline constexpr int kBannTickerOption = 2656;   // option letter: also tell ticker displays
// Fields no layout names by offset; their places are this engine's choice
// among bytes nothing else uses.
inline constexpr int kBannStopTime = 1320;       // 32-bit dtsec of the stop
inline constexpr int kBannUpdateable = 2640;     // option letter: a launch replaces the earlier one
inline constexpr int kBannStopCurrency = 2669;   // 2: the override record is not made current
inline constexpr int kBannButtonNumber = 2532;   // 1: launched by an input device's button

inline unsigned char* bann_bytes() {
    return reinterpret_cast<unsigned char*>(db_bann_record());
}
inline int bann_byte(int offset) {
    const unsigned char* b = bann_bytes();
    return b ? b[offset] : 0;
}
inline std::int32_t bann_i32(int offset) {
    const unsigned char* b = bann_bytes();
    std::int32_t v = 0;
    if (b) std::memcpy(&v, b + offset, sizeof v);
    return v;
}
inline void bann_set_i32(int offset, std::int32_t value) {
    if (unsigned char* b = bann_bytes()) std::memcpy(b + offset, &value, sizeof value);
}
// The text of a field of `width` characters, up to its NUL, trailing blanks
// removed.
inline std::string bann_text(int offset, int width) {
    const unsigned char* b = bann_bytes();
    if (!b) return {};
    const char* p = reinterpret_cast<const char*>(b + offset);
    std::string t(p, strnlen(p, std::size_t(width)));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// A process id above 1 written as plain decimal digits (blanks and a line end
// around allowed); 0 for anything else.
inline long record_process_id(const char* text) {
    if (!text) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    if (!std::isdigit(static_cast<unsigned char>(*text))) return 0;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    if (errno || *end || value <= 1 || value > 0x7fffffffL) return 0;
    return value;
}
