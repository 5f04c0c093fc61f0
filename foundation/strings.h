// Bounded string routines over fixed-size, NUL-terminated buffers.
//
// Every size argument is the whole buffer, NUL included: a buffer of size n
// holds at most n - 1 characters. Record fields of size n are blank-padded to
// n - 1 characters. Text is single bytes; letters and digits follow the plain
// ASCII rules. Blank is the space character; white space is blank, TAB, CR, LF.
//
// Searches take a const text and return a writable position into it, the way
// strchr does in C, so that callers can cut or edit at the position found.
//
// Routines that return a static text keep one buffer per routine and thread;
// the next call overwrites it.
//
// These routines give a std::string and are the one home of field copies
// and of trimming: field_text for a fixed-width field (given as the array
// itself, or as a pointer and its width), trimmed_end, trimmed_start and
// trimmed for any text (trimmed_end_view and trimmed_start_view where a
// copy is not wanted). A character buffer is trimmed in place with
// string_trim_blanks or string_trim_white. Code does not keep copying or trimming helpers of its
// own; it names the cut set it means with one of the kCut sets below.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The cut sets of the trimming routines, one per set the tree trims.
inline constexpr std::string_view kCutNone = "";     // nothing: a plain copy
inline constexpr std::string_view kCutBlanks = " ";  // the default
inline constexpr std::string_view kCutBlanksTabs = " \t";
inline constexpr std::string_view kCutBlanksLines = " \r\n";  // blanks and line ends
inline constexpr std::string_view kCutWhite = " \t\r\n";      // white space, as above
inline constexpr std::string_view kCutSpace = " \t\n\v\f\r";  // all that C's isspace takes

// The text of a fixed-width record field: its bytes up to `width` or the
// first NUL, with every trailing character of `cut` (blanks by default)
// removed. Null gives "". With kCutNone it is the plain copy of the field.
std::string field_text(const char* field, std::size_t width, std::string_view cut = kCutBlanks);
// The same for a field given as the array itself, whose whole size is its
// width: field_text(record.name) or field_text(record.name, kCutNone).
template <std::size_t N>
std::string field_text(const char (&field)[N], std::string_view cut = kCutBlanks) {
    return field_text(field, N, cut);
}
// The text with every trailing character of `cut` (blanks by default)
// removed; leading ones and every byte before them stay, a NUL included.
std::string trimmed_end(std::string_view text, std::string_view cut = kCutBlanks);
// The text with every leading character of `cut` (blanks by default)
// removed; trailing ones stay.
std::string trimmed_start(std::string_view text, std::string_view cut = kCutBlanks);
// The text with every leading and trailing character of `cut` (blanks by
// default) removed.
std::string trimmed(std::string_view text, std::string_view cut = kCutBlanks);
// trimmed_end and trimmed_start as views into the text itself, for code
// that must not copy (a field cut inside a record it is encoding): the same
// cut, the text's own bytes. Inline, as they sit in per-field loops.
inline std::string_view trimmed_end_view(std::string_view text, std::string_view cut = kCutBlanks) {
    std::size_t n = text.size();
    while (n > 0 && cut.find(text[n - 1]) != std::string_view::npos) --n;
    return text.substr(0, n);
}
inline std::string_view trimmed_start_view(std::string_view text,
                                           std::string_view cut = kCutBlanks) {
    std::size_t n = 0;
    while (n < text.size() && cut.find(text[n]) != std::string_view::npos) ++n;
    return text.substr(n);
}
// A whole decimal number from low to high written as the whole text (an
// optional '-', then digits; no blank, no '+'): true with it in *out; false,
// *out untouched, for anything else. The one check of a number typed by a
// person (command lines).
bool whole_number_in(std::string_view text, long low, long high, long* out);

// Bounded copy, append and fill.
int string_copy_max(char* destination, const char* source, int size);
int string_append_max(char* destination, const char* source, int size);
int string_append_pad(char* destination, const char* source, int size);
int string_copy_upper(char* destination, const char* source, int size);
void string_copy_pad(char* field, const char* source, int size);
void string_copy_pad_upper(char* field, const char* source, int size);
void string_copy_pad_lower(char* field, const char* source, int size);
void string_pad_blanks(char* text, int size);
char* string_right_justify(char* field, const char* source, int size);
char* string_right_justify_alias(char* field, const char* source, int size);
char* string_right_justify_zeros(char* field, const char* source, int size);
char* string_fill(char* buffer, char fill, int size);
void record_clear(void* record, int size);

// Tests and counts.
int string_has_text(const char* buffer, int n);
int string_has_text_no_dash(const char* buffer, int n);
int string_is_number(const char* text, int n);
int string_has_letter(const char* text, int n);
int string_has_no_letters(const char* text);
int string_has_no_alnum(const char* text);
int string_count_digits(const char* text);
int string_count_char(const char* text, char character);
int string_count_pattern(const char* text, const char* pattern);
char* string_count_leading_digits(const char* text, int* count);
int string_size(const char* text);

// Comparisons: 0 means equal.
int string_compare_n(const char* a, const char* b, int n);
int string_compare_nocase(const char* a, const char* b, int n);
int string_compare_trimmed(const char* a, const char* b);
int string_compare_n_trimmed(const char* a, const char* b, int n);
int string_ends_with(const char* text, const char* suffix);

// Positions and searches.
char* string_skip_blanks(const char* text);
char* string_skip_white(const char* text);
char* string_next_char(const char* position);
char* string_step_char(const char* position);
char* string_skip_line_end(const char* text);
char* string_last_word(const char* text);
char* string_after_char(const char* text, char character);
char* string_skip_to_nth_char(const char* text, char character, int n);
char* string_find_nth_last_char(char* text, char character, int n);
char* string_find_nocase(const char* text, const char* pattern);
// n below 1: the text; otherwise the n-th match (matches may overlap).
char* string_find_nocase_nth(const char* text, const char* pattern, int n);
char* string_find_nocase_either(const char* text, const char* a, const char* b);
// First match wholly inside buffer[0, length); the buffer need not be NUL-terminated.
char* string_find_in_buffer(const char* buffer, const char* pattern, int length);

// Extraction into an output buffer (bounded by the output size).
char* string_copy_from_pattern(const char* text, char* output, int size, const char* pattern);
char* string_copy_to_char(const char* text, char* output, int n, char delimiter);
char* string_copy_after_char(const char* text, char* output, int size, char character);
char* string_copy_after_last_char(const char* text, char* output, int size, char character);
char* string_copy_after_nth_char(const char* text, char* output, int size, char character, int n);
char* string_copy_after_pattern(const char* text, char* output, int size, const char* pattern);
char* string_copy_after_pattern_nocase(const char* text, char* output, int size,
                                       const char* pattern);
const char* string_copy_field_before_char(const char* text, char* output, int size, char character,
                                          int back);
char* string_copy_between_chars(char* output, int size, const char* text, char first, char second);
char* string_next_csv_field(const char* text, char* output, int n);
char* string_read_line(const char* text, char* output, int n);
char* string_value_after_key_nocase(const char* text, const char* key, char* output, int size);

// Cutting in place; a null result means the text is unchanged.
char* string_cut_at_char(char* text, char character);
char* string_cut_at_last_char(char* text, char character);
char* string_cut_after_char(char* text, char character);
char* string_cut_at_pattern(char* text, const char* pattern);
char* string_cut_after_pattern(char* text, const char* pattern);
char* string_cut_at_nth_char(char* text, char character, int n);
char* string_split_at_nth_char(char* text, char character, int n);
char* string_cut_at_non_digit(char* text);
char* string_cut_line_before_pattern(char* text, const char* pattern);
char* string_trim_blanks(char* text);
char* string_trim_white(char* text);
char* string_remove_controls(char* text);

// Editing in place. Positions are character indexes; the insert routines rely
// on the caller's room in the buffer.
void string_delete_char(char* text, int index);
char* string_delete_leading(char* text, int n);
void string_delete_to_char(char* text, char character);
void string_delete_through_char(char* text, char character);
void string_delete_to_pattern(char* text, const char* pattern);
void string_shift_right(char* text, int position, int n);
void string_insert_text(char* buffer, const char* insert, int position);
void string_insert_fill(char fill, int n, char* text, int position);
void string_replace_char(char* text, char old_char, char new_char);
int string_swap_char(char* text, char old_char, char new_char);
char* string_change_char(char* text, char old_char, char new_char);
int string_replace_char_with_text(char* text, int size, char character, const char* replacement);
char* string_to_upper(char* text);
char* string_to_lower(char* text);
void string_increment_number(char* text, long amount);

// Static one-shot texts.
char* string_from_char(char character);
char* string_from_digit(int value);
char* string_from_int(int value);
char* string_char_to_text(int character);
char* string_blanks_to_underscores(const char* text);

// Plain forwards.
void* string_identity(void* argument);
