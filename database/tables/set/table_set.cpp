// The set of the library's table modules (see database/tables/set/table_set.h).
#include "database/tables/set/table_set.h"

#include "database/tables/devices/hard.h"
#include "database/tables/devices/input.h"
#include "database/tables/devices/signs.h"
#include "database/tables/messages/archive.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/command_list.h"
#include "database/tables/messages/stream.h"
#include "database/tables/people/cust.h"
#include "database/tables/people/link.h"
#include "database/tables/people/list.h"
#include "database/tables/people/session_tables.h"
#include "database/tables/people/sort.h"
#include "database/tables/people/staff.h"
#include "database/tables/schedules/date.h"
#include "database/tables/schedules/event.h"
#include "database/tables/schedules/gsch.h"
#include "database/tables/system/small_tables.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "database/tables/voice/voice.h"

namespace {

// They open in one order (stopping at the first that fails) and close in
// another.
const TableModule kModules[] = {
    {"system parameters", db_syspa_init, db_syspa_close},
    {"graphs", db_graph_init, db_graph_close},
    {"staff", db_staff_init, db_staff_close},
    {"links", db_link_init, db_link_close},
    {"voice messages", db_voice_init, db_voice_close},
    {"distribution", db_dist_init, db_dist_close},
    {"events", db_event_init, db_event_close},
    {"inputs", db_input_init, db_input_close},
    {"sort", db_sort_init, db_sort_close},
    {"connections", db_conn_init, db_conn_close},
    {"lists", db_list_init, db_list_close},
    {"group schedules", db_gsch_init, db_gsch_close},
    {"messages", db_bann_init, db_bann_close},
    {"message archive", db_bann_archive_init, db_bann_archive_close},
    {"streams", db_forw_init, db_forw_close},
    {"variables", db_bvar_init, db_bvar_close},
    {"stream archive", db_forw_archive_init, db_forw_archive_close},
    {"archive numbers", db_archive_init, db_archive_close},
    {"fifo", db_fifo_init, db_fifo_close},
    {"customers", db_cust_init, db_cust_close},
    {"hardware", db_hard_init, db_hard_close},
    {"dates", db_date_init, db_date_close},
    {"work queue", db_wtc_init, db_wtc_close},
    {"signs", db_signs_init, db_signs_close},
    {"management", db_manag_init, db_manag_close},
    {"personal variables", db_pvar_init, db_pvar_close},
    {"sessions", db_session_init, db_session_close},
    {"command lists", db_start_init, db_start_close},
};
constexpr int kCount = int(sizeof kModules / sizeof kModules[0]);
constexpr int kOpenOrder[kCount] = {0, 12, 14, 15, 17, 13, 16, 10, 20, 19, 21, 22, 18, 4, 5, 11, 2, 3, 1, 8, 9, 7, 6, 23, 24, 25, 26, 27};

}  // namespace

std::span<const TableModule> db_table_modules() {
    return kModules;
}

std::span<const int> db_table_open_order() {
    return kOpenOrder;
}

int db_open_all_tables(int* failed) {
    for (int position : kOpenOrder) {
        const int rc = kModules[position].open();
        if (rc == 0) continue;
        if (failed) *failed = position;
        return rc;
    }
    return 0;
}

int db_close_all_tables() {
    int rc = 0;
    for (const TableModule& t : kModules) rc = t.close();
    return rc;
}
