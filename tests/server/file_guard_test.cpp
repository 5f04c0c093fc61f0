// serve's guard of its database file beside a copy of the log into the file
// (a checkpoint) that stands still half-way: SQLite copies page 1, whose
// header holds the database's new page count, before the pages that
// lengthen the file, and a copier the machine pauses there (a loaded
// machine, a fan-out's log of many megabytes) must not have the guard judge
// the file cut short. Each connection of the suite that may write the file
// lengthens it before its copy's first page; the guard then finds nothing,
// and still finds a file really cut short.
//
// The copy is stood still by a file-system layer of the test's own (the
// held copy below), through which the connections under test open the file:
// it lets page 1 through and holds the copy's next write until the test lets
// it go (or holds the copy at its start, before any write). A file copied
// over the database while the guard's own copy stands still gets nothing of
// that copy. Nothing here waits on time: every wait is for the held copy,
// the guard's look or its verdict.
//
// Divisions: the held copy (the layer); what lies in the file (a fan-out, the
// file's length); the scene (the fixture, the guard's observer, the copiers
// of serve's connections); a file copied over while the guard copies; a
// token read beside a copy of its page; the guard of a file copied over
// while a reader holds its token back.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/isam/sqlite_text_key.h"
#include "database/records/wtc_record.h"
#include "server/database_file.h"
#include "server/file_guard.h"
#include "server/store.h"
#include "server/store_writer.h"
#include "tests/server/installed_database.h"
#include "tests/support/eventually.h"

namespace {

// ---- the held copy: a layer over the system's file layer ----

// Every file a connection opens while the layer is the default goes through
// it. Once armed, the next copy of a log into a database file (SQLite tells
// the file when a checkpoint's copy begins and ends) writes page 1 and
// stops at its next write until release; every other write goes through.
class HeldCopy {
  public:
    static HeldCopy& the() {
        static HeldCopy layer;
        return layer;
    }
    // Connections opened from now on go through the layer (it stays
    // registered; connections opened through it keep it to their close).
    void make_default() {
        if (!registered_) {
            inner_ = sqlite3_vfs_find(nullptr);
            build_vfs();
            registered_ = true;
        }
        ASSERT_EQ(sqlite3_vfs_register(&vfs_, 1), SQLITE_OK);
    }
    // Connections opened from now on use the system's layer again.
    void restore_default() {
        if (inner_) sqlite3_vfs_register(inner_, 1);
    }

    void arm() {
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = State::armed;
    }
    // The next copy of a log into a database file stands still at its very
    // start (the log synced, nothing of it written into the file yet) until
    // release.
    void arm_at_copy_start() {
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = State::armed_at_start;
    }
    bool holding() {
        std::lock_guard<std::mutex> lock(mutex_);
        return state_ == State::holding;
    }
    // The next read of the database file's page at `offset` returns the
    // serve token in it with `digits` in place of its own, as a read beside
    // a copy writing that page may (the page's old bytes in part, its new
    // ones in part). How many reads were torn so far.
    void tear_next_read(long long offset, std::string digits) {
        std::lock_guard<std::mutex> lock(mutex_);
        tear_at_ = offset;
        tear_digits_ = std::move(digits);
    }
    int torn() {
        std::lock_guard<std::mutex> lock(mutex_);
        return torn_;
    }
    // Lets the held copy go on (and disarms a copy never begun).
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = State::idle;
        changed_.notify_all();
    }

  private:
    enum class State { idle, armed, armed_at_start, holding };
    struct File {
        sqlite3_file base;
        sqlite3_file* real;  // the system layer's file, right after this one
        bool database;       // the main database file (not its log or index)
        bool copying;        // between a checkpoint's begin and end
    };

    static File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static sqlite3_file* real(sqlite3_file* f) { return of(f)->real; }

    void maybe_tear(char* bytes, int n, long long at) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (tear_at_ < 0 || at != tear_at_) return;
        const std::string_view page(bytes, size_t(n));
        const size_t tag = page.find("TGLRSEQ");
        if (tag == std::string_view::npos) return;
        std::memcpy(bytes + tag + 7, tear_digits_.data(), tear_digits_.size());
        tear_at_ = -1;
        ++torn_;
    }

    // A write of the copy past page 1, while armed (the copy's start, while
    // armed at it): stands still here.
    void maybe_hold(State armed = State::armed) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (state_ != armed) return;
        state_ = State::holding;
        changed_.wait(lock, [this] { return state_ != State::holding; });
    }

    void build_vfs() {
        vfs_ = *inner_;
        vfs_.zName = "tg_held_copy";
        vfs_.szOsFile = int(sizeof(File)) + inner_->szOsFile;
        vfs_.pNext = nullptr;
        vfs_.pAppData = this;
        vfs_.xOpen = [](sqlite3_vfs* v, sqlite3_filename name, sqlite3_file* f, int flags,
                        int* out) {
            HeldCopy* self = static_cast<HeldCopy*>(v->pAppData);
            File* file = of(f);
            file->base.pMethods = nullptr;
            file->real = reinterpret_cast<sqlite3_file*>(file + 1);
            file->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
            file->copying = false;
            const int rc = self->inner_->xOpen(self->inner_, name, file->real, flags, out);
            if (rc == SQLITE_OK && file->real->pMethods) file->base.pMethods = &self->io_;
            return rc;
        };
        vfs_.xDelete = [](sqlite3_vfs* v, const char* name, int sync) {
            sqlite3_vfs* in = static_cast<HeldCopy*>(v->pAppData)->inner_;
            return in->xDelete(in, name, sync);
        };
        vfs_.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* out) {
            sqlite3_vfs* in = static_cast<HeldCopy*>(v->pAppData)->inner_;
            return in->xAccess(in, name, flags, out);
        };
        vfs_.xFullPathname = [](sqlite3_vfs* v, const char* name, int n, char* out) {
            sqlite3_vfs* in = static_cast<HeldCopy*>(v->pAppData)->inner_;
            return in->xFullPathname(in, name, n, out);
        };
        vfs_.xRandomness = [](sqlite3_vfs* v, int n, char* out) {
            sqlite3_vfs* in = static_cast<HeldCopy*>(v->pAppData)->inner_;
            return in->xRandomness(in, n, out);
        };
        vfs_.xSleep = [](sqlite3_vfs* v, int us) {
            sqlite3_vfs* in = static_cast<HeldCopy*>(v->pAppData)->inner_;
            return in->xSleep(in, us);
        };
        vfs_.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* out) {
            sqlite3_vfs* in = static_cast<HeldCopy*>(v->pAppData)->inner_;
            return in->xCurrentTimeInt64(in, out);
        };
        // The loadable extensions and the system calls: none through here.
        vfs_.xDlOpen = nullptr;
        vfs_.xDlError = nullptr;
        vfs_.xDlSym = nullptr;
        vfs_.xDlClose = nullptr;
        vfs_.xSetSystemCall = nullptr;
        vfs_.xGetSystemCall = nullptr;
        vfs_.xNextSystemCall = nullptr;
        vfs_.iVersion = 2;

        io_ = {};
        io_.iVersion = 3;
        io_.xClose = [](sqlite3_file* f) {
            const int rc = real(f)->pMethods->xClose(real(f));
            f->pMethods = nullptr;
            return rc;
        };
        io_.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
            const int rc = real(f)->pMethods->xRead(real(f), b, n, at);
            if (rc == SQLITE_OK && of(f)->database) the().maybe_tear(static_cast<char*>(b), n, at);
            return rc;
        };
        io_.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
            if (of(f)->database && of(f)->copying && at > 0) the().maybe_hold();
            return real(f)->pMethods->xWrite(real(f), b, n, at);
        };
        io_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            return real(f)->pMethods->xTruncate(real(f), size);
        };
        io_.xSync = [](sqlite3_file* f, int flags) {
            return real(f)->pMethods->xSync(real(f), flags);
        };
        io_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return real(f)->pMethods->xFileSize(real(f), size);
        };
        io_.xLock = [](sqlite3_file* f, int level) {
            return real(f)->pMethods->xLock(real(f), level);
        };
        io_.xUnlock = [](sqlite3_file* f, int level) {
            return real(f)->pMethods->xUnlock(real(f), level);
        };
        io_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return real(f)->pMethods->xCheckReservedLock(real(f), out);
        };
        io_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            if (op == SQLITE_FCNTL_CKPT_START) {
                of(f)->copying = true;
                if (of(f)->database) the().maybe_hold(State::armed_at_start);
            }
            if (op == SQLITE_FCNTL_CKPT_DONE) of(f)->copying = false;
            return real(f)->pMethods->xFileControl(real(f), op, arg);
        };
        io_.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
        io_.xDeviceCharacteristics = [](sqlite3_file* f) {
            return real(f)->pMethods->xDeviceCharacteristics(real(f));
        };
        io_.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
        };
        io_.xShmLock = [](sqlite3_file* f, int at, int n, int flags) {
            return real(f)->pMethods->xShmLock(real(f), at, n, flags);
        };
        io_.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
        io_.xShmUnmap = [](sqlite3_file* f, int remove) {
            return real(f)->pMethods->xShmUnmap(real(f), remove);
        };
        io_.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
            return real(f)->pMethods->xFetch(real(f), at, n, out);
        };
        io_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
            return real(f)->pMethods->xUnfetch(real(f), at, p);
        };
    }

    sqlite3_vfs* inner_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods io_{};
    bool registered_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::idle;
    long long tear_at_ = -1;
    std::string tear_digits_;
    int torn_ = 0;
};

// ---- what lies in the file ----

// A burst of a fan-out: `count` queued alerts of a long text with accents
// (Windows-1252 bytes, as records hold them) added in one commit of a
// connection of the test's own, which leaves them in the log: the pages they
// take lie past the file's end until a copy of the log lengthens it.
void queue_fan_out(const std::string& db, int count) {
    sqlite3* conn = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    tg_sqlite_register_text_key(conn);
    ASSERT_EQ(sqlite3_exec(conn, "PRAGMA wal_autocheckpoint=0; BEGIN IMMEDIATE", nullptr, nullptr,
                           nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(conn);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(conn, "INSERT INTO t_WTCISAM(rec) VALUES(?1)", -1, &st, nullptr),
              SQLITE_OK);
    auto rec = std::make_unique<_wtc>();
    std::string text;
    while (text.size() < 1800)
        text += "\xC9vacuez le b\xE2timent par l'escalier nord, \xE9loignez-vous des fen\xEAtres; ";
    for (int i = 0; i < count; ++i) {
        std::memset(rec.get(), 0, sizeof(_wtc));
        std::memcpy(rec->res_id, "TGL", 3);
        std::memcpy(rec->dwc_rec_type, "VB", 2);
        const std::string numbered = "ROOM" + std::to_string(100 + i) + ": " + text;
        std::memcpy(rec->dwc_msg_buffer, numbered.data(),
                    std::min(numbered.size(), sizeof rec->dwc_msg_buffer - 1));
        sqlite3_bind_blob(st, 1, rec.get(), int(sizeof(_wtc)), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(conn);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    // Not the last connection to the file (the one under test is open), so
    // its close copies nothing.
    sqlite3_close(conn);
}

// The file's length and what its header says, read past SQLite.
DatabaseFileSize size_of_file(const std::string& db) {
    sqlite3* conn = nullptr;
    DatabaseFileSize size;
    if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        size = database_file_size(conn);
    sqlite3_close(conn);
    return size;
}

// ---- the scene ----

class HeldCopyOfTheLog : public servertest::InstalledDatabase {
  protected:
    void TearDown() override {
        HeldCopy::the().release();
        if (copier_.joinable()) copier_.join();
        HeldCopy::the().restore_default();
        servertest::InstalledDatabase::TearDown();
    }

    // The copy `run` makes, on a thread of its own, is held after page 1;
    // false when it ended without a copy to hold.
    // (The copier's end is the fixture's: a held copy ends after this
    // returns, and a flag on this call's stack would be written after it.)
    // at_start: held at its start instead, before it writes anything.
    bool hold_copy(std::function<void()> run, bool at_start = false) {
        if (at_start)
            HeldCopy::the().arm_at_copy_start();
        else
            HeldCopy::the().arm();
        copy_ended_ = false;
        copier_ = std::thread([this, run = std::move(run)] {
            run();
            copy_ended_ = true;
        });
        const bool held = testsupport::eventually(
            [&] { return HeldCopy::the().holding() || copy_ended_.load(); });
        if (held && HeldCopy::the().holding()) return true;
        if (copier_.joinable()) copier_.join();
        return false;
    }
    void let_copy_go() {
        HeldCopy::the().release();
        if (copier_.joinable()) copier_.join();
    }

    std::thread copier_;
    std::atomic<bool> copy_ended_{false};
};

// An observer of the file, as serve has one: a guard opened past the held
// copy's layer, whose looks the test waits for.
struct Observer {
    int notify_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    FileGuard guard;

    ~Observer() {
        guard.stop();
        close(notify_fd);
    }
    void start(const std::string& db) {
        std::string error;
        ASSERT_TRUE(guard.start(db, -1, notify_fd, &error)) << error;
        ASSERT_NO_FATAL_FAILURE(look());
    }
    // One whole look at the file's bytes begun after this call (a look under
    // way when it came may have begun before): two looks asked for, one after
    // the other; a verdict ends the waiting.
    void look() {
        for (int i = 0; i < 2; ++i) {
            const long before = guard.looks_at_bytes();
            guard.poke();
            ASSERT_TRUE(testsupport::eventually([&] {
                return guard.looks_at_bytes() > before ||
                       guard.verdict().finding != FileGuard::Finding::none;
            }));
        }
    }
};

// The table engine's connection (tgserver-engine's, every command's) copies
// a fan-out's log into the file and stands still after page 1: the guard,
// looking then, finds nothing; the copy ends and the guard still finds
// nothing; the file then cut short by hand is found so.
TEST_F(HeldCopyOfTheLog, TheGuardFindsNothingInACopyStandingStillAndFindsAFileCutShort) {
    Observer observer;
    ASSERT_NO_FATAL_FAILURE(observer.start(db_));
    HeldCopy::the().make_default();
    isam_sqlite_set_path(db_.c_str());
    isam_sqlite_set_create(0);
    isam_table* queue = isam_open("wtcisam", ISAM_MODE_OPEN);
    HeldCopy::the().restore_default();
    ASSERT_NE(queue, nullptr);
    const DatabaseFileSize before = size_of_file(db_);
    ASSERT_NO_FATAL_FAILURE(queue_fan_out(db_, 400));

    // The guard's own reads (its quick check) may hold the fan-out's pages
    // back from a copy that begins meanwhile: asked again until it is copied.
    ASSERT_TRUE(hold_copy([] {
        testsupport::eventually([] {
            int log = 0, copied = 0;
            return sqlite3_wal_checkpoint_v2(isam_sqlite_connection(), nullptr,
                                             SQLITE_CHECKPOINT_PASSIVE, &log,
                                             &copied) == SQLITE_OK &&
                   copied >= log;
        });
    }));
    const DatabaseFileSize held = size_of_file(db_);
    EXPECT_GT(held.header, before.bytes) << "page 1 of the copy says the file grows";
    EXPECT_GE(held.bytes, held.header) << "the file is shorter than its header says";
    ASSERT_NO_FATAL_FAILURE(observer.look());
    EXPECT_EQ(observer.guard.verdict().finding, FileGuard::Finding::none)
        << observer.guard.verdict().what;

    let_copy_go();
    const DatabaseFileSize after = size_of_file(db_);
    EXPECT_EQ(after.bytes, after.header);
    ASSERT_NO_FATAL_FAILURE(observer.look());
    EXPECT_EQ(observer.guard.verdict().finding, FileGuard::Finding::none)
        << observer.guard.verdict().what;
    isam_close(queue);

    std::filesystem::resize_file(db_, after.bytes / 2);
    ASSERT_TRUE(testsupport::eventually(
        [&] { return observer.guard.verdict().finding != FileGuard::Finding::none; }));
    EXPECT_EQ(observer.guard.verdict().finding, FileGuard::Finding::damaged);
    EXPECT_NE(observer.guard.verdict().what.find("was cut short (truncated to " +
                                                 std::to_string(after.bytes / 2) + " bytes"),
              std::string::npos)
        << observer.guard.verdict().what;
}

// Every other connection of serve that copies the log into the file: its
// copy, standing still after page 1, has lengthened the file first.
struct Copier {
    const char* name;
    // Opens the connection through the held copy's layer (before the
    // fan-out is queued: an open may copy the log itself).
    std::function<void(const std::string& db)> open;
    // Makes the connection copy the log (on the test's copier thread).
    std::function<void()> copy;
    std::function<void()> close;
};

void PrintTo(const Copier& copier, std::ostream* out) {
    *out << copier.name;
}

class HeldCopyBy : public HeldCopyOfTheLog, public ::testing::WithParamInterface<Copier> {};

TEST_P(HeldCopyBy, TheFileIsAsLongAsItsHeaderSaysWhileTheCopyStandsStill) {
    const Copier& copier = GetParam();
    HeldCopy::the().make_default();
    ASSERT_NO_FATAL_FAILURE(copier.open(db_));
    HeldCopy::the().restore_default();
    const DatabaseFileSize before = size_of_file(db_);
    ASSERT_NO_FATAL_FAILURE(queue_fan_out(db_, 400));

    ASSERT_TRUE(hold_copy(copier.copy));
    const DatabaseFileSize held = size_of_file(db_);
    EXPECT_GT(held.header, before.bytes) << "page 1 of the copy says the file grows";
    EXPECT_GE(held.bytes, held.header) << "the file is shorter than its header says";
    let_copy_go();
    copier.close();
    const DatabaseFileSize after = size_of_file(db_);
    EXPECT_EQ(after.bytes, after.header);
}

// The connections, kept here between the open and the close (one test at
// a time).
ServerStore* g_store = nullptr;
StoreWriter* g_writer = nullptr;
StoreWriterHook g_writer_hook;
FileGuard* g_guard = nullptr;
sqlite3* g_keep = nullptr;
std::string g_db;
int g_fd = -1;

const Copier kCopiers[] = {
    {"serve_writer",
     [](const std::string& db) {
         g_fd = eventfd(0, EFD_CLOEXEC);
         g_writer_hook.checkpoint_pages = 1;
         g_writer = new StoreWriter;
         std::string error;
         ASSERT_TRUE(g_writer->start(db, g_fd, &g_writer_hook, &error)) << error;
     },
     [] {
         // One more alert queued: the commit after which the writer copies
         // the log (on its own thread, which the copy holds).
         auto batch = std::make_unique<WriteBatch>();
         batch->id = 1;
         auto rec = std::make_unique<_wtc>();
         std::memcpy(rec->dwc_rec_type, "VB", 2);
         std::memcpy(rec->dwc_msg_buffer, "Fin d'alerte: retour au calme", 29);
         batch->adds.emplace_back(*rec);
         const long copies = g_writer->log_copies();
         g_writer->submit(std::move(batch));
         testsupport::eventually([copies] { return g_writer->log_copies() > copies; });
     },
     [] {
         g_writer->stop();
         delete g_writer;
         close(g_fd);
     }},
    {"serve_side_connection",
     [](const std::string& db) {
         g_store = new ServerStore;
         std::string error;
         ASSERT_TRUE(g_store->open(db, &error, ServerStore::Open::existing)) << error;
         g_db = db;
     },
     [] {
         // serve's start: the rows of who is connected taken over, and the
         // holder's row copied into the file.
         g_store->take_over({long(getpid()), g_db, g_db + ".serve.lock"});
     },
     [] {
         g_store->close();
         delete g_store;
     }},
    {"guard",
     [](const std::string& db) {
         g_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
         g_db = db;
         // Open until the guard starts, as serve's other connections are:
         // the fan-out's connection is not the last to close, whose close
         // would copy the log itself.
         ASSERT_EQ(sqlite3_open_v2(db.c_str(), &g_keep, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
     },
     [] {
         // The guard's start copies its token into the file (on its own
         // thread, which the copy holds).
         g_guard = new FileGuard;
         HeldCopy::the().make_default();
         std::string error;
         const bool started = g_guard->start(g_db, -1, g_fd, &error);
         HeldCopy::the().restore_default();
         ASSERT_TRUE(started) << error;
         // Its start over (the copy done): its first look comes after.
         testsupport::eventually([] { return g_guard->looks_at_bytes() > 0; });
     },
     [] {
         g_guard->stop();
         delete g_guard;
         close(g_fd);
         sqlite3_close(g_keep);
     }},
};

INSTANTIATE_TEST_SUITE_P(Connections, HeldCopyBy, ::testing::ValuesIn(kCopiers),
                         [](const auto& info) { return std::string(info.param.name); });


// ---- a file copied over the database while the guard copies the log ----

std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Another installation's database, made at the path (a mark of its own, a
// node of its own): its bytes, as they would be copied over the test's file.
void another_installation(const std::string& path, std::string* bytes) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"init", "--db", path},
          std::vector<std::string>{"node", "add", "--db", path, "OTHER1"}}) {
        const auto r = servertest::run_tool(args);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    *bytes = bytes_of(path);
}

// The guard copies a fan-out's log into the file with its next token, and
// its copy stands still after the log is synced, before its first write
// into the file (on a loaded machine that sync alone takes a while); another
// installation's database is copied over the file in place meanwhile, and
// the copy goes on. It writes nothing into the copy, as it would have had
// it only looked at the mark before it began: the file's bytes stay as
// copied, also once the guard has closed its connection, and the guard
// finds the file overwritten, not an earlier copy of itself.
TEST_F(HeldCopyOfTheLog, AFileCopiedOverWhileTheGuardCopiesTheLogGetsNothingOfIt) {
    std::string copied;
    ASSERT_NO_FATAL_FAILURE(another_installation(root_.file("other.db"), &copied));
    Observer observer;
    HeldCopy::the().make_default();
    observer.start(db_);
    HeldCopy::the().restore_default();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(queue_fan_out(db_, 200));

    // A look at the bytes (poked) writes the next token and copies the log.
    ASSERT_TRUE(hold_copy([&] {
        observer.guard.poke();
        testsupport::eventually([] { return HeldCopy::the().holding(); });
    }, true));
    {
        std::ofstream over(db_, std::ios::binary | std::ios::trunc);
        over << copied;
    }
    let_copy_go();
    ASSERT_TRUE(testsupport::eventually(
        [&] { return observer.guard.verdict().finding != FileGuard::Finding::none; }));
    EXPECT_EQ(observer.guard.verdict().finding, FileGuard::Finding::copied_over);
    EXPECT_NE(observer.guard.verdict().what.find("was overwritten in place"), std::string::npos)
        << observer.guard.verdict().what;
    EXPECT_TRUE(bytes_of(db_) == copied);
    observer.guard.stop();
    EXPECT_TRUE(bytes_of(db_) == copied);
}

// ---- a token read beside a copy of its page ----

// A read of the serve token's page while a copy of the log writes that page
// can return digits of the old token and the new in one: a smaller number,
// which named the file an earlier copy of itself (serve ended), or a greater
// one, after which the file's own token looked earlier at the next look.
// The guard believes a token that changes what it knows once a second read
// agrees: torn reads of both kinds, and digits past what a token can be,
// leave it finding nothing, and a backup really put back in place is still
// found.
TEST_F(HeldCopyOfTheLog, ATornReadOfTheServeTokenIsNotTakenForAnEarlierCopy) {
    Observer observer;
    HeldCopy::the().make_default();
    observer.start(db_);
    HeldCopy::the().restore_default();
    ASSERT_FALSE(HasFatalFailure());

    sqlite3* conn = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db_.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    DatabaseTokenPage page;
    ASSERT_TRUE(database_token_page(conn, &page));
    const std::string backup = root_.file("suite-backup.db");
    std::filesystem::copy_file(db_, backup);

    const struct {
        const char* name;
        const char* digits;
    } kTorn[] = {
        {"smaller than the file's", "0000000000000000001"},
        {"greater than the file's", "9000000000000000000"},
        {"beyond any token", "9999999999999999999"},
    };
    for (const auto& torn : kTorn) {
        SCOPED_TRACE(torn.name);
        const int before = HeldCopy::the().torn();
        HeldCopy::the().tear_next_read(page.offset, torn.digits);
        ASSERT_NO_FATAL_FAILURE(observer.look());
        ASSERT_EQ(HeldCopy::the().torn(), before + 1) << "the guard read the token's page";
        // The look after it reads the file's own token against what the
        // torn read left the guard knowing.
        ASSERT_NO_FATAL_FAILURE(observer.look());
        EXPECT_EQ(observer.guard.verdict().finding, FileGuard::Finding::none)
            << observer.guard.verdict().what;
    }

    // The guard's next token copied into the file, and seen there; then the
    // copy made before it is put back over the file, in place.
    int log = 0, copied = 0;
    ASSERT_EQ(sqlite3_wal_checkpoint_v2(conn, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied),
              SQLITE_OK);
    sqlite3* earlier = nullptr;
    ASSERT_EQ(sqlite3_open_v2(backup.c_str(), &earlier, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_GT(database_token_in_file(conn, page), database_token_in_file(earlier, page));
    sqlite3_close(earlier);
    ASSERT_NO_FATAL_FAILURE(observer.look());
    ASSERT_EQ(observer.guard.verdict().finding, FileGuard::Finding::none)
        << observer.guard.verdict().what;
    std::filesystem::copy_file(backup, db_, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(testsupport::eventually(
        [&] { return observer.guard.verdict().finding != FileGuard::Finding::none; }));
    EXPECT_EQ(observer.guard.verdict().finding, FileGuard::Finding::copied_over);
    EXPECT_NE(observer.guard.verdict().what.find("was put back in place from an earlier copy"),
              std::string::npos)
        << observer.guard.verdict().what;
    sqlite3_close(conn);
}

}  // namespace

namespace {

using GuardOfAFileCopiedOver = servertest::InstalledDatabase;

// The guard starts while a reader of an older state (an operator's command
// reading the node list) holds its serve token out of the file, so that it
// tries the token's copy again and again; another installation's database is
// copied over the file in place meanwhile, and the reader ends. The guard
// copies nothing of the old database's log into the copy: its bytes stay as
// copied, and the guard finds it overwritten.
TEST_F(GuardOfAFileCopiedOver, ItsTokenIsNeverCopiedIntoTheCopy) {
    std::string copied;
    ASSERT_NO_FATAL_FAILURE(another_installation(root_.file("other.db"), &copied));

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db_.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                           nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(reader);

    const int notify_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    FileGuard guard;
    std::string error;
    ASSERT_TRUE(guard.start(db_, -1, notify_fd, &error)) << error;
    // The guard's token committed (into the log, which the reader keeps out
    // of the file).
    sqlite3* look = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db_.c_str(), &look, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const bool token_written = testsupport::eventually([&] {
        sqlite3_stmt* st = nullptr;
        bool there = false;
        if (sqlite3_prepare_v2(look, "SELECT count(*) FROM tg_serve_token", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            there = sqlite3_column_int(st, 0) > 0;
        sqlite3_finalize(st);
        return there;
    });
    sqlite3_close(look);
    ASSERT_TRUE(token_written);

    {
        std::ofstream over(db_, std::ios::binary | std::ios::trunc);
        over << copied;
    }
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    ASSERT_TRUE(testsupport::eventually(
        [&] { return guard.verdict().finding != FileGuard::Finding::none; }));
    EXPECT_EQ(guard.verdict().finding, FileGuard::Finding::copied_over) << guard.verdict().what;
    EXPECT_TRUE(bytes_of(db_) == copied);
    guard.stop();
    close(notify_fd);
}

}  // namespace
