// The customer record (table 19, "CUST"): one caller known by its telephone
// numbers, with its name, the message a call from it starts, its owner PIN,
// its call type and the time of its last call. Texts are NUL-terminated
// inside their width and blank-padded to width minus one; numbers are kept
// normalised (see normalize_dial_number). Fields named text_<offset> mean
// nothing here beyond the editing field set; reserved stretches are carried.
#pragma once

#include <cstddef>

constexpr int CUST_DATABASE = 19;
constexpr int CUST_RECORD_SIZE = 2020;

struct _cust {
    char res_id[4];
    char dcu_last_upper[19];  // key copy of the last name
    char dcu_last[19];        // as entered
    char dcu_number1[11];     // first number (keys 2, 3, 4)
    char dcu_text_53[16];
    char dcu_first_upper[18];
    char dcu_first[18];
    char dcu_text_105[31];
    char dcu_text_136[23];
    char dcu_text_159[3];
    char dcu_text_162[11];
    char dcu_text_173[3];
    char dcu_message[31];    // message a call starts, upper case
    char dcu_directory[31];  // its directory, upper case
    char dcu_owner_pin[11];
    char dcu_call_type[13];  // one code of cust_call_types (key 5)
    char dcu_last_call[12];  // dtsec of the last call
    char reserved_274[12];
    char dcu_text_286[71];
    char dcu_emergency_directory[31];
    char dcu_text_388[31];
    char dcu_organisation[31];
    char reserved_450[1];
    char dcu_site[16];
    char dcu_room[11];
    char reserved_478[1];
    char dcu_number2[11];  // second number (keys 2, 3)
    char reserved_490[1];
    char dcu_voice_owner[11];
    char reserved_502[6];
    char dcu_number3[11];  // third number, the extension (key 4)
    char reserved_519[1];
    char dcu_text_520[31];
    char reserved_551[1];
    char dcu_text_552[3];
    char reserved_555[1465];
};

static_assert(sizeof(_cust) == CUST_RECORD_SIZE);
static_assert(offsetof(_cust, dcu_last_upper) == 4);
static_assert(offsetof(_cust, dcu_last) == 23);
static_assert(offsetof(_cust, dcu_number1) == 42);
static_assert(offsetof(_cust, dcu_text_53) == 53);
static_assert(offsetof(_cust, dcu_first_upper) == 69);
static_assert(offsetof(_cust, dcu_first) == 87);
static_assert(offsetof(_cust, dcu_text_105) == 105);
static_assert(offsetof(_cust, dcu_text_136) == 136);
static_assert(offsetof(_cust, dcu_text_159) == 159);
static_assert(offsetof(_cust, dcu_text_162) == 162);
static_assert(offsetof(_cust, dcu_text_173) == 173);
static_assert(offsetof(_cust, dcu_message) == 176);
static_assert(offsetof(_cust, dcu_directory) == 207);
static_assert(offsetof(_cust, dcu_owner_pin) == 238);
static_assert(offsetof(_cust, dcu_call_type) == 249);
static_assert(offsetof(_cust, dcu_last_call) == 262);
static_assert(offsetof(_cust, dcu_text_286) == 286);
static_assert(offsetof(_cust, dcu_emergency_directory) == 357);
static_assert(offsetof(_cust, dcu_text_388) == 388);
static_assert(offsetof(_cust, dcu_organisation) == 419);
static_assert(offsetof(_cust, dcu_site) == 451);
static_assert(offsetof(_cust, dcu_room) == 467);
static_assert(offsetof(_cust, dcu_number2) == 479);
static_assert(offsetof(_cust, dcu_voice_owner) == 491);
static_assert(offsetof(_cust, dcu_number3) == 508);
static_assert(offsetof(_cust, dcu_text_520) == 520);
static_assert(offsetof(_cust, dcu_text_552) == 552);
