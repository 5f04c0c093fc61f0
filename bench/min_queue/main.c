/* The least a program can do to queue a record: open the SQLite file, insert
 * one row into the work queue, exit. The baseline of the operator command
 * bench: its record (a display record the bench made) is read from a file,
 * and it registers the table engine's key function and stores the record as
 * the engine does, as every connection that writes the tables must.
 *
 *   min_queue DATABASE RECORD_FILE */
#include <sqlite3.h>
#include <stdio.h>

#include "database/isam/sqlite_text_key.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: min_queue DATABASE RECORD_FILE\n", stderr);
        return 2;
    }
    static unsigned char record[16384];
    FILE* f = fopen(argv[2], "rb");
    if (!f) return 1;
    const size_t size = fread(record, 1, sizeof record, f);
    fclose(f);
    sqlite3* db = NULL;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK) return 1;
    sqlite3_busy_timeout(db, 5000);
    tg_sqlite_register_text_key(db);
    sqlite3_stmt* st = NULL;
    int rc = sqlite3_prepare_v2(db, "INSERT INTO t_WTCISAM(rec) VALUES(?1)", -1, &st, NULL);
    if (rc == SQLITE_OK) {
        /* Stored as the table engine stores a record: without the zero
         * bytes that end it. */
        sqlite3_bind_blob(st, 1, record, tg_record_stored_size(record, (int)size), SQLITE_STATIC);
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rc == SQLITE_DONE ? 0 : 1;
}
