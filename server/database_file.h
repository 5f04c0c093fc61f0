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
#pragma once

#include <sys/types.h>

#include <cstdint>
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
};

// The fault's one wording, naming the file; version: the file's schema
// version (for newer).
std::string database_fault_text(const std::string& db, DatabaseFault fault, int version = 0);
// The fault of an SQLite result code (extended or primary); none for SQLITE_OK.
DatabaseFault database_fault_of_sqlite(int rc);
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

// The file a path names: its device and inode, to tell whether the path still
// names the file a program opened (not deleted, not replaced).
struct DatabaseIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
};
DatabaseIdentity database_identity(const std::string& db);
