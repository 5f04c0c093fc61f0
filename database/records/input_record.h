// The input record (table 14, "INPT"): one input of a device of the suite (a
// numbered input of a wireless transmitter, a record of a transmitter as a
// whole, a button locator or a location alarm), as stored. Texts are
// NUL-terminated inside their width and blank-padded to width minus one;
// numbers are 32-bit little-endian. Fields named "carried" mean nothing to
// this library beyond being copied with the record.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int INPUT_DATABASE = 14;
constexpr int INPUT_RECORD_SIZE = 560;

struct _input {
    char res_id[4];         // system code
    char din_text[11];      // input text, copied between records
    char din_deviceid[31];  // device (hardware record device id) the input belongs to
    char din_kind[3];       // input kind, two characters ("00", "04", "05", "20", "50", "80")
    char din_dtsec[12];     // time stamp, dtsec
    char din_sort[12];      // descending sort key of the time stamp
    char din_id[9];         // input id: transmitter ids are 4 or 6 hexadecimal digits
    char carried_82[14];
    char din_location[31];  // location text, upper case
    char din_label[31];     // label, upper case
    char carried_158[10];
    char din_long_text[346];  // long text
    std::uint8_t din_opt_514;
    std::uint8_t din_locator_value;  // button-locator value
    std::int32_t din_value_516;
    std::int32_t din_value_520;
    std::int32_t din_value_524;
    char din_short_text[9];
    std::uint8_t din_opt_537;
    std::uint8_t din_opt_538;
    std::uint8_t carried_539;
    std::int32_t din_value_540;
    std::uint8_t carried_544[16];
};

static_assert(sizeof(_input) == INPUT_RECORD_SIZE);
static_assert(offsetof(_input, din_text) == 4);
static_assert(offsetof(_input, din_deviceid) == 15);
static_assert(offsetof(_input, din_kind) == 46);
static_assert(offsetof(_input, din_dtsec) == 49);
static_assert(offsetof(_input, din_sort) == 61);
static_assert(offsetof(_input, din_id) == 73);
static_assert(offsetof(_input, din_location) == 96);
static_assert(offsetof(_input, din_label) == 127);
static_assert(offsetof(_input, din_long_text) == 168);
static_assert(offsetof(_input, din_opt_514) == 514);
static_assert(offsetof(_input, din_locator_value) == 515);
static_assert(offsetof(_input, din_value_516) == 516);
static_assert(offsetof(_input, din_value_520) == 520);
static_assert(offsetof(_input, din_value_524) == 524);
static_assert(offsetof(_input, din_short_text) == 528);
static_assert(offsetof(_input, din_opt_537) == 537);
static_assert(offsetof(_input, din_opt_538) == 538);
static_assert(offsetof(_input, din_value_540) == 540);
