// Browser-sign pages and the kiosk browser choice (see browser_sign.h).
//
// Pages are written whole to their files under the root; a page that
// cannot be opened is skipped (the message page logs it, delivers nothing,
// answers a failure and reports its device in trouble). The kiosk candidates that the system once found at fixed
// program paths come from configuration keys, tried in the same order.
#include "drivers/signs/browser_sign.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

#include "database/records/wtc_record.h"
#include "database/tables/core/table_services.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "devices/type_predicates.h"
#include "drivers/signs/sign_driver_support.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/sign/engine_services.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/text/sign_buffers.h"
#include "engine/text/text_macros.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/text.h"
#include "messages/hyperlinks.h"
#include "messages/media_records.h"
#include "platform/paths.h"

char kiosk_browser_program[200];
char kiosk_browser_options[400];
char kiosk_launch_program[200];
char kiosk_launch_options[400];
int kiosk_browser_electron, kiosk_browser_chrome, kiosk_browser_edge;

namespace {

constexpr const char* kSignFolder = "browser_signs";
// The character set of a page's text: the records' own.
constexpr const char* kCharsetMeta = "<META charset='windows-1252'>";
constexpr const char* kChromeOptions =
    " --incognito --kiosk --disable-restore-session-state --test-type "
    "--autoplay-policy=no-user-gesture-required --no-user-gesture-required ";

int g_redirect = 0;

long file_size(const std::string& native) {
    struct stat st{};
    return ::stat(native.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// A program named by a configuration key, present when its file has bytes.
std::string program_of(const char* key) {
    char value[200] = {};
    if (config_get_key(nullptr, key, value, sizeof value) != 0 || !value[0]) return "";
    return file_size(value) > 0 ? value : "";
}

// A skip marker (its key, else the default path below the root) exists.
bool skipped(const char* key, const char* default_path) {
    char value[200] = {};
    const std::string path = config_get_key(nullptr, key, value, sizeof value) == 0 && value[0]
                                 ? std::string(value)
                                 : platform::rooted(default_path);
    return file_size(path) >= 0;
}

void set(char* field, size_t size, const std::string& text) {
    std::snprintf(field, size, "%s", text.c_str());
}

void both_programs(const std::string& program) {
    set(kiosk_browser_program, sizeof kiosk_browser_program, program);
    set(kiosk_launch_program, sizeof kiosk_launch_program, program);
}

void both_options(const std::string& options) {
    set(kiosk_browser_options, sizeof kiosk_browser_options, options);
    set(kiosk_launch_options, sizeof kiosk_launch_options, options);
}

// The options key's value and a blank appended to both option texts.
void add_options(const char* key) {
    char value[300] = {};
    if (config_get_key(nullptr, key, value, sizeof value) != 0) return;
    const std::string more = std::string(value) + " ";
    both_options(std::string(kiosk_browser_options) + more);
    set(kiosk_launch_options, sizeof kiosk_launch_options, std::string(kiosk_browser_options));
}

void initial_texts() {
    kiosk_browser_program[0] = 0;
    set(kiosk_browser_options, sizeof kiosk_browser_options, "-kiosk ");
    set(kiosk_launch_program, sizeof kiosk_launch_program,
        "C:\\Program Files\\Internet Explorer\\iexplore.exe");
    set(kiosk_launch_options, sizeof kiosk_launch_options, "-k");
    kiosk_browser_electron = kiosk_browser_chrome = kiosk_browser_edge = 0;
}

bool write_file(const std::string& rooted_path, const std::string& content) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(rooted_path).parent_path(), ec);
    std::ofstream out(rooted_path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << content;
    return bool(out);
}

// The server's address as the device's node reaches it.
std::string server_address(const _hardware* device) {
    char server[200] = {};
    const std::string node = device ? field_text(device->node_name, sizeof device->node_name) : "";
    BannerHyperlinkServerAddressForNode(node.c_str(), server, sizeof server);
    return server;
}

// The new-message flasher: the style sheet, and the script whose runTimer
// either blinks for a while (message pages) or for ever (the stand-alone page).
std::string flasher_head(bool forever) {
    std::string h =
        "<STYLE type=\"text/css\">\n"
        "#message {position:relative; z-index:1;}\n"
        "#newmsgflasher {z-index:2; width:98%; height:98%; position:absolute; "
        "visibility:hidden;}\n"
        "#newmsgflasher #alarmText {width:100%; font-size:100pt; font-weight:bold; "
        "text-align:center; position:absolute; top:50%; line-height:1.25em; margin-top:-1.25em; "
        "font-family:Arial,Helvetica,Sans-Serif;}\n"
        "</STYLE>\n"
        "<SCRIPT type=\"text/javascript\" language=\"JavaScript\">\n"
        "var aBackColor = \"rgb(255, 255, 255)\";\nvar aTextColor = \"rgb(0, 0, 0)\";\n"
        "var bBackColor = \"rgb(0, 0, 0)\";\nvar bTextColor = \"rgb(255, 255, 255)\";\n"
        "var launched = false;\n";
    if (!forever) h += "var blinkDuration = 20;\nvar seconds = blinkDuration;\n";
    h += "function layer() { return document.getElementById('newmsgflasher'); }\n"
         "function flashToStateA() { layer().style.backgroundColor = aBackColor; "
         "layer().style.color = aTextColor; }\n"
         "function flashToStateB() { layer().style.backgroundColor = bBackColor; "
         "layer().style.color = bTextColor; }\n"
         "function toggleFlashInversion() { if (layer().style.backgroundColor == aBackColor) "
         "flashToStateB(); else flashToStateA(); }\n"
         "function alertLayerVisible() { layer().style.visibility = 'visible'; }\n"
         "function alertLayerHidden() { layer().style.visibility = 'hidden'; }\n"
         "function toggleFlashVisibility() { if (layer().style.visibility == 'visible') "
         "alertLayerHidden(); else alertLayerVisible(); }\n";
    if (forever)
        h += "function runTimer() { toggleFlashInversion(); setTimeout('runTimer();', 1000); }\n";
    else
        h += "function runTimer() {\n  seconds = seconds - 1;\n"
             "  if (seconds < 20) toggleFlashInversion();\n"
             "  if (seconds % 5 == 0) toggleFlashVisibility();\n"
             "  if (seconds <= -6) alertLayerHidden();\n"
             "  if (seconds >= -5) setTimeout('runTimer();', 1000);\n}\n";
    h += "function launcher() { if (launched) return; launched = true; flashToStateA(); "
         "alertLayerVisible(); setTimeout('runTimer();', 1000); }\n"
         "</SCRIPT>\n";
    return h;
}

constexpr const char* kFlasherBody1 =
    "<DIV id=\"newmsgflasher\"><SPAN id=\"alarmText\">NEW<BR />MESSAGE</SPAN></DIV>\n";
constexpr const char* kFlasherBody2 =
    "<SCRIPT type=\"text/javascript\" language=\"JavaScript\">launcher();</SCRIPT>\n";
constexpr const char* kFocusScript =
    "<SCRIPT type=\"text/javascript\">setTimeout('self.focus();', 2000);\n</SCRIPT>";

}  // namespace

std::string html_escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string url_component_escape(const std::string& text) {
    return url_escape(text, UrlKeep::path);
}

std::string script_string_escape(const std::string& text) {
    std::string out;
    char b[8];
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::strchr(" -._~!$*+,;=:@/?#%", c)) {
            out += char(c);
        } else {
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        }
    }
    return out;
}

int BannerChooseKioskBrowser() {
    initial_texts();
    std::string p;
    if (!(p = program_of("KIOSK_ELECTRON_PROGRAM")).empty() ||
        !(p = program_of("KIOSK_ELECTRON_PROGRAM_X86")).empty()) {
        both_programs(p);
        both_options("");
        kiosk_browser_electron = 1;
        add_options("ELECTRON_KIOSK_OPTIONS");
    } else if (!(p = program_of("KIOSK_WEBKIT_PROGRAM")).empty()) {
        both_programs(p);
        both_options("");
        add_options("WEBKIT_OPTIONS");
    } else if (const std::string c32 = program_of("KIOSK_CHROME_PROGRAM_X86"),
               c64 = program_of("KIOSK_CHROME_PROGRAM");
               (!c32.empty() || !c64.empty()) &&
               !skipped("KIOSK_SKIP_CHROME", "/etc/tollgar/skip_chrome")) {
        kiosk_browser_chrome = 1;
        both_programs(!c32.empty() ? c32 : c64);
        both_options(kChromeOptions);
        add_options("CHROME_OPTIONS");
    } else if (!(p = program_of("KIOSK_EDGE_PROGRAM")).empty() &&
               !skipped("KIOSK_SKIP_EDGE", "/etc/tollgar/skip_msedge")) {
        kiosk_browser_edge = 1;
        both_programs(p);
        set(kiosk_launch_options, sizeof kiosk_launch_options, kChromeOptions);
        if (file_size(platform::rooted("/etc/tollgar/skip_msedge_kiosk")) > 0) both_options("");
    } else if (!(p = program_of("KIOSK_MOZILLA_PROGRAM")).empty()) {
        both_programs(p);
    } else {
        set(kiosk_browser_program, sizeof kiosk_browser_program, "/usr/bin/firefox");
        if (file_size(platform::rooted("/etc/tollgar/skip_firefox_kiosk")) > 0)
            kiosk_browser_options[0] = 0;
    }
    return 0;
}

namespace {

// The devices whose page could not be written, reported in trouble for it.
std::set<long>& pages_failed() {
    static std::set<long> devices;
    return devices;
}

// A page that could not be written: the device shows nothing of the message,
// so it is reported in trouble (its system alert) rather than counted as
// showing it. -1, the writer's answer.
int page_not_written(_hardware* device, const std::string& what) {
    log_printf(3, 1, "", "BrowserSignCreateHTML() error for %s", what.c_str());
    if (device && device->record_number > 0) {
        HardwareReportSystemAlerts(device);
        pages_failed().insert(device->record_number);
    }
    return -1;
}

// A page written and its address sent: the trouble of a page that failed
// before is over. Only that trouble is cleared here: an alert of another
// cause (the node's own, the record's) is not this writer's to clear.
void page_written(_hardware* device) {
    if (device && pages_failed().erase(device->record_number)) HardwareClearSystemAlert(device);
}

}  // namespace

int BrowserSignCreateHTML(_hardware* device, const BrowserSignPage& page, const char* company,
                          int sequence, std::string* path_out) {
    const std::string name = company && *company ? company : "";
    if (!name.empty() && !platform::safe_file_name(name)) return page_not_written(device, name);
    const std::string prefix = name.empty() ? "" : "/" + name;
    char page_name[200];
    std::snprintf(page_name, sizeof page_name, "%s/BROWSER_SIGN_%ld.%d.html", prefix.c_str(),
                  long(device->record_number), int(device->send_counter));
    const std::string scheme = BannerHyperlinkScheme();
    const std::string server = server_address(device);
    const std::string address =
        scheme + "//" + server + "/~tollgar/" + kSignFolder + page_name;
    const std::string path =
        std::string("/home/tollgar/public_html/") + kSignFolder + "/" + page_name;
    if (path_out) *path_out = path;

    const std::string media = page.media_path.substr(page.media_path.rfind('/') + 1);
    const std::string image_url = scheme + "//" + server + "/~tollgar/multimedia" + prefix + "/" +
                                  url_component_escape(media);
    const char* align = BannerHTMLAlignment(page.alignment);
    const char* text_colour = BannerHTMLColorSpan(nullptr, page.text_color, 0);
    const char* back = system_color_name(page.background);
    const std::string background = html_escape(back && *back ? back : "black");
    const std::string text = html_escape(page.text.substr(0, 400));
    const int font = BannerClampFontSize(page.font_size);
    char rule[600];
    std::ostringstream out;
    const bool picture = page.media_kind == 15 || page.media_kind == 16;
    if (picture) {
        out << "<HTML>";
        if (page.flasher) out << flasher_head(false);
        // The text's bytes are the records' Windows-1252.
        out << "<HEAD>" << kCharsetMeta << "\t<STYLE>"
            << "\thtml,body { height: 100%; } ";
        std::snprintf(rule, sizeof rule,
                      "\tbody { margin: 0; background-color: %s; color: white; display: flex; "
                      "flex-direction: column; justify-content: space-between; } ",
                      background.c_str());
        out << rule;
        // A text message has no picture: its page asks for none (the
        // address of the pictures' folder is no picture).
        if (media.empty())
            std::snprintf(rule, sizeof rule,
                          "\t#big-image { flex-basis: 100px; flex-shrink: 0; flex-grow: 1; } ");
        else
            std::snprintf(rule, sizeof rule,
                          "\t#big-image { background-image: url('%s'); background-size: contain; "
                          "background-position: %s; background-repeat: no-repeat; "
                          "flex-basis: 100px; flex-shrink: 0; flex-grow: 1; } ",
                          image_url.c_str(), align);
        out << rule;
        if (page.display_mode == 16) {
            std::snprintf(rule, sizeof rule,
                          "\t#big-text { color: %s; font-size: %dpt; font-family: "
                          "Arial,Helvetica; text-align: %s; } ",
                          text_colour, font, align);
            out << rule;
        }
        out << "\t</STYLE>" << "</HEAD>" << "<BODY>" << "<DIV id='big-image'></DIV>";
        if (page.display_mode == 16) out << "<DIV id='big-text'>" << text << "</DIV>";
        if (page.flasher) out << kFlasherBody1 << kFlasherBody2;
        out << kFocusScript << "</BODY>" << "</HTML>";
    } else if (page.display_mode == 4) {
        out << "<HTML>\n<HEAD>\n"
            << kCharsetMeta << "\n\t<STYLE>\n\thtml,body { height: 100%; } \n";
        std::snprintf(rule, sizeof rule,
                      "\tbody { margin: 0; background-color: %s; color: white; display: flex; "
                      "flex-direction: column; justify-content: space-between; } \n",
                      background.c_str());
        out << rule;
        std::snprintf(rule, sizeof rule,
                      "\t#big-text { color: %s; font-size: %dpt; font-family: Arial,Helvetica; "
                      "text-align: %s; } \n",
                      text_colour, font, align);
        out << rule << "\t</STYLE>\n</HEAD>\n<BODY>\n<DIV id='big-image'></DIV>\n";
        out << "\t<VIDEO width='100%' height='100%' src='" << image_url
            << "' autoplay playsinline loop='loop' ></VIDEO> \n";
        const char* where = page.position == 1   ? "position: fixed; top: 50%; "
                            : page.position == 3 ? "position: absolute; top: 0; "
                            : page.position == 2 ? "position: absolute; bottom: 0;"
                                                 : "";
        out << "<DIV style='" << where << " z-index: 10; width: 100%; background-color: "
            << background << ";' id='big-text'>" << text << "</DIV>\n";
        out << kFocusScript << "</BODY>\n</HTML>\n";
    }
    // Any other video page stays empty; its address is delivered all the same.
    if (!write_file(platform::rooted(path), out.str())) return page_not_written(device, path);
    engine_services().send_to_banner_node(device, address.c_str(), sequence, kDeliverMessage);
    page_written(device);
    return 0;
}

int BrowserSignCreateMessagePage(_hardware* device, int slot) {
    if (!device) return 0;
    BrowserSignPage page;
    if (const _bann* b = db_bann_record()) {
        const int display_code = b->dbn_display_code;
        const bool media = display_code == 4 || display_code == 15 || display_code == 16;
        // A text message takes the picture page's text form (display mode 16).
        page.media_kind = media ? display_code : 16;
        page.display_mode = media ? display_code : 16;
        if (media && BannerFindMediaRecord(b->dbn_source_record, "") > 0)
            page.media_path = banner_media_path();
        const unsigned char colour = b->dbn_text2[0];  // the colour line's first letter
        if (std::isupper(colour)) page.text_color = char(colour);
        if (const int size = b->dbn_opt_1152[2]; size > 0) page.font_size = size;
        const int position = b->dbn_opt_1436[1];
        if (position >= 1 && position <= 3) page.position = position;
    }
    std::vector<char> text(401, '\0');
    std::snprintf(text.data(), text.size(), "%s", sign_text_buffers().plain);
    banner_decode_message_macros(text.data(), int(text.size()));
    page.text = text.data();
    return BrowserSignCreateHTML(device, page, TimeShareGetName(), slot);
}

void BrowserSignCreateNewMessageFlash() {
    const std::string page = "<HTML>\n<HEAD>\n" + flasher_head(true) +
                             "</HEAD>\n<BODY bgcolor=\"black\" onload=\"CheckDocumentScroll();\">\n" +
                             kFlasherBody1 + kFlasherBody2 + "</BODY>\n</HTML>\n";
    write_file(platform::rooted(std::string("/home/tollgar/public_html/") + kSignFolder +
                                "/new_message_flash.html"),
               page);
}

void BrowserSignCreateRedirectPage(const char* address) {
    const int number = g_redirect = (g_redirect + 1) % 32;
    char home[200] = {};
    config_get_home(home, sizeof home);
    const std::string path = std::string(home) + "/web" + std::to_string(number) + ".htm";
    const std::string target = script_string_escape(address ? address : "");
    const std::string page =
        "<HTML>\n<BODY style='margin: ; ' onload=\"self.location='" + target + "'\" >\n<FORM>\n"
        "<SCRIPT type=\"text/javascript\">\n"
        "if(navigator.userAgent.indexOf('Gecko') > 0) {\n"
        "\ttry { netscape.security.PrivilegeManager.enablePrivilege('UniversalXPConnect'); } "
        "catch (e) {}\n"
        "\tvar mainWindow = window.top;\n"
        "\tif (mainWindow.BrowserFullScreen) mainWindow.BrowserFullScreen();\n}\n"
        "</SCRIPT>\n</FORM>\n</BODY>\n</HTML>\n";
    if (!write_file(path, page)) return;
    if (_wtc* w = db_wtc_record())
        std::snprintf(w->dwc_msg_buffer, sizeof w->dwc_msg_buffer, "%s", path.c_str());
}

bool LumicasterTickerOnNode(const char* node_name, int flag) {
    if (!node_name) return false;
    std::string node = node_name;
    while (!node.empty() && node.back() == ' ') node.pop_back();
    for (const _hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (d->kind != kinds::lumicaster_ticker || d->decommissioned) continue;
        std::string owner(d->node_name, strnlen(d->node_name, sizeof d->node_name));
        while (!owner.empty() && owner.back() == ' ') owner.pop_back();
        if (owner == node && (d->device_address > 0 || flag)) return true;
    }
    return false;
}

void BrowserSignCreateTickerFrame(_hardware* device, int, char* text, int size) {
    if (!device || !text || size < 1 || !LumicasterTickerOnNode(device->node_name, 0)) return;
    std::string lower = text;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string prefix =
        lower.find("http://") != std::string::npos ? "" : std::string(BannerHyperlinkScheme()) + "//";
    const std::string frame_path = "/tmp/Lumicaster/ticker_frame.html";
    const std::string black_path = "/tmp/Lumicaster/form_black.html";
    const std::string frame =
        "<HTML>\n<IFRAME frameborder=0 style='height: 40px; border: 0px;'></IFRAME>\n"
        "<IFRAME frameborder=0 src='file://" + black_path + "'></IFRAME>\n"
        "<IFRAME frameborder=0 src='" + html_escape(prefix + text) + "'></IFRAME>\n</HTML>\n";
    const std::string black =
        "<HTML>\n<BODY marginheight=0 bgcolor=\"black\">\n<FORM>&nbsp;</FORM>\n</BODY>\n</HTML>\n";
    if (!write_file(platform::rooted(frame_path), frame) ||
        !write_file(platform::rooted(black_path), black))
        return;
    std::snprintf(text, size_t(size), "file://%s", frame_path.c_str());
}

namespace {

// The screen layouts: rows of cells; a cell of weight 2 holds two frames
// stacked in it.
struct ScreenLayout {
    const char* name;
    int rows, columns;
    bool last_cell_split;
};
constexpr ScreenLayout kScreenLayouts[] = {
    {"1X1", 1, 1, false}, {"1X2", 1, 2, false}, {"1X2_2", 1, 2, true}, {"1X3", 1, 3, false},
    {"2X1", 2, 1, false}, {"2X2", 2, 2, false}, {"2X3", 2, 3, false},
};

std::string screen_frame(int number, const std::string& start) {
    char id[32];
    std::snprintf(id, sizeof id, "frame_%d", number);
    if (banner_config.use_webview)
        return std::string("<WEBVIEW id='") + id + "' style='height: 100%;' src='" + start +
               "' scrolling='no' ></WEBVIEW>";
    return std::string("<IFRAME id='") + id + "' style='border: 0;' src='" + start +
           "' width='100%' height='100%' scrolling='no'></IFRAME>";
}

}  // namespace

void BrowserSignCreateScreenTemplate(_hardware* device, const char* server, int layout,
                                     int spacing, char* output, int size) {
    if (output && size > 0) output[0] = 0;
    if (!device || layout < 1 || layout > int(std::size(kScreenLayouts))) return;
    const ScreenLayout& shape = kScreenLayouts[layout - 1];
    const std::string company = TimeShareGetName() ? TimeShareGetName() : "";
    if (!company.empty() && !platform::safe_file_name(company)) return;
    const std::string folder = company.empty() ? "" : company + "/";
    char stem[200];
    std::snprintf(stem, sizeof stem, "screen_template.%ld.%s.%d", long(device->record_number),
                  shape.name, int(device->send_counter));
    const std::string path = std::string("/home/tollgar/public_html/") + kSignFolder + "/" +
                             folder + stem + ".html";
    const std::string site =
        BannerHyperlinkScheme() + std::string("//") + (server ? server : "") + "/~tollgar/";
    const std::string start = html_escape(site + "pages/no_message.htm");

    std::ostringstream out;
    out << "<HTML>\n<HEAD>\n<SCRIPT type=\"text/javascript\">\n"
        << "var frameBase = '"
        << script_string_escape(site + kSignFolder + "/" + folder + stem + ".frame_") << "';\n"
        << "var frameLast = [];\n"
        << "function MonitorFrames() {\n"
        << "\tvar n = 1;\n"
        << "\twhile (document.getElementById('frame_' + n)) {\n"
        << "\t\t(function(i) {\n"
        << "\t\t\tvar r = new XMLHttpRequest();\n"
        << "\t\t\tr.onreadystatechange = function() {\n"
        << "\t\t\t\tif (r.readyState != 4 || r.status != 200) return;\n"
        << "\t\t\t\tvar a = r.responseText.trim();\n"
        << "\t\t\t\tif (a.length > 0 && a != frameLast[i]) { frameLast[i] = a; "
           "document.getElementById('frame_' + i).src = a; }\n"
        << "\t\t\t};\n"
        << "\t\t\tr.open('GET', frameBase + i + '.txt?' + new Date().getTime(), true);\n"
        << "\t\t\tr.send();\n"
        << "\t\t})(n);\n"
        << "\t\tn++;\n"
        << "\t}\n"
        << "\tsetTimeout(MonitorFrames, 2000);\n"
        << "}\n"
        << "</SCRIPT>\n</HEAD>\n"
        << "<BODY style='margin: 0; height: 100%;' onload='MonitorFrames();'>\n"
        << "<TABLE width='100%' height='100%' cellpadding='0' cellspacing='" << spacing << "'>\n";
    int frame = 0;
    for (int row = 0; row < shape.rows; ++row) {
        out << "<TR>\n";
        for (int column = 0; column < shape.columns; ++column) {
            out << "<TD>";
            if (shape.last_cell_split && column == shape.columns - 1) {
                out << "<TABLE width='100%' height='100%' cellpadding='0' cellspacing='"
                    << spacing << "'>";
                out << "<TR><TD>" << screen_frame(++frame, start) << "</TD></TR>";
                out << "<TR><TD>" << screen_frame(++frame, start) << "</TD></TR></TABLE>";
            } else {
                out << screen_frame(++frame, start);
            }
            out << "</TD>\n";
        }
        out << "</TR>\n";
    }
    out << "</TABLE>\n</BODY>\n</HTML>\n";
    if (!write_file(platform::rooted(path), out.str())) return;
    if (output && size > 0) std::snprintf(output, size_t(size), "%s", path.c_str());
}

int BrowserSignFormatMessage(_hardware*, const char* text, int, int flags, char* output,
                             char* field) {
    if (field) field[0] = 0;
    if (!text || !output || (flags & kDeliverSequence)) return 0;
    std::string t = text;
    std::string lower = t.substr(0, 8);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    const bool address = lower.rfind("http:", 0) == 0 || lower.rfind("https:", 0) == 0 ||
                         lower.rfind("file:", 0) == 0;
    if (!address || t.size() > 199) return 0;
    std::snprintf(output, 200, "%s", t.c_str());
    return 1;
}

int BrowserSignPrepareMedia() {
    return 0;
}
void BrowserSignCreateMenuPage(_hardware*, const char*, int) {}
int BrowserSignNoOp() {
    return 0;
}

void browser_sign_reset() {
    g_redirect = 0;
    initial_texts();
}

// Through the driver table, as the node's other callers reach the page writer.
void browser_sign_show(_hardware* device, int slot, int, int) {
    device_drivers().browser_sign_create_html(device, slot);
}

void signage_platform_show(_hardware* device, int slot, int flags, int) {
    const char* text = sign_text_buffers().plain;
    if (text[0])
        engine_services().send_to_banner_node(device, text, slot, flags);
    else
        device_drivers().browser_sign_create_html(device, slot);
}

// --- The rows -----------------------------------------------------------------

constexpr SignFamily signage_platform_family{.is = TypeIsSignagePlatform,
                                             .show = signage_platform_show};

constexpr SignFamily browser_sign_family = [] {
    SignFamily row = text_sign_row(TypeIsBrowserSign);
    row.show = browser_sign_show;
    return row;
}();
