// The suite's one character set: an operator's UTF-8 into the records'
// Windows-1252 (every character the code page holds, each refused one with
// its position), the bytes back into characters, and the nearest ASCII that
// a sign without the letter shows.
#include <gtest/gtest.h>

#include <string>

#include "foundation/code_page.h"

namespace {

TEST(CodePage, UTF8BecomesWindows1252AndBackCharacterForCharacter) {
    struct Case {
        const char* utf8;
        const char* cp1252;
    };
    const Case cases[] = {
        {"FIRE IN HALL B", "FIRE IN HALL B"},
        {"CAF\xC3\x89 20\xC2\xB0"
         "C \xC3\x9C"
         "BER",
         "CAF\xC9 20\xB0"
         "C \xDC"
         "BER"},
        {"\xE2\x82\xAC 5", "\x80 5"},                  // the euro sign, U+20AC
        {"\xE2\x80\x9CGo\xE2\x80\x9D", "\x93Go\x94"},  // quotation marks
        {"na\xC3\xAFve \xC3\xBF", "na\xEFve \xFF"},    // the last byte of the page
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string out, error;
        ASSERT_TRUE(utf8_to_cp1252(c.utf8, &out, &error)) << error;
        EXPECT_EQ(out, c.cp1252);
        EXPECT_EQ(cp1252_to_utf8(out), c.utf8);
    }
    // Every character of the code page goes there and back.
    for (int b = 1; b < 256; ++b) {
        const char32_t c = cp1252_to_unicode(static_cast<unsigned char>(b));
        if (c) EXPECT_EQ(unicode_to_cp1252(c), b) << b;
    }
}

TEST(CodePage, ACharacterTheRecordsCannotHoldIsRefusedWithItsPosition) {
    struct Case {
        const char* utf8;
        const char* says;
    };
    const Case cases[] = {
        {"FIRE \xCE\xA9 HALL", "character 6 ('\xCE\xA9', U+03A9)"},           // Greek omega
        {"\xD0\x9F\xD0\xBE", "character 1 ('\xD0\x9F', U+041F)"},             // Cyrillic
        {"ab\xF0\x9F\x94\xA5", "character 3 ('\xF0\x9F\x94\xA5', U+1F525)"},  // an emoji
        {"ab\xC2\x81", "character 3"},             // a C1 control: its byte holds another character
        {"CAF\xC9", "not UTF-8 at character 4"},   // Windows-1252 given as it is
        {"ab\xC3", "not UTF-8 at character 3"},    // cut short
        {"\xC0\xAF", "not UTF-8 at character 1"},  // overlong
        {"x\xED\xA0\x80", "not UTF-8 at character 2"},     // a surrogate
        {"\xF4\x90\x80\x80", "not UTF-8 at character 1"},  // beyond Unicode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string out = "old", error;
        EXPECT_FALSE(utf8_to_cp1252(c.utf8, &out, &error));
        EXPECT_TRUE(out.empty());
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// No letter goes silently and nothing a sign could take for a command
// comes of the mapping: every byte from 0x80 has printable ASCII.
TEST(CodePage, EveryByteBeyondASCIIHasItsNearestASCII) {
    EXPECT_EQ(cp1252_nearest_ascii('A'), nullptr);
    for (int b = 0x80; b < 0x100; ++b) {
        const char* ascii = cp1252_nearest_ascii(static_cast<unsigned char>(b));
        ASSERT_NE(ascii, nullptr) << b;
        EXPECT_NE(*ascii, 0) << b;
        for (const char* a = ascii; *a; ++a) EXPECT_TRUE(*a >= 0x20 && *a <= 0x7E) << b;
    }
    const std::pair<unsigned char, const char*> known[] = {
        {0xC9, "E"}, {0xB0, "o"}, {0xDC, "U"}, {0xDF, "ss"}, {0x80, "EUR"}, {0xE7, "c"}};
    for (const auto& [byte, ascii] : known) EXPECT_STREQ(cp1252_nearest_ascii(byte), ascii);
}

}  // namespace
