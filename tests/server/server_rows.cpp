// The rows of a library table that hold a text (server_harness.h), read
// through SQLite: kept apart from the harness, which the whole-road and
// screen programs link with the empty table engine and no SQLite.
#include <sqlite3.h>

#include <string>

#include "tests/server/server_harness.h"

namespace servertest {

int rows_holding(const std::string& db, const char* table, const std::string& text) {
    sqlite3* h = nullptr;
    int n = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(h, 5000);
        const std::string sql = std::string("SELECT count(*) FROM t_") + table +
                                " WHERE instr(rec, CAST(?1 AS BLOB)) > 0";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, text.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return n;
}

}  // namespace servertest
