// A message's texts as written: the record keeps each in five lines of 69
// characters and a NUL (bann_text_line); readers join them here.
//
// Threads: any; reads only the record given.
#pragma once

#include <cstring>
#include <string>

#include "database/tables/messages/bann.h"

// A text of the record as written: its five lines joined, each up to its
// NUL or its 69 characters. Empty for a null record.
inline std::string bann_text_joined(const _bann* b, BannText text) {
    std::string joined;
    for (int line = 0; line < BANN_TEXT_LINES; ++line)
        if (const char* part = bann_text_line(b, text, line))
            joined.append(part, strnlen(part, BANN_LINE_SIZE - 1));
    return joined;
}
