// The engine's configuration switches (see banner_config.h): one function that
// reads them all, each key with its default, once per connection; and the
// ROUTE_LINE rules of the dial routes, read on first use.
//
// The routing rules are read from the configuration once (or again on
// request) and matched by prefix: a rule's pattern is digits followed by
// "X" places; its prefix is what comes before the first "X", and only a
// number exactly as long as the whole pattern is a full match. A number that
// no rule matches fully may use every route.
#include "engine/state/banner_config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/state/device_drivers.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "foundation/text.h"

BannerConfig banner_config;
int banner_debug_level = 0;
int banner_debug_count = 0;

namespace {

// The configuration file in use (\tollgar.cfg of the home directory or the -config file).
int get_int(const char* key, int default_value) {
    return config_get_int(nullptr, key, default_value);
}

// A text key: true when present, the value copied (bounded) into the field.
template <int N>
bool get_text(const char* key, char (&field)[N]) {
    char value[N] = {};
    if (config_get_key(nullptr, key, value, N) != 0) return false;
    string_copy_max(field, value, N);
    return true;
}

constexpr int kRuleCount = 50;
constexpr int kRuleSize = 100;
char route_rules[kRuleCount][kRuleSize];
int route_rules_loaded = -1;

void load_route_rules() {
    std::memset(route_rules, 0, sizeof route_rules);
    route_rules_loaded = 0;
    for (int occurrence = 0; occurrence < kRuleCount; ++occurrence) {
        char rule[kRuleSize] = {};
        if (config_read_key(nullptr, "ROUTE_LINE", rule, kRuleSize - 1, occurrence, 1) != 0)
            continue;
        string_trim_blanks(rule);
        log_printf(3, 0, "", "ROUTE_LINE rule %s", rule);
        string_copy_max(route_rules[occurrence], rule, kRuleSize);
        string_append_max(route_rules[occurrence], ",", kRuleSize);
        route_rules_loaded = 1;
    }
}

}  // namespace

void banner_load_config() {
    banner_route_line_allows(0, "", 1);

    BannerConfig& c = banner_config;
    c.hx_debug = get_int("HX_DEBUG", 0);
    c.ipspeaker_debug = get_int("IPSPEAKER_DEBUG", 0);
    c.hold_no_wait_mode = get_int("TGBANNER_HOLD_NO_WAIT_MODE", 0);
    c.intercom_audit = get_int("TGBANNER_INTERCOM_AUDIT", 0);
    c.show_command = get_int("TGBANNER_SHOW_COMMAND", 0);
    c.resend_user_devices = get_int("TGBANNER_RESEND_USER_DEVICES", 0);
    c.skip_banner_run_device = get_int("TGBANNER_SKIP_BANNER_RUN_DEVICE", 0);
    c.skip_opening_any_ports = get_int("TGBANNER_SKIP_OPENING_ANY_PORTS", 0);
    c.skip_sending_email = get_int("TGBANNER_SKIP_SENDING_EMAIL", 0);
    c.pbx_events_monitor = get_int("TGBANNER_PBX_EVENTS_MONITOR", 1);
    c.allow_remote_appliance = get_int("TGBANNER_ALLOW_REMOTE_APPLIANCE", 0);
    c.relay_polling_delay = get_int("TGBANNER_RELAY_POLLING_DELAY", 0);
    c.disable_privacy_walls = get_int("TGBANNER_DISABLE_PRIVACY_WALLS", 0);
    c.log_potter_heartbeat = get_int("TGBANNER_LOG_POTTER_HEARTBEAT", 0);
    c.screen_template_server_control = get_int("TGBANNER_SCREEN_TEMPLATE_SERVER_CONTROL", 1);
    c.camera_playlist_wait = get_int("TGBANNER_CAMERA_PLAYLIST_WAIT", 5);
    c.room_csv = get_int("TGBANNER_ROOM_CSV", 0);
    c.flash_background = get_int("TGBANNER_FLASH_BACKGROUND", 10);
    c.use_fifo = get_int("TGBANNER_USE_FIFO", 0);
    c.use_webview = get_int("TGBANNER_USE_WEBVIEW", 0);
    c.skip_data_check = get_int("TGBANNER_SKIP_DATA_CHECK", 0);
    c.iboot_use_http = get_int("TGBANNER_IBOOT_USE_HTTP", 1);
    c.skip_gamewell_block = get_int("TGBANNER_SKIP_GAMEWELL_BLOCK", 0);
    // The PBX event monitor needs the telephony server's folder.
    if (SystemFileSize("/etc/asterisk", nullptr) < 0) c.pbx_events_monitor = 0;

    c.cec_debug = get_int("TGBANNER_CEC_DEBUG", 0);
    c.nec_debug = get_int("TGBANNER_NEC_DEBUG", 0);
    c.samsung_debug = get_int("TGBANNER_SAMSUNG_DEBUG", 0);
    c.promethean_debug = get_int("TGBANNER_PROMETHEAN_DEBUG", 0);
    c.aver_debug = get_int("TGBANNER_AVER_DEBUG", 0);
    // Only switched on here: a zero leaves what "-cec_debug" and its kin switched on.
    if (c.cec_debug > 0) device_drivers().display_set_debug(DisplayDebug::CEC);
    if (c.nec_debug > 0) device_drivers().display_set_debug(DisplayDebug::NEC);
    if (c.samsung_debug > 0) device_drivers().display_set_debug(DisplayDebug::Samsung);
    if (c.promethean_debug > 0) device_drivers().display_set_debug(DisplayDebug::Promethean);
    if (c.aver_debug > 0) device_drivers().display_set_debug(DisplayDebug::AVer);

    // The sign families read their own keys.
    for (const SignFamily& family : sign_families())
        if (family.load_settings) family.load_settings();

    c.dial_token = get_int("DIAL_TOKEN", 1);
    c.en4200_raw_data_log = get_int("TGBANNER_EN4200_RAW_DATA_LOG", 0);
    c.en4200_raw_data_read = get_int("TGBANNER_EN4200_RAW_DATA_READ", 0);
    c.en6040_raw_data_log = get_int("TGBANNER_EN6040_RAW_DATA_LOG", 0);
    c.en6040_raw_data_read = get_int("TGBANNER_EN6040_RAW_DATA_READ", 0);
    c.vantrel_deactivate = get_int("BANNER_VANTREL_DEACTIVATE", 0);
    c.socket_connect_timeout = get_int("TGBANNER_SOCKET_CONNECT_TIMEOUT", 5);
    c.sign_rewrite_seconds = get_int("TGBANNER_SIGN_REWRITE_SECONDS", 120);

    banner_debug_level = 0;
    c.single_page_queue = 0;
    // BANNER_DEBUG counts twice on top of the "-debug" options.
    c.banner_debug = get_int("BANNER_DEBUG", 0);
    banner_debug_level = banner_debug_count + c.banner_debug;
    banner_debug_level += get_int("BANNER_DEBUG", 0);

    c.use_manager_api_or_file[0] = '\0';
    c.use_manager_api_or_file_value = 0;
    if (get_text("BANNER_USE_MANAGER_API_OR_FILE", c.use_manager_api_or_file))
        c.use_manager_api_or_file_value = string_to_long_hex(c.use_manager_api_or_file);

    char presence[80] = "";
    if (config_get_key(nullptr, "BANNER_SINGLE_PAGE_QUEUE", presence, sizeof presence) == 0)
        c.single_page_queue = 1;
    c.analog_pre_dial_delay[0] = '\0';
    c.analog_post_dial_delay[0] = '\0';
    get_text("ANALOG_PRE_DIAL_DELAY", c.analog_pre_dial_delay);
    get_text("ANALOG_POST_DIAL_DELAY", c.analog_post_dial_delay);

    diagnostic_level_load(nullptr, nullptr);
    diagnostic_level_load("tgbanner", nullptr);
}

int banner_route_line_allows(int route, const char* number, int reload) {
    if (reload || route_rules_loaded < 0) load_route_rules();
    if (route_rules_loaded <= 0) return 1;
    std::string n = number ? number : "";
    while (!n.empty() && n.back() == ' ') n.pop_back();
    char spaced[16], commaed[16];
    std::snprintf(spaced, sizeof spaced, " %d,", route);
    std::snprintf(commaed, sizeof commaed, ",%d,", route);
    bool full_match = false, allowed = false;
    for (const char* rule : route_rules) {
        if (!rule[0]) continue;
        const char* blank = std::strchr(rule, ' ');
        const std::string pattern = blank ? std::string(rule, blank) : std::string(rule);
        const std::string routes = blank ? std::string(blank) : std::string();
        const std::string prefix = pattern.substr(0, pattern.find('X'));
        if (n.compare(0, prefix.size(), prefix) != 0 || n.size() < prefix.size()) continue;
        if (n.size() == pattern.size()) full_match = true;
        if (routes.find(spaced) != std::string::npos || routes.find(commaed) != std::string::npos)
            allowed = true;
    }
    return !full_match || allowed ? 1 : 0;
}
