// The clean-ups of old data (see server_cleanups.h). Each logs its line that
// begins with "Checking" even when its key is absent. The voice walks go over
// the table raw and then delete what they collected: every record older than
// the limit goes, which is what a walk in time order that stops at the first
// younger record removes, without a key of its own for the voice table.
#include "commands/loop/server_cleanups.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/loop/server_command_loop.h"
#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/signs.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/staff_removal.h"
#include "database/tables/system/syspa.h"
#include "database/tables/voice/voice.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/fifo_records.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/ports/sign_checks.h"
#include "engine/ports/start_services.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "platform/paths.h"

namespace {

constexpr int kSentInstances = 27;  // "ZX" in the message-kind table
constexpr unsigned char kPretranslated = 'E', kVoiceMail = 1;
long g_removed_total = 0;
old_message_remover g_remover = db_bann_remove_old;

// The voice records of the owner kind in state 1 whose time stamp lies
// before the limit, in table order.
std::vector<int> old_voice_records(unsigned char owner_kind, long limit) {
    std::vector<int> found;
    const _voice* v = db_voice_record();
    if (!v) return found;
    for (int r = db_voice_start_raw(); r > 0; r = db_voice_next_raw())
        if (std::memcmp(v->res_id, db_system_code, sizeof v->res_id) == 0 &&
            v->dvc_owner_kind == owner_kind && v->dvc_state == 1 &&
            tables::number(v->dvc_id) < limit)
            found.push_back(r);
    return found;
}

// "DD-SSS-YY HH:MM am ": the stamp of the clean-up log lines.
std::string log_stamp() {
    char date[32] = "", time[32] = "";
    datetime_format_today(date, "DD-SSS-YY");
    datetime_format_now(time, "HH:MM am");
    return std::string(date) + " " + time + " ";
}

// A field's text as the clean-ups read it: at most 63 bytes of it.
std::string short_field(const char* field, size_t size) {
    return field_text(field, std::min<size_t>(size, 63));
}

// The age key of a device clean-up: false (logged) when the key is absent.
bool cleanup_days(const char* key, long& days) {
    char text[80] = "";
    if (config_get_key(nullptr, key, text, sizeof text) != 0) {
        log_printf(3, 0, "", "Checking %s not enabled.", key);
        return false;
    }
    days = std::atol(text);
    return true;
}

// Removes a banner log named after a device id (in the company's folder) or
// a node name ("/home/tollgar/log/tgbanner.<name>.log"). The name becomes
// part of the path, so a name that is not a plain file-name part keeps its
// file and is logged.
void remove_banner_log(const std::string& name, bool company_folder) {
    if (!platform::safe_file_name(name)) {
        log_printf(3, 0, "", "VANTREL_CLEANUP log file refused for the name '%s'", name.c_str());
        return;
    }
    const std::string company = company_folder ? TimeShareGetName() : "";
    const std::string folder =
        company.empty() ? "/home/tollgar/log/" : "/home/tollgar/log/" + company + "/";
    std::remove(platform::rooted(folder + "tgbanner." + name + ".log").c_str());
}

// A desktop client the clean-up takes: closed, its record present (and
// current), its client not active and not seen for the days.
bool stale_desktop_client(_hardware* d, long days, long now) {
    if (d->kind != kinds::virtual_sign || d->port_handle >= 0 || d->record_number <= 0)
        return false;
    if (db_hard_setcur(d->record_number) != d->record_number) return false;
    if (banner_check_client_active(d)) return false;
    return tables::number(db_hard_record()->last_contact) + days * 86400 < now;
}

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
    if (!s || !s->sonitor_switch) return;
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

void banner_cleanup_pretranslated_messages(long& next_run) {
    const long now = banner_current_time();
    next_run = now + 86400;
    const long days = config_get_int(nullptr, "PRETRANSLATED_MESSAGES_DELETE_AFTER", 10);
    _voice* v = db_voice_record();
    for (int r : old_voice_records(kPretranslated, now - days * 86400)) {
        if (db_voice_setcur(r) != r) continue;
        char path[260] = "";
        const bool have_path = VoiceTranslateFileName(path, sizeof path, v->dvc_directory,
                                                      int(sizeof v->dvc_directory)) >= 0 &&
                               path[0];
        if (db_voice_delete() < 0) break;
        if (have_path) std::remove(platform::rooted(path).c_str());
        log_printf(3, 1, "", "Cleanup pretranslated message %s", path);
    }
}

void banner_cleanup_voice_mail(long& next_run) {
    const long now = banner_current_time();
    next_run = now + 86400;
    char text[80] = "";
    long deleted = 0;
    if (config_get_key(nullptr, "UNREAD_VOICE_MAIL_DELETE_AFTER", text, sizeof text) != 0)
        text[0] = 0;
    const long days = std::atol(text);
    _voice* v = db_voice_record();
    if (days > 0 && v) {
        for (int r : old_voice_records(kVoiceMail, now - days * 86400)) {
            if (db_voice_setcur(r) != r) continue;
            const long related = v->dvc_shared;
            if (db_voice_delete() < 0) break;
            ++deleted;
            // The shared recording loses one reference and goes with its
            // file at none.
            if (related > 0 && db_voice_setcur(int(related)) == related)
                voice_mail_delete_with_file();
            else
                log_printf(3, 2, "", "ERROR %d setcur in unread voicemail delete %ld",
                           db_voice_seterror(), related);
        }
    }
    log_printf(3, 2, "", "Checking UNREAD_VOICE_MAIL_DELETE_AFTER %s deleted %ld", text, deleted);
}

void banner_cleanup_desktop_clients(long& next_run) {
    const long now = banner_current_time();
    next_run = now + 86400;
    const std::string log_file =
        std::string("/home/tollgar/log/") + TimeShareGetNameSlash() + "vantrel_cleanup.log";
    std::string stamp = log_stamp();
    const std::string running = stamp + "CLEANUP running\n";
    SystemWriteFile(running.c_str(), -1, log_file.c_str(), 1);
    long days = 0;
    if (!cleanup_days("VANTREL_CLEANUP_AFTER", days)) return;
    const int force = config_get_int(nullptr, "TGBANNER_FORCE_VANTREL_CLEANUP", 0);
    const _syspa* s = db_syspa_record();
    const bool enabled = s && s->desktop_cleanup;
    long count = 0;
    if (days > 0 && (enabled || force)) {
        for (_hardware* d = banner_get_hardware_list(); d;) {
            if (!stale_desktop_client(d, days, now)) {
                d = d->next;
                continue;
            }
            ++count;
            const _hard* h = db_hard_record();
            const std::string id = short_field(d->device_id, sizeof d->device_id);
            const std::string node = short_field(h->node_name, sizeof h->node_name);
            log_printf(3, 1, "", "VANTREL_CLEANUP deleted node %s", id.c_str());
            const std::string line = stamp + "CLEANUP " + id + "," + node + "\n";
            SystemWriteFile(line.c_str(), -1, log_file.c_str(), 1);
            db_signs_delete_device(d->device_id, stamp.c_str(), log_file.c_str());
            board_verify(nullptr, 0, 1);
            board_verify_write(nullptr, 1);
            banner_check_remove_fifo_records(d, 0);
            HardwareDisablePort(d, 0, 0);
            remove_banner_log(id, true);
            if (db_hard_setcur(d->record_number) == d->record_number) db_hard_delete();
            remove_banner_log(node, false);
            d = delete_hardware(d, 0, 0);
        }
    }
    log_printf(3, 2, "", "Checking VANTREL_CLEANUP_AFTER %ld, deleted %ld", days, count);
}

void banner_cleanup_mobile_apps(long& next_run) {
    const long now = banner_current_time();
    next_run = now + 86400;
    const std::string log_file =
        std::string("/home/tollgar/log/") + TimeShareGetNameSlash() + "mobileapp_cleanup.log";
    const std::string stamp = log_stamp();
    const std::string running = stamp + "Mobile APP CLEANUP running\n";
    SystemWriteFile(running.c_str(), -1, log_file.c_str(), 1);
    long days = 0;
    if (!cleanup_days("MOBILEAPP_CLEANUP_AFTER", days)) return;
    const int force = config_get_int(nullptr, "TGBANNER_FORCE_MOBILEAPP_CLEANUP", 0);
    long count = 0;
    _hard* h = db_hard_record();
    if ((days > 0 || force) && h) {
        // Key 14 walks the kind code in order; after a delete the walk takes
        // up again behind the last record kept.
        int kept = 0;
        for (;;) {
            db_hard_setkey(14);
            int r;
            if (kept > 0 && db_hard_setcur(kept) == kept) {
                r = db_hard_next();
            } else {
                std::memset(h, 0, sizeof *h);
                std::memcpy(h->res_id, db_system_code, sizeof h->res_id);
                tables::put(h->device_type, "MOBILE APP");
                tables::empty(h->terminal_server_ip);
                r = db_hard_find();
            }
            if (r <= 0 || std::memcmp(h->res_id, db_system_code, sizeof h->res_id) != 0 ||
                !tables::same_as(h->device_type, "MOBILE APP"))
                break;
            if (tables::number(h->last_contact) + days * 86400 >= now) {
                kept = r;
                continue;
            }
            const std::string id = short_field(h->deviceid, sizeof h->deviceid);
            const std::string node = short_field(h->node_name, sizeof h->node_name);
            log_printf(3, 1, "", "MOBILEAPP_CLEANUP deleted node %s", id.c_str());
            const std::string line = stamp + "CLEANUP " + id + "," + node + "\n";
            SystemWriteFile(line.c_str(), -1, log_file.c_str(), 1);
            if (db_hard_delete() < 0) break;
            ++count;
        }
        db_hard_setkey(0);
    }
    log_printf(3, 2, "", "Checking MOBILEAPP_CLEANUP_AFTER %ld, deleted %ld", days, count);
}
