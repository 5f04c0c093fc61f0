// The database file's checks and the wording of its faults (see
// database_file.h).
//
// The checks only read: the header's application id and user version
// (PRAGMA), the page count and the names of the tables. Reading a file that
// is no database fails at its first read with SQLite's "not a database",
// which becomes that fault; nothing is written before the file is known.
#include "server/database_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <filesystem>
#include <string>
#include <vector>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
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

constexpr const char* kReadOnlyMount = "it lies on a read-only mount";

// What the file system shows as the cause of a file that cannot be opened
// or written: a missing folder, a read-only mount, a read-only file, no
// rights to the file or its folder; empty when it shows none of these (a
// cause below the file system, or one gone by now).
std::string cause_shown(const std::string& db) {
    const std::filesystem::path path(db);
    std::string folder = path.parent_path().string();
    if (folder.empty()) folder = ".";
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "its folder " + folder + " is missing"
                                                   : "no rights to its folder " + folder;
    struct statvfs vfs {};
    if (statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY))
        return kReadOnlyMount;
    const bool file = stat(db.c_str(), &st) == 0;
    if (file && (st.st_mode & 0222) == 0) return "the file is read-only";
    if (file && access(db.c_str(), R_OK | W_OK) != 0)
        return errno == EROFS ? kReadOnlyMount : "no rights to the file";
    // WAL mode writes its log and index files beside the database.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return errno == EROFS ? kReadOnlyMount
                              : "no rights to write in its folder " + folder;
    return "";
}

// Whether the file system the file lies on has no room left for its user
// (blocks or inodes; root writes into the blocks kept for it too).
bool no_room_left(const std::string& db) {
    std::string folder = std::filesystem::path(db).parent_path().string();
    if (folder.empty()) folder = ".";
    struct statvfs vfs {};
    if (statvfs(folder.c_str(), &vfs) != 0) return false;
    const bool root = geteuid() == 0;
    return (root ? vfs.f_bfree : vfs.f_bavail) == 0 ||
           (vfs.f_files > 0 && (root ? vfs.f_ffree : vfs.f_favail) == 0);
}

// A missing database's wording: its folder is missing, or a name the path
// takes for a folder is a file ("suite.db/"); empty when neither.
std::string missing_cause(const std::string& db) {
    const std::filesystem::path folder = std::filesystem::path(db).parent_path();
    std::error_code ec;
    // The nearest name above the file that is there says which.
    for (std::filesystem::path up = folder; !up.empty(); up = up.parent_path()) {
        const auto status = std::filesystem::status(up, ec);
        if (std::filesystem::exists(status)) {
            if (!std::filesystem::is_directory(status))
                return up.string() + " is a file, not a folder";
            return up == folder ? "" : "its folder " + folder.string() + " is missing";
        }
        if (up == up.parent_path()) break;
    }
    return folder.empty() ? "" : "its folder " + folder.string() + " is missing";
}

// The connection's own descriptor of the file, to read the file's bytes
// past the connection's cache and log: a descriptor of this process opened
// and closed on the file would drop the locks SQLite holds on it (POSIX
// locks belong to the process). Null when there is none.
sqlite3_file* own_file(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return nullptr;
    return file;
}

// The file's bytes at the offset; a file cut short reads as zeros past its
// end. False when they cannot be read.
bool read_own_bytes(sqlite3* db, long long offset, int size, std::string* out) {
    sqlite3_file* file = own_file(db);
    if (!file || size <= 0) return false;
    out->assign(size_t(size), '\0');
    const int rc = file->pMethods->xRead(file, out->data(), size, offset);
    return rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ;
}

// Where the root page of a table lies in the file: its offset and the page
// size; false when there is no such table.
bool root_page_of(sqlite3* db, const char* table, long long* offset, int* page_size) {
    long long root = 0, size = 0;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE type='table' AND name=?1",
                           -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) root = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    if (root < 1 || pragma_int(db, "PRAGMA page_size", &size) != SQLITE_OK || size < 512)
        return false;
    *offset = (root - 1) * size;
    *page_size = int(size);
    return true;
}

// The path as a message shows it: a path too long for the system is cut.
std::string shown_path(const std::string& db) {
    constexpr size_t kShown = 60;
    return db.size() <= kShown ? db : db.substr(0, kShown) + "...";
}

}  // namespace

std::string database_fault_text(const std::string& db, DatabaseFault fault, int version) {
    switch (fault) {
        case DatabaseFault::none:
            return "";
        case DatabaseFault::missing: {
            if (const std::string cause = missing_cause(db); !cause.empty())
                return "no database " + db + ": " + cause;
            return "no database " + db + " (a new one is made with 'tgserver init --db " + db +
                   "')";
        }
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
        case DatabaseFault::read_only: {
            const std::string cause = cause_shown(db);
            return "cannot write " + db + ": " +
                   (cause.empty() ? "the file or its folder is read-only" : cause);
        }
        case DatabaseFault::full:
            return "cannot write " + db + ": the disk is full";
        case DatabaseFault::damaged:
            return db + " is damaged (SQLite finds it malformed)";
        case DatabaseFault::busy:
            return db + " is locked: another program kept writing to it for seconds";
        case DatabaseFault::io:
            // A full disk fails some writes as I/O errors whose cause the
            // system no longer tells (the shared-memory file's growth).
            if (no_room_left(db)) return "cannot write " + db + ": the disk is full";
            return "cannot read or write " + db + ": the disk failed (I/O error)";
        case DatabaseFault::cannot_open: {
            const std::string cause = cause_shown(db);
            // SQLite cannot make its shared-memory file there: the file
            // opens for no write.
            if (cause == kReadOnlyMount) return "cannot write " + db + ": " + cause;
            return "cannot open " + db + ": " +
                   (cause.empty() ? "the system refused to open it" : cause);
        }
        case DatabaseFault::name_too_long:
            return "cannot open the database " + shown_path(db) + ": its path (" +
                   std::to_string(db.size()) +
                   " characters) is too long for the system (at most " +
                   std::to_string(PATH_MAX - 1) + " characters, " + std::to_string(NAME_MAX) +
                   " in one name)";
    }
    return "";
}

DatabaseFault database_fault_of_sqlite(int rc, sqlite3* db) {
    const int cause = isam_sqlite_cause(rc, db ? sqlite3_system_errno(db) : 0);
    for (const SqliteFault& f : kSqliteFaults)
        if (f.code == cause) return f.fault;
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
               : errno == ENAMETOOLONG             ? DatabaseFault::name_too_long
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
    if (rc != SQLITE_OK) return database_fault_of_sqlite(rc, db);
    if (id == kDatabaseApplicationId) {
        *version = int(user_version);
        return user_version > kDatabaseSchemaVersion ? DatabaseFault::newer : DatabaseFault::none;
    }
    if (id != 0) return DatabaseFault::foreign;
    if (pages == 0) return DatabaseFault::empty;
    bool own = false;
    rc = has_own_tables(db, &own);
    if (rc != SQLITE_OK) return database_fault_of_sqlite(rc, db);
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
    const DatabaseFault fault = database_fault_of_sqlite(rc, db);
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

bool database_serve_holder(const std::string& db, DatabaseServeHolder* out) {
    sqlite3* handle = nullptr;
    bool found = false;
    if (sqlite3_open_v2(database_unchanging_uri(db).c_str(), &handle,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT pid, db, lock_file FROM tg_serve LIMIT 1", -1, &st,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            const auto text = [st](int column) {
                const unsigned char* t = sqlite3_column_text(st, column);
                return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
            };
            out->pid = long(sqlite3_column_int64(st, 0));
            out->db = text(1);
            out->lock_file = text(2);
            found = true;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(handle);
    return found;
}

DatabaseFault database_ensure_identity_mark(sqlite3* db) {
    if (sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS tg_identity(mark TEXT NOT NULL)", nullptr,
                     nullptr, nullptr) != SQLITE_OK)
        return database_fault_of_sqlite(sqlite3_errcode(db), db);
    if (!database_identity_mark(db).text.empty()) return DatabaseFault::none;
    unsigned char random[16];
    sqlite3_randomness(sizeof random, random);
    char text[8 + 2 * sizeof random + 1] = "TGLRMARK";
    for (size_t i = 0; i < sizeof random; ++i)
        std::snprintf(text + 8 + 2 * i, 3, "%02x", random[i]);
    // Only into an empty table: two programs that start together write one.
    const std::string sql = std::string("INSERT INTO tg_identity(mark) SELECT '") + text +
                            "' WHERE NOT EXISTS (SELECT 1 FROM tg_identity)";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return database_fault_of_sqlite(sqlite3_errcode(db), db);
    return DatabaseFault::none;
}

DatabaseIdentityMark database_identity_mark(sqlite3* db) {
    DatabaseIdentityMark mark;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT mark FROM tg_identity LIMIT 1", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        mark.text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    if (mark.text.empty() || !root_page_of(db, "tg_identity", &mark.offset, &mark.page_size))
        return DatabaseIdentityMark{};
    return mark;
}

bool database_identity_mark_holds(sqlite3* db, DatabaseIdentityMark* mark) {
    if (mark->text.empty()) return true;  // a file without one: nothing to compare
    std::string page;
    if (!read_own_bytes(db, mark->offset, mark->page_size, &page)) return true;
    const bool there = page.find(mark->text) != std::string::npos;
    if (there) mark->seen = true;
    return there || !mark->seen;
}

DatabaseFileSize database_file_size(sqlite3* db) {
    DatabaseFileSize size;
    sqlite3_file* file = own_file(db);
    sqlite3_int64 bytes = 0;
    if (!file || file->pMethods->xFileSize(file, &bytes) != SQLITE_OK) return size;
    size.bytes = bytes;
    std::string head;
    if (bytes < 100 || !read_own_bytes(db, 0, 100, &head)) return size;
    const auto* h = reinterpret_cast<const unsigned char*>(head.data());
    const auto be32 = [h](int at) {
        return (uint32_t(h[at]) << 24) | (uint32_t(h[at + 1]) << 16) | (uint32_t(h[at + 2]) << 8) |
               uint32_t(h[at + 3]);
    };
    // The page size (1 stands for 65536); the page count is valid only when
    // the header's "valid for" number is its change counter.
    const long long page_size = h[16] == 0 && h[17] == 1 ? 65536 : (h[16] << 8 | h[17]);
    if (page_size < 512 || be32(92) != be32(24) || be32(28) == 0) return size;
    size.header = page_size * (long long)be32(28);
    return size;
}

namespace {

constexpr char kTokenTag[] = "TGLRSEQ";
constexpr int kTokenDigits = 19;

}  // namespace

DatabaseFault database_write_token(sqlite3* db, long long* written) {
    // Fixed in length, so that each token is written over the last in place.
    const char* sql =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE IF NOT EXISTS tg_serve_token(token TEXT NOT NULL);"
        "INSERT INTO tg_serve_token(token) SELECT 'TGLRSEQ' || printf('%019d', 0)"
        " WHERE NOT EXISTS (SELECT 1 FROM tg_serve_token);"
        "UPDATE tg_serve_token SET token = 'TGLRSEQ' ||"
        " printf('%019d', CAST(substr(token, 8) AS INTEGER) + 1);"
        "COMMIT";
    if (const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        const DatabaseFault fault = database_fault_of_sqlite(rc, db);
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return fault;
    }
    long long token = 0;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT CAST(substr(token, 8) AS INTEGER) FROM tg_serve_token", -1,
                           &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        token = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    *written = token;
    return DatabaseFault::none;
}

bool database_token_page(sqlite3* db, DatabaseTokenPage* out) {
    return root_page_of(db, "tg_serve_token", &out->offset, &out->page_size);
}

long long database_token_in_file(sqlite3* db, const DatabaseTokenPage& page) {
    std::string bytes;
    if (page.page_size <= 0 || !read_own_bytes(db, page.offset, page.page_size, &bytes))
        return -1;
    long long greatest = 0;
    const size_t tag = sizeof kTokenTag - 1;
    for (size_t at = bytes.find(kTokenTag); at != std::string::npos;
         at = bytes.find(kTokenTag, at + 1)) {
        if (at + tag + kTokenDigits > bytes.size()) break;
        // Nineteen digits may say more than a token can be (a page read
        // half-written, or another file's bytes): such digits are no token.
        long long value = 0;
        bool digits = true;
        for (int i = 0; i < kTokenDigits && digits; ++i) {
            const char c = bytes[at + tag + size_t(i)];
            digits = c >= '0' && c <= '9' && value <= (LLONG_MAX - (c - '0')) / 10;
            if (digits) value = value * 10 + (c - '0');
        }
        if (digits) greatest = std::max(greatest, value);
    }
    return greatest;
}

DatabaseFault database_quick_check(const std::string& db, const std::function<bool()>& stop) {
    // Beside a file no program has open (no log there), the check's own
    // connection makes the log and its index, and asks to write (it writes
    // nothing) so that, the last to close, it removes them again; a file it
    // may only read is read as it stands instead, which makes none (they
    // would be left with the file's mode, read-only). A log that is there
    // is read as it is, and never copied into the file by the check.
    struct stat beside {};
    const bool log_there = stat((db + "-wal").c_str(), &beside) == 0;
    const bool index_there = stat((db + "-shm").c_str(), &beside) == 0;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db.c_str(), &handle,
                        log_there ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return DatabaseFault::none;
    }
    if (!log_there && !index_there && sqlite3_db_readonly(handle, "main") == 1) {
        sqlite3_close(handle);
        handle = nullptr;
        if (sqlite3_open_v2(database_unchanging_uri(db).c_str(), &handle,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
            sqlite3_close(handle);
            return DatabaseFault::none;
        }
    }
    if (stop)
        sqlite3_progress_handler(
            handle, 4096,
            [](void* s) { return (*static_cast<const std::function<bool()>*>(s))() ? 1 : 0; },
            const_cast<std::function<bool()>*>(&stop));
    sqlite3_busy_timeout(handle, 100);
    sqlite3_stmt* st = nullptr;
    DatabaseFault fault = DatabaseFault::none;
    int rc = sqlite3_prepare_v2(handle, "PRAGMA quick_check(1)", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(st, 0);
        if (!text || std::strcmp(reinterpret_cast<const char*>(text), "ok") != 0)
            fault = DatabaseFault::damaged;
    } else if ((rc & 0xff) == SQLITE_CORRUPT) {
        fault = DatabaseFault::damaged;
    }
    sqlite3_finalize(st);
    sqlite3_close(handle);
    return fault;
}

bool database_keep_log_out(const std::string& db) {
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return false;
    }
    // Its first read takes the shared lock that a WAL-mode connection keeps
    // while it is open (a read of a mixed-up file may fail after taking it).
    sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // Kept open on purpose to the end of the process, and held here (never
    // destroyed, so past the static destructors too), so that it is the
    // process's own to the end and not a lost allocation.
    static auto* const kept = new std::vector<sqlite3*>;
    kept->push_back(handle);
    return true;
}

