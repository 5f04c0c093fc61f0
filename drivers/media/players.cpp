// External players, viewers and display input names (see players.h).
#include "drivers/media/players.h"

#include <cstring>
#include <string>

#include "devices/hardware_names.h"
#include "engine/hardware/hardware_list.h"
#include "foundation/config.h"
#include "foundation/strings.h"
#include "foundation/system.h"

char external_player_path[kPlayerTextSize] = "";
char external_player_options[kPlayerTextSize] = "";
char vnc_viewer_path[kPlayerTextSize] = "";
char vnc_viewer_options[kPlayerTextSize] = "";
char presentation_viewer_path[kPlayerTextSize] = "";
char presentation_viewer_options[kPlayerTextSize] = "";

namespace {

// One program the node looks for: where (two keys with their defaults), the
// skip file, the options it is started with and the code it answers.
struct Program {
    const char* key;
    const char* fallback;
    const char* key2;  // null: one candidate
    const char* fallback2;
    const char* skip;  // null: never skipped
    const char* options;
    int code;
};

const Program kVLC = {
    "TGBANNER_VLC_PROGRAM",  "/usr/bin/vlc",
    "TGBANNER_VLC_PROGRAM2", "/usr/local/bin/vlc",
    "/etc/tollgar/skip_vlc", "--qt-minimal-view --quiet --mkv-use-dummy --video-on-top --no-osd ",
    kPlayerCodeVLC};
const Program kGStreamer = {"TGBANNER_GSTREAMER_PROGRAM",
                            "/usr/bin/gst-launch-1.0",
                            nullptr,
                            nullptr,
                            "/etc/tollgar/skip_gst",
                            " playbin2 uri=",
                            kPlayerCodeGStreamer};
const Program kMPlayer = {"TGBANNER_MPLAYER_PROGRAM",
                          "/usr/bin/mplayer",
                          nullptr,
                          nullptr,
                          "/etc/tollgar/skip_mplayer",
                          "",
                          kPlayerCodeMPlayer};
const Program kKiosk = {"TGBANNER_KIOSK_PROGRAM",
                        "/opt/tollgar/electron-kiosk/electron-kiosk",
                        "TGBANNER_KIOSK_PROGRAM2",
                        "/usr/local/bin/electron-kiosk",
                        "/etc/tollgar/skip_electron",
                        "",
                        kPlayerCodeKiosk};
// This platform has no player of its own: the fallback is whatever the
// configuration names.
const Program kFallbackPlayer = {
    "TGBANNER_MEDIA_PLAYER_PROGRAM", "", "TGBANNER_MEDIA_PLAYER_PROGRAM2", "", nullptr,
    " /play /fullscreen ",           0};
const Program kVNC = {"TGBANNER_VNC_VIEWER_PROGRAM",
                      "/usr/bin/vncviewer",
                      "TGBANNER_VNC_VIEWER_PROGRAM2",
                      "/usr/local/bin/vncviewer",
                      nullptr,
                      " /S",
                      0};
const Program kPresentation = {"TGBANNER_PRESENTATION_VIEWER_PROGRAM",
                               "/usr/bin/libreoffice",
                               "TGBANNER_PRESENTATION_VIEWER_PROGRAM2",
                               "/usr/local/bin/libreoffice",
                               nullptr,
                               " /S",
                               0};

std::string candidate(const char* key, const char* fallback) {
    char path[kPlayerTextSize];
    string_copy_max(path, fallback, int(sizeof path));
    config_get_key(nullptr, key, path, int(sizeof path));
    return path;
}

bool present(const std::string& path) {
    return !path.empty() && SystemFileSize(path.c_str(), nullptr) > 0;
}

bool skipped(const Program& p) {
    return p.skip && SystemFileSize(p.skip, nullptr) >= 0;
}

// The first candidate present, else the second when present, else empty.
std::string find(const Program& p) {
    if (skipped(p)) return "";
    std::string first = candidate(p.key, p.fallback);
    if (present(first)) return first;
    if (!p.key2) return "";
    std::string second = candidate(p.key2, p.fallback2);
    return present(second) ? second : "";
}

void set(char* path, char* options, const std::string& found, const char* program_options) {
    string_copy_max(path, found.c_str(), kPlayerTextSize);
    string_copy_max(options, program_options, kPlayerTextSize);
}

// A player lookup: the player becomes the node's external player when found.
int find_player(const Program& p) {
    const std::string found = find(p);
    if (found.empty()) return 0;
    set(external_player_path, external_player_options, found, p.options);
    return p.code;
}

}  // namespace

int HardwareFindVLCPlayer() {
    return find_player(kVLC);
}
int HardwareFindGStreamer() {
    return find_player(kGStreamer);
}
int HardwareFindMPlayer() {
    return find_player(kMPlayer);
}
int HardwareFindElectronKiosk() {
    return find_player(kKiosk);
}

int HardwareFindWindowsMediaPlayer() {
    set(external_player_path, external_player_options, find(kFallbackPlayer),
        kFallbackPlayer.options);
    return 0;
}

int HardwareFindVNCViewer() {
    set(vnc_viewer_path, vnc_viewer_options, find(kVNC), kVNC.options);
    return 0;
}

int HardwareFindPowerPointViewer() {
    set(presentation_viewer_path, presentation_viewer_options, find(kPresentation),
        kPresentation.options);
    return 0;
}

namespace {

// Input numbers 1 to 11 of the two input tables.
const char* const kInputs[] = {"digitalhd", "hdmi1",        "hdmi2",       "hdmi3",
                               "hdmi4",     "hdmi5",        "hdmi6",       "hdmi7",
                               "hdmi8",     "displayport1", "displayport2"};

// Which table a display model uses, by maker words in its model name; the
// first row whose word occurs decides.
struct MakerRule {
    const char* word;
    unsigned last_input;  // highest input number of its table
};
const MakerRule kMakers[] = {
    {"Samsung", 8},   {"AVerCP", 8},     {"Sharp", 8}, {"Newline Interactive", 8},
    {"Viewsonic", 8}, {"Promethean", 8}, {"Epson", 8}, {"Sony", 8},
    {"LG", 8},        {"NEC", 11},       {"CEC", 11},
};

}  // namespace

void HardwareTVInputSource(const _hardware* device, char* buffer, int size) {
    if (!device || !buffer) return;
    const char* model = HardwareLCDModelName(device->display_model);
    // Compared unsigned: -1 (no address) is never an input.
    const unsigned input = unsigned(device->device_address);
    for (const MakerRule& m : kMakers) {
        if (!string_find_nocase(model, m.word)) continue;
        string_copy_max(buffer, input >= 1 && input <= m.last_input ? kInputs[input - 1] : "rgb",
                        size);
        return;
    }
    string_copy_max(buffer, input == 1 ? "rgb digitalhd" : input == 2 ? "rgb dvi" : "rgb", size);
}

void players_reset() {
    for (char* f : {external_player_path, external_player_options, vnc_viewer_path,
                    vnc_viewer_options, presentation_viewer_path, presentation_viewer_options})
        f[0] = 0;
}
