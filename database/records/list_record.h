// The list record (table 23 "LIST") and the class record (table 16 "CLAS"),
// as far as the table layer uses them. Stored formats.
//
// Threads: any; a record layout and its constants, no state.
#pragma once

#include <cstddef>
#include <cstdint>

struct _list {
    char res_id[4];    // system code
    uint8_t dls_kind;  // list_kind
    char dls_name[31];
    char dls_name2[31];
    uint8_t reserved_67[11];
    char dls_changed_dtsec[12];
    char dls_text_90[80];
    char dls_key16[16];  // site name of kind 12 lists
    uint8_t dls_opt_186;  // dial-as-is flag of a dialling rule
    uint8_t reserved_187[2];
    uint8_t dls_opt_189[3];  // 189: 14 when created
    uint8_t reserved_192[1];
    char dls_class[4];  // user class code
    char dls_pin[20];
    // An address of 11 characters and its NUL; a dialling rule keeps in the
    // last byte (228) how many trailing digits of a ten-digit number it dials.
    union {
        char dls_address[12];
        struct {
            char dls_address_text[11];  // the address's characters (dls_address)
            uint8_t dls_kept_digits;    // dialling rule: trailing digits kept, 2 to 9
        };
    };
    char dls_description[80];
    char dls_var_kind[20];  // variable kind of a kind 6 list
    char dls_description2[80];
    uint8_t reserved_409[3];
    int32_t dls_voice_flag;  // non-zero: a recorded voice file exists
    uint8_t reserved_416[4];
    char dls_restrict_list[31];
    char dls_owner_list[31];
    char dls_text_482[20];
    uint8_t dls_opt_502;
    uint8_t dls_scope;  // variable_scope
    uint8_t reserved_504[20];
    uint8_t dls_opt_524[2];
    uint8_t reserved_526[1];
    uint8_t dls_opt_527;
    uint8_t reserved_528[11];
    uint8_t dls_opt_539;       // allowed flag of a dialling rule
    char dls_group_text[31];  // group text of kinds 23 and 24
    uint8_t dls_opt_571;
    char dls_owner[31];  // owner (third argument of the user check)
    uint8_t reserved_603[1];
    char dls_list2[31];  // sign group, audio group or device id
    uint8_t reserved_635[1];
    char dls_text_636[20];
    char dls_code_656[2];
    uint8_t dls_opt_658[2];
};
static_assert(sizeof(_list) == 660);
static_assert(offsetof(_list, res_id) == 0);
static_assert(offsetof(_list, dls_kind) == 4);
static_assert(offsetof(_list, dls_name) == 5);
static_assert(offsetof(_list, dls_name2) == 36);
static_assert(offsetof(_list, dls_changed_dtsec) == 78);
static_assert(offsetof(_list, dls_text_90) == 90);
static_assert(offsetof(_list, dls_key16) == 170);
static_assert(offsetof(_list, dls_opt_186) == 186);
static_assert(offsetof(_list, dls_opt_189) == 189);
static_assert(offsetof(_list, dls_class) == 193);
static_assert(offsetof(_list, dls_pin) == 197);
static_assert(offsetof(_list, dls_address) == 217);
static_assert(offsetof(_list, dls_kept_digits) == 228);
static_assert(offsetof(_list, dls_description) == 229);
static_assert(offsetof(_list, dls_var_kind) == 309);
static_assert(offsetof(_list, dls_description2) == 329);
static_assert(offsetof(_list, dls_voice_flag) == 412);
static_assert(offsetof(_list, dls_restrict_list) == 420);
static_assert(offsetof(_list, dls_owner_list) == 451);
static_assert(offsetof(_list, dls_text_482) == 482);
static_assert(offsetof(_list, dls_opt_502) == 502);
static_assert(offsetof(_list, dls_scope) == 503);
static_assert(offsetof(_list, dls_opt_524) == 524);
static_assert(offsetof(_list, dls_opt_527) == 527);
static_assert(offsetof(_list, dls_opt_539) == 539);
static_assert(offsetof(_list, dls_group_text) == 540);
static_assert(offsetof(_list, dls_opt_571) == 571);
static_assert(offsetof(_list, dls_owner) == 572);
static_assert(offsetof(_list, dls_list2) == 604);
static_assert(offsetof(_list, dls_text_636) == 636);
static_assert(offsetof(_list, dls_code_656) == 656);
static_assert(offsetof(_list, dls_opt_658) == 658);

struct _class {
    char res_id[4];    // system code
    char dcl_kind[2];  // "H" header or "R" member
    char dcl_name[31];
    char dcl_name2[31];
    char dcl_number[11];
    char dcl_pin[11];
    char dcl_header[12];  // "%11ld" of the header record
    char dcl_time1[12];
    char dcl_time2[12];
    char dcl_time2_key[12];  // second time stamp, descending key
    char dcl_last_name[19];
    char dcl_first_name[18];
    uint8_t reserved_175[1];
    uint8_t dcl_area_176[1460];  // zero in member records
    uint8_t reserved_1636[12];
    char dcl_alt_id[21];
    char dcl_name_addition[2];
    uint8_t reserved_1671[1];
    char dcl_membership[31];
    uint8_t reserved_1703[733];
};
static_assert(sizeof(_class) == 2436);
static_assert(offsetof(_class, res_id) == 0);
static_assert(offsetof(_class, dcl_kind) == 4);
static_assert(offsetof(_class, dcl_name) == 6);
static_assert(offsetof(_class, dcl_name2) == 37);
static_assert(offsetof(_class, dcl_number) == 68);
static_assert(offsetof(_class, dcl_pin) == 79);
static_assert(offsetof(_class, dcl_header) == 90);
static_assert(offsetof(_class, dcl_time1) == 102);
static_assert(offsetof(_class, dcl_time2) == 114);
static_assert(offsetof(_class, dcl_time2_key) == 126);
static_assert(offsetof(_class, dcl_last_name) == 138);
static_assert(offsetof(_class, dcl_first_name) == 157);
static_assert(offsetof(_class, dcl_area_176) == 176);
static_assert(offsetof(_class, dcl_alt_id) == 1648);
static_assert(offsetof(_class, dcl_name_addition) == 1669);
static_assert(offsetof(_class, dcl_membership) == 1672);
