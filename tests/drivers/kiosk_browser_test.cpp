// The kiosk browser's services: page addresses and the browser's argument
// vector (hostile addresses stay one argument, other schemes are refused),
// the kiosk process, the players ended, the current-address files, the
// player restart note,
// the volume option, downloads from a loopback HTTP server and the media
// player table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drivers/signs/browser_sign.h"
#include "drivers/media/kiosk_browser.h"
#include "drivers/media/players.h"
#include "engine/media/media_drivers.h"
#include "engine/hardware/hardware_list.h"
#include "engine/media/player_files.h"
#include "engine/state/node_state.h"
#include "platform/clock.h"
#include "tests/drivers/drivers_fixture.h"
#include "tests/support/clock_driver.h"
#include "tests/support/http_server.h"
#include "tests/support/recording_spawner.h"

namespace {

using Args = std::vector<std::string>;

class KioskBrowser : public driverstest::DriversTest {
  protected:
    void SetUp() override {
        DriversTest::SetUp();
        kiosk_browser_reset();
        banner_ignore_browser = 0;
    }
    void TearDown() override {
        kiosk_browser_reset();
        banner_ignore_browser = 0;
        BannerChooseKioskBrowser();
        DriversTest::TearDown();
    }
    // Chooses the browser: an electron kiosk program under the root, or the default.
    void browser(bool electron, const std::string& extra = "SERVER srv.test\n") {
        root.write("opt/electron-kiosk", "x");
        configure(extra + (electron
                               ? "KIOSK_ELECTRON_PROGRAM " + root.file("opt/electron-kiosk") + "\n"
                               : std::string()));
        BannerChooseKioskBrowser();
    }
    std::vector<Args> started() {
        std::vector<Args> out;
        for (const auto& s : spawner.starts()) out.push_back(s.argv);
        return out;
    }
    testsupport::RecordingSpawner spawner;
};

// Own display: a page name becomes a browser-sign page of the server; http,
// https (any case) and file addresses stay as they are; other schemes and
// option-like texts are refused; the default browser gets the address
// through the desktop's opener.
TEST_F(KioskBrowser, AddressesForTheOwnDisplay) {
    browser(false);
    struct Case {
        const char* url;
        const char* opened;  // null: refused
    } cases[] = {
        {"lobby.html", "http://srv.test/~tollgar/browser_signs/lobby.html"},
        {"HTTPS://Example.test/A", "HTTPS://Example.test/A"},
        {"file:///home/x.html", "file:///home/x.html"},
        {"javascript:alert(1)", nullptr},
        {"-new-instance", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const size_t before = started().size();
        BannerBrowserGotoURL(c.url, "", 0, 1, 0);
        const std::vector<Args> s = started();
        if (!c.opened) {
            EXPECT_EQ(s.size(), before);
            continue;
        }
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.back(), (Args{"/usr/bin/xdg-open", c.opened}));
    }
    banner_ignore_browser = 1;
    const size_t before = started().size();
    BannerBrowserGotoURL("http://x.test/", "", 0, 1, 0);
    EXPECT_EQ(started().size(), before);
    EXPECT_TRUE(enginetest::logged("BannerBrowserGotoURL ignore browser 'http://x.test/'."));
}

// The kiosk program gets "-kiosk" and the address as one argument, however
// it is written; a video page asked for by a remote screen is remembered as
// the kiosk process, which mode 3 ends once.
TEST_F(KioskBrowser, KioskProgramAndItsProcess) {
    browser(true);
    const std::string program = root.file("opt/electron-kiosk");
    const std::string hostile = "http://x.test/a b\"; rm -rf / & $(id)";
    BannerBrowserGotoURL(hostile.c_str(), "", 0, 1, 0);
    EXPECT_EQ(started().back(), (Args{program, "-kiosk", hostile}));

    // Mode 3 with nothing remembered ends nothing.
    const size_t before = started().size();
    BannerKioskProcess(0, 3, 0);
    EXPECT_EQ(started().size(), before);

    BannerBrowserGotoURL("http://x.test/qrvvideo.html", "", 1, 1, 0);
    EXPECT_EQ(started().back(), (Args{program, "-kiosk", "http://x.test/qrvvideo.html"}));
    EXPECT_GE(BannerKioskProcessRemembered(), testsupport::RecordingSpawner::kFirstPid);
    BannerKioskProcess(0, 3, 0);
    EXPECT_EQ(started().back(), (Args{"/usr/bin/pkill", "-KILL", "-U", std::to_string(getuid()),
                                      "-x", "electron-kiosk"}));
    EXPECT_EQ(BannerKioskProcessRemembered(), 0);
}

// The players are ended before another is started: the GStreamer player this
// system starts runs as "gst-launch-1.0", and a running one gets the kill
// tool. The tool is only recorded: when the code waits for the player to
// go, the clock driver ends it as the tool would, then moves the engine's
// clock to the wait's end; the waits for players of other tests running
// beside (they are this user's too) end by their time-out the same way.
TEST_F(KioskBrowser, ARunningGStreamerPlayerIsEnded) {
    pid_t player = driverstest::start_named_player("gst-launch-1.0");
    ASSERT_GT(player, 0);
    const Args kill = {"/usr/bin/pkill", "-KILL", "-U", std::to_string(getuid()), "-x",
                       "gst-launch-1.0"};
    const auto asked = [&] {
        for (const Args& a : started())
            if (a == kill) return true;
        return false;
    };
    {
        testsupport::ClockDriver clock([&] {
            if (player > 0 && asked()) {
                driverstest::end_player(player);
                player = 0;
            }
            return true;
        });
        BannerKillPlayerPrograms();
    }
    EXPECT_TRUE(asked()) << "the kill tool was never started for the player";
    driverstest::end_player(player);
}

// The address of an electron-kiosk command line goes to both current-address
// files, quotes taken off; any other command line writes nothing.
TEST_F(KioskBrowser, CurrentAddressFiles) {
    BannerRecordKioskURL("/usr/bin/firefox http://x.test/");
    EXPECT_EQ(file("/tmp/Lumicaster/current_url.txt"), "<none>");
    BannerRecordKioskURL("/usr/bin/electron-kiosk   \"http://x.test/a b\" -x");
    EXPECT_EQ(file("/tmp/Lumicaster/current_url.txt"), "http://x.test/a b");
    EXPECT_EQ(file("/home/tollgar/log/electron_kiosk_current_url.txt"), "http://x.test/a b");
    EXPECT_EQ(mode("/tmp/Lumicaster/current_url.txt"), 0644);
}

// The restart note: seconds played plus the saved offset, written once;
// a player name that is not one file name writes nothing.
TEST_F(KioskBrowser, PlayerRestartNote) {
    const long now = long(platform::clock_time());
    BannerSetPlayerRestart("lobby", now - 100, 5);
    BannerWritePlayerRestartTime();
    EXPECT_EQ(file("/tmp/Lumicaster/totem.lobby.restart.time"), "105");
    platform::clock_advance_ms(10000);
    BannerWritePlayerRestartTime();
    EXPECT_EQ(file("/tmp/Lumicaster/totem.lobby.restart.time"), "105");
    BannerSetPlayerRestart("../../x", now, 0);
    BannerWritePlayerRestartTime();
    EXPECT_EQ(file("/tmp/x.restart.time"), "<none>");
}

// A player file is never written through a link someone left in its place.
TEST_F(KioskBrowser, PlayerFilesDoNotFollowLinks) {
    ASSERT_TRUE(BannerWritePlayerFile("totem_subcc", " "));
    root.write("elsewhere", "keep");
    const std::string link = root.file("tmp/Lumicaster/totem_keyboard_command");
    ASSERT_EQ(::symlink(root.file("elsewhere").c_str(), link.c_str()), 0);
    EXPECT_FALSE(BannerWritePlayerFile("totem_keyboard_command", "evil"));
    EXPECT_EQ(file("elsewhere"), "keep");
}

TEST_F(KioskBrowser, VolumeOptionOnlyForMediaPlayerModels) {
    _hardware device{};
    char line[100] = "/usr/bin/mplayer -af volume=+20db -fs x.mp4";
    device.display_model = 0;
    BannerPlayerVolumeOption(line, &device);
    EXPECT_STREQ(line, "/usr/bin/mplayer -af volume=+20db -fs x.mp4");
    device.display_model = 3;
    BannerPlayerVolumeOption(line, &device);
    EXPECT_STREQ(line, "/usr/bin/mplayer  -fs x.mp4");
}

// Downloads land whole or not at all.
TEST_F(KioskBrowser, DownloadsLandWholeOrNotAtAll) {
    testsupport::HttpServer server([](const std::string& target) {
        if (target == "/~tollgar/multimedia/show.ppt")
            return testsupport::HttpReply::make(200, "SLIDES");
        if (target == "/cut.ppt") return testsupport::HttpReply::truncated(200, "0123456789", 4);
        return testsupport::HttpReply::make(404, "no");
    });
    root.write("home/tollgar/MULTIMEDIA/.keep", "");
    const std::string base = "http://" + server.host();
    EXPECT_TRUE(BannerDownloadFile((base + "/~tollgar/multimedia/show.ppt").c_str(),
                                   root.file("home/tollgar/MULTIMEDIA/show.ppt").c_str(), 5000));
    EXPECT_EQ(file("home/tollgar/MULTIMEDIA/show.ppt"), "SLIDES");
    EXPECT_FALSE(BannerDownloadFile((base + "/missing.ppt").c_str(),
                                    root.file("home/tollgar/MULTIMEDIA/missing.ppt").c_str(),
                                    5000));
    EXPECT_FALSE(BannerDownloadFile((base + "/cut.ppt").c_str(),
                                    root.file("home/tollgar/MULTIMEDIA/cut.ppt").c_str(), 5000));
    EXPECT_EQ(file("home/tollgar/MULTIMEDIA/missing.ppt"), "<none>");
    EXPECT_EQ(file("home/tollgar/MULTIMEDIA/cut.ppt"), "<none>");
}

}  // namespace

// The player table by media kind (named in messages/media_kinds.h) picks the
// same program and options as the number-by-number form it replaced, copied
// here as the oracle, for every kind in and around the table.
TEST_F(KioskBrowser, PlayerRowOfEveryMediaKind) {
    const std::string kept[] = {kiosk_browser_program,       external_player_path,
                                external_player_options,     presentation_viewer_path,
                                presentation_viewer_options, vnc_viewer_path,
                                vnc_viewer_options};
    std::snprintf(kiosk_browser_program, sizeof kiosk_browser_program, "%s", "browser");
    std::snprintf(external_player_path, kPlayerTextSize, "%s", "external");
    std::snprintf(external_player_options, kPlayerTextSize, "%s", "-ext");
    std::snprintf(presentation_viewer_path, kPlayerTextSize, "%s", "viewer");
    std::snprintf(presentation_viewer_options, kPlayerTextSize, "%s", "-view");
    std::snprintf(vnc_viewer_path, kPlayerTextSize, "%s", "vnc");
    std::snprintf(vnc_viewer_options, kPlayerTextSize, "%s", "-vnc");
    auto oracle = [](int kind, std::string* program, std::string* options) {
        if (kind < 0 || kind > 34) return false;
        auto put = [&](const char* p, const char* o) { *program = p, *options = o; };
        const bool browser = kind == 4 || (kind >= 7 && kind <= 9) || (kind >= 14 && kind <= 16) ||
                             kind == 18 || kind == 20 || kind >= 23;
        if (browser)
            put(kiosk_browser_program, "");
        else if ((kind >= 10 && kind <= 13) || kind == 21 || kind == 3 || kind == 5 || kind == 6)
            put(external_player_path,
                kind == 3 || kind == 5 || kind == 6 ? external_player_options : "");
        else if (kind == 2)
            put(presentation_viewer_path, presentation_viewer_options);
        else if (kind == 19)
            put(vnc_viewer_path, vnc_viewer_options);
        return true;
    };
    for (int kind = -3; kind <= 60; ++kind) {
        std::string program, options;
        const bool want = oracle(kind, &program, &options);
        MediaPlayerRow row{};
        EXPECT_EQ(BannerMediaPlayerRow(kind, &row), want) << kind;
        EXPECT_EQ(std::string(row.program), program) << kind;
        EXPECT_EQ(std::string(row.options), options) << kind;
    }
    EXPECT_FALSE(BannerMediaPlayerRow(4, nullptr));
    std::snprintf(kiosk_browser_program, sizeof kiosk_browser_program, "%s", kept[0].c_str());
    char* players[] = {external_player_path,     external_player_options,
                       presentation_viewer_path, presentation_viewer_options,
                       vnc_viewer_path,          vnc_viewer_options};
    for (int i = 0; i < 6; ++i)
        std::snprintf(players[i], kPlayerTextSize, "%s", kept[i + 1].c_str());
}
