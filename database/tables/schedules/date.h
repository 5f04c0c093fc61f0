// The date table (11, "DATE"): date ranges, schedules, message dates and the
// records that hide a message on a device.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock; so are the reference kind and record.
#pragma once

#include "database/records/small_records.h"

_date* db_date_record();

int db_date_init();
int db_date_close();
int db_date_setkey(int key);
int db_date_getcur();
int db_date_setcur(int record_number);
int db_date_add();
int db_date_find();
int db_date_next();
int db_date_start();
int db_date_delete();
int db_date_write();
// 1 when a find brings the record it reached into the buffer (locally).
int db_date_lookup_possible();

int db_date_schedule_exists(const char* name);
int db_date_in_range(const char* time_text);
long db_date_find_by_record(long record_number);
int db_date_rename(const char* old_name, const char* new_name);
int db_date_hide_message(long message_record, long device_record);
int db_date_unhide_message(long message_record, long device_record);
int db_date_message_hidden(long message_record, long device_record);
int db_date_delete_message_dates();
int db_bann_set_date_reference();
