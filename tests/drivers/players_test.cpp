// The node's outside players and viewers, found at configured paths under the
// temporary root, and the display input keywords.
#include "drivers/media/players.h"

#include <string>

#include "engine/hardware/device_status.h"
#include "tests/drivers/drivers_fixture.h"

namespace {

using devicetest::record;

class Players : public driverstest::DriversTest {
  protected:
    // A program file under the root: present (some bytes) or empty.
    std::string program(const std::string& name, bool present = true) {
        root.write("bin/" + name, present ? "#!" : "");
        return root.file("bin/" + name);
    }
    void keys(const std::string& lines) { configure(lines); }
};

TEST_F(Players, EachLookupTakesItsFirstPresentCandidate) {
    const std::string vlc2 = program("vlc2");
    keys("TGBANNER_VLC_PROGRAM " + program("vlc", false) + "\nTGBANNER_VLC_PROGRAM2 " + vlc2 +
         "\nTGBANNER_GSTREAMER_PROGRAM " + program("gst-launch-1.0") +
         "\nTGBANNER_MPLAYER_PROGRAM " + root.file("bin/none") + "\nTGBANNER_KIOSK_PROGRAM " +
         program("electron-kiosk") + "\n");
    // An empty program counts as absent: the second candidate is taken.
    EXPECT_EQ(HardwareFindVLCPlayer(), 'V');
    EXPECT_EQ(std::string(external_player_path), vlc2);
    EXPECT_STREQ(external_player_options,
                 "--qt-minimal-view --quiet --mkv-use-dummy --video-on-top --no-osd ");
    EXPECT_EQ(HardwareFindGStreamer(), 'G');
    EXPECT_STREQ(external_player_options, " playbin2 uri=");
    // A lookup that finds nothing leaves the fields as they were.
    EXPECT_EQ(HardwareFindMPlayer(), 0);
    EXPECT_STREQ(external_player_options, " playbin2 uri=");
    EXPECT_EQ(HardwareFindElectronKiosk(), 'E');
    EXPECT_EQ(std::string(external_player_path), root.file("bin/electron-kiosk"));
    EXPECT_STREQ(external_player_options, "");
}

TEST_F(Players, ASkipFileWinsOverAnInstalledPlayer) {
    keys("TGBANNER_VLC_PROGRAM " + program("vlc") + "\nTGBANNER_MPLAYER_PROGRAM " +
         program("mplayer") + "\n");
    EXPECT_EQ(HardwareFindMPlayer(), 'M');
    root.write("etc/tollgar/skip_vlc", "");  // any size
    EXPECT_EQ(HardwareFindVLCPlayer(), 0);
    EXPECT_EQ(std::string(external_player_path), root.file("bin/mplayer"));
}

TEST_F(Players, TheFallbackAndViewersSetTheirOptionsAndAPathOnlyWhenPresent) {
    keys("TGBANNER_MEDIA_PLAYER_PROGRAM " + root.file("bin/none") +
         "\nTGBANNER_MEDIA_PLAYER_PROGRAM2 " + root.file("bin/none2") +
         "\nTGBANNER_VNC_VIEWER_PROGRAM " + root.file("bin/none") +
         "\nTGBANNER_VNC_VIEWER_PROGRAM2 " + program("vncviewer") +
         "\nTGBANNER_PRESENTATION_VIEWER_PROGRAM " + program("slides") + "\n");
    std::string kept = "/kept";
    std::copy(kept.begin(), kept.end() + 1, external_player_path);
    EXPECT_EQ(HardwareFindWindowsMediaPlayer(), 0);
    EXPECT_STREQ(external_player_path, "");  // not there: no path, never a guess
    EXPECT_STREQ(external_player_options, " /play /fullscreen ");
    EXPECT_EQ(HardwareFindVNCViewer(), 0);
    EXPECT_EQ(std::string(vnc_viewer_path), root.file("bin/vncviewer"));
    EXPECT_STREQ(vnc_viewer_options, " /S");
    EXPECT_EQ(HardwareFindPowerPointViewer(), 0);
    EXPECT_EQ(std::string(presentation_viewer_path), root.file("bin/slides"));
    EXPECT_STREQ(presentation_viewer_options, " /S");
}

// A status report runs every lookup in its order: the last player found is
// the node's player, while the device record keeps every code.
TEST_F(Players, TheStatusReportLeavesTheLastPlayerFound) {
    keys("TGBANNER_VLC_PROGRAM " + program("vlc") + "\nTGBANNER_MPLAYER_PROGRAM " +
         program("mplayer") + "\nTGBANNER_MEDIA_PLAYER_PROGRAM " + program("fallback") + "\n");
    _hardware* d = add(record(" HX       ", "ROOM101", "HX"), 12);
    EXPECT_EQ(d->players[0], 'V');
    EXPECT_EQ(d->players[1], 0);
    EXPECT_EQ(d->players[2], 'M');
    EXPECT_EQ(d->players[3], 0);
    ASSERT_EQ(HardwareUpdateDeviceStatus(d, 2), 1);
    EXPECT_EQ(std::string(external_player_path), root.file("bin/mplayer"));
    const auto us = queued("us");
    ASSERT_EQ(us.size(), 1u);
    EXPECT_EQ(us[0].dwc_zone, 'V');
    EXPECT_EQ(us[0].dwc_pid_or_pin, 0);
    EXPECT_EQ(us[0].dwc_operation, 'M');
    EXPECT_EQ(us[0].dwc_comm_port, 0);
    // Without any of the four players the fallback stays the player.
    keys("TGBANNER_MEDIA_PLAYER_PROGRAM " + program("fallback") + "\n");
    ASSERT_EQ(HardwareUpdateDeviceStatus(d, 5), 1);
    EXPECT_EQ(std::string(external_player_path), root.file("bin/fallback"));
}

TEST_F(Players, DisplayInputKeywordsByMaker) {
    struct Case {
        int model;  // display model index
        int input;
        const char* keyword;
    };
    const Case cases[] = {
        {36, 9, "rgb"},            // LG: the standard table stops at 8
        {36, 2, "hdmi1"},          //
        {44, 9, "hdmi8"},          // NEC: the extended table
        {44, 10, "displayport1"},  //
        {44, 11, "displayport2"},  //
        {44, 12, "rgb"},           //
        {53, 10, "displayport1"},  // CEC
        {47, 1, "digitalhd"},      // Samsung-MDC: the standard table
        {47, 0, "rgb"},            //
        {47, -1, "rgb"},           // no address
        {48, 1, "rgb digitalhd"},  // Clevertouch: no maker word
        {48, 2, "rgb dvi"},        //
        {8, 3, "rgb"},             // an LCD resolution model
        {8, -1, "rgb"},            //
    };
    _hardware* d = add(record("LG COM0   ", "ROOM101", "TV"), 12);
    for (const Case& c : cases) {
        d->display_model = std::uint8_t(c.model);
        d->device_address = c.input;
        char keyword[20] = "unchanged";
        HardwareTVInputSource(d, keyword, int(sizeof keyword));
        EXPECT_STREQ(keyword, c.keyword) << c.model << " " << c.input;
    }
    char keyword[20] = "unchanged";
    HardwareTVInputSource(nullptr, keyword, int(sizeof keyword));
    EXPECT_STREQ(keyword, "unchanged");
}

}  // namespace
