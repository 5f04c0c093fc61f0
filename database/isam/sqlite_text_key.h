// The SQLite engine's key function, tg_text_key(rec, offset, width, ...):
// the key's text fields of a record joined into one blob (see
// sqlite_engine.cpp for the keys). SQLite computes the tables' index keys
// with it, so every connection that writes the engine's tables must have it:
// the engine's own, the server's writer thread, a plain program that queues
// a record. C linkage and no C++ runtime, so that a C program can take it.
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

#ifdef __cplusplus
}
#endif
