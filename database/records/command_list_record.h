// The command-list line record (table 20, "STST"): one step of a message's
// command list, run by the server's command engine when the message is
// launched, answered or ended. The table module reads only its system code;
// the command-list code reads the fields below. `_start` is the name the
// table module knows the record by. Texts are NUL-terminated and
// blank-padded; the bytes not named are written back as they were read.
//
// Threads: any; a record layout and its constants, no state.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int COMMAND_LIST_DATABASE = 20;
constexpr int COMMAND_LIST_RECORD_SIZE = 944;

struct _stst {
    char res_id[4];
    char dst_directory[31];  // directory of the message that owns the line
    char dst_operation_number[5];
    char dst_message[31];  // name of the message that owns the line
    char dst_operation[8];
    char dst_column_a[31];
    char dst_message_kind[3];
    char dst_column_b[31];
    char dst_condition[8];
    char dst_condition_a[31];
    char dst_condition_b[31];
    char dst_pin_a[11];
    char dst_pin_b[11];
    int32_t dst_button;
    int32_t dst_key;
    char dst_note[71];
    char reserved_315[1];
    char dst_pin_c[11];
    char reserved_327[1];
    char dst_column_c[31];
    char reserved_359[585];
};
using _start = _stst;

static_assert(sizeof(_stst) == COMMAND_LIST_RECORD_SIZE);
static_assert(offsetof(_stst, dst_directory) == 4);
static_assert(offsetof(_stst, dst_operation_number) == 35);
static_assert(offsetof(_stst, dst_message) == 40);
static_assert(offsetof(_stst, dst_operation) == 71);
static_assert(offsetof(_stst, dst_column_a) == 79);
static_assert(offsetof(_stst, dst_message_kind) == 110);
static_assert(offsetof(_stst, dst_column_b) == 113);
static_assert(offsetof(_stst, dst_condition) == 144);
static_assert(offsetof(_stst, dst_condition_a) == 152);
static_assert(offsetof(_stst, dst_condition_b) == 183);
static_assert(offsetof(_stst, dst_pin_a) == 214);
static_assert(offsetof(_stst, dst_pin_b) == 225);
static_assert(offsetof(_stst, dst_button) == 236);
static_assert(offsetof(_stst, dst_key) == 240);
static_assert(offsetof(_stst, dst_note) == 244);
static_assert(offsetof(_stst, dst_pin_c) == 316);
static_assert(offsetof(_stst, dst_column_c) == 328);
static_assert(offsetof(_stst, reserved_359) == 359);
