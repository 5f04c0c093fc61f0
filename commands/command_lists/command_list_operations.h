// Command lists: the operation table that gives every operation code of a
// command-list line its meaning, the look-ups over it, the classes of
// operations the editor and the executor test for, and the context through
// which the server tells the command-list code which message instance it
// works on.
//
// A row number is an operation's identity inside the engine: ten blocks of
// the same 36 operations, one per trigger (Launch, Expire, Close, Close Yes,
// Close No, Dont Know, Update, Answer, No Answer, Hangup), with the BREAK,
// PROMPT, TRANS_ and PRSTR_ rows between them, the before-launch reply row
// 380, the "none" row 381 that ends every search and a blank row 382. Both
// searches stop at the "none" row, so the blank row is never found. The line
// record itself (`_stst`, also known to the table module as `_start`) lives
// with the command-list table module.
//
// Threads: the thread of tgserver-engine, or the main thread of a tgserver
// command. The operation table is constant; the message context is a
// process-wide plain global without a lock, set by the engine before it runs a
// list.
#pragma once

#include "database/tables/messages/command_list.h"

constexpr int COMMAND_LIST_OPERATION_ROWS = 383;
constexpr int COMMAND_LIST_NONE_ROW = 381;

// One row: six texts, each NUL-terminated.
struct command_list_operation {
    char code[8];     // base code and trigger letter, "_" for blanks ("NEXT__L")
    char base[7];     // "SETVAR", "NEXT  ", "BREAK "
    char trigger[4];  // "LNH", "NO ", "BEF"
    char trigger_text[17];
    char label[19];  // 18 characters, blank padded
    char number[5];  // "1000"
};

// The 383 rows, built once.
const command_list_operation* command_list_operations();

// Positions of the 36 standard operations within a block.
enum command_list_position : int {
    CL_SETVAR = 0,
    CL_SETVMG,
    CL_CONFER,
    CL_FORWRD,
    CL_CHGLOC,
    CL_CHGAUD,
    CL_CHGPGL,
    CL_CHGDEL,
    CL_CHGBUT,
    CL_CHGWHT,
    CL_CHGCAT,
    CL_CHGCPG,
    CL_CHGIPG,
    CL_CHGMAP,
    CL_LAUNCH,
    CL_TERMIN,
    CL_EXECUT,
    CL_ADDBTA,
    CL_SUBBFA,
    CL_MULBTA,
    CL_DIVBFA,
    CL_MODBTA,
    CL_A_EQ_B,
    CL_A_NE_B,
    CL_A_LT_B,
    CL_A_LE_B,
    CL_A_GT_B,
    CL_A_GE_B,
    CL_ADDLIS,
    CL_REMLIS,
    CL_SAVEBH,
    CL_NEXT,
    CL_PREV,
    CL_LCHNA,
    CL_CANCL,
    CL_REFRES,
};
// First rows of the blocks.
constexpr int CL_BLOCK_LAUNCH = 0, CL_BLOCK_EXPIRE = 36, CL_BLOCK_CLOSE = 72, CL_BLOCK_YES = 108,
              CL_BLOCK_NO = 144, CL_BLOCK_DONTKNOW = 180, CL_BLOCK_UPDATE = 219,
              CL_BLOCK_ANSWER = 272, CL_BLOCK_NOANSWER = 308, CL_BLOCK_HANGUP = 344;
constexpr int CL_ROW_STOPLL = 216, CL_ROW_STOPLE = 217, CL_ROW_STOPLT = 218, CL_ROW_TERMINB = 380;

// The first row whose base code and trigger code equal the texts exactly;
// -1 when none before the "none" row.
int command_list_find_row(const char* base, const char* trigger);
// The first row whose code equals the 7-character code exactly; 0 (the
// SETVARL row) when none before the "none" row.
int command_list_code_row(const char* code);
// The position within the Launch block of an operation a general schedule
// may name; -1 for any other text.
int command_list_operation_kind(const char* base);
// Registers command_list_operation_kind with the table layer.
void command_list_register_services();

// Class tests on a 7-character code: true when it is the code of one of the
// class's Launch, Update, Expire, Close, Close Yes, Close No or Dont Know
// rows. Pair tests find the row of (base code, trigger code) first.
bool command_list_is_forward(const char* code);
bool command_list_is_change_location(const char* code);
bool command_list_is_change_delivery(const char* code);
bool command_list_is_change_button(const char* code);
bool command_list_is_change_whiteboard(const char* code);
bool command_list_is_change_text_device(const char* code);
bool command_list_is_execute(const char* code);
bool command_list_is_arithmetic(const char* code);
bool command_list_is_condition(const char* code);
bool command_list_is_launch_not_active(const char* code);
bool command_list_is_cancel(const char* code);
bool command_list_is_set_variable(const char* code);
bool command_list_is_transfer(const char* code);
bool command_list_is_set_greeting(const char* code);
bool command_list_is_conference(const char* code);
bool command_list_is_refresh(const char* code);
bool command_list_is_change_call_at(const char* code);
bool command_list_is_change_audio_group(const char* code);
bool command_list_is_next(const char* code);
bool command_list_is_previous(const char* code);
bool command_list_is_include(const char* code);
bool command_list_is_exclude(const char* code);
bool command_list_is_save_button_history(const char* code);

bool command_list_pair_is_forward(const char* base, const char* trigger);
bool command_list_pair_is_change_location(const char* base, const char* trigger);
bool command_list_pair_is_change_delivery(const char* base, const char* trigger);
bool command_list_pair_is_change_button(const char* base, const char* trigger);
bool command_list_pair_is_change_whiteboard(const char* base, const char* trigger);
bool command_list_pair_is_change_text_device(const char* base, const char* trigger);
bool command_list_pair_is_execute(const char* base, const char* trigger);
bool command_list_pair_is_arithmetic(const char* base, const char* trigger);
bool command_list_pair_is_condition(const char* base, const char* trigger);
bool command_list_pair_is_launch_not_active(const char* base, const char* trigger);
bool command_list_pair_is_cancel(const char* base, const char* trigger);
bool command_list_pair_is_set_variable(const char* base, const char* trigger);
bool command_list_pair_is_transfer(const char* base, const char* trigger);
bool command_list_pair_is_set_greeting(const char* base, const char* trigger);
bool command_list_pair_is_conference(const char* base, const char* trigger);
bool command_list_pair_is_refresh(const char* base, const char* trigger);
bool command_list_pair_is_change_call_at(const char* base, const char* trigger);
bool command_list_pair_is_change_audio_group(const char* base, const char* trigger);
bool command_list_pair_is_next(const char* base, const char* trigger);
bool command_list_pair_is_previous(const char* base, const char* trigger);
bool command_list_pair_is_include(const char* base, const char* trigger);
bool command_list_pair_is_exclude(const char* base, const char* trigger);
bool command_list_pair_is_save_button_history(const char* base, const char* trigger);

// The values a caller fills before it runs the executor or a chaining step.
struct command_list_context {
    char directory[31];        // of the message whose lines run
    char message[31];          // its name
    long instance = 0;         // record number of the instance (and its stream); 0 none
    char stream_tag[24];       // "%11ld", a blank and a dtsec time
    char acting_pin[11];       // the launching or answering user
    char answer = 0;           // 'Y', 'N' or 'D' on a close with an answer; NUL otherwise
    char phone_directory[31];  // message closed by the telephone exchange
    char phone_message[31];
    long phone_instance = 0;
    long phone_result = 0;
    char default_label[31];
};
command_list_context& command_list_current();
// Answer letter NUL; instance, telephone instance and result 0; telephone
// pair and default label empty. The rest stays for the caller to fill.
void command_list_context_reset();

// The walks: fills the record buffer with the system code, the directory and
// message name (and the operation code when given), the other key fields
// empty, selects key 1 and finds the first line at or after that key; true
// when a line of that message (and code) was reached.
bool command_list_first_line(const char* directory, const char* message, const char* code);
// The line in the buffer belongs to the message (and code when given).
bool command_list_line_of(const char* directory, const char* message, const char* code);
