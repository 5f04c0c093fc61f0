// Drop folders: registering the folder of a file-monitor device (the drop
// base, the desktop, the "api_files" folder), its status file, the full
// table; then passes over the folders against a fake command-API endpoint:
// a dropped file goes with the device's command and is deleted once sent, a
// video still growing goes once its size holds, an unsent file stays, and a
// command file runs through the command tool once, however often a sync
// registers its folder. The monitor thread sends while the engine's tables
// are closed, and ends with the banner thread and inside its waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "database/tables/devices/hard.h"
#include "database/tables/system/syspa.h"
#include "engine/media/drop_folders.h"
#include "engine/state/node_state.h"
#include "foundation/config.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "tests/drivers/drivers_fixture.h"
#include "tests/engine/banner_stop.h"
#include "tests/support/clock_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_api_server.h"
#include "tests/support/http_server.h"
#include "tests/support/loopback_listen.h"
#include "tests/support/recording_spawner.h"

namespace {

using testsupport::ApiAnswer;
using testsupport::FakeApiServer;
using Args = std::vector<std::string>;

const std::string NUL(1, '\0');

// The passes' pauses, and a file that grows during the first of them.
std::vector<int64_t> g_pauses;
std::string g_growing;
int g_growth = 0;

// The pauses pass on the fake clock, as the monitor thread's waits do.
void record_pause(int64_t ms) {
    g_pauses.push_back(ms);
    if (platform::clock_is_fake()) platform::clock_advance_ms(ms);
    if (!g_growing.empty() && ms == 1100 && g_growth-- > 0)
        std::ofstream(g_growing, std::ios::app) << "MORE";
}

class DropFolders : public driverstest::DriversTest {
  protected:
    void SetUp() override {
        DriversTest::SetUp();
        drop_folders_reset(true, record_pause);
        g_pauses.clear();
        g_growing.clear();
        g_growth = 0;
        old_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", root.file("user").c_str(), 1);
    }
    void TearDown() override {
        setenv("HOME", old_home_.c_str(), 1);
        drop_folders_reset(false, nullptr);
        DriversTest::TearDown();
    }
    // A file-monitor record as the current hardware record.
    _hard& monitor(const char* id, const char* owner, const char* epage, bool message = true) {
        _hard& h = current("FILE MONTR", id);
        devicetest::put(h.device_owner, int(sizeof h.device_owner), owner);
        devicetest::put(h.epage, int(sizeof h.epage), epage);
        devicetest::put(h.directory, int(sizeof h.directory), message ? "LOBBY" : "");
        devicetest::put(h.msg_name_default, int(sizeof h.msg_name_default),
                        message ? "SHOW PICTURE" : "");
        return h;
    }
    std::string home() const {
        char h[200] = {};
        get_home_directory(h, sizeof h);
        return h;
    }
    void use(const FakeApiServer& api, const std::string& extra = "") {
        use_port(api.port(), extra);
    }
    void use_port(int port, const std::string& extra = "") {
        configure(extra + "API_PORT " + std::to_string(port) +
                  "\nWINRSH_SERVER server 127.0.0.1\nCLIENT_API_UPLOAD_PORT " +
                  std::to_string(web_.port()) + "\n");
    }
    testsupport::HttpServer web_{
        [](const std::string&) { return testsupport::HttpReply::make(200, "stored"); }};
    std::string old_home_;
};

const char* kCommand =
    "QUENAT_PIN=1234\nSENDTO=1234\nDIRECTORY=LOBBY\nMESSAGENAME=SHOW PICTURE\nSEND\nQUIT\n";

// Where a device's folder goes, and what its status file says.
TEST_F(DropFolders, FoldersAndStatusFiles) {
    configure("DRAG_DROP_FOLDER " + root.file("drops") + "\n");
    monitor("DROP1", "1234", "pictures");
    BannerFolderMonitorStart();
    EXPECT_EQ(std::string(drop_folder_path(0)), root.file("drops") + "/pictures");
    EXPECT_TRUE(std::filesystem::is_directory(root.file("drops/pictures")));
    EXPECT_EQ(root.read(home().substr(root.path().size() + 1) + "/DROP1.status.txt"),
              "Valid folder monitoring deviceid=DROP1 folder=pictures path=" + root.file("drops") +
                  "/pictures\n");

    configure("");
    monitor("DROP2", "1234", "videos");
    BannerFolderMonitorStart();
    EXPECT_EQ(std::string(drop_folder_path(1)), root.file("user") + "/Desktop/videos");

    monitor("DROP3", "1234", "", false);
    BannerFolderMonitorStart();
    EXPECT_EQ(std::string(drop_folder_path(2)), home() + "/api_files");

    monitor("DROP4", "", "pictures");
    BannerFolderMonitorStart();
    EXPECT_EQ(std::string(drop_folder_path(3)), "");
    EXPECT_EQ(root.read(home().substr(root.path().size() + 1) + "/DROP4.status.txt"),
              "Error missing directory, message name, or device owner for deviceid=DROP4 "
              "folder=pictures.");

    // A folder name is one path component.
    monitor("DROP5", "1234", "../../etc");
    BannerFolderMonitorStart();
    EXPECT_EQ(std::string(drop_folder_path(3)), "");

    // A line break in a field would add lines to the command text: refused.
    monitor("DROP6", "1234\nSEND", "pictures");
    BannerFolderMonitorStart();
    EXPECT_EQ(std::string(drop_folder_path(3)), "");
    EXPECT_EQ(root.read(home().substr(root.path().size() + 1) + "/DROP6.status.txt")
                  .rfind("Error missing directory", 0),
              0u);
}

TEST_F(DropFolders, TheHundredAndFortyFirstFolderIsRefused) {
    configure("DRAG_DROP_FOLDER " + root.file("drops") + "\n");
    for (int i = 0; i < kDropFolderCount; ++i)
        ASSERT_EQ(BannerFolderMonitorAdd("X", ("f" + std::to_string(i)).c_str(), 0), i);
    EXPECT_EQ(BannerFolderMonitorAdd("X", "one-more", 0), -1);
    EXPECT_FALSE(std::filesystem::exists(root.file("drops/one-more")));
}

// A text file goes with the command alone; a video that is still growing
// goes with its file once its size held; each is deleted once sent.
TEST_F(DropFolders, DroppedFilesAreSentAndDeleted) {
    FakeApiServer api("200 TALVIK API", [](const std::string& text) {
        if (text.rfind("RECEIVEFILE ", 0) == 0) return ApiAnswer{{"220 TALVIK FILE RECEIVED"}};
        return ApiAnswer{{"OK"}};
    });
    use(api, "DRAG_DROP_FOLDER " + root.file("drops") + "\n");
    ASSERT_EQ(BannerFolderMonitorAdd(kCommand, "pictures", 0), 0);
    root.write("drops/pictures/notes.txt", "hello");
    root.write("drops/pictures/.hidden", "x");
    root.write("drops/pictures/Thumbs.db", "x");
    EXPECT_TRUE(BannerFolderMonitorPass());
    EXPECT_EQ(api.received(), std::string(kCommand) + NUL);
    EXPECT_FALSE(std::filesystem::exists(root.file("drops/pictures/notes.txt")));
    EXPECT_TRUE(std::filesystem::exists(root.file("drops/pictures/.hidden")));
    EXPECT_TRUE(std::filesystem::exists(root.file("drops/pictures/Thumbs.db")));

    g_growing = root.file("drops/pictures/clip.MP4");
    root.write("drops/pictures/clip.MP4", "DATA");
    g_growth = 2;
    g_pauses.clear();
    EXPECT_TRUE(BannerFolderMonitorPass());
    // 0.6 s search, 2.1 s before sending, then 1.1 s per size read until two agree.
    EXPECT_EQ(g_pauses, (std::vector<int64_t>{600, 2100, 1100, 1100, 1100}));
    const std::string got = api.received();
    EXPECT_NE(got.find("RECEIVEFILE 12 "), std::string::npos) << got;
    EXPECT_FALSE(std::filesystem::exists(g_growing));
    ASSERT_TRUE(testsupport::eventually([&] { return !web_.uploads().empty(); }));
    EXPECT_EQ(web_.uploads()[0], "DATAMOREMORE");
    EXPECT_FALSE(BannerFolderMonitorPass());
}

// An endpoint that is not there: the file stays for the next pass.
TEST_F(DropFolders, AnUnsentFileStays) {
    configure("DRAG_DROP_FOLDER " + root.file("drops") + "\nAPI_PORT " +
              std::to_string(testsupport::HttpServer::unused_port()) +
              "\nWINRSH_SERVER server 127.0.0.1\n");
    ASSERT_EQ(BannerFolderMonitorAdd(kCommand, "pictures", 0), 0);
    root.write("drops/pictures/notes.txt", "hello");
    BannerFolderMonitorPass();
    EXPECT_TRUE(std::filesystem::exists(root.file("drops/pictures/notes.txt")));
    EXPECT_NE(root.read(home().substr(root.path().size() + 1) + "/file_data.txt")
                  .find("Error sending " + root.file("drops") + "/pictures notes.txt\n"),
              std::string::npos);
}

// A file the server refuses ("3..": no room for it) is not lost: it stays
// in its folder as it was, and its command does not go without it (nor
// again with every pass); once the server takes the file, the file and its
// command go together, once, and only then is the file deleted.
TEST_F(DropFolders, AFileTheServerRefusesStaysAndItsCommandWaitsForIt) {
    std::atomic<bool> room{false};
    FakeApiServer api("200 TALVIK API", [&](const std::string& text) {
        if (text.rfind("RECEIVEFILE ", 0) == 0)
            return ApiAnswer{{room ? "220 TALVIK FILE RECEIVED" : "300 TALVIK NO SPACE"}};
        return ApiAnswer{{"OK"}};
    });
    use(api, "DRAG_DROP_FOLDER " + root.file("drops") + "\n");
    ASSERT_EQ(BannerFolderMonitorAdd(kCommand, "plans", 0), 0);
    const std::string relative = "drops/plans/Plan d'évacuation, bâtiment Nord, étage 3.png";
    const std::string content = "\x89PNG\r\n" + std::string(3000, 'x') + "fin";
    root.write(relative, content);
    auto count = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        BannerFolderMonitorPass();
        ASSERT_TRUE(std::filesystem::exists(root.file(relative)));
        EXPECT_EQ(root.read(relative), content);
        EXPECT_EQ(count(api.received(), "RECEIVEFILE "), pass + 1);
        EXPECT_EQ(count(api.received(), kCommand), 0);
    }
    room = true;
    EXPECT_TRUE(BannerFolderMonitorPass());
    EXPECT_FALSE(std::filesystem::exists(root.file(relative)));
    const std::string got = api.received();
    EXPECT_EQ(count(got, "RECEIVEFILE "), 3);
    EXPECT_EQ(count(got, std::string(kCommand) + NUL), 1);
    ASSERT_TRUE(testsupport::eventually([&] { return web_.uploads().size() == 3; }));
    EXPECT_EQ(web_.uploads().back(), content);
}

// A pass, then another once a command file's hold has passed.
void passes_past_the_hold() {
    BannerFolderMonitorPass();
    platform::clock_advance_ms(kDropCommandFileHoldMs);
    BannerFolderMonitorPass();
}

// A command file runs through the configured tool at the first pass after
// its writer closed it, with its path as one argument, and again only after
// it went away and came back; the remembered names belong to their folder.
TEST_F(DropFolders, CommandFilesRunOnce) {
    testsupport::RecordingSpawner spawner;
    configure("QUENAT_PROGRAM /opt/suite/quenat\nDRAG_DROP_FOLDER " + root.file("drops") + "\n");
    ASSERT_EQ(BannerFolderMonitorAdd("", "api_files", 0), 0);
    ASSERT_EQ(BannerFolderMonitorAdd(kCommand, "pictures", 0), 1);
    const std::string folder = home() + "/api_files";
    const std::string name = "alert \"1\"; rm -rf $(id).txt";
    root.write(folder.substr(root.path().size() + 1) + "/" + name, "SEND\n");
    EXPECT_FALSE(BannerFolderMonitorPass());
    ASSERT_EQ(spawner.starts().size(), 1u);  // written whole and closed
    platform::clock_advance_ms(kDropCommandFileHoldMs);
    EXPECT_FALSE(BannerFolderMonitorPass());
    EXPECT_FALSE(BannerFolderMonitorPass());
    ASSERT_EQ(spawner.starts().size(), 1u);
    EXPECT_EQ(spawner.starts()[0].argv,
              (Args{"/opt/suite/quenat", "-e", "-f", folder + "/" + name}));
    std::filesystem::remove(folder + "/" + name);
    BannerFolderMonitorPass();
    root.write(folder.substr(root.path().size() + 1) + "/" + name, "SEND\n");
    passes_past_the_hold();
    EXPECT_EQ(spawner.starts().size(), 2u);
}

// What a command file held when each run of the tool started: a pass after
// every write, the clock moved between them.
class CommandFileRuns : public DropFolders {
  protected:
    void SetUp() override {
        DropFolders::SetUp();
        configure("QUENAT_PROGRAM /opt/suite/quenat\n");
        folder_ = home().substr(root.path().size() + 1) + "/api_files";
        register_folder();
    }
    // The folder as a client registers it at its start.
    void register_folder() { ASSERT_EQ(BannerFolderMonitorAdd("", "api_files", 0), 0); }
    // A client that starts again: nothing kept in memory.
    void restart() {
        drop_folders_reset(true, record_pause);
        register_folder();
    }
    void write(const std::string& name, const std::string& text) {
        root.write(folder_ + "/" + name, text);
    }
    void append(const std::string& name, const std::string& text) {
        std::ofstream(root.file(folder_ + "/" + name), std::ios::app) << text;
    }
    // A pass after the clock moved by ms; each run it started, with what
    // the file then held.
    void pass_after(int64_t ms) {
        platform::clock_advance_ms(ms);
        BannerFolderMonitorPass();
        const std::vector<testsupport::SpawnRecord> starts = spawner_.starts();
        for (size_t i = seen_; i < starts.size(); ++i) {
            const std::string path = starts[i].argv.back();
            runs_.push_back(path.substr(path.rfind('/') + 1) + ": " +
                            root.read(path.substr(root.path().size() + 1)));
        }
        seen_ = starts.size();
    }
    // Passes over a minute, every 2.7 s as the monitor makes them.
    void a_minute_of_passes() {
        for (int i = 0; i < 23; ++i) pass_after(2700);
    }

    testsupport::RecordingSpawner spawner_;
    std::string folder_;
    std::vector<std::string> runs_;
    size_t seen_ = 0;
};

// A client that starts again runs none of the command files that ran before
// it stopped and are still there unchanged; one changed meanwhile runs once
// in its new form, and one dropped meanwhile once.
TEST_F(CommandFileRuns, ARestartRunsNothingThatRanBefore) {
    write("fire.txt", "QUENAT_PIN=1234\nSEND\n");
    write("drill.txt", "QUENAT_PIN=1234\nMESSAGENAME=DRILL\nSEND\n");
    a_minute_of_passes();
    EXPECT_EQ(runs_.size(), 2u);
    for (int restarts = 0; restarts < 3; ++restarts) {
        restart();
        a_minute_of_passes();
    }
    EXPECT_EQ(runs_.size(), 2u) << testing::PrintToString(runs_);
    restart();
    write("drill.txt", "QUENAT_PIN=1234\nMESSAGENAME=DRILL OVER\nSEND\n");
    write("new.txt", "QUENAT_PIN=1234\nMESSAGENAME=NEW\nSEND\n");
    a_minute_of_passes();
    restart();
    a_minute_of_passes();
    // The folder's order decides which of a pass's files runs first.
    std::sort(runs_.begin(), runs_.end());
    EXPECT_EQ(runs_, (std::vector<std::string>{
                         "drill.txt: QUENAT_PIN=1234\nMESSAGENAME=DRILL\nSEND\n",
                         "drill.txt: QUENAT_PIN=1234\nMESSAGENAME=DRILL OVER\nSEND\n",
                         "fire.txt: QUENAT_PIN=1234\nSEND\n",
                         "new.txt: QUENAT_PIN=1234\nMESSAGENAME=NEW\nSEND\n",
                     }));
}

// A file whose writer pauses twenty seconds between two steps, the file
// open, runs once, whole; a file rewritten, grown, or replaced under its
// name (a new file moved over it) runs once more in its last form.
// A command file whose tool could not be started has not run: a later pass
// runs it, once, and a restart then runs it no more.
TEST_F(CommandFileRuns, AFileWhoseToolDidNotStartRunsLater) {
    spawner_.set_failing(true);
    write("fire.txt", "QUENAT_PIN=1234\nMESSAGENAME=FIRE\nSEND\n");
    pass_after(kDropCommandFileHoldMs);
    pass_after(2700);
    runs_.clear();  // the starts refused: nothing ran
    spawner_.set_failing(false);
    a_minute_of_passes();
    restart();
    a_minute_of_passes();
    EXPECT_EQ(runs_, (std::vector<std::string>{"fire.txt: QUENAT_PIN=1234\nMESSAGENAME=FIRE\nSEND\n"}));
}

TEST_F(CommandFileRuns, AFileRunsOnceInItsFinalForm) {
    {
        std::ofstream writer(root.file(folder_ + "/fire.txt"));
        writer << "QUENAT_PIN=1234\n" << std::flush;
        pass_after(0);
        for (int second = 0; second < 20; ++second) pass_after(1000);
        writer << "MESSAGENAME=FIRE\nSEND\n";
    }
    a_minute_of_passes();
    EXPECT_EQ(runs_, (std::vector<std::string>{"fire.txt: QUENAT_PIN=1234\nMESSAGENAME=FIRE\nSEND\n"}));

    write("fire.txt", "QUENAT_PIN=1234\nMESSAGENAME=ALL CLEAR\nSEND\n");
    a_minute_of_passes();
    append("fire.txt", "QUIT\n");
    a_minute_of_passes();
    root.write("next.tmp", "QUENAT_PIN=1234\nMESSAGENAME=LOCKDOWN\nSEND\n");
    std::filesystem::rename(root.file("next.tmp"), root.file(folder_ + "/fire.txt"));
    a_minute_of_passes();
    EXPECT_EQ(runs_, (std::vector<std::string>{
                         "fire.txt: QUENAT_PIN=1234\nMESSAGENAME=FIRE\nSEND\n",
                         "fire.txt: QUENAT_PIN=1234\nMESSAGENAME=ALL CLEAR\nSEND\n",
                         "fire.txt: QUENAT_PIN=1234\nMESSAGENAME=ALL CLEAR\nSEND\nQUIT\n",
                         "fire.txt: QUENAT_PIN=1234\nMESSAGENAME=LOCKDOWN\nSEND\n",
                     }));
}

// The run list's text: every name comes back as it was, line breaks and
// escapes included; lines it cannot read are passed over.
TEST(DropFolderRunList, NamesComeBackAsTheyWere) {
    const std::map<std::string, DropFileState> files = {
        {"alert.txt", {12, 1'797'260'645'123'456'789}},
        {"two\nlines %41 \x7f.txt", {0, 5}},
        {"caf\xc3\xa9 20\xc2\xb0" "C.txt", {7, 0}},
    };
    const std::string text = drop_folder_format_run_list(files);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_EQ(drop_folder_parse_run_list(text), files);
    EXPECT_EQ(drop_folder_parse_run_list("x 1 a\n-1 2 b\n1 2\n3 4 %4\n5 6 c/d\n"
                                         "1 99999999999999999999 big\n7 8 ok\n"),
              (std::map<std::string, DropFileState>{{"ok", {7, 8}}}));
}

// A file dropped while the engine's tables are closed (after every lost
// connection, and after a Stop) reaches the command API all the same: the
// monitor thread works from what it copied when the folder was registered.
TEST_F(DropFolders, AFileDroppedWhileTheTablesAreClosedIsSent) {
    FakeApiServer api("200 TALVIK API", [](const std::string&) { return ApiAnswer{{"OK"}}; });
    use(api, "DRAG_DROP_FOLDER " + root.file("drops") + "\n");
    drop_folders_reset(false, [](int64_t) { std::this_thread::yield(); });
    monitor("DROP1", "1234", "pictures");
    BannerFolderMonitorStart();
    ASSERT_TRUE(drop_folders_monitor_running());
    db_hard_close();
    db_syspa_close();
    root.write("drops/pictures/notes.txt", "hello");
    // Sent and answered, then deleted.
    EXPECT_TRUE(testsupport::eventually(
        [&] { return !std::filesystem::exists(root.file("drops/pictures/notes.txt")); }));
    BannerFolderMonitorStop();
    EXPECT_EQ(api.received(), std::string(kCommand) + NUL);
    ASSERT_EQ(db_syspa_init(), 0);
    ASSERT_EQ(db_hard_init(), 0);
}

// Every sync registers the devices' folders again: the "api_files" folder
// stays one entry, and a command file dropped into it runs once.
TEST_F(DropFolders, TwoSyncsThenOneCommandFileRunsItOnce) {
    testsupport::RecordingSpawner spawner;
    monitor("DROP3", "1234", "", false);
    BannerFolderMonitorStart();
    monitor("DROP3", "1234", "", false);
    BannerFolderMonitorStart();
    EXPECT_EQ(std::string(drop_folder_path(0)), home() + "/api_files");
    EXPECT_EQ(std::string(drop_folder_path(1)), "");
    root.write(home().substr(root.path().size() + 1) + "/api_files/alert.txt", "SEND\n");
    passes_past_the_hold();
    BannerFolderMonitorPass();
    EXPECT_EQ(spawner.starts().size(), 1u);
}

// A folder that holds more command files than a list of a hundred names
// would keep: over a minute of the monitor's own passes (its pauses move the
// fake clock) each of the 150 files runs exactly once, counted once the
// clock has passed the minute and the monitor has stopped.
TEST_F(DropFolders, EveryFileOfAFolderOf150RunsOnceOverAMinute) {
    testsupport::RecordingSpawner spawner;
    testsupport::ClockDriver clock;
    drop_folders_reset(false, nullptr);
    configure("QUENAT_PROGRAM /opt/suite/quenat\n");
    const std::string folder = home() + "/api_files";
    std::vector<std::string> names;
    for (int i = 0; i < 150; ++i) {
        names.push_back("alert" + std::to_string(1000 + i) + ".txt");
        root.write(folder.substr(root.path().size() + 1) + "/" + names.back(), "SEND\n");
    }
    const int64_t start = platform::clock_monotonic_ms();
    monitor("DROP3", "1234", "", false);
    BannerFolderMonitorStart();
    ASSERT_TRUE(
        testsupport::eventually([&] { return platform::clock_monotonic_ms() >= start + 60'000; }));
    BannerFolderMonitorStop();
    std::map<std::string, int> runs;
    for (const testsupport::SpawnRecord& s : spawner.starts()) ++runs[s.argv.back()];
    ASSERT_EQ(runs.size(), names.size());
    for (const std::string& name : names) EXPECT_EQ(runs[folder + "/" + name], 1) << name;
}

// The monitor thread itself, the clock moved by its own waits (but not
// while the test writes: a write takes none of the node's time): a command
// file written in one go runs within three seconds, at the pass its close
// wakes; one whose writer pauses between two parts with the file open (five
// seconds, and twenty: longer than the hold of a file whose writing the
// monitor did not see) runs once, whole, within three seconds of its close.
// Counted once the clock has passed half a minute more.
TEST_F(DropFolders, TheMonitorRunsACommandFileAtItsCloseAndWaitsForItsWriter) {
    testsupport::RecordingSpawner spawner;
    std::atomic<bool> writing{false};
    testsupport::ClockDriver clock([&] { return !writing; });
    drop_folders_reset(false, nullptr);
    configure("QUENAT_PROGRAM /opt/suite/quenat\n");
    const std::string folder = home() + "/api_files";
    monitor("DROP3", "1234", "", false);
    BannerFolderMonitorStart();
    ASSERT_TRUE(drop_folders_monitor_running());
    const auto now = [] { return platform::clock_monotonic_ms(); };
    const auto time_passes = [&](int64_t ms) {
        const int64_t until = now() + ms;
        return testsupport::eventually([&] { return now() >= until; });
    };
    // The clock's time when the writing done here ended.
    const auto write_now = [&](const std::function<void()>& write) {
        writing = true;
        write();
        const int64_t done = now();
        writing = false;
        return done;
    };
    const auto runs_of = [&](const std::string& name) {
        std::vector<testsupport::SpawnRecord> runs;
        for (const testsupport::SpawnRecord& s : spawner.starts())
            if (s.argv.back() == folder + "/" + name) runs.push_back(s);
        return runs;
    };

    const int64_t written = write_now([&] {
        root.write(folder.substr(root.path().size() + 1) + "/fire.txt",
                   "QUENAT_PIN=1234\nDIRECTORY=ALERTS\nMESSAGENAME=FIRE\nSEND\nQUIT\n");
    });
    ASSERT_TRUE(testsupport::eventually([&] { return runs_of("fire.txt").size() == 1; }));
    EXPECT_LE(runs_of("fire.txt")[0].at_ms - written, 3000);

    for (const int64_t pause_ms : {int64_t(5000), int64_t(20000)}) {
        SCOPED_TRACE(pause_ms);
        const std::string name = "drill" + std::to_string(pause_ms) + ".txt";
        std::ofstream writer;
        write_now([&] {
            writer.open(folder + "/" + name);
            writer << "QUENAT_PIN=1234\nDIRECTORY=ALERTS\n" << std::flush;
        });
        ASSERT_TRUE(time_passes(pause_ms));
        EXPECT_TRUE(runs_of(name).empty());
        const int64_t closed = write_now([&] {
            writer << "MESSAGENAME=DRILL\nSEND\nQUIT\n";
            writer.close();
        });
        ASSERT_TRUE(testsupport::eventually([&] { return !runs_of(name).empty(); }));
        EXPECT_LE(runs_of(name)[0].at_ms - closed, 3000);
        EXPECT_EQ(root.read(folder.substr(root.path().size() + 1) + "/" + name),
                  "QUENAT_PIN=1234\nDIRECTORY=ALERTS\nMESSAGENAME=DRILL\nSEND\nQUIT\n");
    }
    // A file linked into the folder whole has no writer whose close would
    // come: it runs by the hold, once.
    const std::string kept = root.file("kept.txt");
    root.write("kept.txt", "QUENAT_PIN=1234\nDIRECTORY=ALERTS\nMESSAGENAME=EVAC\nSEND\nQUIT\n");
    write_now([&] { ASSERT_EQ(::link(kept.c_str(), (folder + "/linked.txt").c_str()), 0); });
    ASSERT_TRUE(testsupport::eventually([&] { return !runs_of("linked.txt").empty(); }));
    ASSERT_TRUE(time_passes(30'000));
    BannerFolderMonitorStop();
    EXPECT_EQ(runs_of("linked.txt").size(), 1u);
    EXPECT_EQ(runs_of("fire.txt").size(), 1u);
    EXPECT_EQ(runs_of("drill5000.txt").size(), 1u);
    EXPECT_EQ(runs_of("drill20000.txt").size(), 1u);
}

// The monitor thread ends with the banner thread that started it, and a
// stop ends it inside its waits: here the connect to a server that never
// answers (a minute's time-out), after which the file stays for later.
TEST_F(DropFolders, TheMonitorEndsWithTheBannerThreadAndInsideItsWaits) {
    drop_folders_reset(false, [](int64_t) { std::this_thread::yield(); });
    monitor("DROP1", "1234", "pictures");
    configure("DRAG_DROP_FOLDER " + root.file("drops") + "\n");
    stoptest::expect_stopped_inside(stoptest::run_and_stop(
        [] {
            BannerFolderMonitorStart();
            for (;;) banner_pause_ms(600'000);
        },
        stoptest::Moment::in_the_wait));
    EXPECT_FALSE(drop_folders_monitor_running());

    testsupport::FullListener off;
    use_port(off.port());
    static std::atomic<int> s_pauses;
    s_pauses = 0;
    drop_folders_reset(false, [](int64_t) { ++s_pauses; });
    ASSERT_EQ(BannerFolderMonitorAdd(kCommand, "pictures", 0), 0);
    root.write("drops/pictures/notes.txt", "hello");
    BannerFolderMonitorStart();
    // Past the pass's pauses (0.6 s, 2.1 s): on its way into the connect.
    ASSERT_TRUE(testsupport::eventually([] { return s_pauses >= 2; }));
    const auto before = std::chrono::steady_clock::now();
    BannerFolderMonitorStop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_FALSE(drop_folders_monitor_running());
    EXPECT_TRUE(std::filesystem::exists(root.file("drops/pictures/notes.txt")));
}

}  // namespace
