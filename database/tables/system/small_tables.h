// The connection (3, "CONN"), distribution (22, "DIST"), queue (24, "FIFO")
// and graphic (29, "GRAF") tables, the graphic substitution pairs and two
// small helpers.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The record buffer and the selected key are process-wide
// and hold no lock; so are the graphic substitution pairs.
#pragma once

#include "database/records/small_records.h"

_conn* db_conn_record();
_dist* db_dist_record();
_fifo* db_fifo_record();
_graph* db_graph_record();

#define TG_TABLE_MEMBERS(p)           \
    int p##init();                    \
    int p##close();                   \
    int p##setkey(int key);           \
    int p##getcur();                  \
    int p##seterror();                \
    int p##verify(int result);        \
    int p##pos();                     \
    int p##setcur(int record_number); \
    int p##find();                    \
    int p##read();                    \
    int p##next();                    \
    int p##prev();                    \
    int p##start();                   \
    int p##delete ();                 \
    int p##write();

TG_TABLE_MEMBERS(db_conn_)
int db_conn_add();
int db_conn_next_raw_local();
int db_conn_start_raw_local();
long db_conn_find_pair(const char* first_name, const char* second_name);

TG_TABLE_MEMBERS(db_dist_)
int db_distr_add();
int db_dist_next_raw();
int db_dist_start_raw();
int db_dist_getkey();
int db_dist_lookup_possible();

TG_TABLE_MEMBERS(db_fifo_)
int db_fifo_add();
int db_fifo_next_raw_local();
int db_fifo_start_raw_local();

TG_TABLE_MEMBERS(db_graph_)
int db_graph_add();
int db_graph_find_name(const char* name);

#undef TG_TABLE_MEMBERS

// Graphic substitution pairs: two entries of a text and a graphic name.
void graph_pairs_clear();
void graph_pairs_add(const char* text, const char* graphic_name);
int graph_pairs_present();
// Pair 0 or 1: its text and graphic name (empty texts for a free pair or another index).
void graph_pair_get(int index, const char** text, const char** graphic_name);

int is_yes_char(int character);
int distribution_spawn_voice_launch(int mode, const char* pin, const char* text,
                                    const char* voice_file, long voice_record);
