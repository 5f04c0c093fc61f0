// Where a table of a database file begins, for the tests that write over
// its pages: read with SQLite itself, past tgserver. A header of its own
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

}  // namespace servertest
