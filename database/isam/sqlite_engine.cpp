// The SQLite table engine.
//
// All tables live in one SQLite database file (WAL mode). Each table is an
// SQL table named by the table's configuration key ("t_WTCISAM"), which the
// table layer passes when it opens it: the configured path only locates the
// table on other engines, so an odd base name ("/x/wtcisam" configured for the
// archive) can never put one table's records into another's. Each table is an
// SQL table of (recno, rec): the record number, assigned in increasing order
// and never reused (AUTOINCREMENT), and the fixed-size record as a blob,
// stored without the zero bytes that end it (tg_record_stored_size: a
// record read back has them again, as has a record an older program stored
// whole). Each key of the table is an expression index on tg_text_key(rec,
// offset, width, ...), a function of ours that joins the key's fields of the
// record into one blob. Every key field is a text, and a text ends at its
// first NUL: the bytes after it count as zero, so a field whose first byte a
// look-up cleared finds its records whatever the buffer held behind that
// byte.
// Blobs compare with memcmp, which gives unsigned byte order, and the
// index's implicit rowid breaks ties by record number. The layout sits in the
// index expression itself, so the function needs no other knowledge; any
// connection that writes the tables must register it (tg_text_key). An index
// of an older form (another expression) is dropped and built again when its
// table is opened.
//
// Each handle keeps its own position: the record number and the key bytes of
// its current record. Moves continue from that position even when the record
// is gone (deleted) or moved (a write that changed its key).
//
// Errors are codes (ISAM_ERR_*), one per kind of cause SQLite reports; the
// engine logs SQLite's own words for a cause the first time it meets it, and
// leaves the system's error number of the failure in errno.
//
// Divisions:
//   the connection and table state, the injected failures for tests and the
//     error codes with SQLite's causes;
//   the connection: path, open and close;
//   the schema: key expressions, statements, the indexes of an older form
//     rebuilt, table creation;
//   the handle's position: key values, record copies and one move;
//   the settings and test hooks (isam_sqlite_*);
//   the entry points: open and close, buffers and locks, add, read, find and
//     write, the positioning moves, delete, key selection and the header
//     routines.
#include "database/isam/sqlite_engine.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "database/isam/isam.h"
#include "database/isam/sqlite_text_key.h"
#include "database/records/key_defs.h"
#include "foundation/log.h"
#include "platform/paths.h"

int isam_errno = 0;

namespace {

struct KeyStatements {
    sqlite3_stmt* first = nullptr;
    sqlite3_stmt* last = nullptr;
    sqlite3_stmt* at_or_after = nullptr;
    sqlite3_stmt* equal = nullptr;
    sqlite3_stmt* after = nullptr;
    sqlite3_stmt* before = nullptr;
    sqlite3_stmt* after_tie = nullptr;   // the same key, a later record number
    sqlite3_stmt* before_tie = nullptr;  // the same key, an earlier record number
    // Record numbers and keys from a key on, read from the index alone
    // (isam_find_numbers); prepared on its first use.
    sqlite3_stmt* numbers = nullptr;
};

struct TableState {
    const table_def* def = nullptr;
    std::string sql_name;
    int key = 0;
    const key_def* kdef = nullptr;
    bool positioned = false;  // a position exists (record may be gone)
    bool current = false;     // the positioned record exists
    long recno = 0;
    std::string keyval;                // key bytes of the position, current key
    std::vector<KeyStatements> stmts;  // by index into def->keys
    sqlite3_stmt* by_recno = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* remove = nullptr;
};

sqlite3* g_db = nullptr;
sqlite3_stmt* g_schema_of = nullptr;  // see schema_of
int g_open_count = 0;
int g_lock_depth = 0;
// The failure that undid the locked run (see run_undone), until the next run.
int g_run_undone = 0;
std::string g_path_setting;
int g_cache_kb = 0;  // see isam_sqlite_set_cache_kb; 0: kDefaultCacheKb
bool g_create = true;  // see isam_sqlite_set_create
constexpr int kDefaultCacheKb = 32768;
int g_log_copy_pages = 0;  // see isam_sqlite_set_log_copy_pages; 0: kDefaultLogCopyPages
constexpr int kDefaultLogCopyPages = 4000;

std::string log_copy_pragma() {
    return "PRAGMA wal_autocheckpoint=" +
           std::to_string(g_log_copy_pages > 0 ? g_log_copy_pages : kDefaultLogCopyPages);
}
std::string g_path_in_use;
int g_inject_error = 0;
int g_inject_count = 0;
std::string g_inject_table;  // 4-letter table name the injection is kept for; "" any
int g_inject_skip = 0;       // calls on that table that still go through first
std::vector<isam_table*> g_open_tables;
int g_first_failure = 0;  // see isam_sqlite_take_failure
void (*g_write_end)(void*) = nullptr;  // see isam_sqlite_on_write_end
void* g_write_end_context = nullptr;

// A write of the connection is over and the write lock gone, unless a
// locked run holds it on.
void write_ended() {
    if (g_write_end && g_lock_depth == 0) g_write_end(g_write_end_context);
}

bool injected(const table_def* def = nullptr) {
    if (g_inject_count <= 0) return false;
    if (!g_inject_table.empty() && (!def || g_inject_table != def->name)) return false;
    if (g_inject_skip > 0) {
        --g_inject_skip;
        return false;
    }
    --g_inject_count;
    isam_errno = g_inject_error;
    return true;
}

int fail(int error) {
    isam_errno = error;
    return -1;
}

// The engine's error of each kind of cause SQLite reports (its primary
// result code); any other cause is a failure of the storage.
struct sqlite_cause {
    int sqlite;
    int isam;
    bool system_error;  // the cause is a failed call of the system: errno says why
};
constexpr sqlite_cause kCauses[] = {
    {SQLITE_BUSY, ISAM_ERR_LOCKED, false},      {SQLITE_LOCKED, ISAM_ERR_LOCKED, false},
    {SQLITE_READONLY, ISAM_ERR_READONLY, true}, {SQLITE_PERM, ISAM_ERR_READONLY, true},
    {SQLITE_CANTOPEN, ISAM_ERR_CANTOPEN, true}, {SQLITE_CORRUPT, ISAM_ERR_CORRUPT, false},
    {SQLITE_NOTADB, ISAM_ERR_NOTADB, false},    {SQLITE_FULL, ISAM_ERR_FULL, true},
    {SQLITE_IOERR, ISAM_ERR_IO, true},
};

const sqlite_cause* cause_of(int rc) {
    for (const sqlite_cause& c : kCauses)
        if (c.sqlite == (rc & 0xff)) return &c;
    return nullptr;
}

// The causes already logged: each is logged once, so a table that keeps
// failing the same way (every write to a read-only file) does not flood the
// log; the table layer logs each failed change of its own.
bool first_report(const std::string& cause) {
    static std::set<std::string> reported;
    constexpr size_t kMostCauses = 64;  // a bound, should the texts vary without end
    if (reported.count(cause) || reported.size() >= kMostCauses) return false;
    reported.insert(cause);
    return true;
}

// A failure SQLite reported at one of the engine's calls (named by where):
// its words logged the first time, the engine's error set, and errno left
// at the system's error number of the cause (0 when the system had no part
// in it). A lock is not logged: the table layer retries it. Returns -1.
int fail_sqlite(const char* where, int rc, sqlite3* db = g_db) {
    const sqlite_cause* first = cause_of(rc);
    const int system_error = first && first->system_error && db ? sqlite3_system_errno(db) : 0;
    const sqlite_cause* c = cause_of(isam_sqlite_cause(rc, system_error));
    const int error = c ? c->isam : ISAM_ERR_IO;
    if (!g_run_undone && g_lock_depth > 0 && g_db && sqlite3_get_autocommit(g_db))
        g_run_undone = error;
    if (error != ISAM_ERR_LOCKED) {
        if (!g_first_failure) g_first_failure = error;
        const char* words = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        const std::string cause = std::to_string(rc) + " " + words;
        if (first_report(cause))
            log_printf(3, 1, "", "%s %s: %s (SQLite %d, errno %d)", where, g_path_in_use.c_str(),
                       words, rc, system_error);
    }
    errno = system_error;
    return fail(error);
}

std::string resolve_path() {
    if (!g_path_setting.empty()) return g_path_setting;
    if (const char* env = std::getenv("TOLLGAR_DB"); env && *env) return env;
    return platform::rooted("/home/tollgar/database/tollgar.db");
}

bool exec(const std::string& sql, const char* where) {
    int rc = sqlite3_exec(g_db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        fail_sqlite(where, rc);
        return false;
    }
    return true;
}

bool connect() {
    if (g_db) return true;
    g_path_in_use = resolve_path();
    // A path may be an SQLite URI ("file:...?immutable=1"), as the server's
    // look at a file on a read-only mount gives it.
    int rc = sqlite3_open_v2(g_path_in_use.c_str(), &g_db,
                             SQLITE_OPEN_READWRITE | (g_create ? SQLITE_OPEN_CREATE : 0) |
                                 SQLITE_OPEN_URI,
                             nullptr);
    if (rc != SQLITE_OK) {
        fail_sqlite("isam_open()", rc);
        const int system_error = errno;
        if (g_db) sqlite3_close(g_db);
        g_db = nullptr;
        errno = system_error;
        return false;
    }
    // No busy wait inside SQLite: contention comes back as a lock error and
    // the table layer retries with its own pause.
    sqlite3_busy_timeout(g_db, 0);
    isam_sqlite_grow_before_copy(g_db);
    tg_sqlite_register_text_key(g_db);
    // The first reads of the file: a file that is cut short or is no
    // database at all shows here. The log is copied into the file every
    // 4,000 pages (16 MB) instead of every 1,000, unless the program sets
    // another size: the records a storm of node syncs adds and removes
    // again (each a share of a page and seven index entries) touch the same
    // pages, which one copy writes once.
    // The page cache holds up to 32 MB (SQLite's default is 2 MB): a run of
    // hundreds of syncs in one transaction touches more pages than that, and
    // a cache that is full spills its changed pages into the log before the
    // commit (written twice) and reads the records' pages from the file again.
    // The cache grows only with the pages a program reads.
    // SQLite as the system ships it writes zeros over every byte a delete
    // frees (secure delete): removing ten thousand delivered 6 kB queue
    // records wrote 174 MB, their freed overflow pages each written again.
    // What a delete frees here is queue records and table rows the suite
    // keeps in the clear anyway, no secret; FAST clears what lies on pages
    // written in any case and leaves the freed pages alone.
    if (!exec("PRAGMA journal_mode=WAL", "isam_open()") ||
        !exec("PRAGMA synchronous=FULL", "isam_open()") ||
        !exec("PRAGMA secure_delete=FAST", "isam_open()") ||
        !exec(log_copy_pragma(), "isam_open()") ||
        !exec("PRAGMA cache_size=-" + std::to_string(g_cache_kb > 0 ? g_cache_kb : kDefaultCacheKb),
              "isam_open()")) {
        const int system_error = errno;
        sqlite3_close(g_db);
        g_db = nullptr;
        errno = system_error;
        return false;
    }
    return true;
}

void disconnect() {
    if (!g_db) return;
    if (g_lock_depth > 0) exec("COMMIT", "isam_close()");
    g_lock_depth = 0;
    g_run_undone = 0;
    sqlite3_finalize(g_schema_of);
    g_schema_of = nullptr;
    sqlite3_close(g_db);
    g_db = nullptr;
}

std::string key_expr(const key_def& k) {
    std::string s = "tg_text_key(rec";
    for (int i = 0; i < k.part_count; ++i)
        s += "," + std::to_string(k.parts[i].offset) + "," + std::to_string(k.parts[i].width);
    return s + ")";
}

// A statement kept for the table's life; null (engine error set, cause
// logged for the call named by where) when SQLite refuses it.
sqlite3_stmt* prepare(const std::string& sql, const char* where = "isam_open()") {
    sqlite3_stmt* st = nullptr;
    const int rc =
        sqlite3_prepare_v3(g_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) {
        fail_sqlite(where, rc);
        return nullptr;
    }
    return st;
}

// What the file already has of the table: whether the table exists, and its
// indexes by name with the text of their CREATE statement. Opening a table
// creates only what is missing (each statement costs its parse, and a
// program that opens every table opens thirty) and rebuilds indexes of
// another form. One statement serves every open of the connection.
struct Schema {
    bool table = false;
    std::map<std::string, std::string> indexes;
};

Schema schema_of(const std::string& table) {
    Schema out;
    if (!g_schema_of && sqlite3_prepare_v2(g_db,
                                           "SELECT type, name, sql FROM sqlite_master WHERE "
                                           "tbl_name=?1",
                                           -1, &g_schema_of, nullptr) != SQLITE_OK)
        return out;
    sqlite3_bind_text(g_schema_of, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(g_schema_of) == SQLITE_ROW) {
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(g_schema_of, 0));
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(g_schema_of, 1));
        const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(g_schema_of, 2));
        if (type && std::strcmp(type, "table") == 0) out.table = true;
        if (type && name && std::strcmp(type, "index") == 0) out.indexes[name] = sql ? sql : "";
    }
    sqlite3_reset(g_schema_of);
    sqlite3_clear_bindings(g_schema_of);
    return out;
}

// Brings the table's key indexes to the form of its keys: a missing index
// is created; one of another form (an older key function or layout) is
// dropped and built again, since its order is not the keys' order; one of
// ours that no key names any more is dropped, since writing the table would
// still compute it.
bool make_indexes(const TableState& t, std::map<std::string, std::string> indexes) {
    const std::string& n = t.sql_name;
    for (int i = 0; i < t.def->key_count; ++i) {
        const key_def& k = t.def->keys[i];
        const std::string index = n + "_k" + std::to_string(k.key);
        const std::string expression = key_expr(k);
        const auto found = indexes.find(index);
        if (found != indexes.end()) {
            const bool current = found->second.find("(" + expression + ")") != std::string::npos;
            indexes.erase(found);
            if (current) continue;
            if (!exec("DROP INDEX " + index, "isam_open()")) return false;
        }
        if (!exec("CREATE INDEX " + index + " ON " + n + "(" + expression + ")", "isam_open()"))
            return false;
    }
    for (const auto& [index, sql] : indexes)
        if (index.rfind(n + "_k", 0) == 0 && !exec("DROP INDEX " + index, "isam_open()"))
            return false;
    return true;
}

bool create_table(TableState& t) {
    const std::string& n = t.sql_name;
    Schema schema = schema_of(n);
    if (!schema.table && !exec("CREATE TABLE IF NOT EXISTS " + n +
                                   "(recno INTEGER PRIMARY KEY AUTOINCREMENT, rec BLOB NOT NULL)",
                               "isam_open()"))
        return false;
    if (!make_indexes(t, std::move(schema.indexes))) return false;
    // The statements of records by number and of each key are prepared when
    // they are first used.
    t.stmts.resize(t.def->key_count);
    return true;
}

// Prepares the statements of records by number; false (engine error set)
// when one fails.
bool prepare_rows(TableState& t, const char* where) {
    if (t.by_recno) return true;
    const std::string& n = t.sql_name;
    sqlite3_stmt* by_recno = prepare("SELECT recno, rec FROM " + n + " WHERE recno=?1", where);
    sqlite3_stmt* insert = prepare("INSERT INTO " + n + "(rec) VALUES(?1)", where);
    sqlite3_stmt* update = prepare("UPDATE " + n + " SET rec=?1 WHERE recno=?2", where);
    sqlite3_stmt* remove = prepare("DELETE FROM " + n + " WHERE recno=?1", where);
    if (!by_recno || !insert || !update || !remove) {
        for (sqlite3_stmt* st : {by_recno, insert, update, remove}) sqlite3_finalize(st);
        return false;
    }
    t.by_recno = by_recno;
    t.insert = insert;
    t.update = update;
    t.remove = remove;
    return true;
}

// Prepares the moves of key i; false (engine error set) when one fails.
bool prepare_key(TableState& t, int i) {
    KeyStatements& s = t.stmts[size_t(i)];
    if (s.first) return true;
    const key_def& k = t.def->keys[i];
    const std::string sel = "SELECT recno, rec FROM " + t.sql_name;
    const std::string e = key_expr(k);
    const std::string asc = " ORDER BY " + e + " ASC, recno ASC LIMIT 1";
    const std::string desc = " ORDER BY " + e + " DESC, recno DESC LIMIT 1";
    // Prepared on the key's first use, which follows its selection.
    const char* where = "isam_select()";
    KeyStatements made;
    made.first = prepare(sel + asc, where);
    made.last = prepare(sel + desc, where);
    made.at_or_after = prepare(sel + " WHERE " + e + ">=?1" + asc, where);
    made.equal = prepare(sel + " WHERE " + e + "=?1" + asc, where);
    // (key, recno) after / before the position, in two seeks: a record of
    // the same key with a later (earlier) number, else the first record of
    // a greater (smaller) key. The index holds the record number behind each
    // key, so both are seeks; one condition over both would scan every
    // record of the key (a queue of thousands queued in one second, with one
    // priority, shares one key).
    made.after_tie =
        prepare(sel + " WHERE " + e + "=?1 AND recno>?2 ORDER BY recno ASC LIMIT 1", where);
    made.before_tie =
        prepare(sel + " WHERE " + e + "=?1 AND recno<?2 ORDER BY recno DESC LIMIT 1", where);
    made.after = prepare(sel + " WHERE " + e + ">?1" + asc, where);
    made.before = prepare(sel + " WHERE " + e + "<?1" + desc, where);
    if (!made.first || !made.last || !made.at_or_after || !made.equal || !made.after ||
        !made.before || !made.after_tie || !made.before_tie) {
        for (sqlite3_stmt* st : {made.first, made.last, made.at_or_after, made.equal, made.after,
                                 made.before, made.after_tie, made.before_tie})
            sqlite3_finalize(st);
        return false;
    }
    s = made;
    return true;
}

void finalize(TableState& t) {
    for (KeyStatements& s : t.stmts)
        for (sqlite3_stmt* st : {s.first, s.last, s.at_or_after, s.equal, s.after, s.before,
                                 s.after_tie, s.before_tie, s.numbers})
            sqlite3_finalize(st);
    for (sqlite3_stmt* st : {t.by_recno, t.insert, t.update, t.remove}) sqlite3_finalize(st);
    t.stmts.clear();
}

TableState* state(isam_table* table) {
    return table ? static_cast<TableState*>(table->engine) : nullptr;
}

// The moves of the selected key (prepared on first use); null when they
// could not be prepared.
const KeyStatements* key_statements(TableState& t) {
    for (int i = 0; i < t.def->key_count; ++i)
        if (&t.def->keys[i] == t.kdef) return prepare_key(t, i) ? &t.stmts[size_t(i)] : nullptr;
    return nullptr;
}

// The key bytes of a record (size bytes long) under key k, as the index
// computes them.
std::string key_value(const key_def& k, const unsigned char* rec, int size) {
    std::string v;
    for (int i = 0; i < k.part_count; ++i) {
        const size_t at = v.size();
        v.resize(at + size_t(k.parts[i].width));
        tg_text_key_part(reinterpret_cast<unsigned char*>(v.data()) + at, rec, size, k.parts[i].offset,
                      k.parts[i].width);
    }
    return v;
}
std::string key_value(const TableState& t, const key_def& k, const void* record) {
    return key_value(k, static_cast<const unsigned char*>(record), t.def->record_size);
}

void bind_key(sqlite3_stmt* st, const std::string& val) {
    sqlite3_bind_blob(st, 1, val.data(), static_cast<int>(val.size()), SQLITE_STATIC);
}

void copy_record(TableState& t, sqlite3_stmt* st, void* out) {
    const void* blob = sqlite3_column_blob(st, 1);
    int n = sqlite3_column_bytes(st, 1);
    int size = t.def->record_size;
    auto* dst = static_cast<unsigned char*>(out);
    if (n > size) n = size;
    if (n > 0) std::memcpy(dst, blob, n);
    if (n < size) std::memset(dst + n, 0, size - n);
}

// Runs a one-row query (for the engine call named by where); on a row makes
// it the position and copies it out.
int run_move(TableState& t, sqlite3_stmt* st, void* record, const char* where) {
    int rc = sqlite3_step(st);
    int result;
    if (rc == SQLITE_ROW) {
        long recno = static_cast<long>(sqlite3_column_int64(st, 0));
        if (record) copy_record(t, st, record);
        // A short record's missing bytes count as zero.
        t.keyval = key_value(*t.kdef, static_cast<const unsigned char*>(sqlite3_column_blob(st, 1)),
                             std::min(sqlite3_column_bytes(st, 1), t.def->record_size));
        t.recno = recno;
        t.positioned = true;
        t.current = true;
        result = static_cast<int>(recno);
    } else if (rc == SQLITE_DONE) {
        result = 0;
    } else {
        result = fail_sqlite(where, rc);
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return result;
}

// Common entry check of a record call.
TableState* begin(isam_table* table) {
    isam_errno = 0;
    TableState* t = state(table);
    if (!t || !g_db) {
        isam_errno = ISAM_ERR_NOTABLE;
        return nullptr;
    }
    if (injected(t->def)) return nullptr;
    return t;
}

// True, with the engine's error set, when a locked run goes on whose
// transaction is gone: a failed write of the run (a full disk) made SQLite
// undo it all. A change made now would be committed on its own, outside
// the run its caller holds, under a record number the undone run had
// given out already; so the run's changes fail until its end.
bool run_undone() {
    if (g_lock_depth == 0 || !g_db || !sqlite3_get_autocommit(g_db)) return false;
    if (!g_run_undone) g_run_undone = ISAM_ERR_IO;
    fail(g_run_undone);
    return true;
}

std::string base_name(const char* path) {
    std::string p = platform::native_path(path ? path : "");
    size_t slash = p.find_last_of('/');
    if (slash != std::string::npos) p = p.substr(slash + 1);
    size_t dot = p.find('.');
    if (dot != std::string::npos) p = p.substr(0, dot);
    return p;
}

// Every table lives in the one database file under its own name, so two
// configuration keys that name one path still keep two tables. Such a
// configuration is noted once per pair: on another engine they would share.
void note_shared_path(const char* path, const char* table_key) {
    static std::mutex lock;
    static std::map<std::string, std::set<std::string>> keys_by_path;
    const std::string where = platform::native_path(path ? path : "");
    std::lock_guard guard(lock);
    std::set<std::string>& keys = keys_by_path[where];
    if (!keys.insert(table_key).second) return;
    for (const std::string& other : keys)
        if (other != table_key)
            log_printf(3, 1, "", "isam_open() tables %s and %s are both configured as %s",
                       other.c_str(), table_key, where.c_str());
}

}  // namespace

void isam_sqlite_set_log_copy_pages(int pages) {
    g_log_copy_pages = pages > 0 ? pages : 0;
    if (g_db) exec(log_copy_pragma(), "isam_sqlite_set_log_copy_pages()");
}

void isam_sqlite_set_cache_kb(int kb) {
    g_cache_kb = kb > 0 ? kb : 0;
    if (g_db)
        exec("PRAGMA cache_size=-" + std::to_string(g_cache_kb > 0 ? g_cache_kb : kDefaultCacheKb),
             "isam_sqlite_set_cache_kb()");
}

void isam_sqlite_set_path(const char* path) {
    g_path_setting = path ? path : "";
}

const char* isam_sqlite_path() {
    if (!g_db) g_path_in_use = resolve_path();
    return g_path_in_use.c_str();
}

void isam_sqlite_set_create(int allowed) {
    g_create = allowed != 0;
}

sqlite3* isam_sqlite_connection() {
    return g_db;
}

void isam_sqlite_on_write_end(void (*done)(void*), void* context) {
    g_write_end = done;
    g_write_end_context = context;
}

void isam_sqlite_grow_before_copy(sqlite3* db) {
    int step = 4096;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_CHUNK_SIZE, &step);
}

int isam_sqlite_cause(int rc, int system_errno) {
    if ((rc & 0xff) != SQLITE_IOERR) return rc & 0xff;
    if (system_errno == ENOSPC || system_errno == EDQUOT) return SQLITE_FULL;
    if (system_errno == EROFS) return SQLITE_READONLY;
    return SQLITE_IOERR;
}

int isam_sqlite_take_failure() {
    const int failure = g_first_failure;
    g_first_failure = 0;
    return failure;
}

void isam_sqlite_inject_error(int error, int count) {
    g_inject_error = error;
    g_inject_count = count;
    g_inject_table.clear();
    g_inject_skip = 0;
}

void isam_sqlite_inject_error_on(const char* table, int error, int count, int skip) {
    isam_sqlite_inject_error(error, count);
    g_inject_table = table ? table : "";
    g_inject_skip = skip;
}

int isam_sqlite_injection_pending() {
    return g_inject_count > 0 ? 1 : 0;
}

isam_table* isam_open(const char* path, int mode) {
    return isam_open_table(path, base_name(path).c_str(), mode);
}

isam_table* isam_open_table(const char* path, const char* key_name, int) {
    isam_errno = 0;
    if (injected()) return nullptr;
    const std::string name = key_name ? key_name : "";
    const table_def* def = table_def_by_config_key(name);
    if (def) note_shared_path(path, def->config_key);
    // The two archives have no configuration key of their own: the host that
    // keeps them opens them by their table name ("BARC", "FARC").
    if (!def) def = table_def_by_name(name);
    if (!def || def->key_count == 0) {
        isam_errno = ISAM_ERR_NOTABLE;
        return nullptr;
    }
    if (!connect()) return nullptr;
    auto* t = new TableState;
    t->def = def;
    t->sql_name = std::string("t_") + (def->config_key ? def->config_key : def->name);
    t->kdef = table_key(def, 0);
    if (!t->kdef || !create_table(*t)) {
        if (!isam_errno) isam_errno = ISAM_ERR_IO;
        finalize(*t);
        delete t;
        if (g_open_count == 0) disconnect();
        return nullptr;
    }
    auto* table = new isam_table{};
    std::strncpy(table->name, name.c_str(), sizeof table->name - 1);
    table->engine = t;
    ++g_open_count;
    g_open_tables.push_back(table);
    return table;
}

void* isam_getbuff(isam_table* table, int) {
    TableState* t = state(table);
    if (!t) return nullptr;
    return std::calloc(1, t->def->record_size);
}

void isam_freebuff(void* buffer) {
    std::free(buffer);
}

int isam_close(isam_table* table) {
    TableState* t = state(table);
    if (!t) return fail(ISAM_ERR_NOTABLE);
    finalize(*t);
    delete t;
    std::erase(g_open_tables, table);
    delete table;
    if (--g_open_count == 0) disconnect();
    return 0;
}

int isam_lockmode(isam_table* table, int mode) {
    if (!begin(table)) return -1;
    if (mode == ISAM_LOCK_TABLE) {
        if (g_lock_depth == 0) {
            if (!exec("BEGIN IMMEDIATE", "isam_lockmode()")) return -1;
            g_run_undone = 0;
        }
        ++g_lock_depth;
        return 0;
    }
    if (mode == ISAM_UNLOCK_TABLE) {
        // An unlock repeated after the run failed (the table layer repeats
        // a refused one) reports the same failure, not a run ended well.
        if (g_lock_depth == 0) return g_run_undone ? fail(g_run_undone) : 0;
        // The end of a run that was undone before it (run_undone) reports
        // that failure; an inner unlock leaves the report to the outermost.
        if (g_lock_depth == 1 && run_undone()) {
            g_lock_depth = 0;
            write_ended();
            return -1;
        }
        if (g_lock_depth == 1 && !exec("COMMIT", "isam_lockmode()")) {
            // SQLite keeps the transaction through a commit refused for a
            // lock, which a repeat may finish; any other failure (a full
            // disk) has undone it. Then the run is over, failed: the next
            // lock must begin a transaction of its own, or every later run
            // would write unlocked, each write committed on its own.
            if (sqlite3_get_autocommit(g_db)) {
                g_lock_depth = 0;
                g_run_undone = isam_errno;
                write_ended();
            }
            return -1;
        }
        --g_lock_depth;
        write_ended();
        return 0;
    }
    return fail(ISAM_ERR_BADKEY);
}

int isam_add(isam_table* table, void* record) {
    TableState* t = begin(table);
    if (!t || !record || !prepare_rows(*t, "isam_add()")) return -1;
    if (run_undone()) return -1;
    sqlite3_bind_blob(t->insert, 1, record, tg_record_stored_size(record, t->def->record_size),
                      SQLITE_STATIC);
    int rc = sqlite3_step(t->insert);
    sqlite3_reset(t->insert);
    sqlite3_clear_bindings(t->insert);
    write_ended();
    if (rc != SQLITE_DONE) return fail_sqlite("isam_add()", rc);
    long recno = static_cast<long>(sqlite3_last_insert_rowid(g_db));
    t->recno = recno;
    t->keyval = key_value(*t, *t->kdef, record);
    t->positioned = t->current = true;
    return static_cast<int>(recno);
}

int isam_read(isam_table* table, void* record) {
    TableState* t = begin(table);
    if (!t || !record) return -1;
    const KeyStatements* s = key_statements(*t);
    if (!s) return -1;
    std::string val = key_value(*t, *t->kdef, record);
    bind_key(s->equal, val);
    return run_move(*t, s->equal, record, "isam_read()");
}

int isam_find(isam_table* table, void* record) {
    TableState* t = begin(table);
    if (!t || !record) return -1;
    const KeyStatements* s = key_statements(*t);
    if (!s) return -1;
    // The search value must outlive the step.
    std::string val = key_value(*t, *t->kdef, record);
    bind_key(s->at_or_after, val);
    return run_move(*t, s->at_or_after, record, "isam_find()");
}

int isam_write(isam_table* table, void* record) {
    TableState* t = begin(table);
    if (!t || !record || !prepare_rows(*t, "isam_write()")) return -1;
    if (run_undone()) return -1;
    if (!t->current) return fail(ISAM_ERR_NOCURRENT);
    sqlite3_bind_blob(t->update, 1, record, tg_record_stored_size(record, t->def->record_size),
                      SQLITE_STATIC);
    sqlite3_bind_int64(t->update, 2, t->recno);
    int rc = sqlite3_step(t->update);
    sqlite3_reset(t->update);
    sqlite3_clear_bindings(t->update);
    write_ended();
    if (rc != SQLITE_DONE) return fail_sqlite("isam_write()", rc);
    if (sqlite3_changes(g_db) == 0) {
        t->current = false;  // removed by another handle meanwhile
        return fail(ISAM_ERR_NOCURRENT);
    }
    // The record stays current at its new place in the key order.
    t->keyval = key_value(*t, *t->kdef, record);
    return static_cast<int>(t->recno);
}

int isam_setcur(isam_table* table, long record_number, void* record) {
    TableState* t = begin(table);
    if (!t || !record || !prepare_rows(*t, "isam_setcur()")) return -1;
    sqlite3_bind_int64(t->by_recno, 1, record_number);
    return run_move(*t, t->by_recno, record, "isam_setcur()");
}

int isam_start(isam_table* table, void* record) {
    TableState* t = begin(table);
    if (!t || !record) return -1;
    const KeyStatements* s = key_statements(*t);
    return s ? run_move(*t, s->first, record, "isam_start()") : -1;
}

int isam_end(isam_table* table, void* record) {
    TableState* t = begin(table);
    if (!t || !record) return -1;
    const KeyStatements* s = key_statements(*t);
    return s ? run_move(*t, s->last, record, "isam_end()") : -1;
}

static int step_from_position(isam_table* table, void* record, bool forward) {
    TableState* t = begin(table);
    if (!t || !record) return -1;
    const KeyStatements* s = key_statements(*t);
    if (!s) return -1;
    const char* where = forward ? "isam_next()" : "isam_prev()";
    if (!t->positioned) return run_move(*t, forward ? s->first : s->last, record, where);
    // The position's key and number: run_move moves them on a row.
    const std::string val = t->keyval;
    const long recno = t->recno;
    sqlite3_stmt* tie = forward ? s->after_tie : s->before_tie;
    bind_key(tie, val);
    sqlite3_bind_int64(tie, 2, recno);
    const int r = run_move(*t, tie, record, where);
    if (r != 0) return r;
    sqlite3_stmt* beyond = forward ? s->after : s->before;
    bind_key(beyond, val);
    return run_move(*t, beyond, record, where);
}

int isam_find_numbers(isam_table* table, const void* record, int parts, long* out, int max) {
    TableState* t = begin(table);
    if (!t || !record || parts < 1 || parts > t->kdef->part_count) return -1;
    const KeyStatements* s = key_statements(*t);
    if (!s) return -1;
    int index = 0;
    while (&t->def->keys[index] != t->kdef) ++index;
    KeyStatements& ks = t->stmts[size_t(index)];
    if (!ks.numbers) {
        // Only the key expression and the record number: SQLite answers it
        // from the index, without reading a record (each of a work queue's
        // is two overflow pages), which a walk by isam_next reads.
        const std::string e = key_expr(*t->kdef);
        ks.numbers = prepare("SELECT recno, " + e + " FROM " + t->sql_name + " WHERE " + e +
                                 ">=?1 ORDER BY " + e + " ASC, recno ASC",
                             "isam_find_numbers()");
        if (!ks.numbers) return -1;
    }
    const std::string val = key_value(*t, *t->kdef, record);
    size_t prefix = 0;
    for (int i = 0; i < parts; ++i) prefix += size_t(t->kdef->parts[i].width);
    bind_key(ks.numbers, val);
    int found = 0;
    int rc;
    while ((rc = sqlite3_step(ks.numbers)) == SQLITE_ROW) {
        const auto* key = static_cast<const unsigned char*>(sqlite3_column_blob(ks.numbers, 1));
        const size_t n = size_t(sqlite3_column_bytes(ks.numbers, 1));
        if (n < prefix || !key || std::memcmp(key, val.data(), prefix) != 0) {
            rc = SQLITE_DONE;
            break;
        }
        if (found < max) out[found] = static_cast<long>(sqlite3_column_int64(ks.numbers, 0));
        ++found;
    }
    sqlite3_reset(ks.numbers);
    sqlite3_clear_bindings(ks.numbers);
    if (rc != SQLITE_DONE) return fail_sqlite("isam_find_numbers()", rc);
    return found;
}

int isam_next(isam_table* table, void* record) {
    return step_from_position(table, record, true);
}
int isam_prev(isam_table* table, void* record) {
    return step_from_position(table, record, false);
}

int isam_pos(isam_table* table) {
    TableState* t = state(table);
    return t && t->current ? 0 : -1;
}

int isam_delete(isam_table* table) {
    TableState* t = begin(table);
    if (!t || !prepare_rows(*t, "isam_delete()")) return -1;
    if (run_undone()) return -1;
    if (!t->current) return fail(ISAM_ERR_NOCURRENT);
    sqlite3_bind_int64(t->remove, 1, t->recno);
    int rc = sqlite3_step(t->remove);
    sqlite3_reset(t->remove);
    write_ended();
    if (rc != SQLITE_DONE) return fail_sqlite("isam_delete()", rc);
    t->current = false;  // the position stays for next and prev
    if (sqlite3_changes(g_db) == 0) return fail(ISAM_ERR_NOCURRENT);
    return static_cast<int>(t->recno);
}

int isam_getcur(isam_table* table) {
    TableState* t = state(table);
    return t && t->current ? static_cast<int>(t->recno) : 0;
}

int isam_select(isam_table* table, int key) {
    TableState* t = begin(table);
    if (!t) return -1;
    const key_def* k = table_key(t->def, key);
    if (!k) return fail(ISAM_ERR_BADKEY);
    t->kdef = k;
    t->key = key;
    if (t->positioned) {
        if (!prepare_rows(*t, "isam_select()")) return -1;
        // Re-express the position in the new key; a vanished record loses it.
        std::vector<unsigned char> rec(t->def->record_size);
        sqlite3_bind_int64(t->by_recno, 1, t->recno);
        if (sqlite3_step(t->by_recno) == SQLITE_ROW) {
            copy_record(*t, t->by_recno, rec.data());
            t->keyval = key_value(*t, *k, rec.data());
        } else {
            t->positioned = t->current = false;
        }
        sqlite3_reset(t->by_recno);
        sqlite3_clear_bindings(t->by_recno);
    }
    return 0;
}

isam_table* isam_find_open_table(const char* name) {
    if (!name) return nullptr;
    for (isam_table* t : g_open_tables)
        if (std::strcmp(t->name, name) == 0) return t;
    return nullptr;
}

// SQLite keeps its own locks; the header lock area is kept for the table
// layer's repair step and has no effect on the file.
int isam_writeheader(isam_table* table, int) {
    return table ? 1 : 0;
}
int readheader(unsigned char* header) {
    return header ? 1 : 0;
}
int isam_setup() {
    return 0;
}
