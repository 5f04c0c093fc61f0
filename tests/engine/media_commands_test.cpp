// The multimedia command "VM" and the other node commands through the
// dispatch, on the local tables: program starts seen by the recording
// spawner (their argument vectors byte for byte, hostile texts included),
// the display's power, keys and inputs through a recording media-service
// table, pauses on the fake clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/tables/system/wtc.h"
#include "engine/hardware/hardware_list.h"
#include "engine/inputs/input_test_sources.h"
#include "engine/media/media_drivers.h"
#include "engine/media/multimedia_command.h"
#include "engine/node/node_dispatch.h"
#include "engine/node/node_loop.h"
#include "engine/node/other_node_commands.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_state.h"
#include "foundation/config.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "tests/engine/node_fixture.h"
#include "tests/support/recording_spawner.h"

namespace {

using devicetest::record;
using enginetest::logged;
using nodetest::fill;
using Args = std::vector<std::string>;

// What the media services and the browser saw, and what they answer.
struct Media {
    std::vector<std::string> calls;
    std::vector<int64_t> pauses;
    int supported = 0;
    int power_state = 2;
    int shown = 0;
    std::vector<int> switched;
} g;

void note(const std::string& call) {
    g.calls.push_back(call);
}
std::vector<std::string> calls_starting(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : g.calls)
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

void register_fakes() {
    MediaDrivers m{};
    m.set_power_on_block = [](int f) { note("block " + std::to_string(f)); };
    m.is_supported_model = [](_hardware*) { return g.supported; };
    m.get_power_state = [](_hardware*, int, int, int) { return g.power_state; };
    m.check_power = [](_hardware*, int input, int) {
        note("power " + std::to_string(input));
        return 0;
    };
    m.send_key = [](_hardware*, int key) {
        note("key " + std::to_string(key));
        return 0;
    };
    m.show_message = [](_hardware*, const char*) { return g.shown; };
    m.tv_input_source = [](const _hardware*, char* b, int n) { string_copy_max(b, "hdmi2", n); };
    m.kill_players = [] { note("kill players"); };
    m.player_row = [](int kind, MediaPlayerRow* row) {
        *row = MediaPlayerRow{};
        if (kind == 2 || kind == 3 || kind == 5 || kind == 6 || kind == 18 || kind == 19) {
            string_copy_max(row->program, "/usr/bin/vlc", sizeof row->program);
            string_copy_max(row->options, "--no-osd -f", sizeof row->options);
        }
        return true;
    };
    m.download = [](const char* url, const char* path, int) {
        note(std::string("download ") + url + " " + path);
        return false;
    };
    media_drivers_register(m);
    DeviceDrivers d{};
    d.browser_goto_url = [](const char* url, const char* profile, int remote, int kiosk, int) {
        note(std::string("browser ") + url + " " + profile + " " + std::to_string(remote) + " " +
             std::to_string(kiosk));
    };
    d.display_apply_settings = [](_hardware*, const char* model, const char* text) {
        note(std::string("settings ") + model + " " + text);
    };
    device_drivers_register(d);
    multimedia_set_pause([](int64_t ms) {
        g.pauses.push_back(ms);
        platform::clock_advance_ms(ms);
    });
    banner_set_contact_output_switch([](int command, int) { g.switched.push_back(command); });
}

std::string read_file(const std::string& path) {
    std::ifstream in(platform::rooted(path));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MediaCommands : public nodetest::NodeTest {
  protected:
    void SetUp() override {
        NodeTest::SetUp();
        g = Media{};
        multimedia_reset();
        register_fakes();
        settings("");
    }
    // The configuration: the appliance's programs under the test root, and `extra`.
    void settings(const std::string& extra) {
        std::string keys = extra;
        for (const char* name : {"V4L2_CTL", "XDOTOOL", "QV_TOTEM", "ELECTRON_KIOSK", "WK_BROWSER"})
            keys += std::string("APPLIANCE_") + name + " " + program(name) + "\n";
        configure(keys);
    }
    std::string program(const char* key) { return root.file(std::string("bin/") + key); }
    void TearDown() override {
        multimedia_reset();
        media_drivers_reset();
        banner_set_contact_output_switch(nullptr);
        NodeTest::TearDown();
    }
    // A media device of the kind code with record number 20.
    _hardware* media_device(const char* kind = "MMPC      ", int model = 0) {
        _hardware* d = add(record(kind, "ROOM101", "PLAYER1"), 20);
        if (d) d->display_model = std::uint8_t(model);
        return d;
    }
    // Queues and dispatches a "VM" of the media kind and text.
    NodeDispatch vm(int kind, const char* text, int type = 0, void (*more)(_wtc&) = nullptr) {
        _wtc& w = command("VM");
        w.dwc_record_num = 20;
        w.dwc_flag = kind;
        w.dwc_message_type = std::uint8_t(type);
        string_copy_max(w.dwc_msg_buffer, text, sizeof w.dwc_msg_buffer);
        if (more) more(w);
        EXPECT_GT(queue_current(), 0);
        return banner_dispatch_node_command(0);
    }
    NodeDispatch run(const char* code, const char* text, void (*more)(_wtc&) = nullptr) {
        _wtc& w = command(code);
        string_copy_max(w.dwc_msg_buffer, text, sizeof w.dwc_msg_buffer);
        if (more) more(w);
        EXPECT_GT(queue_current(), 0);
        return banner_dispatch_node_command(0);
    }
    std::vector<Args> started() {
        std::vector<Args> out;
        for (const auto& s : spawner.starts()) out.push_back(s.argv);
        return out;
    }
    std::string home_of() {
        char h[200] = {};
        get_home_directory(h, sizeof h);
        return h;
    }
    static std::string rooted(const char* p) { return platform::rooted(p); }
    testsupport::RecordingSpawner spawner;
};

// Commands are spaced by 3 seconds, whatever their media kind: the second
// within 3 s waits 3,100 ms on the clock and says so; one 3 s later does not.
TEST_F(MediaCommands, BackToBackCommandsAreSpaced) {
    ASSERT_NE(media_device(), nullptr);
    EXPECT_EQ(vm(0, "http://example.test/a").value, 1);
    EXPECT_TRUE(g.pauses.empty());
    platform::clock_advance_ms(1000);
    vm(99, "anything");
    EXPECT_EQ(g.pauses, std::vector<int64_t>{3100});
    EXPECT_TRUE(logged("Delay for back to back webpage 3 seconds."));
    EXPECT_TRUE(logged("MULTIMEDIA unknown message_type=0 flag=99 anything"));
    platform::clock_advance_ms(3000);
    g.pauses.clear();
    vm(0, "http://example.test/b");
    EXPECT_TRUE(g.pauses.empty());
}

// Browser media addresses: blanks and "#" escaped, YouTube watch addresses
// made into the embedded looping player, other YouTube addresses kept.
TEST_F(MediaCommands, BrowserAddressesAreEscapedAndYouTubeIsEmbedded) {
    ASSERT_NE(media_device(), nullptr);
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"https://www.youtube.com/watch?v=AbC12&t=30",
         "https://www.youtube.com/embed/AbC12?autoplay=1&playlist=AbC12&loop=1"},
        {"https://www.youtube.com/v=AbC12", "https://www.youtube.com/v=AbC12"},
        {"http://intranet/a page#top", "http://intranet/a%20page%23top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g.calls.clear();
        platform::clock_advance_ms(5000);
        vm(7, c.text);
        ASSERT_EQ(calls_starting("browser ").size(), 1u);
        EXPECT_EQ(calls_starting("browser ")[0], std::string("browser ") + c.shown + "  1 0");
    }
}

// A presentation present at the size the record gives is not downloaded;
// one that is missing is asked of the server's multimedia folder (blanks
// escaped); either way the viewer starts on the local file, as one argument.
TEST_F(MediaCommands, PresentationsDownloadOnlyWhenTheSizeDiffers) {
    settings("WINRSH_SERVER x 127.0.0.1:8080\n");
    ASSERT_NE(media_device(), nullptr);
    const std::string folder = platform::rooted(home_of() + "/MULTIMEDIA");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/here.ppt") << "12345";
    vm(2, "uploads/here.ppt", 0, [](_wtc& w) { fill(w.dwc_data, "5"); });
    EXPECT_TRUE(calls_starting("download").empty());
    ASSERT_FALSE(started().empty());
    EXPECT_EQ(started().back(),
              (Args{"/usr/bin/vlc", "--no-osd", "-f", home_of() + "/MULTIMEDIA/here.ppt"}));

    platform::clock_advance_ms(5000);
    vm(2, "uploads/my show.ppt", 0, [](_wtc& w) { fill(w.dwc_data, "5"); });
    ASSERT_EQ(calls_starting("download").size(), 1u);
    EXPECT_EQ(calls_starting("download")[0],
              "download http://127.0.0.1:8080/~tollgar/multimedia/my%20show.ppt " + home_of() +
                  "/MULTIMEDIA/my show.ppt");
    EXPECT_EQ(started().back().back(), home_of() + "/MULTIMEDIA/my show.ppt");
}

// The TV-capture appliance's channel keys: up adds one, down never goes
// below 1; each runs the channel script with the number as its argument.
TEST_F(MediaCommands, ChannelKeysOnTheCaptureAppliance) {
    ASSERT_NE(media_device(" MPCTVC   "), nullptr);
    const std::string script = rooted("/home/tollgar/bin/tgfunctions");
    vm(1, "2");
    platform::clock_advance_ms(5000);
    vm(41, "");
    platform::clock_advance_ms(5000);
    vm(41, "");
    platform::clock_advance_ms(5000);
    vm(40, "");
    std::vector<Args> channels;
    for (const Args& a : started())
        if (a.size() == 3 && a[0] == script && a[1] == "-tvchannel") channels.push_back(a);
    ASSERT_EQ(channels.size(), 4u);
    EXPECT_EQ(channels[0][2], "2");
    EXPECT_EQ(channels[1][2], "1");
    EXPECT_EQ(channels[2][2], "1");
    EXPECT_EQ(channels[3][2], "2");
}

// A supported display that is off holds the content for its power-on delay:
// Promethean 45,000 + 4,000 + 3 ms, another 4,000 + 17,000 + 3 ms; the
// capture appliance's player reads it in whole seconds.
TEST_F(MediaCommands, PowerOnDelaysByDisplayMaker) {
    g.supported = 1;
    g.power_state = 3;
    struct Case {
        int model;
        const char* seconds;
    } cases[] = {{51, "49"}, {46, "21"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        banner_free_hardware();
        ASSERT_NE(media_device(" MPCTVC   ", c.model), nullptr);
        g.calls.clear();
        platform::clock_advance_ms(5000);
        vm(1, "7");
        EXPECT_EQ(read_file("/tmp/Lumicaster/totem_power_on_delay"), c.seconds);
        EXPECT_EQ(calls_starting("block "), (std::vector<std::string>{"block 0", "block 1"}));
    }
    // Restarting content has no delay.
    g.calls.clear();
    platform::clock_advance_ms(5000);
    vm(1, "7", 0, [](_wtc& w) { w.dwc_stream_number = 1; });
    EXPECT_EQ(read_file("/tmp/Lumicaster/totem_power_on_delay"), "0");
}

// Keys, warnings, the not-launchable notice and unknown kinds never change
// the display's input; a web page does. Bit 0x80 alone presents nothing and
// changes nothing; with 0x02 the content is presented as default content.
TEST_F(MediaCommands, WhatChangesTheInput) {
    // A mobile player: the Lumicaster's own bits 0x20 and 0x80 switch its
    // audio-visual PA instead (below).
    _hardware* d = media_device("MMPCMOBILE", 3);
    ASSERT_NE(d, nullptr);
    for (int kind : {39, 40, 41, 42, 43, 44, 45, 99}) {
        SCOPED_TRACE(kind);
        g.calls.clear();
        platform::clock_advance_ms(5000);
        vm(kind, "text");
        EXPECT_TRUE(calls_starting("settings").empty());
        EXPECT_EQ(d->display_state, 0);
    }
    g.calls.clear();
    platform::clock_advance_ms(5000);
    vm(0, "http://example.test/", 0x80);
    EXPECT_TRUE(calls_starting("browser").empty()) << ::testing::PrintToString(g.calls);
    EXPECT_EQ(d->display_state, 0);
    platform::clock_advance_ms(5000);
    vm(0, "http://example.test/", 0x82);
    EXPECT_EQ(calls_starting("browser ").size(), 1u);
    EXPECT_EQ(calls_starting("settings ").size(), 1u);
    EXPECT_EQ(d->display_state, 2);
    // Default content does not switch the display on.
    EXPECT_TRUE(calls_starting("power").empty());

    banner_free_hardware();
    ASSERT_NE(media_device(), nullptr);
    platform::clock_advance_ms(5000);
    vm(0, "", 0x20);
    platform::clock_advance_ms(5000);
    vm(0, "", 0x80);
    const std::string functions = rooted("/home/tollgar/bin/tgfunctions");
    const std::vector<Args> s = started();
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s[s.size() - 2], (Args{functions, "-AVPA_ON"}));
    EXPECT_EQ(s.back(), (Args{functions, "-AVPA_OFF"}));
}

// On the server's own node the "VM" is removed even when the command queued
// a request of its own (the power key's client sync) meanwhile.
TEST_F(MediaCommands, TheServersNodeRemovesTheCommandItself) {
    as_server_node();
    ASSERT_NE(add(record("MMPCMOBILE", "server__bclient", "PLAYER1"), 20), nullptr);
    g.power_state = 3;
    _wtc& w = command("VM", "server__bclient");
    w.dwc_record_num = 20;
    w.dwc_flag = 44;
    ASSERT_GT(queue_current(), 0);
    EXPECT_EQ(banner_dispatch_node_command(0).value, 1);
    EXPECT_EQ(queued_count("VM"), 0);
    EXPECT_EQ(calls_starting("key "), std::vector<std::string>{"key 44"});
}

// Texts that a shell would read as commands stay single arguments, or are
// refused where they must be a key, a setting or a command line.
TEST_F(MediaCommands, HostileTextsStayArguments) {
    ASSERT_NE(media_device(), nullptr);
    const std::string hostile = "a\"b'; rm -rf / & $(reboot) `id` ../../etc/passwd";
    vm(3, ("videos/" + hostile).c_str());
    ASSERT_FALSE(started().empty());
    EXPECT_EQ(started().back().size(), 4u);
    EXPECT_EQ(started().back()[3], home_of() + "/MULTIMEDIA/" + "passwd");

    const std::string tools = rooted("/home/tollgar/bin/tgdrivers.sh");
    const size_t before = started().size();
    run("sR", hostile.c_str());
    run("sP", "pkg");
    run("rs", "script.sh");
    const std::vector<Args> s = started();
    ASSERT_EQ(s.size(), before + 3);
    EXPECT_EQ(s[before], (Args{tools, "-sync_package_reboot", hostile}));
    EXPECT_EQ(s[before + 1], (Args{tools, "-sync_package", "pkg"}));
    EXPECT_EQ(s[before + 2], (Args{tools, "-script_server", "script.sh"}));

    struct Refused {
        const char* code;
        const char* text;
    } refused[] = {
        {"Ec", "touch /tmp/x; reboot"}, {"Ec", "echo $(id)"}, {"cp", "keyboard-ctrl+c;reboot"},
        {"tw", "brightness=$(id)"},     {"tw", "x=1;y"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.text);
        const size_t n = started().size();
        run(r.code, r.text);
        EXPECT_EQ(started().size(), n);
    }
    run("Ec", "/usr/bin/logger 'a b' c");
    EXPECT_EQ(started().back(), (Args{"/usr/bin/logger", "a b", "c"}));
    run("tw", "brightness=5,contrast=-2");
    const std::string v4l = program("V4L2_CTL");
    const std::vector<Args> t = started();
    EXPECT_EQ(t[t.size() - 2], (Args{v4l, "--set-ctrl=brightness=5"}));
    EXPECT_EQ(t.back(), (Args{v4l, "--set-ctrl=contrast=-2"}));
    run("cp", "keyboard-ctrl+alt+F1");
    EXPECT_EQ(started().back(),
              (Args{"/usr/bin/env", "DISPLAY=:0.0", program("XDOTOOL"), "key", "ctrl+alt+F1"}));
}

// The media player's keys: seek cases in order, play and pause, and the
// subtitles file without the player control program.
TEST_F(MediaCommands, PlayerKeys) {
    const std::string qv = program("QV_TOTEM");
    // Without the control program: subtitles and the key file only.
    run("cp", "subcc");
    EXPECT_EQ(read_file("/tmp/Lumicaster/totem_subcc"), "-subcc");
    run("cp", "nosubcc");
    EXPECT_EQ(read_file("/tmp/Lumicaster/totem_subcc"), " ");
    EXPECT_EQ(read_file("/tmp/Lumicaster/totem_keyboard_command"), "nosubcc");
    EXPECT_TRUE(started().empty());

    std::filesystem::create_directories(std::filesystem::path(qv).parent_path());
    std::ofstream(qv) << "#!/bin/sh\n";
    struct Case {
        const char* text;
        const char* option;
    } cases[] = {{"seek -600", "--previous"}, {"seek 600", "--next"},    {"seek -60", "--seek-bwd"},
                 {"seek -10", "--seek-bwd"},  {"seek 10", "--seek-fwd"}, {"play", "--play"},
                 {"pause", "--pause"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        run("cp", c.text);
        EXPECT_EQ(started().back(), (Args{"/usr/bin/env", "DISPLAY=:0.0", qv, c.option}));
        EXPECT_EQ(read_file("/tmp/Lumicaster/totem_keyboard_command"), c.text);
    }
}

// Camera views: shown for their duration (0: an hour) with only the video
// player and the address; ended by record number; an unknown record number
// changes nothing.
TEST_F(MediaCommands, CameraViews) {
    ASSERT_NE(media_device(), nullptr);
    for (camera_view_slot& s : camera_view_table) s = {};
    const long now = long(platform::clock_time());
    run("pc", "ignored rtsp://cam.test/1;rm -rf /", [](_wtc& w) {
        w.dwc_undo_flag = 1;
        w.dwc_record_num = 77;
        w.dwc_operation = 25;
    });
    ASSERT_EQ(started().size(), 1u);
    EXPECT_EQ(started()[0], (Args{"/usr/bin/vlc", "--fullscreen", "--no-osd", "-f",
                                  "rtsp://cam.test/1;rm -rf /"}));
    EXPECT_EQ(camera_view_table[0].record_number, 77);
    EXPECT_EQ(camera_view_table[0].stop_time, now + 3600);
    run("pc", "", [](_wtc& w) { w.dwc_record_num = 78; });
    EXPECT_EQ(camera_view_table[0].stop_time, now + 3600);
    run("pc", "", [](_wtc& w) { w.dwc_record_num = 77; });
    EXPECT_EQ(camera_view_table[0].stop_time, 1);
    for (camera_view_slot& s : camera_view_table) s = {};
}

// Contact outputs switch through the relay module and skip the contact
// polling; "RC" answers "RR" only when the request expects it.
TEST_F(MediaCommands, ContactOutputsAndTheirAnswer) {
    node_loop_state.contact_skip = 0;
    run("RT", "");
    run("RC", "");
    EXPECT_EQ(g.switched, (std::vector<int>{118, 116}));
    EXPECT_EQ(node_loop_state.contact_skip, 1);
    EXPECT_EQ(queued_count("RR"), 0);
    run("RC", "", [](_wtc& w) {
        w.dwc_expect_return = 1;
        w.dwc_return_pid = 31;
        fill(w.dwc_msg_source, "SM");
    });
    const std::vector<_wtc> rr = queued("RR");
    ASSERT_EQ(rr.size(), 1u);
    EXPECT_EQ(std::string(rr[0].dwc_msg_destin, 2), "SM");
    EXPECT_EQ(std::string(rr[0].dwc_msg_source, 2), "BB");
    node_loop_state.contact_skip = 0;
}

// "sm" removes the service and the configuration and ends the call for a
// reconnect; "FU" only ends it. Each switch turns its command off, logged.
TEST_F(MediaCommands, ServiceRemovalAndClientCommandSwitches) {
    const std::string cfg = platform::rooted(home_of() + "/tollgar.cfg");
    settings("TGBANNER_ALLOW_SM 0\nTGBANNER_ALLOW_EC 0\n");
    NodeDispatch d = run("sm", "");
    EXPECT_EQ(d.kind, NodeDispatch::status);
    EXPECT_TRUE(logged("Remove service refused (TGBANNER_ALLOW_SM is 0)."));
    run("Ec", "/usr/bin/logger x");
    EXPECT_TRUE(logged("Client Command refused (TGBANNER_ALLOW_EC is 0)"));
    EXPECT_TRUE(started().empty());
    struct stat st {};
    EXPECT_EQ(::stat(cfg.c_str(), &st), 0);

    settings("");
    banner_version_mismatch_mode = 0;
    d = run("sm", "");
    EXPECT_EQ(d.kind, NodeDispatch::end_with);
    EXPECT_EQ(d.value, -1);
    EXPECT_EQ(banner_version_mismatch_mode, 2);
    ASSERT_EQ(started().size(), 1u);
    EXPECT_EQ(started()[0], (Args{home_of() + "/tgmon", "-delete_service"}));
    EXPECT_NE(::stat(cfg.c_str(), &st), 0);
    d = run("FU", "");
    EXPECT_EQ(d.kind, NodeDispatch::end_with);
    EXPECT_EQ(banner_version_mismatch_mode, 1);
    banner_version_mismatch_mode = 0;
}

// "Ec" with EN6040 data fills the input's test buffer instead of running.
TEST_F(MediaCommands, En6040DataIsKeptNotRun) {
    en6040_data = {};
    run("Ec", "EN6040DATA 01 ALARM ZONE 4");
    EXPECT_STREQ(en6040_data.text, "01 ALARM ZONE 4");
    EXPECT_EQ(en6040_data.ready, 1);
    EXPECT_TRUE(started().empty());
}

}  // namespace

// "tr" answers with the listing that the video-control program writes,
// read through a pipe (a stub program under the test root stands in).
class VideoListing : public nodetest::NodeTest {};

TEST_F(VideoListing, TheListingTravelsBackAsTheAnswer) {
    const std::string program = root.file("bin/v4l2-ctl");
    configure("APPLIANCE_V4L2_CTL " + program + "\n");
    std::filesystem::create_directories(std::filesystem::path(program).parent_path());
    std::ofstream(program) << "#!/bin/sh\necho \"brightness 0x00980900 (int) : min=0 max=255\"\n";
    ::chmod(program.c_str(), 0755);
    _wtc& w = command("tr");
    w.dwc_return_pid = 55;
    ASSERT_GT(queue_current(), 0);
    EXPECT_EQ(banner_dispatch_node_command(0).value, 1);
    const std::vector<_wtc> answers = queued("tr");
    ASSERT_EQ(answers.size(), 2u);
    const std::string texts =
        std::string(answers[0].dwc_msg_buffer) + "|" + answers[1].dwc_msg_buffer;
    EXPECT_NE(texts.find("brightness 0x00980900 (int) : min=0 max=255\n"), std::string::npos)
        << texts;
}
