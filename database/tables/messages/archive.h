// The archive-number table (28, "ARCH"): which archive of the message and
// stream tables is open, and the steps between neighbouring archives.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock.
#pragma once

#include "database/records/small_records.h"

_archive* db_archive_record();

int db_archive_init();
int db_archive_close();
int db_archive_setkey(int key);
int db_archive_getkey();
int db_archive_getcur();
int db_archive_seterror();
int db_archive_verify(int result);
int db_archive_pos();
int db_archive_setcur(int record_number);
int db_archive_add();
int db_archive_find();
int db_archive_read();
int db_archive_next();
int db_archive_prev();
int db_archive_start();
int db_archive_end();
int db_archive_next_raw();
int db_archive_start_raw();
int db_archive_delete();
int db_archive_write();

long db_archive_read_number();
long db_archive_find_number();
long db_archive_step_number(int direction);
long db_archive_current();
long db_archive_active_number();
int db_archive_switch_to(long archive_number);
int db_archive_roll_over(int flag);
void text_set_long_right(long number, char* text, int size);
void text_append_dot_long(char* text, int size, long number);
