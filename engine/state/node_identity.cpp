// Node identity and the server link's small services (see node_identity.h).
#include "engine/state/node_identity.h"

#include <unistd.h>

#include <cstring>

#include "database/link/handshake.h"
#include "database/link/tio.h"
#include "database/tables/core/table_support.h"
#include "database/tables/people/staff.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/system/syspa.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/clock.h"

namespace {

// Deletes the check request and answers it to the process that asked.
void answer_check_main(_wtc* w) {
    const long pid = w->dwc_return_pid;
    const long windows_pid = w->dwc_return_windows_pid;
    db_wtc_delete();
    wtc_set_priority(10000);
    if (command_wtc(WtcAction::add, WtcCommand::a2, WtcProcess::BB, WtcProcess::SM, pid,
                    windows_pid) != 0)
        wtc_write_error_log("support", 88127);
}

}  // namespace

int banner_node_is_this_node(const char* node_name) {
    if (!node_name || !string_has_text(wtc_node_name, int(sizeof wtc_node_name))) return 0;
    return string_compare_n_trimmed(node_name, wtc_node_name, 16) == 0 ? 1 : 0;
}

void banner_set_this_node_name(const char* name) {
    string_copy_pad(wtc_node_name, name ? name : "", int(sizeof wtc_node_name));
    string_copy_max(wtc_node_name_trimmed, name ? name : "", int(sizeof wtc_node_name_trimmed));
    string_trim_blanks(wtc_node_name_trimmed);
    system_set_node_name(wtc_node_name_trimmed);
}

int banner_server_check_main(int received) {
    static time_t last = 0;
    _wtc* w = db_wtc_record();
    if (!w) return 0;
    if (received == 1) {
        if (w->dwc_flag != 0)
            log_printf(3, 1, "", "tgbanner WTC_CHECK_MAIN_SLAVE received main loop.");
        last = platform::clock_time();
        answer_check_main(w);
        return 0;
    }
    const time_t now = platform::clock_time();
    if (now - last <= 15) return 0;
    last = now;
    if (command_wtc(WtcAction::find, WtcCommand::a1, WtcProcess::SM, WtcProcess::BB, long(getpid()),
                    0) != 1)
        return 0;
    if (w->dwc_flag != 0)
        log_printf(3, 1, "", "tgbanner WTC_CHECK_MAIN_SLAVE received forced check.");
    answer_check_main(w);
    return 1;
}

char* BannerConfigureWinrshHost(char* output, int size) {
    if (!output || size < 1) return output;
    char value[200] = "";
    const char* word = nullptr;
    if (config_get_key(nullptr, "WINRSH_SERVER", value, int(sizeof value)) == 0) {
        string_trim_white(value);
        // The last word: a value of one word ("WINRSH_SERVER tg-server") is
        // that word, not the system record's name.
        const char* last = value;
        for (const char* p = value; *p; ++p)
            if (*p == ' ' || *p == '\t') last = p + 1;
        if (*last) word = last;
    }
    if (word) {
        string_copy_max(output, word, size);
    } else {
        char node[17];
        system_node_name(node, int(sizeof node));
        string_copy_max(output, node, size);
    }
    string_trim_white(output);
    return output;
}

int BannerClientServerName(char* buffer, int size) {
    if (!buffer || size < 1) return 0;
    if (SystemReadFile(buffer, size, "/home/tollgar/bin/.server.dns") >= 0) {
        string_trim_white(buffer);
        return 1;
    }
    buffer[0] = 0;
    config_get_key(nullptr, "SERVER", buffer, size);
    string_trim_white(buffer);
    return 2;
}

int find_manager_pin(char* output) {
    if (output) string_copy_max(output, "SYSADMIN  ", 11);
    _staff* s = db_staff_record();
    // Over the server link no staff record comes back whose class could be
    // read: the fallback stands.
    if (!s || talvik_link_mode != 0 || talvik_second_remote_mode != 0) return 0;
    const int current = db_staff_getcur();
    std::memset(s, 0, sizeof *s);
    std::memcpy(s->res_id, db_system_code, sizeof s->res_id);
    int found = 0;
    // The walk ends at the first record of another system (the step's
    // verify refuses it).
    for (int r = db_staff_find(); r > 0; r = db_staff_next())
        if (std::strncmp(s->dsf_class, "MGR", sizeof s->dsf_class) == 0) {
            if (output) string_copy_max(output, s->dsf_pin, 11);
            found = 1;
            break;
        }
    if (current > 0) db_staff_setcur(current);
    return found;
}
