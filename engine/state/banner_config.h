// The engine's switches from the configuration file, read together once per
// connection (banner_load_config). A missing key keeps its default; each read
// scans the file again, so a changed file takes effect at the next connection.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The switches, the debug level and
// count and the route rules are process-wide plain globals without a lock. They
// are read once per connection on that thread; no other thread writes them.
#pragma once

// Each field holds the configuration key of its name in capitals, with the
// prefix TGBANNER_ unless noted; only banner_load_config sets them.
struct BannerConfig {
    int hx_debug = 0;         // HX_DEBUG
    int ipspeaker_debug = 0;  // IPSPEAKER_DEBUG
    int hold_no_wait_mode = 0;
    int intercom_audit = 0;
    int show_command = 0;
    int resend_user_devices = 0;
    int skip_banner_run_device = 0;
    int skip_opening_any_ports = 0;
    int skip_sending_email = 0;
    int pbx_events_monitor = 1;  // 0 also when the telephony folder is missing
    int allow_remote_appliance = 0;
    int relay_polling_delay = 0;
    int disable_privacy_walls = 0;
    int log_potter_heartbeat = 0;
    int screen_template_server_control = 1;
    int camera_playlist_wait = 5;
    int room_csv = 0;
    int flash_background = 10;
    int use_fifo = 0;
    int use_webview = 0;
    int skip_data_check = 0;
    int iboot_use_http = 1;
    int skip_gamewell_block = 0;
    int cec_debug = 0;  // the five driver debug keys only switch a driver on
    int nec_debug = 0;
    int samsung_debug = 0;
    int promethean_debug = 0;
    int aver_debug = 0;
    int dial_token = 1;                    // DIAL_TOKEN
    int en4200_raw_data_log = 0;
    int en4200_raw_data_read = 0;
    int en6040_raw_data_log = 0;
    int en6040_raw_data_read = 0;
    int vantrel_deactivate = 0;              // BANNER_VANTREL_DEACTIVATE
    int socket_connect_timeout = 5;          // seconds
    int sign_rewrite_seconds = 120;          // a one-way sign rewritten this often (0 never)
    int banner_debug = 0;                    // BANNER_DEBUG; counts twice in banner_debug_level
    char use_manager_api_or_file[80] = "";   // BANNER_USE_MANAGER_API_OR_FILE
    long use_manager_api_or_file_value = 0;  // the same read as a hexadecimal number
    int single_page_queue = 0;               // 1 when BANNER_SINGLE_PAGE_QUEUE is present at all
    char analog_pre_dial_delay[50] = "";     // ANALOG_PRE_DIAL_DELAY
    char analog_post_dial_delay[50] = "";    // ANALOG_POST_DIAL_DELAY
};

// The values of the last banner_load_config (the defaults before the first).
extern BannerConfig banner_config;

// The engine's debug level, and the number of "-debug" options given.
extern int banner_debug_level;
extern int banner_debug_count;

void banner_load_config();

// 1 when the route may dial the number, else 0. Rules are the ROUTE_LINE
// keys, loaded on first use and whenever reload is set.
int banner_route_line_allows(int route, const char* number, int reload);
