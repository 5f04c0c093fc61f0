// The database file's checks and the wording of its faults (see
// database_file.h).
//
// The checks only read: the header's application id and user version
// (PRAGMA), the page count and the names of the tables. Reading a file that
// is no database fails at its first read with SQLite's "not a database",
// which becomes that fault; nothing is written before the file is known.
#include "server/database_file.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "database/isam/isam.h"
#include "foundation/text.h"

namespace {

// The tables by which the older form (before the mark) is known: the
// server's node list and the table engine's work queue and hardware table.
constexpr const char* kOwnTables[] = {"tg_nodes", "t_WTCISAM", "t_HARDISAM"};

struct SqliteFault {
    int code;  // primary result code
    DatabaseFault fault;
};
constexpr SqliteFault kSqliteFaults[] = {
    {SQLITE_OK, DatabaseFault::none},
    {SQLITE_FULL, DatabaseFault::full},
    {SQLITE_READONLY, DatabaseFault::read_only},
    {SQLITE_PERM, DatabaseFault::read_only},
    {SQLITE_NOTADB, DatabaseFault::not_database},
    {SQLITE_CORRUPT, DatabaseFault::damaged},
    {SQLITE_BUSY, DatabaseFault::busy},
    {SQLITE_LOCKED, DatabaseFault::busy},
    {SQLITE_CANTOPEN, DatabaseFault::cannot_open},
    {SQLITE_IOERR, DatabaseFault::io},
};

struct EngineFault {
    int error;
    DatabaseFault fault;
};
constexpr EngineFault kEngineFaults[] = {
    {ISAM_ERR_FULL, DatabaseFault::full},
    {ISAM_ERR_READONLY, DatabaseFault::read_only},
    {ISAM_ERR_NOTADB, DatabaseFault::not_database},
    {ISAM_ERR_CORRUPT, DatabaseFault::damaged},
    {ISAM_ERR_CANTOPEN, DatabaseFault::cannot_open},
    {ISAM_ERR_IO, DatabaseFault::io},
    {ISAM_ERR_LOCKED, DatabaseFault::busy},
    {ISAM_ERR_FILELOCKED, DatabaseFault::busy},
};

// One integer a PRAGMA reads; the SQLite result code of the read.
int pragma_int(sqlite3* db, const char* sql, long long* out) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            *out = sqlite3_column_int64(st, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    return rc;
}

// Whether the file holds every table of the older form; the SQLite result
// code of the look.
int has_own_tables(sqlite3* db, bool* all) {
    *all = true;
    for (const char* table : kOwnTables) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(
            db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
            rc = sqlite3_step(st);
            if (rc != SQLITE_ROW) *all = false;
            if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

}  // namespace

std::string database_fault_text(const std::string& db, DatabaseFault fault, int version) {
    switch (fault) {
        case DatabaseFault::none:
            return "";
        case DatabaseFault::missing:
            return "no database " + db + " (a new one is made with 'tgserver init --db " + db +
                   "')";
        case DatabaseFault::folder:
            return db + " is a folder, not a database";
        case DatabaseFault::not_a_file:
            return db + " is not a regular file, not a database";
        case DatabaseFault::not_database:
            return db + " is not a database (no SQLite file)";
        case DatabaseFault::empty:
            return db +
                   " is an empty file, not a database ('tgserver init' makes one in a new "
                   "file)";
        case DatabaseFault::foreign:
            return db +
                   " is not a tgserver database (another program's SQLite file); nothing in "
                   "it was changed";
        case DatabaseFault::newer:
            return db + " was made by a newer tgserver (schema version " + std::to_string(version) +
                   ", this one knows " + std::to_string(kDatabaseSchemaVersion) +
                   "); nothing in it was changed";
        case DatabaseFault::read_only:
            return "cannot write " + db + ": the file or its folder is read-only";
        case DatabaseFault::full:
            return "cannot write " + db + ": the disk is full";
        case DatabaseFault::damaged:
            return db + " is damaged (SQLite finds it malformed)";
        case DatabaseFault::busy:
            return db + " is locked: another program kept writing to it for seconds";
        case DatabaseFault::io:
            return "cannot read or write " + db + ": the disk failed (I/O error)";
        case DatabaseFault::cannot_open:
            return "cannot open " + db + " (no rights to it, or its folder is gone)";
    }
    return "";
}

DatabaseFault database_fault_of_sqlite(int rc) {
    for (const SqliteFault& f : kSqliteFaults)
        if (f.code == (rc & 0xff)) return f.fault;
    return DatabaseFault::io;
}

DatabaseFault database_fault_of_engine(int engine_error) {
    for (const EngineFault& f : kEngineFaults)
        if (f.error == engine_error) return f.fault;
    return DatabaseFault::none;
}

DatabaseFault database_path_fault(const std::string& db) {
    struct stat st {};
    if (stat(db.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? DatabaseFault::missing
                                                   : DatabaseFault::cannot_open;
    if (S_ISDIR(st.st_mode)) return DatabaseFault::folder;
    if (!S_ISREG(st.st_mode)) return DatabaseFault::not_a_file;
    return DatabaseFault::none;
}

DatabaseFault database_identify(sqlite3* db, bool* unmarked, int* version) {
    *unmarked = false;
    long long id = 0, user_version = 0, pages = 0;
    int rc = pragma_int(db, "PRAGMA application_id", &id);
    if (rc == SQLITE_OK) rc = pragma_int(db, "PRAGMA user_version", &user_version);
    if (rc == SQLITE_OK) rc = pragma_int(db, "PRAGMA page_count", &pages);
    if (rc != SQLITE_OK) return database_fault_of_sqlite(rc);
    if (id == kDatabaseApplicationId) {
        *version = int(user_version);
        return user_version > kDatabaseSchemaVersion ? DatabaseFault::newer : DatabaseFault::none;
    }
    if (id != 0) return DatabaseFault::foreign;
    if (pages == 0) return DatabaseFault::empty;
    bool own = false;
    rc = has_own_tables(db, &own);
    if (rc != SQLITE_OK) return database_fault_of_sqlite(rc);
    if (!own) return DatabaseFault::foreign;
    *unmarked = true;
    return DatabaseFault::none;
}

DatabaseFault database_write_mark(sqlite3* db) {
    const std::string sql =
        "BEGIN IMMEDIATE; PRAGMA application_id=" + std::to_string(kDatabaseApplicationId) +
        "; PRAGMA user_version=" + std::to_string(kDatabaseSchemaVersion) + "; COMMIT";
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return DatabaseFault::none;
    // A failed COMMIT may leave the transaction open.
    const DatabaseFault fault = database_fault_of_sqlite(rc);
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return fault;
}

std::string database_unchanging_uri(const std::string& db) {
    std::error_code ec;
    const std::string path = std::filesystem::absolute(db, ec).string();
    // A URI's own characters ('?', '#', '%') and any byte not plainly
    // printable are written as %XX.
    return "file:" + url_escape(ec ? db : path, UrlKeep::unreserved_slash) + "?immutable=1";
}

DatabaseIdentity database_identity(const std::string& db) {
    DatabaseIdentity id;
    struct stat st {};
    if (stat(db.c_str(), &st) != 0) return id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.known = true;
    return id;
}
