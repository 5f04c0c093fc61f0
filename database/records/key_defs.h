// The table of tables: for every database number its 4-letter name, the
// configuration key naming its local table, its record size and the layout
// of each of its keys. The local engine builds its indexes from here; the
// table modules take their record sizes from here.
//
// Threads: any; a constant table. Serve's loop thread reads it as well as the
// local engine.
#pragma once

#include <string_view>

struct key_part {
    int offset;  // byte offset in the record
    int width;   // bytes compared, in unsigned byte order
};

constexpr int KEY_MAX_PARTS = 10;

struct key_def {
    int key;  // key number as selected by setkey
    int part_count;
    key_part parts[KEY_MAX_PARTS];
};

struct table_def {
    int database;            // kdatabase
    const char* name;        // 4-letter name
    const char* config_key;  // configuration key of the local table, or null
    int record_size;         // 0 for numbers without a module
    const key_def* keys;
    int key_count;
};

constexpr int TABLE_DEF_COUNT = 35;

// The definition of a database number, or null for a number out of range.
const table_def* table_def_by_database(int database);
// The definition of a table without a configuration key (the archives) by
// its 4-letter name, or null.
const table_def* table_def_by_name(std::string_view name);
// The definition whose configuration key equals the name (case ignored), or null.
const table_def* table_def_by_config_key(std::string_view name);
// The key of a table, or null when the table has no such key.
const key_def* table_key(const table_def* table, int key);
