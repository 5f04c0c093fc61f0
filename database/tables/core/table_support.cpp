// Services shared by every table module (see table_support.h): the database
// names, error reports, failed-call notes and the lock-retry discipline of
// the local engine.
//
// Rule: a retry pauses through the pause that tests may replace, and the
// retry count lives here, not in the modules.
#include "database/tables/core/table_support.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "database/isam/isam.h"
#include "foundation/banner_waits.h"
#include "foundation/company.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/sockets.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "foundation/text.h"
#include "platform/clock.h"

const char* const tio_database_names[] = {
    "NONE", "BARC", "FARC", "CONN", "TGNC", "SYSP", "PVAR", "STAF", "BANN", "HARD", "BVAR", "DATE",
    "_WTC", "SESS", "INPT", "HIST", "CLAS", "STAT", "SIGN", "CUST", "STST", "VOIC", "DIST", "LIST",
    "FIFO", "FORW", "GSCH", "EVNT", "ARCH", "GRAF", "SORT", "LINK", "THRD", "DUPL", "SONI", nullptr,
};

const char* const tio_command_names[] = {
    "ADD", "READ", "WRIT",  "DELT",  "SEL",   "STAR",  "GETC", "SETC", "FIND", "PREV",   "NEXT",
    "POS", "ADDR", "FINDR", "FINDV", "NEXTR", "STARR", "LOG",  "END",  "LOCK", "UNLOCK", nullptr,
};

char db_system_code[4] = "";
int db_failing_table = 0;
int db_engine_error = 0;

namespace {
// Counted from every thread that reads a table (some outside the database
// lock): atomic.
std::atomic<long> g_read_failures{0};
}

long db_read_failures() {
    return g_read_failures;
}

void db_count_read_failure() {
    ++g_read_failures;
}

namespace {

int64_t g_retry_stamp = 0;
int g_retry_count = 0;
void (*g_pause)(int) = nullptr;

const char* database_name(int database) {
    if (database < 0 || database > TIO_DATABASE_MAX) return "";
    return tio_database_names[database];
}

int32_t get32(const unsigned char* p) {
    return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}

void put32(unsigned char* p, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    p[0] = u & 0xff;
    p[1] = (u >> 8) & 0xff;
    p[2] = (u >> 16) & 0xff;
    p[3] = (u >> 24) & 0xff;
}

// Waits ms on the clock seam: a real sleep with the machine's clock. A fake
// clock moves only when its test moves it, so there the pause returns at once
// (the retry bound still ends the repeats; tests that need the time to pass
// install a pause that advances the fake clock).
void default_pause(int ms) {
    if (ms <= 0 || platform::clock_is_fake()) return;
    banner_sleep_ms(ms);  // a stop cuts it short
}

}  // namespace

void db_set_retry_pause(void (*pause)(int)) {
    g_pause = pause;
}

void db_retry_pause(int milliseconds) {
    if (g_pause)
        g_pause(milliseconds);
    else
        default_pause(milliseconds);
}

int db_error_report(int kind, int) {
    static const char* const kinds[] = {"", "DB_ERROR_MALLOC", "DB_ERROR_LOOKUP", "DB_FILE_HANDLE",
                                        "DB_ERROR_GETBUFF"};
    int saved_errno = errno;
    const char* text = (kind >= 1 && kind <= 4) ? kinds[kind] : "";
    log_printf(3, 4, nullptr, "Database Error %d, %s reported for %s, errno = %d.", db_engine_error,
               text, database_name(db_failing_table), saved_errno);
    errno = saved_errno;
    return 1;
}

int db_open_trace(int, const char*) {
    return 1;
}

int db_failed_call_note(int database, int result, int engine_error, const char* caller) {
    if (result >= 0 || engine_error <= 0) return 0;
    char note[200];
    std::snprintf(note, sizeof note, "%s=%s %s error=%d glerror=%d", "_TELDREN_",
                  database_name(database), caller ? caller : "", result, engine_error);
    repair_note_submit(note);
    return 0;
}

void db_failed_change_log(int database, int result, int engine_error, const char* caller) {
    log_printf(3, 1, nullptr, "---> ERROR %s %s error=%d glerror=%d", caller ? caller : "",
               database_name(database), result, engine_error);
}

int64_t db_stamp_time() {
    g_retry_stamp = static_cast<int64_t>(platform::clock_time());
    g_retry_count = 0;
    return g_retry_stamp;
}

int db_retry_on_lock(isam_table* handle) {
    if (db_engine_error != ISAM_ERR_LOCKED && db_engine_error != ISAM_ERR_FILELOCKED) return 0;
    if (++g_retry_count > DB_LOCK_RETRY_LIMIT) {
        log_printf(3, 1, nullptr, "db_retry_on_lock() giving up after %d tries on %s, error=%d.",
                   DB_LOCK_RETRY_LIMIT, handle ? handle->name : "(opening)", db_engine_error);
        return 0;
    }
    if (!handle ||
        static_cast<int64_t>(platform::clock_time()) <= g_retry_stamp + DB_STALE_LOCK_SECONDS) {
        db_retry_pause(DB_LOCK_RETRY_PAUSE_MS);
        return 1;
    }
    // The lock has outlived any sane holder: clear the table's lock list.
    g_retry_stamp = static_cast<int64_t>(platform::clock_time());
    log_printf(3, 1, nullptr, "Unlocking stale lock in database %s.", handle->name);
    db_dump_locklist(handle->name);
    if (readheader(handle->header) != 0) {
        log_printf(3, 1, nullptr, "WARNING readheader() clearing locking list %s.", handle->name);
    } else {
        log_printf(3, 1, nullptr, "ERROR readheader() while unlocking stale lock in database %s.",
                   handle->name);
        db_retry_pause(101);
    }
    db_clear_locklist(handle->name);
    db_engine_error = 0;
    return 1;
}

int db_is_lock_error() {
    return db_engine_error == ISAM_ERR_LOCKED || db_engine_error == ISAM_ERR_FILELOCKED;
}

int db_simple_retry(int* tries) {
    if (!db_is_lock_error()) return 0;
    if (++*tries > DB_LOCK_RETRY_LIMIT) {
        log_printf(3, 1, nullptr, "db_simple_retry() giving up after %d tries, error=%d.",
                   DB_LOCK_RETRY_LIMIT, db_engine_error);
        return 0;
    }
    db_retry_pause(DB_LOCK_RETRY_PAUSE_MS);
    return 1;
}

static int table_lock_mode(isam_table* handle, int mode) {
    if (!handle) return -1;
    db_stamp_time();
    int result;
    int failures = 0;
    for (;;) {
        db_engine_error = 0;
        isam_errno = 0;
        result = isam_lockmode(handle, mode);
        db_engine_error = isam_errno;
        if (result < 0) {
            // A refused lock: repeat after a pause, a bounded number of times.
            if (++failures > DB_LOCK_RETRY_LIMIT) break;
            db_retry_pause(DB_LOCK_RETRY_PAUSE_MS);
            continue;
        }
        if (!db_retry_on_lock(handle)) break;
    }
    return result;
}

int db_isam_lock(isam_table* handle) {
    return table_lock_mode(handle, ISAM_LOCK_TABLE);
}

int db_isam_unlock(isam_table* handle) {
    if (!handle) return -1;
    int saved = db_engine_error;
    int result = table_lock_mode(handle, ISAM_UNLOCK_TABLE);
    db_engine_error = saved;
    return result;
}

int db_record_lock(isam_table*) {
    return 0;
}
int db_record_unlock(isam_table*) {
    return 0;
}

void db_dump_locklist(const char* name) {
    isam_table* t = isam_find_open_table(name);
    if (!t) return;
    int used = 0;
    for (int i = 0; i < 30; ++i) {
        int32_t recno = get32(t->header + 100 + 8 * i);
        int32_t pid = get32(t->header + 104 + 8 * i);
        if (recno > 0 || pid != 0) {
            std::printf("LockList[%02d] %s recno=%ld pid=%5d.\n", i, name, static_cast<long>(recno),
                        pid);
            ++used;
        }
    }
    if (!used) std::printf("no records locked for %s\n", name);
}

void db_clear_locklist(const char* name) {
    isam_table* t = isam_find_open_table(name);
    if (!t) return;
    static const int32_t words[5] = {0, 0, 1, 0, 0};
    for (int i = 0; i < 5; ++i) put32(t->header + 80 + 4 * i, words[i]);
    for (int i = 0; i < 30; ++i) {
        put32(t->header + 100 + 8 * i, 0);
        put32(t->header + 104 + 8 * i, 0);
    }
    if (isam_writeheader(t, get32(t->header + 20)) == 0)
        log_printf(3, 1, nullptr,
                   "ERROR db_clear_locklist() while unlocking stale lock in database %s.", name);
}
