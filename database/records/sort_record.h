// The sort record (table 30, "SORT"): one mirror of a user of the staff
// table (kind 7) or of a message of the message table (kind 8), carrying the
// names, groups, phones and status fields that the server's directory
// listings sort and filter by. Texts are NUL-terminated inside their width
// and blank-padded to width minus one; the one number is 32-bit
// little-endian. Stretches named reserved are carried as they are.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int SORT_DATABASE = 30;
constexpr int SORT_RECORD_SIZE = 1028;
constexpr int SORT_KIND_STAFF = 7;
constexpr int SORT_KIND_MESSAGE = 8;

struct _sort {
    char res_id[4];
    uint8_t dst_kind;     // 7 user, 8 message
    uint8_t dst_zero;     // always 0 (part of key 6)
    char dst_record[12];  // mirrored record number, "%11ld"
    uint8_t reserved_18[12];
    char dst_sort[12];     // descending key of the add time
    char dst_msg_kind[3];  // message kind (blank for users)
    char dst_sign_group[31];
    char dst_text_76[11];  // blank
    char dst_restrict_list[31];
    char dst_name1[31];      // user: first name; message: name (key 1)
    char dst_name2[31];      // user: last name; message: name (key 1)
    char dst_name3[31];      // user: first name; message: name
    char dst_name4[31];      // user: last name; message: directory
    char dst_directory[31];  // message directory (blank for users)
    char dst_pin[11];        // user PIN (key 7)
    char dst_class[4];       // user class ("QRV" stored as "LST"); "MSG"
    uint8_t dst_opt_888;
    uint8_t dst_opt_763;
    char dst_text_290[16];
    char dst_list1[31];  // list membership; message list name
    char dst_list2[31];
    char dst_connection[16];
    char dst_number[11];
    char dst_email[60];
    char dst_device1[11];
    char dst_device2[11];
    char dst_text_477[11];  // blank
    char dst_work_phone[16];
    char dst_cell_phone[11];
    char dst_text_515[11];
    char dst_class_list[31];
    char dst_summary[71];  // message summary
    char dst_whiteboard[5];
    uint8_t reserved_633[3];
    int32_t dst_whiteboard_time;
    char dst_home_phone[11];
    uint8_t dst_opt_899;
    char dst_text_652[31];
    char dst_text_683[31];
    char dst_call_at[2];
    char dst_text_716[31];
    uint8_t dst_opt_1099;
    char dst_other_phone[11];
    uint8_t reserved_759[1];
    char dst_conference[11];  // user: the conference PIN the user was last called into
    uint8_t reserved_771[1];
    char dst_work_addition[16];
    char dst_group2[31];  // second group; message audio group
    uint8_t reserved_819[209];
};

static_assert(sizeof(_sort) == SORT_RECORD_SIZE);
static_assert(offsetof(_sort, dst_kind) == 4);
static_assert(offsetof(_sort, dst_zero) == 5);
static_assert(offsetof(_sort, dst_record) == 6);
static_assert(offsetof(_sort, dst_sort) == 30);
static_assert(offsetof(_sort, dst_msg_kind) == 42);
static_assert(offsetof(_sort, dst_sign_group) == 45);
static_assert(offsetof(_sort, dst_text_76) == 76);
static_assert(offsetof(_sort, dst_restrict_list) == 87);
static_assert(offsetof(_sort, dst_name1) == 118);
static_assert(offsetof(_sort, dst_name2) == 149);
static_assert(offsetof(_sort, dst_name3) == 180);
static_assert(offsetof(_sort, dst_name4) == 211);
static_assert(offsetof(_sort, dst_directory) == 242);
static_assert(offsetof(_sort, dst_pin) == 273);
static_assert(offsetof(_sort, dst_class) == 284);
static_assert(offsetof(_sort, dst_opt_888) == 288);
static_assert(offsetof(_sort, dst_opt_763) == 289);
static_assert(offsetof(_sort, dst_text_290) == 290);
static_assert(offsetof(_sort, dst_list1) == 306);
static_assert(offsetof(_sort, dst_list2) == 337);
static_assert(offsetof(_sort, dst_connection) == 368);
static_assert(offsetof(_sort, dst_number) == 384);
static_assert(offsetof(_sort, dst_email) == 395);
static_assert(offsetof(_sort, dst_device1) == 455);
static_assert(offsetof(_sort, dst_device2) == 466);
static_assert(offsetof(_sort, dst_text_477) == 477);
static_assert(offsetof(_sort, dst_work_phone) == 488);
static_assert(offsetof(_sort, dst_cell_phone) == 504);
static_assert(offsetof(_sort, dst_text_515) == 515);
static_assert(offsetof(_sort, dst_class_list) == 526);
static_assert(offsetof(_sort, dst_summary) == 557);
static_assert(offsetof(_sort, dst_whiteboard) == 628);
static_assert(offsetof(_sort, dst_whiteboard_time) == 636);
static_assert(offsetof(_sort, dst_home_phone) == 640);
static_assert(offsetof(_sort, dst_opt_899) == 651);
static_assert(offsetof(_sort, dst_text_652) == 652);
static_assert(offsetof(_sort, dst_text_683) == 683);
static_assert(offsetof(_sort, dst_call_at) == 714);
static_assert(offsetof(_sort, dst_text_716) == 716);
static_assert(offsetof(_sort, dst_opt_1099) == 747);
static_assert(offsetof(_sort, dst_other_phone) == 748);
static_assert(offsetof(_sort, dst_conference) == 760);
static_assert(offsetof(_sort, dst_work_addition) == 772);
static_assert(offsetof(_sort, dst_group2) == 788);
