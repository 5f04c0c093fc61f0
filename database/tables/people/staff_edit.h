// The staff editing field set, user creation and the password log-in.
//
// The server's forms and scripts edit a user through one process-wide
// editing field set: it is loaded from the current staff record, changed by
// the caller and stored back with the normalisations the record needs
// (upper-case key copies, keypad digits, a stripped leading "1" of phones,
// defaults for a new user). One user is edited at a time, on one thread.
// Passwords are compared in constant time and never logged.
#pragma once

#include <cstdint>

#include "database/tables/people/staff_delivery.h"

struct staff_editing {
    char last_name[19];
    char first_name[18];
    char short_name[11];
    char name_addition[2];
    char pin[11];
    char password[11];
    char device1[11];
    char device2[11];
    char text_875[11];
    char text_442[31];
    char text_535[31];
    char text_136[31];
    char home_phone[11];
    char work_phone[16];
    char text_280[23];
    char text_303[3];
    char text_306[11];
    char work_addition[16];
    char text_388[11];
    char text_90[12];
    char text_116[16];
    char alt_id[21];
    char text_581[11];
    char cell_phone[11];
    char email[60];
    char class_code[4];
    char message_group[31];
    char text_732[31];
    char membership[31];  // list membership name
    char text_194[16];
    char connection[16];  // dialling connection name
    char text_592[11];
    char class_list[31];
    char text_1000[31];
    char text_1031[31];
    char text_1068[31];
    char sign_group[31];
    char group2[31];
    char title[6];
    char gender[2];
    char whiteboard[5];
    char call_at[2];
    char cell_option[2];   // record 916
    char home_option[2];   // record 1066
    char work_option[2];   // record 1064
    char other_option[2];  // record 918
    char other_phone[11];
    // The option bytes of record bytes 812, 923, 955, 987, 813, 887, 814,
    // 815, 896, 897, 898, 886, 920, 921, 922, 807, 763, 888, 899 and 1099, in
    // that order (see staff_edit_option).
    uint8_t options[20];
    int32_t max_voice_seconds;   // 492
    int32_t max_voice_messages;  // 496
    int32_t int_568;
    int32_t user_limit;  // 1104
    int32_t int_808;
    int flags[STAFF_DEVICE_FLAG_COUNT];  // the delivery devices
    char device_selection[9];            // only tested for text
    int voice_new;                       // voice messages in state 1 (load only)
    int voice_saved;                     // and in state 2
};

// The one editing field set of the process.
staff_editing& staff_edit_fields();
// The editing option byte that stands for a record byte (812 ... 1099);
// null for a byte that is not one of the twenty.
uint8_t* staff_edit_option(int record_byte);

// Loads the editing set from the current record; with keep_voice 0 also the
// voice limits and the counts of the user's voice messages. The reports-to
// PIN goes to reports_to (11) when given. Answers the current record number.
int StaffLoadEditFields(int keep_voice, char* reports_to);
// Stores the editing set into the record buffer (no write). action 0 is a
// new user; reset stamps the date afresh; quick makes a customer-class user;
// full 1 stores everything (and resets the failed log-ins).
void StaffStoreEditFields(int action, int reset, const char* reports_to, int quick, int full);
// Stores the contact subset; answers the per-user limit stored.
int StaffStoreContactFields(const char* reports_to);
void staff_store_edit_options(int store_bytes);
void staff_pad_text_fields();
// The room defaults of the four option bytes; 0 for a "ROM" user.
int staff_edit_room_defaults();

// 1 created, 0 when the PIN exists already.
int StaffCreateUser(const char* pin, const char* password, const char* first_name,
                    const char* last_name, const char* class_code, int option_value,
                    const char* class_list, const char* work_addition, const char* membership,
                    const char* email);
// 1 accepted, 0 refused, -1 locked out. PIN and password are compared with
// the stored blank-padded texts exactly, so callers pass padded texts.
int StaffCheckLogin(const char* pin, const char* password);
// 1 when the user's password has expired, else 0 (also for an unknown PIN).
int StaffPasswordExpired(const char* pin);
void StaffSetPassword(const char* password, int write);
// Stamps the access time of the user and writes it; 0 when not found.
int StaffStampAccess(const char* pin);
int db_staff_write_dated(int status);
// Writes the staff record as it stands (db_staff_write).
int db_staff_write_quiet();
char* staff_password_field();
char* staff_set_password_field(const char* text);
char* staff_trimmed_password();
void staff_default_voice_limits();
// Sets record byte 1108 to the value and 1109 to 1; answers the buffer.
void* staff_set_marker(int value);
// The editing device identity the module's device letter selects ("e"
// device 1, "f" device 2), else an empty text.
const char* staff_edit_device_id();
