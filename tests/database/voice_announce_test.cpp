// Spoken announcements: the wording for the speech engine (titles, times,
// the read flag, back quotes, bar sections, the pronunciation table and the
// vendor word list) and the announcement files of a user, with the speech
// engine replaced by a recorder that writes the file it is asked for.
#include <string>
#include <vector>

#include "database/tables/core/table_services.h"
#include "database/tables/links/voice_announce.h"
#include "tests/database/voice_tables_fixture.h"

namespace {

using voicetest::kNow;

struct Spoken {
    std::string text, file, channel, language;
    int mode, gender;
};
std::vector<Spoken>& spoken() {
    static std::vector<Spoken> s;
    return s;
}
int recording_tts(int mode, const char* text, const char* file, const char* channel, int gender,
                  const char* language, int, int, int) {
    spoken().push_back({text, file, channel, language, mode, gender});
    dbtest::root().write(platform::rooted(file).substr(dbtest::root().path().size() + 1), "RIFF");
    return 0;
}

std::string fix(const char* input, int read_flag = 0, int* replaced = nullptr) {
    char in[200], out[200] = "untouched";
    string_copy_max(in, input, sizeof in);
    const int r = voice_fix_pronunciation(out, sizeof out, in, sizeof in, 0, read_flag);
    if (replaced) *replaced = r;
    return out;
}

TEST(VoiceWording, SpokenFormsOfTitlesTimesAndWords) {
    VoicePronunciationReset();
    struct Case {
        const char* input;
        int read_flag;
        const char* spoken;
    };
    const Case cases[] = {
        {"Dr. Brown at 09:30", 0, "doctor  Brown at 9:30"},
        {"Mrs. Lee and Mr. Lee", 0, "misses  Lee and Mister  Lee"},
        {"Prof. X, Phd. Y, RN. Z, LPN. W, Ms. V", 0,
         "professor  X, doctor  Y, nurse  Z, nurse  W, miss  V"},
        {"Nurse. Kim", 0, "Nurse. Kim"},  // a title without a spoken form
        {"please read the note", 1, "please reed the note"},
        {"please read the note", 0, "please read the note"},
        {"READ this", 1, "reed this"},
        {"reread it", 1, "reread it"},  // only at a word start
        {"at 10:30 and 05:45", 0, "at 10:30 and 5:45"},
        {"room 0123", 0, "room 0123"},
    };
    for (const Case& c : cases) EXPECT_EQ(fix(c.input, c.read_flag), c.spoken) << c.input;
    // Nothing to say: the output is left alone.
    EXPECT_EQ(fix("    "), "untouched");
    // A back quote is said as an apostrophe, and the input keeps it.
    char in[32] = "don`t go";
    char out[32];
    voice_fix_pronunciation(out, sizeof out, in, sizeof in, 0, 0);
    EXPECT_STREQ(out, "don't go");
    EXPECT_STREQ(in, "don't go");
    // The output is bounded.
    char small[8];
    char long_in[64] = "Dr. Brown at 09:30";
    voice_fix_pronunciation(small, sizeof small, long_in, sizeof long_in, 0, 0);
    EXPECT_STREQ(small, "doctor ");
}

TEST(VoiceWording, PronunciationTable) {
    VoicePronunciationReset();
    ASSERT_EQ(voice_pronunciation_add("tollgar", "toll gar"), 0);
    ASSERT_EQ(voice_pronunciation_add("ICU", "intensive care"), 0);
    int replaced = 0;
    EXPECT_EQ(fix("call Tollgar now", 0, &replaced), "call toll gar now");
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(fix("the tollgars", 0, &replaced), "the tollgars");
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(fix("to ICU.", 0, &replaced), "to intensive care.");
    char out[32];
    int n = 0;
    EXPECT_EQ(VoiceLookupPronunciation("icu, now", out, sizeof out, &n), 1);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(VoicePronunciationReset(), 0);
    EXPECT_EQ(VoiceLookupPronunciation("icu, now", out, sizeof out, &n), 0);
    int consumed = 0;
    EXPECT_EQ(VoiceSpokenTitle("Mrs. Lee", out, &consumed), 1);
    EXPECT_STREQ(out, "misses ");
    EXPECT_EQ(consumed, 4);
    EXPECT_EQ(VoiceSpokenTitle("mr. Lee", out, &consumed), 0);  // titles keep their case
}

TEST(VoiceWording, BarSections) {
    struct Case {
        const char* text;
        const char* left;
    };
    const Case cases[] = {
        {"a|b|c|d", "ac"}, {"a|b|c|d|e", "ace"}, {"||x", "x"}, {"plain", "plain"}, {"|x", ""},
    };
    for (const Case& c : cases) {
        char t[32];
        string_copy_max(t, c.text, sizeof t);
        voice_strip_bar_sections(t, sizeof t);
        EXPECT_STREQ(t, c.left) << c.text;
    }
}

class AnnouncementTest : public voicetest::VoiceTablesTest {
  protected:
    void SetUp() override {
        VoiceTablesTest::SetUp();
        spoken().clear();
        voice_set_text_to_speech(recording_tts);
        make_file("/home/tollgar/.agi/agi.conf");
        dbtest::root().write("opt/swift/bin/swift", "#!");
        make_file("/home/tollgar/record/message_from/keep");
        VoicePronunciationReset();
    }
    void TearDown() override {
        voice_set_text_to_speech(nullptr);
        VoiceTablesTest::TearDown();
    }
    struct Made {
        std::string text, file;
    };
    static Made make(int force, int kind, const char* pin, const char* name) {
        char text[300] = "", file[300] = "";
        EXPECT_EQ(VoiceMakeAnnouncement(force, kind, pin, " 1384000000", "F", name, text,
                                        sizeof text, file, sizeof file),
                  0);
        return {text, file};
    }
};

TEST_F(AnnouncementTest, VendorWordList) {
    char out[64];
    EXPECT_LT(VoiceApplyVoceraLibrary("to ICU.", out, sizeof out), 0);  // no list yet
    EXPECT_STREQ(out, "to ICU.");
    make_file("/etc/tollgar/vocera_library.txt", "ICU^I C U  \nDr^doctor\n");
    EXPECT_EQ(VoiceApplyVoceraLibrary("to ICU.", out, sizeof out), 0);
    EXPECT_STREQ(out, "to I C U.");
    VoiceApplyVoceraLibrary("ICU is open", out, sizeof out);
    EXPECT_STREQ(out, "ICU is open");  // a word at the start is left as it is
    VoiceApplyVoceraLibrary("the icu (icu) icus", out, sizeof out);
    EXPECT_STREQ(out, "the I C U (I C U) icus");
    char tiny[12];
    VoiceApplyVoceraLibrary("to ICU.", tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "to ICU.");  // the replacement would not fit
}

TEST_F(AnnouncementTest, TextsAndFilesByKind) {
    struct Case {
        int kind;
        const char* name;
        const char* text;
        const char* stem;
    };
    const Case cases[] = {
        {0, "Anna Smith", "You have a message from Anna Smith.", "mf"},
        {7, "Anna Smith", "You have a voice message from Anna Smith.", "vpush"},
        {21, "", "You have a voice message.", "vphone"},
        {24, "Anna Smith", "Sent by, Anna Smith.", "sentby"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        spoken().clear();
        const Made m = make(0, c.kind, "1001", c.name);
        EXPECT_EQ(m.text, c.text);
        EXPECT_EQ(m.file, std::string("/home/tollgar/record/message_from/") + c.stem +
                              ".1001._1384000000.wav");
        ASSERT_EQ(spoken().size(), 1u);
        EXPECT_EQ(spoken()[0].mode, 4);
        EXPECT_EQ(spoken()[0].channel, "staff_from");
        EXPECT_EQ(spoken()[0].language, "english");
        EXPECT_EQ(spoken()[0].file, m.file);
        // Made once: a second call without force finds the file.
        make(0, c.kind, "1001", c.name);
        EXPECT_EQ(spoken().size(), 1u);
        make(1, c.kind, "1001", c.name);
        EXPECT_EQ(spoken().size(), 2u);
    }
    EXPECT_EQ(spoken().back().text, "Sent by, Anna Smith.");
}

TEST_F(AnnouncementTest, ForwardedMessagesNameTheForwardingUser) {
    add_user({.pin = "2002", .last = "Jones", .first = "Bob"});
    char stamp[12];
    std::memcpy(stamp, db_staff_record()->dsf_date_stamp, 12);
    add_message("1001", "2002");
    const Made m = make(0, 0, "1001", "Anna Smith");
    EXPECT_EQ(m.text, "You have a message from Anna Smith, forwarded by BOB JONES.");
    std::string expected =
        std::string("/home/tollgar/record/message_from/mf.1001._1384000000.2002______.") +
        std::string(stamp, strnlen(stamp, 12)) + ".wav";
    for (char& c : expected)
        if (c == ' ') c = '_';
    EXPECT_EQ(m.file, expected);
    // The addressee forwarding to itself names nobody.
    add_message("2002", "2002");
    EXPECT_EQ(make(0, 0, "2002", "").text, "You have a message.");
}

TEST_F(AnnouncementTest, NoFileWithoutThePinOrTheSpeechProgram) {
    EXPECT_EQ(make(0, 0, "          ", "A").file, "");
    std::remove(platform::rooted("/home/tollgar/.agi/agi.conf").c_str());
    std::remove(platform::rooted("/home/tollgar/.agi").c_str());
    const Made m = make(0, 0, "1001", "A");
    EXPECT_EQ(m.text, "You have a message from A.");
    EXPECT_EQ(m.file, "");
    make_file("/home/tollgar/.agi/agi.conf");
    dbtest::root().write("opt/swift/bin/swift", "");  // empty: no program
    EXPECT_EQ(make(0, 0, "1001", "A").file, "");
    EXPECT_TRUE(spoken().empty());
    // A PIN or date that would make the name leave its folder makes no file.
    dbtest::root().write("opt/swift/bin/swift", "#!");
    EXPECT_EQ(make(0, 0, "../../x", "A").file, "");
    EXPECT_TRUE(spoken().empty());
}

TEST_F(AnnouncementTest, NameChangeRebuildsTheUsersAnnouncements) {
    add_user({.pin = "3001", .last = "Smith", .first = "Anna"});
    add_user({.pin = "3002", .last = "Brown", .first = "Smith"});
    add_user({.pin = "3003", .last = "Smithers", .first = "Al"});
    add_message("3003", "3003");
    EXPECT_EQ(VoiceCheckUpdateStaffNames("NAME^smith^old"), 0);
    ASSERT_EQ(spoken().size(), 6u);
    EXPECT_EQ(spoken()[0].text, "You have a message from ANNA SMITH.");
    EXPECT_NE(spoken()[0].file.find("/mf.3001______."), std::string::npos);
    EXPECT_EQ(spoken()[1].text, "Sent by, ANNA SMITH.");
    EXPECT_EQ(spoken()[2].text, "You have a voice message from ANNA SMITH.");
    EXPECT_NE(spoken()[2].file.find("/vpush.3001______."), std::string::npos);
    EXPECT_EQ(spoken()[3].text, "You have a message from SMITH BROWN.");
    EXPECT_TRUE(logged("VoiceCheckUpdateStaffNames() updating ANNA SMITH"));
    spoken().clear();
    EXPECT_EQ(VoiceCheckUpdateStaffNames("no caret"), 0);
    EXPECT_TRUE(spoken().empty());
}

}  // namespace
