// Fields of the current message record (the message table's buffer) as the
// server's engine reads them: by the record's field names, a closed table
// giving 0 and empty texts.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. They read the message table's
// process-wide buffer without a lock.
#pragma once

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "database/tables/messages/bann.h"
#include "foundation/strings.h"

// The byte place of the display flag (dbn_display_flag), for the byte tests
// that fill a record by offset.
inline constexpr int kBannDisplayFlag = 1602;  // 0: no device by group
static_assert(offsetof(_bann, dbn_display_flag) == kBannDisplayFlag);

// Reads of the current message record by field name: bann_field(&_bann::dbn_pin)
// and the like. A closed table gives 0 and "".
template <class T>
T bann_field(T _bann::*field) {
    const _bann* b = db_bann_record();
    return b ? b->*field : T{};
}
// The text of a character field up to its NUL, trailing blanks removed.
template <std::size_t N>
std::string bann_field_text(char (_bann::*field)[N]) {
    const _bann* b = db_bann_record();
    return b ? field_text(b->*field) : std::string();
}
// Writes a field of the current message record; nothing when the table is
// closed.
template <class T>
void bann_set_field(T _bann::*field, std::type_identity_t<T> value) {
    if (_bann* b = db_bann_record()) b->*field = value;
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
