// The thread table module (table 32, "THRD"): the records that link the
// messages of one conversation. One record buffer of `_thrd`, the accessors
// of the table template, and the operations the server's message code and
// command engine call. Threads are switched on by the system parameters'
// thread byte; with it off (and the parameters loaded) the find and the
// thread operations do nothing.
#pragma once

#include "database/records/thread_record.h"

// The module's record buffer, null while the table is closed.
_thrd* db_thrd_record();

int db_thrd_init();
int db_thrd_close();
int db_thrd_setkey(int key);
int db_thrd_getcur();
int db_thrd_setcur(int record_number);
int db_thrd_pos();
int db_thrd_verify(int result);
int db_thrd_seterror();
// On the local tables the add does nothing (0) while threads are off; over
// the server link it always travels.
int db_thrd_add();
// 0 without a request while threads are off.
int db_thrd_find();
int db_thrd_read();
int db_thrd_next();
int db_thrd_prev();
int db_thrd_delete();
int db_thrd_write();
int db_thrd_start();
int db_thrd_next_raw();
int db_thrd_start_raw();

// 1 when threads are on: the system parameters are not loaded, or their
// thread byte says yes.
int thread_table_enabled();

// Records message N (id NI) in the thread of message P (id PI): the thread
// record of P is added first when it has none. With take_previous set, the
// previous message is taken from N's own thread record; with reference set,
// P becomes N's reference. 0.
int ThreadAddRecordToDatabase(long previous, const char* previous_id, long number, const char* id,
                              long archive_record, const char* archive_id, long archive,
                              int take_previous, int reference);
// The record number of a message's thread record (by record number and id,
// or with an archive number above 0 by the archive fields), 0 when none.
int db_thrd_find_message(long number, const char* id, long archive, long archive_record,
                         const char* archive_id);
// Stores the archive fields into the current thread record and rewrites it;
// the write's result.
int db_thrd_write_latest(long archive, long archive_record, const char* archive_id);
// Gives the thread record of (number, id) the new id; the write's result,
// or the find's when there is none.
int db_thrd_rename_message(long number, const char* id, const char* new_id);
// Gives the thread record of (number, id) a new record number and id.
int db_thrd_move_message(long number, const char* id, long new_number, const char* new_id);
