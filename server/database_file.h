// What tgserver knows of its database file before it changes anything in
// it, and the one wording of each thing that can be wrong with it.
//
// A database that init made carries the suite's mark in its SQLite header:
// the application id kDatabaseApplicationId and the schema version in
// user_version. A file made before the mark (the older form) is known by
// the server's own tables (the node list and the work queue); it is marked
// the first time a program writes to it. Any other file (another program's
// SQLite file, an empty file, text, a folder) and a file of a newer schema
// version are refused before anything is written to them, so their bytes
// stay as they were.
//
// Every program and command words a fault of the file the same way, naming
// the file ("cannot write FILE: the disk is full"), whichever call met it.
//
// Threads: any; a connection given is used on the thread that owns it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

struct sqlite3;

// The mark: "TGLR" as a big-endian number, and the schema this program
// writes and knows.
constexpr int32_t kDatabaseApplicationId = 0x54474c52;
constexpr int kDatabaseSchemaVersion = 1;

enum class DatabaseFault {
    none,
    missing,       // nothing at the path
    folder,        // a folder at the path
    not_a_file,    // something at the path that is no regular file (a pipe, a device)
    not_database,  // no SQLite file (a text, a file cut short at its head)
    empty,         // a file of no bytes
    foreign,       // an SQLite file without the suite's mark or tables
    newer,         // the suite's, of a schema version this program does not know
    read_only,     // the file or its folder cannot be written
    full,          // the disk is full
    damaged,       // SQLite finds the file malformed
    busy,          // another program held the file's write lock too long
    io,            // a read or write of the storage failed
    cannot_open,   // the file cannot be opened (rights, a missing folder)
    name_too_long, // the path is longer than the system takes (or a name in it)
};

// The fault's one wording, naming the file; version: the file's schema
// version (for newer). A file that cannot be opened or written is worded by
// what the file system shows as its cause: a read-only file, a read-only
// mount, no rights to the file or its folder, a missing folder (the
// generic wording only when none of these shows). A path too long to name
// a file is not repeated whole.
std::string database_fault_text(const std::string& db, DatabaseFault fault, int version = 0);
// The fault of an SQLite result code (extended or primary); none for
// SQLITE_OK. With the connection that met it, the system's error number of
// the cause counts too: an I/O error of a full disk is the full disk
// (isam_sqlite_cause).
DatabaseFault database_fault_of_sqlite(int rc, sqlite3* db = nullptr);
// The fault of a table engine error (ISAM_ERR_*); none for an error that is
// no fault of the file (a missing record, a bad key).
DatabaseFault database_fault_of_engine(int engine_error);

// What lies at the path: none for a regular file, else missing, folder or
// not_a_file.
DatabaseFault database_path_fault(const std::string& db);

// Whether the open file is one the suite may use, read over the connection
// (nothing is written): none when it carries the mark of a version this
// program knows, or is of the older form (*unmarked then set); else the
// fault (*version gets a newer file's version).
DatabaseFault database_identify(sqlite3* db, bool* unmarked, int* version);
// Writes the mark in one commit (a write to the file's head, so it also shows
// that the file can be written now); the fault of a failed commit.
DatabaseFault database_write_mark(sqlite3* db);

// An SQLite URI that opens the file as unchanging ("immutable"): read as
// it stands, without the locks and the shared-memory file of WAL mode, for
// a look at a file on a read-only mount.
std::string database_unchanging_uri(const std::string& db);

// The file's identity mark: a random text that the first program to write
// the file stores in the table tg_identity (init, for a new file), one row
// written once. Its page stays where it is and as it is for the life of the
// file, so a look at the file's own bytes there (past SQLite, whose cache and
// log would still show the old page) tells whether the path still holds the
// same database: a file copied over it in place (same inode) carries
// another mark, or none, at that place.
struct DatabaseIdentityMark {
    std::string text;   // empty: the file has none (it could not be read)
    long long offset = -1;  // where its page lies in the file
    int page_size = 0;
    // Whether the mark was seen in the file's bytes: a mark written just now
    // lies in the log until SQLite copies it into the file.
    bool seen = false;
};
// Stores a mark in a file that has none (one commit); the fault of a failed
// write.
DatabaseFault database_ensure_identity_mark(sqlite3* db);
// The file's mark and where it lies, read over the connection.
DatabaseIdentityMark database_identity_mark(sqlite3* db);
// Whether the file the connection has open still holds the mark in its
// bytes (read past the connection's cache and log): false once a mark that
// was seen there is gone (the file was overwritten in place); true while
// one not yet seen is still on its way from the log.
bool database_identity_mark_holds(sqlite3* db, DatabaseIdentityMark* mark);

// SQLite's quick check of the whole file (every page of every b-tree read
// and its cells checked, without comparing each index with its table, so it
// costs one read of the file): none, or damaged when it finds the file
// malformed. It only reads; stop, asked at every few thousand steps, ends it
// early (none then). A file it cannot read at all is left to the open that
// words that fault.
DatabaseFault database_quick_check(const std::string& db, const std::function<bool()>& stop);

// The serve that took the file over last, as the file names it (the table
// tg_serve, ServerStore::take_over): its pid, the whole path it was given
// and the lock file beside that path. Read as the file stands, without
// SQLite's log and without making any file beside it (a look that must not
// leave a log under a name the server does not use); false when the file
// names none or cannot be read so.
struct DatabaseServeHolder {
    long pid = 0;
    std::string db, lock_file;
};
bool database_serve_holder(const std::string& db, DatabaseServeHolder* out);

// ---- the file's own bytes, past SQLite ----

// What the file's bytes say of its size: how long the file is, and how long
// its header says it is (the page count SQLite wrote there at the last copy
// of the log into the file, times the page size; -1 when the header does
// not say: unreadable, or of a writer that keeps no count). A file shorter
// than its header says was cut short. Read over the connection's own
// descriptor of the file.
struct DatabaseFileSize {
    long long bytes = -1;   // -1: unknown
    long long header = -1;  // -1: the header does not say
};
DatabaseFileSize database_file_size(sqlite3* db);

// The serve token: a number that only grows, which serve writes into the
// table tg_serve_token at its start and again each time it finds its last
// one in the file's own bytes, where the log's copy into the file (a
// checkpoint) has put it. The bytes of the file hold the token of the last
// such copy, so an earlier copy of the same database put in place (a
// backup copied over it) holds a smaller one, whose mark is the same.
// Writes the next token (one more than the file's, in one commit); *written
// gets it. The fault of a failed write.
DatabaseFault database_write_token(sqlite3* db, long long* written);
// Where the token's page lies in the file (its table's root page): false
// when the file has no token table.
struct DatabaseTokenPage {
    long long offset = -1;
    int page_size = 0;
};
bool database_token_page(sqlite3* db, DatabaseTokenPage* out);
// The greatest token in the file's own bytes at the page (read past the
// connection's cache and log): 0 when none is there (a file cut short reads
// as zeros past its end), -1 when the page cannot be read.
long long database_token_in_file(sqlite3* db, const DatabaseTokenPage& page);

// A database whose file was overwritten in place leaves its log (-wal) and
// index (-shm) beside the new file, and the last connection to close would
// copy the old pages into it. This opens one more connection to the path
// and never closes it: while it is open no other connection (of this
// process or another) is the last, so none copies; it goes with the
// process. False when it could not be opened. (The log is then set aside,
// once the other programs on the old database, the engine, have ended:
// file_left.h.)
bool database_keep_log_out(const std::string& db);
