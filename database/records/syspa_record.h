// The system-parameter record: one per installation (table 5, "SYSP").
// A stored and wire format: texts are NUL-terminated inside their width,
// numbers 32-bit little-endian; "yes/no" is a byte read with the yes test (1,
// '1', 'Y' or 'y'). Fields named opt_<offset> carry option bytes and numbers
// that this system stores and transfers without giving them a meaning; their
// comment gives the value a new record gets. Over the text link only the
// fields with a "dsy_" key travel: the others stay zero in the client.
//
// The one anonymous union, at 1072, lays two fields over the same bytes, as
// the readers of those bytes take them.
//
// Threads: any; a record layout and its constants, no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct _syspa {
    char res_id[4];      // system code of the installation ("000" in a new record)
    char node_name[16];  // node that hosts the tables, blank-padded (dsy_node_name)
    // The site's telephone number, "(aaa) nnn-nnnn": the dialling logic
    // compares the area-code digits at 21 to 23.
    char telephone[15];
    uint8_t reserved_35[43];  // zero
    uint8_t opt_78;           // option byte (1)
    uint8_t opt_79;           // option byte (1)
    uint8_t reserved_80[12];  // zero
    int32_t sys_value_a;      // read through system_get_value_a (10)
    // Tone numbers; bytes 96 to 99 are also the strobe codes of the events 4
    // to 7 (dsy_external_tone1 to 4).
    uint8_t external_tone1;    // tone number 1 (1 in a new record)
    uint8_t external_tone2;    // tone number 2 (2 in a new record)
    uint8_t external_tone3;    // tone number 3 (5 in a new record)
    uint8_t external_tone4;    // tone number 4 (10 in a new record)
    uint8_t background_color;  // colour index of page backgrounds (142)
    uint8_t foreground_color;  // colour index of page text (8, "black")
    uint8_t restrict_quenat;  // yes/no: the command tool quenat is restricted (dsy_restrict_quenat)
    uint8_t reserved_103[1];  // zero
    int32_t sys_value_b;      // read through system_get_value_b (500)
    uint8_t reserved_108[11];  // zero
    uint8_t desktop_cleanup;   // yes/no: the server's loop cleans up old desktop clients
    char logo_file[28];            // picture file of the site's logo
    int32_t sys_value_c;           // read through system_get_value_c (20)
    uint8_t reserved_152[3];       // zero
    uint8_t opt_155;               // option byte (5)
    int32_t wireless_supervision;  // above 0: wireless inputs are tested for missed check-ins
    uint8_t reserved_160[4];       // zero
    char dial_prefix_code[2];      // one-character code of an outside-line prefix ("9")
    uint8_t opt_166;               // option byte (1)
    uint8_t opt_167;               // option byte (0)
    uint8_t reserved_168[8];       // zero
    int32_t sign_calibrate_hours;  // hours between sign calibrations; 0 or less: 24
    int32_t opt_180;               // option number (1)
    int32_t wireless_time_adjust;  // set-time adjustment of wireless receivers; 60 and up count 0
    uint8_t reserved_188[28];      // zero
    // Record-at-launch setting: 1 or more lets a message ask its launcher for
    // a recording; telephone conferences also need it above 0.
    int32_t record_at_launch;
    uint8_t reserved_220[4];             // zero
    int32_t failed_login_limit;          // failed log-ins before a log-in is refused; 0 no limit
    int32_t password_lifetime_days;      // days before a password expires; 0 never
    int32_t opt_232;                     // option number (1)
    uint8_t reserved_236[155];           // zero
    char login_label[12];                // label of the user field of a log-in; empty: "User ID"
    char password_label[12];             // label of the password field; empty: "Password"
    uint8_t reserved_415[1];             // zero
    int32_t opt_416;                     // option number (0)
    int32_t opt_420;                     // option number (0)
    int32_t opt_424;                     // option number (1)
    char default_message_directory[31];  // directory of the default sign message
    uint8_t opt_459;                     // option byte (0)
    char default_message_name[31];       // name of the default sign message
    uint8_t voice_gender;       // speech voice gender letter when a message gives none ('F')
    char member_list[31];       // distribution list whose membership the message logic tests
    uint8_t opt_523;            // option byte (0)
    int32_t speech_values[6];   // two groups of three speech numbers (145, 100, 190)
    char dial_prefix_code2[2];  // second outside-line prefix code ("9")
    uint8_t reserved_550[10];   // zero
    int32_t opt_560;            // option number (150)
    uint8_t reserved_564[4];    // zero
    char list_name_a[31];       // name of a distribution list ("SYS ADMIN LIST")
    uint8_t delivery_notices;   // yes/no: log a notice when a desktop device gets a message
    int32_t opt_600[4];         // option numbers (0)
    char opt_616_text[31];      // text (blanks)
    uint8_t staff_copy_mode;    // tested for 1 or 2 by the staff logic
    uint8_t reserved_648[4];    // zero
    char ccu_name[31];          // device name of the central control unit (dsy_ccu_name)
    uint8_t opt_683;            // option byte (1)
    // The desktop signs' display settings (dsy_vantrel_* keys).
    uint8_t vantrel_central_control;    // yes/no: the signs take their settings from here
    uint8_t vantrel_bold;               // yes/no: bold text
    uint8_t deactivated_stay_in_lists;  // yes/no: deactivated users stay in distribution lists
    uint8_t opt_687;                    // option byte (0)
    uint8_t vantrel_font_size;          // font size (72)
    uint8_t vantrel_scroll_or_static;   // 1 scrolling, else static
    uint8_t vantrel_speed;              // scrolling speed (5)
    uint8_t vantrel_lockout;            // yes/no
    char vantrel_font[32];              // font name ("Arial")
    int32_t vantrel_bgcolor;       // background colour: 24-bit colour value, red in the low byte
    int32_t vantrel_fgcolor;       // text colour (255)
    int32_t sys_value_d;           // read through system_get_value_d (20)
    char tgmon_stop_password[11];  // password that stops the monitor program
    uint8_t reserved_747[1];       // zero
    int32_t sys_value_e;           // read through system_get_value_e (20)
    char opt_752_text[31];         // text (empty)
    uint8_t reserved_783[1];       // zero
    uint8_t opt_784;               // option byte (1)
    uint8_t opt_785;               // option byte (1)
    uint8_t ignore_system_alerts;  // non-zero: the server's loop drops system alerts
    uint8_t sys_value_f;           // read through system_get_value_f (20)
    uint8_t reserved_788[16];      // zero
    int32_t enq_timeout_minutes;   // minutes within which a polled device sends ENQ; 0 or less: 2
    char camera_text[16];          // address text read by the camera code
    // Speaking rates of the standard speech engine: normal, slow and fast
    // (170, 140, 190 in a new record).
    int32_t speech_rates_english[3];  // English
    int32_t speech_rates_spanish[3];  // Spanish
    int32_t speech_rates_french[3];   // French
    int32_t allow_pbx_dial;           // yes/no: messages may dial out through the telephone system
    char ntp[60];                     // time server (dsy_ntp)
    char list_name_b[31];             // name of a distribution list ("SYS ADMIN LIST")
    uint8_t opt_955;                  // option byte (1)
    uint8_t opt_956;                  // option byte (0)
    uint8_t rotation_limit;           // cycle size of rotating indexes; 0 or above 50: 1
    uint8_t temperature_warning;      // temperature warning value (68; dsy_temperature_warning)
    uint8_t reserved_959[9];          // zero
    char backup_deviceid[31];         // device id of the backup device (dsy_backup_deviceid)
    uint8_t opt_999;                  // option byte (1)
    uint8_t reserved_1000[4];         // zero
    int32_t contact_closure_count;    // number of contact closures (32-bit; no text key)
    uint8_t reserved_1008[24];        // zero
    char list_name_c[31];             // name of a distribution list ("SYS ADMIN LIST")
    uint8_t reserved_1063[9];         // zero
    // 1072 to 1075: the first multicast address handed to Lumicaster players
    // (a.b.c.d, no text key). The camera code reads the first byte on its own
    // as the camera test mode, which the camera test tool sets.
    union {
        uint8_t multicast_base[4];
        uint8_t camera_test_mode;
    };
    uint8_t reserved_1076[84];     // zero
    int32_t opt_1160;              // option number (5)
    uint8_t thread_table_enabled;  // yes/no: records are added to the thread table
    uint8_t lost_connection_sign;  // yes/no: signs show that the node lost the server
    uint8_t reserved_1166[2];      // zero
    int32_t push_refresh;          // above 0: the server refreshes the pushed pages
    uint8_t reserved_1172[12];     // zero
    uint8_t page_option_a;         // yes/no read by the paging hyperlink code (privacy)
    uint8_t reserved_1185[1];      // zero
    uint8_t opt_1186[2];           // option bytes (0, 0)
    uint8_t page_option_b;         // yes/no read by the paging hyperlink code (privacy)
    uint8_t opt_1189;              // option byte (1)
    uint8_t reserved_1190[26];     // zero
    uint8_t opt_1216;              // option byte (1)
    uint8_t reserved_1217[1];      // zero
    uint8_t opt_1218[2];           // option bytes (1, 1)
    uint8_t reserved_1220[52];     // zero
    uint8_t opt_1272;              // option byte (1)
    uint8_t sonitor_switch;     // Sonitor switch: yes/no to the monitor, non-zero to the clean-up
    uint8_t reserved_1274[10];  // zero
    uint8_t opt_1284[3];        // option bytes (0, 0, 1)
    uint8_t vocera_use_ssl;     // the server restarts its Vocera link when it changes
    uint8_t reserved_1288[5];   // zero
    uint8_t opt_1293;           // option byte (1)
    uint8_t reserved_1294[1];   // zero
    uint8_t sys_flag_j;         // yes/no switch J (the node reads none of it)
    int32_t sys_value_g;        // read through system_get_value_g (15)
    int32_t sys_value_h;        // read through system_get_value_h (5)
    int32_t sys_value_i;        // read through system_get_value_i (0)
    uint8_t reserved_1308[19];  // zero
    uint8_t auto_disable_accounts;  // non-zero: the server runs its account auto-disable step
    uint8_t reserved_1328[7];       // zero
    uint8_t hallbeck_switch;        // non-zero: the Hallbeck integration runs
    int32_t secondary_check;        // above 0: the server checks the secondary server each minute
    uint8_t reserved_1340[6];       // zero
    uint8_t opt_1346;               // option byte (0)
    uint8_t reserved_1347[1];       // zero
    int32_t opt_1348;               // option number (0)
    uint8_t reserved_1352[1];       // zero
    uint8_t opt_1353;               // option byte (1)
    uint8_t reserved_1354[10];      // zero
    int32_t auto_detect_interval;   // seconds between the server's auto-detect runs; 0 none
    uint8_t reserved_1368[2];       // zero
    uint8_t opt_1370;               // yes/no: the alarm logic skips locator alarms (no text key)
    uint8_t reserved_1371[1];       // zero
    // Above 0: the server checks the door controllers each minute and exports
    // their state.
    int32_t door_check;
    uint8_t reserved_1376[7];    // zero
    uint8_t redispatch_seconds;  // delay of a call redispatch; below 2 or above 200: 60
    uint8_t reserved_1384[8];    // zero
    int32_t bacnet;              // 1 or more: BACnet devices are served
    uint8_t reserved_1396[6];    // zero
    uint8_t wake_on_lan;         // yes/no: desktop signs are woken before a delivery
    uint8_t reserved_1403[1];    // zero
    // Speaking values of the second (piper) speech engine: normal, slow and
    // fast (100, 300, 50 in a new record).
    int32_t piper_rates_english[3];  // English
    int32_t piper_rates_spanish[3];  // Spanish
    int32_t piper_rates_french[3];   // French
    int32_t opt_1440;                // option number (20)
    uint8_t reserved_1444[8];        // zero
    int32_t opt_1452;                // option number (0)
    uint8_t reserved_1456[936];      // zero
};

static_assert(std::is_standard_layout_v<_syspa> && std::is_trivially_copyable_v<_syspa>);
static_assert(sizeof(_syspa) == 2392);
static_assert(offsetof(_syspa, res_id) == 0);
static_assert(offsetof(_syspa, node_name) == 4);
static_assert(offsetof(_syspa, telephone) == 20);
static_assert(offsetof(_syspa, reserved_35) == 35);
static_assert(offsetof(_syspa, opt_78) == 78);
static_assert(offsetof(_syspa, opt_79) == 79);
static_assert(offsetof(_syspa, reserved_80) == 80);
static_assert(offsetof(_syspa, sys_value_a) == 92);
static_assert(offsetof(_syspa, external_tone1) == 96);
static_assert(offsetof(_syspa, external_tone2) == 97);
static_assert(offsetof(_syspa, external_tone3) == 98);
static_assert(offsetof(_syspa, external_tone4) == 99);
static_assert(offsetof(_syspa, background_color) == 100);
static_assert(offsetof(_syspa, foreground_color) == 101);
static_assert(offsetof(_syspa, restrict_quenat) == 102);
static_assert(offsetof(_syspa, reserved_103) == 103);
static_assert(offsetof(_syspa, sys_value_b) == 104);
static_assert(offsetof(_syspa, reserved_108) == 108);
static_assert(offsetof(_syspa, desktop_cleanup) == 119);
static_assert(offsetof(_syspa, logo_file) == 120);
static_assert(offsetof(_syspa, sys_value_c) == 148);
static_assert(offsetof(_syspa, reserved_152) == 152);
static_assert(offsetof(_syspa, opt_155) == 155);
static_assert(offsetof(_syspa, wireless_supervision) == 156);
static_assert(offsetof(_syspa, reserved_160) == 160);
static_assert(offsetof(_syspa, dial_prefix_code) == 164);
static_assert(offsetof(_syspa, opt_166) == 166);
static_assert(offsetof(_syspa, opt_167) == 167);
static_assert(offsetof(_syspa, reserved_168) == 168);
static_assert(offsetof(_syspa, sign_calibrate_hours) == 176);
static_assert(offsetof(_syspa, opt_180) == 180);
static_assert(offsetof(_syspa, wireless_time_adjust) == 184);
static_assert(offsetof(_syspa, reserved_188) == 188);
static_assert(offsetof(_syspa, record_at_launch) == 216);
static_assert(offsetof(_syspa, reserved_220) == 220);
static_assert(offsetof(_syspa, failed_login_limit) == 224);
static_assert(offsetof(_syspa, password_lifetime_days) == 228);
static_assert(offsetof(_syspa, opt_232) == 232);
static_assert(offsetof(_syspa, reserved_236) == 236);
static_assert(offsetof(_syspa, login_label) == 391);
static_assert(offsetof(_syspa, password_label) == 403);
static_assert(offsetof(_syspa, reserved_415) == 415);
static_assert(offsetof(_syspa, opt_416) == 416);
static_assert(offsetof(_syspa, opt_420) == 420);
static_assert(offsetof(_syspa, opt_424) == 424);
static_assert(offsetof(_syspa, default_message_directory) == 428);
static_assert(offsetof(_syspa, opt_459) == 459);
static_assert(offsetof(_syspa, default_message_name) == 460);
static_assert(offsetof(_syspa, voice_gender) == 491);
static_assert(offsetof(_syspa, member_list) == 492);
static_assert(offsetof(_syspa, opt_523) == 523);
static_assert(offsetof(_syspa, speech_values) == 524);
static_assert(offsetof(_syspa, dial_prefix_code2) == 548);
static_assert(offsetof(_syspa, reserved_550) == 550);
static_assert(offsetof(_syspa, opt_560) == 560);
static_assert(offsetof(_syspa, reserved_564) == 564);
static_assert(offsetof(_syspa, list_name_a) == 568);
static_assert(offsetof(_syspa, delivery_notices) == 599);
static_assert(offsetof(_syspa, opt_600) == 600);
static_assert(offsetof(_syspa, opt_616_text) == 616);
static_assert(offsetof(_syspa, staff_copy_mode) == 647);
static_assert(offsetof(_syspa, reserved_648) == 648);
static_assert(offsetof(_syspa, ccu_name) == 652);
static_assert(offsetof(_syspa, opt_683) == 683);
static_assert(offsetof(_syspa, vantrel_central_control) == 684);
static_assert(offsetof(_syspa, vantrel_bold) == 685);
static_assert(offsetof(_syspa, deactivated_stay_in_lists) == 686);
static_assert(offsetof(_syspa, opt_687) == 687);
static_assert(offsetof(_syspa, vantrel_font_size) == 688);
static_assert(offsetof(_syspa, vantrel_scroll_or_static) == 689);
static_assert(offsetof(_syspa, vantrel_speed) == 690);
static_assert(offsetof(_syspa, vantrel_lockout) == 691);
static_assert(offsetof(_syspa, vantrel_font) == 692);
static_assert(offsetof(_syspa, vantrel_bgcolor) == 724);
static_assert(offsetof(_syspa, vantrel_fgcolor) == 728);
static_assert(offsetof(_syspa, sys_value_d) == 732);
static_assert(offsetof(_syspa, tgmon_stop_password) == 736);
static_assert(offsetof(_syspa, reserved_747) == 747);
static_assert(offsetof(_syspa, sys_value_e) == 748);
static_assert(offsetof(_syspa, opt_752_text) == 752);
static_assert(offsetof(_syspa, reserved_783) == 783);
static_assert(offsetof(_syspa, opt_784) == 784);
static_assert(offsetof(_syspa, opt_785) == 785);
static_assert(offsetof(_syspa, ignore_system_alerts) == 786);
static_assert(offsetof(_syspa, sys_value_f) == 787);
static_assert(offsetof(_syspa, reserved_788) == 788);
static_assert(offsetof(_syspa, enq_timeout_minutes) == 804);
static_assert(offsetof(_syspa, camera_text) == 808);
static_assert(offsetof(_syspa, speech_rates_english) == 824);
static_assert(offsetof(_syspa, speech_rates_spanish) == 836);
static_assert(offsetof(_syspa, speech_rates_french) == 848);
static_assert(offsetof(_syspa, allow_pbx_dial) == 860);
static_assert(offsetof(_syspa, ntp) == 864);
static_assert(offsetof(_syspa, list_name_b) == 924);
static_assert(offsetof(_syspa, opt_955) == 955);
static_assert(offsetof(_syspa, opt_956) == 956);
static_assert(offsetof(_syspa, rotation_limit) == 957);
static_assert(offsetof(_syspa, temperature_warning) == 958);
static_assert(offsetof(_syspa, reserved_959) == 959);
static_assert(offsetof(_syspa, backup_deviceid) == 968);
static_assert(offsetof(_syspa, opt_999) == 999);
static_assert(offsetof(_syspa, reserved_1000) == 1000);
static_assert(offsetof(_syspa, contact_closure_count) == 1004);
static_assert(offsetof(_syspa, reserved_1008) == 1008);
static_assert(offsetof(_syspa, list_name_c) == 1032);
static_assert(offsetof(_syspa, reserved_1063) == 1063);
static_assert(offsetof(_syspa, multicast_base) == 1072);
static_assert(offsetof(_syspa, camera_test_mode) == 1072);
static_assert(offsetof(_syspa, reserved_1076) == 1076);
static_assert(offsetof(_syspa, opt_1160) == 1160);
static_assert(offsetof(_syspa, thread_table_enabled) == 1164);
static_assert(offsetof(_syspa, lost_connection_sign) == 1165);
static_assert(offsetof(_syspa, reserved_1166) == 1166);
static_assert(offsetof(_syspa, push_refresh) == 1168);
static_assert(offsetof(_syspa, reserved_1172) == 1172);
static_assert(offsetof(_syspa, page_option_a) == 1184);
static_assert(offsetof(_syspa, reserved_1185) == 1185);
static_assert(offsetof(_syspa, opt_1186) == 1186);
static_assert(offsetof(_syspa, page_option_b) == 1188);
static_assert(offsetof(_syspa, opt_1189) == 1189);
static_assert(offsetof(_syspa, reserved_1190) == 1190);
static_assert(offsetof(_syspa, opt_1216) == 1216);
static_assert(offsetof(_syspa, reserved_1217) == 1217);
static_assert(offsetof(_syspa, opt_1218) == 1218);
static_assert(offsetof(_syspa, reserved_1220) == 1220);
static_assert(offsetof(_syspa, opt_1272) == 1272);
static_assert(offsetof(_syspa, sonitor_switch) == 1273);
static_assert(offsetof(_syspa, reserved_1274) == 1274);
static_assert(offsetof(_syspa, opt_1284) == 1284);
static_assert(offsetof(_syspa, vocera_use_ssl) == 1287);
static_assert(offsetof(_syspa, reserved_1288) == 1288);
static_assert(offsetof(_syspa, opt_1293) == 1293);
static_assert(offsetof(_syspa, reserved_1294) == 1294);
static_assert(offsetof(_syspa, sys_flag_j) == 1295);
static_assert(offsetof(_syspa, sys_value_g) == 1296);
static_assert(offsetof(_syspa, sys_value_h) == 1300);
static_assert(offsetof(_syspa, sys_value_i) == 1304);
static_assert(offsetof(_syspa, reserved_1308) == 1308);
static_assert(offsetof(_syspa, auto_disable_accounts) == 1327);
static_assert(offsetof(_syspa, reserved_1328) == 1328);
static_assert(offsetof(_syspa, hallbeck_switch) == 1335);
static_assert(offsetof(_syspa, secondary_check) == 1336);
static_assert(offsetof(_syspa, reserved_1340) == 1340);
static_assert(offsetof(_syspa, opt_1346) == 1346);
static_assert(offsetof(_syspa, reserved_1347) == 1347);
static_assert(offsetof(_syspa, opt_1348) == 1348);
static_assert(offsetof(_syspa, reserved_1352) == 1352);
static_assert(offsetof(_syspa, opt_1353) == 1353);
static_assert(offsetof(_syspa, reserved_1354) == 1354);
static_assert(offsetof(_syspa, auto_detect_interval) == 1364);
static_assert(offsetof(_syspa, reserved_1368) == 1368);
static_assert(offsetof(_syspa, opt_1370) == 1370);
static_assert(offsetof(_syspa, reserved_1371) == 1371);
static_assert(offsetof(_syspa, door_check) == 1372);
static_assert(offsetof(_syspa, reserved_1376) == 1376);
static_assert(offsetof(_syspa, redispatch_seconds) == 1383);
static_assert(offsetof(_syspa, reserved_1384) == 1384);
static_assert(offsetof(_syspa, bacnet) == 1392);
static_assert(offsetof(_syspa, reserved_1396) == 1396);
static_assert(offsetof(_syspa, wake_on_lan) == 1402);
static_assert(offsetof(_syspa, reserved_1403) == 1403);
static_assert(offsetof(_syspa, piper_rates_english) == 1404);
static_assert(offsetof(_syspa, piper_rates_spanish) == 1416);
static_assert(offsetof(_syspa, piper_rates_french) == 1428);
static_assert(offsetof(_syspa, opt_1440) == 1440);
static_assert(offsetof(_syspa, reserved_1444) == 1444);
static_assert(offsetof(_syspa, opt_1452) == 1452);
static_assert(offsetof(_syspa, reserved_1456) == 1456);
