// The server's speech and sound conversion: real espeak-ng and SoX make real
// audio (a WAV header, a length, SoX's own reading of the duration and
// format), and every failure (program missing, failing, silent, past its
// limit; no folder; nothing to say; no source) leaves the file that was
// there as it was, with nothing of the work left beside it. The arguments
// are checked on the recording spawner. Tests that need a program are
// skipped, with the reason, where it is not installed.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/system.h"
#include "tests/support/recording_spawner.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_root.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kEspeak = "/usr/bin/espeak-ng";
constexpr const char* kSox = "/usr/bin/sox";
constexpr const char* kSentence =
    "Attention please. This is a test of the emergency notification system.";

bool installed(const char* program) {
    return ::access(program, X_OK) == 0;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// What "sox --info <option>" says of a file ("-D" seconds, "-r" rate, "-c" channels).
std::string sox_info(const std::string& root, const std::string& file, const char* option) {
    const std::string out = root + "/info.txt";
    const char* argv[] = {kSox, "--info", option, file.c_str(), nullptr};
    if (run_program_wait(argv, out.c_str()) != 0) return "";
    std::string s = read_all(out);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

class SystemSound : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(root.file("home/tollgar/record"));
        lines.clear();
        log_set_sign_log_sink([](const char* line) { lines.emplace_back(line); });
    }
    void TearDown() override { log_set_sign_log_sink(nullptr); }
    static bool logged(const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // Names in the record folder.
    std::vector<std::string> record_folder() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root.file("home/tollgar/record")))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    testsupport::TempRoot root;
    // espeak-ng opens the sound system: its runtime folder in the root.
    testsupport::ScopedRuntimeDir runtime{root.path()};
    static inline std::vector<std::string> lines;
};

TEST_F(SystemSound, SpeaksAKnownSentenceAndConvertsItForTheTelephone) {
    if (!installed(kEspeak) || !installed(kSox))
        GTEST_SKIP() << "needs espeak-ng and sox (bash scripts/install-deps.sh)";
    const std::string spoken = root.file("home/tollgar/record/spoken.wav");
    // The markup of the server's texts is not read out.
    const std::string text =
        std::string("<prosody rate=\"1.0\"><voice name='hfc_male'>") + kSentence + "</prosody>";
    ASSERT_EQ(SystemTextToSpeech(0, text.c_str(), "/home/tollgar/record/spoken.wav",
                                 "dxxx_tgbanner", 'M', "english", 170, 0, 0),
              0);
    const std::string wave = read_all(spoken);
    ASSERT_GT(wave.size(), 44u);
    EXPECT_EQ(wave.substr(0, 4), "RIFF");
    EXPECT_EQ(wave.substr(8, 4), "WAVE");
    // Eleven words at 170 a minute, with the pauses of two sentences.
    const double seconds = std::atof(sox_info(root.path(), spoken, "-D").c_str());
    EXPECT_GT(seconds, 2.5) << "spoken for " << seconds << " s";
    EXPECT_LT(seconds, 8.0) << "spoken for " << seconds << " s";

    const std::string phone = root.file("home/tollgar/record/phone.wav");
    ASSERT_EQ(SystemConvertAudioFile("/home/tollgar/record/spoken.wav",
                                     "/home/tollgar/record/phone.wav", 0),
              0);
    EXPECT_EQ(sox_info(root.path(), phone, "-r"), "8000");
    EXPECT_EQ(sox_info(root.path(), phone, "-c"), "1");
    EXPECT_EQ(sox_info(root.path(), phone, "-b"), "16");
    EXPECT_NEAR(std::atof(sox_info(root.path(), phone, "-D").c_str()), seconds, 0.05);
    // A Spanish woman's voice works as well.
    ASSERT_EQ(SystemTextToSpeech(0, "Atenci\xf3n, por favor.", "/home/tollgar/record/es.wav", "",
                                 'F', "spanish", 140, 0, 0),
              0);
    EXPECT_EQ(read_all(root.file("home/tollgar/record/es.wav")).substr(0, 4), "RIFF");
    EXPECT_EQ(record_folder(), (std::vector<std::string>{"es.wav", "phone.wav", "spoken.wav"}));
}

// Record texts are Windows-1252; espeak-ng reads UTF-8 (and a byte that is
// not UTF-8 as Latin-1, which has no euro sign, no curly quotes, no "oe").
// The wave spoken from the record's bytes is the one espeak-ng makes of the
// same words in UTF-8: every letter and sign is said, none dropped or
// garbled.
TEST_F(SystemSound, AccentedRecordTextIsSpokenAsItsOwnWords) {
    if (!installed(kEspeak)) GTEST_SKIP() << "needs espeak-ng (bash scripts/install-deps.sh)";
    struct Case {
        const char* language;
        const char* voice;
        const char* cp1252;
        const char* utf8;
    } cases[] = {
        {"english", "en",
         "Fine of 50 \x80 at the \x93"
         "Caf\xe9\x94 \x96 now.",
         "Fine of 50 \xe2\x82\xac at the \xe2\x80\x9c"
         "Caf\xc3\xa9\xe2\x80\x9d \xe2\x80\x93 now."},
        {"french", "fr", "\xc9vacuez, le c\x9cur du b\xe2timent br\xfble.",
         "\xc3\x89vacuez, le c\xc5\x93ur du b\xc3\xa2timent br\xc3\xbble."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_EQ(SystemTextToSpeech(0, c.cp1252, "/home/tollgar/record/said.wav", "", 'M',
                                     c.language, 170, 0, 0),
                  0);
        const std::string wanted = root.file("home/tollgar/record/wanted.wav");
        const char* argv[] = {kEspeak, "-w",  wanted.c_str(), "-v",   c.voice,
                              "-s",    "170", "--",           c.utf8, nullptr};
        ASSERT_EQ(run_program_wait(argv, nullptr), 0);
        const std::string said = read_all(root.file("home/tollgar/record/said.wav"));
        ASSERT_GT(said.size(), 44u);
        EXPECT_TRUE(said == read_all(wanted)) << "the spoken wave differs from the words'";
    }
}

TEST_F(SystemSound, JoinsSoundFilesInOrder) {
    if (!installed(kSox)) GTEST_SKIP() << "needs sox (bash scripts/install-deps.sh)";
    for (const char* tone : {"0.3", "0.5"}) {
        const std::string file = root.file(std::string("home/tollgar/record/") + tone + ".wav");
        const char* argv[] = {kSox,    "-n", "-r",   "8000", file.c_str(),
                              "synth", tone, "sine", "440",  nullptr};
        ASSERT_EQ(run_program_wait(argv, nullptr), 0);
    }
    const char* sources[] = {"/home/tollgar/record/0.3.wav", "/home/tollgar/record/0.5.wav"};
    ASSERT_EQ(SystemJoinSoundFiles(sources, 2, "/home/tollgar/record/both.wav"), 0);
    EXPECT_NEAR(
        std::atof(sox_info(root.path(), root.file("home/tollgar/record/both.wav"), "-D").c_str()),
        0.8, 0.01);
}

// The spawner stands in for the programs: what each outcome does to the file.
TEST_F(SystemSound, EveryFailureKeepsThePreviousFile) {
    const std::string target = root.file("home/tollgar/record/a.wav");
    std::ofstream(root.file("home/tollgar/record/source.wav")) << "RIFF-source";
    enum Step { speak, convert, join };
    struct Case {
        const char* what;
        Step step;
        bool failing;   // the program cannot be started
        int exit_code;  // what it ends with
        const char* text;
        const char* file;
        int error;
        const char* log;
    } cases[] = {
        {"speech program missing", speak, true, 0, "Hello", "/home/tollgar/record/a.wav", ENOENT,
         "SystemTextToSpeech() cannot start /usr/bin/espeak-ng"},
        {"speech fails", speak, false, 1, "Hello", "/home/tollgar/record/a.wav", EIO,
         "SystemTextToSpeech() /usr/bin/espeak-ng failed (1)"},
        {"speech writes nothing", speak, false, 0, "Hello", "/home/tollgar/record/a.wav", EIO,
         "SystemTextToSpeech() /usr/bin/espeak-ng wrote nothing"},
        {"speech past its limit", speak, false, 128 + SIGKILL, "Hello",
         "/home/tollgar/record/a.wav", ETIMEDOUT, "ran past 60 seconds"},
        {"nothing to say", speak, false, 0, " <prosody rate=\"1\"> ", "/home/tollgar/record/a.wav",
         EINVAL, "SystemTextToSpeech() nothing to say"},
        {"no folder", speak, false, 0, "Hello", "/home/tollgar/nothere/a.wav", ENOENT,
         "SystemTextToSpeech() cannot make a file beside"},
        {"sox missing", convert, true, 0, "/home/tollgar/record/source.wav",
         "/home/tollgar/record/a.wav", ENOENT,
         "SystemConvertAudioFile() cannot start /usr/bin/sox"},
        {"sox fails", convert, false, 2, "/home/tollgar/record/source.wav",
         "/home/tollgar/record/a.wav", EIO, "SystemConvertAudioFile() /usr/bin/sox failed (2)"},
        {"no source", convert, false, 0, "/home/tollgar/record/none.wav",
         "/home/tollgar/record/a.wav", ENOENT, "SystemConvertAudioFile() no sound file"},
        {"join fails", join, false, 2, "/home/tollgar/record/source.wav",
         "/home/tollgar/record/a.wav", EIO, "SystemJoinSoundFiles() /usr/bin/sox failed (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        std::ofstream(target) << "OLD ANNOUNCEMENT";
        testsupport::RecordingSpawner spawner;
        spawner.set_failing(c.failing);
        spawner.set_exit_code(c.exit_code);
        const char* sources[] = {c.text, c.text};
        const int r = c.step == speak
                          ? SystemTextToSpeech(0, c.text, c.file, "", 'M', "english", 170, 0, 0)
                      : c.step == convert ? SystemConvertAudioFile(c.text, c.file, 0)
                                          : SystemJoinSoundFiles(sources, 2, c.file);
        EXPECT_EQ(r, c.error);
        EXPECT_TRUE(logged(c.log));
        EXPECT_EQ(read_all(target), "OLD ANNOUNCEMENT");
        EXPECT_EQ(record_folder(), (std::vector<std::string>{"a.wav", "source.wav"}));
    }
}

TEST_F(SystemSound, ProgramsGetTheirArgumentsAsAVector) {
    testsupport::RecordingSpawner spawner;
    spawner.set_failing(true);
    // A text that begins with "-" and holds shell syntax stays one argument after "--".
    SystemTextToSpeech(0, "-v x; rm -rf / <voice name='ald'>hola", "/home/tollgar/record/s.wav", "",
                       'F', "spanish", 20, 0, 0);
    SystemTextToSpeech(0, "Bonjour", "/home/tollgar/record/f.wav", "", 'M', "french", 900, 0, 0);
    SystemConvertAudioFile("/home/tollgar/record/s.wav", "/home/tollgar/record/t.gsm", 0);
    std::ofstream(root.file("home/tollgar/record/s.wav")) << "RIFF";
    SystemConvertAudioFile("/home/tollgar/record/s.wav", "/home/tollgar/record/t.gsm", 0);
    const auto starts = spawner.starts();
    ASSERT_EQ(starts.size(), 3u);
    const std::vector<std::string>& spanish = starts[0].argv;
    ASSERT_EQ(spanish.size(), 9u);
    EXPECT_EQ(spanish[0], kEspeak);
    EXPECT_EQ(spanish[1], "-w");
    EXPECT_EQ(spanish[2].find(root.file("home/tollgar/record/.s.wav.")), 0u);
    EXPECT_EQ(std::vector<std::string>(spanish.begin() + 3, spanish.end()),
              (std::vector<std::string>{"-v", "es+f3", "-s", "80", "--", "-v x; rm -rf /  hola"}));
    EXPECT_EQ(starts[1].argv[4], "fr");
    EXPECT_EQ(starts[1].argv[6], "450");
    const std::vector<std::string>& gsm = starts[2].argv;
    EXPECT_EQ(gsm[0], kSox);
    EXPECT_EQ(gsm[1], root.file("home/tollgar/record/s.wav"));
    EXPECT_EQ(gsm.back().substr(gsm.back().size() - 4), ".gsm");  // sox takes the format from it
    EXPECT_EQ(std::find(gsm.begin(), gsm.end(), "-b"), gsm.end());
}

}  // namespace
