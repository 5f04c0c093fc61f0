// Tests of the voice selection and the text-to-speech assembly. The speech
// and audio-conversion steps are recording stand-ins that make the piece
// files; the join is seen through the recording spawner, and one test runs
// the real sound tool SoX (the Debian package sox) on short tones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/process.h"
#include "messages/speech_assembly.h"
#include "messages/voice_selection.h"
#include "tests/messages/message_texts_fixture.h"
#include "tests/support/recording_spawner.h"

namespace {

using dbtest::fill;
using texttest::MessageTextsTest;

struct spoken {
    std::string text, language;
    char gender;
    int rate;
};
std::vector<spoken> g_spoken;
std::vector<std::string> g_converted;  // sources of the conversions
int g_fail_at = -1;                    // the speech call that fails
bool g_real_tones = false;

int record_speech(int, const char* text, const char* file, const char* channel, int gender,
                  const char* language, int rate, int, int) {
    EXPECT_STREQ(channel, "dxxx_tgbanner");
    g_spoken.push_back({text, language, char(gender), rate});
    if (int(g_spoken.size()) - 1 == g_fail_at) return -1;
    if (g_real_tones) {
        const char* argv[] = {"/usr/bin/sox", "-n", file, "synth", "0.3", "sine", "440", nullptr};
        return run_program_wait(argv, nullptr) == 0 ? 0 : -1;
    }
    std::ofstream(file) << "speech";
    return 0;
}

int record_conversion(const char* source, const char* target, int) {
    g_converted.push_back(source);
    std::error_code e;
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing,
                               e);
    return 0;
}

bool g_piper = false;
bool g_cloud = false;

class SpeechTest : public MessageTextsTest {
  protected:
    void SetUp() override {
        MessageTextsTest::SetUp();
        g_spoken.clear();
        g_converted.clear();
        g_fail_at = -1;
        g_real_tones = false;
        g_piper = g_cloud = false;
        voice_engine_probes probes{[] { return int(g_piper); }, [] { return int(g_cloud); }};
        VoiceSetEngineProbes(&probes);
        speech_steps steps{record_speech, record_conversion};
        SpeechSetSteps(&steps);
        VoiceSelectionReset();
        SpeechAssemblyReset();
        _syspa* s = db_syspa_record();
        std::memset(s, 0, sizeof *s);
        s->voice_gender = 'M';
        const int32_t english[] = {171, 141, 191}, spanish[] = {172, 142, 192},
                      french[] = {173, 143, 193}, piper_en[] = {101, 301, 51},
                      piper_es[] = {102, 302, 52}, piper_fr[] = {103, 303, 53};
        std::memcpy(s->speech_rates_english, english, sizeof english);
        std::memcpy(s->speech_rates_spanish, spanish, sizeof spanish);
        std::memcpy(s->speech_rates_french, french, sizeof french);
        std::memcpy(s->piper_rates_english, piper_en, sizeof piper_en);
        std::memcpy(s->piper_rates_spanish, piper_es, sizeof piper_es);
        std::memcpy(s->piper_rates_french, piper_fr, sizeof piper_fr);
        for (const char* name : {"#english", "#spanish", "#spanishfast", "#french"})
            define(name, "#language");
        ASSERT_GT(add_message({"DIR", "ZX", "SPEAK"}), 0);
    }
    void TearDown() override {
        SpeechSetSteps(nullptr);
        VoiceSetEngineProbes(nullptr);
        VoiceSelectionReset();
        SpeechAssemblyReset();
        MessageTextsTest::TearDown();
    }
    // The text spoken, the join's argument vector and the result.
    int combine(const char* text, testsupport::RecordingSpawner& spawner) {
        char buffer[2000];
        string_copy_max(buffer, text, sizeof buffer);
        const int r = BannerCombineTextAndWave(buffer, sizeof buffer, "/home/tollgar/out.wav");
        last_text = buffer;
        starts = spawner.starts();
        return r;
    }
    std::vector<std::string> spoken_texts() const {
        std::vector<std::string> out;
        for (const spoken& s : g_spoken) out.push_back(s.text);
        return out;
    }
    std::string last_text;
    std::vector<testsupport::SpawnRecord> starts;
};

TEST_F(SpeechTest, VoiceSelectionDefaultsAndNames) {
    EXPECT_STREQ(VoiceGetLanguage(), "english");
    EXPECT_DOUBLE_EQ(VoiceRateFactor(), 1.0);
    EXPECT_STREQ(VoiceDefaultName(), "David");  // an empty gender is male
    g_piper = true;
    VoiceSetLanguage(nullptr, 0, 0);
    EXPECT_EQ(VoiceGetRate(), 100);
    EXPECT_DOUBLE_EQ(VoiceRateFactor(), 1.0);
    VoiceSetGender("f");
    EXPECT_STREQ(VoiceDefaultName(), "hfc_female");
    VoiceSetLanguage("german", 170, 170);
    EXPECT_STREQ(VoiceDefaultName(), "hfc_female");  // any other language is English
    VoiceSetLanguage("french", 150, 100);
    EXPECT_DOUBLE_EQ(VoiceRateFactor(), 1.5);
    // The rate alone changes: language and base rate stay.
    EXPECT_EQ(VoiceSetRate(80), 80);
    EXPECT_EQ(VoiceGetRate(), 80);
    EXPECT_DOUBLE_EQ(VoiceRateFactor(), 0.8);
    EXPECT_STREQ(VoiceGetLanguage(), "french");
    VoiceSetRate(150);
    VoiceSetGender("male");
    EXPECT_STREQ(VoiceDefaultName(), "tom");
    g_cloud = true;
    EXPECT_STREQ(VoiceDefaultName(), "Mathiue");
    g_cloud = g_piper = false;
    EXPECT_STREQ(VoiceDefaultName(), "Jean-Pierre");
    dbtest::root().write("etc/tollgar/cepstral.french.male", "Pierre\n");
    EXPECT_STREQ(VoiceDefaultName(), "Pierre");
    VoiceSetLanguage("french", 150, 0);
    EXPECT_DOUBLE_EQ(VoiceRateFactor(), 1.0);

    // A blank gender takes the system's letter; a blank letter gives "F".
    EXPECT_STREQ(VoiceSetGender("  "), "M");
    db_syspa_record()->voice_gender = ' ';
    EXPECT_STREQ(VoiceSetGender(""), "F");
}

TEST_F(SpeechTest, SeparatorLanguagesAndTheJoin) {
    testsupport::RecordingSpawner spawner;
    // The recording stand-in for SoX writes nothing: the output is not
    // replaced and the result is 1 (SoxJoinsRealTones joins for real).
    EXPECT_EQ(combine("Shown only^Hello there #spanish hola amigos", spawner), 1);
    ASSERT_EQ(g_spoken.size(), 2u);
    EXPECT_EQ(g_spoken[0].text.find("Shown"), std::string::npos);  // the display part is blank
    EXPECT_NE(g_spoken[0].text.find("Hello there "), std::string::npos);
    EXPECT_EQ(g_spoken[0].language, "english");
    EXPECT_EQ(g_spoken[0].rate, 171);
    EXPECT_EQ(g_spoken[0].gender, 'M');
    EXPECT_EQ(g_spoken[1].text, " hola amigos");
    EXPECT_EQ(g_spoken[1].language, "spanish");
    EXPECT_EQ(g_spoken[1].rate, 172);
    ASSERT_EQ(starts.size(), 1u);
    const std::vector<std::string>& argv = starts[0].argv;
    ASSERT_EQ(argv.size(), 4u);
    EXPECT_EQ(argv[0], "/usr/bin/sox");
    EXPECT_NE(argv[1].find("/home/tollgar/tgbanner_0_"), std::string::npos);
    EXPECT_NE(argv[2].find("/home/tollgar/tgbanner_1_"), std::string::npos);
    // SoX writes a new file beside the output, renamed over it only when whole.
    EXPECT_EQ(argv[3].rfind(dbtest::root().file("home/tollgar/.out.wav."), 0), 0u) << argv[3];
    EXPECT_EQ(argv[3].substr(argv[3].size() - 4), ".wav");
    EXPECT_FALSE(std::filesystem::exists(argv[3]));
    EXPECT_FALSE(std::filesystem::exists(dbtest::root().file("home/tollgar/out.wav")));
    EXPECT_TRUE(starts[0].options.wait);
    EXPECT_EQ(starts[0].options.wait_limit_ms, 60000);
    // The pieces are gone once the join is over.
    EXPECT_FALSE(std::filesystem::exists(argv[1]));
    // The language chosen stays for the next text.
    EXPECT_STREQ(VoiceGetLanguage(), "spanish");
}

TEST_F(SpeechTest, LanguageRatesInBothEngines) {
    testsupport::RecordingSpawner spawner;
    combine("#spanishfast rapido", spawner);
    EXPECT_EQ(VoiceGetRate(), 192);
    EXPECT_DOUBLE_EQ(VoiceRateFactor(), 192.0 / 190.0);
    g_piper = true;
    combine("#spanishfast rapido", spawner);
    EXPECT_EQ(VoiceGetRate(), 52);
    EXPECT_DOUBLE_EQ(VoiceRateFactor(), 52.0 / 50.0);
    combine("words #french mots", spawner);
    EXPECT_EQ(g_spoken.back().language, "french");
    EXPECT_EQ(g_spoken.back().rate, 103);
}

TEST_F(SpeechTest, PiperVoiceTags) {
    testsupport::RecordingSpawner spawner;
    g_piper = true;
    combine("Hi <voice name='claude'>Hola</voice>", spawner);
    ASSERT_EQ(g_spoken.size(), 2u);
    EXPECT_EQ(g_spoken[0].text, "Hi ");
    EXPECT_EQ(g_spoken[1].text, "Hola</voice>");
    EXPECT_EQ(g_spoken[1].language, "spanish");
    EXPECT_EQ(g_spoken[1].gender, 'F');
    EXPECT_EQ(g_spoken[1].rate, 101);  // the piper English normal rate

    // A name outside the table changes nothing.
    g_spoken.clear();
    combine("<voice name='nobody'>Still Spanish", spawner);
    ASSERT_EQ(g_spoken.size(), 1u);
    EXPECT_EQ(g_spoken[0].language, "spanish");
    EXPECT_EQ(g_spoken[0].gender, 'F');
}

TEST_F(SpeechTest, DashMarkerRecordingsAndTheTenPieceLimit) {
    testsupport::RecordingSpawner spawner;
    combine("well-known", spawner);
    EXPECT_EQ(g_spoken.back().text, "well-known");
    dbtest::root().write("etc/tollgar/use_convert_dash_to_space", "1");
    SpeechAssemblyReset();
    combine("well-known", spawner);
    EXPECT_EQ(g_spoken.back().text, "well known");
    std::filesystem::remove(dbtest::root().file("etc/tollgar/use_convert_dash_to_space"));
    SpeechAssemblyReset();

    // A variable with a recording plays it between the spoken parts.
    const int tone = define("#tone", "#text20");
    dbtest::root().write("home/tollgar/record/tone.wav", "RIFF");
    ASSERT_GT(add_recording(tone, "record/tone.wav"), 0);
    g_spoken.clear();
    g_converted.clear();
    combine("Alarm #tone now", spawner);
    EXPECT_EQ(spoken_texts(), (std::vector<std::string>{"Alarm ", " now"}));
    ASSERT_EQ(g_converted.size(), 3u);  // speech, recording, speech
    EXPECT_EQ(g_converted[1], dbtest::root().file("home/tollgar/record/tone.wav"));
    EXPECT_EQ(starts.back().argv.size(), 5u);

    // Eleven parts: ten pieces, the rest is not spoken.
    g_spoken.clear();
    std::string many;
    for (int i = 0; i < 11; ++i) many += "w" + std::to_string(i) + " #english ";
    combine(many.c_str(), spawner);
    EXPECT_EQ(g_spoken.size(), 10u);
    EXPECT_EQ(starts.back().argv.size(), 12u);
}

TEST_F(SpeechTest, BlanksFailuresAndAFailedJoin) {
    testsupport::RecordingSpawner spawner;
    EXPECT_EQ(combine("   \r\n  ", spawner), 0);
    EXPECT_TRUE(g_spoken.empty());
    EXPECT_TRUE(starts.empty());  // nothing to join: SoX is not started

    // A failed speech call: result 1, its piece left out of the join.
    g_fail_at = 0;
    EXPECT_EQ(combine("one #spanish two", spawner), 1);
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(starts[0].argv.size(), 3u);
    EXPECT_NE(starts[0].argv[1].find("tgbanner_1_"), std::string::npos);

    // SoX failing gives 1 as well.
    g_fail_at = -1;
    spawner.set_exit_code(1);
    EXPECT_EQ(combine("words", spawner), 1);
}

TEST_F(SpeechTest, SoxJoinsRealTones) {
    if (access("/usr/bin/sox", X_OK) != 0 || access("/usr/bin/soxi", X_OK) != 0)
        GTEST_SKIP() << "the sound tool SoX is not installed (Debian package sox)";
    g_real_tones = true;
    char text[200] = "first part #spanish segunda parte";
    ASSERT_EQ(BannerCombineTextAndWave(text, sizeof text, "/home/tollgar/joined.wav"), 0);
    const std::string out = dbtest::root().file("home/tollgar/joined.wav");
    const std::string length = dbtest::root().file("length.txt");
    const char* argv[] = {"/usr/bin/soxi", "-D", out.c_str(), nullptr};
    ASSERT_EQ(run_program_wait(argv, length.c_str()), 0);
    std::ifstream in(length);
    double seconds = 0;
    in >> seconds;
    EXPECT_NEAR(seconds, 0.6, 0.01);
}

}  // namespace
