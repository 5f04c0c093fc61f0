// Engine start-up (see banner_init.h).
#include "engine/node/banner_init.h"
#include "engine/media/sound_queue.h"
#include "engine/state/message_numbers.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "database/link/tio.h"
#include "database/tables/set/table_set.h"
#include "database/tables/core/table_support.h"
#include "database/tables/devices/hard.h"
#include "database/records/hardware_record.h"
#include "database/tables/devices/input.h"
#include "database/tables/devices/kind_predicates.h"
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
#include "database/tables/queue/wtc_request.h"
#include "database/tables/voice/voice.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/hardware_list.h"
#include "engine/ports/start_services.h"
#include "engine/messaging/device_groups.h"
#include "engine/messaging/message_stop.h"
#include "engine/sign/node_delivery.h"
#include "engine/state/node_identity.h"
#include "engine/state/node_state.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"

namespace {

int g_failed_table = -1;
BannerDailyJobs g_daily_jobs;

// Hardware records that never become devices of the database node's list.
bool never_listed(const char* code) {
    return HardwareIsAlarmPoint(code) || HardwareIsIPPhone(code) || HardwareIsPhoneGroup(code) ||
           HardwareIsCameraGroup(code) || HardwareIsIdenticard(code) ||
           HardwareIsWirelessButtonOrLocator(code);
}

// The database node builds its device list from the hardware table, one
// record after the other in the table's order.
void database_node_start() {
    _hardware* last = nullptr;
    const DeviceListLoadRun run;  // a shared port's look-up without a walk per device
    for (int r = db_hard_start_raw(); r > 0; r = db_hard_next_raw()) {
        const _hard* rec = db_hard_record();
        if (!rec) break;
        char code[11];
        string_copy_max(code, std::string(rec->device_type, 10).c_str(), int(sizeof code));
        char id[32];
        string_copy_max(id, std::string(rec->deviceid, 31).c_str(), int(sizeof id));
        if (never_listed(code) || BannerCheckSkipDeviceEmulateOrTest(id)) continue;
        if (_hardware* d = banner_init_hardware(last, 0, 0))
            last = d;
        else
            log_printf(3, 1, "", "ERROR banner_init_hardware %s", id);
    }
    banner_prepare_groups();
    DisplayHardwareInformation(nullptr);
}

// In sync mode the engine serves one device record for the server.
void take_sync_node_name(long sync_record) {
    if (!banner_sync_mode) return;
    if (sync_record < 1) {
        banner_set_this_node_name("server__bclient");
        return;
    }
    if (db_hard_setcur(int(sync_record)) <= 0) return;
    const _hard* rec = db_hard_record();
    char code[11];
    string_copy_max(code, std::string(rec->device_type, 10).c_str(), int(sizeof code));
    if (HardwareIsForkedDevice(code) && !HardwareIsFirePanelEvac(code)) {
        char name[16];
        string_copy_max(name, wtc_node_name, int(sizeof name));
        banner_set_this_node_name(name);  // blank-padded again
    }
}

void set_daily_jobs() {
    const long now = banner_current_time();
    for (long& t : g_daily_jobs.late_evening) t = GetDtsecForTime("1159pm");
    g_daily_jobs.hourly = now + 3600;
    for (long& t : g_daily_jobs.early_morning) t = GetDtsecForTime("0300am");
    g_daily_jobs.soon = now + 30;
}

// The message's duration in seconds; the alternate one when its flag is set.
long message_duration(const _bann& m) {
    return m.dbn_opt_1456[1] ? m.dbn_alt_duration : m.dbn_duration;
}

bool message_active(const _bann& m) {
    return std::strncmp(m.dbn_status, "ACTIVE     ", 11) == 0;
}

// The record numbers of the active messages of the kind (any kind with
// null), in the table's order.
std::vector<long> active_records(const char* kind) {
    std::vector<long> out;
    const _bann* m = db_bann_record();
    if (!m) return out;
    for (int r = db_bann_start_raw(); r > 0; r = db_bann_next_raw())
        if (message_active(*m) && (!kind || std::strncmp(m->dbn_kind, kind, 2) == 0))
            out.push_back(r);
    return out;
}

board_show_fn g_board_show = nullptr;

}  // namespace

int banner_open_databases() {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "banner_open_databases", "%s", "");
    g_failed_table = -1;
    int rc = 0;
    const std::span<const TableModule> tables = db_table_modules();
    const std::span<const int> order = db_table_open_order();
    for (size_t i = 0; i < order.size() && rc == 0; ++i) {
        const TableModule& table = tables[size_t(order[i])];
        rc = banner_start_hooks().open_table ? banner_start_hooks().open_table(int(i))
                                             : table.open();
        if (rc != 0) {
            g_failed_table = order[i];
            log_printf(3, 1, "", "banner_open_databases: the %s table cannot be opened (%d)%s",
                       table.name, rc, tio_link_failed() ? ", the link failed" : "");
        }
    }
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "banner_open_databases", "%d", rc);
    return rc;
}

int banner_close_databases() {
    ++banner_start_hooks().databases_closed;
    return db_close_all_tables();
}

const BannerDailyJobs& banner_daily_jobs() {
    return g_daily_jobs;
}

int banner_init(int, int, long sync_record, int) {
    ++banner_start_hooks().banner_inits;
    if (diagnostic_label_enabled("function_start")) log_printf(1, 1, "banner_init", "%s", "");
    log_printf(5, 1, "tgbanner", "_hardware structure size %d", int(sizeof(_hardware)));
    log_printf(5, 1, "tgbanner", "_board structure size %d", int(sizeof(_board)));
    banner_reset_hardware_lists();
    BannerClearSoundQueue();
    banner_message_numbers_reset();
    char directory[31] = "", message_name[31] = "";
    SystemSetupHotKey(5, 0, "", directory, message_name, "", "", 0, nullptr);
    banner_update_current_time();

    if (banner_open_databases() != 0) {
        // A table lost to a failed link is a lost connection: the banner
        // thread cleans up and connects again. Anything else is fatal.
        if (tio_link_failed()) return -1;
        if (banner_start_hooks().exit_process)
            banner_start_hooks().exit_process(1);
        else
            std::exit(1);
        return -1;
    }

    const bool database_node = system_is_database_node() != 0;
    if (database_node) {
        BannerCheckVideoPlayers(nullptr, 0);
        if (banner_start_hooks().database_node_start)
            banner_start_hooks().database_node_start();
        else
            database_node_start();
    }
    take_sync_node_name(sync_record);
    if (database_node) {
        banner_tap_ack_seconds = config_get_int(nullptr, "TAP_ACK_TIMEOUT", 10);
        BannerResetPhoneCalls();
    } else {
        banner_node_open_ports();
    }

    BannerReadIntervals();
    banner_sign_verify_seconds = config_get_int(nullptr, "SIGN_VERIFY_TIMEOUT", 10);
    if (banner_sign_verify_seconds < 1) banner_sign_verify_seconds = 5;
    log_printf(3, 1, "", "SIGN_VERIFY_TIMEOUT %d second(s)", banner_sign_verify_seconds);
    set_daily_jobs();
    if (diagnostic_label_enabled("function_return")) log_printf(4, 0, "banner_init", "%d", 0);
    return 0;
}

void BannerStopMessageRecord() {
    const long record = db_bann_getcur();
    if (record <= 0) return;
    // Stopped everywhere with its record ended (not active any more, its
    // stop stamped), then current again for the caller to write back.
    stop_message(record, nullptr, -1, -1, 0, 1, 0);
    db_bann_setcur(int(record));
}

void board_init_register_show(board_show_fn show) {
    g_board_show = show;
}

void board_init() {
    ++banner_start_hooks().board_inits;
    for (int kind : {12, 13, 14}) EventDeleteAllOfKind(kind);
    _bann* message = db_bann_record();
    if (!message) return;
    // The display, the recipients and the message events read the flag while
    // the active messages are looked at again; it drops on every way out.
    struct Redisplay {
        Redisplay() { banner_engine_texts().restart_redisplay = 1; }
        ~Redisplay() { banner_engine_texts().restart_redisplay = 0; }
    } redisplay;

    // The schedule, schedule-launch and voice-launch messages that were
    // running are stopped: their schedules start them again.
    struct StopRow {
        const char* kind;
        const char* log;
    };
    static constexpr StopRow kStops[] = {
        {"SC", "board_init() stopping all active schedule messages"},
        {"SL", "board_init() stopping all active schedule launch messages"},
        {"VL", "board_init() stopping all active voice launch messages"},
    };
    for (const StopRow& row : kStops) {
        log_printf(5, 1, "tgbanner", "%s", row.log);
        for (long record : active_records(row.kind)) {
            if (db_bann_setcur(int(record)) != record) continue;
            BannerStopMessageRecord();
            if (db_bann_write() < 0)
                log_printf(3, 1, "", "---> ERROR %d BANN WRITE BOARD_INIT STOP %ld",
                           db_engine_error, record);
        }
    }

    log_printf(3, 1, "", "board_init() find active messages and display");
    const long now = banner_update_current_time();
    int shown = 0;
    bool second_pass = false;
    // The records are taken first: showing a message moves the table.
    const std::vector<long> active = active_records(nullptr);
    for (long record : active) {
        if (db_bann_setcur(int(record)) != record) continue;
        const long duration = message_duration(*message);
        const long launched = std::atol(std::string(message->dbn_launch_dtsec, 11).c_str());
        if (duration > 0 && launched + duration <= now) {
            log_printf(3, 1, "", "board_init() Restart detected expired message pin='%s' '%s'",
                       message->dbn_pin, message->dbn_name);
            if (_wtc* w = db_wtc_record()) {
                w->dwc_record_num = int32_t(record);
                if (command_wtc(WtcAction::add, WtcCommand::LT, WtcProcess::BB, WtcProcess::BB,
                                SystemGetBannerPid(), 0) != 0)
                    wtc_write_error_log("support", 53515);
            }
            continue;
        }
        char group[32] = {};
        std::memcpy(group, message->dbn_sign_group, sizeof message->dbn_sign_group);
        // A message linked to another record only has its devices marked.
        const long linked = message->dbn_tracking_record;
        if (linked <= 0 || linked == record) {
            BannerRestartCheck();
            if (g_board_show && g_board_show() != 0) second_pass = true;
            db_bann_setcur(int(record));
            banner_remove_old_dial_record();
            ++shown;
        }
        set_hardware_update(group);
    }
    if (second_pass) {
        log_printf(5, 1, "active_messages", "board_init() read in active records SECOND stage");
        for (long record : active_records(nullptr)) {
            if (db_bann_setcur(int(record)) != record) continue;
            const long duration = message_duration(*message);
            const long launched = std::atol(std::string(message->dbn_launch_dtsec, 11).c_str());
            if (duration > 0 && launched + duration <= now) continue;
            if (g_board_show) g_board_show();
        }
    }
    if (shown > 0) log_printf(3, 1, "", "board_init() reading in %d active messages", shown);
}
