// Text and phone-number operations: replacements with and without room, the
// replacement that holds its own pattern, removal, trimming, the short
// indent, the month fix and the three phone-number forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "messages/text_operations.h"
#include "tests/messages/messages_fixture.h"

namespace {

TEST(TextOperations, ReplaceAllWithAndWithoutRoom) {
    struct {
        const char* text;
        int size;
        const char* pattern;
        const char* replacement;
        const char* want;  // null: the call gives null
        const char* after;
    } cases[] = {
        {"a-b-c", 50, "-", "+", "a+b+c", "a+b+c"},
        {"a-b-c", 50, "-", "", "abc", "abc"},
        {"no match", 50, "-", "+++", "no match", "no match"},
        {"no match", 9, "-", "+++", "no match", "no match"},
        // Text 5, pattern 1, replacement 3: room while 5 + 4 and then 7 + 4 stay below the size.
        {"a-b-c", 11, "-", "+++", "a+++b-c", "a+++b-c"},
        {"a-b-c", 13, "-", "+++", "a+++b+++c", "a+++b+++c"},
        {"a-b-c", 9, "-", "+++", nullptr, "a-b-c"},
        // A replacement holding the pattern is not searched again.
        {"x.y", 50, ".", "..", "x..y", "x..y"},
        {"aaa", 50, "a", "aa", "aaaaaa", "aaaaaa"},
        {"aaaa", 50, "aa", "a", "aa", "aa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.size << " " << c.replacement);
        char text[64];
        std::strcpy(text, c.text);
        char* r = TextReplaceAll(text, c.size, c.pattern, c.replacement);
        if (c.want)
            EXPECT_EQ(r, text);
        else
            EXPECT_EQ(r, nullptr);
        EXPECT_STREQ(text, c.after);
    }
    char text[16] = "abc";
    EXPECT_EQ(TextReplaceAll(text, sizeof text, "", "x"), text);
    EXPECT_STREQ(text, "abc");
}

TEST(TextOperations, ReplaceFirstChecksRoomBeforeItEdits) {
    char text[16] = "one two two";
    EXPECT_EQ(TextReplaceFirst("two", "2", text, sizeof text), 0);
    EXPECT_STREQ(text, "one 2 two");
    EXPECT_EQ(TextReplaceFirst("six", "6", text, sizeof text), 0);
    EXPECT_STREQ(text, "one 2 two");
    // 9 - 3 + 10 reaches 16: no room, and the pattern stays where it was.
    EXPECT_EQ(TextReplaceFirst("two", "0123456789", text, sizeof text), -1);
    EXPECT_STREQ(text, "one 2 two");
    EXPECT_EQ(TextReplaceFirst("two", "012345678", text, sizeof text), 0);
    EXPECT_STREQ(text, "one 2 012345678");
}

TEST(TextOperations, RemoveCountAndTrim) {
    char text[32] = "Alert ALERT alert";
    EXPECT_EQ(TextRemovePattern(text, "alert", 0), 1);
    EXPECT_STREQ(text, "Alert ALERT ");
    EXPECT_EQ(TextRemovePattern(text, "alert", 1), 1);
    EXPECT_STREQ(text, " ALERT ");
    EXPECT_EQ(TextRemovePattern(text, " ALERT", 1), 0);  // begins with a blank
    EXPECT_EQ(TextRemovePattern(text, "", 1), 0);
    EXPECT_EQ(TextRemovePattern(text, "gone", 1), 0);
    EXPECT_STREQ(text, " ALERT ");

    char dashes[] = "5-5-5-";
    EXPECT_EQ(TextCountChar(dashes, '-'), 3);
    TextRemoveChar(dashes, '-');
    EXPECT_STREQ(dashes, "555");
    TextRemoveChar(dashes, '\0');
    EXPECT_STREQ(dashes, "555");
    EXPECT_EQ(TextCountChar(dashes, '-'), 0);

    char blanks[] = "  \tX ";
    TextTrimLeadingBlanks(blanks);
    EXPECT_STREQ(blanks, "\tX ");
    TextTrimLeadingBlanks(nullptr);
}

TEST(TextOperations, IndentShort) {
    struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"AB", "      AB       "},       {"ABCD  ", "      ABCD     "},
        {"ABCDE", "   ABCDE       "},    {"ABCDEFG", "   ABCDEFG     "},
        {"ABCDEFGH", "ABCDEFGH       "}, {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNO"},
        {"", "               "},
    };
    for (const auto& c : cases) {
        char text[32];
        std::strcpy(text, c.text);
        TextIndentShort(text, sizeof text);
        EXPECT_STREQ(text, c.want) << c.text;
    }
    char small[8] = "AB";
    TextIndentShort(small, sizeof small);
    EXPECT_STREQ(small, "      A");
}

TEST(TextOperations, DatePadMonth) {
    struct {
        const char* date;
        int size;
        int result;
        const char* want;
    } cases[] = {
        {"1/05/24", 12, 0, "01/05/24"},  {"12/05/24", 12, 0, "12/05/24"},
        {"20240105", 12, 0, "20240105"}, {"1/5", 5, 0, "01/5"},
        {"1/5", 4, -1, "1/5"},
    };
    for (const auto& c : cases) {
        char date[16];
        std::strcpy(date, c.date);
        EXPECT_EQ(DateTextPadMonth(date, c.size), c.result) << c.date;
        EXPECT_STREQ(date, c.want);
    }
}

class PhoneTest : public msgtest::MessagesTest {};

TEST_F(PhoneTest, AddDashesByLengthAndLocalAreaCode) {
    std::memcpy(db_syspa_record()->telephone, "(555) 123-4567", 15);
    struct {
        const char* number;
        int size;
        int result;
        const char* want;
    } cases[] = {
        {"5551234567", 11, 0, "123-4567"},
        {"6175551234", 13, 0, "617-555-1234"},
        {"6175551234", 12, -1, "6175551234"},  // an 11-byte field has no room
        {"5551234", 11, 0, "555-1234"},
        {"555-1234", 11, 0, "555-1234"},
        {"617555123", 11, 0, "617555123"},
        {"55512345 ", 11, 0, "55512345 "},
        {"", 11, 0, ""},
    };
    for (const auto& c : cases) {
        char number[16];
        std::strcpy(number, c.number);
        EXPECT_EQ(PhoneNumberAddDashes(number, c.size), c.result) << c.number;
        EXPECT_STREQ(number, c.want) << c.number;
    }
}

TEST(TextOperations, PhoneParensAndPunctuation) {
    struct {
        const char* number;
        const char* want;
    } parens[] = {
        {"6175551234", "(617) 555-1234"},
        {"5551234   ", "(   ) 555-1234"},
        {"617555123456", "(617) 555-1234"},
    };
    for (const auto& c : parens) {
        char number[20];
        std::strcpy(number, c.number);
        EXPECT_EQ(PhoneNumberFormatParens(number, sizeof number), 0);
        EXPECT_STREQ(number, c.want) << c.number;
    }
    char field[11] = "6175551234";
    EXPECT_EQ(PhoneNumberFormatParens(field, sizeof field), -1);
    EXPECT_STREQ(field, "6175551234");

    struct {
        const char* number;
        const char* want;
    } strip[] = {
        {"(617) 5551", "6175551   "},
        {"555-1234", "5551234   "},
        {"6175551234", "6175551234"},
        {"x1 2", "x12       "},
    };
    for (const auto& c : strip) {
        char number[11];
        std::strcpy(number, c.number);
        PhoneNumberStripPunctuation(number);
        EXPECT_STREQ(number, c.want) << c.number;
    }
}

}  // namespace
