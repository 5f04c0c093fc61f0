// Engine start-up (see banner_init.h).
#include "engine/banner_init.h"

#include <cstdlib>
#include <new>

#include "database/link/tio.h"
#include "database/tables/archive.h"
#include "database/tables/bann.h"
#include "database/tables/date.h"
#include "database/tables/gsch.h"
#include "database/tables/hard.h"
#include "database/tables/hardware_record.h"
#include "database/tables/kind_predicates.h"
#include "database/tables/list.h"
#include "database/tables/small_tables.h"
#include "database/tables/stream.h"
#include "database/tables/syspa.h"
#include "database/tables/wtc.h"
#include "engine/hardware_list.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "platform/clock.h"

namespace {

struct TableOps {
    const char* name;
    int (*open)();
    int (*close)();
};

// In the order they are closed; they are opened in the same order.
const TableOps k_tables[] = {
    {"system parameters", db_syspa_init, db_syspa_close},
    {"graphs", db_graph_init, db_graph_close},
    {"distribution", db_dist_init, db_dist_close},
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
    {"hardware", db_hard_init, db_hard_close},
    {"dates", db_date_init, db_date_close},
    {"work queue", db_wtc_init, db_wtc_close},
};
constexpr int k_table_count = int(sizeof k_tables / sizeof k_tables[0]);

long g_current_time = 0;
int g_sign_verify_timeout = 10;
int g_failed_table = -1;

BannerStartHooks* g_hooks = new BannerStartHooks;

// The database node builds its device list from the hardware table: every
// record of a kind the engine serves becomes a device.
void database_node_start() {
    if (db_hard_start_raw() != 0) return;
    _hardware* last = nullptr;
    do {
        const _hard* rec = db_hard_record();
        if (!rec) break;
        char code[11];
        string_copy_max(code, rec->device_type, int(sizeof code));
        if (HardwareIsIPPhone(code) || HardwareIsCameraGroup(code)) continue;
        if (!HardwareIsSign(code)) continue;
        _hardware* d = load_hardware(last, db_hard_getcur(), 0, 1);
        if (!d) {
            char id[31];
            string_copy_max(id, rec->deviceid, int(sizeof id));
            log_printf(3, 1, "", "ERROR banner_init_hardware %s", id);
            continue;
        }
        last = d;
    } while (db_hard_next_raw() == 0);
}

}  // namespace

BannerStartHooks& banner_start_hooks() { return *g_hooks; }

void banner_start_hooks_reset() {
    g_hooks->~BannerStartHooks();
    new (g_hooks) BannerStartHooks{};
}

void banner_start_counters_reset() {
    g_hooks->banner_inits = 0;
    g_hooks->databases_closed = 0;
    g_hooks->hardware_freed = 0;
}

void banner_update_current_time() { g_current_time = long(platform::clock_time()); }
long banner_current_time() { return g_current_time; }

int banner_open_databases() {
    g_failed_table = -1;
    for (int i = 0; i < k_table_count; ++i) {
        const int rc = g_hooks->open_table ? g_hooks->open_table(i) : k_tables[i].open();
        if (rc != 0) {
            g_failed_table = i;
            log_printf(3, 1, "", "banner_open_databases: the %s table cannot be opened (%d)%s",
                       k_tables[i].name, rc, tio_link_failed() ? ", the link failed" : "");
            return rc;
        }
    }
    return 0;
}

int banner_close_databases() {
    ++g_hooks->databases_closed;
    int rc = 0;
    for (const TableOps& t : k_tables) rc = t.close();
    return rc;
}

int banner_init(int, int purge, long sync_record, int) {
    ++g_hooks->banner_inits;
    log_printf(5, 1, "function_start", "banner_init");
    log_printf(5, 1, "tgbanner", "_hardware structure size %d", int(sizeof(_hardware)));
    log_printf(5, 1, "tgbanner", "_board structure size %d", int(sizeof(_board)));
    banner_reset_hardware_lists();
    banner_update_current_time();

    if (banner_open_databases() != 0) {
        // A table lost to a failed link is a lost connection: the banner
        // thread cleans up and connects again. Anything else is fatal.
        if (tio_link_failed()) return -1;
        if (g_hooks->exit_process)
            g_hooks->exit_process(1);
        else
            std::exit(1);
        return -1;
    }

    if (system_is_database_node()) {
        if (g_hooks->database_node_start)
            g_hooks->database_node_start();
        else
            database_node_start();
    }
    (void)purge;
    (void)sync_record;

    char text[32];
    g_sign_verify_timeout = 10;
    if (config_get_key(nullptr, "SIGN_VERIFY_TIMEOUT", text, int(sizeof text)) == 0) {
        g_sign_verify_timeout = std::atoi(text);
        if (g_sign_verify_timeout < 1) g_sign_verify_timeout = 5;
    }
    log_printf(5, 1, "", "SIGN_VERIFY_TIMEOUT %d second(s)", g_sign_verify_timeout);
    log_printf(5, 1, "function_start", "banner_init returns 0");
    return 0;
}
