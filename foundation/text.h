// Text conversion and decoding: hexadecimal and decimal numbers, the attribute
// reader of protocol and tag text, command-line option values, URL and
// quoted-printable escapes, MIME header parameters, Latin-1 to UTF-8, and the
// test of a text against date and time templates. Caller buffers only.
#pragma once

// Numbers.
int hex_digit_value(int character);
int string_hex_prefix_to_int(const char* text);
int string_hex_to_int(const char* text);
long string_hex_to_long(const char* text);
int string_hex2_to_int(const char* text);
int string_to_int_hex(const char* text);
long string_to_long_hex(const char* text);

// Escapes and character sets.
int string_unescape_hex(char* text);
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
