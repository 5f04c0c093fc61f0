// Whether a text the operator gives on the command line may be stored as a
// free text (an alert, a page, a message, a PIN): valid UTF-8 without a
// control character. A C0 control (below 32), DEL and a C1 control (U+0080
// to U+009F) would reach a sign's line or a pager as a command of its
// protocol, not as text; a byte that is no UTF-8 is text of no known
// character. The check only reads; turning the text into the records'
// character set is another step's.
//
// The same rules serve the names the operator gives (a message, a
// directory, a list, a label, a device id), which also refuse a leading
// "-" (it reads as an option wherever a name goes on a command line) and a
// name of spaces alone; and what the commands echo back to the terminal
// (a refused text among it) shows each control as an escape, never raw: an
// ESC would retitle or clear the operator's terminal.
//
// Threads: any; no state.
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

// Whether the text shows nothing: each of its characters a space of some
// kind (the blank, the no-break space, the typographic spaces of Unicode,
// the zero-width ones), read as UTF-8. An empty text is blank too.
bool operator_text_blank(std::string_view text);

// Why the name cannot be taken, after "the name" ("begins with '-'",
// "is blank", or a fault of operator_text_problem); empty when it can.
std::string operator_name_problem(std::string_view name);

// The text as it may be written to the operator's terminal: each control
// character (C0, DEL, a C1 in UTF-8) and each byte that begins no UTF-8
// character as "\xNN" (its code, two lower-case hex digits); the rest as
// it stands.
std::string operator_text_shown(std::string_view text);
