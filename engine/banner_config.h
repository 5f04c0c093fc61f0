// The engine's switches from the configuration file, read together once per
// connection (banner_load_config). A missing key keeps its default; each read
// scans the file again, so a changed file takes effect at the next connection.
#pragma once

struct BannerConfig {
    int hx_debug = 0;
    int prolite_debug = 0;
    int ipspeaker_debug = 0;
    int hold_no_wait_mode = 0;
    int intercom_audit = 0;
    int show_command = 0;
    int resend_user_devices = 0;
    int skip_banner_run_device = 0;
    int skip_opening_any_ports = 0;
    int skip_sending_email = 0;
    int pbx_events_monitor = 1;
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
    int cec_debug = 0;
    int nec_debug = 0;
    int samsung_debug = 0;
    int promethean_debug = 0;
    int aver_debug = 0;
    char prolite_run_group_mode[80] = "";
    int prolite_run_group = 0;  // the run-group switch
    int dial_token = 1;
    int en4200_raw_data_log = 0;
    int en4200_raw_data_read = 0;
    int en6040_raw_data_log = 0;
    int en6040_raw_data_read = 0;
    int vantrel_deactivate = 0;
    int socket_connect_timeout = 5;  // seconds
    int banner_debug = 0;
    char use_manager_api_or_file[80] = "";
    long use_manager_api_or_file_value = 0;
    int single_page_queue = 0;  // the single-page switch
    char analog_pre_dial_delay[50] = "";
    char analog_post_dial_delay[50] = "";
};

// The values of the last banner_load_config (the defaults before the first).
extern BannerConfig banner_config;

// The engine's debug level, and the number of "-debug" options given.
extern int banner_debug_level;
extern int banner_debug_count;

void banner_load_config();
