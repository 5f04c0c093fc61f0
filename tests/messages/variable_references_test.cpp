// Tests of variable references over real list, voice, command-list and
// stream tables: the parse with its stop characters and name limit, the
// answer-reference cut, substitution in four texts, the bounded append, the
// store and rebuild of the message record's four texts and the SETVARL
// launch variables.
#include <gtest/gtest.h>

#include <string>

#include "messages/text_operations.h"
#include "messages/value_lists.h"
#include "messages/variable_references.h"
#include "tests/messages/message_texts_fixture.h"

namespace {

using dbtest::fill;
using texttest::MessageTextsTest;

class VariableReferencesTest : public MessageTextsTest {
  protected:
    void SetUp() override {
        MessageTextsTest::SetUp();
        define("#city", "#text20");
        define("#site_name", "#text20");
        define("#a-b", "#text20");
        define("#abcdefghijklmnopqrs", "#text20");  // 20 characters, mark included
        define("?answer", "?text20");
        define("#ab", "#text20");
    }
};

TEST_F(VariableReferencesTest, ParseEndsTheNameAtEachStopAndLooksItUp) {
    for (char stop : std::string(" !%'(),./:;<>[]|#?")) {
        const std::string text = std::string("#city") + stop + "tail";
        EXPECT_EQ(VariableParseReference(text.c_str(), 0), 0) << "stop " << stop;
        EXPECT_STREQ(current_variable.name, "#city") << "stop " << stop;
        EXPECT_STREQ(current_variable.kind, "#text20");
    }
    struct row {
        const char* text;
        int answer;
        int result;
        const char* name;
    };
    const row rows[] = {
        {"#city", 0, 0, "#city"},
        {"#site_name is", 0, 0, "#site_name"},                        // '_' belongs to the name
        {"#a-b.", 0, 0, "#a-b"},                                      // '-' too
        {"#city#site_name", 0, 0, "#city"},                           // a second '#' ends it
        {"#abcdefghijklmnopqrsXYZZY", 0, 0, "#abcdefghijklmnopqrs"},  // 25 cut to 20
        {"#cityhall", 0, 1, ""},                                      // the name runs on: undefined
        {"#nothing here", 0, 1, ""},
        {"?answer", 1, 0, "?answer"},
        {"?answer", 0, 1, ""},  // the mark must match the flag
        {"#city", 1, 1, ""},
        {"city", 0, 1, ""},
    };
    for (const row& r : rows) {
        EXPECT_EQ(VariableParseReference(r.text, r.answer), r.result) << r.text;
        EXPECT_STREQ(current_variable.name, r.name) << r.text;
    }
}

TEST_F(VariableReferencesTest, ParseCopiesTheDefinitionTheVoiceFlagAndAScopeFourKind) {
    const int record = define("#greeting", "#text80", 2);
    _list* l = db_list_record();
    fill(l->dls_text_482, "Say hello");
    fill(l->dls_description2, "hello there");
    l->dls_opt_189[0] = 7;
    db_list_write();
    ASSERT_GT(add_recording(record, "record/greeting.wav"), 0);
    ASSERT_EQ(VariableParseReference("#greeting!", 0), 0);
    EXPECT_STREQ(current_variable.prompt, "Say hello");
    EXPECT_EQ(current_variable.prompt_code, 7);
    EXPECT_EQ(current_variable.scope, 2);
    EXPECT_EQ(current_variable.voice, 1);
    EXPECT_EQ(std::string(current_variable.default_text).substr(0, 11), "hello there");
    EXPECT_EQ(VariableParseReference("#city", 0), 0);
    EXPECT_EQ(current_variable.voice, 0);

    // Scope 4: the kind names another variable, whose kind counts.
    define("#alias", "#site_name", 4);
    define("#loose", "#nosuch", 4);
    ASSERT_EQ(VariableParseReference("#alias", 0), 0);
    EXPECT_STREQ(current_variable.kind, "#text20");
    EXPECT_EQ(list_name(), "#alias");  // the definition is current again
    ASSERT_EQ(VariableParseReference("#loose", 0), 0);
    EXPECT_STREQ(current_variable.kind, "#nosuch");

    // A failed parse empties what the last one left.
    EXPECT_EQ(VariableParseReference("#nothing", 0), 1);
    EXPECT_STREQ(current_variable.kind, "");
    EXPECT_EQ(current_variable.scope, 0);
}

TEST_F(VariableReferencesTest, VoiceLookupReachesTheDefinitionsOwnRecordingAndGivesZero) {
    const int greeting = define("#greeting", "#text80");
    const int farewell = define("#farewell", "#text80");
    const int greeting_voice = add_recording(greeting, "record/greeting.wav");
    const int farewell_voice = add_recording(farewell, "record/farewell.wav");
    ASSERT_GT(greeting_voice, 0);
    ASSERT_GT(farewell_voice, 0);
    EXPECT_EQ(VariableVoiceLookup(greeting), 0);
    EXPECT_EQ(db_voice_getcur(), greeting_voice);
    EXPECT_EQ(VariableVoiceLookup(farewell), 0);
    EXPECT_EQ(db_voice_getcur(), farewell_voice);
    EXPECT_EQ(field_text(db_voice_record()->dvc_directory), "record/farewell.wav");
    // Without a recording the answer is 0 all the same.
    EXPECT_EQ(VariableVoiceLookup(define("#silent", "#text20")), 0);
}

TEST_F(VariableReferencesTest, AnswerCutSkipsBarredReferencesAndStopsAt345) {
    char text[400] = "Pick |?answer| now ?answer, please";
    ASSERT_EQ(VariableCutAtAnswerReference(text), 1);
    EXPECT_STREQ(text, "Pick |?answer| now ");
    EXPECT_STREQ(answer_rest_text, "?answer, please");

    for (int at : {344, 345}) {
        std::string t(size_t(at), ' ');
        t += "?answer";
        char buffer[400];
        string_copy_max(buffer, t.c_str(), sizeof buffer);
        EXPECT_EQ(VariableCutAtAnswerReference(buffer), at < 345 ? 1 : 0) << at;
    }
    char none[40] = "no answer here";
    EXPECT_EQ(VariableCutAtAnswerReference(none), 0);
    EXPECT_STREQ(none, "no answer here");
}

TEST_F(VariableReferencesTest, SubstitutionCutsEveryValueToTheFirstValuesLength) {
    char t[4][346];
    for (auto& text : t) string_copy_max(text, "x #ab y", sizeof text);
    VariableParseReference(t[0] + 2, 0);
    VariableSubstituteInTexts(2, t[0], t[1], t[2], t[3], "0123456789", "ABCDEFGHIJKLMNOPQRST", "",
                              "short");
    EXPECT_STREQ(t[0], "x 0123456789 y");
    EXPECT_STREQ(t[1], "x ABCDEFGHIJ y");
    EXPECT_STREQ(t[2], "x  y");
    EXPECT_STREQ(t[3], "x short y");

    // A result longer than 345 characters is cut to 345.
    std::string long_text = "#ab " + std::string(340, 'z');
    string_copy_max(t[0], long_text.c_str(), sizeof t[0]);
    VariableParseReference(t[0], 0);
    VariableSubstituteInTexts(0, t[0], nullptr, nullptr, nullptr, "0123456789", "", "", "");
    EXPECT_EQ(std::strlen(t[0]), 345u);
    EXPECT_EQ(std::string(t[0]).substr(0, 12), "0123456789 z");
}

TEST(TextAppendBounded, StopsAtLimitCountOrEndAndReportsACutOfText) {
    struct row {
        const char* start;
        int limit;
        const char* source;
        int count;
        const char* result;
        int cut;
    };
    const row rows[] = {
        {"ab", 10, "cdef", 9, "abcdef", 0},  // the source ended
        {"ab", 10, "cdef", 2, "abcd", 0},    // the count ended it
        {"ab", 4, "cdef", 9, "abcd", 1},     // the limit, text left
        {"ab", 4, "c   ", 9, "abc ", 0},     // the limit, only blanks left
        {"abcd", 4, "x", 9, "abcd", 1},      // already full, source not empty
        {"abcd", 4, "", 9, "abcd", 0},
    };
    for (const row& r : rows) {
        char buffer[20];
        string_copy_max(buffer, r.start, sizeof buffer);
        EXPECT_EQ(TextAppendBounded(buffer, r.limit, r.source, r.count), r.cut) << r.source;
        EXPECT_STREQ(buffer, r.result) << r.source;
    }
}

TEST(VariableFillToWidth, RepeatsTheLastCharacterOrCuts) {
    char text[20] = "abc";
    VariableFillToWidth(text, 6);
    EXPECT_STREQ(text, "abcccc");
    char empty[20] = "";
    VariableFillToWidth(empty, 6);
    EXPECT_STREQ(empty, "      ");
    char ten[20] = "0123456789";
    VariableFillToWidth(ten, 6);
    EXPECT_STREQ(ten, "012345");
    VariableFillToWidth(nullptr, 6);
}

TEST(BannerSplitMessageText, WritesTheNulOfEveryFullLine) {
    char lines[5][70];
    std::memset(lines, 'x', sizeof lines);
    const std::string text(345, 'a');
    BannerSplitMessageText(text.c_str(), lines[0], lines[1], lines[2], lines[3], lines[4]);
    for (auto& line : lines) {
        EXPECT_EQ(line[69], 0);
        EXPECT_EQ(std::strlen(line), 69u);
    }
}

TEST_F(VariableReferencesTest, StoreAndRebuildTheFourTexts) {
    ASSERT_GT(add_message({"DIR", "ZX", "FIRE"}), 0);
    _bann* b = db_bann_record();
    const std::string message = std::string(100, 'm') + "END";
    EXPECT_EQ(BannerStoreMessageText(message.c_str(), "second", nullptr, "attr2"), 0);
    EXPECT_EQ(std::string(b->dbn_text, 69), message.substr(0, 69));
    EXPECT_EQ(std::string(b->dbn_text + 70), message.substr(69));
    EXPECT_EQ(std::string(message_text_parts[1]), message.substr(69));
    // The given second texts were filled to 345 characters: "second" ends in 'd'.
    EXPECT_EQ(std::string(b->dbn_text2, 6), "second");
    EXPECT_EQ(std::string(b->dbn_text2_more + 70), std::string(69, 'd'));
    EXPECT_EQ(std::string(b->dbn_attr1, 3), std::string(3, '\0'));  // not given: untouched

    // Rebuild: the shared parts, the answer tail and the record's own lines.
    string_copy_max(answer_rest_text, " ?answer tail", sizeof answer_rest_text);
    EXPECT_EQ(BannerStoreMessageText(nullptr, nullptr, nullptr, nullptr), 0);
    std::string first;
    for (const char* line : {b->dbn_text, b->dbn_text + 70, b->dbn_text + 140, b->dbn_text_more,
                             b->dbn_text_more + 70})
        first += std::string(line, strnlen(line, 70));
    EXPECT_EQ(first, message + " ?answer tail");
    for (int which = 0; which < 3; ++which) {
        const char* f[3] = {b->dbn_text2, b->dbn_attr1, b->dbn_attr2};
        const char* m[3] = {b->dbn_text2_more, b->dbn_attr1_more, b->dbn_attr2_more};
        std::string joined;
        for (const char* line : {f[which], f[which] + 70, f[which] + 140, m[which], m[which] + 70})
            joined += std::string(line, strnlen(line, 70));
        EXPECT_EQ(joined.size(), 345u) << which;
    }

    // A rebuild that overflows the work buffer reports the cut.
    string_copy_max(answer_rest_text, std::string(200, 'r').c_str(), sizeof answer_rest_text);
    const std::string full(345, 'f');
    BannerStoreMessageText(full.c_str(), nullptr, nullptr, nullptr);
    EXPECT_EQ(BannerStoreMessageText(nullptr, nullptr, nullptr, nullptr), 1);
}

TEST_F(VariableReferencesTest, HasAnswerReferenceLooksAtTheFirstText) {
    ASSERT_GT(add_message({"DIR", "ZX", "FIRE"}), 0);
    BannerStoreMessageText("Reply with |?answer|", nullptr, nullptr, nullptr);
    EXPECT_EQ(BannerTextHasAnswerReference(), 1);  // bars do not count here
    BannerStoreMessageText("No reply", nullptr, nullptr, nullptr);
    EXPECT_EQ(BannerTextHasAnswerReference(), 0);
}

TEST_F(VariableReferencesTest, SetVarEntriesBecomeLaunchVariables) {
    ASSERT_GT(add_message({"DIR", "ZX", "FIRE"}), 0);
    define("#zone", "#text20");
    define("#level", "#text20", 2);
    ASSERT_EQ(StreamStoreGlobalVariable("#level", "RED"), 1);
    ASSERT_GT(add_setvar("DIR", "FIRE", "#zone", "North wing", "1"), 0);
    ASSERT_GT(add_setvar("DIR", "FIRE", "#city", "#level", "2"), 0);
    ASSERT_GT(add_setvar("DIR", "FIRE", "#undefined", "lost", "3"), 0);
    ASSERT_GT(add_setvar("DIR", "OTHER", "#zone", "elsewhere", "1"), 0);
    ASSERT_GT(add_message({"DIR", "ZX", "FIRE"}), 0);  // the current message again
    BannerApplySetVarCommands();
    EXPECT_STREQ(VariableArrayValue(launch_variables(), "#zone"), "North wing");
    EXPECT_STREQ(VariableArrayValue(launch_variables(), "#city"), "RED");
    EXPECT_STREQ(VariableArrayValue(launch_variables(), "#undefined"), "");
}

TEST_F(VariableReferencesTest, SenderPlaceholderKindsAndValueListOption) {
    ASSERT_GT(add_message({"DIR", "ZX", "FIRE"}), 0);
    fill(db_bann_record()->dbn_launched_by, "1234");
    char exact[11] = "SENDER    ";
    VariableResolveSender(exact);
    EXPECT_EQ(trimmed(exact, 11), "1234");
    char bare[11] = "SENDER";
    VariableResolveSender(bare);
    EXPECT_STREQ(bare, "SENDER");

    EXPECT_EQ(VariableIsPersonNameKind("#lastfirsti", 0), 1);
    EXPECT_EQ(VariableIsPersonNameKind("?lastfirsti", 0), 0);
    EXPECT_EQ(VariableIsPersonNameKind("?lastfirsti", 1), 1);
    EXPECT_EQ(VariableIsPersonNameKind("xshortname", 2), 1);
    EXPECT_EQ(VariableIsPersonNameKind("#pin", 2), 0);

    struct row {
        const char* kind;
        int dtsec, duration, daymonth;
    };
    for (const row& r :
         {row{"#dtsec", 1, 0, 0}, row{"#duration", 0, 1, 0}, row{"#duration_mins", 0, 1, 0},
          row{"#datedaymonth", 0, 0, 1}, row{"#text20", 0, 0, 0}}) {
        define("#probe", r.kind);
        EXPECT_EQ(VariableKindIsDtsec(), r.dtsec) << r.kind;
        EXPECT_EQ(VariableKindIsDuration(), r.duration) << r.kind;
        EXPECT_EQ(VariableKindIsDateDayMonth(), r.daymonth) << r.kind;
        db_list_delete();
    }

    define("#choice", "#text20");
    ASSERT_GT(ListAddValueListEntry("#choice", "#text20", 'Y', "yes", ""), 0);
    ASSERT_EQ(VariableParseReference("#choice", 0), 0);
    string_copy_max(variable_value_buffer, "yes", sizeof variable_value_buffer);
    EXPECT_EQ(VariableValueListOption('N'), 'Y');
    string_copy_max(variable_value_buffer, "zzz", sizeof variable_value_buffer);
    EXPECT_EQ(VariableValueListOption('N'), 'N');
}

}  // namespace
