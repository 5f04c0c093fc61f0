// The fault layer under SQLite (see disk_faults.h).
//
// Each file the layer opens is the system layer's file behind a small head
// of ours: the head's methods pass every call on to the file behind it, but
// a write, and the growth of the shared-memory file, while the disk is full,
// a write to a database file while such writes are held, and a read that is
// to fail. The layer's own
// calls pass on to the
// system layer with that layer as their first argument.
#include "tests/support/disk_faults.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>

namespace testsupport {

namespace {

std::atomic<bool> g_full{false};
std::atomic<long> g_writes_before_full{-1};  // the countdown of set_full_after; -1: none
std::atomic<bool> g_read_only{false};
std::atomic<long> g_refused{0};
std::atomic<long> g_reads_before_failure{-1};  // the countdown of set_read_fails_after
std::atomic<long> g_failing_thread{0};         // see set_reads_failing_on
std::atomic<long> g_failed_reads{0};
std::mutex g_hold_mutex;
std::condition_variable g_hold_ended;
bool g_hold = false;  // under g_hold_mutex
int g_held = 0;       // writes waiting, under g_hold_mutex
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_layer{};

struct FaultFile {
    sqlite3_file head;   // the methods below
    sqlite3_file* file;  // the system layer's file, right behind the head
    const char* name;    // a database file's name (SQLite keeps it until the
                         // close); null for its log, a journal or another file
};

// The system's error number of the layer's last refusal on this thread,
// which SQLite asks for when a call fails with an I/O error; 0 when the
// system layer's own is asked for.
thread_local int t_refusal_errno = 0;

sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<FaultFile*>(f)->file;
}

int f_close(sqlite3_file* f) {
    return real(f)->pMethods->xClose(real(f));
}
int f_read(sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
    const long thread = g_failing_thread;
    if ((g_reads_before_failure >= 0 && g_reads_before_failure-- == 0) ||
        (thread != 0 && long(gettid()) == thread)) {
        ++g_failed_reads;
        t_refusal_errno = EIO;
        return SQLITE_IOERR_READ;
    }
    return real(f)->pMethods->xRead(real(f), out, n, at);
}
int f_write(sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
    if (reinterpret_cast<FaultFile*>(f)->name) {
        std::unique_lock<std::mutex> lock(g_hold_mutex);
        if (g_hold) {
            ++g_held;
            g_hold_ended.wait(lock, [] { return !g_hold; });
            --g_held;
        }
    }
    if (g_writes_before_full >= 0 && g_writes_before_full-- == 0) g_full = true;
    if (g_full) {
        ++g_refused;
        return SQLITE_FULL;
    }
    return real(f)->pMethods->xWrite(real(f), in, n, at);
}
int f_truncate(sqlite3_file* f, sqlite3_int64 size) {
    return real(f)->pMethods->xTruncate(real(f), size);
}
int f_sync(sqlite3_file* f, int flags) {
    return real(f)->pMethods->xSync(real(f), flags);
}
int f_size(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int f_lock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
int f_unlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
int f_check_lock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int f_control(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int f_sector(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int f_traits(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int f_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    // The shared-memory file grows by a write to each new page: on a full
    // disk that fails, and SQLite reports an I/O error (SQLITE_IOERR_SHMSIZE)
    // whose cause the system tells (ENOSPC).
    const char* name = reinterpret_cast<FaultFile*>(f)->name;
    struct stat st {};
    if (g_full && extend && name &&
        (stat((std::string(name) + "-shm").c_str(), &st) != 0 ||
         st.st_size < (long long)(region + 1) * size)) {
        ++g_refused;
        t_refusal_errno = ENOSPC;
        return SQLITE_IOERR_SHMSIZE;
    }
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int f_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void f_shm_barrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int f_shm_unmap(sqlite3_file* f, int remove) {
    return real(f)->pMethods->xShmUnmap(real(f), remove);
}
int f_fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
    return real(f)->pMethods->xFetch(real(f), at, n, out);
}
int f_unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), at, p);
}

const sqlite3_io_methods kMethods = {
    3,          f_close,       f_read,       f_write,   f_truncate, f_sync,   f_size,
    f_lock,     f_unlock,      f_check_lock, f_control, f_sector,   f_traits, f_shm_map,
    f_shm_lock, f_shm_barrier, f_shm_unmap,  f_fetch,   f_unfetch,
};

int v_open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
    auto* f = reinterpret_cast<FaultFile*>(file);
    f->head.pMethods = nullptr;
    f->file = reinterpret_cast<sqlite3_file*>(f + 1);
    f->name = (flags & SQLITE_OPEN_MAIN_DB) ? name : nullptr;
    if (g_read_only && (flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READWRITE))
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    const int rc = g_real->xOpen(g_real, name, f->file, flags, out_flags);
    // The head has methods only over a file that opened (SQLite closes only those).
    if (rc == SQLITE_OK && f->file->pMethods) f->head.pMethods = &kMethods;
    return rc;
}
int v_delete(sqlite3_vfs*, const char* name, int sync) {
    return g_real->xDelete(g_real, name, sync);
}
int v_access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_real->xAccess(g_real, name, flags, out);
}
int v_full_path(sqlite3_vfs*, const char* name, int n, char* out) {
    return g_real->xFullPathname(g_real, name, n, out);
}
void* v_dl_open(sqlite3_vfs*, const char* name) {
    return g_real->xDlOpen(g_real, name);
}
void v_dl_error(sqlite3_vfs*, int n, char* out) {
    g_real->xDlError(g_real, n, out);
}
void (*v_dl_sym(sqlite3_vfs*, void* lib, const char* name))(void) {
    return g_real->xDlSym(g_real, lib, name);
}
void v_dl_close(sqlite3_vfs*, void* lib) {
    g_real->xDlClose(g_real, lib);
}
int v_random(sqlite3_vfs*, int n, char* out) {
    return g_real->xRandomness(g_real, n, out);
}
int v_sleep(sqlite3_vfs*, int us) {
    return g_real->xSleep(g_real, us);
}
int v_time(sqlite3_vfs*, double* out) {
    return g_real->xCurrentTime(g_real, out);
}
int v_last_error(sqlite3_vfs*, int n, char* out) {
    if (const int refusal = t_refusal_errno) {
        t_refusal_errno = 0;
        return refusal;
    }
    return g_real->xGetLastError(g_real, n, out);
}
int v_time64(sqlite3_vfs*, sqlite3_int64* out) {
    return g_real->xCurrentTimeInt64(g_real, out);
}

}  // namespace

void DiskFaults::install() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        g_real = sqlite3_vfs_find(nullptr);
        g_layer.iVersion = 2;
        g_layer.szOsFile = int(sizeof(FaultFile)) + g_real->szOsFile;
        g_layer.mxPathname = g_real->mxPathname;
        g_layer.zName = "tg_disk_faults";
        g_layer.xOpen = v_open;
        g_layer.xDelete = v_delete;
        g_layer.xAccess = v_access;
        g_layer.xFullPathname = v_full_path;
        g_layer.xDlOpen = v_dl_open;
        g_layer.xDlError = v_dl_error;
        g_layer.xDlSym = v_dl_sym;
        g_layer.xDlClose = v_dl_close;
        g_layer.xRandomness = v_random;
        g_layer.xSleep = v_sleep;
        g_layer.xCurrentTime = v_time;
        g_layer.xGetLastError = v_last_error;
        g_layer.xCurrentTimeInt64 = v_time64;
        sqlite3_vfs_register(&g_layer, 1);
    });
}

void DiskFaults::set_full(bool full) {
    g_writes_before_full = -1;
    g_full = full;
}

void DiskFaults::set_full_after(long writes) {
    g_full = false;
    g_writes_before_full = writes;
}

void DiskFaults::set_read_only(bool read_only) {
    g_read_only = read_only;
}

void DiskFaults::set_database_writes_held(bool held) {
    {
        std::lock_guard<std::mutex> lock(g_hold_mutex);
        g_hold = held;
    }
    g_hold_ended.notify_all();
}

int DiskFaults::held_database_writes() {
    std::lock_guard<std::mutex> lock(g_hold_mutex);
    return g_held;
}

long DiskFaults::refused_writes() {
    return g_refused;
}

void DiskFaults::set_read_fails_after(long reads) {
    g_reads_before_failure = reads;
}

void DiskFaults::set_reads_failing_on(long thread) {
    g_failing_thread = thread;
}

long DiskFaults::failed_reads() {
    return g_failed_reads;
}

}  // namespace testsupport
