// Tests of the text cleaners, field builders, variable substitution and
// code tables.
#include <gtest/gtest.h>

#include <string>

#include "messages/text_cleaners.h"
#include "messages/variable_arrays.h"
#include "tests/messages/message_texts_fixture.h"

namespace {

TEST(TextCleaners, RemoveTheCharactersEachCleanerNames) {
    char bell[40] = "A\aEB\aC\033Fx";
    BannerRemoveBellCharacters("pager", bell);
    EXPECT_STREQ(bell, "A BC x");  // E and F behind a bell or escape become blanks

    char sub[40] = "caf\xc8 \tok\x1a!";
    BannerRemoveSubCharacters("pager", sub);
    EXPECT_STREQ(sub, "caf ok!");  // byte 200 and TAB both go

    char keep[40] = "a\r\nb\tc\x80";
    BannerRemoveUnprintable(keep, 1);
    EXPECT_STREQ(keep, "a\r\nbc");
    char drop[40] = "a\r\nb";
    BannerRemoveUnprintable(drop, 0);
    EXPECT_STREQ(drop, "ab");
}

TEST(TextCleaners, FieldBuilders) {
    char buffer[10] = "xxxxxxxxx";
    BannerFillText(buffer, '*', 0, 0);
    EXPECT_STREQ(buffer, "");
    BannerFillText(buffer, '*', 4, 0);
    EXPECT_STREQ(buffer, "****");
    BannerFillText(buffer, '*', 4, 1);
    EXPECT_STREQ(buffer, "*   ");
    char address[20] = "12";
    BannerPadAddress16(0, address);
    EXPECT_EQ(std::string(address), "12" + std::string(13, ' '));

    char pin[11], name[20] = "";
    BannerPinOrVariable("#manager", pin, name);
    EXPECT_STREQ(pin, ">         ");
    EXPECT_STREQ(name, "#manager");
    EXPECT_STREQ(BannerPinFromPlaceholder(pin, "4321"), "4321");
    BannerPinOrVariable("1234", pin, name);
    EXPECT_STREQ(pin, "1234      ");
    EXPECT_STREQ(BannerPinFromPlaceholder(pin, "4321"), pin);
}

TEST(TextCleaners, CodeTables) {
    EXPECT_STREQ(BannerPhoneKindName(2), "CELL");
    EXPECT_STREQ(BannerPhoneKindName(9), "ACTIVE");
    char cell[10] = "cell  ";
    EXPECT_EQ(BannerPhoneKindIndex(cell), 2);
    EXPECT_STREQ(cell, "cell");
    char none[10] = "pager";
    EXPECT_EQ(BannerPhoneKindIndex(none), 0);
    EXPECT_STREQ(BannerDigitText(5), "5");
    EXPECT_STREQ(BannerDigitText(6), "0");
    EXPECT_STREQ(BannerPhoneLineStateName(7), "DISPATCHING CALL");
    EXPECT_STREQ(BannerPhoneLineStateName(9), "UNKNOWN");
    EXPECT_EQ(BannerIsTollFree("8005551212"), 1);
    EXPECT_EQ(BannerIsTollFree("800555121"), 0);
    EXPECT_EQ(BannerIsTollFree("8015551212"), 0);
    EXPECT_STREQ(BannerFontName('9'), "Sixteen High Std");
    EXPECT_STREQ(BannerFontName('Z'), "default");
    EXPECT_STREQ(BannerFontName(0), "default");
    EXPECT_EQ(BannerPositionNumber("TOP   "), 3);
    EXPECT_EQ(BannerPositionNumber("TOP"), 0);
    char sound[40] = "keep";
    BannerAppSoundFile('M', sound, sizeof sound);
    EXPECT_STREQ(sound, "app_meeting.wav");
    BannerAppSoundFile('L', sound, sizeof sound);
    EXPECT_STREQ(sound, "app_meeting.wav");
    const char* keys[] = {"alpha", "beta", nullptr};
    const char* values[] = {"one", "two"};
    EXPECT_STREQ(BannerLookupTextPair("BE", keys, values), "two");
    EXPECT_STREQ(BannerLookupTextPair("gamma", keys, values), "one");
    const int numbers[] = {10, 20, 30, 0};
    const char* names[] = {"A", "66", "C"};
    EXPECT_EQ(BannerLookupCharCode('B', numbers, names), 20);  // 'B' is 66
    EXPECT_EQ(BannerLookupCharCode('C', numbers, names), 30);
    EXPECT_EQ(BannerLookupCharCode('Q', numbers, names), 10);
    EXPECT_EQ(BannerIsKind8or87(87), 1);
    EXPECT_EQ(BannerValueOr12(0), 12);
    EXPECT_EQ(BannerValueOr12(3), 3);
}

class SubstituteTest : public texttest::MessageTextsTest {};

TEST_F(SubstituteTest, ReferencesBecomeValuesThatFit) {
    define("#zone", "#text20");
    define("#all", "#wholemsg");
    launch_decode_set("#zone", "#text20", "North", "");
    char text[60] = "Go to #zone now; #nobody stays";
    BannerSubstituteVariables(text, sizeof text, "whole");
    EXPECT_STREQ(text, "Go to North now; #nobody stays");
    char whole[60] = "[#all]";
    BannerSubstituteVariables(whole, sizeof whole, "the whole text");
    EXPECT_STREQ(whole, "[the whole text]");
    define("#wide", "#text20");
    launch_decode_set("#wide", "#text20", "Northwest", "");
    char tight[12] = "A #wide B";
    BannerSubstituteVariables(tight, sizeof tight, "");
    EXPECT_STREQ(tight, "A  B");  // "A Northwest B" needs 14 bytes: the value is left out
    char plain[20] = "nothing here";
    BannerSubstituteVariables(plain, sizeof plain, "");
    EXPECT_STREQ(plain, "nothing here");
}

}  // namespace
