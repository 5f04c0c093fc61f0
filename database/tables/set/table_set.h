// Every table module of the library as one set: its name, its open and its
// close. A program that works on all the tables (the banner engine, the
// server command engine, the server's operator tools) opens them from here,
// in the one order, and closes them in the other.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command): the opens and closes work on the table modules'
// process-wide record buffers without a lock.
#pragma once

#include <span>

struct TableModule {
    const char* name;
    int (*open)();
    int (*close)();
};

// The modules in the order of closing.
std::span<const TableModule> db_table_modules();
// Positions in db_table_modules() in the order of opening.
std::span<const int> db_table_open_order();
// Opens every table in the order of opening, stopping at the first that
// fails: 0, or that table's result (its position in *failed when given).
int db_open_all_tables(int* failed = nullptr);
// Closes every table; the last close's result.
int db_close_all_tables();
