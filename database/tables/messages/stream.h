// The stream table (25, "FORW"), its archive (2, "FARC") and the long-value
// table (10, "BVAR").
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock.
#pragma once

#include "database/records/stream_record.h"

_forw* db_forw_record();
_bvar* db_bvar_record();

// The stream logic's pseudo-variable names. db_forw_init pads each in place
// to 19 characters so that it compares equal with the stored name field.
extern char forw_link_parent[20];       // ">link_parent"
extern char forw_list_record[20];       // ">list_record"
extern char forw_multi_audio_sign[20];  // ">multi_audio_sign"
extern char forw_help_label[20];        // ">help_label"
extern char forw_senders_label[20];     // ">senders_label"
extern char forw_recipients_label[20];  // ">recipients_label"

int db_forw_init();
int db_forw_close();
int db_forw_setkey(int key);
int db_forw_getcur();
int db_forw_setcur(int record_number);
int db_forw_add();
int db_forw_find();
int db_forw_next();
int db_forw_start();
int db_forw_start_raw();
int db_forw_next_raw();
int db_forw_delete();
int db_forw_write();

// The stream archive, like the message archive, acts only on a table handed
// to it (null detaches it; the caller keeps ownership and closes it).
struct isam_table;
void db_forw_archive_use_table(isam_table* table);

int db_forw_archive_init();
int db_forw_archive_close();
int db_forw_archive_setkey(int key);
int db_forw_archive_getcur();
int db_forw_archive_setcur(int record_number);
int db_forw_archive_add();
int db_forw_archive_find();
int db_forw_archive_next();
int db_forw_archive_start();
int db_forw_archive_delete();
int db_forw_archive_write();
// The local engine's write under the table lock, whether or not a link is up.
int db_forw_archive_write_local();

int db_bvar_init();
int db_bvar_close();
int db_bvar_setkey(int key);
int db_bvar_getcur();
int db_bvar_setcur(int record_number);
int db_bvar_add();
int db_bvar_find();
int db_bvar_next();
int db_bvar_next_raw_local();
int db_bvar_start_raw_local();
