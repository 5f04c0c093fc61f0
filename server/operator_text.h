// Whether a text the operator gives on the command line may be stored as a
// free text (an alert, a page, a message, a PIN): valid UTF-8 without a
// control character. A C0 control (below 32), DEL and a C1 control (U+0080
// to U+009F) would reach a sign's line or a pager as a command of its
// protocol, not as text; a byte that is no UTF-8 is text of no known
// character. The check only reads; turning the text into the records'
// character set is another step's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct OperatorTextFault {
    enum class Kind { none, not_utf8, control };
    Kind kind = Kind::none;
    size_t character = 0;  // 1-based position of the offending character
    size_t byte = 0;       // 1-based position of its first byte
    uint32_t code = 0;     // the control's code point (control), or the byte (not_utf8)
};

// The first fault of the text; kind none when it has none.
OperatorTextFault operator_text_fault(std::string_view text);
// The fault in words, after "the text" ("holds a control character, U+009B
// at character 5 (byte 5)"); empty when the text has none.
std::string operator_text_problem(std::string_view text);
