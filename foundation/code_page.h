// The suite's one character set: Windows-1252, the code page its records
// and every wire hold texts in. An operator gives texts in UTF-8; they are
// converted once, where a command writes them into a record, and a
// character the code page cannot hold is refused with its position rather
// than stored as bytes some reader would take for something else. Readers
// turn the bytes back into characters (cp1252_to_unicode) or, for a device
// that shows ASCII alone, into the nearest ASCII letters.
//
// Threads: any; pure functions over their arguments.
#pragma once

#include <string>
#include <string_view>

// The character of a Windows-1252 byte: the byte itself below 0x80 and from
// 0xA0 on, the code page's own character for 0x80 to 0x9F, and 0 for the
// five bytes the code page leaves empty (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char32_t cp1252_to_unicode(unsigned char byte);

// The Windows-1252 byte of a character, -1 when the code page has none.
// The C1 controls (U+0080 to U+009F) have none: their bytes hold other
// characters here.
int unicode_to_cp1252(char32_t character);

// Converts an operator's UTF-8 text into Windows-1252. False, with `error`
// naming the 1-based character position, when the text is not UTF-8
// (a stray or cut byte, an overlong form, a surrogate) or holds a character
// the code page cannot hold; `out` is then left empty.
bool utf8_to_cp1252(std::string_view utf8, std::string* out, std::string* error);

// The UTF-8 form of a Windows-1252 text (an empty byte of the code page
// becomes U+FFFD).
std::string cp1252_to_utf8(std::string_view text);

// The nearest ASCII of a byte 0x80-0xFF: "E" for 0xC9 (E acute), "ss" for
// 0xDF, "o" for the degree sign, "EUR" for the euro sign. Never empty and
// never a byte outside 0x20-0x7E, so no letter goes silently and no control
// or command byte of a device comes of it; "?" for an empty byte of the
// code page. Null for a byte below 0x80.
const char* cp1252_nearest_ascii(unsigned char byte);
