// The link table module (table 31, "LINK"): link users, reached through a
// PIN beginning with "_" and kept in the staff table under the link system
// code "~L~", each tied to its owner PIN by a link record that keeps its
// names and the history of its access times. While a link operation runs
// the current system code is "~L~", so every table call in between works on
// the link system's records; every operation restores the system-parameter
// record's code before it returns, failures included.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock.
#pragma once

#include "database/records/link_record.h"

// The module's record buffer, null while the table is closed.
_link* db_link_record();

int db_link_init();
int db_link_close();
int db_link_setkey(int key);
int db_link_getcur();
int db_link_setcur(int record_number);
int db_link_pos();
int db_link_verify(int result);
int db_link_seterror();
// Stamps the creation time, the second stamp and the descending key first.
int db_link_add();
int db_link_add_raw();
int db_link_find();
int db_link_read();
int db_link_next();
int db_link_prev();
int db_link_delete();
int db_link_write();
int db_link_start();
int db_link_next_raw();
int db_link_start_raw();
// The local engine's write under the table lock, whether or not a link is up.
int db_link_write_local();

// 1 while the link module is open (its table is in use).
int link_table_in_use();

// The system-code switch.
void link_set_system_code();
void link_restore_system_code();
int link_system_code_active();
// 1 for a PIN of a link user: a leading "_" and no "_GPA" anywhere.
int link_is_link_pin(const char* pin);

// The link record's number when the link PIN exists, else 0.
int link_find_pin(const char* pin);
// Records an access of the link user: the write's result, or 0.
int link_touch(const char* pin);
// The next free link PIN into output (at least 12 bytes): one above the
// highest link PIN, or "_000000000" for the first.
void link_next_pin(char* output);
void link_set_reference(const char* text);
// Creates a link user of the owner from the staff editing set, or with
// existing set rewrites the current one: 0, or the failing result.
int link_create_user(const char* owner_pin, int existing);
// Deletes the current staff record and its link record; 0.
int link_delete_user();
void link_fill_record(const char* link_pin, const char* owner_pin);
void link_staff_defaults();
// Positions the customer table on the link system's customer of a number; 0.
int link_find_customer(const char* number_text);
