// Option letters: every normaliser and text form over numbers, digits, upper-
// and lower-case letters and a blank, worked out from the encoding tables;
// the yes/no texts and the sign speed, colour and alignment routines.
#include <gtest/gtest.h>

#include <string>

#include "messages/option_letters.h"

namespace {

// The letter normalisers in the order of the first text of a row below.
char (*const kLetters[])(int) = {
    BannerFlagLetter,   BannerFlagLetterWithOther, BannerFlagLetterYCO,     BannerFlagLetterUVW,
    BannerFlagLetterI,  BannerFlagLetterFG,        BannerFlagLetterChoice,  BannerFlagLetterV,
    BannerFlagIsChoice, BannerFlagLetterYesNo,     BannerFlagLetterYesNoFG, BannerFlagLetterYN,
};
// The text forms in the order of the second text of a row below.
const char* (*const kTexts[])(int) = {
    BannerFlagLetterText,        BannerFlagLetterTextWithOther, BannerFlagLetterTextYCO,
    BannerFlagLetterTextInverse, BannerFlagLetterTextI,
};

struct option_case {
    int byte;
    // Letter, WithOther, YCO, UVW, I, FG, Choice, V, IsChoice, YesNo, YesNoFG, YN
    const char* letters;
    // Text, TextWithOther, TextYCO, TextInverse, TextI
    const char* texts;
};

constexpr option_case kCases[] = {
    {0, "NNNNNNNNNNNN", "NNNYN"},   {1, "YYYYYYYYNYYY", "YYYNY"},   {2, "CCCCCNCCCCNN", "CCCCC"},
    {3, "DDNDDDCDCNNN", "DDYND"},   {4, "EENEEECECYYY", "EEYNE"},   {5, "NOONNNNNNNNN", "YOONY"},
    {6, "NNNUNNNVNNNN", "YYYNY"},   {7, "NNNVNNNVCNNN", "YYYNY"},   {8, "NNNWNNNVNNNN", "YYYNY"},
    {9, "NNNNINNNNNNN", "YYYNI"},   {10, "NNNNNFNNNNNN", "YYYNY"},  {11, "NNNNNGNNNNYN", "YYYNY"},
    {'0', "NNNNNNNNNNNN", "NNNYN"}, {'1', "YYYYYYYYNYYY", "YYYNY"}, {'2', "CCCCCNCCCCNN", "CCCCC"},
    {'3', "NOONDNNNNNNN", "YOOND"}, {'4', "DDNDEDCDCNNN", "DDYNE"}, {'5', "EENENECECYYY", "EEYNY"},
    {'7', "NNNVNNNVCNNN", "YYYNY"}, {'9', "NNNNINNNNNNN", "YYYNI"}, {'Y', "YYYYYYYYNYYY", "YYYNY"},
    {'C', "CCCCCNCCCCNN", "CCCCC"}, {'D', "DDNDDDCDCNNN", "DDYND"}, {'E', "EENEEECECYYY", "EEYNE"},
    {'O', "NOONNNNNNNNN", "YOONY"}, {'U', "NNNUNNNVNNNN", "YYYNY"}, {'V', "NNNVNNNVCNNN", "YYYNY"},
    {'W', "NNNWNNNVNNNN", "YYYNY"}, {'F', "NNNNNFNNNNNN", "YYYNY"}, {'G', "NNNNNGNNNNYN", "YYYNY"},
    {'I', "NNNNINNNNNNN", "YYYNI"}, {'N', "NNNNNNNNNNNN", "NNNYN"}, {'y', "NNNNNNNNNNNN", "YYYNY"},
    {'d', "NNNNNNNNNNNN", "YYYNY"}, {' ', "NNNNNNNNNNNN", "YYYNY"}, {0xE9, "NNNNNNNNNNNN", "YYYNY"},
};

TEST(OptionLetters, EveryNormaliserAndTextFormOverEveryForm) {
    for (const option_case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "byte " << c.byte);
        std::string letters, texts;
        for (auto* f : kLetters) letters += f(c.byte);
        for (auto* f : kTexts) texts += f(c.byte);
        EXPECT_EQ(letters, c.letters);
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(OptionLetters, TextFormsAreOneLetterTexts) {
    EXPECT_STREQ(BannerFlagLetterText(' '), "Y");
    EXPECT_STREQ(BannerFlagLetterTextI('9'), "I");
    EXPECT_STREQ(BannerFlagLetterTextInverse('N'), "Y");
}

TEST(OptionLetters, YesNoTexts) {
    struct {
        int flag;
        int not_yes;
        const char* no_yes;
        const char* yes_no;
    } cases[] = {
        {1, 0, "NO", "Yes"},   {'1', 0, "NO", "Yes"}, {'Y', 0, "NO", "Yes"},
        {'y', 0, "NO", "Yes"}, {0, 1, "YES", "No"},   {'N', 1, "YES", "No"},
        {2, 1, "YES", "No"},   {' ', 1, "YES", "No"}, {0x159, 1, "YES", "No"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        EXPECT_EQ(BannerFlagIsNotYes(c.flag), c.not_yes);
        EXPECT_STREQ(BannerFlagNoYesText(c.flag), c.no_yes);
        EXPECT_STREQ(BannerFlagYesNoText(c.flag), c.yes_no);
    }
    EXPECT_STREQ(BannerClockFormatText(1), "24");
    EXPECT_STREQ(BannerClockFormatText(-1), "24");
    EXPECT_STREQ(BannerClockFormatText(0), "12");
}

TEST(OptionLetters, SpeedColourAlignmentAndNumber) {
    for (int s : {0, 9, -1, 100}) EXPECT_EQ(BannerValidSpeed(s), 1) << s;
    for (int s = 1; s <= 8; ++s) EXPECT_EQ(BannerValidSpeed(s), s);

    EXPECT_EQ(BannerValidColorCode('Z'), 'K');
    EXPECT_EQ(BannerValidColorCode(0), 'K');
    EXPECT_EQ(BannerValidColorCode('r'), 'K');
    EXPECT_EQ(BannerValidColorCode('F'), 'F');
    EXPECT_EQ(BannerValidColorCode('I'), 'I');
    EXPECT_STREQ(BannerColorCodeName('F'), "LIGHTBLUE");
    EXPECT_STREQ(BannerColorCodeName('K'), "BLACK");
    EXPECT_STREQ(BannerColorCodeName('I'), "GRAY");
    EXPECT_STREQ(BannerColorCodeName('Z'), "BLACK");
    EXPECT_STREQ(BannerColorCodeName(0), "BLACK");
    // Every row is a letter, " = " and a name, and no letter is there twice.
    std::string seen;
    for (const char* row : sign_color_table) {
        EXPECT_EQ(std::string(row).substr(1, 3), " = ") << row;
        EXPECT_EQ(seen.find(row[0]), std::string::npos) << row;
        seen += row[0];
    }

    EXPECT_STREQ(BannerAlignmentName(0), "left");
    EXPECT_STREQ(BannerAlignmentName(1), "right");
    EXPECT_STREQ(BannerAlignmentName(2), "center");
    EXPECT_STREQ(BannerAlignmentName(7), "left");
    EXPECT_STREQ(BannerAlignmentName(-1), "left");

    char buffer[12];
    EXPECT_STREQ(BannerFormatNumber6(buffer, 42), "    42");
    EXPECT_STREQ(BannerFormatNumber6(buffer, -2147483647 - 1), "-2147483648");
}

}  // namespace
