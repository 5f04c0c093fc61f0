// Tests of the voice recording look-ups, PBX publishing, notes and QRV
// tracking over real tables and real files under the temporary root, with
// the recording spawner watching every program start.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/link/tio.h"
#include "foundation/company.h"
#include "messages/notes_tracking.h"
#include "messages/speech_assembly.h"
#include "messages/voice_files.h"
#include "platform/paths.h"
#include "tests/messages/message_flow_fixture.h"
#include "tests/support/recording_spawner.h"
#include "tests/support/scoped_env.h"

namespace {

namespace fs = std::filesystem;
using flowtest::MessageFlowTest;
using flowtest::read_file;
using flowtest::rooted;
using flowtest::text;
using flowtest::write_file;

class VoiceFilesTest : public MessageFlowTest {
  protected:
    void SetUp() override {
        MessageFlowTest::SetUp();
        // The root lives as long as the program: start from empty folders.
        for (const std::string& f :
             {std::string(BannerPbxSoundFolder()), rooted("/home/tollgar/public_html/voice_evac")})
            fs::remove_all(f);
        fs::create_directories(rooted("/home/tollgar/.agi"));
        fs::create_directories(BannerPbxSoundFolder());
        fs::create_directories(rooted("/home/tollgar/public_html/voice_evac"));
    }
    void TearDown() override {
        SpeechSetSteps(nullptr);
        MessageFlowTest::TearDown();
    }
    static std::string pbx(const std::string& file) {
        return std::string(BannerPbxSoundFolder()) + file;
    }
    // A file's bytes by its full path.
    static std::string content(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // Names in a folder (the private work folders must be gone).
    static std::vector<std::string> names_in(const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
    int pbx_message(const char* directory = "SYSTEM.PBX", const char* name = "Fire Drill Now") {
        message_fields m;
        m.directory = directory;
        m.name = name;
        m.text = "Evacuate `now`";
        return add_record(m);
    }
};

TEST_F(VoiceFilesTest, LookUpsByKindAndOverTheLink) {
    const int message = pbx_message();
    add_recording(10, 3, message, "m.gsm", "GSM!");
    add_recording(10, 6, message, "m.mp3", "MP3!!");
    add_recording(11, 2, 77, "i.wav", "WAV");
    char path[200];
    EXPECT_EQ(BannerFindMessageRecordingFile(message, path, sizeof path, "x.gsm"), 4);
    EXPECT_STREQ(path, "/home/tollgar/record/m.gsm");
    EXPECT_EQ(BannerFindMessageRecordingFile(message, path, sizeof path, "x.mp3"), 5);
    EXPECT_EQ(BannerFindInstanceRecordingFile(77, path, sizeof path, ""), 3);
    EXPECT_EQ(BannerFindInstanceRecordingFile(78, path, sizeof path, ""), -1);
    const int recorded = add_recording(20, 70, 0, "r.wav", "RR");
    db_bann_setcur(message);
    db_bann_record()->dbn_audio_source = '1';
    EXPECT_EQ(BannerFindRecordedVoiceFile(recorded, path, sizeof path, ""), 2);
    EXPECT_EQ(BannerFindFileVoiceFile(recorded, path, sizeof path, ""), -1);  // not 'F'
    talvik_link_mode = 1;
    EXPECT_EQ(BannerFindMessageRecordingFile(message, path, sizeof path, ""), -1);
    talvik_link_mode = 0;
}

TEST_F(VoiceFilesTest, ExtensionByConfiguration) {
    struct Case {
        const char* value;
        const char* extension;
        int code;
    } cases[] = {{nullptr, ".gsm", 100},
                 {"vox", ".vox", 1},
                 {"gsmwav", ".wav", 2},
                 {"gsm", ".gsm", 100},
                 {"mp3", ".gsm", 100}};
    for (const Case& c : cases) {
        std::string config = flowtest::kConfig;
        if (c.value) config += std::string("VOICE_FILE_FORMAT ") + c.value + "\n";
        dbtest::root().write("home/tollgar/tollgar.cfg", config);
        EXPECT_STREQ(BannerVoiceFileExtension(), c.extension) << (c.value ? c.value : "-");
        EXPECT_EQ(BannerVoiceFormatCode(), c.code);
    }
    char name[200];
    ASSERT_EQ(BannerVoiceFormatFileName(name, sizeof name, " a", "b", "  c", ""), 1);
    EXPECT_STREQ(name, "/home/tollgar/record/abc.gsm");
}

// Without a recording the text is spoken (espeak-ng) and joined (SoX) into a
// file of its own, renamed into place over the old announcement; the old
// one under the other extension goes only then. No copy or move program is
// started, and nothing is written under a fixed temporary name.
TEST_F(VoiceFilesTest, PublishesSpeechWithoutARecording) {
    if (::access("/usr/bin/espeak-ng", X_OK) != 0 || ::access("/usr/bin/sox", X_OK) != 0)
        GTEST_SKIP() << "needs espeak-ng and sox (bash scripts/install-deps.sh)";
    const testsupport::ScopedRuntimeDir runtime(platform::root_dir());
    std::FILE* old = std::fopen(pbx("Fire_Drill_Now.gsm").c_str(), "w");
    ASSERT_NE(old, nullptr);
    std::fclose(old);
    pbx_message();
    char name[64] = "";
    EXPECT_EQ(BannerCheckSystemPBXMessage(name, sizeof name), 1);
    EXPECT_STREQ(name, "Fire_Drill_Now.wav");
    EXPECT_EQ(names_in(BannerPbxSoundFolder()), std::vector<std::string>{"Fire_Drill_Now.wav"});
    struct stat st {};
    ASSERT_EQ(::stat(pbx("Fire_Drill_Now.wav").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    const std::string wave = content(pbx("Fire_Drill_Now.wav"));
    ASSERT_GT(wave.size(), 44u);
    EXPECT_EQ(wave.substr(0, 4), "RIFF");
    EXPECT_EQ(wave.substr(8, 4), "WAVE");
    EXPECT_TRUE(listtest::logged("BannerCheckSystemPBXMessage created dir=SYSTEM.PBX"));
}

// A publish whose speech fails keeps the announcement that is in place
// (under either extension) and answers 0; the work leaves nothing behind.
TEST_F(VoiceFilesTest, AFailedPublishKeepsTheOldAnnouncement) {
    struct Case {
        const char* what;
        bool spawns_fail;  // no program can be started
        int exit_code;     // what the programs end with
    } cases[] = {
        {"speech program missing", true, 0},
        {"programs fail", false, 1},
        {"programs succeed but write nothing", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(pbx("Fire_Drill_Now.wav")) << "OLD WAVE";
        std::ofstream(pbx("Fire_Drill_Now.gsm")) << "OLD GSM";
        listtest::log_lines().clear();
        testsupport::RecordingSpawner spawner;
        spawner.set_failing(c.spawns_fail);
        spawner.set_exit_code(c.exit_code);
        pbx_message();
        EXPECT_EQ(BannerCheckSystemPBXMessage(nullptr, 0), 0);
        EXPECT_EQ(content(pbx("Fire_Drill_Now.wav")), "OLD WAVE");
        EXPECT_EQ(content(pbx("Fire_Drill_Now.gsm")), "OLD GSM");
        EXPECT_EQ(names_in(BannerPbxSoundFolder()),
                  (std::vector<std::string>{"Fire_Drill_Now.gsm", "Fire_Drill_Now.wav"}));
        EXPECT_TRUE(listtest::logged("BannerCheckSystemPBXMessage() nothing was made") ||
                    listtest::logged("BannerCheckSystemPBXMessage() errno="));
        EXPECT_FALSE(listtest::logged("BannerCheckSystemPBXMessage created"));
    }
}

TEST_F(VoiceFilesTest, PublishesTheRecordingCopiedInProcess) {
    testsupport::RecordingSpawner spawner;
    const int message = pbx_message();
    add_recording(10, 3, message, "drill.gsm", std::string("GSM\0DATA", 8));
    std::FILE* old = std::fopen(pbx("Fire_Drill_Now.wav").c_str(), "w");
    std::fclose(old);
    db_bann_setcur(message);
    EXPECT_EQ(BannerCheckSystemPBXMessage(nullptr, 0), 1);
    EXPECT_EQ(names_in(BannerPbxSoundFolder()), std::vector<std::string>{"Fire_Drill_Now.gsm"});
    std::ifstream in(pbx("Fire_Drill_Now.gsm"), std::ios::binary);
    const std::string copied((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(copied, std::string("GSM\0DATA", 8));
    EXPECT_TRUE(spawner.starts().empty());
}

TEST_F(VoiceFilesTest, VoiceEvacuationGoesToTheWebFolder) {
    const int message = pbx_message("SYSTEM.VOICE EVAC CONTROL", "Evac A");
    add_recording(10, 2, message, "evac.wav", "WAVE");
    db_bann_setcur(message);
    EXPECT_EQ(BannerCheckSystemPBXMessage(nullptr, 0), 1);
    EXPECT_EQ(read_file("/home/tollgar/public_html/voice_evac/Evac_A.gsm"), "WAVE");
    EXPECT_TRUE(names_in(BannerPbxSoundFolder()).empty());
}

// Every refusal writes nothing into either folder.
TEST_F(VoiceFilesTest, PublishesNothingElsewhereOrForUnsafeNames) {
    struct Case {
        const char* directory;
        const char* name;
        const char* config;
        bool agi;
    } cases[] = {
        {"FIRE", "Fire Drill Now", "", true},
        {"SYSTEM.PBX", "Fire Drill Now", "PUBLISH_PBX_DISABLE yes\n", true},
        {"SYSTEM.PBX", "Fire Drill Now", "", false},
        {"SYSTEM.PBX", "../../etc/x", "", true},
        {"SYSTEM.PBX", ".hidden", "", true},
        {"SYSTEM.PBX", "a;rm -rf b", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dbtest::root().write("home/tollgar/tollgar.cfg", std::string(flowtest::kConfig) + c.config);
        if (!c.agi) fs::remove(rooted("/home/tollgar/.agi"));
        pbx_message(c.directory, c.name);
        EXPECT_EQ(BannerCheckSystemPBXMessage(nullptr, 0), 0);
        EXPECT_TRUE(names_in(BannerPbxSoundFolder()).empty());
        EXPECT_TRUE(names_in(rooted("/home/tollgar/public_html/voice_evac")).empty());
        fs::create_directories(rooted("/home/tollgar/.agi"));
    }
    EXPECT_TRUE(listtest::logged("skipping publish pbx for 'Fire Drill Now'"));
    EXPECT_TRUE(listtest::logged("refusing file name '.._.._etc_x'") ||
                listtest::logged("refusing file name '../../etc/x'"));
}

TEST(BackquoteTest, BecomeApostrophes) {
    char text[] = "it`s `here`";
    BannerReplaceBackquotes(text);
    EXPECT_STREQ(text, "it's 'here'");
}

// ---- notes ----

class NotesTest : public MessageFlowTest {
  protected:
    void SetUp() override {
        MessageFlowTest::SetUp();
        message_ = add_record(message_fields{});
        BannerSetNotePin("AUTHOR");
    }
    void TearDown() override {
        TimeShareSetName("");
        MessageFlowTest::TearDown();
    }
    // Owner kinds of the message's note records, in record order.
    std::vector<int> note_kinds() const {
        std::vector<int> out;
        for (int r = db_voice_start_raw(); r > 0; r = db_voice_next_raw())
            if (std::atol(std::string(db_voice_record()->dvc_related, 12).c_str()) == message_)
                out.push_back(db_voice_record()->dvc_owner_kind);
        return out;
    }
    static std::string stored_path() { return text(db_voice_record()->dvc_directory); }
    // The owner kind of the note record with that path, 0 when none.
    int kind_of(const std::string& path) const {
        for (int r = db_voice_start_raw(); r > 0; r = db_voice_next_raw())
            if (stored_path() == path) return db_voice_record()->dvc_owner_kind;
        return 0;
    }
    int message_ = 0;
};

TEST_F(NotesTest, SecondLaunchNoteTurnsTheFirstIntoAComment) {
    char first[] = "first note  ";
    ASSERT_EQ(BannerCheckNotes(0, message_, 15, first, sizeof first), 1);
    const std::string first_path = stored_path();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(db_voice_record()->reserved_97), 10),
              "AUTHOR    ");
    char second[] = "second note";
    ASSERT_EQ(BannerCheckNotes(0, message_, 15, second, sizeof second), 1);
    const std::string second_path = stored_path();
    EXPECT_EQ(kind_of(first_path), 18);
    EXPECT_EQ(kind_of(second_path), 15);
    EXPECT_EQ(read_file(first_path), "first note");
    EXPECT_EQ(read_file(second_path), "second note");
    // Same second, same process: the second name gets the counter.
    EXPECT_EQ(second_path, first_path.substr(0, first_path.size() - 4) + "-0.txt");

    char out[100];
    EXPECT_EQ(BannerCheckNotes(1, message_, 15, out, sizeof out), 11);
    EXPECT_STREQ(out, "second note");
    char blank[] = "   \r\n";
    EXPECT_EQ(BannerCheckNotes(0, message_, 15, blank, sizeof blank), 0);
    EXPECT_EQ(kind_of(second_path), 18);
    EXPECT_EQ(BannerCheckNotes(1, message_, 15, out, sizeof out), 0);
}

// The counter changes only the file name's end, even when a '-' comes
// earlier in the path, and gives up after 1,000 names.
TEST_F(NotesTest, CounterSuffixOnTheFileNameOnly) {
    TimeShareSetName("acme-east");
    char note[] = "a";
    ASSERT_EQ(BannerCheckNotes(0, message_, 16, note, sizeof note), 1);
    const std::string first = stored_path();
    ASSERT_NE(first.find(".acme-east.send."), std::string::npos);
    const std::string stem = first.substr(0, first.size() - 4);
    for (int i = 0; i < 1000; ++i) write_file(stem + "-" + std::to_string(i) + ".txt", "x");
    EXPECT_EQ(BannerCheckNotes(0, message_, 16, note, sizeof note), 0);
    EXPECT_EQ(note_kinds(), std::vector<int>{16});
    fs::remove(rooted(stem + "-999.txt"));
    ASSERT_EQ(BannerCheckNotes(0, message_, 16, note, sizeof note), 1);
    EXPECT_EQ(stored_path(), stem + "-999.txt");
}

TEST_F(NotesTest, FileFirstThenRecord) {
    fs::remove_all(rooted("/home/tollgar/record"));
    char note[] = "lost?";
    EXPECT_EQ(BannerCheckNotes(0, message_, 15, note, sizeof note), 0);
    EXPECT_TRUE(note_kinds().empty());
    EXPECT_TRUE(listtest::logged("BannerCheckNotes error"));
}

TEST_F(NotesTest, ReadingOddFiles) {
    char note[] = "x";
    ASSERT_EQ(BannerCheckNotes(0, message_, 15, note, sizeof note), 1);
    const std::string path = stored_path();
    write_file(path, std::string("\x01hidden", 7));
    char out[100] = "junk";
    EXPECT_EQ(BannerCheckNotes(1, message_, 15, out, sizeof out), 7);
    EXPECT_STREQ(out, "");
    // A file that cannot be opened (a socket) reads as -1 with an empty text.
    fs::remove(rooted(path));
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::string where = rooted(path);
    if (where.size() < sizeof a.sun_path) {
        std::strcpy(a.sun_path, where.c_str());
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        std::strcpy(out, "junk");
        EXPECT_EQ(BannerCheckNotes(1, message_, 15, out, sizeof out), -1);
        EXPECT_STREQ(out, "");
    }
    ::close(s);
    talvik_link_mode = 1;
    EXPECT_EQ(BannerCheckNotes(0, message_, 15, note, sizeof note), 0);
    talvik_link_mode = 0;
}

}  // namespace
