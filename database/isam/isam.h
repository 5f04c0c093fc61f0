// Entry points of the local table engine.
//
// The table modules call these only on their local path (no server link).
// Two engines implement them: the empty engine linked by the desktop client,
// where every open fails and every call does nothing, and the SQLite engine
// used by the standalone server and the tests. A program links exactly one.
//
// Threads: the one thread of a process that works on its tables (the thread of
// tgserver-engine, the main thread of a tgserver command, or a test's thread);
// the store writer of serve commits with its own SQLite connection and never
// calls these. The engine's connection and its table handles are process-wide
// without a lock.
#pragma once

#include <cstdint>

// Open modes and lock modes.
constexpr int ISAM_MODE_OPEN = 129;     // open for reading and writing
constexpr int ISAM_LOCK_TABLE = 144;    // isam_lockmode: take the table lock
constexpr int ISAM_UNLOCK_TABLE = 129;  // isam_lockmode: release it

// Engine error numbers left in isam_errno by a failing call.
constexpr int ISAM_ERR_LOCKED = 13;      // record or table locked by another user
constexpr int ISAM_ERR_FILELOCKED = 15;  // table file locked
constexpr int ISAM_ERR_NOTABLE = 2;      // no such table (open)
constexpr int ISAM_ERR_NOCURRENT = 112;  // write or delete without a current record
constexpr int ISAM_ERR_BADKEY = 113;     // key number not defined for the table
constexpr int ISAM_ERR_IO = 114;         // the storage failed (a read or write of the file)
constexpr int ISAM_ERR_READONLY = 116;   // the file cannot be written
constexpr int ISAM_ERR_CANTOPEN = 117;   // the file (or its folder) cannot be opened
constexpr int ISAM_ERR_CORRUPT = 118;    // the file is damaged (cut short, overwritten)
constexpr int ISAM_ERR_NOTADB = 119;     // the file is not a table file
constexpr int ISAM_ERR_FULL = 120;       // the disk is full

// Size of an engine table header; the lock area lives at offsets 80..339.
constexpr int ISAM_HEADER_SIZE = 512;

// An open table. The stale-lock repair of the table layer reads the name and
// the header; everything else belongs to the engine.
struct isam_table {
    char name[64];
    unsigned char header[ISAM_HEADER_SIZE];
    void* engine;  // engine's private state
};

// Error number of the last failing engine call (0 after a good one). A
// failing call also leaves the system's error number of its cause in errno
// (0 when the cause was none of the system's).
extern int isam_errno;

// Opens the table at path. isam_open_table names the table the caller means
// (its configuration key, "WTCISAM"); the engine keeps it under that name
// whatever the path. isam_open takes the name from the path's base name.
isam_table* isam_open_table(const char* path, const char* table_key, int mode);
isam_table* isam_open(const char* path, int mode);
void* isam_getbuff(isam_table* table, int flags);
void isam_freebuff(void* buffer);
int isam_close(isam_table* table);
// Takes the table lock (ISAM_LOCK_TABLE), which begins a run of changes
// made as one, or releases it (ISAM_UNLOCK_TABLE), which ends the run. A run
// that a failure other than a lock undid (a write or its end met a full
// disk) refuses its further changes, and its end fails with that cause, as
// does a repeat of it until the next run begins.
int isam_lockmode(isam_table* table, int mode);

// Record calls. A move or find gives the record number reached (above 0) and
// copies the record into the buffer, 0 when no record was reached, -1 on an
// error (isam_errno says which).
int isam_add(isam_table* table, void* record);
int isam_read(isam_table* table, void* record);
int isam_find(isam_table* table, void* record);
int isam_write(isam_table* table, void* record);
int isam_setcur(isam_table* table, long record_number, void* record);
int isam_start(isam_table* table, void* record);
int isam_next(isam_table* table, void* record);
int isam_prev(isam_table* table, void* record);
int isam_end(isam_table* table, void* record);
// The record numbers of the records whose key (the selected one) begins with
// the first `parts` fields of the record's key, in key order from the
// record's key on, up to `max` of them into `out`; no record is read, and the
// position stays. How many were found (more than max when there are more),
// -1 on an error.
int isam_find_numbers(isam_table* table, const void* record, int parts, long* out, int max);
// 0 when the table has a current record, -1 when not.
int isam_pos(isam_table* table);
int isam_delete(isam_table* table);
// Record number of the current record, 0 when none.
int isam_getcur(isam_table* table);
int isam_select(isam_table* table, int key);

// Lock-list maintenance.
isam_table* isam_find_open_table(const char* name);
int isam_writeheader(isam_table* table, int header_word20);
int readheader(unsigned char* header);
int isam_setup();
