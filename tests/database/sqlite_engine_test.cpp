// The SQLite engine on its own: key order, moves, currency per handle.
#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "database/isam/isam.h"
#include "database/isam/sqlite_engine.h"
#include "database/records/wtc_record.h"
#include "tests/database/db_fixture.h"
#include "tests/support/disk_faults.h"

namespace {

using dbtest::TablesTest;

// Work-queue records differing in the fields of key 1 (code, command, priority, time).
_wtc make(const char* code, const char* command, const char* priority, const char* time) {
    _wtc w{};
    std::strncpy(w.res_id, code, sizeof w.res_id);
    std::strncpy(w.dwc_rec_type, command, sizeof w.dwc_rec_type);
    std::strncpy(w.dwc_priority, priority, sizeof w.dwc_priority);
    std::strncpy(w.dwc_dtsec, time, sizeof w.dwc_dtsec);
    return w;
}

class EngineTest : public TablesTest {
  protected:
    void SetUp() override {
        TablesTest::SetUp();
        t_ = isam_open("/x/wtcisam", ISAM_MODE_OPEN);
        ASSERT_NE(t_, nullptr);
        ASSERT_EQ(isam_select(t_, 1), 0);
    }
    void TearDown() override {
        if (t_) isam_close(t_);
        TablesTest::TearDown();
    }
    int add(_wtc w) { return isam_add(t_, &w); }
    isam_table* t_ = nullptr;
    _wtc r_{};
};

TEST_F(EngineTest, FindsAtOrAfterInUnsignedByteOrderWithTiesByRecordNumber) {
    int a = add(make("ABC", "VB", "998", "        100"));
    int b = add(make("ABC", "\xe9Z", "998", "        100"));  // byte 0xE9 sorts after 'z'
    int c = add(make("ABC", "VB", "998", "        100"));     // same key as a
    int d = add(make("ABC", "zz", "998", "        100"));
    ASSERT_TRUE(a > 0 && b > a && c > b && d > c);

    _wtc key = make("ABC", "VB", "", "");
    EXPECT_EQ(isam_find(t_, &key), a);
    EXPECT_EQ(isam_next(t_, &r_), c);  // tie broken by record number
    EXPECT_EQ(isam_next(t_, &r_), d);
    EXPECT_EQ(isam_next(t_, &r_), b);
    EXPECT_EQ(isam_next(t_, &r_), 0);  // end of the key
    EXPECT_EQ(isam_getcur(t_), b);     // position stays on the last record
    EXPECT_EQ(isam_prev(t_, &r_), d);

    _wtc beyond = make("ABD", "", "", "");
    EXPECT_EQ(isam_find(t_, &beyond), 0);
    EXPECT_EQ(isam_start(t_, &r_), a);
    EXPECT_EQ(isam_end(t_, &r_), b);
    EXPECT_EQ(std::memcmp(r_.dwc_rec_type, "\xe9Z", 2), 0);
}

// A text key field ends at its first NUL: whatever a reused buffer left
// behind that byte, in the record stored or in the one searched with, the
// same text is one key. An empty system code is one code; a field whose first
// byte a look-up cleared is the smallest text and starts the find before
// every stored value.
TEST_F(EngineTest, BytesAfterATextsEndDoNotSplitTheKey) {
    _wtc stored = make("", "VB", "", "        100");
    std::memcpy(stored.res_id, "\0 A", 4);         // a buffer that held "  A" before
    std::memcpy(stored.dwc_priority, "\0 99", 4);  // and a priority before that
    const int a = add(stored);
    ASSERT_GT(a, 0);
    const int z = add(make("", "ZZ", "998", "        100"));
    ASSERT_GT(z, a);
    _wtc key = make("", "VB", "", "");
    std::memcpy(key.res_id, "\0AB", 4);
    std::memcpy(key.dwc_priority, "\0zzz", 4);  // what the last search left
    std::memcpy(key.dwc_dtsec, "\0999999999", 11);
    EXPECT_EQ(isam_find(t_, &key), a);
    _wtc whole = make("", "VB", "", "        100");
    std::memcpy(whole.res_id, "\0\0\0X", 4);
    std::memcpy(whole.dwc_priority, "\0ABC", 4);
    EXPECT_EQ(isam_read(t_, &whole), a);
    // The stored record keeps its bytes; only the key reads them as text.
    EXPECT_EQ(std::memcmp(whole.dwc_priority, "\0 99", 4), 0);
    // A text that fills its field is left alone.
    _wtc full = make("ABC", "VB", "998", "        100");
    std::memcpy(full.res_id, "ABCD", 4);
    const int f = add(full);
    _wtc back{};
    ASSERT_EQ(isam_setcur(t_, f, &back), f);
    EXPECT_EQ(std::memcmp(back.res_id, "ABCD", 4), 0);
    _wtc other_code = make("ABC", "VB", "998", "        100");
    EXPECT_EQ(isam_read(t_, &other_code), 0);  // "ABC" is not "ABCD"
}

TEST_F(EngineTest, ReadNeedsTheWholeKeyAndSetcurReadsByNumber) {
    int a = add(make("ABC", "VB", "998", "        100"));
    _wtc partial = make("ABC", "VB", "", "");
    EXPECT_EQ(isam_read(t_, &partial), 0);
    _wtc whole = make("ABC", "VB", "998", "        100");
    EXPECT_EQ(isam_read(t_, &whole), a);
    EXPECT_EQ(isam_setcur(t_, a, &r_), a);
    EXPECT_EQ(isam_setcur(t_, a + 100, &r_), 0);
}

TEST_F(EngineTest, MovesContinueAfterDeleteAndAfterKeyChangingWrite) {
    int a = add(make("ABC", "AA", "998", "          1"));
    int b = add(make("ABC", "BB", "998", "          1"));
    int c = add(make("ABC", "CC", "998", "          1"));
    int d = add(make("ABC", "DD", "998", "          1"));
    EXPECT_EQ(isam_setcur(t_, b, &r_), b);
    EXPECT_EQ(isam_delete(t_), b);
    EXPECT_EQ(isam_pos(t_), -1);     // no current record after a delete
    EXPECT_EQ(isam_delete(t_), -1);  // nothing left to delete
    EXPECT_EQ(isam_errno, ISAM_ERR_NOCURRENT);
    EXPECT_EQ(isam_write(t_, &r_), -1);
    EXPECT_EQ(isam_next(t_, &r_), c);  // from where b stood
    EXPECT_EQ(isam_setcur(t_, c, &r_), c);
    EXPECT_EQ(isam_prev(t_, &r_), a);

    // Rewrite c with a key beyond d: the walk goes on from c's new place.
    EXPECT_EQ(isam_setcur(t_, c, &r_), c);
    std::memcpy(r_.dwc_rec_type, "EE", 3);
    EXPECT_EQ(isam_write(t_, &r_), c);
    EXPECT_EQ(isam_next(t_, &r_), 0);
    EXPECT_EQ(isam_prev(t_, &r_), d);
}

// Records that share one key (a queue filled in one second at one priority)
// are walked in record-number order both ways, into the keys around them,
// and a walk goes on past a tie that was deleted under it.
TEST_F(EngineTest, MovesThroughRecordsOfOneKeyInBothDirections) {
    const int low = add(make("ABC", "AA", "998", "          1"));
    std::vector<int> same;
    for (int i = 0; i < 5; ++i) same.push_back(add(make("ABC", "BB", "998", "          1")));
    const int high = add(make("ABC", "CC", "998", "          1"));
    EXPECT_EQ(isam_setcur(t_, low, &r_), low);
    for (int r : same) EXPECT_EQ(isam_next(t_, &r_), r);
    EXPECT_EQ(isam_next(t_, &r_), high);
    for (auto it = same.rbegin(); it != same.rend(); ++it) EXPECT_EQ(isam_prev(t_, &r_), *it);
    EXPECT_EQ(isam_prev(t_, &r_), low);
    EXPECT_EQ(isam_setcur(t_, same[2], &r_), same[2]);
    EXPECT_EQ(isam_delete(t_), same[2]);
    EXPECT_EQ(isam_next(t_, &r_), same[3]);
    EXPECT_EQ(isam_prev(t_, &r_), same[1]);
}

// The record numbers under a key's leading fields, read from the index: in
// key order (ties by number), ending where those fields change, counted
// beyond the room given, and leaving the position where it was.
TEST_F(EngineTest, FindNumbersGivesTheNumbersUnderTheLeadingFieldsInKeyOrder) {
    const int a = add(make("ABC", "VB", "998", "        100"));
    const int b = add(make("ABC", "VB", "997", "        100"));  // more urgent: first
    const int c = add(make("ABC", "VB", "998", "        100"));  // a's key: after a
    const int d = add(make("ABC", "VC", "998", "        100"));
    const int e = add(make("ABD", "VB", "998", "        100"));
    ASSERT_GT(e, d);
    EXPECT_EQ(isam_setcur(t_, d, &r_), d);
    struct Case {
        const char* code;
        const char* command;
        int parts;
        std::vector<long> want;
    };
    const Case cases[] = {
        {"ABC", "VB", 2, {b, a, c}},
        {"ABC", "", 1, {b, a, c, d}},
        {"ABD", "", 1, {e}},
        {"ABC", "VD", 2, {}},
        {"AB", "", 1, {}},  // "AB" is not "ABC"
    };
    for (const Case& k : cases) {
        _wtc key = make(k.code, "", "", "");
        std::strncpy(key.dwc_rec_type, k.command, sizeof key.dwc_rec_type);
        long out[8] = {};
        const int n = isam_find_numbers(t_, &key, k.parts, out, 8);
        EXPECT_EQ(std::vector<long>(out, out + std::max(n, 0)), k.want) << k.code << k.command;
    }
    _wtc key = make("ABC", "", "", "");
    long two[2] = {};
    EXPECT_EQ(isam_find_numbers(t_, &key, 1, two, 2), 4);  // four there, room for two
    EXPECT_EQ(two[0], b);
    EXPECT_EQ(two[1], a);
    EXPECT_EQ(isam_find_numbers(t_, &key, 5, two, 2), -1);  // key 1 has four fields
    // The position stays on d.
    EXPECT_EQ(isam_getcur(t_), d);
    EXPECT_EQ(isam_next(t_, &r_), e);
}

TEST_F(EngineTest, RecordNumbersAreNeverReused) {
    int a = add(make("ABC", "AA", "998", "          1"));
    isam_setcur(t_, a, &r_);
    isam_delete(t_);
    int b = add(make("ABC", "AA", "998", "          1"));
    EXPECT_GT(b, a);
    // Also across a reopen of the table.
    isam_setcur(t_, b, &r_);
    isam_delete(t_);
    isam_close(t_);
    t_ = isam_open("wtcisam", ISAM_MODE_OPEN);
    ASSERT_NE(t_, nullptr);
    EXPECT_GT(add(make("ABC", "AA", "998", "          1")), b);
}

TEST_F(EngineTest, EachHandleKeepsItsOwnCurrencyAndKey) {
    int a = add(make("ABC", "AA", "998", "          1"));
    int b = add(make("ABC", "BB", "998", "          1"));
    isam_table* other = isam_open("wtcisam", ISAM_MODE_OPEN);
    ASSERT_NE(other, nullptr);
    _wtc r2{};
    EXPECT_EQ(isam_start(t_, &r_), a);
    EXPECT_EQ(isam_end(other, &r2), b);
    EXPECT_EQ(isam_getcur(t_), a);
    EXPECT_EQ(isam_getcur(other), b);
    EXPECT_EQ(isam_next(t_, &r_), b);
    EXPECT_EQ(isam_select(other, 42), -1);  // no such key
    EXPECT_EQ(isam_errno, ISAM_ERR_BADKEY);
    // The other handle deletes b; the first one can no longer rewrite it.
    EXPECT_EQ(isam_delete(other), b);
    EXPECT_EQ(isam_write(t_, &r_), -1);
    isam_close(other);
}

TEST_F(EngineTest, TheDatabaseRunsInWalMode) {
    add(make("ABC", "AA", "998", "          1"));
    EXPECT_TRUE(std::filesystem::exists(db_path_ + "-wal"));
}

// A delete leaves the pages it frees as they are (secure_delete FAST: 2):
// the queue's removals would otherwise write every freed page again.
TEST_F(EngineTest, TheConnectionLeavesFreedPagesUnwritten) {
    sqlite3* db = isam_sqlite_connection();
    ASSERT_NE(db, nullptr);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA secure_delete", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 2);
    sqlite3_finalize(st);
}

// The bytes the file holds for a record (-1 when it holds none).
long stored_bytes(long recno) {
    sqlite3_stmt* st = nullptr;
    long n = -1;
    if (sqlite3_prepare_v2(isam_sqlite_connection(),
                           "SELECT length(rec) FROM t_WTCISAM WHERE recno=?1", -1, &st,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(st, 1, recno);
        if (sqlite3_step(st) == SQLITE_ROW) n = long(sqlite3_column_int64(st, 0));
    }
    sqlite3_finalize(st);
    return n;
}

// A record is stored without the zero bytes that end it (most of a
// work-queue record is the unused rest of its text), and read back whole,
// byte for byte, and found by its keys; a write stores the new record so.
// A record an older program stored whole reads, finds and goes alike.
TEST_F(EngineTest, ARecordIsStoredWithoutTheZerosThatEndItAndReadBackWhole) {
    struct Case {
        const char* what;
        void (*fill)(_wtc&);
        long stored;  // the bytes the file keeps
    };
    const Case cases[] = {
        {"an alert of a few words",
         [](_wtc& w) { std::strcpy(w.dwc_msg_buffer, "1Evacuate the east wing now"); },
         long(offsetof(_wtc, dwc_msg_buffer)) + 27},
        {"a text up to the record's last byte",
         [](_wtc& w) {
             std::memset(w.dwc_msg_buffer, 'x', sizeof w.dwc_msg_buffer - 1);
             w.dwc_msg_buffer[sizeof w.dwc_msg_buffer - 1] = 'z';
         },
         long(sizeof(_wtc))},
        {"zero bytes inside, a byte set after them",
         [](_wtc& w) {
             std::strcpy(w.dwc_msg_buffer, "1\xc9vacuez");  // Windows-1252
             w.dwc_msg_buffer[4000] = 'q';
         },
         long(offsetof(_wtc, dwc_msg_buffer)) + 4001},
        {"nothing but the key's fields", [](_wtc&) {}, long(offsetof(_wtc, dwc_priority)) + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _wtc w = make("ABC", "VB", "998", "        100");
        c.fill(w);
        const int recno = add(w);
        ASSERT_GT(recno, 0);
        EXPECT_EQ(stored_bytes(recno), c.stored);
        std::memset(&r_, 0xee, sizeof r_);
        ASSERT_EQ(isam_setcur(t_, recno, &r_), recno);
        EXPECT_EQ(std::memcmp(&r_, &w, sizeof w), 0);
        _wtc key = make("ABC", "VB", "998", "        100");
        EXPECT_GT(isam_find(t_, &key), 0);
    }
    // A write stores the shorter record so, and the key order follows it.
    const int written = add(make("ABC", "WR", "998", "        100"));
    ASSERT_EQ(isam_setcur(t_, written, &r_), written);
    std::strcpy(r_.dwc_msg_buffer, "1Short");
    std::memcpy(r_.dwc_rec_type, "WS", 3);
    ASSERT_EQ(isam_write(t_, &r_), written);
    EXPECT_EQ(stored_bytes(written), long(offsetof(_wtc, dwc_msg_buffer)) + 6);
    _wtc ws = make("ABC", "WS", "", "");
    EXPECT_EQ(isam_find(t_, &ws), written);

    // Stored whole, as a program before this one stored every record.
    _wtc whole = make("ABC", "OL", "998", "        100");
    std::strcpy(whole.dwc_msg_buffer, "1Stored whole");
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(isam_sqlite_connection(), "INSERT INTO t_WTCISAM(rec) VALUES(?1)",
                                 -1, &insert, nullptr),
              SQLITE_OK);
    sqlite3_bind_blob(insert, 1, &whole, int(sizeof whole), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    const long old = long(sqlite3_last_insert_rowid(isam_sqlite_connection()));
    EXPECT_EQ(stored_bytes(old), long(sizeof(_wtc)));
    _wtc ol = make("ABC", "OL", "", "");
    ASSERT_EQ(isam_find(t_, &ol), old);
    EXPECT_EQ(std::memcmp(&ol, &whole, sizeof whole), 0);
    ASSERT_GE(isam_delete(t_), 0);
    EXPECT_EQ(stored_bytes(old), -1);
}

TEST_F(EngineTest, OpenRefusesUnknownTablesAndLockModeTakesTheTable) {
    EXPECT_EQ(isam_open("/x/nosuchtable", ISAM_MODE_OPEN), nullptr);
    EXPECT_EQ(isam_errno, ISAM_ERR_NOTABLE);
    EXPECT_EQ(isam_find_open_table("wtcisam"), t_);
    EXPECT_EQ(isam_lockmode(t_, ISAM_LOCK_TABLE), 0);
    int a = add(make("ABC", "AA", "998", "          1"));
    EXPECT_EQ(isam_lockmode(t_, ISAM_UNLOCK_TABLE), 0);
    EXPECT_EQ(isam_setcur(t_, a, &r_), a);
    isam_sqlite_inject_error(ISAM_ERR_LOCKED, 1);
    EXPECT_EQ(isam_start(t_, &r_), -1);
    EXPECT_EQ(isam_errno, ISAM_ERR_LOCKED);
    EXPECT_EQ(isam_start(t_, &r_), a);
}

// The key function of files written before text fields ended at their NUL:
// every byte of each field.
void whole_bytes_key(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto* rec = static_cast<const unsigned char*>(sqlite3_value_blob(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    std::string out;
    for (int i = 1; i + 1 < argc; i += 2)
        for (int j = 0; j < sqlite3_value_int(argv[i + 1]); ++j) {
            const int at = sqlite3_value_int(argv[i]) + j;
            out += char(at < n ? rec[at] : 0);
        }
    sqlite3_result_blob(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

// A file whose indexes were built by the older key function (and one index
// no key names any more): opening its table builds them again in the
// present form, and its records are found by the keys as they are now.
TEST_F(EngineTest, IndexesOfAnOlderFormAreBuiltAgainWhenTheTableOpens) {
    isam_close(t_);
    t_ = nullptr;
    const std::string path = db_path_ + ".older";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_create_function(db, "tg_key", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            whole_bytes_key, nullptr, nullptr);
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE t_WTCISAM(recno INTEGER PRIMARY KEY AUTOINCREMENT, rec BLOB NOT NULL);"
        "CREATE INDEX t_WTCISAM_k1 ON t_WTCISAM(tg_key(rec,0,4,32,3,79,4,35,12));"
        "CREATE INDEX t_WTCISAM_k42 ON t_WTCISAM(tg_key(rec,0,4));";
    ASSERT_EQ(sqlite3_exec(db, setup, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t_WTCISAM(rec) VALUES(?1)", -1, &insert, nullptr);
    _wtc stored = make("ABC", "VB", "", "        100");
    std::memcpy(stored.dwc_priority, "\0 99", 4);  // bytes behind a cleared priority
    for (const _wtc& w : {make("ABC", "AA", "998", "        100"), stored}) {
        sqlite3_bind_blob(insert, 1, &w, sizeof w, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);

    isam_sqlite_set_path(path.c_str());
    t_ = isam_open("/x/wtcisam", ISAM_MODE_OPEN);
    ASSERT_NE(t_, nullptr);
    ASSERT_EQ(isam_select(t_, 1), 0);
    _wtc key = make("ABC", "VB", "", "");
    std::memcpy(key.dwc_priority, "\0zzz", 4);
    EXPECT_EQ(isam_find(t_, &key), 2);
    EXPECT_GT(add(make("ABC", "ZZ", "998", "        100")), 2);  // writes compute every index

    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE type='index'", -1, &st,
                       nullptr);
    int indexes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        EXPECT_NE(name, "t_WTCISAM_k42");
        EXPECT_EQ(sql.find("tg_key("), std::string::npos) << sql;
        ++indexes;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(indexes, 7);  // the work queue's keys 0 to 6
}

}  // namespace

// ---- a run whose commit fails ----

namespace {

// Whether another connection to the file may take its write lock now.
bool others_may_write(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// The work-queue times another connection to the file reads there, in
// record-number order.
std::vector<std::string> times_in_file(const std::string& path) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT rec FROM t_WTCISAM ORDER BY recno", -1, &st, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            _wtc w{};
            std::memcpy(&w, sqlite3_column_blob(st, 0),
                        std::min<size_t>(sizeof w, size_t(sqlite3_column_bytes(st, 0))));
            out.emplace_back(w.dwc_dtsec, strnlen(w.dwc_dtsec, sizeof w.dwc_dtsec));
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

int& write_ends() {
    static int n = 0;
    return n;
}

// A locked run whose commit the disk refused ends there (SQLite undoes the
// whole transaction): its unlock reports the failure, and so does an unlock
// repeated after it, and the next run takes the file's lock again (no other connection may
// write while it holds it, nothing of it is seen before its end) and tells
// its end to the program that waits for it.
TEST_F(EngineTest, ARunWhoseCommitFailedEndsAndTheNextRunHoldsTheLockAgain) {
    testsupport::DiskFaults::install();
    // The table opened again: the connection meets the fault layer.
    isam_close(t_);
    t_ = isam_open("/x/wtcisam", ISAM_MODE_OPEN);
    ASSERT_NE(t_, nullptr);
    write_ends() = 0;
    isam_sqlite_on_write_end([](void*) { ++write_ends(); }, nullptr);
    ASSERT_GT(add(make("ABC", "AA", "998", "      before")), 0);

    ASSERT_EQ(isam_lockmode(t_, ISAM_LOCK_TABLE), 0);
    EXPECT_GT(add(make("ABC", "AA", "998", "        lost")), 0);
    testsupport::DiskFaults::set_full(true);
    const int ends = write_ends();
    EXPECT_EQ(isam_lockmode(t_, ISAM_UNLOCK_TABLE), -1);
    EXPECT_EQ(isam_errno, ISAM_ERR_FULL);
    testsupport::DiskFaults::set_full(false);
    EXPECT_GT(write_ends(), ends) << "the run's end is not told";
    EXPECT_TRUE(others_may_write(db_path_));
    EXPECT_EQ(times_in_file(db_path_), std::vector<std::string>{"      before"});
    // The table layer repeats a refused unlock: never into a success.
    ASSERT_EQ(db_isam_lock(t_), 0);
    EXPECT_GT(add(make("ABC", "AA", "998", "       again")), 0);
    testsupport::DiskFaults::set_full(true);
    EXPECT_EQ(db_isam_unlock(t_), -1);
    testsupport::DiskFaults::set_full(false);
    EXPECT_EQ(times_in_file(db_path_), std::vector<std::string>{"      before"});

    ASSERT_EQ(isam_lockmode(t_, ISAM_LOCK_TABLE), 0);
    EXPECT_FALSE(others_may_write(db_path_)) << "the run holds no lock";
    EXPECT_GT(add(make("ABC", "AA", "998", "       after")), 0);
    EXPECT_EQ(times_in_file(db_path_), std::vector<std::string>{"      before"});
    const int before_end = write_ends();
    EXPECT_EQ(isam_lockmode(t_, ISAM_UNLOCK_TABLE), 0);
    EXPECT_GT(write_ends(), before_end);
    EXPECT_TRUE(others_may_write(db_path_));
    EXPECT_EQ(times_in_file(db_path_), (std::vector<std::string>{"      before", "       after"}));
    isam_sqlite_on_write_end(nullptr, nullptr);
}

// A write of a locked run that meets the full disk makes SQLite undo the
// whole run. The run's later writes are refused with that cause, not
// committed one by one outside it under the numbers its undone adds had
// given out; its unlock reports the cause, and so does a repeat of it.
TEST_F(EngineTest, AWriteTheDiskRefusedUndoesTheRunAndItsLaterWritesAreRefused) {
    testsupport::DiskFaults::install();
    isam_close(t_);
    // A small page cache: the run's records go to the file before its end.
    isam_sqlite_set_cache_kb(1);
    t_ = isam_open("/x/wtcisam", ISAM_MODE_OPEN);
    ASSERT_NE(t_, nullptr);
    ASSERT_GT(add(make("ABC", "AA", "998", "      before")), 0);
    ASSERT_EQ(db_isam_lock(t_), 0);
    std::vector<int> given;
    int r = 0;
    for (int i = 0; i < 500 && r >= 0; ++i) {
        _wtc w = make("ABC", "AA", "998", ("run " + std::to_string(i)).c_str());
        std::memset(w.dwc_msg_buffer, 'x', 3000);
        if (i == 3) testsupport::DiskFaults::set_full(true);
        r = isam_add(t_, &w);
        if (r > 0) given.push_back(r);
    }
    testsupport::DiskFaults::set_full(false);
    ASSERT_EQ(r, -1);
    EXPECT_EQ(isam_errno, ISAM_ERR_FULL);
    ASSERT_FALSE(given.empty());
    // The run goes on: its writes are refused with the disk's cause.
    EXPECT_EQ(add(make("ABC", "AA", "998", "       loose")), -1);
    EXPECT_EQ(isam_errno, ISAM_ERR_FULL);
    r_ = make("ABC", "AA", "998", "      before");
    ASSERT_GT(isam_find(t_, &r_), 0);
    std::strncpy(r_.dwc_data, "changed", sizeof r_.dwc_data);
    EXPECT_EQ(isam_write(t_, &r_), -1);
    EXPECT_EQ(isam_delete(t_), -1);
    EXPECT_EQ(db_isam_unlock(t_), -1);
    EXPECT_EQ(isam_errno, ISAM_ERR_FULL);
    isam_sqlite_set_cache_kb(0);
    EXPECT_EQ(times_in_file(db_path_), std::vector<std::string>{"      before"});
    // The next run is whole.
    ASSERT_EQ(db_isam_lock(t_), 0);
    const int after = add(make("ABC", "AA", "998", "       after"));
    EXPECT_GT(after, 0);
    EXPECT_EQ(db_isam_unlock(t_), 0);
    EXPECT_EQ(times_in_file(db_path_), (std::vector<std::string>{"      before", "       after"}));
}

}  // namespace
