// The sign markup's tables and shared routines: mode look-ups, the clock
// argument, graphic names, digits and the width-based line breaking.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devices/sign_markup.h"

namespace {

constexpr int kBetaBrite = 2;  // width 80
constexpr int kProlite = 133;  // Prolite XP3014, width 80
constexpr int kProlite120 = 132;

std::string esc_m(char code) {
    return std::string{SIGN_ESC, 'M', code};
}

TEST(SignModeTable, RowsKeepTheirOrderAndCodes) {
    EXPECT_STREQ(sign_mode_table[0].abbreviation, "RT");
    EXPECT_EQ(sign_mode_table[0].engine, ' ');
    EXPECT_STREQ(sign_mode_table[2].alpha, "b\t");
    EXPECT_STREQ(sign_mode_table[1].two_byte, "\xA1\x31");
    EXPECT_EQ(sign_mode_table[4].engine, '"');
    EXPECT_STREQ(sign_mode_table[4].prolite, "");
    EXPECT_EQ(sign_mode_table[17].cree, 0xC9);
    EXPECT_STREQ(sign_mode_table[17].prolite, "<FS><SJ>");
    EXPECT_EQ(sign_mode_table[37].engine, 'G');
    EXPECT_STREQ(sign_mode_table[41].abbreviation, "TO");
    EXPECT_STREQ(sign_mode_table[41].alpha, "\"");
    EXPECT_STREQ(sign_mode_table[0].menu, "N = ROTATE");
    EXPECT_EQ(SignModeRowByAbbreviation("FL"), 4);
    EXPECT_EQ(SignModeRowByAbbreviation("??"), 0);
}

TEST(SignModeIndex, LooksUpByEngineCode) {
    const struct {
        int kind, character, current, row;
    } cases[] = {
        {-1, '!', -1, 1},          // Hold, never Hold No Wait
        {-1, '1', -1, 25},         // New Line, never Browser New Line
        {-1, 'z', -1, 0},          // unknown: Rotate
        {kBetaBrite, 'F', 5, 38},  // a position row on other signs
        {kProlite, 'F', 5, 5},     // Prolite: the running mode stays
        {kProlite, 'D', -1, 0},    //   ... or Rotate when none runs
        {kProlite, '!', 5, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SignModeIndex(c.kind, c.character, c.current), c.row)
            << c.kind << " " << char(c.character);
}

TEST(SignMarkupTables, ExtendedCharactersAndColours) {
    EXPECT_STREQ(sign_extended_char(0xC9)->alpha,
                 "\x08"
                 "0");
    EXPECT_STREQ(sign_extended_char(0xC9)->prolite, "<EB>");
    EXPECT_STREQ(sign_extended_char(0xC3)->alpha, "");  // a Prolite code only
    EXPECT_STREQ(sign_extended_char(0xF2)->prolite, "<E\\>");
    EXPECT_STREQ(sign_extended_char(0x80)->prolite, "");
    EXPECT_EQ(sign_extended_char('A'), nullptr);
    for (int b = 0x80; b <= 0xFF; ++b) EXPECT_STREQ(sign_extended_char(b)->hx, "");
    EXPECT_STREQ(sign_color_table[0], "K = BLACK");
    EXPECT_STREQ(sign_color_table[SIGN_COLOR_COUNT - 1], "I = GRAY");
}

TEST(SignSplitClockArgument, TakesTheFourParts) {
    char t12[9], t24[5], date[9], date6[7];
    EXPECT_EQ(SignSplitClockArgument("02:05 pm,1405,20261214rest", t12, t24, date, date6), 22);
    EXPECT_STREQ(t12, "02:05 pm");
    EXPECT_STREQ(t24, "1405");
    EXPECT_STREQ(date, "20261214");
    EXPECT_STREQ(date6, "261214");
    // A text that ends early gives what it holds and never reads past it.
    EXPECT_EQ(SignSplitClockArgument("02:05 pm,14", t12, t24, date, date6), 11);
    EXPECT_STREQ(t24, "14");
    EXPECT_STREQ(date, "");
}

TEST(SignCopyToReturn, StopsAtTheReturnOrTheBuffer) {
    char name[8];
    EXPECT_EQ(SignCopyToReturn("LOGO\rtext", name, sizeof name), 4);
    EXPECT_STREQ(name, "LOGO");
    // A name longer than the buffer is cut; the caller reads the rest as text.
    EXPECT_EQ(SignCopyToReturn("BIGGRAPHIC\r", name, 5), 4);
    EXPECT_STREQ(name, "BIGG");
    EXPECT_EQ(SignCopyToReturn("LOGO", name, 1), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(SignParseDigits("1234", 3), 123);
    EXPECT_EQ(SignParseDigits("12x4", 4), 12);
}

std::string broken(int kind, const std::string& text, int size = 256) {
    std::string buffer(size_t(size), '\0');
    std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
    EXPECT_EQ(SignTextInsertLineBreaks(kind, buffer.data(), size), 0);
    return buffer.c_str();
}

TEST(SignTextInsertLineBreaks, MarksFrameBoundariesAtTheLastBlank) {
    const std::string hold = esc_m('!');
    const std::string words = "AAAA BBBB CCCC DDDD";
    // 14 characters of 6 units pass the width of 80: the blank before them
    // becomes the mode code again.
    EXPECT_EQ(broken(kBetaBrite, hold + words), hold + "AAAA BBBB" + hold + "CCCC DDDD");
    // Rotate, or no mode at all, is never broken; a text without blanks neither.
    EXPECT_EQ(broken(kBetaBrite, esc_m(' ') + words + " " + words),
              esc_m(' ') + words + " " + words);
    EXPECT_EQ(broken(kBetaBrite, words + " " + words + " " + words),
              words + " " + words + " " + words);
    EXPECT_EQ(broken(kBetaBrite, hold + std::string(40, 'X')), hold + std::string(40, 'X'));
    // A wider sign (a Prolite: its Hold ends with a Pause) takes more first.
    EXPECT_EQ(broken(kProlite120, hold + words), hold + words + esc_m('G'));
}

TEST(SignTextInsertLineBreaks, ProliteHoldGetsPauseFrames) {
    const std::string hold = esc_m('!'), pause = esc_m('G');
    EXPECT_EQ(broken(kProlite, hold + "AAAA BBBB CCCC DDDD  "),
              hold + "AAAA BBBB" + pause + hold + "CCCC DDDD" + pause);
}

TEST(SignTextInsertLineBreaks, StopsAtResetAndNeverPassesTheBuffer) {
    const std::string hold = esc_m('!');
    const std::string reset = std::string{SIGN_ESC, 'R'};
    EXPECT_EQ(broken(kBetaBrite, reset + hold + "AAAA BBBB CCCC DDDD"),
              reset + hold + "AAAA BBBB CCCC DDDD");
    // A boundary that does not fit in the buffer is left out.
    const std::string text = hold + "AAAA BBBB CCCC DDDD";
    EXPECT_EQ(broken(kBetaBrite, text, int(text.size()) + 2), text);
    EXPECT_EQ(broken(kBetaBrite, text, int(text.size()) + 3),
              hold + "AAAA BBBB" + hold + "CCCC DDDD");
}

}  // namespace
