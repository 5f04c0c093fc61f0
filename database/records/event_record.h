// The event record (table 27, "EVNT"): one timed event of the suite (a
// scheduled voice call, the next interval of an audio message, a locator
// check, the end of a camera recording, and the engine's own kinds), as
// stored. Texts are NUL-terminated inside their width and blank-padded to
// width minus one; record numbers are "%11ld" texts; numbers are 32-bit
// little-endian. Bytes from 134 on belong to the engine's event scheduler.
//
// Threads: any; a record layout and its constants, no state.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int EVENT_DATABASE = 27;
constexpr int EVENT_RECORD_SIZE = 288;

struct _event {
    char res_id[4];          // system code
    char dev_due[12];        // due time, dtsec (key 0)
    char dev_parent[12];     // record the event belongs to (keys 0 and 1)
    char dev_owner_pin[11];  // owner or recipient PIN of the message (key 3)
    char dev_pin2[11];       // second PIN
    char dev_start[12];      // start time, dtsec; the adders write the due time here too
    std::uint8_t dev_kind;   // event kind (key 0)
    std::uint8_t carried_63;
    char dev_type[2];           // one letter (keys 1 and 3)
    std::uint8_t dev_selector;  // 1 or 2 (key 0)
    std::uint8_t carried_67;
    char dev_subject[12];      // message, input or hardware record number (key 3)
    std::int32_t dev_limit_1;  // the message's limits and number at 1196, 1200, 1204
    std::int32_t dev_limit_2;
    std::int32_t dev_number;
    std::int32_t dev_duration;     // the message's duration in seconds
    // 96 to 127: the values of the engines' own kinds (their timed actions).
    std::int32_t dev_date_record;   // the date record the event was made from, or 0
    std::int32_t dev_start_number;  // start time (dtsec) as a number, 0 when none
    std::int32_t dev_stop_number;   // stop time (dtsec) as a number, 0 when none
    std::int32_t dev_weekday_mask;  // bit i: weekday flag i of the date record is "1", "Y", "y"
    char dev_weekdays[7];           // the date record's seven weekday flags, copied
    std::uint8_t reserved_119;
    std::int32_t dev_further_time;  // the message's further time of a normal-stop event
    std::int32_t dev_value;         // the adder's value (the engine's kinds)
    char dev_code[4];               // three-character code of a voice call; blank in the
                                    // engine's kinds
    char dev_blank[2];              // one blank; the engine's kinds keep their one-letter
                                    // code here
    std::uint8_t reserved_134[2];
    std::int32_t dev_value2;       // the adder's second value (the engine's kinds)
    std::uint8_t dev_engine[148];  // the engine scheduler's own fields
};

static_assert(sizeof(_event) == EVENT_RECORD_SIZE);
static_assert(offsetof(_event, dev_due) == 4);
static_assert(offsetof(_event, dev_parent) == 16);
static_assert(offsetof(_event, dev_owner_pin) == 28);
static_assert(offsetof(_event, dev_pin2) == 39);
static_assert(offsetof(_event, dev_start) == 50);
static_assert(offsetof(_event, dev_kind) == 62);
static_assert(offsetof(_event, dev_type) == 64);
static_assert(offsetof(_event, dev_selector) == 66);
static_assert(offsetof(_event, dev_subject) == 68);
static_assert(offsetof(_event, dev_limit_1) == 80);
static_assert(offsetof(_event, dev_duration) == 92);
static_assert(offsetof(_event, dev_date_record) == 96);
static_assert(offsetof(_event, dev_start_number) == 100);
static_assert(offsetof(_event, dev_stop_number) == 104);
static_assert(offsetof(_event, dev_weekday_mask) == 108);
static_assert(offsetof(_event, dev_weekdays) == 112);
static_assert(offsetof(_event, dev_further_time) == 120);
static_assert(offsetof(_event, dev_value) == 124);
static_assert(offsetof(_event, dev_code) == 128);
static_assert(offsetof(_event, dev_blank) == 132);
static_assert(offsetof(_event, dev_value2) == 136);
static_assert(offsetof(_event, dev_engine) == 140);
