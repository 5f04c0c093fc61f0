// The command-list table module `db_start` (table 20, "STST"): the accessors
// of the table template over the command-list line record, and the local
// write that the command engine uses also while a server link is up. The
// logic that reads and walks the lines lives with the command engine.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock.
#pragma once

#include "database/records/command_list_record.h"

// The module's record buffer, null while the table is closed.
_start* db_start_record();

int db_start_init();
int db_start_close();
int db_start_setkey(int key);
int db_start_getcur();
int db_start_setcur(int record_number);
int db_start_pos();
int db_start_verify(int result);
int db_start_seterror();
int db_start_add();
int db_start_find();
int db_start_read();
int db_start_next();
int db_start_prev();
int db_start_delete();
int db_start_write();
// The local half of the write alone (lock, rewrite, unlock; -10 and -11 for
// a lock that fails), even while a server link is up.
int db_start_write_local();
int db_start_start();
int db_start_next_raw();
int db_start_start_raw();
