// Text conversion and decoding: hexadecimal and decimal numbers, the attribute
// reader of protocol and tag text, command-line option values, URL escaping
// (its one home, by named keep-sets), URL and quoted-printable decoding, MIME
// header parameters, Latin-1 to UTF-8, and the test of a text against date
// and time templates. Results go into the caller's buffers, bounded by their
// sizes; only url_escape also has a std::string form.
//
// Threads: any; pure functions over their arguments.
#pragma once

#include <string>
#include <string_view>

// Numbers.
int hex_digit_value(int character);
int string_hex_prefix_to_int(const char* text);
int string_hex_to_int(const char* text);
long string_hex_to_long(const char* text);
int string_hex2_to_int(const char* text);
int string_to_int_hex(const char* text);
long string_to_long_hex(const char* text);

// URL escaping, the one home of it. A keep-set names what one kind of
// address needs; a byte it does not keep becomes %XX (two capital hex
// digits), unless the set says otherwise. Letters and digits are ASCII's,
// whatever the locale.
enum class UrlKeep {
    blank_hash,        // only blank (%20) and '#' (%23) escaped: an address handed on whole
    blank_only,        // only blank (%20) escaped
    unreserved,        // letters, digits and "-._~" kept: a query value, a path segment
    unreserved_slash,  // unreserved and '/' kept: a file path in a "file:" URI
    path,              // unreserved and ":@/" kept: an address in a page (url('...'), src)
    speaker,           // an IP speaker's text: blank as '+', CR and DEL dropped, "&%#?+",
                       // controls and bytes above 0x7E escaped, every other byte kept
};
// Every byte of the text, escaped by the set.
std::string url_escape(std::string_view text, UrlKeep keep);
// The same into output (size bytes with the NUL; null text is ""): an escape
// that no longer fits is left out whole and the copy ends there. The end of
// the copy (at its NUL).
char* url_escape(const char* text, UrlKeep keep, char* output, int size);

// Escapes and character sets.
int string_unescape_hex(char* text);
// url_escape of the text with UrlKeep::blank_hash into output.
char* string_url_escape(const char* text, char* output, int size);
// Writes no NUL: the caller ends the text at the returned end.
char* string_url_decode(const char* text, char* output, int size);
int string_latin1_char_to_utf8(unsigned char byte, char* output);
char* string_latin1_to_utf8(const char* text, char* output, int size);
int mime_header_boundary(const char* line, char* output, int size);
void mime_decode_quoted_printable(char* text, int n);

// Format flags of string_get_attribute in text mode.
enum : int {
    kAttributeRightJustify = 1,  // right-justify in a field of output size - 1 (outputs below 200)
    kAttributePadBlanks = 2,     // pad with blanks to output size - 1
};

// Finds the pattern and copies the value that follows it (double-quoted,
// single-quoted or bare). Numeric mode: the value as a decimal long when the
// pattern was found, else the default. Text mode: 0 when the pattern was found
// and the value has text, else -1. Writes a NUL at text[text_size - 1].
long string_get_attribute(char* text, int text_size, char* output, int output_size,
                          const char* pattern, int numeric, long default_value, int flags);

// Copies the argument after argv[index] into the output ("-blank" gives an
// empty text) and returns index + 1. When no argument follows, logs and prints
// "Invalid arguments for %s." with the option and returns -1: the caller must
// stop reading options and report the failure.
int argument_get_value(int index, int argc, const char* const* argv, char* output, int size);

// 1 and the matching template (copied when output is given) when the text
// matches one of the null-ended template list, tried in order; else 0.
int string_match_template(const char* text, const char* const* templates, char* output, int size);
