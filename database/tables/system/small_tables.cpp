// The connection, distribution, queue and graphic tables.
#include "database/tables/system/small_tables.h"

#include <cstring>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_members.h"
#include "database/tables/core/table_template.h"

namespace {

struct conn_table : table_traits {
    static constexpr int database = 3;
    static constexpr int record_size = 344;
    static constexpr const char* config_key = "CONNISAM";
    static constexpr const char* prefix = "db_conn_";
    static constexpr bool simple_retry = true;
    static constexpr bool add_note = false;
    static inline table_state state{};
};
using conn = table_accessor<conn_table>;
static_assert(sizeof(_conn) == conn_table::record_size);

struct dist_table : table_traits {
    static constexpr int database = 22;
    static constexpr int record_size = 576;
    static constexpr const char* config_key = "DISTISAM";
    static constexpr const char* prefix = "db_dist_";
    static inline table_state state{};
};
using dist = table_accessor<dist_table>;
static_assert(sizeof(_dist) == dist_table::record_size);

struct fifo_table : table_traits {
    static constexpr int database = 24;
    static constexpr int record_size = 768;
    static constexpr const char* config_key = "FIFOISAM";
    static constexpr const char* prefix = "db_fifo_";
    static inline table_state state{};
};
using fifo = table_accessor<fifo_table>;
static_assert(sizeof(_fifo) == fifo_table::record_size);

struct graph_table : table_traits {
    static constexpr int database = 29;
    static constexpr int record_size = 6184;
    static constexpr const char* config_key = "GRAFISAM";
    static constexpr const char* prefix = "db_graph_";
    static constexpr bool add_note = false;
    static inline table_state state{};
};
using graph = table_accessor<graph_table>;
static_assert(sizeof(_graph) == graph_table::record_size);

struct graph_pair {
    char text[20];
    char name[20];
};
graph_pair g_pairs[2];

}  // namespace

TG_DEFINE_MEMBERS(db_conn_, conn)
TG_DEFINE_MEMBERS(db_dist_, dist)
TG_DEFINE_MEMBERS(db_fifo_, fifo)
TG_DEFINE_MEMBERS(db_graph_, graph)

_conn* db_conn_record() {
    return static_cast<_conn*>(conn_table::state.record);
}
_dist* db_dist_record() {
    return static_cast<_dist*>(dist_table::state.record);
}
_fifo* db_fifo_record() {
    return static_cast<_fifo*>(fifo_table::state.record);
}
_graph* db_graph_record() {
    return static_cast<_graph*>(graph_table::state.record);
}

int db_conn_add() {
    return conn::add();
}
int db_conn_next_raw_local() {
    return conn::next_raw_local();
}
int db_conn_start_raw_local() {
    return conn::start_raw_local();
}

long db_conn_find_pair(const char* first_name, const char* second_name) {
    _conn* c = db_conn_record();
    if (!c || tables::blank(first_name) || tables::blank(second_name)) return 0;
    conn::setkey(0);
    tables::put_raw(c->res_id, db_system_code);
    tables::put(c->dcn_name1, first_name);
    tables::put(c->dcn_name2, second_name);
    const _conn wanted = *c;
    int r = conn::lookup([&](const char*) {
        return std::strncmp(c->res_id, db_system_code, 4) == 0 &&
               tables::same(c->dcn_name1, wanted.dcn_name1) &&
               tables::same(c->dcn_name2, wanted.dcn_name2);
    });
    return r > 0 ? conn::getcur() : 0;
}

int db_distr_add() {
    return dist::add();
}
int db_dist_next_raw() {
    return dist::next_raw();
}
int db_dist_start_raw() {
    return dist::start_raw();
}
int db_dist_getkey() {
    return dist::getkey();
}
int db_dist_lookup_possible() {
    return dist::lookup_possible() ? 1 : 0;
}

int db_fifo_add() {
    return fifo::add();
}
int db_fifo_next_raw_local() {
    return fifo::next_raw_local();
}
int db_fifo_start_raw_local() {
    return fifo::start_raw_local();
}

int db_graph_add() {
    return graph::add();
}

int db_graph_find_name(const char* name) {
    _graph* g = db_graph_record();
    if (!g || tables::blank(name)) return 0;
    graph::setkey(1);
    tables::put_raw(g->res_id, db_system_code);
    tables::put(g->dgr_name, name);
    char wanted[20];
    std::memcpy(wanted, g->dgr_name, sizeof wanted);
    return graph::lookup([&](const char*) {
               return std::strncmp(g->res_id, db_system_code, 4) == 0 &&
                      std::strncmp(g->dgr_name, wanted, sizeof wanted) == 0;
           }) > 0
               ? 1
               : 0;
}

void graph_pairs_clear() {
    std::memset(g_pairs, 0, sizeof g_pairs);
}

void graph_pairs_add(const char* text, const char* graphic_name) {
    for (graph_pair& p : g_pairs) {
        if (p.text[0]) continue;
        string_copy_max(p.text, text ? text : "", sizeof p.text);
        string_copy_max(p.name, graphic_name ? graphic_name : "", sizeof p.name);
        return;
    }
}

int graph_pairs_present() {
    return g_pairs[0].text[0] ? 1 : 0;
}

void graph_pair_get(int index, const char** text, const char** graphic_name) {
    const bool valid = index >= 0 && index < 2;
    if (text) *text = valid ? g_pairs[index].text : "";
    if (graphic_name) *graphic_name = valid ? g_pairs[index].name : "";
}

int is_yes_char(int character) {
    return character == '1' || character == 'Y' || character == 'y';
}

int distribution_spawn_voice_launch(int, const char*, const char*, const char*, long) {
    return 0;
}
