// The bounded string routines, by group: copies, tests and counts,
// comparisons, searches, extraction, cutting and editing in place, and the
// static texts; then the field copies and trims, each cut set against the
// private copies it replaces.
#include "foundation/strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

TEST(StringsCopy, CopyMaxCutsAtSizeAndReportsTheCut) {
    char buf[5];
    EXPECT_EQ(string_copy_max(buf, "abcdefghij", sizeof buf), 5);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(string_copy_max(buf, "abc", sizeof buf), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(string_copy_max(buf, "abcd", sizeof buf), 4);  // exactly fits
    EXPECT_EQ(string_copy_max(buf, nullptr, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(string_copy_max(nullptr, "abc", 5), 0);
}

TEST(StringsCopy, AppendKeepsWithinSize) {
    char buf[10] = "abcdefgh";
    EXPECT_EQ(string_append_max(buf, "xyz", sizeof buf), 1);
    EXPECT_STREQ(buf, "abcdefghx");
    char pad[8] = "ab";
    EXPECT_EQ(string_append_pad(pad, "c", sizeof pad), 0);
    EXPECT_STREQ(pad, "abc    ");
}

TEST(StringsCopy, FieldPaddingAndTruncation) {
    char field[6];
    std::memset(field, 'x', sizeof field);
    string_copy_pad(field, "ab", sizeof field);
    EXPECT_EQ(std::string(field, sizeof field), std::string("ab   \0", 6));
    string_copy_pad(field, "abcdefgh", sizeof field);
    EXPECT_EQ(std::string(field, sizeof field), std::string("abcde\0", 6));
    string_copy_pad_upper(field, "ab", sizeof field);
    EXPECT_STREQ(field, "AB   ");
    string_copy_pad_lower(field, "AB", sizeof field);
    EXPECT_STREQ(field, "ab   ");
    char up[4];
    EXPECT_EQ(string_copy_upper(up, "abcdef", sizeof up), 4);
    EXPECT_STREQ(up, "ABC");
}

TEST(StringsCopy, RightJustifyAndFill) {
    char field[8];
    string_right_justify(field, "ab  ", sizeof field);
    EXPECT_STREQ(field, "     ab");
    string_right_justify_zeros(field, "42", sizeof field);
    EXPECT_STREQ(field, "0000042");
    std::strcpy(field, "7 ");
    string_right_justify(field, field, sizeof field);  // in place
    EXPECT_STREQ(field, "      7");
    string_right_justify_alias(field, "toolongtext", sizeof field);
    EXPECT_STREQ(field, "toolong");
    string_fill(field, '*', sizeof field);
    EXPECT_STREQ(field, "*******");
    string_fill(field, '*', 1);
    EXPECT_STREQ(field, "");
}

TEST(StringsTests, HasTextAndNumbers) {
    EXPECT_EQ(string_has_text("  \t  ", 10), 1);
    EXPECT_EQ(string_has_text(" \r\n ", 10), 0);
    EXPECT_EQ(string_has_text("   x", 3), 0);  // the x lies beyond n
    EXPECT_EQ(string_has_text(nullptr, 3), 0);
    EXPECT_EQ(string_has_text_no_dash(" - -", 10), 0);
    EXPECT_EQ(string_has_text_no_dash(" -a", 10), 1);
    EXPECT_EQ(string_is_number("  42", 5), 0);
    EXPECT_EQ(string_is_number("  42", 4), -1);
    EXPECT_EQ(string_is_number("42 ", 10), -1);
    EXPECT_EQ(string_is_number("   ", 10), -1);
    EXPECT_EQ(string_is_number("4a", 10), -1);
    EXPECT_EQ(string_has_letter("12a", 3), 1);
    EXPECT_EQ(string_has_letter("12a", 2), 0);
    EXPECT_EQ(string_has_no_letters("12-3"), 1);
    EXPECT_EQ(string_has_no_letters(""), 0);
    EXPECT_EQ(string_has_no_alnum(nullptr), 1);
    EXPECT_EQ(string_has_no_alnum("-.-"), 1);
    EXPECT_EQ(string_count_pattern("aaaa", "aa"), 3);
    EXPECT_EQ(string_count_char("a,b,c", ','), 2);
    EXPECT_EQ(string_count_digits("a1b22"), 3);
    int n = 0;
    EXPECT_STREQ(string_count_leading_digits("12-3x9", &n), "x9");
    EXPECT_EQ(n, 4);
    EXPECT_EQ(string_size("abc"), 4);
}

TEST(StringsCompare, Comparisons) {
    EXPECT_EQ(string_compare_trimmed("abc", "abc  "), 0);
    EXPECT_EQ(string_compare_trimmed("abc", "abcd"), 1);
    EXPECT_EQ(string_compare_n_trimmed("abc  ", "abc", 10), 0);
    EXPECT_EQ(string_compare_n_trimmed("ab c", "abc", 10), 1);
    EXPECT_EQ(string_compare_nocase("HeLLo", "hello", 5), 0);
    EXPECT_EQ(string_compare_nocase("a", "a", 0), 1);
    EXPECT_EQ(string_compare_n("ab\0x", "ab\0y", 3), 0);
    EXPECT_EQ(string_compare_n("ab\0x", "ab\0y", 4), 1);
    EXPECT_EQ(string_ends_with("a.wav", ".wav"), 0);
    EXPECT_EQ(string_ends_with("wav", ".wav"), 1);
    EXPECT_EQ(string_ends_with("a.wab", ".wav"), -1);
}

TEST(StringsSearch, FindNocaseNthFindsEachOccurrence) {
    const char* text = "one Two two TWO";
    EXPECT_EQ(string_find_nocase_nth(text, "two", 0), text);
    EXPECT_EQ(string_find_nocase_nth(text, "two", 1), text + 4);
    EXPECT_EQ(string_find_nocase_nth(text, "two", 2), text + 8);
    EXPECT_EQ(string_find_nocase_nth(text, "two", 3), text + 12);
    EXPECT_EQ(string_find_nocase_nth(text, "two", 4), nullptr);
    EXPECT_EQ(string_find_nocase(text, ""), nullptr);
    EXPECT_EQ(string_find_nocase_either(text, "six", "ONE"), text);
}

TEST(StringsSearch, FindInBufferReachesTheLastByte) {
    const char buf[] = {'x', '\0', 'a', 'b', 'c'};  // not NUL-terminated, NUL inside
    EXPECT_EQ(string_find_in_buffer(buf, "bc", 5), buf + 3);
    EXPECT_EQ(string_find_in_buffer(buf, "abc", 5), buf + 2);
    EXPECT_EQ(string_find_in_buffer(buf, "bc", 4), nullptr);
    EXPECT_EQ(string_find_in_buffer(buf, "abcd", 5), nullptr);
    const char* ab = "ab";
    EXPECT_EQ(string_find_in_buffer(ab, "ab", 2), ab);
}

TEST(StringsSearch, Positions) {
    char text[] = "a,b,c,d";
    EXPECT_STREQ(string_find_nth_last_char(text, ',', 2), ",c,d");
    EXPECT_STREQ(text, "a,b,c,d");  // left unchanged
    EXPECT_EQ(string_find_nth_last_char(text, ',', 4), nullptr);
    EXPECT_STREQ(text, "a,b,c,d");
    EXPECT_STREQ(string_find_nth_last_char(text, ',', 0), "");
    EXPECT_STREQ(string_skip_to_nth_char("a,b,c", ',', 2), "c");
    EXPECT_STREQ(string_skip_to_nth_char("a,b,c", ',', 5), "");
    EXPECT_STREQ(string_last_word("one two\tthree four"), "four");
    EXPECT_STREQ(string_last_word("one\ttwo"), "two");
    EXPECT_EQ(string_last_word("one"), nullptr);
    EXPECT_STREQ(string_skip_line_end("ab\r\n\r\ncd"), "cd");
    EXPECT_STREQ(string_skip_line_end("abc"), "");
    EXPECT_STREQ(string_after_char("k=v", '='), "v");
    EXPECT_EQ(string_skip_blanks(nullptr), nullptr);
    EXPECT_STREQ(string_skip_white(" \t\r\nx"), "x");
    const char* end = "";
    EXPECT_EQ(string_next_char(end), end);
}

TEST(StringsExtract, CopiesBoundedByOutput) {
    char out[8];
    EXPECT_STREQ(string_copy_to_char("abc,def", out, sizeof out, ','), ",def");
    EXPECT_STREQ(out, "abc");
    EXPECT_STREQ(string_copy_to_char("abcdefghijk", out, sizeof out, ','), "hijk");
    EXPECT_STREQ(out, "abcdefg");
    EXPECT_STREQ(string_copy_after_char("k=value", out, sizeof out, '='), "value");
    EXPECT_STREQ(out, "value");
    EXPECT_EQ(string_copy_after_char("kvalue", out, sizeof out, '='), nullptr);
    EXPECT_STREQ(out, "");
    EXPECT_STREQ(string_copy_after_last_char("a/b/c", out, sizeof out, '/'), "c");
    EXPECT_STREQ(string_copy_after_nth_char("a, b, c", out, sizeof out, ',', 2), "c");
    EXPECT_EQ(string_copy_after_nth_char("a, b", out, sizeof out, ',', 2), nullptr);
    EXPECT_STREQ(string_copy_after_pattern("key: v", out, sizeof out, ": "), "v");
    EXPECT_STREQ(string_copy_after_pattern_nocase("KEY=v", out, sizeof out, "key="), "v");
    EXPECT_STREQ(string_copy_from_pattern("abc<tag>", out, sizeof out, "<t"), "<tag>");
    EXPECT_STREQ(string_copy_between_chars(out, sizeof out, "x[abc]y", '[', ']'), "abc");
    EXPECT_STREQ(string_copy_between_chars(out, sizeof out, "abc", '[', ']'), "abc");
    string_copy_field_before_char("xx12,34", out, sizeof out, ',', 2);
    EXPECT_STREQ(out, "12");
    string_copy_field_before_char("1,34", out, sizeof out, ',', 2);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "keep");
    string_value_after_key_nocase("a=1\r\nB=2\n", "c=", out, sizeof out);
    EXPECT_STREQ(out, "keep");
    string_value_after_key_nocase("a=1\r\nB=2\n", "b=", out, sizeof out);
    EXPECT_STREQ(out, "2");
}

TEST(StringsExtract, CsvFieldsAndLines) {
    char out[4];
    const char* p = string_next_csv_field("a,b", out, 3);
    EXPECT_STREQ(out, "a");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(string_next_csv_field(p, out, 3), nullptr);
    EXPECT_STREQ(out, "b");
    EXPECT_EQ(string_next_csv_field(nullptr, out, 3), nullptr);
    const char* longer = "abcdef,x";
    EXPECT_EQ(string_next_csv_field(longer, out, 3),
              longer + 7);  // a longer field is cut, not split
    EXPECT_STREQ(out, "abc");
    char line[8];
    const char* rest = string_read_line("one\ntwo", line, 7);
    EXPECT_STREQ(line, "one");
    EXPECT_STREQ(rest, "two");
}

TEST(StringsCut, CuttingInPlace) {
    struct Case {
        const char* text;
        char* (*cut)(char*, char);
        char c;
        const char* expect;  // null: unchanged and null result
    } cases[] = {
        {"a.b.c", string_cut_at_char, '.', "a"},
        {"a.b.c", string_cut_at_last_char, '.', "a.b"},
        {"a.b.c", string_cut_after_char, '.', "a."},
        {"abc", string_cut_at_char, '.', nullptr},
    };
    for (const Case& c : cases) {
        char buf[16];
        std::strcpy(buf, c.text);
        char* r = c.cut(buf, c.c);
        if (c.expect) {
            EXPECT_EQ(r, buf);
            EXPECT_STREQ(buf, c.expect);
        } else {
            EXPECT_EQ(r, nullptr);
            EXPECT_STREQ(buf, c.text);
        }
    }
    // The n-th occurrence ends the text; fewer occurrences, or n below 1,
    // leave it whole and answer null.
    struct NthCase {
        const char* text;
        int n;
        const char* expect;  // null: unchanged and null result
    } nth_cases[] = {
        {"a,b,c,d", 1, "a"}, {"a,b,c,d", 3, "a,b,c"}, {",x", 1, ""},
        {"a,b,c,d", 4, nullptr}, {"a,b", 0, nullptr}, {"abc", 1, nullptr},
    };
    for (const NthCase& c : nth_cases) {
        char buf[16];
        std::strcpy(buf, c.text);
        char* r = string_cut_at_nth_char(buf, ',', c.n);
        EXPECT_EQ(r, c.expect ? buf : nullptr) << c.text << " " << c.n;
        EXPECT_STREQ(buf, c.expect ? c.expect : c.text) << c.text << " " << c.n;
    }
    char buf[32] = "a,b,c,d";
    EXPECT_STREQ(string_split_at_nth_char(buf, ',', 2), "c,d");
    EXPECT_STREQ(buf, "a,b");
    std::strcpy(buf, "x<end>y");
    EXPECT_STREQ(string_cut_after_pattern(buf, "<end>"), "x<end>");
    EXPECT_EQ(string_cut_at_pattern(nullptr, "x"), nullptr);
    std::strcpy(buf, "12ab");
    EXPECT_STREQ(string_cut_at_non_digit(buf), "");
    EXPECT_STREQ(buf, "12");
    std::strcpy(buf, "\nl1\nl2 PAT");
    EXPECT_STREQ(string_cut_line_before_pattern(buf, "PAT"), "\nl1");
    std::strcpy(buf, "ab \t\r\n");
    EXPECT_STREQ(string_trim_white(buf), "ab");
    std::strcpy(buf, "a\tb\r\nc");
    EXPECT_STREQ(string_remove_controls(buf), "abc");
}

TEST(StringsEdit, EditingInPlace) {
    char buf[32] = "abcdef";
    string_delete_char(buf, 1);
    EXPECT_STREQ(buf, "acdef");
    EXPECT_STREQ(string_delete_leading(buf, 2), "def");
    EXPECT_EQ(string_delete_leading(buf, 0), nullptr);
    std::strcpy(buf, "xx:yy");
    string_delete_through_char(buf, ':');
    EXPECT_STREQ(buf, "yy");
    string_delete_through_char(buf, ':');
    EXPECT_STREQ(buf, "");
    std::strcpy(buf, "xx:yy");
    string_delete_to_char(buf, ':');
    EXPECT_STREQ(buf, ":yy");
    std::strcpy(buf, "abXYcd");
    string_delete_to_pattern(buf, "XY");
    EXPECT_STREQ(buf, "XYcd");
    std::strcpy(buf, "abcd");
    string_insert_text(buf, "12", 2);
    EXPECT_STREQ(buf, "ab12cd");
    string_insert_fill('-', 3, buf, 0);
    EXPECT_STREQ(buf, "---ab12cd");
    std::strcpy(buf, "a b");
    EXPECT_EQ(string_change_char(buf, ' ', ' '), nullptr);
    EXPECT_STREQ(buf, "a b");
    EXPECT_EQ(string_swap_char(buf, ' ', '_'), 0);
    EXPECT_STREQ(buf, "a_b");
}

TEST(StringsEdit, ReplaceCharWithTextStopsBeforeOverflow) {
    char buf[12] = "a|b|c";
    EXPECT_EQ(string_replace_char_with_text(buf, sizeof buf, '|', "--"), 0);
    EXPECT_STREQ(buf, "a--b--c");
    char small[8] = "a|b|c";
    EXPECT_EQ(string_replace_char_with_text(small, sizeof small, '|', "---"), -1);
    EXPECT_LT(std::strlen(small), sizeof small);
    char cut[8] = "ab|cd";
    EXPECT_EQ(string_replace_char_with_text(cut, sizeof cut, '|', ""), 0);
    EXPECT_STREQ(cut, "ab");
}

TEST(StringsEdit, IncrementNumberKeepsWidthAndFill) {
    char a[8] = "0099";
    string_increment_number(a, 1);
    EXPECT_STREQ(a, "0100");
    char b[8] = " 42";
    string_increment_number(b, 1);
    EXPECT_STREQ(b, " 43");
    char c[8] = "99";
    string_increment_number(c, 1);
    EXPECT_STREQ(c, "100");
}

TEST(StringsStatic, OneShotTexts) {
    EXPECT_STREQ(string_from_char('x'), "x");
    EXPECT_STREQ(string_from_digit(7), "7");
    EXPECT_STREQ(string_from_digit('A'), "A");
    EXPECT_STREQ(string_from_int(-12), "-12");
    EXPECT_STREQ(string_char_to_text('q'), "q");
    EXPECT_STREQ(string_blanks_to_underscores("a b c"), "a_b_c");
    EXPECT_EQ(std::strlen(string_blanks_to_underscores("0123456789 123456789 123456789 123456789")),
              30u);
    int x = 0;
    EXPECT_EQ(string_identity(&x), &x);
}

}  // namespace

// The two trimming routines, row by row: a fixed-width field ends at its
// width or its first NUL and loses only the trailing characters of the cut
// set; a trimmed text loses them at both ends.
TEST(StringsTrim, FieldTextAndTrimmedTable) {
    struct FieldRow {
        const char* field;
        size_t width;
        const char* cut;
        const char* text;
    };
    const FieldRow fields[] = {
        {"ABC   ", 6, " ", "ABC"},
        {"  ABC  ", 7, " ", "  ABC"},      // leading blanks stay
        {"ABCDEF", 3, " ", "ABC"},         // the width ends the field
        {"AB\0CD", 5, " ", "AB"},          // so does a NUL
        {"      ", 6, " ", ""},
        {"", 10, " ", ""},
        {"AB \r\n", 5, " ", "AB \r\n"},    // blanks only by default
        {"AB \r\n", 5, " \r\n", "AB"},
        {"AB\t \n", 5, " \t\n\r", "AB"},
        {"A B ", std::string_view::npos, " ", "A B"},  // a C string
    };
    for (const FieldRow& r : fields)
        EXPECT_EQ(field_text(r.field, r.width, r.cut), r.text) << r.field;
    EXPECT_EQ(field_text(nullptr, 10), "");

    struct TrimRow {
        const char* text;
        const char* cut;
        const char* out;
    };
    const TrimRow texts[] = {
        {"  ABC  ", " ", "ABC"},   {"ABC", " ", "ABC"},        {"     ", " ", ""},
        {"", " ", ""},             {" A B ", " ", "A B"},      {"\t A \r\n", " ", "\t A \r\n"},
        {"\t A \r\n", " \t\r\n", "A"}, {"\r\n", " \t\r\n", ""},
    };
    for (const TrimRow& r : texts) EXPECT_EQ(trimmed(r.text, r.cut), r.out) << r.text;

    // The start alone: what follows the first kept character stays whole.
    const TrimRow starts[] = {
        {"  ABC  ", " ", "ABC  "}, {"ABC", " ", "ABC"},    {"     ", " ", ""}, {"", " ", ""},
        {"\t A ", " ", "\t A "},   {"\t A ", " \t", "A "},
    };
    for (const TrimRow& r : starts) EXPECT_EQ(trimmed_start(r.text, r.cut), r.out) << r.text;
}

namespace {

// The private copies and trims the tree kept before field_text, trimmed_end
// and the kCut sets, copied as they stood: each named set must cut exactly
// what its old copies cut.
namespace old {

// The plain field copy (text_of in the table modules, field in the drivers).
template <size_t N>
std::string field(const char (&f)[N]) {
    return std::string(f, strnlen(f, N));
}
// Blanks: the copy-and-pop of the command executors and client sync.
std::string trim_blanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
// Blanks and tabs: the camera paths and script requests.
std::string trim_blanks_tabs(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}
// White space: the sockets, system and hosted-server trims of foundation.
std::string trim_white(std::string s) {
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
    return s;
}
// Blanks and line ends: the voice table's trim.
std::string trim_blanks_lines(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
    return s;
}
// isspace: the voice announcement's trim.
std::string trim_space(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}
// The in-place trim of config and log, with its set.
std::string trim_in_place(const char* text, const char* set) {
    char s[16];
    string_copy_max(s, text, sizeof s);
    size_t n = std::strlen(s);
    while (n && std::strchr(set, s[n - 1])) s[--n] = '\0';
    return s;
}

}  // namespace old

struct CutRow {
    const char* name;
    std::string_view cut;
    std::string (*oracle)(std::string);
};
const CutRow kCutRows[] = {
    {"none", kCutNone, [](std::string s) { return s; }},
    {"blanks", kCutBlanks, old::trim_blanks},
    {"blanks and tabs", kCutBlanksTabs, old::trim_blanks_tabs},
    {"blanks and line ends", kCutBlanksLines, old::trim_blanks_lines},
    {"white", kCutWhite, old::trim_white},
    {"space", kCutSpace, old::trim_space},
};

// Every byte, at the end of a field, twice at its end and around its text:
// the template form over the array, the pointer form and trimmed_end each
// give what the old copy-then-trim gave.
TEST(StringsTrim, EachCutSetCutsWhatItsOldCopiesCutOverEveryByte) {
    for (const CutRow& row : kCutRows) {
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const char shapes[][6] = {{'A', c}, {'A', c, c}, {c, 'A', c}, {'A', ' ', c, 'B', c}};
            for (const auto& shape : shapes) {
                const std::string expected = row.oracle(old::field(shape));
                EXPECT_EQ(field_text(shape, row.cut), expected) << row.name << " byte " << b;
                EXPECT_EQ(field_text(&shape[0], sizeof shape, row.cut), expected)
                    << row.name << " byte " << b;
            }
            // trimmed_end keeps what comes before, a NUL included.
            const std::string text = std::string("A\0 ", 3) + c + c;
            EXPECT_EQ(trimmed_end(text, row.cut), row.oracle(text)) << row.name << " byte " << b;
        }
    }
    // The in-place trims of config and log are string_trim_white and
    // string_trim_blanks, set for set.
    for (int b = 1; b < 256; ++b) {
        const char text[] = {'A', char(b), char(b), ' ', char(b), '\0'};
        char white[16], blanks[16];
        string_copy_max(white, text, sizeof white);
        string_copy_max(blanks, text, sizeof blanks);
        EXPECT_EQ(string_trim_white(white), old::trim_in_place(text, " \t\r\n")) << b;
        EXPECT_EQ(string_trim_blanks(blanks), old::trim_in_place(text, " ")) << b;
    }
}

// The array form takes the array's whole size as the width: a full field
// with no NUL ends at its last byte, never beyond.
TEST(StringsTrim, FieldTextOfAnArrayStopsAtItsSize) {
    struct {
        char name[4];
        char next[4];
    } record{{'A', 'B', ' ', ' '}, {'X', 'Y', 'Z', '\0'}};
    EXPECT_EQ(field_text(record.name), "AB");
    EXPECT_EQ(field_text(record.name, kCutNone), "AB  ");
    char full[3] = {'A', 'B', 'C'};
    EXPECT_EQ(field_text(full), "ABC");
    EXPECT_EQ(field_text("A B \t"), "A B \t");  // a literal: blanks only by default
    EXPECT_EQ(field_text("A B \t", kCutWhite), "A B");
}

// The view forms cut what the copying forms cut, every set and every byte at
// either end, and point into the text itself: no copy is made.
TEST(StringsTrim, ViewsCutAsTheCopiesAndKeepTheTextsBytes) {
    for (const CutRow& row : kCutRows) {
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const std::string texts[] = {std::string(), std::string(2, c),
                                         std::string(1, c) + "A\0 " + c + c,
                                         std::string(1, c) + c + "A B" + c};
            for (const std::string& text : texts) {
                const std::string_view end = trimmed_end_view(text, row.cut);
                const std::string_view start = trimmed_start_view(text, row.cut);
                EXPECT_EQ(end, row.oracle(text)) << row.name << " byte " << b;
                EXPECT_EQ(end.data(), text.data()) << row.name << " byte " << b;
                const size_t first = std::min(text.find_first_not_of(row.cut), text.size());
                EXPECT_EQ(start, text.substr(first)) << row.name << " byte " << b;
                EXPECT_EQ(start.data(), text.data() + first) << row.name << " byte " << b;
                const std::string both = row.oracle(text.substr(first));
                EXPECT_EQ(trimmed(text, row.cut), both) << row.name << " byte " << b;
            }
        }
    }
}

}  // namespace
