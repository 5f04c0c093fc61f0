// The general schedule table (26, "GSCH") and its schedule time values.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock.
#pragma once

#include "database/records/small_records.h"

_gsch* db_gsch_record();

int db_gsch_init();
int db_gsch_close();
int db_gsch_setkey(int key);
int db_gsch_getcur();
int db_gsch_pos();
int db_gsch_setcur(int record_number);
int db_gsch_add();
int db_gsch_find();
int db_gsch_read();
int db_gsch_next();
int db_gsch_prev();
int db_gsch_start();
int db_gsch_start_raw();
int db_gsch_next_raw();
int db_gsch_delete();
int db_gsch_write();
// The local engine's write under the table lock, whether or not a link is up.
int db_gsch_write_local();

// Splits a schedule time value: day (in: the day text, out: the day name),
// date "DD-SSS-YY" (empty for a weekly time) and time "HH:MM am".
void gsch_decode_time(char* day, char* date, char* time, const char* value);
// A schedule time value (12 bytes, "%11ld") from day, date and time texts;
// null, with the value left as eleven blanks, when the date cannot be read.
char* gsch_encode_time(const char* day, const char* date, const char* time, char* output);
int db_gsch_rename(const char* old_name, const char* new_name);
void gsch_fill_record(const char* name, const char* day, int option, const char* operation,
                      const char* date, const char* time, const char* target1, const char* target2,
                      const char* target3);
