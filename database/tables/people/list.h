// The list table (23, "LIST") with its cursor filter, and the class table
// (16, "CLAS") with its header and member operations.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock.
#pragma once

#include "database/records/list_record.h"

_list* db_list_record();
_class* db_class_record();

// The list cursor filter's off switch (the list logic sets it).
extern int list_filter_off;

int db_list_init();
int db_list_close();
int db_list_setkey(int key);
int db_list_getcur();
int db_list_setcur(int record_number);
int db_list_add();
int db_list_find();
int db_list_next();
int db_list_prev();
int db_list_start_raw();
int db_list_next_raw();
int db_list_delete();
int db_list_write();
int db_list_skip_hidden(int command, int result);
// The selected key, for look-ups that select it again on their way out.
int db_list_getkey();
// 1 when the record a find reaches can be compared (not over the text link).
int db_list_lookup_possible();

int db_class_init();
int db_class_close();
int db_class_setkey(int key);
int db_class_getcur();
int db_class_setcur(int record_number);
int db_class_add();
int db_class_find();
int db_class_next();
int db_class_start();
int db_class_start_raw();
int db_class_next_raw();
int db_class_write();

// Class operations. `source` is a class record whose fields the header and
// member records copy.
char* class_next_free_pin(char* output);
char* class_derive_code(const char* text, char* output);
int class_delete_members(const char* pin);
long class_find_or_add_header(int create, const _class* source, const char* text, const char* pin);
int class_add_member(const char* pin, const _class* source, const char* header_record);
int class_is_member(long header_record, const char* pin);
// The counter class_next_free_pin counts from (1000 at start).
void class_set_pin_counter(long value);
long class_pin_counter();
