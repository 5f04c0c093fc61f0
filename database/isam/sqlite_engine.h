// Settings and test hooks of the SQLite table engine.
//
// Threads: the thread that works on the tables, as isam.h says. The path
// setting and the injected failures are plain globals without a lock; only the
// record of configuration keys that share one path is kept under a lock.
#pragma once

// Database file of every table. Order of precedence: the path set here, the
// environment variable TOLLGAR_DB, then "/home/tollgar/database/tollgar.db"
// under the path root. Takes effect at the next open when no table is open.
void isam_sqlite_set_path(const char* path);
// The file the engine uses (or would use at the next open).
const char* isam_sqlite_path();
// Whether the engine's connection may make the file when there is none
// (it may unless told otherwise). A program whose file another made (the
// server's) says no: a file deleted or renamed away under it must not come
// back empty at its name when the connection opens again.
void isam_sqlite_set_create(int allowed);

// The page cache of the engine's connection, in kB; 0 (the default) keeps
// the engine's own size (32 MB, for runs of writes in one transaction). A
// program that only reads records it reads once (each record it hands out)
// sets a small one, so that the cache reuses its warm pages instead of
// taking fresh memory for every page it reads. Takes effect at once on an
// open connection, else at the next open.
void isam_sqlite_set_cache_kb(int kb);

// The log's size in pages past which the connection copies it into the file
// after a commit of its own (SQLite's automatic checkpoint); 0 (the default)
// keeps the engine's own size, 4,000 pages. The copy runs inside the write
// that crossed the size, so the program that made it waits for it: a
// program whose writes must return at once (an operator's command, while
// another program keeps the log copied) sets a larger one. Takes effect at
// once on an open connection, else at the next open.
void isam_sqlite_set_log_copy_pages(int pages);

// Called after each write of the connection that let go of the file's write
// lock (a commit of a locked run, or a write outside one; a failed one
// too), on the thread that wrote; null calls nothing. A program whose
// writes another program waits for (serve's writer waits for the command
// engine's runs) tells that one here, so that it wakes when the lock goes
// instead of looking again and again.
void isam_sqlite_on_write_end(void (*done)(void* context), void* context);

// The first failure of the file itself since the last call (the disk full,
// the file read-only, damaged or no database, a failed read or write; a lock
// is not one), as its engine error (ISAM_ERR_FULL ...), 0 when there was
// none; the call clears it. A program that reports a failed change to its
// user names this cause, which a later call may have overwritten in
// isam_errno.
int isam_sqlite_take_failure();

// The primary result code an SQLite failure counts as, given the system's
// error number of its cause (sqlite3_system_errno): SQLite reports a disk
// that fills while it makes or grows its shared-memory file, syncs or
// truncates as an I/O error (SQLITE_IOERR_SHMSIZE and others), which
// counts as SQLITE_FULL when the system said ENOSPC or EDQUOT, and as
// SQLITE_READONLY when it said EROFS. Any thread.
int isam_sqlite_cause(int rc, int system_errno);

struct sqlite3;

// Has every copy of the log into the file that the connection makes (a
// checkpoint: its automatic one after a commit, one asked for, the one at
// its close) lengthen the file to the database's new size before it
// writes the first page. SQLite copies the pages in ascending order, page 1
// (whose header holds the new page count) first, and tells the file's size
// beforehand only as a hint, which lengthens the file only for a
// connection that grows it in steps of a set size; without one the file
// stays shorter than its header says until the copy's last page is
// written, and for good when the copy is cut off (the program killed).
// serve's guard reads such a file as one cut short. The step is 4096 bytes,
// the page size of every database the suite makes: a copy lengthens the
// file to exactly its pages (a file of smaller pages ends within a step
// past its last page, which SQLite, reading its header, leaves alone).
// Every connection of the suite that may write the file calls it at its
// open. Any thread that owns the connection.
void isam_sqlite_grow_before_copy(sqlite3* db);

// Test hook: the engine's connection while a table is open, else null; a
// test reads its settings.
sqlite3* isam_sqlite_connection();

// Test hook: the next `count` engine calls on an open table (and opens) fail
// with the given engine error number, as a locked table would.
void isam_sqlite_inject_error(int error, int count);
// The same, kept for the record calls on the table of that 4-letter name
// ("BARC", "BANN") after `skip` of them went through: calls on other tables
// always go through. A sweep over skip reaches every call of an operation.
void isam_sqlite_inject_error_on(const char* table, int error, int count, int skip = 0);
// 1 while injected failures are still to come.
int isam_sqlite_injection_pending();
