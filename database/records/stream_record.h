// The stream record (table 25 "FORW", archive 2 "FARC") and the long-value
// record (table 10 "BVAR"). Stored formats: texts NUL-terminated inside
// their width and blank-padded to width minus one.
//
// Threads: any; a record layout and its constants, no state.
#pragma once

#include <cstddef>
#include <cstdint>

struct _forw {
    char res_id[4];        // system code
    char dfw_stream[12];   // stream number, "%11ld"
    char dfw_name[20];     // variable or pseudo-variable name
    char dfw_add_key[12];  // add time as a descending sort key
    char dfw_value[52];    // up to 51 characters, or byte 1 and the long-value record number
    uint8_t reserved_100[95];
    char dfw_pin[11];       // PIN of the user who set the value
    uint8_t dfw_countdown;  // "Y" or "N"
    uint8_t reserved_207[21];
    char dfw_label[24];  // stream label (tag of the sent message)
    char dfw_kind[20];   // variable kind
    uint8_t dfw_settings[4];     // first to fourth setting of the variable
    int32_t dfw_setting_value;  // its fifth setting
    uint8_t reserved_280[156];
};
static_assert(sizeof(_forw) == 436);
static_assert(offsetof(_forw, res_id) == 0);
static_assert(offsetof(_forw, dfw_stream) == 4);
static_assert(offsetof(_forw, dfw_name) == 16);
static_assert(offsetof(_forw, dfw_add_key) == 36);
static_assert(offsetof(_forw, dfw_value) == 48);
static_assert(offsetof(_forw, dfw_pin) == 195);
static_assert(offsetof(_forw, dfw_countdown) == 206);
static_assert(offsetof(_forw, dfw_label) == 228);
static_assert(offsetof(_forw, dfw_kind) == 252);
static_assert(offsetof(_forw, dfw_settings) == 272);
static_assert(offsetof(_forw, dfw_setting_value) == 276);

struct _bvar {
    char res_id[4];       // system code
    char dbv_value[346];  // up to 345 characters
    uint8_t reserved_350[802];
};
static_assert(sizeof(_bvar) == 1152);
static_assert(offsetof(_bvar, res_id) == 0);
static_assert(offsetof(_bvar, dbv_value) == 4);
