// The multimedia command "VM" (see multimedia_command.h).
//
// Divisions, in order: small helpers (program starts, flag files, pauses);
// finding the target device; preparing (spacing, address escaping, the
// YouTube form, the display's power-on delay, the content names); the media
// kinds as a table of rows; the input change; starting the player; the
// blank page.
//
// Every program starts from an argument vector: the content, the address or
// the channel is one argument and no shell reads it. DISPLAY goes into the
// environment through env(1) instead of "export ...; su tollgar -c". A file
// name that comes from the message is one path component before it names a
// file of the home directory.
#include "engine/media/multimedia_command.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "database/tables/devices/device_kinds.h"
#include "database/tables/system/wtc.h"
#include "devices/hardware_names.h"
#include "engine/hardware/hardware_list.h"
#include "engine/hardware/ip_functions.h"
#include "engine/hardware/node_sync.h"
#include "engine/media/media_drivers.h"
#include "engine/media/player_files.h"
#include "engine/ports/device_ports.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_identity.h"
#include "engine/state/node_state.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "foundation/text.h"
#include "messages/hyperlinks.h"
#include "messages/media_kinds.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace {

constexpr int kTextMax = 6000;

time_t g_last_command = 0;
char g_media_name[200];
int g_channel = 0;
MediaPause g_pause = nullptr;

// An appliance program is there when its file has bytes.
bool exists(const char* path) {
    return SystemFileSize(appliance_program(path).c_str(), "") > 0;
}
bool flag_file(const char* path) {
    return SystemFileSize(path, "") >= 0;
}

int start(std::vector<std::string> argv) {
    std::vector<const char*> v;
    for (const std::string& a : argv) v.push_back(a.c_str());
    v.push_back(nullptr);
    return run_program(v.data(), 0);
}

// A suite program of the appliance: its path below the root, its arguments.
int run_suite(const char* program, std::vector<std::string> args) {
    args.insert(args.begin(), appliance_program(program));
    return start(std::move(args));
}

// A program on the node's display (DISPLAY set in its environment).
int run_on_display(const char* program, std::vector<std::string> args) {
    args.insert(args.begin(), appliance_program(program));
    args.insert(args.begin(), "DISPLAY=:0.0");
    args.insert(args.begin(), "/usr/bin/env");
    return start(std::move(args));
}

const char* model_name(int model) {
    const char* name = HardwareLCDModelName(model);
    return name ? name : "";
}

std::vector<std::string> words(const char* text) {
    std::vector<std::string> out;
    std::string w;
    for (const char* p = text; p && *p; ++p) {
        if (*p == ' ') {
            if (!w.empty()) out.push_back(w);
            w.clear();
        } else {
            w += *p;
        }
    }
    if (!w.empty()) out.push_back(w);
    return out;
}

bool has_nocase(std::string text, std::string part) {
    auto low = [](std::string& s) {
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    };
    low(text);
    low(part);
    return text.find(part) != std::string::npos;
}

// What the command knows while it runs.
struct Media {
    _wtc& w;
    _hardware* device = nullptr;
    std::string message;
    int kind = 0;
    bool defaulted = false;
    bool restarting = false;
    bool handled = false;
    bool kiosk = true;   // the device shows pages in a kiosk browser
    bool black = false;  // the blank page is wanted between contents
    long power_delay_ms = 0;
    std::string content;  // the content name
    std::string local;    // its path in the home directory
    std::string drive;    // the content's name on drive D:
    std::string play;     // the text the player gets
    bool input_changed = false;
};

// The blank page in the kiosk browser between two contents.
void blank_page() {
    const std::string server = banner_page_server();
    const std::string url =
        std::string(BannerHyperlinkScheme()) + "//" + server + "/~tollgar/pages/black.htm";
    run_on_display("/usr/bin/electron-kiosk", {url});
    media_drivers().record_kiosk_url(appliance_program("/usr/bin/electron-kiosk").c_str(),
                                     url.c_str());
    multimedia_pause(2100);
}

bool electron_kiosk() {
    return exists("/usr/bin/electron-kiosk");
}

// Finds the target: runs the Lumicaster audio switch and configures Epson
// projectors on the way. Null when the walk found no target.
_hardware* find_target(Media& m) {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        m.black = SystemFileSize("/etc/tollgar/use_black_html", "") > 0;
        if (d->record_number != m.w.dwc_record_num) continue;
        if (int(d->kind) == kinds::lumicaster &&
            (m.w.dwc_message_type & (kDeliverContactOn | kDeliverContactOff))) {
            run_suite("/home/tollgar/bin/tgfunctions",
                      {(m.w.dwc_message_type & kDeliverContactOn) ? "-AVPA_ON" : "-AVPA_OFF"});
            return nullptr;
        }
        if (d->display_model == '.' || d->display_model == '8') m.kiosk = false;
        if (int(d->kind) == kinds::epson_projector) {
            if ((m.w.dwc_message_type & kDeliverMessage) && BannerOpenPort(d, 1) >= 0)
                device_drivers().display_apply_settings(d, model_name(d->display_model),
                                                        m.message.c_str());
            if (d->port_handle >= 0) SystemSocketClose(d->port_handle);
            d->port_handle = -1;
            continue;
        }
        return d;
    }
    return nullptr;
}

// Blanks "%20", "#" "%23": the address as the browser wants it.
void escape_address(Media& m) {
    m.message = url_escape(m.message.substr(0, 999), UrlKeep::blank_hash).substr(0, kTextMax - 1);
}

// A YouTube watch address becomes the embedded looping player.
void youtube_form(Media& m) {
    const size_t v = m.message.find("v=");
    if (m.message.find("youtube") == std::string::npos || v == std::string::npos) return;
    std::string id = m.message.substr(v + 2);
    id = id.substr(0, std::min(id.find_first_of("?&"), size_t(999)));
    const size_t watch = m.message.find("watch?");
    if (watch == std::string::npos) return;
    m.message =
        (m.message.substr(0, watch) + "embed/" + id + "?autoplay=1&playlist=" + id + "&loop=1")
            .substr(0, kTextMax - 1);
}

void power_on_delay(Media& m) {
    const MediaDrivers& md = media_drivers();
    md.set_power_on_block(0);
    m.power_delay_ms = 0;
    if (!md.is_supported_model(m.device) || m.restarting || m.defaulted ||
        md.start_batch_cec(m.device, 0) != 0 ||
        md.get_power_state(m.device, 0, 3, BannerTextNamesVideoInput(m.message.c_str())) != 3)
        return;
    const int tv_switch = config_get_int(nullptr, "TV_SWITCH_MODE_DELAY_MSEC", 4000);
    if (has_nocase(model_name(m.device->display_model), "promethean"))
        m.power_delay_ms =
            config_get_int(nullptr, "PROMETHEAN_POWER_ON_DELAY_MSEC", 45000) + tv_switch;
    else
        m.power_delay_ms = tv_switch + config_get_int(nullptr, "TV_POWER_ON_DELAY_MSEC", 17000);
    m.power_delay_ms += 3;
    md.set_power_on_block(1);
}

// The content name (after the last "/" or "\", trailing blanks cut) and
// its paths. A name that is not one plain path component has no local file.
void content_names(Media& m) {
    size_t cut = m.message.rfind('/');
    if (cut == std::string::npos) cut = m.message.rfind('\\');
    m.content = cut == std::string::npos ? m.message : m.message.substr(cut + 1);
    while (!m.content.empty() && m.content.back() == ' ') m.content.pop_back();
    m.content = m.content.substr(0, 199);
    const size_t dot = m.content.find('.');
    m.drive = dot == std::string::npos ? "" : m.content.substr(dot + 1);
    char home[200] = {};
    get_home_directory(home, sizeof home);
    m.local = platform::safe_file_name(m.content) ? std::string(home) + "/MULTIMEDIA/" + m.content
                                                  : std::string();
    m.play = m.local;
}

void stop_players(Media&) {
    banner_stop_players();
}

// The content file of a presentation or video: downloaded from the server's
// multimedia folder unless it is here at the size the record gives.
void content_file(Media& m) {
    string_copy_max(g_media_name, m.content.c_str(), sizeof g_media_name);
    if (m.message.empty()) {
        m.w.dwc_flag = 7;
        run_suite("/home/tollgar/bin/strtmultimediapc.sh",
                  {"-LumicasterShowError", "Multimedia message had no content imported."});
        m.handled = true;
        return;
    }
    if (m.local.empty()) {
        log_printf(3, 1, "", "Multimedia content name refused '%s'", m.content.c_str());
        m.handled = true;
        return;
    }
    const long size = std::atol(m.w.dwc_data);
    if (SystemFileSizeEquals(m.local.c_str(), "", size) >= 0) return;
    if (banner_use_dvd_content(0) && SystemFileSize(("D:/" + m.drive).c_str(), "") >= 0) return;
    char host[100] = {};
    BannerConfigureWinrshHost(host, sizeof host);
    const std::string escaped = url_escape(m.content, UrlKeep::blank_only);
    char home[200] = {};
    get_home_directory(home, sizeof home);
    std::error_code ec;
    std::filesystem::create_directories(platform::rooted(std::string(home) + "/MULTIMEDIA"), ec);
    const std::string url =
        std::string("http://") + host + "/~tollgar/multimedia/" + TimeShareGetNameSlash() + escaped;
    log_printf(3, 1, "", "Multimedia download '%s' to '%s'", url.c_str(), m.local.c_str());
    if (!media_drivers().download(url.c_str(), m.local.c_str(), 30000) ||
        SystemFileSizeEquals(m.local.c_str(), "", size) < 0)
        log_printf(3, 1, "", "Multimedia download of '%s' incomplete", m.content.c_str());
}

void web_page(Media& m) {
    stop_players(m);
    if (!m.device->decommissioned)
        device_drivers().browser_goto_url(m.message.c_str(), "tollgar", 0, 1, m.w.dwc_fullscreen);
    if (!m.restarting && !m.defaulted) media_drivers().check_power(m.device, 0, 0);
}

void tv_channel(Media& m) {
    const bool capture = int(m.device->kind) == kinds::lumicaster_tvc;
    if (capture) stop_players(m);
    const bool answered = media_drivers().show_message(m.device, m.message.c_str()) != 0;
    if (!capture) {
        if (answered) m.handled = true;
        return;
    }
    if (!answered) {
        g_channel = std::atoi(m.message.c_str());
        run_suite("/home/tollgar/bin/tgfunctions", {"-tvchannel", std::to_string(g_channel)});
    }
    if (m.kiosk && m.black && electron_kiosk()) blank_page();
}

void presentation(Media& m) {
    stop_players(m);
    content_file(m);
}

void browser_media(Media& m) {
    stop_players(m);
    char page[kTextMax] = {};
    string_copy_max(page, m.message.c_str(), sizeof page);
    media_drivers().ticker_frame(m.device, m.w.dwc_zone, page, sizeof page);
    m.message = page;
    m.play = m.message.substr(std::min(m.message.find_first_not_of(' '), m.message.size()));
}

void disc(Media& m, const char* name) {
    stop_players(m);
    m.play = m.message;
    string_copy_max(g_media_name, name, sizeof g_media_name);
}
void dvd(Media& m) {
    disc(m, "dvd");
}
void audio_cd(Media& m) {
    disc(m, "cdda");
}

void stream(Media& m) {
    if (m.kind == media_kinds::remote_screen) {
        const std::string file = platform::rooted("/tmp/Lumicaster/.vncviewer");
        std::remove(file.c_str());
        const size_t comma = m.message.find(',');
        if (comma != std::string::npos) {
            BannerWritePlayerFile(".vncviewer", m.message.substr(comma + 1, 99));
            m.message.resize(comma);
        }
    }
    stop_players(m);
    const size_t slash = m.message.rfind('/');
    string_copy_max(g_media_name,
                    slash == std::string::npos ? "webmedia" : m.message.substr(slash + 1).c_str(),
                    sizeof g_media_name);
    m.play = m.message.substr(std::min(m.message.find_first_not_of(' '), m.message.size()));
}

void interpreter(Media& m) {
    stop_players(m);
    log_printf(3, 1, "", "Multimedia sign-language interpreter is a Windows program; skipped.");
    m.handled = true;
}

void not_launchable(Media& m) {
    SystemWriteFile(m.message.data(), int(m.message.size()), "/home/tollgar/not_launchable", 0);
    run_suite("/home/tollgar/bin/tgfunctions", {"-not_launchable"});
    m.handled = true;
}

void key(Media& m) {
    m.handled = true;
    if (int(m.device->kind) == kinds::lumicaster_tvc) {
        if (m.kind == media_kinds::channel_up) ++g_channel;
        if (m.kind == media_kinds::channel_down) g_channel = std::max(1, g_channel - 1);
        if (m.kind == media_kinds::channel_up || m.kind == media_kinds::channel_down)
            run_suite("/home/tollgar/bin/tgfunctions", {"-tvchannel", std::to_string(g_channel)});
        return;
    }
    media_drivers().send_key(m.device, m.kind);
    if (m.kind == media_kinds::power_key && media_drivers().get_power_state(m.device, 0, 3, 0) != 0)
        banner_client_sync(m.device->record_number, 12);
}

void warning(Media& m) {
    SystemWriteFile(m.message.data(), int(m.message.size()), "/tmp/show_warning", 0);
    run_suite("/home/tollgar/bin/tgfunctions", {"-show_warning"});
    m.handled = true;
}

enum class Form { none, standard, media };
enum class Input { none, yes, tv };

struct KindRow {
    int first, last;
    void (*action)(Media&);
    Form form;
    Input input;
};

// The media kinds: what is done, the player line step 16 starts, and the
// input change.
constexpr KindRow kKinds[] = {
    {0, 0, web_page, Form::none, Input::yes},
    {8, 9, web_page, Form::none, Input::yes},
    {24, 25, web_page, Form::none, Input::yes},
    {1, 1, tv_channel, Form::none, Input::tv},
    {26, 26, tv_channel, Form::none, Input::tv},
    {2, 2, presentation, Form::standard, Input::yes},
    {3, 3, presentation, Form::standard, Input::yes},
    {5, 6, presentation, Form::standard, Input::yes},
    {4, 4, browser_media, Form::media, Input::yes},
    {7, 7, browser_media, Form::media, Input::yes},
    {15, 16, browser_media, Form::media, Input::yes},
    {23, 23, browser_media, Form::media, Input::yes},
    {27, 27, browser_media, Form::media, Input::yes},
    {10, 13, dvd, Form::standard, Input::yes},
    {14, 14, stop_players, Form::standard, Input::yes},
    {20, 20, stop_players, Form::standard, Input::yes},
    {33, 34, stop_players, Form::standard, Input::yes},
    {18, 19, stream, Form::media, Input::yes},
    {28, 30, stream, Form::media, Input::yes},
    {21, 21, audio_cd, Form::standard, Input::yes},
    {22, 22, interpreter, Form::standard, Input::yes},
    {39, 39, not_launchable, Form::none, Input::none},
    {40, 44, key, Form::none, Input::none},
    {45, 45, warning, Form::none, Input::none},
};

const KindRow* kind_row(int kind) {
    for (const KindRow& r : kKinds)
        if (kind >= r.first && kind <= r.last) return &r;
    return nullptr;
}

void change_input(Media& m, const KindRow& row) {
    const MediaDrivers& md = media_drivers();
    const char* model = model_name(m.device->display_model);
    if (row.input == Input::yes) {
        if (m.w.dwc_stream_number != 0 && m.device->display_state == 2) return;
        char source[20] = {};
        md.tv_input_source(m.device, source, sizeof source);
        if (!md.start_batch_cec(m.device, 0))
            device_drivers().display_apply_settings(m.device, model, source);
        m.device->display_state = 2;
        m.input_changed = true;
        return;
    }
    if (!m.restarting && !m.defaulted)
        md.check_power(m.device, 1, BannerTextNamesVideoInput(m.message.c_str()));
    const char* input = HardwareTVInputName(m.device->input_number);
    device_drivers().display_apply_settings(m.device, model, input ? input : "");
    m.device->display_state = 3;
    m.input_changed = true;
    if (!media_kinds::is_tv_channel(m.kind)) return;
    if (int(m.device->kind) == kinds::lumicaster_tvc) {
        BannerWritePlayerFile("totem_file", "/dev/video");
        BannerWritePlayerFile("totem_power_on_delay", std::to_string(m.power_delay_ms / 1000));
        BannerWritePlayerFile("totem_seek_byte", " ");
        BannerWritePlayerFile("totem_audio_gain", std::to_string(m.w.dwc_baudrate));
        BannerWritePlayerFile("totem_command", "/usr/local/bin/mplayer  ");
        run_suite("/home/tollgar/bin/tgvideoplayer.sh", {"-tv"});
    } else {
        multimedia_pause(1100);
        device_drivers().display_apply_settings(m.device, model_name(m.device->display_model2),
                                                m.message.c_str());
    }
}

void start_player(Media& m, const KindRow& row) {
    if (m.input_changed) multimedia_pause(1100);
    MediaPlayerRow player{};
    media_drivers().player_row(m.kind, &player);
    if (media_kinds::is_browser_address(m.kind) && m.w.dwc_virtual_screen == 0) {
        if (!m.device->decommissioned)
            device_drivers().browser_goto_url(m.message.c_str(), m.w.dwc_data, 1, 0,
                                              m.w.dwc_fullscreen);
        return;
    }
    if (!player.program[0]) {
        log_printf(3, 1, "", "Multimedia no player for kind %d", m.kind);
        return;
    }
    if (electron_kiosk() && m.kiosk && m.black) {
        if (media_kinds::keeps_page(m.kind)) {
        } else if (media_kinds::is_video_file(m.kind) &&
                   flag_file("/etc/tollgar/use_electron_kiosk_for_video")) {
            log_printf(3, 1, "", "Skipping clock.htm delay.");
        } else {
            blank_page();
        }
    } else if (exists("/usr/bin/wk_browser") && m.kiosk && m.black &&
               !media_kinds::keeps_page(m.kind)) {
        run_on_display("/usr/bin/wk_browser", {std::string(BannerHyperlinkScheme()) + "//" +
                                               banner_page_server() + "/~tollgar/pages/black.htm"});
        multimedia_pause(2100);
    }
    std::vector<std::string> argv = {player.program};
    for (std::string& w : words(player.options)) argv.push_back(std::move(w));
    (void)row;
    argv.push_back(m.play);
    const int pid = start(argv);
    if (pid > 0) media_drivers().record_kiosk_url(player.program, m.play.c_str());
    if (!m.restarting && !m.defaulted)
        media_drivers().check_power(m.device, 0, BannerTextNamesVideoInput(m.message.c_str()));
}

}  // namespace

void banner_multimedia_command(const _wtc& request) {
    _wtc copy = request;
    _wtc* record = &copy;
    Media m{copy};
    char text[kTextMax + 1] = {};
    std::memcpy(text, record->dwc_msg_buffer, sizeof record->dwc_msg_buffer);
    m.message = text;
    m.kind = record->dwc_flag;
    m.device = find_target(m);
    if (!m.device) return;

    m.defaulted = (record->dwc_message_type & kDeliverClear) != 0;
    m.restarting = record->dwc_stream_number > 0;
    media_drivers().write_restart_time();
    log_printf(3, 1, "",
               "Multimedia Command '%s' default=%d state=%d file_size=%ld type=0x%x "
               "restarting=%d virtual_screen=%d flag=%d",
               m.message.c_str(), int(m.defaulted), int(m.device->display_state),
               std::atol(record->dwc_data), unsigned(record->dwc_message_type),
               int(record->dwc_stream_number), int(record->dwc_virtual_screen), m.kind);
    if (media_kinds::is_hub_page(m.kind))
        std::replace(m.message.begin(), m.message.end(), ' ', '+');

    const time_t now = platform::clock_time();
    if (g_last_command && now - g_last_command < 3) {
        log_printf(3, 1, "", "Delay for back to back webpage %d seconds.", 3);
        multimedia_pause(3100);
    }
    g_last_command = platform::clock_time();

    if (media_kinds::is_escaped_address(m.kind) && !flag_file("/etc/tollgar/skip_url_encode"))
        escape_address(m);
    if (media_kinds::is_escaped_address(m.kind)) youtube_form(m);
    power_on_delay(m);
    content_names(m);

    if (m.kind == media_kinds::stop_players) {
        banner_stop_players();
        if (m.kiosk && m.black && electron_kiosk()) blank_page();
        return;
    }
    if (!m.defaulted && (record->dwc_message_type & kDeliverContactOff)) m.handled = true;
    if (banner_debug_level > 0) {
        char sequence[32] = {};
        std::memcpy(sequence, record->dwc_sequence, sizeof record->dwc_sequence);
        log_printf(3, 1, "", "Multimedia Message (debug mode) seq=%s msg=%s", sequence,
                   m.message.c_str());
        return;
    }
    if (m.handled) return;
    const KindRow* row = kind_row(m.kind);
    if (!row) {
        log_printf(3, 1, "", "MULTIMEDIA unknown message_type=%x flag=%d %s",
                   unsigned(record->dwc_message_type), m.kind, m.message.c_str());
        return;
    }
    row->action(m);
    if (m.handled) return;
    if (row->input != Input::none) change_input(m, *row);
    if (row->form != Form::none) start_player(m, *row);
}

void banner_stop_players() {
    media_drivers().kill_players();
    media_drivers().kiosk_process(0, 3, 0);
}

int BannerTextNamesVideoInput(const char* text) {
    std::string t = text ? text : "";
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (t.find("rgb") != std::string::npos) return 1;
    for (char n = '1'; n <= '8'; ++n)
        if (t.find(std::string("hdmi") + n) != std::string::npos) return 1;
    return 0;
}

std::string banner_page_server() {
    char server[200] = {};
    if (SystemReadFile(server, sizeof server, "/home/tollgar/bin/.server.dns") > 0) {
        SystemCutLineEnd(server);
        if (server[0]) return server;
    }
    config_get_key(nullptr, "SERVER", server, sizeof server);
    return server;
}

void multimedia_set_pause(MediaPause pause) {
    g_pause = pause;
}

void multimedia_pause(int64_t ms) {
    if (g_pause)
        g_pause(ms);
    else
        banner_pause_ms(ms);
}

void multimedia_reset() {
    g_last_command = 0;
    g_media_name[0] = 0;
    g_channel = 0;
    g_pause = nullptr;
}
