// The staff record (table 7, "STAF"): one user of the suite (a person, a
// room, a list or another addressable entry), as stored. Texts are
// NUL-terminated inside their width and blank-padded to width minus one;
// numbers are 32-bit little-endian. Fields named "carried" mean nothing to
// this library beyond being copied to and from the user editing screens;
// bytes named reserved are kept as they are.
//
// Threads: any; a record layout and its constants, no state.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int STAFF_DATABASE = 7;
constexpr int STAFF_RECORD_SIZE = 1116;

struct _staff {
    char res_id[4];           // system code of the owning system
    char dsf_password[11];    // upper case when the system uses upper case
    char dsf_short_name[11];  // upper case (key 1)
    char dsf_device1[11];     // text device 1 identity (pager or device name)
    char dsf_whiteboard[5];   // whiteboard status code
    char dsf_pin[11];         // the user's identity (keys 0 and 3)
    char dsf_last_name[19];   // upper case (key 4)
    char dsf_first_name[18];  // upper case (keys 4 and 5)
    char dsf_text_90[12];     // carried
    char dsf_name_addition[2];
    uint8_t reserved_104[12];
    char dsf_text_116[16];       // carried
    char dsf_class[4];           // user class code
    char dsf_text_136[31];       // carried
    char dsf_home_phone[11];     // key 6
    char dsf_work_phone[16];     // key 7
    char dsf_text_194[16];       // carried
    char dsf_password_keys[11];  // the password as telephone keypad digits
    char dsf_pin_keys[11];
    char dsf_last_name_keys[19];
    char dsf_first_name_keys[18];
    uint8_t reserved_269[11];
    char dsf_text_280[23];  // carried
    char dsf_text_303[3];   // carried
    char dsf_text_306[11];  // carried
    char dsf_sign_group[31];
    char dsf_reports_to[11];  // the supervisor's PIN
    uint8_t reserved_359[1];
    char dsf_work_addition[16];  // joined to a 10-character work phone (key 18)
    char dsf_access_dtsec[12];   // last access stamp
    char dsf_text_388[11];       // carried
    char dsf_group2[31];
    char dsf_date_stamp[12];  // dtsec of creation and most rewrites
    char dsf_text_442[31];    // carried
    char dsf_text_473[12];    // cleared when the date stamp is renewed with reset
    uint8_t reserved_485[7];
    int32_t dsf_max_voice_seconds;
    int32_t dsf_max_voice_messages;
    int32_t dsf_status;
    char dsf_message_group[31];
    char dsf_text_535[31];  // carried
    uint8_t reserved_566[2];
    int32_t dsf_int_568;  // carried
    uint8_t reserved_572[9];
    char dsf_text_581[11];    // carried
    char dsf_text_592[11];    // carried
    char dsf_connection[16];  // dialling connection name (connection table)
    char dsf_email[60];       // lower case (key 2)
    char dsf_first_name_typed[18];
    char dsf_last_name_typed[19];
    char dsf_short_name_typed[11];
    uint8_t dsf_failed_logins;
    int32_t dsf_password_time;  // seconds of dtsec; 2 marks an expired password
    char dsf_text_732[31];      // carried
    uint8_t dsf_opt_763;
    uint8_t reserved_764[1];
    char dsf_class_list[31];  // distribution list of the two list classes
    char dsf_cell_phone[11];
    uint8_t dsf_opt_807;
    int32_t dsf_int_808;  // carried
    uint8_t dsf_opt_812[4];
    uint8_t reserved_816[32];
    int32_t dsf_int_848;
    uint8_t reserved_852[8];
    uint8_t dsf_opt_860;
    uint8_t dsf_opt_861;
    uint8_t reserved_862[1];
    uint8_t dsf_opt_863;
    char dsf_device2[11];   // text device 2 identity
    char dsf_text_875[11];  // carried
    uint8_t dsf_opt_886[3];
    uint8_t dsf_opt_889;
    uint8_t reserved_890[2];
    int32_t dsf_sysadmin_value;  // copied at creation from the SYSADMIN user
    uint8_t dsf_opt_896[4];
    char dsf_other_phone[11];
    uint8_t dsf_greeting;
    int32_t dsf_device_mask;  // delivery devices; 4095 = every device
    char dsf_cell_option[2];
    char dsf_other_option[2];
    uint8_t dsf_opt_920[4];
    char dsf_title[6];
    char dsf_gender[2];
    char dsf_alt_id[21];  // alternate identity (key 15)
    char dsf_call_at[2];  // one letter of the call-at table
    uint8_t dsf_opt_955;
    char dsf_membership[31];  // the list a list-class user belongs to (key 16)
    uint8_t dsf_opt_987;
    int32_t dsf_whiteboard_time;
    uint8_t reserved_992[4];
    int32_t dsf_int_996;
    char dsf_text_1000[31];  // carried
    char dsf_text_1031[31];  // carried
    uint8_t reserved_1062[1];
    uint8_t dsf_opt_1063;
    char dsf_work_option[2];
    char dsf_home_option[2];
    char dsf_text_1068[31];  // carried
    uint8_t dsf_opt_1099;
    int32_t dsf_critical_order;  // critical-mode order word
    int32_t dsf_user_limit;      // 0 or less reads as 50
    uint8_t dsf_marker;
    uint8_t dsf_marker_set;
    uint8_t reserved_1110[6];
};

static_assert(sizeof(_staff) == STAFF_RECORD_SIZE);
static_assert(offsetof(_staff, res_id) == 0);
static_assert(offsetof(_staff, dsf_password) == 4);
static_assert(offsetof(_staff, dsf_short_name) == 15);
static_assert(offsetof(_staff, dsf_device1) == 26);
static_assert(offsetof(_staff, dsf_whiteboard) == 37);
static_assert(offsetof(_staff, dsf_pin) == 42);
static_assert(offsetof(_staff, dsf_last_name) == 53);
static_assert(offsetof(_staff, dsf_first_name) == 72);
static_assert(offsetof(_staff, dsf_text_90) == 90);
static_assert(offsetof(_staff, dsf_name_addition) == 102);
static_assert(offsetof(_staff, dsf_text_116) == 116);
static_assert(offsetof(_staff, dsf_class) == 132);
static_assert(offsetof(_staff, dsf_text_136) == 136);
static_assert(offsetof(_staff, dsf_home_phone) == 167);
static_assert(offsetof(_staff, dsf_work_phone) == 178);
static_assert(offsetof(_staff, dsf_text_194) == 194);
static_assert(offsetof(_staff, dsf_password_keys) == 210);
static_assert(offsetof(_staff, dsf_pin_keys) == 221);
static_assert(offsetof(_staff, dsf_last_name_keys) == 232);
static_assert(offsetof(_staff, dsf_first_name_keys) == 251);
static_assert(offsetof(_staff, dsf_text_280) == 280);
static_assert(offsetof(_staff, dsf_text_303) == 303);
static_assert(offsetof(_staff, dsf_text_306) == 306);
static_assert(offsetof(_staff, dsf_sign_group) == 317);
static_assert(offsetof(_staff, dsf_reports_to) == 348);
static_assert(offsetof(_staff, dsf_work_addition) == 360);
static_assert(offsetof(_staff, dsf_access_dtsec) == 376);
static_assert(offsetof(_staff, dsf_text_388) == 388);
static_assert(offsetof(_staff, dsf_group2) == 399);
static_assert(offsetof(_staff, dsf_date_stamp) == 430);
static_assert(offsetof(_staff, dsf_text_442) == 442);
static_assert(offsetof(_staff, dsf_text_473) == 473);
static_assert(offsetof(_staff, dsf_max_voice_seconds) == 492);
static_assert(offsetof(_staff, dsf_max_voice_messages) == 496);
static_assert(offsetof(_staff, dsf_status) == 500);
static_assert(offsetof(_staff, dsf_message_group) == 504);
static_assert(offsetof(_staff, dsf_text_535) == 535);
static_assert(offsetof(_staff, dsf_int_568) == 568);
static_assert(offsetof(_staff, dsf_text_581) == 581);
static_assert(offsetof(_staff, dsf_text_592) == 592);
static_assert(offsetof(_staff, dsf_connection) == 603);
static_assert(offsetof(_staff, dsf_email) == 619);
static_assert(offsetof(_staff, dsf_first_name_typed) == 679);
static_assert(offsetof(_staff, dsf_last_name_typed) == 697);
static_assert(offsetof(_staff, dsf_short_name_typed) == 716);
static_assert(offsetof(_staff, dsf_failed_logins) == 727);
static_assert(offsetof(_staff, dsf_password_time) == 728);
static_assert(offsetof(_staff, dsf_text_732) == 732);
static_assert(offsetof(_staff, dsf_opt_763) == 763);
static_assert(offsetof(_staff, dsf_class_list) == 765);
static_assert(offsetof(_staff, dsf_cell_phone) == 796);
static_assert(offsetof(_staff, dsf_opt_807) == 807);
static_assert(offsetof(_staff, dsf_int_808) == 808);
static_assert(offsetof(_staff, dsf_opt_812) == 812);
static_assert(offsetof(_staff, dsf_int_848) == 848);
static_assert(offsetof(_staff, dsf_opt_860) == 860);
static_assert(offsetof(_staff, dsf_opt_861) == 861);
static_assert(offsetof(_staff, dsf_opt_863) == 863);
static_assert(offsetof(_staff, dsf_device2) == 864);
static_assert(offsetof(_staff, dsf_text_875) == 875);
static_assert(offsetof(_staff, dsf_opt_886) == 886);
static_assert(offsetof(_staff, dsf_opt_889) == 889);
static_assert(offsetof(_staff, dsf_sysadmin_value) == 892);
static_assert(offsetof(_staff, dsf_opt_896) == 896);
static_assert(offsetof(_staff, dsf_other_phone) == 900);
static_assert(offsetof(_staff, dsf_greeting) == 911);
static_assert(offsetof(_staff, dsf_device_mask) == 912);
static_assert(offsetof(_staff, dsf_cell_option) == 916);
static_assert(offsetof(_staff, dsf_other_option) == 918);
static_assert(offsetof(_staff, dsf_opt_920) == 920);
static_assert(offsetof(_staff, dsf_title) == 924);
static_assert(offsetof(_staff, dsf_gender) == 930);
static_assert(offsetof(_staff, dsf_alt_id) == 932);
static_assert(offsetof(_staff, dsf_call_at) == 953);
static_assert(offsetof(_staff, dsf_opt_955) == 955);
static_assert(offsetof(_staff, dsf_membership) == 956);
static_assert(offsetof(_staff, dsf_opt_987) == 987);
static_assert(offsetof(_staff, dsf_whiteboard_time) == 988);
static_assert(offsetof(_staff, dsf_int_996) == 996);
static_assert(offsetof(_staff, dsf_text_1000) == 1000);
static_assert(offsetof(_staff, dsf_text_1031) == 1031);
static_assert(offsetof(_staff, dsf_opt_1063) == 1063);
static_assert(offsetof(_staff, dsf_work_option) == 1064);
static_assert(offsetof(_staff, dsf_home_option) == 1066);
static_assert(offsetof(_staff, dsf_text_1068) == 1068);
static_assert(offsetof(_staff, dsf_opt_1099) == 1099);
static_assert(offsetof(_staff, dsf_critical_order) == 1100);
static_assert(offsetof(_staff, dsf_user_limit) == 1104);
static_assert(offsetof(_staff, dsf_marker) == 1108);
static_assert(offsetof(_staff, dsf_marker_set) == 1109);
