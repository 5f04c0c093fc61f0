// The SQLite engine's key function, tg_text_key(rec, offset, width, ...):
// the key's text fields of a record joined into one blob (see
// sqlite_engine.cpp for the keys). SQLite computes the tables' index keys
// with it, so every connection that writes the engine's tables must have it:
// the engine's own, the server's writer thread, a plain program that queues
// a record. Such a connection stores a record as the engine does, without
// the zero bytes that end it (tg_record_stored_size). C linkage and no C++
// runtime, so that a C program can take it.
//
// Threads: any; the functions keep no state.
#pragma once

#include <sqlite3.h>

#ifdef __cplusplus
extern "C" {
#endif

// Registers tg_text_key on the connection: SQLITE_OK or SQLite's error.
int tg_sqlite_register_text_key(sqlite3* db);
// One text field of a key, width bytes at out, as tg_text_key puts it: the
// record's bytes (size of them) from offset up to the field's first NUL,
// zeros after it (a text ends there, whatever a reused buffer left behind),
// and zeros for bytes beyond the record.
void tg_text_key_part(unsigned char* out, const unsigned char* rec, int size, int offset,
                      int width);
// How many bytes of a record (size bytes long) the engine stores: the record
// up to its last byte that is not zero, at least one byte. Most of a record
// is unused room (a work-queue record's 6,000-byte text holds an alert's few
// words): stored whole, each queued record took an overflow page of the file
// besides its share of a page, and each removal read it back whole to
// compute its seven keys. Every reader counts the bytes a stored record
// lacks as zero, and so does the key function, so the short record has the
// keys and the contents of the whole one; a record stored whole (by an
// older program) reads the same.
int tg_record_stored_size(const void* rec, int size);

#ifdef __cplusplus
}
#endif
