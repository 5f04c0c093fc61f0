// Showing a web page on this node and the kiosk browser's small services
// (see kiosk_browser.h).
//
// Divisions, in order: helpers (words, case-free search, files); the server
// address and the page address; BannerBrowserGotoURL by its three roads (own
// display, remote screen, media player); the kiosk process and address
// notes; the player restart note; ending players; the volume option and the
// video-input test; the media player table; downloads.
#include "drivers/media/kiosk_browser.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "database/tables/system/syspa.h"
#include "drivers/signs/browser_sign.h"
#include "drivers/media/players.h"
#include "devices/type_predicates.h"
#include "engine/hardware/hardware_list.h"
#include "engine/media/media_drivers.h"
#include "engine/media/player_files.h"
#include "engine/state/node_state.h"
#include "foundation/banner_waits.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/system.h"
#include "foundation/timeouts.h"
#include "messages/media_kinds.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

constexpr const char* kVideoPages[] = {
    "qrv_webrtc_scalable_broadcast.html", "qrv_webrtc_video_broadcast.html",
    "qrv_webrtc_one_to_one.html",         "qrvvideo.html",
    "qrv_video_broadcast.html",           "qrv_antmedia_server.html",
};

int g_kiosk_pid = 0;
struct Restart {
    bool pending = false;
    std::string player;
    long start = 0;
    long offset = 0;
} g_restart;

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t j = text.find(' ', i);
        if (j == std::string::npos) j = text.size();
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

std::string lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool contains_nocase(const std::string& text, const char* part) {
    return lower(text).find(lower(part)) != std::string::npos;
}

bool starts_nocase(const std::string& text, const char* prefix) {
    return lower(text).rfind(lower(prefix), 0) == 0;
}

// Starts the program with its arguments; the process id or 0.
int start(const std::vector<std::string>& argv) {
    std::vector<const char*> v;
    for (const std::string& a : argv) v.push_back(a.c_str());
    v.push_back(nullptr);
    return run_program(v.data(), 0);
}

void remove_word(std::string& options, const char* word) {
    const size_t at = options.find(word);
    if (at != std::string::npos) options.erase(at, std::strlen(word));
}

// The server whose pages the browser opens: the hosted server's, the SERVER
// key, the last word of WINRSH_SERVER, else this node's system name. Empty
// when the hosted server cannot be asked.
bool page_server(std::string& server) {
    char hosted[200] = {};
    if (SystemHostedServerGetName(hosted, sizeof hosted) > 0 && hosted[0]) {
        char info[500] = {};
        if (SystemHostedServerGetInformation(hosted, info, sizeof info) <= 0) {
            log_printf(3, 1, "",
                       "BannerBrowserGotoURL - ERROR - Hosted Server error retriving SERVER.");
            return false;
        }
        const char* p = std::strstr(info, "WINRSH_SERVER");
        std::string rest = p ? p + std::strlen("WINRSH_SERVER") : "";
        rest = rest.substr(0, rest.find_first_of("\r\n"));
        const auto w = words(rest);
        server = w.empty() ? "" : w.front();
        return true;
    }
    char value[200] = {};
    if (config_get_key(nullptr, "SERVER", value, 100) == 0 && value[0]) {
        server = value;
    } else if (char winrsh[200] = {};
               config_get_key(nullptr, "WINRSH_SERVER", winrsh, sizeof winrsh) == 0 &&
               !words(winrsh).empty()) {
        server = words(winrsh).back();
        log_printf(3, 1, "", "Using default SERVER from WINRSH_SERVER %s.", server.c_str());
    } else {
        char node[40] = {};
        system_node_name(node, sizeof node);
        server = node;
        log_printf(3, 1, "", "Using default SERVER %s.", server.c_str());
    }
    while (!server.empty() && server.back() == ' ') server.pop_back();
    return true;
}

// The address to open: an http, https or file address as it stands; a page
// name without a scheme becomes a browser-sign page of the server. Anything
// else that names a scheme (javascript:, data:, an option word) is refused.
bool page_address(const std::string& url, const std::string& server, std::string& out) {
    if (starts_nocase(url, "http:") || starts_nocase(url, "https:") ||
        starts_nocase(url, "file:")) {
        out = url;
        return true;
    }
    const size_t colon = url.find(':');
    if ((colon != std::string::npos && colon < url.find('/')) || url.empty() || url[0] == '-')
        return false;
    out = "http://" + server + "/~tollgar/browser_signs/" + url;
    if (out.size() > 999) out.resize(999);
    return true;
}

bool is_video_page(const std::string& url) {
    return std::any_of(std::begin(kVideoPages), std::end(kVideoPages),
                       [&](const char* p) { return url.find(p) != std::string::npos; });
}

bool lumicaster_present() {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next)
        if (TypeIsLumicasterMachine(d->kind) && !d->decommissioned) return true;
    return false;
}

// The browser program with option words and the address.
std::vector<std::string> browser_line(const std::string& options, const std::string& url) {
    std::vector<std::string> argv = {kiosk_browser_program};
    for (std::string& w : words(options)) argv.push_back(std::move(w));
    argv.push_back(url);
    return argv;
}

void open_with_default_handler(const std::string& url) {
    start({"/usr/bin/xdg-open", url});
}

void goto_own_display(const std::string& path, const std::string& url) {
    if (contains_nocase(path, "electron-kiosk")) {
        log_printf(3, 1, "", "BannerBrowserGotoURL electron-kiosk open '%s -kiosk %s'.",
                   path.c_str(), url.c_str());
        start({path, "-kiosk", url});
    } else if (contains_nocase(path, "chrome") || contains_nocase(path, "msedge")) {
        const bool chrome = contains_nocase(path, "chrome");
        const std::string option =
            !chrome || config_get_int(nullptr, "USE_KIOSK_MODE_FOR_LUMICASTER", 0)
                ? std::string(kiosk_browser_options)
                : "--disable-restore-session-state";
        log_printf(3, 1, "",
                   chrome ? "BannerBrowserGotoURL Chrome.exe open '%s'."
                          : "BannerBrowserGotoURL MSEdge.exe open '%s'.",
                   url.c_str());
        start(browser_line(option, url));
    } else {
        if (!path.empty()) start({path, "-CreateProfile", "tollgarful"});
        open_with_default_handler(url);
        log_printf(3, 1, "", "BannerBrowserGotoURL open '%s'.", url.c_str());
    }
}

void goto_remote_screen(const std::string& kiosk_option, const std::string& url) {
    if (!is_video_page(url) ||
        !(kiosk_browser_electron || kiosk_browser_chrome || kiosk_browser_edge)) {
        log_printf(3, 1, "", "BannerBrowserGotoURL remote '%s'.", url.c_str());
        open_with_default_handler(url);
        return;
    }
    std::string options = kiosk_launch_options;
    const char* line = "BannerBrowserGotoURL Force electron-kiosk remote '%s' process=%d.";
    if (!kiosk_browser_electron) {
        remove_word(options, "--incognito ");
        remove_word(options, "--kiosk ");
        remove_word(options, "-k ");
        line = kiosk_browser_chrome
                   ? "BannerBrowserGotoURL Force Chrome remote '%s' process=%d."
                   : "BannerBrowserGotoURL Force MSEdge.exe remote '%s' process=%d.";
    }
    // The process id comes back from the start itself, so no task list is read.
    const int pid = start(browser_line(kiosk_option + " " + options, url));
    BannerKioskProcess(pid, 0, 0);
    log_printf(3, 1, "", line, url.c_str(), pid);
}

void goto_media_player(const std::string& path, int option_letter, const std::string& url_in) {
    std::string url = url_in;
    remove_word(url, "-k ");
    if (option_letter == 'Y') {
        if (contains_nocase(path, "electron-kiosk") || contains_nocase(path, "msedge")) {
            const char* option = contains_nocase(path, "msedge") ? "--kiosk" : "-kiosk";
            log_printf(3, 1, "", "BannerBrowserGotoURL lumicaster fullscreen '%s'.", url.c_str());
            start({path, option, url});
        } else {
            log_printf(3, 1, "", "BannerBrowserGotoURL no Internet Explorer here for '%s'.",
                       url.c_str());
        }
        return;
    }
    std::string option;
    if (config_get_int(nullptr, "USE_KIOSK_MODE_FOR_LUMICASTER", 0)) {
        if (contains_nocase(path, "google-chrome") || contains_nocase(path, "electron-kiosk"))
            option = "-kiosk";
        else if (contains_nocase(path, "chrome") || contains_nocase(path, "msedge"))
            option = kiosk_browser_options;
        else if (contains_nocase(path, "firefox"))
            option = SystemFileSize("/etc/tollgar/skip_firefox_kiosk", "") >= 0 ? "" : "-kiosk";
        else
            option = "-k";
    }
    log_printf(3, 1, "", "BannerBrowserGotoURL lumicaster remote '%s'.", url.c_str());
    start(browser_line(option, url));
}

size_t write_body(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

}  // namespace

void BannerBrowserGotoURL(const char* url_text, const char*, int remote, int kiosk,
                          int option_letter) {
    const std::string url = url_text ? url_text : "";
    const std::string kiosk_option = kiosk ? "-kiosk" : "";
    if (banner_ignore_browser) {
        log_printf(3, 1, "", "BannerBrowserGotoURL ignore browser '%s'.", url.c_str());
        return;
    }
    std::string server, address;
    if (!page_server(server)) return;
    if (!page_address(url, server, address)) {
        log_printf(3, 1, "", "BannerBrowserGotoURL refused address '%s'.", url.c_str());
        return;
    }
    const std::string path = kiosk_browser_program;
    if (remote == 0)
        goto_own_display(path, address);
    else if (option_letter != 'Y' && !lumicaster_present())
        goto_remote_screen(kiosk_option, address);
    else
        goto_media_player(path, option_letter, address);
}

void BannerKioskProcess(int pid, int mode, int force) {
    const std::string uid = std::to_string(::getuid());
    const std::vector<std::string> kill = {"/usr/bin/pkill", "-KILL", "-U", uid, "-x",
                                           "electron-kiosk"};
    if (force) start(kill);
    if (mode == 3 && g_kiosk_pid) {
        start(kill);
        g_kiosk_pid = 0;
    }
    if (mode == 0) g_kiosk_pid = pid;
}

int BannerKioskProcessRemembered() {
    return g_kiosk_pid;
}

void BannerRecordKioskURL(const char* command_line) {
    const char* at = command_line ? std::strstr(command_line, "/usr/bin/electron-kiosk ") : nullptr;
    if (!at) return;
    std::string rest = at + std::strlen("/usr/bin/electron-kiosk ");
    rest.erase(0, rest.find_first_not_of(' '));
    std::string url;
    if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
        const size_t end = rest.find(rest[0], 1);
        url = rest.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    } else {
        url = rest.substr(0, rest.find(' '));
    }
    BannerRecordKioskProgramURL("/usr/bin/electron-kiosk", url.c_str());
}

void BannerRecordKioskProgramURL(const char* program, const char* url) {
    const char* name = program ? std::strrchr(program, '/') : nullptr;
    if (!name || std::strcmp(name, "/electron-kiosk") != 0 || !url) return;
    std::error_code ec;
    std::filesystem::create_directories(platform::rooted("/home/tollgar/log"), ec);
    banner_write_file_nofollow("/home/tollgar/log/electron_kiosk_current_url.txt", url, 0644);
    BannerWritePlayerFile("current_url.txt", url);
}

void BannerSetPlayerRestart(const char* player, long start_time, long offset) {
    g_restart = {true, player ? player : "", start_time, offset};
}

void BannerWritePlayerRestartTime() {
    if (!g_restart.pending || g_restart.player.empty()) return;
    const long seconds = long(platform::clock_time()) - g_restart.start + g_restart.offset;
    BannerWritePlayerFile(("totem." + g_restart.player + ".restart.time").c_str(),
                          std::to_string(seconds));
    g_restart.pending = false;
    g_restart.offset = 0;
}

void BannerKillPlayerPrograms() {
    // "gst-launch-1.0" is the name the GStreamer player this system starts
    // (players.cpp) runs under: the bare "gst-launch" is never it, and a
    // video left playing stood over the next alert's.
    static constexpr const char* kPlayers[] = {
        "wmplayer",  "iexplore", "firefox",    "chrome",        "pptview",
        "vncviewer", "stplayer", "gst-launch", "gst-launch-1.0"};
    const std::string uid = std::to_string(::getuid());
    for (const char* name : kPlayers) {
        if (std::strcmp(name, "iexplore") == 0 && !contains_nocase(kiosk_browser_program, name))
            continue;
        // Only this user's players: another user's of the same name are not
        // ours to end, nor to wait for.
        if (!platform::process_running(name, ::getuid())) continue;
        start({"/usr/bin/pkill", "-KILL", "-U", uid, "-x", name});
        TimeoutSetTimeout(4);
        while (platform::process_running(name, ::getuid()) && !TimeoutHasExpired())
            process_sleep_ms(1100);
    }
}

void BannerPlayerVolumeOption(char* command_line, const _hardware* device) {
    if (!command_line || !device || device->display_model < 1 || device->display_model > 9) return;
    char* at = std::strstr(command_line, "-af volume=+20db");
    if (at) std::memmove(at, at + 16, std::strlen(at + 16) + 1);
}

bool BannerMediaPlayerRow(int media_kind, MediaPlayerRow* row) {
    if (!row || media_kind < 0 || media_kind > media_kinds::last_player_row) return false;
    *row = MediaPlayerRow{};
    auto put = [&](const char* program, const char* options) {
        std::snprintf(row->program, sizeof row->program, "%s", program);
        std::snprintf(row->options, sizeof row->options, "%s", options);
    };
    if (media_kinds::plays_in_browser(media_kind))
        put(kiosk_browser_program, "");
    else if (media_kinds::plays_in_external_player(media_kind))
        put(external_player_path,
            media_kinds::is_video_file(media_kind) ? external_player_options : "");
    else if (media_kind == media_kinds::presentation)
        put(presentation_viewer_path, presentation_viewer_options);
    else if (media_kind == media_kinds::remote_screen)
        put(vnc_viewer_path, vnc_viewer_options);
    // 0, 1, 17 start nothing; 22 is a Windows program this system lacks.
    return true;
}

bool BannerDownloadFile(const char* url, const char* path, int limit_ms) {
    if (!url || !path) return false;
    const std::string target = platform::rooted(path);
    const std::string folder = std::filesystem::path(target).parent_path().string();
    std::string temp = folder + "/.download.XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    CURL* curl = curl_easy_init();
    long status = 0;
    CURLcode rc = CURLE_FAILED_INIT;
    if (curl) {
        curl_easy_setopt(curl, CURLOPT_URL, url);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(limit_ms));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_body);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        rc = CURLcode(banner_curl_perform(curl));
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
    }
    const bool closed = std::fclose(file) == 0;
    if (rc != CURLE_OK || status < 200 || status > 299 || !closed ||
        ::rename(temp.c_str(), target.c_str()) != 0) {
        if (rc != CURLE_OK) log_printf(3, 1, "", "Download error '%s'", curl_easy_strerror(rc));
        ::unlink(temp.c_str());
        if (rc == CURLE_ABORTED_BY_CALLBACK) banner_stop_came();
        return false;
    }
    ::chmod(target.c_str(), 0644);
    return true;
}

void kiosk_browser_reset() {
    g_kiosk_pid = 0;
    g_restart = Restart{};
}
