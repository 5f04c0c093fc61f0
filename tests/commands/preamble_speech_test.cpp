// The public-address preamble: speech markup of the switch words and their
// rates, "#signature" for a message launched by a user, the preamble WAVE
// made once from the preamble's text and then reused, its name refused when
// the record's stamp is not one file-name part, a missing preamble, and the
// "WS" of the file to each speaker's node.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "commands/voice/preamble_speech.h"
#include "database/records/staff_record.h"
#include "database/records/syspa_record.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "messages/speech_assembly.h"
#include "messages/voice_selection.h"
#include "platform/paths.h"
#include "tests/commands/commands_fixture.h"
#include "tests/support/scoped_env.h"

namespace commandstest {
namespace {

std::vector<std::string> g_spoken;

int speak(int, const char* text, const char* wave, const char*, int, const char*, int, int, int) {
    g_spoken.emplace_back(text);
    std::ofstream(platform::rooted(wave)) << "RIFFspeech";
    return 0;
}
int convert(const char* source, const char* target, int) {
    std::error_code e;
    std::filesystem::copy_file(platform::rooted(source), platform::rooted(target),
                               std::filesystem::copy_options::overwrite_existing, e);
    return 0;
}

class PreambleSpeech : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        g_spoken.clear();
        preamble_speech_reset();
        voice_engine_probes probes{[] { return 0; }, [] { return 0; }};
        VoiceSetEngineProbes(&probes);
        speech_steps steps{speak, convert};
        SpeechSetSteps(&steps);
        VoiceSelectionReset();
        _syspa* s = db_syspa_record();
        std::memset(s, 0, sizeof *s);
        s->voice_gender = 'M';
        const int32_t english[] = {170, 140, 190}, spanish[] = {171, 141, 191},
                      french[] = {0, 0, 0};
        std::memcpy(s->speech_rates_english, english, sizeof english);
        std::memcpy(s->speech_rates_spanish, spanish, sizeof spanish);
        std::memcpy(s->speech_rates_french, french, sizeof french);
        std::filesystem::create_directories(platform::rooted("/home/tollgar/record"));
    }
    void TearDown() override {
        SpeechSetSteps(nullptr);
        VoiceSetEngineProbes(nullptr);
        VoiceSelectionReset();
        CommandsTest::TearDown();
    }
    static void seed_user(const char* pin, const char* first, const char* last) {
        _staff* r = db_staff_record();
        std::memset(r, 0, sizeof *r);
        std::memcpy(r->res_id, db_system_code, 4);
        string_copy_pad(r->dsf_pin, pin, sizeof r->dsf_pin);
        string_copy_pad(r->dsf_first_name, first, sizeof r->dsf_first_name);
        string_copy_pad(r->dsf_last_name, last, sizeof r->dsf_last_name);
        ASSERT_GT(db_staff_add(), 0);
    }
    // The default preamble with its text and stamp.
    static long preamble(const char* text, const char* stamp = " 1400000000") {
        _bann* b = db_bann_record();
        std::memset(b, 0, sizeof *b);
        std::memcpy(b->res_id, "ABC", 4);
        devicetest::put(b->dbn_name, 31, "DEFAULT PUBLIC ADDRESS");
        devicetest::put(b->dbn_directory, 31, "PUBLIC ADDRESS PREAMBLE");
        std::memcpy(b->dbn_kind, "LF", 3);
        devicetest::put(b->dbn_text, 210, text);
        devicetest::put(b->dbn_created_dtsec, 12, stamp);
        const int r = db_bann_add();
        EXPECT_GT(r, 0);
        return r;
    }
    static std::string markup(const char* text) {
        char buffer[2000];
        string_copy_max(buffer, text, sizeof buffer);
        BannerSpeechMarkup(buffer, sizeof buffer);
        return buffer;
    }
};

TEST_F(PreambleSpeech, SwitchWordsBecomeTagsWithTheirRates) {
    // "#spanishslow" goes; what follows is Spanish at the slow Spanish rate.
    const std::string s = markup("  #spanishslow Hola amigos");
    EXPECT_EQ(VoiceGetLanguage(), std::string("spanish"));
    EXPECT_EQ(VoiceGetRate(), 141);
    EXPECT_EQ(s.find("#spanishslow"), std::string::npos);
    EXPECT_EQ(s.rfind("<prosody rate=\"0.829412\"><voice name='", 0), 0u) << s;
    EXPECT_NE(s.find("'> Hola amigos</prosody>"), std::string::npos) << s;

    // Plain text gets the English tags once; a switch closes the section.
    const std::string t = markup("Fire #englishfast now");
    EXPECT_EQ(t.rfind("<prosody rate=\"1.000000\"><voice name='", 0), 0u) << t;
    EXPECT_NE(t.find("Fire </prosody><prosody rate=\"1.117647\"><voice name='"), std::string::npos)
        << t;
    EXPECT_NE(t.find("'> now</prosody>"), std::string::npos) << t;

    // A rate of 0: the word stays and only the language changes.
    const std::string f = markup("#french Bonjour");
    EXPECT_EQ(f.rfind("#french<prosody", 0), 0u) << f;
    EXPECT_EQ(VoiceGetLanguage(), std::string("french"));

    // No tag goes in when the text would reach the buffer's size.
    char small[20] = "Hello there";
    BannerSpeechMarkup(small, sizeof small);
    EXPECT_STREQ(small, "Hello there");
}

TEST_F(PreambleSpeech, SignatureNamesTheLaunchingUser) {
    seed_user("1001", "JANE", "DOE");
    file_message("PA", [](_bann& b) { devicetest::put(b.dbn_launched_by, 11, "1001"); });
    char text[200] = "Please leave. #signature";
    BannerAddSignatureToSpeech(text, sizeof text);
    EXPECT_EQ(std::string(text).rfind("Sent by, JANE DOE. Please leave. ", 0), 0u) << text;
    EXPECT_EQ(std::string(text).find("#signature"), std::string::npos);

    file_message("PB", [](_bann& b) { devicetest::put(b.dbn_launched_by, 11, "9999"); });
    char other[200] = "#signature here";
    BannerAddSignatureToSpeech(other, sizeof other);
    EXPECT_STREQ(other, "#signature here");  // no such user: unchanged
}

TEST_F(PreambleSpeech, VoiceGenderOfTheLauncherOrTheSystem) {
    seed_user("1001", "JANE", "DOE");
    ASSERT_GT(db_staff_find_pin("1001"), 0);
    devicetest::put(db_staff_record()->dsf_gender, 2, "F");
    ASSERT_GT(db_staff_write(), 0);
    file_message("PA", [](_bann& b) { devicetest::put(b.dbn_launched_by, 11, "1001"); });
    BannerSetVoiceGender();
    EXPECT_EQ(VoiceGetGender()[0], 'F');
    file_message("PB");
    BannerSetVoiceGender();
    EXPECT_EQ(VoiceGetGender()[0], 'M');
}

TEST_F(PreambleSpeech, PreambleMadeOnceThenReusedAndSentToEachSpeaker) {
    seed_user("1001", "JANE", "DOE");
    const long p = preamble("Attention please #signature");
    const long m =
        file_message("PAGE", [](_bann& b) { devicetest::put(b.dbn_launched_by, 11, "1001"); });
    char path[200] = "stale";
    BannerCheckAudioTranslatePreamble(path, sizeof path, nullptr);
    const std::string want =
        "/home/tollgar/record/pc.preamble." + std::to_string(p) + ".1400000000.wav";
    EXPECT_EQ(std::string(path), want);
    EXPECT_TRUE(std::filesystem::exists(platform::rooted(want)));
    ASSERT_EQ(g_spoken.size(), 1u);
    EXPECT_NE(g_spoken[0].find("Sent by, JANE DOE. Attention please"), std::string::npos)
        << g_spoken[0];
    EXPECT_EQ(db_bann_getcur(), m);  // the launched message is current again

    char again[200] = {};
    BannerCheckAudioTranslatePreamble(again, sizeof again, nullptr);
    EXPECT_EQ(std::string(again), want);
    EXPECT_EQ(g_spoken.size(), 1u);  // reused, not spoken again

    _hardware* s1 = device("AND IP SPK", "SPK1");
    _hardware* s2 =
        device("AND IP SPK", "SPK2", [](_hard& h) { devicetest::put(h.node_name, 16, "NODE2"); });
    db_bann_setcur(int(m));
    BannerCheckAudioTranslatePreamble(again, sizeof again, s1);
    BannerCheckAudioTranslatePreamble(again, sizeof again, s2);
    const auto ws = queued("WS");
    ASSERT_EQ(ws.size(), 2u);
    std::set<std::string> nodes;
    for (const _wtc& w : ws) {
        EXPECT_EQ(std::string(w.dwc_msg_buffer), want);
        EXPECT_EQ(w.dwc_record_num, m);
        EXPECT_EQ(w.dwc_flag, 1);
        std::string node(w.dwc_node_name, strnlen(w.dwc_node_name, 16));
        while (!node.empty() && node.back() == ' ') node.pop_back();
        nodes.insert(node);
    }
    EXPECT_EQ(nodes, (std::set<std::string>{"ROOM101", "NODE2"}));
}

// With the system's own speech (espeak-ng) and conversion (SoX): the
// preamble that goes to the speaker in "WS" is a file that exists and
// plays for as long as its sentence takes.
TEST_F(PreambleSpeech, TheSpokenPreambleSentToASpeakerPlays) {
    if (::access("/usr/bin/espeak-ng", X_OK) != 0 || ::access("/usr/bin/sox", X_OK) != 0)
        GTEST_SKIP() << "needs espeak-ng and sox (bash scripts/install-deps.sh)";
    const testsupport::ScopedRuntimeDir runtime(platform::root_dir());
    SpeechSetSteps(nullptr);
    preamble("Attention please. This is a public address announcement.");
    const long m = file_message("PAGE");
    char path[200] = "";
    BannerCheckAudioTranslatePreamble(path, sizeof path, nullptr);
    ASSERT_TRUE(string_has_text(path, sizeof path));
    _hardware* speaker = device("AND IP SPK", "SPK1");
    db_bann_setcur(int(m));
    BannerCheckAudioTranslatePreamble(path, sizeof path, speaker);
    const auto ws = queued("WS");
    ASSERT_EQ(ws.size(), 1u);
    const std::string file = platform::rooted(ws[0].dwc_msg_buffer);
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_TRUE(enginetest::logged("using TTS for audio."));
    const std::string info = platform::rooted("/home/tollgar/record/preamble.info");
    const char* argv[] = {"/usr/bin/sox", "--info", "-D", file.c_str(), nullptr};
    ASSERT_EQ(run_program_wait(argv, info.c_str()), 0);
    std::ifstream in(info);
    double seconds = 0;
    in >> seconds;
    EXPECT_GT(seconds, 2.0) << file;
    EXPECT_LT(seconds, 8.0) << file;
    // Nothing of the speech is left behind in the home folder.
    for (const auto& e : std::filesystem::directory_iterator(platform::rooted("/home/tollgar")))
        EXPECT_EQ(e.path().filename().string().find("tgbanner"), std::string::npos) << e.path();
}

TEST_F(PreambleSpeech, BadStampOrNoPreambleGivesAnEmptyPath) {
    file_message("PAGE");
    char path[200] = "stale";
    BannerCheckAudioTranslatePreamble(path, sizeof path, nullptr);
    EXPECT_STREQ(path, "");
    EXPECT_TRUE(enginetest::logged("BannerCheckAudioTranslatePreamble() not preamble file found."));

    preamble("Attention", "../../etc");
    const long m = file_message("PAGE2");
    BannerCheckAudioTranslatePreamble(path, sizeof path, nullptr);
    EXPECT_STREQ(path, "");
    EXPECT_TRUE(enginetest::logged("file name refused"));
    EXPECT_TRUE(g_spoken.empty());
    EXPECT_EQ(db_bann_getcur(), m);

    // A device with an empty path: nothing is sent.
    _hardware* s1 = device("AND IP SPK", "SPK1");
    BannerCheckAudioTranslatePreamble(path, sizeof path, s1);
    EXPECT_TRUE(queued("WS").empty());
}

}  // namespace
}  // namespace commandstest
