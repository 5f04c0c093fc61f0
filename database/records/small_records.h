// Records of the archive-number (28), connection (3), date (11), distribution
// (22), queue (24), graphic (29) and general schedule (26) tables, as far as
// the table layer uses them. Stored formats: texts NUL-terminated inside their
// width and blank-padded to width minus one; bytes not named are reserved.
//
// Threads: any; a record layout and its constants, no state.
#pragma once

#include <cstddef>
#include <cstdint>

struct _archive {
    char res_id[4];  // system code ("  A" in the control record)
    char dar_description[31];
    char dar_time1[12];
    char dar_time2[12];
    uint8_t reserved_59[1];
    int32_t dar_number;  // archive number
};
static_assert(sizeof(_archive) == 64);
static_assert(offsetof(_archive, res_id) == 0);
static_assert(offsetof(_archive, dar_description) == 4);
static_assert(offsetof(_archive, dar_time1) == 35);
static_assert(offsetof(_archive, dar_time2) == 47);
static_assert(offsetof(_archive, dar_number) == 60);

struct _conn {
    char res_id[4];  // system code
    char dcn_name1[16];
    char dcn_name2[16];
    char dcn_text[30];
    uint8_t reserved_66[278];
};
static_assert(sizeof(_conn) == 344);
static_assert(offsetof(_conn, res_id) == 0);
static_assert(offsetof(_conn, dcn_name1) == 4);
static_assert(offsetof(_conn, dcn_name2) == 20);
static_assert(offsetof(_conn, dcn_text) == 36);

struct _date {
    char res_id[4];       // system code
    char ddt_kind[2];     // "D" range, "S" schedule, "B" message, "H" hide
    char ddt_record[12];  // "%11ld" of the message record; empty for ranges
    char ddt_code[2];     // "P" in range searches
    char ddt_start_dtsec[12];
    char ddt_end_dtsec[12];
    uint8_t ddt_weekdays[7];   // weekday flags, Sunday first
    uint8_t ddt_range_marker;  // 'D': the period that bounds a weekday schedule
    char ddt_name[11];  // schedule name, or the owner PIN of a hide record
    uint8_t reserved_63[1];
    uint8_t ddt_duplicate;  // 1: skipped when its start equals the previous record's
    uint8_t reserved_65[3];
    char ddt_device[12];  // "%11ld" of the device of a hide record
    uint8_t ddt_zero;
    uint8_t reserved_81[12];
    char ddt_added_dtsec[12];
    uint8_t reserved_105[363];
};
static_assert(sizeof(_date) == 468);
static_assert(offsetof(_date, res_id) == 0);
static_assert(offsetof(_date, ddt_kind) == 4);
static_assert(offsetof(_date, ddt_record) == 6);
static_assert(offsetof(_date, ddt_code) == 18);
static_assert(offsetof(_date, ddt_start_dtsec) == 20);
static_assert(offsetof(_date, ddt_end_dtsec) == 32);
static_assert(offsetof(_date, ddt_weekdays) == 44);
static_assert(offsetof(_date, ddt_range_marker) == 51);
static_assert(offsetof(_date, ddt_name) == 52);
static_assert(offsetof(_date, ddt_duplicate) == 64);
static_assert(offsetof(_date, ddt_device) == 68);
static_assert(offsetof(_date, ddt_zero) == 80);
static_assert(offsetof(_date, ddt_added_dtsec) == 93);

struct _dist {
    char res_id[4];    // system code
    char dds_kind[3];  // "DI", "PE", "WP", "WL"
    char dds_owner_pin[11];
    char dds_list[31];
    char dds_text_49[31];
    char dds_person_pin[11];
    char dds_last_name[19];
    char dds_first_name[18];
    uint8_t reserved_128[1];
    char dds_dtsec[12];
    uint8_t reserved_141[12];
    uint8_t dds_state;  // 1 included, 2 excluded, 0 none
    uint8_t reserved_154[11];
    char dds_text_165[31];
    char dds_text_196[31];
    uint8_t dds_sort_kind;
    char dds_class[4];
    char dds_group[31];
    uint8_t reserved_263[11];
    char dds_text_274[16];
    char dds_text_290[80];
    uint8_t reserved_370[6];
    char dds_text_376[31];
    uint8_t dds_opt_407;
    char dds_code_408[2];
    uint8_t dds_clear_label;  // yes/no of a list header: the message's clear label
    uint8_t dds_desktop;      // yes/no of a list header: desktop delivery
    char dds_code_412[3];
    uint8_t dds_duplicates;  // yes/no of a list header: check for duplicate users
    uint8_t reserved_416[4];
    char dds_pin_420[11];
    uint8_t reserved_431[145];
};
static_assert(sizeof(_dist) == 576);
static_assert(offsetof(_dist, res_id) == 0);
static_assert(offsetof(_dist, dds_kind) == 4);
static_assert(offsetof(_dist, dds_owner_pin) == 7);
static_assert(offsetof(_dist, dds_list) == 18);
static_assert(offsetof(_dist, dds_text_49) == 49);
static_assert(offsetof(_dist, dds_person_pin) == 80);
static_assert(offsetof(_dist, dds_last_name) == 91);
static_assert(offsetof(_dist, dds_first_name) == 110);
static_assert(offsetof(_dist, dds_dtsec) == 129);
static_assert(offsetof(_dist, dds_state) == 153);
static_assert(offsetof(_dist, dds_text_165) == 165);
static_assert(offsetof(_dist, dds_text_196) == 196);
static_assert(offsetof(_dist, dds_sort_kind) == 227);
static_assert(offsetof(_dist, dds_class) == 228);
static_assert(offsetof(_dist, dds_group) == 232);
static_assert(offsetof(_dist, dds_text_274) == 274);
static_assert(offsetof(_dist, dds_text_290) == 290);
static_assert(offsetof(_dist, dds_text_376) == 376);
static_assert(offsetof(_dist, dds_opt_407) == 407);
static_assert(offsetof(_dist, dds_code_408) == 408);
static_assert(offsetof(_dist, dds_clear_label) == 410);
static_assert(offsetof(_dist, dds_desktop) == 411);
static_assert(offsetof(_dist, dds_code_412) == 412);
static_assert(offsetof(_dist, dds_duplicates) == 415);
static_assert(offsetof(_dist, dds_pin_420) == 420);

struct _fifo {
    char res_id[4];          // system code
    char dff_record1[12];    // device (hardware) record number, "%11ld"
    char dff_record2[12];    // message record number, "%11ld"
    char dff_dtsec[12];      // when the entry went to disk
    uint8_t dff_board[728];  // the fifo entry's message slot, byte for byte
};
static_assert(sizeof(_fifo) == 768);
static_assert(offsetof(_fifo, res_id) == 0);
static_assert(offsetof(_fifo, dff_record1) == 4);
static_assert(offsetof(_fifo, dff_record2) == 16);
static_assert(offsetof(_fifo, dff_dtsec) == 28);
static_assert(offsetof(_fifo, dff_board) == 40);

constexpr int GRAPH_ROW_WIDTH = 120;  // pixel letters in a row of a graphic's bitmap

struct _graph {
    char res_id[4];  // system code
    uint8_t reserved_4[14];
    char dgr_name[20];  // graphic name
    uint8_t reserved_38[12];
    char dgr_text[20];  // the text a sign shows in place of the graphic's pair text
    uint8_t reserved_70[153];
    // Three bitmaps of 7, 16 and 24 rows of GRAPH_ROW_WIDTH pixel letters.
    char dgr_small[7][GRAPH_ROW_WIDTH];
    char dgr_medium[16][GRAPH_ROW_WIDTH];
    char dgr_large[24][GRAPH_ROW_WIDTH];
    uint8_t reserved_5863[321];
};
static_assert(sizeof(_graph) == 6184);
static_assert(offsetof(_graph, res_id) == 0);
static_assert(offsetof(_graph, dgr_name) == 18);
static_assert(offsetof(_graph, dgr_text) == 50);
static_assert(offsetof(_graph, dgr_small) == 223);
static_assert(offsetof(_graph, dgr_medium) == 1063);
static_assert(offsetof(_graph, dgr_large) == 2983);

struct _gsch {
    char res_id[4];         // system code
    char dgs_name[11];      // schedule name
    char dgs_time[12];      // schedule time value
    char dgs_operation[8];  // command-list operation code
    char dgs_day[4];        // "SUN".."SAT", "EVD", "M-F"
    char dgs_target[31];
    uint8_t dgs_option;
    uint8_t reserved_71[3];
    char dgs_target2[31];
    uint8_t reserved_105[67];
};
static_assert(sizeof(_gsch) == 172);
static_assert(offsetof(_gsch, res_id) == 0);
static_assert(offsetof(_gsch, dgs_name) == 4);
static_assert(offsetof(_gsch, dgs_time) == 15);
static_assert(offsetof(_gsch, dgs_operation) == 27);
static_assert(offsetof(_gsch, dgs_day) == 35);
static_assert(offsetof(_gsch, dgs_target) == 39);
static_assert(offsetof(_gsch, dgs_option) == 70);
static_assert(offsetof(_gsch, dgs_target2) == 74);
