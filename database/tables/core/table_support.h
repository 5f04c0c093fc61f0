// Services shared by every table module: the request vocabulary, the shared
// state, error reports, failed-call notes and the lock-retry discipline of
// the local engine.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The system code, the failing table, the engine error and
// the lock-retry count are process-wide plain globals without a lock; serve's
// loop thread uses only the request vocabulary.
#pragma once

#include <cstdint>

struct isam_table;

// Request vocabulary: database names (kdatabase 0..34) and command names
// (kcommand 0..20), each closed by a null entry.
extern const char* const tio_database_names[];
extern const char* const tio_command_names[];
constexpr int TIO_DATABASE_MAX = 34;

enum kcommand_number : int {
    KCMD_ADD = 0,
    KCMD_READ = 1,
    KCMD_WRIT = 2,
    KCMD_DELT = 3,
    KCMD_SEL = 4,
    KCMD_STAR = 5,
    KCMD_GETC = 6,
    KCMD_SETC = 7,
    KCMD_FIND = 8,
    KCMD_PREV = 9,
    KCMD_NEXT = 10,
    KCMD_POS = 11,
    KCMD_ADDR = 12,
    KCMD_FINDR = 13,
    KCMD_FINDV = 14,
    KCMD_NEXTR = 15,
    KCMD_STARR = 16,
    KCMD_LOG = 17,
    KCMD_END = 18,
    KCMD_LOCK = 19,
    KCMD_UNLOCK = 20,
};

// Shared state of all tables.
extern char db_system_code[4];  // current system code (3 characters and NUL)
extern int db_failing_table;    // database named by the next error report
extern int db_engine_error;     // engine error of the last engine call ("glerror")

// Reads of any table that failed (a find, a step, a setcur that met an
// error of the file, the engine or the link, lock retries spent), counted
// since the start of the process. A look-up answers 0 for such a read as for
// a record that is not there; code whose 0 would let something through (a
// rights test: "no such list, so no restriction") compares the count before
// and after it to tell the two apart.
long db_read_failures();
void db_count_read_failure();

// Watches the reads made while it lives: failed() says whether one of them
// (in any table, nested look-ups among them) failed.
class db_read_watch {
  public:
    db_read_watch() : start_(db_read_failures()) {}
    bool failed() const { return db_read_failures() != start_; }

  private:
    long start_;
};

// Error kinds of db_error_report.
constexpr int DB_ERROR_MALLOC = 1;
constexpr int DB_ERROR_LOOKUP = 2;
constexpr int DB_FILE_HANDLE = 3;
constexpr int DB_ERROR_GETBUFF = 4;

int db_error_report(int kind, int ignored);
int db_open_trace(int engine_error, const char* path);
int db_failed_call_note(int database, int result, int engine_error, const char* caller);
// Logs a change of a table (add, write, delete) that failed on the local
// path: "---> ERROR" with the caller's name ("db_staff_write()"), the table's
// name, the result and the engine error. Every failed change leaves this
// line, whether or not a note for the repair tool was made.
void db_failed_change_log(int database, int result, int engine_error, const char* caller);
int64_t db_stamp_time();
int db_retry_on_lock(isam_table* handle);
int db_is_lock_error();
int db_isam_lock(isam_table* handle);
int db_isam_unlock(isam_table* handle);
int db_record_lock(isam_table* handle);
int db_record_unlock(isam_table* handle);
void db_dump_locklist(const char* name);
void db_clear_locklist(const char* name);

// Lock retries are bounded: at most this many repeats of one engine call,
// each after a pause, so a table held by a dead or stuck process fails the
// call instead of hanging the engine. The stale-lock repair still runs once
// the first lock error is older than DB_STALE_LOCK_SECONDS.
constexpr int DB_LOCK_RETRY_LIMIT = 150;
constexpr int DB_LOCK_RETRY_PAUSE_MS = 100;
constexpr int DB_STALE_LOCK_SECONDS = 10;

// The simple retry test of the long-value, connection, management and
// personal-variable tables: 1 to repeat the call (a lock error, pause taken,
// within the bound), else 0. `tries` counts repeats of one call, from 0.
int db_simple_retry(int* tries);

// The pause between retries; the default waits on the clock seam, so a fake
// clock is honoured. Tests may install their own (null restores the default).
void db_set_retry_pause(void (*pause)(int milliseconds));
void db_retry_pause(int milliseconds);
