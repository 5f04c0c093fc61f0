// The server's tables in one SQLite file (see store.h).
//
// Divisions, in order: opening the file and its tables; nodes and devices;
// the work queue; sessions; serve's hold on the file; the devices a launch
// reached; what the engine queued for the nodes.
//
// Rule: every call takes the store's one mutex, since the table engine keeps
// one connection per process and is not thread-safe.
#include "server/store.h"

#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/isam/sqlite_text_key.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/device_kinds.h"
#include "database/records/sign_record.h"
#include "database/tables/core/field_util.h"
#include "database/records/bann_record.h"
#include "foundation/code_page.h"
#include "foundation/datetime.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "server/file_left.h"
#include "server/file_lock.h"

bool server_node_name_valid(const std::string& name) {
    if (name.empty() || name.size() > 15) return false;
    // A name that begins with '-' reads as an option wherever a node name
    // goes on a command line (the operator's, a program's the engine starts).
    if (name[0] == '-') return false;
    if (name.find("..") != std::string::npos) return false;
    for (unsigned char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

void server_pad_name(char out[16], const std::string& name) {
    std::memset(out, ' ', 15);
    std::memcpy(out, name.data(), std::min<size_t>(name.size(), 15));
    out[15] = '\0';
}

std::string server_trim(const char* field, size_t width) {
    return field_text(field, width);
}

namespace {

// A write that meets the other process's lock is tried again, about 5
// seconds in all (counted in pauses, so a frozen test clock cannot stretch it).
constexpr int kLockRetries = 5000;

// The descriptor whose readiness ends every wait for another program's
// lock at once (serve's stop signals), -1 for none.
std::atomic<int> g_give_up_fd{-1};

bool give_up() {
    const int fd = g_give_up_fd.load();
    pollfd p{fd, POLLIN, 0};
    return fd >= 0 && poll(&p, 1, 0) > 0;
}

// A call the retries gave up on while another program held its lock, on
// this thread, since fault_text last took it. The table engine counts no
// lock among its failures (a lock is for the caller to wait out): a read
// ended by one would otherwise pass for a read that came to its end.
thread_local bool t_lock_outlasted = false;

template <class F>
int retry(F call) {
    for (int tries = 0;; ++tries) {
        const int r = call();
        if (r != -1 || isam_errno != ISAM_ERR_LOCKED) return r;
        if (tries >= kLockRetries || give_up()) {
            t_lock_outlasted = true;
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Told how long a wait for another program's lock has lasted, in
// milliseconds counted in its steps: at its start and each half second on.
std::atomic<void (*)(int)> g_wait_report{nullptr};

// The side connection's wait for another program's lock: SQLite's own
// five seconds, in steps of 2 ms that each look at the stop first.
int wait_for_lock(void*, int tries) {
    if (give_up() || tries >= 2500) return 0;
    if (tries % 250 == 0)
        if (void (*report)(int) = g_wait_report.load()) report(tries * 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return 1;
}

bool same(const void* a, const void* b, size_t n) {
    return std::memcmp(a, b, n) == 0;
}

bool file_there(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Whether a log with anything in it lies beside the database.
bool log_with_pages(const std::string& db) {
    struct stat st {};
    return stat((db + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

// The log files beside the database that a look made (those not there
// before it) get their owner's write right when they lack it.
void give_log_files_write_rights(const std::string& db, bool log_was_there,
                                 bool index_was_there) {
    for (const auto& [suffix, was_there] :
         {std::pair{"-wal", log_was_there}, std::pair{"-shm", index_was_there}}) {
        struct stat st {};
        const std::string file = db + suffix;
        if (was_there || stat(file.c_str(), &st) != 0 || (st.st_mode & S_IWUSR)) continue;
        if (chmod(file.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) {
            // Not ours to change: the write that meets it says so.
        }
    }
}

// Whether the path is another name of a served file (a hard link: a symlink
// leads SQLite to the file's own name), and the name it is served under
// where the file tells it (empty when it does not). Not another name when
// it is the same name, or the file has one name or no serve.
struct OtherName {
    bool other = false;
    std::string served_as;
};

OtherName other_name_served(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || st.st_nlink < 2) return {};
    DatabaseServeHolder holder;
    if (database_serve_holder(path, &holder) && !holder.db.empty()) {
        char* own = realpath(path.c_str(), nullptr);
        char* served = realpath(holder.db.c_str(), nullptr);
        const bool both = own && served;
        const bool other = both && std::strcmp(own, served) != 0;
        std::free(own);
        std::free(served);
        if (both) return {other, other ? holder.db : ""};
    }
    // The holder's row is read from the file's own bytes, where it is only
    // once the log has been copied in (a reader of an older state can hold
    // that back). A serve that holds the file by its identity keeps its log
    // beside the name it opened it by: none beside this name, and this name
    // is another.
    if (database_lock_held(path, DatabaseRole::serve) && !file_there(path + "-wal"))
        return {true, ""};
    return {};
}

}  // namespace

namespace {

// The statements of a table of notes kept by instance: its making, the
// removal of an instance's notes, the adding of one note, and the removal of
// all but the newest instances' notes.
struct NoteTable {
    const char* make;
    const char* clear;
    const char* add;
    const char* prune;
};

}  // namespace

struct ServerStore::Impl {
    std::mutex mutex;
    isam_table* syspa = nullptr;
    isam_table* hard = nullptr;
    isam_table* wtc = nullptr;
    // The key last selected on the work queue's table, -1 when unknown.
    int wtc_key = -1;
    isam_table* signs = nullptr;  // visual-group memberships, opened when first needed
    sqlite3* side = nullptr;
    std::string path;
    // Statements the server loop runs at every connection and every change
    // of the file, prepared once.
    sqlite3_stmt* node_known = nullptr;
    sqlite3_stmt* queued_since = nullptr;
    sqlite3_stmt* node_changes = nullptr;
    // The work queue's look-ups, made for every delivery: their 6 kB
    // records and the numbers found kept, not allocated anew each time.
    // next_for alone writes `want`, and only its node and destination: the
    // rest of it stays zero.
    std::unique_ptr<_wtc> want = std::make_unique<_wtc>();
    std::unique_ptr<_wtc> found = std::make_unique<_wtc>();
    std::vector<long> numbers = std::vector<long>(64);
    long records_read = 0;  // see records_read()

    // The prepared statement, prepared on first use; null when it cannot be.
    sqlite3_stmt* prepared(sqlite3_stmt** slot, const char* sql) {
        if (!*slot && sqlite3_prepare_v2(side, sql, -1, slot, nullptr) != SQLITE_OK) {
            sqlite3_finalize(*slot);
            *slot = nullptr;
        }
        return *slot;
    }

    // Key 0 of the work queue before a find or a start, the moves that
    // place the table anew. isam_select carries the current position into
    // the key by reading the current record again, a 6 kB read that such a
    // move throws away (a node's poll does one, and a fan-out to ten
    // thousand nodes twenty thousand); it is skipped while key 0 is the
    // table's key already. Every other move selects its key itself.
    void wtc_key0_for_move() {
        if (wtc_key == 0) return;
        wtc_key = retry([&] { return isam_select(wtc, 0); }) == 0 ? 0 : -1;
    }

    isam_table* table(int database) {
        switch (database) {
            case 5: return syspa;
            case 9: return hard;
            case 12: return wtc;
            default: return nullptr;
        }
    }

    // Whether the table of the side connection has the column.
    bool side_has_column(const char* table, const char* column) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = std::string("SELECT ") + column + " FROM " + table + " LIMIT 0";
        const bool has = sqlite3_prepare_v2(side, sql.c_str(), -1, &st, nullptr) == SQLITE_OK;
        sqlite3_finalize(st);
        return has;
    }

    // What made the last statement of the side connection fail (see
    // failure_text).
    DatabaseFault fault = DatabaseFault::none;
    bool read_only = false;  // opened to look only
    DatabaseFault open_fault = DatabaseFault::none;  // see open_fault()

    // Whether a read of the side connection ended as it should (a row, or
    // done); else its fault is kept for fault_text.
    bool read_ended(int rc) {
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) return true;
        fault = database_fault_of_sqlite(rc, side);
        return false;
    }
    // A statement of the side connection prepared for a read; null (its
    // fault kept) when it cannot be.
    sqlite3_stmt* prepare_read(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(side, sql, -1, &st, nullptr) == SQLITE_OK) return st;
        sqlite3_finalize(st);
        fault = database_fault_of_sqlite(sqlite3_errcode(side), side);
        if (fault == DatabaseFault::none) fault = DatabaseFault::io;
        return nullptr;
    }

    // A statement of the side connection, run again while another program
    // holds the file (the busy handler waits within each try; some waits of
    // WAL mode it does not take), for a few seconds in all.
    // A table of notes kept by instance (note_reached, note_deliveries).
    bool note_rows(const NoteTable& table, long instance,
                   const std::function<void(sqlite3_stmt*)>& bind_clear, size_t rows,
                   const std::function<void(sqlite3_stmt*, size_t)>& bind_add);

    bool side_exec(const char* sql) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            const int rc = sqlite3_exec(side, sql, nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) return true;
            fault = database_fault_of_sqlite(rc, side);
            if (fault != DatabaseFault::busy || std::chrono::steady_clock::now() >= until ||
                give_up())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Runs a prepared statement to its end, as side_exec.
    bool side_step_all(sqlite3_stmt* st) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
            sqlite3_reset(st);
            if (rc == SQLITE_DONE) return true;
            fault = database_fault_of_sqlite(rc, side);
            if (fault != DatabaseFault::busy || std::chrono::steady_clock::now() >= until ||
                give_up())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // The node list's change count: one row, bumped by the file itself
    // (triggers) in the transaction of every change of tg_nodes, whichever
    // program makes it, so that a server holding the list in memory sees
    // by one small read whether it is still the list.
    bool make_node_changes() {
        if (!side_exec("CREATE TABLE IF NOT EXISTS tg_node_changes(count INTEGER NOT NULL)"))
            return false;
        // Looked at before it is written: an open of a file that has its
        // row takes no write lock.
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(side, "SELECT 1 FROM tg_node_changes", -1, &st, nullptr) !=
            SQLITE_OK) {
            fault = DatabaseFault::io;
            return false;
        }
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            fault = database_fault_of_sqlite(rc, side);
            return false;
        }
        return (rc == SQLITE_ROW || side_exec("INSERT INTO tg_node_changes(count) VALUES(0)")) &&
               side_exec("CREATE TRIGGER IF NOT EXISTS tg_nodes_added AFTER INSERT ON tg_nodes "
                         "BEGIN UPDATE tg_node_changes SET count = count + 1; END") &&
               side_exec("CREATE TRIGGER IF NOT EXISTS tg_nodes_removed AFTER DELETE ON tg_nodes "
                         "BEGIN UPDATE tg_node_changes SET count = count + 1; END") &&
               side_exec("CREATE TRIGGER IF NOT EXISTS tg_nodes_changed AFTER UPDATE ON tg_nodes "
                         "BEGIN UPDATE tg_node_changes SET count = count + 1; END");
    }

    void close_side() {
        for (sqlite3_stmt** st : {&node_known, &queued_since, &node_changes}) {
            sqlite3_finalize(*st);
            *st = nullptr;
        }
        if (side) sqlite3_close(side);
        side = nullptr;
    }

    isam_table* bann = nullptr;   // messages, opened when a hot key first asks for one

    // The sign table, opened on first use: most servers never see a group.
    // A look at a file that has none finds no group (it cannot make one).
    bool open_signs() {
        if (!signs && read_only) {
            sqlite3_stmt* st = prepare_read(
                "SELECT 1 FROM sqlite_master WHERE type='table' AND name='t_SIGNISAM'");
            const int rc = st ? sqlite3_step(st) : SQLITE_ERROR;
            sqlite3_finalize(st);
            if (rc != SQLITE_ROW) {
                if (st) read_ended(rc);
                return false;
            }
        }
        if (!signs)
            retry([&] {
                signs = isam_open("SIGNISAM", ISAM_MODE_OPEN);
                return signs ? 0 : -1;
            });
        return signs != nullptr;
    }

    // A file without its record of system parameters gets one. A read that
    // failed says nothing of the record: a second one added beside it
    // would be read in its place by whoever reads the table in another order.
    void ensure_syspa() {
        _syspa s{};
        isam_select(syspa, 0);
        if (retry([&] { return isam_start(syspa, &s); }) != 0) return;
        std::memset(&s, 0, sizeof s);
        server_pad_name(s.node_name, kServerNodeName);
        retry([&] { return isam_add(syspa, &s); });
    }
};

ServerStore::ServerStore() : d_(std::make_unique<Impl>()) {}

ServerStore::~ServerStore() {
    close();
}

bool ServerStore::open(const std::string& path, std::string* error, Open how) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    auto fail = [&](const std::string& why) {
        d_->close_side();
        if (error) *error = why;
        return false;
    };
    d_->open_fault = DatabaseFault::none;
    auto fault_of = [&](DatabaseFault fault, int version = 0) {
        d_->open_fault = fault;
        return fail(database_fault_text(path, fault, version));
    };
    if (path.empty()) return fail("no database file given");
    d_->path = path;
    const DatabaseFault at_path = database_path_fault(path);
    const bool make = how == Open::make_or_open && at_path == DatabaseFault::missing;
    if (at_path != DatabaseFault::none && !make) return fault_of(at_path);
    if (const OtherName other = other_name_served(path); other.other)
        return fail(path + " is another name (a hard link) of the database served " +
                    (other.served_as.empty() ? "under another name"
                                             : "as " + other.served_as) +
                    ": SQLite keeps the log of a file beside the name it is opened by, so what "
                    "is written under one name is not seen under the other; use " +
                    (other.served_as.empty() ? "the name it is served under" : other.served_as));
    // A file its serve found damaged is written no more (file_left.h): a
    // write taken there would reach no node, since no serve starts on it.
    // A note of a file since put in its place (a backup) goes.
    if (how != Open::read_only && !make)
        if (const std::string noted = database_noted_damage(path, true); !noted.empty()) {
            d_->open_fault = DatabaseFault::damaged;
            return fail(noted);
        }
    // A look at a file this process may not write, beside which no log
    // lies (no program has it open), reads it as it stands, and so makes no
    // log files beside it: SQLite would make them with the file's own mode,
    // read-only, and every later write to the file (once it may be written)
    // would meet them.
    const bool look = how == Open::read_only;
    const bool log_there = file_there(path + "-wal"), index_there = file_there(path + "-shm");
    bool as_it_stands = look && !log_there && access(path.c_str(), W_OK) != 0;
    std::string tables_path = as_it_stands ? database_unchanging_uri(path) : path;
    // Read-only, too, the connection asks to write (and issues no write):
    // SQLite takes a file it may not write for reading anyway, and a
    // connection that may write removes the log files of a WAL-mode file
    // when it closes, which one opened read-only leaves behind.
    const int flags = as_it_stands ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                                   : SQLITE_OPEN_READWRITE | (make ? SQLITE_OPEN_CREATE : 0);
    // The side connection first: it reads the file's mark and tables, and
    // tells a file that cannot be opened or is no database, before anything
    // is written to it.
    if (const int rc = sqlite3_open_v2(tables_path.c_str(), &d_->side, flags, nullptr);
        rc != SQLITE_OK)
        return fault_of(
            database_fault_of_sqlite(d_->side ? sqlite3_errcode(d_->side) : rc, d_->side));
    sqlite3_busy_handler(d_->side, wait_for_lock, nullptr);
    isam_sqlite_grow_before_copy(d_->side);
    bool unmarked = make;
    if (!make) {
        int version = 0;
        // The side connection again, reading the file as it stands (no log
        // is read or made beside it); false with the fault.
        const auto as_it_stands_now = [&] {
            d_->close_side();
            tables_path = database_unchanging_uri(path);
            const int rc = sqlite3_open_v2(tables_path.c_str(), &d_->side,
                                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
            if (rc == SQLITE_OK) return true;
            fault_of(database_fault_of_sqlite(d_->side ? sqlite3_errcode(d_->side) : rc, d_->side));
            return false;
        };
        // A file SQLite could open for reading only (read-only, on a
        // read-only mount) cannot take a write. Its first read would make
        // the log files beside it, with the file's own mode: read-only, and
        // every write once the file may be written would meet them. Where
        // they are not both there already, the file is told (the suite's or
        // not) as it stands, and a write refused, making nothing beside it;
        // a look reads it so where no log lies beside it.
        if (!as_it_stands && !(look ? log_there : log_there && index_there) &&
            sqlite3_db_readonly(d_->side, "main") == 1) {
            if (!as_it_stands_now()) return false;
            if (!look) {
                const DatabaseFault fault = database_identify(d_->side, &unmarked, &version);
                return fault_of(fault != DatabaseFault::none ? fault : DatabaseFault::read_only,
                                version);
            }
            as_it_stands = true;
        }
        DatabaseFault fault = database_identify(d_->side, &unmarked, &version);
        // A look that cannot make the shared-memory file a WAL-mode database
        // is read with reads the file as it stands instead: on a read-only
        // mount (nothing can write it there), and on a full disk, which
        // refuses the file's growth, where no log with anything in it lies
        // beside the file (no program has it open: nothing is missed).
        if (look && !as_it_stands &&
            (fault == DatabaseFault::read_only || fault == DatabaseFault::cannot_open ||
             (fault == DatabaseFault::full && !log_with_pages(path)))) {
            if (!as_it_stands_now()) return false;
            fault = database_identify(d_->side, &unmarked, &version);
        }
        if (fault != DatabaseFault::none) return fault_of(fault, version);
    }
    if (how != Open::read_only) {
        if (!d_->side_exec("PRAGMA journal_mode=WAL") ||
            !d_->side_exec(
                "CREATE TABLE IF NOT EXISTS tg_nodes(name TEXT PRIMARY KEY, added INTEGER)") ||
            !d_->side_exec(
                "CREATE TABLE IF NOT EXISTS tg_sessions(session INTEGER, server_pid INTEGER,"
                " node TEXT, ip TEXT, user TEXT, since INTEGER, reached TEXT)") ||
            // The file of an earlier server keeps its sessions without the
            // address each reached (its rows are rebuilt at every start).
            !(d_->side_has_column("tg_sessions", "reached") ||
              d_->side_exec("ALTER TABLE tg_sessions ADD COLUMN reached TEXT") ||
              d_->side_has_column("tg_sessions", "reached")) ||
            // A server with ten thousand connections removes one row at each
            // drop: by this index, not by a scan of the table.
            !d_->side_exec("CREATE INDEX IF NOT EXISTS tg_sessions_id ON tg_sessions(session, "
                           "server_pid)") ||
            // A new node's name is compared with the others whatever their
            // case: by this index, not by a scan of ten thousand names.
            !d_->side_exec("CREATE INDEX IF NOT EXISTS tg_nodes_nocase ON tg_nodes(name COLLATE "
                           "NOCASE)") ||
            !d_->make_node_changes())
            return fault_of(d_->fault);
        if (const DatabaseFault fault = database_ensure_identity_mark(d_->side);
            fault != DatabaseFault::none)
            return fault_of(fault);
        // A new file, or one of the older form, gets the suite's mark.
        if (unmarked)
            if (const DatabaseFault fault = database_write_mark(d_->side);
                fault != DatabaseFault::none)
                return fault_of(fault);
    }
    isam_sqlite_set_path(tables_path.c_str());
    // The file is there now: the table engine never makes it anew (a file
    // deleted or renamed away under a server must not come back empty).
    isam_sqlite_set_create(0);
    for (const auto& table : {std::pair{&d_->syspa, "SYSPISAM"}, std::pair{&d_->hard, "HARDISAM"},
                              std::pair{&d_->wtc, "WTCISAM"}}) {
        // Named copies, not a structured binding: the retry lambda below
        // captures the name, which clang before 16 refuses for a binding.
        isam_table** const slot = table.first;
        const char* const name = table.second;
        isam_table* t = nullptr;
        retry([&] {
            t = isam_open(name, ISAM_MODE_OPEN);
            return t ? 0 : -1;
        });
        if (!t) {
            const DatabaseFault fault = database_fault_of_engine(isam_errno);
            for (isam_table** open_table : {&d_->syspa, &d_->hard, &d_->wtc}) {
                if (*open_table) isam_close(*open_table);
                *open_table = nullptr;
            }
            if (fault != DatabaseFault::none) return fault_of(fault);
            return fail("cannot open the table " + std::string(name) + " of " + path);
        }
        *slot = t;
    }
    d_->wtc_key = -1;
    d_->read_only = how == Open::read_only;
    // A look that made the log files of a file it may not write (one that
    // had its log already: a program may have it open) leaves them
    // writable for their owner, so that they do not block a later write.
    if (look) give_log_files_write_rights(path, log_there, index_there);
    if (how != Open::read_only) d_->ensure_syspa();
    return true;
}

DatabaseFault ServerStore::open_fault() const {
    return d_->open_fault;
}

void ServerStore::give_up_waits_on(int fd) {
    g_give_up_fd = fd;
}

void ServerStore::report_lock_waits(void (*report)(int waited_ms)) {
    g_wait_report = report;
}

DatabaseFault ServerStore::check_writable() {
    std::lock_guard<std::mutex> lock(d_->mutex);
    if (!d_->side) return DatabaseFault::cannot_open;
    d_->fault = database_write_mark(d_->side);
    return d_->fault;
}

std::string ServerStore::failure_text(const std::string& otherwise) {
    const std::string fault = fault_text();
    return fault.empty() ? otherwise : fault;
}

std::string ServerStore::fault_text() {
    std::lock_guard<std::mutex> lock(d_->mutex);
    DatabaseFault fault = d_->fault;
    d_->fault = DatabaseFault::none;
    const int engine_failure = isam_sqlite_take_failure();
    const bool lock_outlasted = t_lock_outlasted;
    t_lock_outlasted = false;
    if (fault == DatabaseFault::none) fault = database_fault_of_engine(engine_failure);
    if (fault == DatabaseFault::none && lock_outlasted) fault = DatabaseFault::busy;
    return fault == DatabaseFault::none ? "" : database_fault_text(d_->path, fault);
}

void ServerStore::close() {
    std::lock_guard<std::mutex> lock(d_->mutex);
    for (isam_table** t : {&d_->syspa, &d_->hard, &d_->wtc, &d_->signs, &d_->bann}) {
        if (*t) isam_close(*t);
        *t = nullptr;
    }
    d_->close_side();
}

// ---- nodes and devices ----

bool ServerStore::node_known(const std::string& name, bool* failed) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    if (failed) *failed = false;
    sqlite3_stmt* st = d_->prepared(&d_->node_known, "SELECT 1 FROM tg_nodes WHERE name=?1");
    if (!st) {
        d_->fault = DatabaseFault::io;
        if (failed) *failed = true;
        return false;
    }
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    if (!d_->read_ended(rc) && failed) *failed = true;
    const bool found = rc == SQLITE_ROW;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return found;
}

int64_t ServerStore::node_changes() {
    std::lock_guard<std::mutex> lock(d_->mutex);
    sqlite3_stmt* st = d_->prepared(&d_->node_changes, "SELECT count FROM tg_node_changes");
    if (!st) return -1;
    const int64_t count = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_reset(st);
    return count;
}

bool ServerStore::node_names(std::vector<std::string>* out) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    out->clear();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(d_->side, "SELECT name FROM tg_nodes", -1, &st, nullptr) != SQLITE_OK)
        return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out->emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

std::string ServerStore::node_alike(const std::string& name) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(d_->side,
                           "SELECT name FROM tg_nodes WHERE name=?1 COLLATE NOCASE ORDER BY name"
                           " LIMIT 1",
                           -1, &st, nullptr) != SQLITE_OK)
        return "";
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    std::string found;
    if (sqlite3_step(st) == SQLITE_ROW)
        found = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return found;
}

std::string ServerStore::unknown_node_text(const std::string& name) {
    // A node list that could not be read says nothing of the node.
    if (const std::string fault = fault_text(); !fault.empty()) return fault;
    const std::string alike = node_alike(name);
    if (alike.empty() || alike == name) return "unknown node '" + name + "'";
    return "unknown node '" + name + "' (the node is " + alike + ": node names are exact)";
}

bool ServerStore::add_node(const std::string& name, std::string* error) {
    if (!server_node_name_valid(name)) {
        if (error)
            *error = "invalid node name '" + name +
                     "': 1 to 15 letters, digits, '-', '_' or '.' (no \"..\")";
        return false;
    }
    if (strcasecmp(name.c_str(), kServerNodeName) == 0) {
        if (error) *error = "node name " + name + " is the server's own name";
        return false;
    }
    // Node names are exact (a client names itself as it was added), so two
    // that differ only in case would be two nodes an operator takes for one.
    if (const std::string alike = node_alike(name); !alike.empty()) {
        if (error)
            *error = alike == name ? "node " + name + " already exists"
                                   : "node " + alike + " already exists (" + name +
                                         " differs from it only in case)";
        return false;
    }
    std::lock_guard<std::mutex> lock(d_->mutex);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(d_->side, "INSERT INTO tg_nodes(name, added) VALUES(?1, ?2)", -1, &st,
                           nullptr) != SQLITE_OK) {
        if (error) *error = database_fault_text(d_->path, DatabaseFault::io);
        return false;
    }
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, int64_t(platform::clock_time()));
    const bool ok = d_->side_step_all(st);
    if (!ok && error) *error = database_fault_text(d_->path, d_->fault);
    sqlite3_finalize(st);
    return ok;
}

bool ServerStore::add_nodes(const std::vector<std::string>& names, std::string* error) {
    {
        std::lock_guard<std::mutex> lock(d_->mutex);
        if (!d_->side_exec("BEGIN IMMEDIATE")) {
            if (error) *error = database_fault_text(d_->path, d_->fault);
            return false;
        }
    }
    for (const std::string& name : names)
        if (!add_node(name, error)) {
            std::lock_guard<std::mutex> lock(d_->mutex);
            d_->side_exec("ROLLBACK");
            return false;
        }
    std::lock_guard<std::mutex> lock(d_->mutex);
    if (d_->side_exec("COMMIT")) return true;
    if (error) *error = database_fault_text(d_->path, d_->fault);
    d_->side_exec("ROLLBACK");
    return false;
}

std::vector<std::string> ServerStore::nodes() {
    std::lock_guard<std::mutex> lock(d_->mutex);
    std::vector<std::string> out;
    sqlite3_stmt* st = d_->prepare_read("SELECT name FROM tg_nodes ORDER BY name");
    if (!st) return out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    d_->read_ended(rc);
    sqlite3_finalize(st);
    return out;
}

bool ServerStore::remove_node(const std::string& name) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(d_->side, "DELETE FROM tg_nodes WHERE name=?1", -1, &st, nullptr) !=
        SQLITE_OK)
        return false;
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    const bool ok = d_->side_step_all(st) && sqlite3_changes(d_->side) > 0;
    sqlite3_finalize(st);
    return ok;
}

bool ServerStore::add_device(const std::string& node, const std::string& kind_code,
                             ServerDevice* out, std::string* error, const DeviceFill& fill) {
    const unsigned kind = HardwareKindIndex(kind_code.c_str());
    if (kind_code.empty() || kind_code.size() > 10 || kind == kinds::none) {
        if (error) *error = "unknown device kind '" + kind_code + "'";
        return false;
    }
    if (!node_known(node)) {
        if (error) *error = unknown_node_text(node);
        return false;
    }
    const int count = int(devices_of(node).size());
    _hard h{};
    server_pad_name(h.node_name, node);
    const device_kind_row& kind_row = *device_kind_row_of(int(kind));
    std::memcpy(h.device_type, kind_row.code, sizeof h.device_type);
    std::memcpy(h.comm_port, "00", 3);
    datetime_now_dtsec(h.dtsec);
    // A device id of the node, its kind and a sequence number: the first
    // from the node's count of devices on that no device has (a device
    // removed leaves the count below the numbers of those after it).
    std::string stem = node + "_";
    for (char c : field_text(kind_row.code, 10)) stem += c == ' ' ? '_' : c;
    for (int n = count + 1;; ++n) {
        std::snprintf(h.deviceid, sizeof h.deviceid, "%s_%d", stem.c_str(), n);
        if (!device_by_id(field_text(h.deviceid, sizeof h.deviceid), nullptr)) break;
    }
    h.sound_allow = 1;
    h.winclient = 1;
    h.min_priority = 1;
    if (fill && !fill(h, error)) return false;
    const std::string wanted = field_text(h.deviceid, sizeof h.deviceid);
    ServerDevice same_id;
    if (wanted.empty() || device_by_id(wanted, &same_id)) {
        // Told in UTF-8, as the operator gave it (the record keeps Windows-1252).
        if (error) *error = "device id '" + cp1252_to_utf8(wanted) + "' is empty or already taken";
        return false;
    }
    std::lock_guard<std::mutex> lock(d_->mutex);
    const int r = retry([&] { return isam_add(d_->hard, &h); });
    if (r <= 0) {
        const DatabaseFault fault = database_fault_of_engine(isam_sqlite_take_failure());
        if (error)
            *error = fault != DatabaseFault::none ? database_fault_text(d_->path, fault)
                                                  : "the device could not be added";
        // Kept for fault_text: the command's exit code is the fault's.
        d_->fault = fault;
        return false;
    }
    if (out) {
        out->recno = r;
        out->rec = h;
    }
    return true;
}

bool ServerStore::device_by_id(const std::string& id, ServerDevice* out) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    isam_select(d_->hard, 0);
    _hard h{};
    for (int r = retry([&] { return isam_start(d_->hard, &h); }); r > 0;
         r = retry([&] { return isam_next(d_->hard, &h); })) {
        if (field_text(h.deviceid, sizeof h.deviceid) != id) continue;
        if (out) *out = {r, h};
        return true;
    }
    return false;
}

bool ServerStore::device_by_record(long recno, ServerDevice* out) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    _hard h{};
    if (recno <= 0 || retry([&] { return isam_setcur(d_->hard, recno, &h); }) != recno)
        return false;
    if (out) *out = {recno, h};
    return true;
}

bool ServerStore::system_message_missing(const std::string& name) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    if (!d_->bann)
        retry([&] {
            d_->bann = isam_open("BANNISAM", ISAM_MODE_OPEN);
            return d_->bann ? 0 : -1;
        });
    if (!d_->bann) return false;  // cannot tell: the engine finds out
    // The message support's look-up of a message by name (its key 10:
    // name, directory, form kind).
    auto want = std::make_unique<_bann>();
    tables::put_raw(want->res_id, db_system_code);
    tables::put(want->dbn_name, name.c_str());
    tables::put(want->dbn_directory, "SYSTEM.DEFAULT");
    tables::put(want->dbn_kind, "LF");
    auto found = std::make_unique<_bann>(*want);
    if (isam_select(d_->bann, 10) != 0) return false;
    const int r = retry([&] { return isam_find(d_->bann, found.get()); });
    if (r < 0) return false;  // an error of the read: the engine finds out
    return !(r > 0 && tables::same(found->dbn_name, want->dbn_name) &&
             tables::same(found->dbn_directory, want->dbn_directory) &&
             tables::same(found->dbn_kind, want->dbn_kind));
}

std::vector<ServerDevice> ServerStore::devices_of(const std::string& node) {
    std::vector<ServerDevice> out;
    devices_of(node, &out);
    return out;
}

bool ServerStore::devices_of(const std::string& node, std::vector<ServerDevice>* found) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    std::vector<ServerDevice>& out = *found;
    out.clear();
    _hard h{};
    server_pad_name(h.node_name, node);
    char padded[16];
    std::memcpy(padded, h.node_name, sizeof padded);
    // Key 7 leads with the node: the node's own records, not the whole
    // table (a server answering every node's sync walked it once a node).
    // A find on another key than the node's would end at once, as if the
    // node had no more devices.
    if (retry([&] { return isam_select(d_->hard, 7); }) < 0) return false;
    int r = retry([&] { return isam_find(d_->hard, &h); });
    for (; r > 0 && h.res_id[0] == '\0' && same(h.node_name, padded, 16);
         r = retry([&] { return isam_next(d_->hard, &h); }))
        out.push_back({r, h});
    // In port and address order, as the table's first key has them.
    std::sort(out.begin(), out.end(), [](const ServerDevice& a, const ServerDevice& b) {
        if (const int c = std::strncmp(a.rec.comm_port, b.rec.comm_port, sizeof a.rec.comm_port))
            return c < 0;
        if (const int c = std::strncmp(a.rec.atch_dev_adr, b.rec.atch_dev_adr,
                                       sizeof a.rec.atch_dev_adr))
            return c < 0;
        return a.recno < b.recno;
    });
    return r >= 0;
}

// ---- visual groups ----

namespace {

// The sign records of one device: key 0 orders them by device, then group.
// The store's records carry no system code (as its other records).
// False when they could not be read to their end.
template <class Each>
bool memberships_of(isam_table* signs, const char (&deviceid)[31], Each each) {
    _signs s{};
    std::memcpy(s.dsg_deviceid, deviceid, sizeof deviceid);
    if (retry([&] { return isam_select(signs, 0); }) < 0) return false;
    int r = retry([&] { return isam_find(signs, &s); });
    for (; r > 0 && s.res_id[0] == '\0' && same(s.dsg_deviceid, deviceid, sizeof deviceid);
         r = retry([&] { return isam_next(signs, &s); }))
        each(s);
    return r >= 0;
}

// Deletes every membership of the device; false when one could not be read
// or deleted.
bool delete_memberships(isam_table* signs, const char (&deviceid)[31]) {
    // Found first, removed after: a removal moves the table's position.
    std::vector<long> found;
    _signs s{};
    std::memcpy(s.dsg_deviceid, deviceid, sizeof deviceid);
    isam_select(signs, 0);
    int r = retry([&] { return isam_find(signs, &s); });
    for (; r > 0 && s.res_id[0] == '\0' && same(s.dsg_deviceid, deviceid, sizeof deviceid);
         r = retry([&] { return isam_next(signs, &s); }))
        found.push_back(r);
    if (r < 0) return false;
    for (long recno : found)
        if (retry([&] { return isam_setcur(signs, recno, &s); }) != recno ||
            retry([&] { return isam_delete(signs); }) < 0)
            return false;
    return true;
}

}  // namespace

bool ServerStore::remove_device(long recno) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    _hard h{};
    if (retry([&] { return isam_setcur(d_->hard, recno, &h); }) != recno) return false;
    // The device's memberships (its visual groups) go first: they are kept
    // by its id, and a device added later under that id (its node added
    // again, or `device add`'s count giving the id again) would take them
    // for its own, keep them against its node's list and show what they
    // reach. Should the record's removal fail, the device stays without
    // groups, which its node's next connection gives it again.
    if (!d_->open_signs() || !delete_memberships(d_->signs, h.deviceid)) return false;
    if (retry([&] { return isam_setcur(d_->hard, recno, &h); }) != recno) return false;
    return retry([&] { return isam_delete(d_->hard); }) >= 0;
}

// A device keeps the memberships it has, so each gets the whole list or
// none: one left with part of it (a write refused halfway) would never get
// the rest, and one whose memberships could not be read may have them
// already. What a fault kept out, the node's next connection adds.
int ServerStore::register_visual_groups(const std::string& node,
                                        const std::vector<std::string>& groups) {
    std::vector<ServerDevice> devices;
    if (groups.empty() || !devices_of(node, &devices)) return 0;
    std::lock_guard<std::mutex> lock(d_->mutex);
    if (devices.empty() || !d_->open_signs()) return 0;
    int added = 0;
    for (const ServerDevice& device : devices) {
        bool has_groups = false;
        if (!memberships_of(d_->signs, device.rec.deviceid,
                            [&](const _signs&) { has_groups = true; }) ||
            has_groups)
            continue;
        std::set<std::string> done;
        int added_here = 0;
        bool refused = false;
        for (const std::string& group : groups) {
            _signs s{};
            std::memcpy(s.dsg_deviceid, device.rec.deviceid, sizeof s.dsg_deviceid);
            string_copy_pad(s.dsg_group, group.c_str(), int(sizeof s.dsg_group));
            if (!done.insert(s.dsg_group).second) continue;  // named twice
            if (retry([&] { return isam_add(d_->signs, &s); }) <= 0) {
                refused = true;
                break;
            }
            ++added_here;
        }
        if (!refused)
            added += added_here;
        else if (added_here > 0)
            delete_memberships(d_->signs, device.rec.deviceid);
    }
    return added;
}

std::vector<std::string> ServerStore::visual_groups(const std::string& node) {
    const std::vector<ServerDevice> devices = devices_of(node);
    std::lock_guard<std::mutex> lock(d_->mutex);
    std::set<std::string> names;
    if (!d_->open_signs()) return {};
    for (const ServerDevice& device : devices)
        memberships_of(d_->signs, device.rec.deviceid, [&](const _signs& s) {
            const std::string group = field_text(s.dsg_group, sizeof s.dsg_group);
            if (!group.empty()) names.insert(group);
        });
    return {names.begin(), names.end()};
}

// ---- work queue ----

namespace {

// How many bytes of the record come before the zero bytes that end it (none
// of a record all zero), as the table engine stores it.
size_t packed_size(const _wtc& rec) {
    const size_t n = size_t(tg_record_stored_size(&rec, int(sizeof rec)));
    // One byte stored: the record is all zero when that byte is too (the
    // record as bytes, no field of it).
    unsigned char first = 0;
    std::memcpy(&first, &rec, 1);
    return n == 1 && first == 0 ? 0 : n;
}

// The record from its first `size` bytes, the rest zero.
void unpack_bytes(const char* from, size_t size, _wtc* out) {
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    std::memcpy(bytes, from, size);
    std::memset(bytes + size, 0, sizeof *out - size);
}

}  // namespace

PackedRecord::PackedRecord(const _wtc& rec) {
    bytes_.assign(reinterpret_cast<const char*>(&rec), packed_size(rec));
}

void PackedRecord::unpack(_wtc* out) const {
    unpack_bytes(bytes_.data(), bytes_.size(), out);
}

void ServerRecordCopies::keep(long recno, const _wtc& rec) {
    const size_t n = packed_size(rec);
    static_assert(sizeof(_wtc) <= kBlock);
    // In record-number order, as queued_since reads them; a number out of
    // that order is not kept (its delivery reads the file).
    if (!entries_.empty() && entries_.back().recno >= recno) return;
    if (in_use_ == 0 || used_ + n > kBlock) {
        if (in_use_ == blocks_.size())
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
        ++in_use_;
        used_ = 0;
    }
    std::memcpy(blocks_[in_use_ - 1].get() + used_, &rec, n);
    entries_.push_back({recno, uint32_t(in_use_ - 1), uint32_t(used_), uint32_t(n)});
    used_ += n;
}

void ServerRecordCopies::clear() {
    entries_.clear();
    in_use_ = 0;
    used_ = 0;
    if (blocks_.size() > kKeptBlocks) blocks_.resize(kKeptBlocks);
}

bool ServerRecordCopies::unpack(long recno, _wtc* out) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), recno,
                                     [](const Entry& x, long r) { return x.recno < r; });
    if (it == entries_.end() || it->recno != recno) return false;
    unpack_bytes(blocks_[it->block].get() + it->at, it->size, out);
    return true;
}

void server_stamp_queued(_wtc& rec) {
    if (!rec.dwc_dtsec[0] || rec.dwc_dtsec[0] == ' ') datetime_now_dtsec(rec.dwc_dtsec);
}

long ServerStore::queue(_wtc rec) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    server_stamp_queued(rec);
    const int r = retry([&] { return isam_add(d_->wtc, &rec); });
    return r > 0 ? r : 0;
}

namespace {

// A process-id field that names no process: empty or blanks.
bool names_none(const char* field, size_t width) {
    for (size_t i = 0; i < width && field[i]; ++i)
        if (field[i] != ' ') return false;
    return true;
}

// Whether the record names other process ids than `ids`.
bool names_others(const _wtc& rec, const ServerProcessIds& ids) {
    auto differs = [](const char* field, const char* want, size_t width) {
        return !names_none(field, width) && std::strncmp(field, want, width) != 0;
    };
    return differs(rec.dwc_pid, ids.pid, sizeof rec.dwc_pid) ||
           differs(rec.dwc_windows_pid, ids.windows_pid, sizeof rec.dwc_windows_pid);
}

}  // namespace

bool ServerStore::next_for(const std::string& node, const char* code, const std::set<long>& skip,
                           ServerQueued* out, const ServerProcessIds* ids, bool* more,
                           const ServerRecordCopies* copies, bool* failed) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    if (failed) *failed = false;
    _wtc* const want = d_->want.get();
    server_pad_name(want->dwc_node_name, node);
    std::memcpy(want->dwc_msg_destin, "BB", 3);
    const bool any = !code || !code[0] || (code[0] == ' ' && code[1] == ' ');
    d_->wtc_key0_for_move();
    // Key 0 leads with code, node and destination, then the process ids
    // (empty in a queued record), priority and time: the node's records in
    // the order they go out. Their numbers come from the index alone; only a
    // record that may be the one is read (each is two overflow pages): the
    // records in flight and the neighbour past the node's last are not.
    // The process ids do not choose: a node's banner process takes what is
    // addressed to "BB" on its node whoever queued it, as the library's own
    // find does; a request queued through command_wtc carries the device's
    // ids ("%10ld"), one from the operator none.
    std::vector<long>& numbers = d_->numbers;
    int n;
    for (;;) {
        n = retry([&] {
            return isam_find_numbers(d_->wtc, want, 3, numbers.data(), int(numbers.size()));
        });
        if (n <= int(numbers.size())) break;
        numbers.resize(size_t(n) + 64);
    }
    if (n < 0 && failed) *failed = true;
    if (n <= 0) return false;
    // The node's records beside the one found: those not in skip, less
    // the one found and any found gone.
    int others = 0;
    for (int i = 0; i < n; ++i) others += skip.count(numbers[size_t(i)]) == 0;
    // Read straight into the caller's record: nothing is copied twice.
    _wtc* const rec = &out->rec;
    for (int i = 0; i < n; ++i) {
        const long r = numbers[size_t(i)];
        if (skip.count(r)) continue;
        if (!copies || !copies->unpack(r, rec)) {
            ++d_->records_read;
            // Gone since the numbers were read (another program removed it);
            // a read that failed says nothing of the record.
            const int got = retry([&] { return isam_setcur(d_->wtc, r, rec); });
            if (got < 0) {
                if (failed) *failed = true;
                return false;
            }
            if (got != r) {
                --others;
                continue;
            }
        }
        if (!same(rec->res_id, want->res_id, 4) ||
            !same(rec->dwc_node_name, want->dwc_node_name, 16) ||
            !same(rec->dwc_msg_destin, want->dwc_msg_destin, 3))
            continue;
        if (!any && !same(rec->dwc_rec_type, code, 2)) continue;
        if (ids && names_others(*rec, *ids)) continue;
        out->recno = r;
        if (more) *more = others > 1;
        return true;
    }
    return false;
}

ServerStore::ReadScope::ReadScope(ServerStore& store) : store_(store) {
    std::lock_guard<std::mutex> lock(store_.d_->mutex);
    sqlite3* db = store_.d_->wtc ? isam_sqlite_connection() : nullptr;
    // Within a write of the table engine's own (isam_lockmode) there is
    // nothing to gather: its transaction holds the reads already.
    if (!db || !sqlite3_get_autocommit(db)) return;
    began_ = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
}

ServerStore::ReadScope::~ReadScope() {
    if (!began_) return;
    std::lock_guard<std::mutex> lock(store_.d_->mutex);
    sqlite3* db = isam_sqlite_connection();
    if (db && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

int ServerStore::queue_all(std::vector<_wtc>& recs, std::vector<long>* recnos) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    if (recnos) recnos->clear();
    if (retry([&] { return isam_lockmode(d_->wtc, ISAM_LOCK_TABLE); }) != 0) return 0;
    int stored = 0;
    for (_wtc& rec : recs) {
        server_stamp_queued(rec);
        const int r = isam_add(d_->wtc, &rec);
        if (r <= 0) break;
        if (recnos) recnos->push_back(r);
        ++stored;
    }
    if (isam_lockmode(d_->wtc, ISAM_UNLOCK_TABLE) == 0) return stored;
    if (recnos) recnos->clear();
    return 0;
}

long ServerStore::records_read() const {
    std::lock_guard<std::mutex> lock(d_->mutex);
    return d_->records_read;
}

bool ServerStore::queued_since(long after, std::vector<std::pair<long, std::string>>* out,
                               const std::function<bool(const std::string& node)>& whole,
                               ServerRecordCopies* copies, size_t most, long* last_read) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    // The engine keeps the work queue as the SQL table t_WTCISAM of (recno,
    // rec). The record numbers come from the table's own tree; of each
    // record only its head (destination and node name) is read, through a
    // blob handle, which reads the bytes asked for: an SQL expression on
    // the column would load the whole 6 kB record with its overflow pages,
    // and a fan-out to ten thousand nodes reads ten thousand of them here.
    // The statement, running, holds one read of the file for the records'
    // numbers and their heads alike.
    sqlite3_stmt* st = d_->prepared(
        &d_->queued_since, "SELECT recno FROM t_WTCISAM WHERE recno > ?1 ORDER BY recno");
    if (!st) return false;
    sqlite3_bind_int64(st, 1, after);
    constexpr size_t kDestin = offsetof(_wtc, dwc_msg_destin);
    constexpr size_t kNode = offsetof(_wtc, dwc_node_name);
    constexpr size_t kHead = kNode + 15;
    static_assert(kDestin + 2 <= kHead);
    sqlite3_blob* blob = nullptr;
    bool ok = true;
    int rc = SQLITE_DONE;
    size_t rows = 0;
    if (last_read) *last_read = after;
    while ((most == 0 || rows < most) && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++rows;
        const sqlite3_int64 recno = sqlite3_column_int64(st, 0);
        // A handle that failed to move is spent; the next one is opened anew.
        const int opened = blob ? sqlite3_blob_reopen(blob, recno)
                                : sqlite3_blob_open(d_->side, "main", "t_WTCISAM", "rec", recno,
                                                    0, &blob);
        if (opened != SQLITE_OK) {
            sqlite3_blob_close(blob);
            blob = nullptr;
            ok = false;
            break;
        }
        // A short record's missing bytes count as zero, as the engine has them.
        char head[kHead] = {};
        const int n = std::min(sqlite3_blob_bytes(blob), int(kHead));
        if (n > 0 && sqlite3_blob_read(blob, head, n, 0) != SQLITE_OK) {
            ok = false;
            break;
        }
        ++d_->records_read;
        if (last_read) *last_read = long(recno);
        if (head[kDestin] != 'B' || head[kDestin + 1] != 'B') continue;
        out->emplace_back(long(recno), field_text(head + kNode, 15));
        // A record about to go out (its node polls) is read whole now, its
        // first page still in hand: the delivery that follows in the same
        // round takes it from the copy instead of reading it again, through
        // the engine's connection, whose cache has none of its pages.
        if (!copies || !whole || !whole(out->back().second)) continue;
        _wtc* const rec = d_->found.get();
        const int size = std::min(sqlite3_blob_bytes(blob), int(sizeof *rec));
        std::memset(rec, 0, sizeof *rec);
        if (size > 0 && sqlite3_blob_read(blob, rec, size, 0) != SQLITE_OK) {
            ok = false;
            break;
        }
        copies->keep(long(recno), *rec);
    }
    sqlite3_blob_close(blob);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // A read stopped at `most` ended as it should.
    return ok && (rc == SQLITE_DONE || (most > 0 && rows == most && rc == SQLITE_ROW));
}

std::vector<ServerQueued> ServerStore::queue_list(const char* code) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    std::vector<ServerQueued> out;
    auto rec = std::make_unique<_wtc>();
    d_->wtc_key0_for_move();
    for (int r = retry([&] { return isam_start(d_->wtc, rec.get()); }); r > 0;
         r = retry([&] { return isam_next(d_->wtc, rec.get()); }))
        if (!code || std::strncmp(rec->dwc_rec_type, code, 2) == 0) out.push_back({r, *rec});
    return out;
}

int ServerStore::remove_queued_for(const std::string& node) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    char padded[16];
    server_pad_name(padded, node);
    // Found first, removed after: a removal moves the table's position.
    std::vector<long> found;
    auto rec = std::make_unique<_wtc>();
    d_->wtc_key0_for_move();
    int r = retry([&] { return isam_start(d_->wtc, rec.get()); });
    for (; r > 0; r = retry([&] { return isam_next(d_->wtc, rec.get()); }))
        if (same(rec->dwc_node_name, padded, 16)) found.push_back(r);
    if (r < 0) return -1;
    int removed = 0;
    for (long recno : found) {
        // One the server took meanwhile (a node's read) is gone already.
        if (retry([&] { return isam_setcur(d_->wtc, recno, rec.get()); }) != recno) continue;
        if (!same(rec->dwc_node_name, padded, 16)) continue;
        // One that stays would reach the node when it is added again.
        if (retry([&] { return isam_delete(d_->wtc); }) < 0) return -1;
        ++removed;
    }
    return removed;
}

bool ServerStore::syspa(_syspa* out) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    _syspa s{};
    isam_select(d_->syspa, 0);
    if (retry([&] { return isam_start(d_->syspa, &s); }) <= 0) return false;
    *out = s;
    return true;
}

bool ServerStore::set_syspa(const _syspa& record) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    _syspa current{};
    isam_select(d_->syspa, 0);
    if (retry([&] { return isam_start(d_->syspa, &current); }) <= 0) return false;
    _syspa copy = record;
    return retry([&] { return isam_write(d_->syspa, &copy); }) > 0;
}

int ServerStore::table_call(int database, int command, int key, long record_number,
                            unsigned char* record, long* pos) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    isam_table* t = d_->table(database);
    if (!t || !record) return -1;
    const int selected = isam_select(t, key);
    if (t == d_->wtc) d_->wtc_key = selected < 0 ? -1 : key;
    if (selected < 0) return -1;
    // Moves continue from the session's own position.
    auto reposition = [&] {
        if (*pos <= 0) return;
        std::vector<unsigned char> scratch(8192);
        retry([&] { return isam_setcur(t, *pos, scratch.data()); });
    };
    int r = 0;
    switch (command) {
        case KCMD_READ: r = retry([&] { return isam_read(t, record); }); break;
        case KCMD_FIND:
        case KCMD_FINDR:
        case KCMD_FINDV: r = retry([&] { return isam_find(t, record); }); break;
        case KCMD_STAR:
        case KCMD_STARR: r = retry([&] { return isam_start(t, record); }); break;
        case KCMD_END: r = retry([&] { return isam_end(t, record); }); break;
        case KCMD_NEXT:
        case KCMD_NEXTR:
            reposition();
            r = retry([&] { return isam_next(t, record); });
            break;
        case KCMD_PREV:
            reposition();
            r = retry([&] { return isam_prev(t, record); });
            break;
        case KCMD_SETC: r = retry([&] { return isam_setcur(t, record_number, record); }); break;
        case KCMD_POS: return *pos > 0 ? 1 : 0;
        case KCMD_GETC: return int(*pos);
        default: return 0;
    }
    if (r > 0) *pos = r;
    return r;
}

// ---- sessions ----

namespace {

// Whether a row's server still runs: the rows of a server that died without
// cleaning up are not connections.
bool row_server_runs(pid_t server) {
    return server > 0 && !(kill(server, 0) != 0 && errno == ESRCH);
}

}  // namespace

std::string ServerStore::reached_address(const std::string& node) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    std::string out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(d_->side,
                           "SELECT reached, server_pid FROM tg_sessions WHERE node=?1 AND"
                           " reached<>'' ORDER BY since DESC, session DESC",
                           -1, &st, nullptr) != SQLITE_OK)
        return out;
    sqlite3_bind_text(st, 1, node.c_str(), -1, SQLITE_TRANSIENT);
    while (out.empty() && sqlite3_step(st) == SQLITE_ROW) {
        if (!row_server_runs(pid_t(sqlite3_column_int64(st, 1)))) continue;
        if (const unsigned char* t = sqlite3_column_text(st, 0))
            out = reinterpret_cast<const char*>(t);
    }
    sqlite3_finalize(st);
    return out;
}

void ServerStore::sessions_clear(long server_pid) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->side_exec(server_pid > 0 ? ("DELETE FROM tg_sessions WHERE server_pid=" +
                                    std::to_string(server_pid))
                                       .c_str()
                                 : "DELETE FROM tg_sessions");
}

std::vector<ServerSessionRow> ServerStore::sessions() {
    std::lock_guard<std::mutex> lock(d_->mutex);
    std::vector<ServerSessionRow> out;
    sqlite3_stmt* st = d_->prepare_read(
        "SELECT session, server_pid, node, ip, user, since FROM tg_sessions"
        " ORDER BY node, session");
    if (!st) return out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const pid_t server = pid_t(sqlite3_column_int64(st, 1));
        if (!row_server_runs(server)) continue;
        ServerSessionRow r;
        r.session = long(sqlite3_column_int64(st, 0));
        r.pid = server;
        r.node = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        r.ip = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
        r.user = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
        r.since = long(sqlite3_column_int64(st, 5));
        out.push_back(std::move(r));
    }
    d_->read_ended(rc);
    sqlite3_finalize(st);
    return out;
}

// ---- serve's hold on the file ----

DatabaseFault ServerStore::take_over(const ServeHolder& holder) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    if (!d_->side) return DatabaseFault::cannot_open;
    sqlite3_stmt* st = nullptr;
    bool ok = d_->side_exec("BEGIN IMMEDIATE") &&
              d_->side_exec("CREATE TABLE IF NOT EXISTS tg_serve(pid INTEGER, db TEXT, "
                            "lock_file TEXT, since INTEGER)") &&
              d_->side_exec("DELETE FROM tg_serve") && d_->side_exec("DELETE FROM tg_sessions");
    if (ok) {
        ok = sqlite3_prepare_v2(d_->side,
                                "INSERT INTO tg_serve(pid, db, lock_file, since) "
                                "VALUES(?1, ?2, ?3, ?4)",
                                -1, &st, nullptr) == SQLITE_OK;
        if (!ok) d_->fault = database_fault_of_sqlite(sqlite3_errcode(d_->side), d_->side);
    }
    if (ok) {
        sqlite3_bind_int64(st, 1, holder.pid);
        sqlite3_bind_text(st, 2, holder.db.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, holder.lock_file.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 4, int64_t(platform::clock_time()));
        ok = d_->side_step_all(st);
    }
    sqlite3_finalize(st);
    if (ok && d_->side_exec("COMMIT")) {
        // The row into the file's own bytes: a refused serve, or a command
        // under another name of the file, reads it there (never the log,
        // which lies beside the name serve uses). A reader of an older state
        // holds the copy back: tried again for a while, then left to the
        // log's later copies.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        for (;;) {
            int log = 0, copied = 0;
            const int rc = sqlite3_wal_checkpoint_v2(d_->side, nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                     &log, &copied);
            if ((rc == SQLITE_OK && copied >= log) || std::chrono::steady_clock::now() >= until)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return DatabaseFault::none;
    }
    const DatabaseFault fault = d_->fault == DatabaseFault::none ? DatabaseFault::io : d_->fault;
    if (!sqlite3_get_autocommit(d_->side))
        sqlite3_exec(d_->side, "ROLLBACK", nullptr, nullptr, nullptr);
    d_->fault = DatabaseFault::none;
    return fault;
}

// ---- the devices a launch reached ----

// The instance's notes anew, in one commit: its earlier ones go, each row is
// bound by `bind` (the instance is ?1 of both clear and add, and of the
// row's values), and only the newest kNotedLaunches instances' notes stay.
bool ServerStore::Impl::note_rows(const NoteTable& t, long instance,
                                  const std::function<void(sqlite3_stmt*)>& bind_clear, size_t rows,
                                  const std::function<void(sqlite3_stmt*, size_t)>& bind_add) {
    if (!side || !side_exec(t.make) || !side_exec("BEGIN IMMEDIATE")) return false;
    sqlite3_stmt* clear = nullptr;
    sqlite3_stmt* add = nullptr;
    sqlite3_stmt* old = nullptr;
    bool ok = sqlite3_prepare_v2(side, t.clear, -1, &clear, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(side, t.add, -1, &add, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(side, t.prune, -1, &old, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_int64(clear, 1, instance);
        bind_clear(clear);
        ok = side_step_all(clear);
    }
    for (size_t i = 0; ok && i < rows; ++i) {
        sqlite3_bind_int64(add, 1, instance);
        bind_add(add, i);
        ok = side_step_all(add);
    }
    if (ok) {
        // Only the newest instances' notes stay: a command reads its own
        // within moments of the engine's note.
        sqlite3_bind_int(old, 1, kNotedLaunches);
        ok = side_step_all(old);
    }
    for (sqlite3_stmt* st : {clear, add, old}) sqlite3_finalize(st);
    if (ok && side_exec("COMMIT")) return true;
    side_exec("ROLLBACK");
    return false;
}

// The notes' table is made by the first note: a file no engine launched on
// holds none, and a look finds no notes in it.
bool ServerStore::note_reached(long instance, const std::vector<long>& devices) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    static constexpr NoteTable kReached = {
        "CREATE TABLE IF NOT EXISTS tg_reached(instance INTEGER NOT NULL, device INTEGER NOT "
        "NULL)",
        "DELETE FROM tg_reached WHERE instance=?1",
        "INSERT INTO tg_reached(instance, device) VALUES(?1, ?2)",
        "DELETE FROM tg_reached WHERE instance NOT IN (SELECT DISTINCT instance FROM tg_reached "
        "ORDER BY instance DESC LIMIT ?1)"};
    return d_->note_rows(
        kReached, instance, [](sqlite3_stmt*) {}, devices.size(),
        [&](sqlite3_stmt* add, size_t i) { sqlite3_bind_int64(add, 2, devices[i]); });
}

std::vector<long> ServerStore::reached_devices(long instance) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    std::vector<long> out;
    sqlite3_stmt* st = nullptr;
    if (!d_->side || sqlite3_prepare_v2(d_->side,
                                        "SELECT device FROM tg_reached WHERE instance=?1 "
                                        "ORDER BY device",
                                        -1, &st, nullptr) != SQLITE_OK)
        return out;
    sqlite3_bind_int64(st, 1, instance);
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(long(sqlite3_column_int64(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// ---- what the engine queued for the nodes ----

// A request noted with nothing queued still has its row (record 0): the
// command that waits for the note can tell it from a request not yet done.
bool ServerStore::note_deliveries(long instance, const char* code,
                                  const std::vector<ServerDelivery>& deliveries) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    static constexpr NoteTable kDeliveries = {
        "CREATE TABLE IF NOT EXISTS tg_deliveries(instance INTEGER NOT NULL, code TEXT NOT NULL, "
        "record INTEGER NOT NULL, node TEXT NOT NULL, device INTEGER NOT NULL); CREATE INDEX IF "
        "NOT EXISTS tg_deliveries_instance ON tg_deliveries(instance, code)",
        "DELETE FROM tg_deliveries WHERE instance=?1 AND code=?2",
        "INSERT INTO tg_deliveries(instance, code, record, node, device) VALUES(?1, ?2, ?3, ?4, "
        "?5)",
        "DELETE FROM tg_deliveries WHERE instance NOT IN (SELECT DISTINCT instance FROM "
        "tg_deliveries ORDER BY instance DESC LIMIT ?1)"};
    std::vector<ServerDelivery> rows = deliveries;
    rows.insert(rows.begin(), ServerDelivery{});  // the note that the request is done
    return d_->note_rows(
        kDeliveries, instance,
        [&](sqlite3_stmt* clear) { sqlite3_bind_text(clear, 2, code, -1, SQLITE_TRANSIENT); },
        rows.size(),
        [&](sqlite3_stmt* add, size_t i) {
            sqlite3_bind_text(add, 2, code, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(add, 3, rows[i].record);
            sqlite3_bind_text(add, 4, rows[i].node.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(add, 5, rows[i].device);
        });
}

bool ServerStore::deliveries(long instance, const char* code, std::vector<ServerDelivery>* out) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    out->clear();
    sqlite3_stmt* st = nullptr;
    if (!d_->side || sqlite3_prepare_v2(d_->side,
                                        "SELECT record, node, device FROM tg_deliveries WHERE "
                                        "instance=?1 AND code=?2 ORDER BY record",
                                        -1, &st, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_int64(st, 1, instance);
    sqlite3_bind_text(st, 2, code, -1, SQLITE_TRANSIENT);
    bool noted = false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ServerDelivery d;
        d.record = long(sqlite3_column_int64(st, 0));
        const unsigned char* node = sqlite3_column_text(st, 1);
        d.node = node ? reinterpret_cast<const char*>(node) : "";
        d.device = long(sqlite3_column_int64(st, 2));
        if (d.record == 0)
            noted = true;
        else
            out->push_back(std::move(d));
    }
    sqlite3_finalize(st);
    return noted && rc == SQLITE_DONE;
}

bool ServerStore::still_queued(const std::vector<long>& records, std::set<long>* out) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    out->clear();
    sqlite3_stmt* st = nullptr;
    if (!d_->side || sqlite3_prepare_v2(d_->side, "SELECT 1 FROM t_WTCISAM WHERE recno=?1", -1, &st,
                                        nullptr) != SQLITE_OK)
        return false;
    bool ok = true;
    // One read for all: a record taken between two looks of separate reads
    // could not be told from one never there.
    d_->side_exec("BEGIN");
    for (long r : records) {
        sqlite3_bind_int64(st, 1, r);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            out->insert(r);
        else if (rc != SQLITE_DONE)
            ok = false;
        sqlite3_reset(st);
    }
    d_->side_exec("COMMIT");
    sqlite3_finalize(st);
    return ok;
}
