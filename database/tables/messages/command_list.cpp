// The command-list table module (see command_list.h): one instance of the
// table template; nothing here reads the lines' fields.
#include "database/tables/messages/command_list.h"

#include "database/tables/core/table_members.h"
#include "database/tables/core/table_template.h"

namespace {

struct start_table : table_traits {
    static constexpr int database = COMMAND_LIST_DATABASE;
    static constexpr int record_size = COMMAND_LIST_RECORD_SIZE;
    static constexpr const char* config_key = "STSTISAM";
    static constexpr const char* prefix = "db_start_";
    static inline table_state state{};
};
using start = table_accessor<start_table>;

}  // namespace

_start* db_start_record() {
    return static_cast<_start*>(start::st().record);
}

TG_DEFINE_MEMBERS(db_start_, start)

int db_start_add() {
    return start::add();
}
int db_start_write_local() {
    return start::write_local();
}
int db_start_next_raw() {
    return start::next_raw();
}
int db_start_start_raw() {
    return start::start_raw();
}
