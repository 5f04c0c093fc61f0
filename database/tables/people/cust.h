// The customer table module (table 19, "CUST"): the callers the suite knows
// by their telephone numbers. One record buffer of `_cust`, the accessors of
// the table template (no end or raw members; two local-only raw moves), the
// call-type list, the number normalisation, the look-ups by number and call
// type, voice-mail customers, the message rename, the sender default of a
// message and the editing field set of the customer forms.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock.
#pragma once

#include "database/records/cust_record.h"

// The module's record buffer, null while the table is closed.
_cust* db_cust_record();

int db_cust_init();
int db_cust_close();
int db_cust_setkey(int key);
int db_cust_getcur();
int db_cust_setcur(int record_number);
int db_cust_pos();
int db_cust_verify(int result);
int db_cust_seterror();
int db_cust_add();
int db_cust_find();
int db_cust_read();
int db_cust_next();
int db_cust_prev();
int db_cust_delete();
int db_cust_write();
int db_cust_start();
// Engine next and start on the local tables, without the verify step; they
// send nothing over a link.
int db_cust_next_raw_local();
int db_cust_start_raw_local();

// The 22 call types, 12 characters each, in row order, closed by null.
// Rows 9, 10 and 11 are the emergency types.
constexpr int CUST_CALL_TYPE_COUNT = 22;
extern const char* const cust_call_types[CUST_CALL_TYPE_COUNT + 1];

// ---- numbers ----
// The digits and '*' of the text, at most n of them, into output; answers it.
char* keep_dial_digits(char* output, int n, const char* text);
// The stored form of a number (n = 11): the kept digits, at most ten,
// right-aligned behind blanks in 11 bytes; ten blanks when none. Written
// into output, or back into text when output is null (text must then be a
// writable buffer of n bytes). Answers where it wrote.
char* normalize_dial_number(char* output, int n, const char* text);

// ---- look-ups (1 found, 0 not; over the text link always 0) ----
int db_cust_pair_exists(const char* first_number, const char* second_number);
// The first ten characters of the text are the number, the text from its
// twelfth character on (leading blanks skipped) the extension.
int db_cust_number_exists(const char* number_text);
int db_cust_find_number(const char* number);
// The emergency class of a caller: 11 "EMERGENCY", 9 "EXTRM EMERG", 10
// "CODED EMERG", -1 for another type or an unknown caller. An unknown caller
// is looked up once more as the configured CALLERID_UNKNOWN_NUMBER.
int CustomerEmergencyNumber(const char* first_number, const char* second_number);
// 1 when a customer of a phone tree, group or conference type exists; with
// the trace flag each try is printed to standard output.
int db_cust_phone_group_exists(int trace);

// ---- maintenance ----
// Adds a voice-mail customer of the number text for the owner PIN; the add's
// result.
int db_cust_add_voice_mail(const char* last_name, const char* first_name, const char* number_text,
                           const char* owner_pin);
// Renames the message of every customer of this system that uses the old
// directory and name; 0 at once when old and new are the same.
int db_cust_rename_message(const char* old_directory, const char* old_name,
                           const char* new_directory, const char* new_name);
// Replaces a placeholder addressee of the current message by the current
// customer's owner PIN: 1 replaced, 0 unchanged.
int db_cust_apply_sender_default();

// ---- editing field set ----
struct cust_editing {
    char last_name[19];
    char first_name[18];
    char number1[11];  // numbers without leading blanks
    char number2[11];
    char number3[11];
    char text_53[16];
    char text_105[31];
    char text_136[23];
    char text_159[3];
    char text_162[11];
    char text_173[3];
    char message[31];
    char directory[31];
    char owner_pin[11];
    char call_type[13];
    char last_call[19];  // "DD-SSS-YY HH:MM am", or empty
    char text_286[71];
    char emergency_directory[31];
    char text_388[31];
    char organisation[31];
    char site[16];
    char room[11];
    char voice_owner[11];
    char text_520[31];
    char text_552[3];
};
// The one editing field set of the process.
cust_editing& cust_editing_fields();
void cust_fields_from_record();
void cust_fields_to_record();
