// The sort table module (table 30, "SORT"): one mirror record per user of
// the staff table and per message of the message table that asks for one,
// which the server's directory listings sort and filter by. One record
// buffer of `_sort`, the accessors of the table template (the add stamps
// its descending key; on the local tables find, next and previous pass
// through the rights filter, which the stop flag cuts short), the mirror
// upkeep and the whiteboard-status and call-at changes of a user.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer, the selected key and the stop flag are
// process-wide and hold no lock.
#pragma once

#include "database/records/sort_record.h"

struct _staff;

// The module's record buffer, null while the table is closed.
_sort* db_sort_record();

int db_sort_init();
int db_sort_close();
int db_sort_setkey(int key);
int db_sort_getcur();
int db_sort_setcur(int record_number);
int db_sort_pos();
int db_sort_verify(int result);
int db_sort_seterror();
int db_sort_add();
int db_sort_find();
int db_sort_read();
int db_sort_next();
int db_sort_prev();
int db_sort_delete();
int db_sort_write();
int db_sort_start();
int db_sort_next_raw();
int db_sort_start_raw();
// The local engine's write under the table lock, whether or not a link is up.
int db_sort_write_local();

// The rights filter after a find (8), previous (9) or next (10) with its
// result: steps on (back after 9) past mirrors the logged-in user may not
// use; with the stop flag set the first record reached is returned all the
// same. Answers the last result.
int db_sort_filter_walk(int command, int result);
void db_sort_set_stop();
void db_sort_clear_stop();
extern int db_sort_stop_flag;

// Brings the mirror of the current user (kind 7) or current message (kind 8)
// up to date: removes it, and with action 0 or 2 files it again when the
// record asks for one. Another kind is logged and changes nothing. 0.
int db_sort_add_update_delete(int kind, int action);
// The sort record number of the user's mirror, or 0; the selected key stays.
int db_sort_find_staff(int staff_record_number);
// 1 when a user mirror of this PIN exists, 0 otherwise (also when the
// request fails).
int db_sort_find_pin(const char* pin);
// Deletes the sort records of the current system; answers how many.
int db_sort_delete_system();

// Fill the record buffer from a user record, or from the current message.
void sort_fill_from_staff(const _staff* staff);
void sort_fill_from_message();

// Change a user's whiteboard status (and queue "WC" to the banner program)
// or call-at code, in the staff record and its mirror: 1 done, 0 not.
int StaffSetWhiteboardStatus(const char* pin, const char* status);
int StaffSetCallAt(const char* pin, const char* code);
