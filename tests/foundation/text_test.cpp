// Text conversion: numbers, the attribute reader, escapes, MIME parameters,
// option values and the date and time templates; then URL escaping, each
// keep-set against the old routines it replaces.
#include "foundation/text.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

namespace {

// The URL escapes the tree wrote before url_escape, copied as they stood
// (the file each came from is named): every keep-set must give what its old
// routines gave, for every byte and at the buffer bound. libcurl's own
// curl_easy_escape, which the hosted-server look-up called, is asked live.
namespace old {

std::string percent(unsigned char c) {
    char b[4];
    std::snprintf(b, sizeof b, "%%%02X", c);
    return b;
}

// foundation/text.cpp string_url_escape, before it called url_escape.
char* blank_hash_buffer(const char* text, char* output, int size) {
    if (!output || size < 1) return output;
    int i = 0;
    for (; *text; ++text) {
        const char* piece = nullptr;
        if (*text == ' ') piece = "%20";
        if (*text == '#') piece = "%23";
        int need = piece ? 3 : 1;
        if (i + need > size - 1) break;
        if (piece) {
            std::memcpy(output + i, piece, 3);
            i += 3;
        } else {
            output[i++] = *text;
        }
    }
    output[i] = '\0';
    return output + i;
}

// engine/hardware/device_lookups.cpp url_escape_blanks.
int blank_only_buffer(const char* text, char* out, std::size_t size) {
    if (out == nullptr || size == 0) return 0;
    int replaced = 0;
    std::size_t n = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        const bool blank = *p == ' ';
        const std::size_t need = blank ? 3 : 1;
        if (n + need + 1 > size) break;
        if (blank) {
            std::memcpy(out + n, "%20", 3);
            replaced = 1;
        } else {
            out[n] = *p;
        }
        n += need;
    }
    out[n] = '\0';
    return replaced;
}

// engine/media/multimedia_command.cpp escape_address; the same loop is
// drivers/links/client_api.cpp escaped_name.
std::string blank_hash(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ' ')
            out += "%20";
        else if (c == '#')
            out += "%23";
        else
            out += c;
    }
    return out;
}

// engine/media/multimedia_command.cpp, the content name.
std::string blank_only(std::string_view text) {
    std::string escaped;
    for (char c : text) escaped += c == ' ' ? std::string("%20") : std::string(1, c);
    return escaped;
}

// messages/hyperlinks.cpp BannerEncodeSpacesInURL, in place, with the
// replacement of messages/text_operations.cpp TextReplaceAt.
std::string blank_only_in_place(std::string_view text) {
    std::vector<char> url(text.size() * 3 + 1, '\0');
    std::memcpy(url.data(), text.data(), text.size());
    const int size = int(url.size());
    for (char* blank = std::strchr(url.data(), ' '); blank; blank = std::strchr(blank, ' ')) {
        if (int(std::strlen(url.data())) - 1 + 3 >= size) break;
        std::memmove(blank + 3, blank + 1, std::strlen(blank + 1) + 1);
        std::memcpy(blank, "%20", 3);
    }
    return url.data();
}

// engine/hardware/ip_functions.cpp query_value.
std::string unreserved(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// libcurl's curl_easy_escape (foundation/system_hosted.cpp).
std::string curl_escape(std::string_view text) {
    CURL* curl = curl_easy_init();
    char* escaped = curl_easy_escape(curl, text.data(), int(text.size()));
    std::string out = escaped ? escaped : "(null)";
    curl_free(escaped);
    curl_easy_cleanup(curl);
    return out;
}

// server/database_file.cpp, the path of the "file:" URI.
std::string unreserved_slash(std::string_view text) {
    std::string uri;
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::strchr("/-_.~", c)) {
            uri += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", unsigned(c));
            uri += hex;
        }
    }
    return uri;
}

// drivers/signs/browser_sign.cpp url_component_escape.
std::string path(std::string_view text) {
    std::string out;
    char b[4];
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::strchr("-._~:@/", c)) {
            out += char(c);
        } else {
            std::snprintf(b, sizeof b, "%%%02X", c);
            out += b;
        }
    }
    return out;
}

// drivers/media/ip_speaker.cpp IPSpeakerConvertText, its plain bytes.
std::string speaker(std::string_view text) {
    std::string output;
    for (unsigned char c : text) {
        if (c == '\r' || c == 0x7f) continue;
        if (c == ' ')
            output += '+';
        else if (c == '&' || c == '%' || c == '#' || c == '?' || c == '+' || c < 0x20 || c > 0x7e)
            output += percent(c);
        else
            output += char(c);
    }
    return output;
}

}  // namespace old

// What an old routine did with a NUL inside the text.
enum class OldNul {
    same,      // as the keep-set does
    ends,      // it worked on a C string: a NUL ended the text
    sent_raw,  // strchr found its set's own terminator, so a NUL went out raw
};
struct UrlRow {
    const char* name;
    UrlKeep keep;
    std::string (*oracle)(std::string_view);
    OldNul nul;
};
const UrlRow kUrlRows[] = {
    {"blank_hash (multimedia address, client API)", UrlKeep::blank_hash, old::blank_hash,
     OldNul::same},
    {"blank_only (multimedia content)", UrlKeep::blank_only, old::blank_only, OldNul::same},
    {"blank_only (hyperlinks, in place)", UrlKeep::blank_only, old::blank_only_in_place,
     OldNul::ends},
    {"unreserved (intercom query)", UrlKeep::unreserved, old::unreserved, OldNul::same},
    {"unreserved (libcurl)", UrlKeep::unreserved, old::curl_escape, OldNul::same},
    {"unreserved_slash (database URI)", UrlKeep::unreserved_slash, old::unreserved_slash,
     OldNul::sent_raw},
    {"path (browser sign)", UrlKeep::path, old::path, OldNul::sent_raw},
    {"speaker (IP speaker)", UrlKeep::speaker, old::speaker, OldNul::same},
};

TEST(UrlEscape, EveryKeepSetGivesWhatItsOldRoutinesGaveForEveryByte) {
    std::string every;  // bytes 1 to 255, then bytes between two blanks
    for (int b = 1; b < 256; ++b) every += char(b);
    for (int b = 1; b < 256; b += 7) every += std::string(" ") + char(b) + " ";
    for (const UrlRow& row : kUrlRows) {
        for (int b = 1; b < 256; ++b) {
            const std::string one(1, char(b));
            EXPECT_EQ(url_escape(one, row.keep), row.oracle(one)) << row.name << " byte " << b;
            EXPECT_EQ(url_escape("a" + one + one + "z", row.keep),
                      row.oracle("a" + one + one + "z"))
                << row.name << " byte " << b;
        }
        EXPECT_EQ(url_escape(every, row.keep), row.oracle(every)) << row.name;
        if (row.nul == OldNul::same) {
            const std::string nul("a\0 b", 4);
            EXPECT_EQ(url_escape(nul, row.keep), row.oracle(nul)) << row.name;
        }
        EXPECT_EQ(url_escape("", row.keep), "") << row.name;
    }
    // A NUL inside the text is escaped wherever a set escapes what it does not
    // keep: two old copies let it out raw into a page or a file URI.
    EXPECT_EQ(url_escape(std::string("a\0b", 3), UrlKeep::path), "a%00b");
    EXPECT_EQ(url_escape(std::string("a\0b", 3), UrlKeep::unreserved_slash), "a%00b");
}

// The two bounded old routines against the bounded form, at every size
// around the bound: the same text and the same end.
TEST(UrlEscape, BoundedCopyStopsWhereTheOldCopiesStopped) {
    const char* const texts[] = {"ab c#d e", "   ", "#", "a#", "abc", "", "x y", "\x80 \xff#"};
    for (const char* text : texts) {
        for (int size = 1; size <= 14; ++size) {
            char got[16], want[16];
            std::memset(got, 'Q', sizeof got);
            std::memset(want, 'Q', sizeof want);
            const char* end = url_escape(text, UrlKeep::blank_hash, got, size);
            const char* old_end = old::blank_hash_buffer(text, want, size);
            EXPECT_STREQ(got, want) << text << " size " << size;
            EXPECT_EQ(end - got, old_end - want) << text << " size " << size;
            EXPECT_EQ(got[size], 'Q') << "written past the buffer: " << text << " size " << size;

            url_escape(text, UrlKeep::blank_only, got, size);
            old::blank_only_buffer(text, want, size_t(size));
            EXPECT_STREQ(got, want) << text << " size " << size;
            // The old wrapper is the blank_hash set, end included.
            const char* wrapper_end = string_url_escape(text, got, size);
            old::blank_hash_buffer(text, want, size);
            EXPECT_STREQ(got, want) << text << " size " << size;
            EXPECT_EQ(wrapper_end, got + std::strlen(got));
        }
    }
    char out[4] = "xyz";
    EXPECT_EQ(url_escape(nullptr, UrlKeep::blank_only, out, sizeof out), out);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(url_escape("a b", UrlKeep::blank_only, out, 0), out);  // no room: untouched
}

// Every set in the bounded form: at every size the copy is the longest run
// of whole pieces of the full escape that fits, never part of a "%XX".
TEST(UrlEscape, BoundedCopyOfEverySetEndsOnAWholePiece) {
    const std::string text = "a b#c/d:e@f\x01g\rh\x7fi+\xe9";
    for (const UrlRow& row : kUrlRows) {
        const std::string full = url_escape(text, row.keep);
        std::string previous;
        for (int size = 1; size <= int(full.size()) + 2; ++size) {
            std::vector<char> out(size_t(size) + 1, 'Q');
            const char* end = url_escape(text.c_str(), row.keep, out.data(), size);
            const std::string got(out.data());
            EXPECT_EQ(end, out.data() + got.size());
            EXPECT_EQ(out[size_t(size)], 'Q') << row.name << " size " << size;
            EXPECT_LE(int(got.size()), size - 1) << row.name;
            EXPECT_EQ(full.compare(0, got.size(), got), 0) << row.name << " size " << size;
            const size_t last_escape = got.rfind('%');  // the text holds no '%' of its own
            EXPECT_TRUE(last_escape == std::string::npos || last_escape + 3 <= got.size())
                << row.name << " size " << size;
            EXPECT_GE(got.size(), previous.size()) << row.name;
            previous = got;
        }
        EXPECT_EQ(previous, full) << row.name;
    }
}

}  // namespace
