// One pass of the server command loop (see server_command_loop.h).
//
// The read. Records are read in the work queue's order (key 0: node and
// destination, then priority and time) and handed to the dispatch table.
// A record the table leaves queued (a code taken without action, a handler
// built elsewhere, the paging step, a code the table does not name) must not
// hold back the records behind it, and a queue of thousands of such records
// must not cost a walk from the head for every record read. So the read
// takes the record numbers of the queue in one walk, then handles them in
// that order, each made current by its number (a handler may have removed
// or rewritten a later one: it is skipped, or looked at as it is now). The
// handlers move the work queue's position (they add answers and look up
// other records), which is why the walk is not left to continue from it.
// Records queued meanwhile are taken by another walk of the same pass, over
// the records not yet seen; the pass's read ends when a walk finds none.
// Records left queued stay for whoever removes them and are logged once.
// A record whose code no read ever takes (a code taken without action, the
// paging step, a code without a handler or row) is not looked at again, and
// a pass whose engine reports nothing queued since the last read, which
// left only such records, reads nothing: a queue of thousands of them costs
// the engine's passes nothing. "VT" still ends the read, as it always did,
// and so does the engine's stop, checked before every record.
//
// A run of node syncs ("SY") and lost clients ("ID") in the read is carried
// out in one transaction of the tables, and the devices the records flagged
// for an update are seen to once at the run's end. After a restart every
// desktop syncs at once, and after an outage every node's client is lost at
// once: a commit (a disk sync) and a walk of the whole device list after
// each record made the last of ten thousand nodes wait minutes. A run
// ends at a record of another code, after kSyncRun syncs or kSyncRunMs, and
// with the read: the first nodes' answers are committed while the others
// wait, and other writers (the server's own, the operator's commands) have
// the file between runs. A run whose transaction cannot be begun commits
// each record as before.
#include "commands/loop/server_command_loop.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "commands/clients/client_sync.h"
#include "commands/executors/message_executors.h"
#include "commands/loop/message_processor.h"
#include "commands/loop/server_dispatch.h"
#include "commands/loop/server_housekeeping.h"
#include "database/system_switches.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/wtc.h"
#include "database/tables/voice/voice.h"
#include "engine/hardware/device_status.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/engine_clock.h"
#include "engine/ports/device_ports.h"
#include "engine/state/banner_config.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "platform/clock.h"

namespace {

ServerLoopState g_loop;
disk_free_fn g_disk_free = system_disk_free;
stop_check_fn g_stop_check = nullptr;
queue_news_fn g_queue_news = nullptr;
dispatch_watch_fn g_dispatch_begin = nullptr;
dispatch_watch_fn g_dispatch_end = nullptr;
constexpr unsigned long kDefaultDiskThreshold = 705032704UL;
constexpr int kSyncRun = 512;
constexpr int64_t kSyncRunMs = 200;
constexpr int kSyncLockTries = 2000;

struct SyncRun {
    bool any = false;   // syncs were carried out since the run began
    bool open = false;  // their transaction is open
    int count = 0;
    int64_t since = 0;
};
SyncRun g_sync_run;

// The message table's path (BANNISAM) begins with the disk's path.
bool disk_holds_messages(const char* disk) {
    char path[81] = "";
    if (config_get_key("\\tollgar.cfg", "BANNISAM", path, sizeof path) != 0) return false;
    const size_t n = std::strlen(disk);
    return n > 0 && std::strncmp(path, disk, n) == 0;
}

// The oldest sent instance ("ZX", key 6: kind then launch time) gives the
// age of the purge.
void start_purge(const char* disk) {
    _bann* b = db_bann_record();
    if (!b) return;
    g_loop.next_old_message_removal = 0;
    const int key = db_bann_getkey();
    db_bann_setkey(6);
    std::memset(b, 0, sizeof *b);
    string_copy_max(b->res_id, db_system_code, sizeof b->res_id);
    string_copy_max(b->dbn_kind, "ZX", sizeof b->dbn_kind);
    if (db_bann_find() > 0 && std::strncmp(b->dbn_kind, "ZX", 2) == 0) {
        const long launched = std::atol(std::string(b->dbn_launch_dtsec, 11).c_str());
        g_loop.pending_purge_days = (banner_current_time() - launched) / 86400;
        log_printf(3, 2, "", "Initiating BBT_ZX purge on %s, days=%ld", disk,
                   g_loop.pending_purge_days);
    }
    db_bann_setkey(key);
}

// The record is addressed to "BB" of this node (system code, node name and
// destination, as key 0 leads).
bool addressed_here(const _wtc& w) {
    return std::strncmp(w.res_id, db_system_code, sizeof w.res_id) == 0 &&
           std::strncmp(w.dwc_node_name, wtc_node_name, sizeof w.dwc_node_name) == 0 &&
           std::strncmp(w.dwc_msg_destin, "BB", 3) == 0;
}

// The record numbers of the queue for "BB" on this node that this pass has
// not seen, in the read's order; each is marked seen.
std::vector<long> unseen_records(std::set<long>& seen) {
    std::vector<long> out;
    _wtc* w = db_wtc_record();
    if (!w) return out;
    db_wtc_setkey(0);
    std::memset(w, 0, sizeof *w);
    string_copy_max(w->res_id, db_system_code, sizeof w->res_id);
    std::memcpy(w->dwc_node_name, wtc_node_name, sizeof w->dwc_node_name);
    std::memcpy(w->dwc_msg_destin, "BB", 3);
    // Records a code leaves queued for good are not looked at again; those
    // gone from the queue leave that set.
    std::set<long> still_left;
    auto take = [&](long recno) {
        if (g_loop.fixed_left.count(recno))
            still_left.insert(recno);
        else if (seen.insert(recno).second)
            out.push_back(recno);
    };
    // The numbers from the key alone: a walk reads every record (two
    // overflow pages each), and after a restart the queue holds the syncs of
    // thousands of nodes.
    std::vector<long> numbers;
    if (db_wtc_find_numbers(3, &numbers) >= 0) {
        for (long recno : numbers) take(recno);
    } else {
        for (int r = db_wtc_find(); r > 0; r = db_wtc_next()) {
            if (!addressed_here(*w)) break;
            take(db_wtc_getcur());
        }
    }
    g_loop.fixed_left.swap(still_left);
    return out;
}

void show_command() {
    if (!banner_config.show_command && banner_debug_level <= 1) return;
    const _wtc& w = *db_wtc_record();
    log_printf(3, 10, "",
               "%s COMMAND=%.2s SOURCE=%.2s DESTIN=%.2s MAINPID=%d PID=%.10s WPID=%.10s "
               "RNODE=%.15s RECN#=%ld WTC=%ld",
               trimmed_start(banner_current_dtsec_text()).c_str(), w.dwc_rec_type, w.dwc_msg_source,
               w.dwc_msg_destin, int(getpid()), w.dwc_pid, w.dwc_windows_pid, w.dwc_return_node,
               long(w.dwc_record_num), long(db_wtc_getcur()));
}

// A record left queued is logged the first time a pass meets it.
void report_left(long recno, const char* code, const char* why) {
    if (!g_loop.reported.insert(recno).second) return;
    log_printf(3, 2, "", "check_banner_commands() record %ld (%.2s) left queued: %s", recno, code,
               why);
}

bool stop_asked() {
    return g_stop_check && g_stop_check();
}

// Whether what the row does with a record is fixed by its code alone (it
// takes none of them, whatever the engine's state): a record it left queued
// is left again at every read.
bool leaves_for_good(const DispatchRow& row) {
    return !row.handler || row.outcome == DispatchOutcome::stay_leave ||
           row.outcome == DispatchOutcome::stay_queued || row.outcome == DispatchOutcome::paging;
}

// The run's end: its writes committed, the devices its syncs flagged seen to.
void end_sync_run() {
    if (!g_sync_run.any) return;
    if (g_sync_run.open && db_wtc_unlock_local() < 0)
        log_printf(3, 1, "", "check_banner_commands() the writes of %d syncs were not committed",
                   g_sync_run.count);
    g_sync_run = SyncRun{};
    client_sync_run_settings(false);
    update_seq_numbers(nullptr);
    // The run's lines go out in one write at its end, after its commit or
    // the line saying it failed (a write a line, a line a sync, was a tenth
    // of the engine's work).
    log_hold_output(false);
}

// The run's transaction. While nodes sync the server's writer commits
// often (their requests, the records they read): a refused lock is tried
// again after a millisecond, up to kSyncLockTries times, not after the table
// layer's 100 ms pause, which would leave the engine idle while thousands of
// nodes wait. False when the lock could not be had: the run's records are
// then committed one by one.
bool begin_sync_transaction() {
    for (int tries = 0; tries < kSyncLockTries; ++tries) {
        if (db_wtc_try_lock_local() == 0) return true;
        db_retry_pause(1);
    }
    return false;
}

// A sync joins the open run, or begins one.
void join_sync_run() {
    if (g_sync_run.any && (g_sync_run.count >= kSyncRun ||
                           platform::clock_monotonic_ms() - g_sync_run.since >= kSyncRunMs)) {
        end_sync_run();
        // The server's writer waited for the file meanwhile (the records
        // the nodes read, their adds): it goes first.
        db_retry_pause(2);
    }
    if (!g_sync_run.any) {
        g_sync_run.any = true;
        g_sync_run.open = begin_sync_transaction();
        g_sync_run.since = platform::clock_monotonic_ms();
        client_sync_run_settings(true);
        log_hold_output(true);
    }
    ++g_sync_run.count;
}

// Ends the run when the read ends, however it ends.
struct SyncRunScope {
    ~SyncRunScope() { end_sync_run(); }
};

// One record, current in the buffer: its row run; false when the read ends.
bool dispatch_current() {
    show_command();
    const long recno = db_wtc_getcur();
    char code[3] = {};
    std::memcpy(code, db_wtc_record()->dwc_rec_type, 2);
    const bool in_run = std::strncmp(code, "SY", 2) == 0 || std::strncmp(code, "ID", 2) == 0;
    if (in_run)
        join_sync_run();
    else
        end_sync_run();
    const DispatchRow* row = server_dispatch_row(code);
    // The watch sees the record carried out, not one left for no command.
    struct Watched {
        long recno;
        explicit Watched(long r, bool on) : recno(on ? r : 0) {
            if (recno) g_dispatch_begin(recno, db_wtc_record());
        }
        ~Watched() {
            if (recno && g_dispatch_end) g_dispatch_end(recno, nullptr);
        }
    } watched(recno, row && g_dispatch_begin);
    if (!row) {
        report_left(recno, code, "no command of that code");
        g_loop.fixed_left.insert(recno);
        return true;
    }
    switch (server_dispatch_run(*row)) {
        case DispatchOutcome::next:
            // The sequence-number update also ends the deleted state a
            // "BD" leaves behind. Those of a run wait for its end.
            if (!in_run) update_seq_numbers(nullptr);
            message_executor_state().message_deleted = 0;
            return true;
        case DispatchOutcome::stop_read:
            return false;
        case DispatchOutcome::stay_leave:
        case DispatchOutcome::stay_queued:
        case DispatchOutcome::paging:
        case DispatchOutcome::by_handler:
            report_left(recno, code,
                        row->outcome == DispatchOutcome::by_handler   ? "kept by its handler"
                        : row->outcome == DispatchOutcome::stay_leave ? "taken without action"
                                                                      : "no handler here");
            if (leaves_for_good(*row))
                g_loop.fixed_left.insert(recno);
            else
                g_loop.unfinished = true;
            return true;
    }
    return true;
}

void read_and_dispatch() {
    const SyncRunScope run;
    std::set<long> seen;
    // Until the read has run to its end leaving only records that no later
    // read would take either.
    g_loop.unfinished = true;
    bool kept = false;
    for (;;) {
        banner_update_current_time();
        g_loop.unfinished = false;
        const std::vector<long> records = unseen_records(seen);
        if (records.empty()) {
            g_loop.unfinished = kept;
            return;
        }
        for (long recno : records) {
            if (stop_asked()) {
                g_loop.unfinished = true;
                return;
            }
            banner_update_current_time();
            // Removed meanwhile, or rewritten for another process or node.
            if (db_wtc_setcur(int(recno)) != recno || !addressed_here(*db_wtc_record())) continue;
            if (!dispatch_current()) {
                g_loop.unfinished = true;
                return;
            }
            kept = kept || g_loop.unfinished;
        }
        // Stale entries of records gone are dropped now and then.
        if (g_loop.reported.size() > 4096) g_loop.reported.clear();
    }
}

}  // namespace

ServerLoopState& server_loop_state() {
    return g_loop;
}

void server_loop_reset() {
    g_loop = ServerLoopState{};
    g_disk_free = system_disk_free;
    g_stop_check = nullptr;
    g_queue_news = nullptr;
    g_dispatch_begin = g_dispatch_end = nullptr;
    housekeeping_reset();
}

void server_loop_set_dispatch_watch(dispatch_watch_fn begin, dispatch_watch_fn end) {
    g_dispatch_begin = begin;
    g_dispatch_end = end;
}

void server_loop_set_stop_check(stop_check_fn fn) {
    g_stop_check = fn;
}

void server_loop_set_queue_news(queue_news_fn fn) {
    g_queue_news = fn;
}

void server_loop_set_disk_free(disk_free_fn fn) {
    g_disk_free = fn ? fn : system_disk_free;
}

void server_check_disks() {
    // The home folder's path whole: cut short it named a folder that is not
    // there, whose free space (none) sent the check to "/".
    char free_text[40] = "", threshold_text[40] = "", home[PATH_MAX] = "";
    config_get_home(home, sizeof home);
    const int disks = voice_load_record_disks();
    const long now = banner_current_time();
    g_loop.next_disk_check = now + 3600;
    unsigned long threshold = kDefaultDiskThreshold;
    if (config_get_key(nullptr, "WARN_DISK_SPACE_SIZE", threshold_text, sizeof threshold_text) == 0)
        threshold = static_cast<unsigned long>(std::atol(threshold_text));
    // The list's entries, so that a replaced entry keeps "/" for the pass.
    std::vector<std::string> paths;
    for (int i = 0; i < disks && i < VOICE_RECORD_DISKS; ++i)
        paths.emplace_back(voice_record_disk(i));
    // Without RECORDDISKS and a HOME setting the list's one entry is empty:
    // the home folder it stands for is checked, not no disk at all.
    for (std::string& path : paths)
        if (path.empty()) path = home;
    bool low = false;
    for (std::string& path : paths) {
        free_text[0] = 0;
        unsigned long free =
            static_cast<unsigned int>(g_disk_free(path.c_str(), free_text, sizeof free_text));
        if (free == 0 && path.find("home") != std::string::npos) {
            path = "/";
            free =
                static_cast<unsigned int>(g_disk_free(path.c_str(), free_text, sizeof free_text));
        }
        log_printf(3, 2, "", "Checking disk space on %s available=%s", path.c_str(), free_text);
        if (threshold == 0 || free >= threshold || !free_text[0]) continue;
        low = true;
        // One alert while the space stays low: the hourly check and each
        // disk below the threshold would otherwise launch it again (and a
        // restarted engine finds it still active: see server_alert).
        if (!g_loop.disk_alert_raised) {
            _hardware carrier{};
            string_copy_max(carrier.device_id, "SYSTEM DISK SPACE", sizeof carrier.device_id);
            HardwareSystemAlert(&carrier, "SYSTEM ALERT DISK SPACE", 0);
            g_loop.disk_alert_raised = true;
        }
        log_printf(3, 2, "", "Warning disk space low on %s, at=%s", path.c_str(), free_text);
        if (g_loop.pending_purge_days < 0 && disk_holds_messages(path.c_str()))
            start_purge(path.c_str());
    }
    if (!low) g_loop.disk_alert_raised = false;
}

int check_banner_commands() {
    if (diagnostic_label_enabled("function_start"))
        log_printf(1, 1, "check_banner_commands", "%s", "");
    banner_update_current_time();
    if (diagnostic_label_enabled("tgbanner_loop")) {
        const std::time_t t = platform::clock_time();
        std::tm tm{};
        localtime_r(&t, &tm);
        char hms[8], ampm[16];
        std::strftime(hms, sizeof hms, "%H%M%S", &tm);
        std::strftime(ampm, sizeof ampm, "%I:%M %p", &tm);
        log_printf(3, 3, "", "PROCESSING DATA AT %s %s %s",
                   trimmed_start(banner_current_dtsec_text()).c_str(), hms, ampm);
    }
    if (g_loop.next_disk_check <= banner_current_time()) server_check_disks();
    g_loop.message_added = 0;
    message_executor_state().new_message_shown = 0;
    int result = banner_process() != 0 ? 1 : 0;
    // The read is passed over only when the engine says nothing was queued
    // for it since the last read, and that read ended leaving only records
    // no read takes.
    if (!g_queue_news || g_queue_news() || g_loop.unfinished) read_and_dispatch();
    g_loop.message_added = message_executor_state().new_message_shown;
    if (banner_loop_housekeeping() < 0) result = -1;
    if (diagnostic_label_enabled("function_return"))
        log_printf(4, 0, "check_banner_commands", "%d", result);
    return result;
}
