// Where a table of a database file begins, for the tests that write over
// its pages, and a copy of a database made by SQLite's backup: with SQLite
// itself, past tgserver. A header of its own
// (and inline), so that only the test programs that link SQLite include it.
// Threads: any.
#pragma once

#include <sqlite3.h>

#include <string>

namespace servertest {

// The root page of a table or index of the database; 0 when there is none.
inline long root_page(const std::string& db, const char* name) {
    sqlite3* h = nullptr;
    long root = 0;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT rootpage FROM sqlite_master WHERE name=?1", -1, &st,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) root = long(sqlite3_column_int64(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return root;
}

// Copies the database at `from` (its log read too, as SQLite's backup reads
// it, also while another program writes it) to `to`; true when whole.
inline bool backup_database(const std::string& from, const std::string& to) {
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    bool done = false;
    if (sqlite3_open(from.c_str(), &src) == SQLITE_OK &&
        sqlite3_open(to.c_str(), &dst) == SQLITE_OK) {
        if (sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main")) {
            done = sqlite3_backup_step(b, -1) == SQLITE_DONE;
            done = sqlite3_backup_finish(b) == SQLITE_OK && done;
        }
    }
    sqlite3_close(dst);
    sqlite3_close(src);
    return done;
}

}  // namespace servertest
