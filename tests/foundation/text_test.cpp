// Text conversion: numbers, the attribute reader, escapes, MIME parameters,
// option values and the date and time templates.
#include "foundation/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TextNumbers, HexAndDecimal) {
    EXPECT_EQ(string_to_int_hex("x1F"), 31);
    EXPECT_EQ(string_to_int_hex("0x1f"), 31);
    EXPECT_EQ(string_to_int_hex("0X1F"), 31);
    EXPECT_EQ(string_to_int_hex("31"), 31);
    EXPECT_EQ(string_to_int_hex("-5"), -5);
    EXPECT_EQ(string_to_int_hex(""), 0);
    EXPECT_EQ(string_to_long_hex("xFFFF"), 65535);
    EXPECT_EQ(hex_digit_value('g'), 32);
    EXPECT_EQ(hex_digit_value('b'), 11);
    EXPECT_EQ(string_hex_to_int("0x1F"), 31);
    EXPECT_EQ(string_hex_prefix_to_int("1Fz2"), 31);
    EXPECT_EQ(string_hex2_to_int("A0FF"), 160);
}

// Each row: text, pattern, expected result, expected output.
struct AttributeCase {
    const char* text;
    const char* pattern;
    long result;
    const char* value;
};

TEST(TextAttribute, QuotingRules) {
    const AttributeCase cases[] = {
        {" NODENAME=\"NODE 1\" PORT=5", " NODENAME=", 0, "NODE 1"},
        {" NODENAME=\"NODE 1\"", " NODENAME=", 0, "NODE 1"},  // last value: closing quote dropped
        {" A=\"x y>z\" B=1", " A=", 0, "x y>z"},  // blank and '>' kept when double-quoted
        {" A=plain rest", " A=", 0, "plain"},     // bare value ends at a blank
        {"<tag a=v>", " b=", -1, ""},             // pattern absent
        {"<tag a=v>", "a=", 0, "v"},              // bare value ends at '>'
        {" A='one two' B=1", " A=", 0, "one"},    // single quotes stop at a blank
        {" A='one' B=1", " A=", 0, "one"},
        {" A='one'", " A=", 0, "one"},
        {" A=\"say \"hi\" now\" B=1", " A=", 0, "say \"hi\" now"},  // inner quotes kept
        {" A=\"\" B=1", " A=", -1, ""},                             // empty value
        {" A=\"   \" B=1", " A=", -1, "   "},                       // blanks are no text
    };
    for (const AttributeCase& c : cases) {
        char text[128];
        std::strcpy(text, c.text);
        char out[64];
        long r = string_get_attribute(text, sizeof text, out, sizeof out, c.pattern, 0, 0, 0);
        EXPECT_EQ(r, c.result) << c.text;
        EXPECT_STREQ(out, c.value) << c.text;
    }
}

TEST(TextAttribute, NumericModeAndBounds) {
    char text[64] = " COUNT=42 OTHER=7";
    char out[16];
    EXPECT_EQ(string_get_attribute(text, sizeof text, out, sizeof out, " COUNT=", 1, -9, 0), 42);
    EXPECT_EQ(string_get_attribute(text, sizeof text, out, sizeof out, " MISSING=", 1, -9, 0), -9);
    // The last byte of the text buffer becomes a NUL, so the scan stops there.
    char cut[12] = " VALUE=1234";
    cut[11] = 'x';
    EXPECT_EQ(string_get_attribute(cut, 11, out, sizeof out, " VALUE=", 1, 0, 0), 123);
    EXPECT_EQ(cut[10], '\0');
    // The value is bounded by the output.
    char longv[64] = " V=abcdefghij ";
    char small[5];
    EXPECT_EQ(string_get_attribute(longv, sizeof longv, small, sizeof small, " V=", 0, 0, 0), 0);
    EXPECT_STREQ(small, "abcd");
}

TEST(TextAttribute, FormatFlags) {
    char text[64] = " V=ab ";
    char out[6];
    string_get_attribute(text, sizeof text, out, sizeof out, " V=", 0, 0, kAttributeRightJustify);
    EXPECT_STREQ(out, "   ab");
    string_get_attribute(text, sizeof text, out, sizeof out, " V=", 0, 0, kAttributePadBlanks);
    EXPECT_STREQ(out, "ab   ");
    char big[250];
    string_get_attribute(text, sizeof text, big, sizeof big, " V=", 0, 0, kAttributeRightJustify);
    EXPECT_STREQ(big, "ab");  // outputs of 200 and more are left as copied
}

TEST(TextArguments, ValueBlankAndMissingValue) {
    const char* argv[] = {"prog", "-company", "acme", "-port", "-blank", "-server"};
    char out[32];
    EXPECT_EQ(argument_get_value(1, 6, argv, out, sizeof out), 2);
    EXPECT_STREQ(out, "acme");
    EXPECT_EQ(argument_get_value(3, 6, argv, out, sizeof out), 4);
    EXPECT_STREQ(out, "");
    // A missing value is a failure the caller sees; the process goes on.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(argument_get_value(5, 6, argv, out, sizeof out), -1);
    std::string printed = testing::internal::GetCapturedStdout();
    std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "Invalid arguments for -server.\n");
    EXPECT_NE(logged.find("-server"), std::string::npos);
    EXPECT_STREQ(out, "");
}

TEST(TextEscapes, UrlDecodeAndEscape) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"a%2Bb", "a b"}, {"a%2bb", "a+b"}, {"%41", "A"},
                 {"a+b", "a b"},   {"ab%4", "ab"},   {"%zz", "%zz"}};
    for (auto& c : cases) {
        char out[16];
        char* end = string_url_decode(c.in, out, sizeof out);
        *end = '\0';
        EXPECT_STREQ(out, c.out) << c.in;
    }
    char small[4];
    *string_url_decode("abcdef", small, sizeof small) = '\0';
    EXPECT_STREQ(small, "abc");
    char esc[16];
    string_url_escape("a b#c", esc, sizeof esc);
    EXPECT_STREQ(esc, "a%20b%23c");
    char tight[5];
    char* end = string_url_escape("ab c", tight, sizeof tight);
    EXPECT_STREQ(tight, "ab");  // the escape that no longer fits is left out whole
    EXPECT_EQ(end, tight + 2);
    char hex[] = "a\\x41b\\x4";
    string_unescape_hex(hex);
    EXPECT_STREQ(hex, "aAb\\x4");
}

TEST(TextEscapes, Latin1ToUtf8) {
    char out[4];
    EXPECT_EQ(string_latin1_char_to_utf8(0xE9, out), 2);
    EXPECT_EQ(std::string(out), "\xC3\xA9");
    EXPECT_EQ(string_latin1_char_to_utf8(0xA0, out), 2);
    EXPECT_EQ(std::string(out), "\xC2\xA0");
    EXPECT_EQ(string_latin1_char_to_utf8(0x85, out), 2);
    EXPECT_EQ(std::string(out), "\xC2\x85");
    EXPECT_EQ(string_latin1_char_to_utf8('a', out), 1);
    char text[8];
    string_latin1_to_utf8("ab\xE9\xE9", text, 6);
    EXPECT_EQ(std::string(text), "ab\xC3\xA9");  // no half character at the end
}

TEST(TextMime, BoundaryAndQuotedPrintable) {
    char out[32] = "untouched";
    EXPECT_EQ(mime_header_boundary("X-Other: 1", out, sizeof out), 0);
    EXPECT_EQ(mime_header_boundary(" charset=utf-8", out, sizeof out), 1);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(
        mime_header_boundary("Content-Type: multipart/mixed; boundary=\"XYZ\"", out, sizeof out),
        1);
    EXPECT_STREQ(out, "XYZ");
    EXPECT_EQ(mime_header_boundary("\tboundary=\"abc\n", out, sizeof out), 1);
    EXPECT_STREQ(out, "abc");  // no closing quote: ended at the line end
    char qp[] = "a=20b=41=\r\nc=0";
    mime_decode_quoted_printable(qp, sizeof qp);
    EXPECT_STREQ(qp, "a bA\r\nc=0");
}

TEST(TextTemplates, MatchTemplate) {
    const char* dates[] = {"YYYYMMDD", "MM/DD/YY", "DD-SSS-YY", nullptr};
    char out[16] = "";
    EXPECT_EQ(string_match_template("12/31/99", dates, out, sizeof out), 1);
    EXPECT_STREQ(out, "MM/DD/YY");
    EXPECT_EQ(string_match_template("01-JAN-24", dates, nullptr, 0), 1);
    const char* times[] = {"HHMMSS", nullptr};
    EXPECT_EQ(string_match_template("1234", times, out, sizeof out), 0);
    const char* hhmm[] = {"HHMMSS", "HHMM", nullptr};
    EXPECT_EQ(string_match_template("1234", hhmm, out, sizeof out), 1);
    EXPECT_STREQ(out, "HHMM");
    const char* ampm[] = {"HHMMam", nullptr};
    EXPECT_EQ(string_match_template("1230PM", ampm, out, sizeof out), 1);
    EXPECT_EQ(string_match_template("1230", ampm, out, sizeof out), 0);
}

}  // namespace
