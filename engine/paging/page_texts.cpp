// Page, media and hyperlink texts of a message (see page_texts.h).
//
// What a media kind gives is one row of a table; the rows that need more
// than a text (a program to make the page, a file to read) have a routine
// of their own. Every text is bounded by its buffer.
#include "engine/paging/page_texts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/tables/messages/bann.h"
#include "database/tables/messages/bann_text.h"
#include "database/tables/system/wtc.h"
#include "engine/hardware/device_lookups.h"
#include "engine/state/engine_clock.h"
#include "engine/text/sign_buffers.h"
#include "engine/text/text_macros.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "foundation/text.h"
#include "foundation/timeouts.h"
#include "messages/hyperlinks.h"
#include "messages/media_records.h"
#include "messages/message_lookups.h"
#include "messages/message_options.h"
#include "messages/variable_arrays.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

// White space as the page texts' fields may end or start with it.
constexpr std::string_view kWhite = " \t\r\n";

char g_media_text[SIGN_TEXT_SIZE] = "";

constexpr int kHyperlinkSize = 1000;
char g_hyperlink[kHyperlinkSize] = "";
int g_webmedia_page = 0;
int g_locations_page = 0;
int g_last_locations_page = 0;

std::string server_address() {
    char address[101] = "";
    BannerHyperlinkServerAddress(address, int(sizeof address));
    return address;
}

void set_media(const std::string& text) {
    sign_text_set(banner_media_text(), text.c_str());
}

bool file_exists(const char* path) {
    struct stat st {};
    return stat(platform::rooted(path).c_str(), &st) == 0;
}

// The message record whose media record names the media file; the media
// record is then current and its path in banner_media_path().
long media_record() {
    const _bann* b = db_bann_record();
    if (!b) return 0;
    const std::string name = trimmed(field_text(b->dbn_name, sizeof b->dbn_name, kWhite), kWhite);
    if (sign_text_prepared) return BannerFindMediaRecord(db_bann_getcur(), name.c_str());
    if (trimmed(field_text(b->dbn_directory, sizeof b->dbn_directory, kWhite), kWhite) != "SCHEDULE MANAGER")
        return BannerFindMediaRecord(b->dbn_source_record, name.c_str());
    if (const long m = BannerFindMediaRecord(b->dbn_source_record, name.c_str()); m > 0) return m;
    // The schedule manager's own system message carries the media; the
    // message record and its currency are given back after the look-up.
    const _bann kept = *b;
    const int current = db_bann_getcur();
    long source = current;
    if (BannerFindMessage("SYSTEM.DEFAULT", "LF", "SCHEDULE MANAGER") > 0)
        source = db_bann_getcur();
    if (current > 0) db_bann_setcur(current);
    *db_bann_record() = kept;
    return BannerFindMediaRecord(source, name.c_str());
}

// "hyperlink" option text (trimmed) with the company, when it has text.
bool option_hyperlink() {
    char option[kHyperlinkSize] = "";
    banner_message_option_text("hyperlink", option, int(sizeof option));
    const std::string link = trimmed(field_text(option, sizeof option, kWhite), kWhite);
    if (link.empty()) return false;
    std::snprintf(g_hyperlink, sizeof g_hyperlink, "%s?qrv-company=%s", link.c_str(),
                  TimeShareGetName());
    return true;
}

void survey_page() {
    if (option_hyperlink()) return;
    const char* page = file_exists("/home/tollgar/public_html/pages/daily_survey_local.htm")
                           ? "daily_survey_local.htm"
                           : "daily_survey.htm";
    std::snprintf(g_hyperlink, sizeof g_hyperlink, "%s//%s/~tollgar/pages/%s?qrv-company=%s",
                  BannerHyperlinkScheme(), server_address().c_str(), page, TimeShareGetName());
}

void social_distance_page() {
    if (option_hyperlink()) return;
    const char* v = VariableArrayValue(launch_variables(), "#SonitorLocationTitle");
    char location[301] = "";
    string_url_escape(trimmed(field_text(v ? v : "", 100, kWhite), kWhite).c_str(), location, int(sizeof location));
    const char* page = file_exists("/home/tollgar/public_html/pages/social_distance_local.htm")
                           ? "social_distance_local.htm"
                           : "social_distance.htm";
    std::snprintf(
        g_hyperlink, sizeof g_hyperlink, "%s//%s/~tollgar/pages/%s?qrv-company=%s&qrv-location=%s",
        BannerHyperlinkScheme(), server_address().c_str(), page, TimeShareGetName(), location);
}

// The web-media page: made by tgwebmedia.sh from the media file's URL.
void web_media_page() {
    const int n = g_webmedia_page;
    char page_file[300], url[600], media_url[600];
    std::snprintf(page_file, sizeof page_file,
                  "/home/tollgar/public_html/browser_signs/webmedia%s.%d.html",
                  TimeShareGetDotName(), n);
    std::snprintf(url, sizeof url, "%s//%s/~tollgar/browser_signs/webmedia%s.%d.html",
                  BannerHyperlinkScheme(), server_address().c_str(), TimeShareGetDotName(), n);
    set_media(url);
    if (++g_webmedia_page > 50) g_webmedia_page = 0;
    const std::string path = banner_media_path();
    const size_t slash = path.find_last_of('/');
    std::snprintf(media_url, sizeof media_url, "%s//%s/~tollgar/multimedia/%s%s",
                  BannerHyperlinkScheme(), server_address().c_str(), TimeShareGetNameSlash(),
                  slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1);
    const std::string program = platform::rooted("/home/tollgar/bin/tgwebmedia.sh");
    const std::string rooted_page = platform::rooted(page_file);
    const char* argv[] = {program.c_str(), rooted_page.c_str(), media_url, nullptr};
    run_program(argv, 0);
    process_sleep_ms(200);
}

// A display input or power command: the number's word.
std::string command_word(const std::string& content) {
    static constexpr const char* kWords[] = {"RGB",     "DigitalHD", "HDMI1",    "HDMI2", "HDMI3",
                                             "HDMI4",   "HDMI5",     "HDMI6",    "HDMI7", "HDMI8",
                                             "poweron", "poweroff",  "Homepage", "Return"};
    const std::string t = trimmed(field_text(content.c_str(), content.size(), kWhite), kWhite);
    if (t.empty() || t.size() > 2) return content;
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c))) return content;
    const int n = std::atoi(t.c_str());
    return n <= 13 ? kWords[n] : content;
}

// The media file's content, its macros expanded and "//localhost" made the
// server's name.
void file_content(int kind) {
    std::vector<char> content(SIGN_TEXT_SIZE, '\0');
    if (SystemReadFile(content.data(), SIGN_TEXT_SIZE, banner_media_path()) < 0) content[0] = '\0';
    banner_decode_message_macros(content.data(), SIGN_TEXT_SIZE);
    BannerReplaceLocalhost(content.data(), SIGN_TEXT_SIZE);
    std::string text = content.data();
    if (kind == 26) text = command_word(text);
    set_media(text);
}

std::string html_text(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The campus locations page: made once per record in a pass by tgcgi, whose
// output becomes the page.
void locations_page() {
    const _bann* b = db_bann_record();
    if (!b) return;
    const long record = db_bann_getcur();
    const std::string node = trimmed(field_text(wtc_node_name, sizeof wtc_node_name, kWhite), kWhite);
    char url[600];
    auto page_url = [&](int n) {
        std::snprintf(url, sizeof url, "%s//%s/~tollgar/browser_signs/%slocations.%ld.%d.html",
                      BannerHyperlinkScheme(), node.c_str(), TimeShareGetNameSlash(), record, n);
        set_media(url);
    };
    if (BannerTrackRecordSet(1, record)) {
        page_url(g_last_locations_page);
        return;
    }
    BannerTrackRecordSet(0, record);
    if (g_locations_page > 30) g_locations_page = 0;
    char complete[200];
    std::snprintf(complete, sizeof complete, "/tmp/locations_complete%s.%d", TimeShareGetDotName(),
                  int(getpid()));
    ::unlink(platform::rooted(complete).c_str());
    char output[300];
    std::snprintf(output, sizeof output,
                  "/home/tollgar/public_html/browser_signs/%slocations.%ld.%d.html",
                  TimeShareGetNameSlash(), record, g_locations_page);

    std::vector<std::string> argv = {
        platform::rooted("/home/tollgar/bin/tgcgi"),
        "-msg_name_recno",
        std::to_string(record),
        "-msg_name_fromdb",
        trimmed(field_text(b->dbn_name, sizeof b->dbn_name, kWhite), kWhite),
        "-msg_directory_fromdb",
        trimmed(field_text(b->dbn_directory, sizeof b->dbn_directory, kWhite), kWhite),
        "-Orbiton_alert_status",
        std::to_string(
            std::isdigit(static_cast<unsigned char>(b->dbn_state[0])) ? b->dbn_state[0] - '0' : 0),
        "-Orbiton_dtsec",
        trimmed(field_text(banner_current_dtsec_text(), 12, kWhite), kWhite)};
    // The company option is "-company NAME " when a company is set.
    const std::string company = TimeShareGetCompanyOption();
    if (!company.empty()) {
        argv.push_back("-company");
        argv.push_back(trimmed(field_text(company.c_str() + std::min<size_t>(9, company.size()), 50, kWhite), kWhite));
    }
    argv.push_back("-Orbiton");
    argv.push_back(banner_media_text());
    // The whole text, its lines joined: the first line alone ends at its NUL.
    const std::string text = trimmed(bann_text_joined(b, BannText::message), kWhite);
    if (!text.empty()) {
        std::vector<char> expanded(401, '\0');
        string_copy_max(expanded.data(), text.c_str(), 401);
        banner_decode_message_macros(expanded.data(), 401);
        char span[700];
        std::snprintf(span, sizeof span,
                      "<SPAN style='font-family: Arial,Helvetica; font-size: %dpt'>%s</SPAN>",
                      int(b->dbn_opt_1152[2]), html_text(expanded.data()).c_str());
        argv.push_back("-Orbiton_text");
        argv.push_back(span);
    }
    platform::SpawnOptions options;
    options.stdout_path = platform::rooted(output);
    platform::spawn_process(argv, options);
    BannerWaitForFile(complete, 5);
    page_url(g_locations_page);
    g_last_locations_page = g_locations_page++;
}

void cgi_page(const char* query, bool with_owner) {
    const _bann* b = db_bann_record();
    char url[600];
    std::snprintf(url, sizeof url, "%s//%s/~tollgar/bin/tglist%s.cgi?%s%s", BannerHyperlinkScheme(),
                  server_address().c_str(), TimeShareGetDotName(), query,
                  with_owner && b ? trimmed(field_text(b->dbn_pin, sizeof b->dbn_pin, kWhite), kWhite).c_str() : "");
    set_media(url);
}

// Stage 0: the texts by media kind, then the page URLs.
void before_text() {
    banner_media_text()[0] = '\0';
    g_hyperlink[0] = '\0';
    const _bann* b = db_bann_record();
    if (!b) return;
    const int kind = b->dbn_display_code;
    switch (kind) {
        case 0:
        case 24:
            return;
        case 31:
            survey_page();
            return;
        case 32:
            social_distance_page();
            return;
        case 14:
        case 20:
        case 33:
        case 34:
            break;
        default: {
            if (media_record() <= 0) break;
            if (kind == 29) {
                web_media_page();
            } else if (kind == 30) {
                char url[600];
                std::snprintf(url, sizeof url,
                              "%s//%s/~tollgar/multimedia/%s%ld.ppturl.dir/index.html",
                              BannerHyperlinkScheme(), server_address().c_str(),
                              TimeShareGetNameSlash(), long(b->dbn_source_record));
                set_media(url);
            } else if (kind == 1 || kind == 7 || kind == 18 || kind == 19 || kind == 23 ||
                       kind == 26 || kind == 27 || kind == 28) {
                file_content(kind);
            } else {
                set_media(banner_media_path());
            }
        }
    }
    switch (kind) {
        case 23:
            locations_page();
            break;
        case 14:
            cgi_page("loadViewUserDirectory=", true);
            break;
        case 20:
            cgi_page("loadLumicasterMessageDir=", false);
            break;
        case 33:
            cgi_page("loadLumicasterOrbiton=", false);
            break;
        case 34:
            cgi_page("loadLumicasterQRVPivloHub=", false);
            break;
        default:
            break;
    }
}

// Replaces the first `key` value "auto" by the value (bounded).
void replace_auto(std::string& s, const std::string& key, const std::string& value) {
    const size_t at = s.find(key + "auto");
    if (at != std::string::npos) s.replace(at + key.size(), 4, value);
}

// Stage 1: the clock page's values from the message.
void after_text() {
    const _bann* b = db_bann_record();
    std::string s = banner_media_text();
    if (!b || b->dbn_display_code != 7 || s.find("clock.htm?") == std::string::npos) return;
    if (const size_t at = s.find("#wholemsg"); at != std::string::npos) {
        std::vector<char> escaped(SIGN_TEXT_SIZE, '\0');
        string_url_escape(sign_text_buffers().plain, escaped.data(), SIGN_TEXT_SIZE);
        s.replace(at, 9, escaped.data());
    }
    replace_auto(s, "MessageFontSize=", std::to_string(int(b->dbn_opt_1152[2])));
    const char* background = BannerHTMLColorSpan(nullptr, b->dbn_background, 0);
    // The colour letter of the text's first character.
    const char* foreground =
        BannerHTMLColorSpan(nullptr, static_cast<unsigned char>(b->dbn_text2[0]), 0);
    replace_auto(s, "MessageBGColor=", std::string(background ? background : "").substr(0, 9));
    replace_auto(s, "MessageFGColor=", std::string(foreground ? foreground : "").substr(0, 9));
    set_media(s);
}

}  // namespace

void banner_page_texts(int stage) {
    if (stage == 0)
        before_text();
    else
        after_text();
}

char* banner_media_text() {
    return g_media_text;
}

char* banner_hyperlink_buffer() {
    return g_hyperlink;
}

int BannerWaitForFile(const char* path, int seconds) {
    TimeoutSetTimeout(seconds);
    const std::string file = platform::rooted(path ? path : "");
    while (!TimeoutHasExpired()) {
        struct stat st {};
        if (stat(file.c_str(), &st) == 0 && st.st_size > 0) {
            ::unlink(file.c_str());
            return 1;
        }
        process_sleep_ms(200);
    }
    ::unlink(file.c_str());
    return 0;
}

void banner_page_texts_reset() {
    g_webmedia_page = g_locations_page = g_last_locations_page = 0;
    g_hyperlink[0] = '\0';
}
