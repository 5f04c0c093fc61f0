// The guard's file layer (see guarded_writes.h): a layer over the system's
// whose database files check the identity mark before each write, truncate
// and size hint; everything else passes through to the file beneath.
#include "server/guarded_writes.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

// The layer's own file control: sets the mark (a DatabaseIdentityMark*).
// Far above SQLite's own numbers.
constexpr int kSetMarkOp = 0x54470001;

struct File {
    sqlite3_file base;
    sqlite3_file* real;     // the file beneath, allocated at the open
    bool database;          // the main database file (not its log)
    std::string mark;       // empty: no check
    long long mark_offset;
    int page_size;
};

File* of(sqlite3_file* f) {
    return reinterpret_cast<File*>(f);
}
sqlite3_file* real(sqlite3_file* f) {
    return of(f)->real;
}
// The layer beneath: the default one, whatever it is when asked.
sqlite3_vfs* beneath() {
    return sqlite3_vfs_find(nullptr);
}

// Whether the file's bytes hold the mark at its place now (a file cut short
// holds zeros there; a page that cannot be read holds no mark).
bool mark_there(File* file) {
    if (!file->database || file->mark.empty()) return true;
    std::string page(size_t(file->page_size), '\0');
    const int rc = file->real->pMethods->xRead(file->real, page.data(), file->page_size,
                                               file->mark_offset);
    const bool there = (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ) &&
                       page.find(file->mark) != std::string::npos;
    return there;
}

sqlite3_io_methods g_io{};
sqlite3_vfs g_vfs{};

void build() {
    g_io.iVersion = 3;
    g_io.xClose = [](sqlite3_file* f) {
        const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
        sqlite3_free(real(f));
        of(f)->mark.~basic_string();
        f->pMethods = nullptr;
        return rc;
    };
    g_io.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
        return real(f)->pMethods->xRead(real(f), b, n, at);
    };
    g_io.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
        if (!mark_there(of(f))) return SQLITE_IOERR_WRITE;
        return real(f)->pMethods->xWrite(real(f), b, n, at);
    };
    g_io.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        if (!mark_there(of(f))) return SQLITE_IOERR_TRUNCATE;
        return real(f)->pMethods->xTruncate(real(f), size);
    };
    g_io.xSync = [](sqlite3_file* f, int flags) {
        return real(f)->pMethods->xSync(real(f), flags);
    };
    g_io.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        return real(f)->pMethods->xFileSize(real(f), size);
    };
    g_io.xLock = [](sqlite3_file* f, int level) {
        return real(f)->pMethods->xLock(real(f), level);
    };
    g_io.xUnlock = [](sqlite3_file* f, int level) {
        return real(f)->pMethods->xUnlock(real(f), level);
    };
    g_io.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return real(f)->pMethods->xCheckReservedLock(real(f), out);
    };
    g_io.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        File* file = of(f);
        if (op == kSetMarkOp) {
            const auto* mark = static_cast<const DatabaseIdentityMark*>(arg);
            const bool checks = file->database && mark->seen && !mark->text.empty() &&
                                mark->offset >= 0 && mark->page_size > 0;
            file->mark = checks ? mark->text : std::string();
            file->mark_offset = mark->offset;
            file->page_size = mark->page_size;
            return SQLITE_OK;
        }
        // A size hint lengthens the file before a copy: a write too. A hint
        // not taken costs nothing but the copy's own lengthening.
        if (op == SQLITE_FCNTL_SIZE_HINT && !mark_there(file)) return SQLITE_OK;
        return real(f)->pMethods->xFileControl(real(f), op, arg);
    };
    g_io.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
    g_io.xDeviceCharacteristics = [](sqlite3_file* f) {
        return real(f)->pMethods->xDeviceCharacteristics(real(f));
    };
    g_io.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
    };
    g_io.xShmLock = [](sqlite3_file* f, int at, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), at, n, flags);
    };
    g_io.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
    g_io.xShmUnmap = [](sqlite3_file* f, int remove) {
        return real(f)->pMethods->xShmUnmap(real(f), remove);
    };
    g_io.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
        return real(f)->pMethods->xFetch(real(f), at, n, out);
    };
    g_io.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
        return real(f)->pMethods->xUnfetch(real(f), at, p);
    };

    g_vfs = *beneath();
    g_vfs.iVersion = 2;
    g_vfs.zName = "tg_guarded_writes";
    g_vfs.szOsFile = int(sizeof(File));
    g_vfs.pNext = nullptr;
    g_vfs.pAppData = nullptr;
    g_vfs.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
        sqlite3_vfs* under = beneath();
        File* file = of(f);
        file->base.pMethods = nullptr;
        file->real = static_cast<sqlite3_file*>(sqlite3_malloc(under->szOsFile));
        if (!file->real) return SQLITE_NOMEM;
        std::memset(file->real, 0, size_t(under->szOsFile));
        new (&file->mark) std::string();
        file->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        file->mark_offset = -1;
        file->page_size = 0;
        const int rc = under->xOpen(under, name, file->real, flags, out);
        // A file whose open failed is closed by SQLite only when it has
        // methods: ours, which free what lies beneath.
        file->base.pMethods = &g_io;
        if (rc != SQLITE_OK && !file->real->pMethods) {
            sqlite3_free(file->real);
            file->mark.~basic_string();
            file->base.pMethods = nullptr;
        }
        return rc;
    };
    g_vfs.xDelete = [](sqlite3_vfs*, const char* name, int sync) {
        return beneath()->xDelete(beneath(), name, sync);
    };
    g_vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
        return beneath()->xAccess(beneath(), name, flags, out);
    };
    g_vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
        return beneath()->xFullPathname(beneath(), name, n, out);
    };
    g_vfs.xRandomness = [](sqlite3_vfs*, int n, char* out) {
        return beneath()->xRandomness(beneath(), n, out);
    };
    g_vfs.xSleep = [](sqlite3_vfs*, int us) { return beneath()->xSleep(beneath(), us); };
    g_vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) {
        return beneath()->xCurrentTimeInt64(beneath(), out);
    };
    // No loadable extensions, and no system calls swapped, through here.
    g_vfs.xDlOpen = nullptr;
    g_vfs.xDlError = nullptr;
    g_vfs.xDlSym = nullptr;
    g_vfs.xDlClose = nullptr;
    g_vfs.xSetSystemCall = nullptr;
    g_vfs.xGetSystemCall = nullptr;
    g_vfs.xNextSystemCall = nullptr;
}

}  // namespace

const char* guarded_writes_layer() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        build();
        sqlite3_vfs_register(&g_vfs, 0);
    });
    return g_vfs.zName;
}

bool guarded_writes_set_mark(sqlite3* db, const DatabaseIdentityMark& mark) {
    sqlite3_vfs* vfs = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK ||
        vfs != &g_vfs)
        return false;
    return sqlite3_file_control(db, "main", kSetMarkOp, const_cast<DatabaseIdentityMark*>(&mark)) ==
           SQLITE_OK;
}
