// Look-ups of users in the staff table and the walk up the reports-to chain.
// Every look-up selects its key, fills the key fields of the record buffer
// (the running system's code first), finds, and accepts the record reached
// only when its system code and the compared fields equal what was asked;
// the key is selected again before it answers, so a caller's walk keeps its
// key (not its record). An accepted user stays current in the buffer. Over
// the text link no record comes back, so every look-up answers not found
// without a request. Failed requests read as not found; nothing is logged.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). They work on the table modules' process-wide record
// buffers, which hold no lock; each look-up leaves its record in the staff
// table's buffer.
#pragma once

// 1 when a user of the current system has exactly this PIN (blank-padded to
// 11); 0 for a blank PIN (nothing is asked), a closed table or no such user,
// and for a read of the table that failed (db_staff_lookup_failed tells).
int db_staff_find_pin(const char* pin);
// 1 when the last look-up of a user (by PIN, name, phone) could not read the
// table: its 0 is then no answer, not an absent user.
int db_staff_lookup_failed();
// 1 when a user has exactly this last and first name (upper-cased, blank-
// padded); retried once with each "`" of the last name read as "'".
int db_staff_find_name(const char* last_name, const char* first_name);
// 1 when a user other than the first one bearing both names has the last
// name (or, without one, the first name, or else the short name).
int db_staff_name_in_use(const char* last_name, const char* first_name, const char* short_name);
// Home phone (11) and work phone (16), compared with the stored field
// exactly, so callers pass the blank-padded text.
int db_staff_find_home_phone(const char* phone);
int db_staff_find_work_phone(const char* phone);
// Work number addition, blank-padded to 16.
int db_staff_find_work_addition(const char* text);
// E-mail address in lower case (60); 0 for a blank text.
int db_staff_find_email(const char* email);
// Alternate identity (21), tried as given, in lower case and in upper case:
// the record number of the first match, its PIN into pin (11) when given.
int db_staff_find_alternate_id(const char* id, char* pin);
// 1 when the table holds a user of the current system.
int db_staff_system_has_users();

// Walks the reports-to chain from the current user (start_record is its
// record number): 0 with the top supervisor current; 1 when the chain loops,
// names an unknown PIN or runs past nine supervisors; -1 when the user has
// no supervisor (depth 0) or the top cannot be read again. The depth output
// receives the number of supervisors found.
int StaffFindTopSupervisor(int start_record, int* depth);
// 1 when the top supervisor is a list ("LST" or "QRV"); the current record
// is read again before it answers.
int StaffTopSupervisorIsList();
// 1 when the PIN is a user of a list class.
int db_staff_pin_is_list_class(const char* pin);
// The distribution list that the user's class and class list stand for,
// into output (31): 1, or 0 when the current message is addressed to the
// sender or by choice, or when the PIN is not found.
int staff_resolve_class_list(const char* pin, char* output);
// 1 when the current user is the system administrator or the alert sender.
int staff_is_system_user();
// The user's message group blank-padded to 30, or 30 blanks (output 31).
void staff_message_group_of(char* output, const char* pin);
// The current user's supervisor: its key name into name (STAFF_KEY_NAME_SIZE)
// and its PIN into pin (11), or an empty name and a blank PIN; then the
// current record is read again and that result answered.
int staff_supervisor_name(char* name, char* pin);
// "LAST, FIRST" of the current user: the upper-case last name without
// trailing blanks, ", " and the upper-case first name as stored.
constexpr int STAFF_KEY_NAME_SIZE = 40;
void staff_key_name(char* output);
// The user of a Windows account: none (0).
int staff_find_windows_user(const char* windows_user);
