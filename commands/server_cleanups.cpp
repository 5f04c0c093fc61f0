// The clean-ups of old data (see server_cleanups.h). Each logs its line that
// begins with "Checking" even when its key is absent.
#include "commands/server_cleanups.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/server_command_loop.h"
#include "database/tables/bann.h"
#include "database/tables/staff_removal.h"
#include "database/tables/syspa.h"
#include "engine/ip_functions.h"
#include "engine/start_services.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"

namespace {

constexpr int kSentInstances = 27;  // "ZX" in the message-kind table
constexpr size_t kSonitorSwitch = 1273;
long g_removed_total = 0;
old_message_remover g_remover = db_bann_remove_old;

}  // namespace

void server_cleanups_set_remover(old_message_remover fn) {
    g_remover = fn ? fn : db_bann_remove_old;
    g_removed_total = 0;
}

int banner_remove_old_messages(long& next_run) {
    ServerLoopState& loop = server_loop_state();
    char age_text[80] = "0";
    long removed = 0;
    if (loop.pending_purge_days >= 0) {
        std::snprintf(age_text, sizeof age_text, "%ld", loop.pending_purge_days);
        removed = g_remover(kSentInstances, loop.pending_purge_days * 86400, 2);
    } else if (config_get_key(nullptr, "REMOVE_OLD_MESSAGES_AFTER", age_text, sizeof age_text) ==
               0) {
        removed = g_remover(kSentInstances, std::atol(age_text) * 86400, 2);
    } else {
        std::snprintf(age_text, sizeof age_text, "0");
    }
    if (removed > 0) {
        g_removed_total += removed;
        return -1;
    }
    log_printf(3, 2, "", "Checking REMOVE_OLD_MESSAGES_AFTER %s, deleted %ld", age_text,
               g_removed_total);
    loop.pending_purge_days = -1;
    g_removed_total = 0;
    next_run = GetDtsecForTime("0300am");
    return 0;
}

void banner_cleanup_customers(long& next_run) {
    const long now = banner_current_time();
    next_run = now + 86400;
    char text[80] = "";
    long removed = 0;
    if (config_get_key(nullptr, "CUSTOMERS_DELETE_AFTER", text, sizeof text) == 0)
        removed = StaffDeleteExpiredCustomers(std::atoi(text), now);
    else
        text[0] = 0;
    log_printf(3, 2, "", "Checking CUSTOMERS_DELETE_AFTER %s, deleted %ld", text, removed);
}

void banner_cleanup_sonitor(long& next_run) {
    next_run = banner_current_time() + 86400;
    const int days = config_get_int(nullptr, "TGBANNER_SONITOR_CLEANUP", 30);
    const _syspa* s = db_syspa_record();
    if (!s || !reinterpret_cast<const unsigned char*>(s)[kSonitorSwitch]) return;
    const char* company = TimeShareGetCompanyOption();
    char line[512];
    if (days > 0) {
        std::snprintf(line, sizeof line, "/home/tollgar/bin/dbsift %s -sonitor_cleanup %d &",
                      company, days);
        run_command(line, 0);
    }
    std::snprintf(line, sizeof line, "/home/tollgar/bin/tgsonitor.sh %s -BatteryPercentReport &",
                  company);
    run_command(line, 0);
    std::snprintf(line, sizeof line, "/home/tollgar/bin/tgsonitor.sh %s -MonitorErrors &",
                  company);
    run_command(line, 0);
}
